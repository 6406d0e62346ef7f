// The plot window's picture off screen: the client area for a paint box size, the --size and
// --zoom texts, and qor-cli freq/time --png against the window itself.
#include <filesystem>
#include <sstream>

#include "tests/support/CliRunner.h"
#include "core/Text.h"
#include "plot/PlotWindow.h"
#include "responses/PlotPicture.h"
#include "responses/ResponseBuffers.h"
#include "tests/plot/PngTestSupport.h"
#include "tests/responses/PlotResponsesTest.h"

namespace qor {
namespace {

using test::CliRun;
using test::RunTool;

class PlotPictureTest : public test::PlotResponsesTest {
protected:
    // A file of the temporary directory for this test alone (ctest runs tests side by side).
    std::string Path(const char* name) const {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        return (std::filesystem::temp_directory_path() / ("qor_" + test + "_" + name)).string();
    }
    void TearDown() override {
        for (const char* name : {"a.png", "b.png", "c.csv"}) std::filesystem::remove(Path(name));
        PlotResponsesTest::TearDown();
    }
    // The picture a file holds, or a failure.
    static test::PngPicture Picture(const std::string& path) {
        test::PngPicture picture;
        EXPECT_TRUE(test::ReadPng(path, picture)) << path;
        return picture;
    }
    // The plot window shown at its design size after a successful command, as the main window
    // shows it.
    void ShowWindow(PlotWindow& window, std::int32_t plotMode, std::int32_t contentIndicator) {
        gPlotWindow.PlotMode = plotMode;
        gPlotWindow.contentIndicator = contentIndicator;
        InstallPlotRepaints(window);
        window.SetClientArea(0, 0, 536, 348);
        ASSERT_FALSE(window.FormShow());
        ASSERT_EQ(window.PaintBox1().Width(), 525);
    }
};

TEST_F(PlotPictureTest, ClientAreaGivesTheExactPaintBox) {
    EXPECT_EQ(ClientAreaForPaintBox(525, 310), (ControlPlace{0, 0, 536, 348}));  // design size
    for (int side = MinPictureSide; side <= MaxPictureSide; side += 7) {
        const ControlPlace c = ClientAreaForPaintBox(side, side);
        const PlacedRect r = PlaceRect(0, 0, c.width, c.height, 0.01, 0.99, 0.1, 0.99);
        ASSERT_EQ(r.width, side);
        ASSERT_EQ(r.height, side);
    }
}

TEST_F(PlotPictureTest, SizeAndZoomTexts) {
    int w = 0;
    int h = 0;
    EXPECT_EQ(ReadPictureSize("1050x620", w, h), "");
    EXPECT_EQ(w, 1050);
    EXPECT_EQ(h, 620);
    EXPECT_EQ(ReadPictureSize("5X4096", w, h), "");
    EXPECT_EQ(h, 4096);
    for (const char* bad : {"", "525", "x310", "525x", "4x310", "525x4097", "+525x310", " 525x310",
                            "525x310 ", "525x310x2", "5.5x10", "axb", "99999999999x5"}) {
        SCOPED_TRACE(bad);
        w = h = 7;
        EXPECT_EQ(ReadPictureSize(bad, w, h),
                  "Taille incorrecte \"" + std::string(bad) +
                      "\" : attendu LARGEURxHAUTEUR en pixels, de 5 a 4096 chacune (par exemple "
                      "525x310)");
        EXPECT_EQ(w, 7);
    }

    ZoomRequest zoom;
    EXPECT_EQ(ReadZoomRequest("2,-1,4e1,.5", zoom), "");  // pairs put in increasing order
    EXPECT_TRUE(zoom.zoomed);
    EXPECT_EQ(zoom.subPlot, 1);
    EXPECT_EQ(zoom.xLow, -1);
    EXPECT_EQ(zoom.xHigh, 2);
    EXPECT_EQ(zoom.yLow, 0.5);
    EXPECT_EQ(zoom.yHigh, 40);
    EXPECT_EQ(ReadZoomRequest("-4.6,4.6,-180,0,2", zoom), "");
    EXPECT_EQ(zoom.subPlot, 2);
    for (const char* bad : {"", "1,2,3", "1,2,3,4,3", "1,2,3,4,0", "1,2,3,4,", "a,2,3,4", "1;2;3;4",
                            "1,2,3,4,1,1", "1,2,3,1e999"}) {
        SCOPED_TRACE(bad);
        zoom = ZoomRequest{};
        EXPECT_EQ(ReadZoomRequest(bad, zoom),
                  "Zoom incorrect \"" + std::string(bad) +
                      "\" : attendu X0,X1,Y0,Y1 ou X0,X1,Y0,Y1,SOUSGRAPHE (nombres, SOUSGRAPHE 1 ou "
                      "2)");
        EXPECT_FALSE(zoom.zoomed);
    }
}

TEST_F(PlotPictureTest, FreqPngIsWhatThePlotWindowShows) {
    const std::string png = Path("a.png");
    const CliRun r = RunTool({"freq", "--png", png});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");  // no CSV without --csv
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(AllocatedBytes, bytesAtStart);
    EXPECT_EQ(gPlotWindow.PlotMode, PlotModeNone);  // as after the window closed
    const test::PngPicture picture = Picture(png);
    ASSERT_EQ(picture.width, 525);
    ASSERT_EQ(picture.height, 310);

    ASSERT_EQ(OkFreqClick(FrequencyRequest{}).message, "");  // the panel's defaults
    PlotWindow window;
    ShowWindow(window, PlotModeFrequency, 2);
    EXPECT_EQ(picture.pixels, window.PaintBox1().Pixels());
    EXPECT_TRUE(test::GlyphAt(window.PaintBox1(), 234, 300, 'C', ColorBlack));  // legend "C1; C2; "
    EXPECT_TRUE(test::GlyphAt(window.PaintBox1(), 269, 300, '2', test::Green));

    // A drag in the magnitude graph, then the same request as --zoom text: the same picture.
    window.PaintBox1MouseDown(MouseButton::Left, 150, 200);
    window.PaintBox1MouseUp(MouseButton::Left, 300, 260);
    const ZoomRequest& zoom = gPlotWindow.zoomRequest;
    ASSERT_TRUE(zoom.zoomed);
    const std::string text = FormatRoundTrip(zoom.xLow) + "," + FormatRoundTrip(zoom.xHigh) + "," +
                             FormatRoundTrip(zoom.yLow) + "," + FormatRoundTrip(zoom.yHigh);
    const std::vector<std::uint32_t> zoomed = window.PaintBox1().Pixels();
    FreeAll();
    const CliRun z = RunTool({"freq", "--png", png, "--zoom", text});
    ASSERT_EQ(z.status, 0) << z.err;
    EXPECT_EQ(Picture(png).pixels, zoomed);
}

TEST_F(PlotPictureTest, TimePngIsWhatThePlotWindowShows) {
    const std::string png = Path("a.png");
    const CliRun r = RunTool({"time", "--png", png});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const test::PngPicture picture = Picture(png);

    ASSERT_EQ(OKTempClick(TimeRequest{}).message, "");
    PlotWindow window;
    ShowWindow(window, PlotModeTime, 1);
    EXPECT_EQ(picture.pixels, window.PaintBox1().Pixels());
    EXPECT_TRUE(test::GlyphAt(window.PaintBox1(), 248, 303, 'C', ColorBlack));  // "Courbe n\xF8 1; "
    EXPECT_TRUE(test::GlyphAt(window.PaintBox1(), 339, 303, 'C', test::Green));
    EXPECT_FALSE(gPlotWindow.secondGraph.has_value());
    FreeAll();
}

TEST_F(PlotPictureTest, SizeAndCsvWithPng) {
    const std::string png = Path("b.png");
    const std::string csv = Path("c.csv");
    const CliRun r = RunTool({"freq", "--points", "3", "--png", png, "--size", "300x200", "--csv", csv,
                              "--type", "nyquist"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const test::PngPicture picture = Picture(png);
    EXPECT_EQ(picture.width, 300);
    EXPECT_EQ(picture.height, 200);
    EXPECT_TRUE(std::filesystem::exists(csv));
    EXPECT_GT(std::filesystem::file_size(csv), 40u);

    const CliRun t = RunTool({"time", "--png", png, "--size", "640x480", "--zoom", "0,0.5,0,0.5"});
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(Picture(png).width, 640);
    ASSERT_TRUE(gPlotWindow.firstGraph.has_value());  // the zoomed graph the window kept
    EXPECT_NEAR(gPlotWindow.firstGraph->xMax, 0.5, 1e-12);
    EXPECT_EQ(AllocatedBytes, bytesAtStart);
}

TEST_F(PlotPictureTest, BadTextsAreUsageErrorsAndUnwritableFilesFail) {
    const std::string png = Path("a.png");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"freq", "--png", png, "--size", "525"}, "Taille incorrecte \"525\""},
        {{"time", "--png", png, "--size", "0x10"}, "Taille incorrecte \"0x10\""},
        {{"freq", "--png", png, "--zoom", "1,2,3"}, "Zoom incorrect \"1,2,3\""},
        {{"time", "--png", png, "--zoom", "1,2,3,4,3"}, "Zoom incorrect \"1,2,3,4,3\""},
        {{"freq", "--size", "300x200"}, "--size et --zoom ne servent qu'avec --png"},
        {{"time", "--zoom", "0,1,0,1"}, "--size et --zoom ne servent qu'avec --png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        const CliRun r = RunTool(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("Erreur d'utilisation : ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(png));

    for (const char* verb : {"freq", "time"}) {
        const CliRun r = RunTool({verb, "--png", "/nonexistent-dir/x.png"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Ecriture impossible du fichier /nonexistent-dir/x.png\n");
        EXPECT_EQ(AllocatedBytes, bytesAtStart);
    }
}

}  // namespace
}  // namespace qor
