// PNG export of a raster surface: exact pixels read back, 8-bit RGB, and the refusals.
#include <filesystem>

#include "plot/PngWriter.h"
#include "tests/plot/PlotTestSupport.h"
#include "tests/plot/PngTestSupport.h"

namespace qor {
namespace {

using PngWriterTest = test::PlotTest;

// With 7 pixels of 3 bytes, a row takes 21 bytes, not a multiple of four, so a mistake in row
// padding would shift the pixels read back.
TEST_F(PngWriterTest, PixelsReadBackExactly) {
    RasterCanvas surface(7, 3, MakeRgb(10, 20, 30));
    // The four corners differ, so a flipped or mirrored picture cannot compare equal.
    surface.SetPixel(0, 0, MakeRgb(255, 0, 0));
    surface.SetPixel(6, 0, MakeRgb(0, 255, 0));
    surface.SetPixel(0, 2, MakeRgb(0, 0, 255));
    // Three unequal channels expose a red and blue swap or a rounded value.
    surface.SetPixel(6, 2, MakeRgb(1, 128, 254));
    const auto path = std::filesystem::temp_directory_path() / "qor_png_writer.png";
    ASSERT_TRUE(WritePng(surface, path.string()));
    test::PngPicture picture;
    ASSERT_TRUE(test::ReadPng(path.string(), picture));
    EXPECT_EQ(picture.width, 7);
    EXPECT_EQ(picture.height, 3);
    EXPECT_EQ(picture.colorType, static_cast<std::uint32_t>(PNG_FORMAT_RGB));  // no alpha
    EXPECT_EQ(picture.pixels, surface.Pixels());
    // A second write replaces the file.
    surface.Clear(ColorWhite);
    ASSERT_TRUE(WritePng(surface, path.string()));
    ASSERT_TRUE(test::ReadPng(path.string(), picture));
    // The surface is now all white, so the first picture left in place would fail here.
    EXPECT_EQ(picture.pixels, surface.Pixels());
    std::filesystem::remove(path);
}

TEST_F(PngWriterTest, RefusesWhatCannotBeWritten) {
    // The surface has pixels, so the path alone causes the first three refusals.
    const RasterCanvas surface(4, 4);
    EXPECT_FALSE(WritePng(surface, "/nonexistent-dir/qor.png"));
    EXPECT_FALSE(WritePng(surface, std::filesystem::temp_directory_path().string()));  // a directory
    EXPECT_FALSE(WritePng(surface, ""));
    const auto path = std::filesystem::temp_directory_path() / "qor_png_empty.png";
    EXPECT_FALSE(WritePng(RasterCanvas(0, 5), path.string()));
    // The false result alone would not show whether a file was left behind.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace qor
