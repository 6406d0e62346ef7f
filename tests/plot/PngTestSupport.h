// tests/plot/PngTestSupport.h — reading a PNG file back into pixels, for the export tests.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qor::test {

struct PngPicture {
    int width = 0;
    int height = 0;
    std::uint32_t colorType = 0;        // PNG_FORMAT_* of the file as stored
    std::vector<std::uint32_t> pixels;  // row-major 0x00RRGGBB, as RasterCanvas::Pixels()
};

// False when the file does not read as a PNG.
inline bool ReadPng(const std::string& path, PngPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    picture.colorType = image.format;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.resize(rgb.size() / 3);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = (std::uint32_t{rgb[3 * i]} << 16) | (std::uint32_t{rgb[3 * i + 1]} << 8) |
                            std::uint32_t{rgb[3 * i + 2]};
    }
    png_image_free(&image);
    return true;
}

}  // namespace qor::test
