// plot/PngWriter.cpp — RasterCanvas to PNG through png_image_write_to_file.
#include "plot/PngWriter.h"

#include <png.h>

#include <cstdint>
#include <vector>

namespace qor {

bool WritePng(const RasterCanvas& surface, const std::string& path) {
    const int width = surface.Width();
    const int height = surface.Height();
    if (width <= 0 || height <= 0 || path.empty()) return false;

    const std::vector<std::uint32_t>& pixels = surface.Pixels();
    std::vector<png_byte> rgb(pixels.size() * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        rgb[3 * i] = static_cast<png_byte>((pixels[i] >> 16) & 0xFF);
        rgb[3 * i + 1] = static_cast<png_byte>((pixels[i] >> 8) & 0xFF);
        rgb[3 * i + 2] = static_cast<png_byte>(pixels[i] & 0xFF);
    }

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // libpng reports its own failures through image.message and returns 0; it never longjmps out
    // of the simplified API.
    const int written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(),
                                                static_cast<png_int_32>(3 * width), nullptr);
    const bool failed = written == 0 || PNG_IMAGE_FAILED(image);
    png_image_free(&image);
    return !failed;
}

}  // namespace qor
