// plot/PngWriter.cpp — RasterCanvas to PNG through libpng's simplified writer, into memory, and
// PNG files replaced from there.
#include "plot/PngWriter.h"

#include <png.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace qor {

namespace {

// The surface's pixels as 8-bit RGB triples, row by row from the top.
std::vector<png_byte> RgbBytes(const RasterCanvas& surface) {
    const std::vector<std::uint32_t>& pixels = surface.Pixels();
    std::vector<png_byte> rgb(pixels.size() * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        rgb[3 * i] = static_cast<png_byte>((pixels[i] >> 16) & 0xFF);
        rgb[3 * i + 1] = static_cast<png_byte>((pixels[i] >> 8) & 0xFF);
        rgb[3 * i + 2] = static_cast<png_byte>(pixels[i] & 0xFF);
    }
    return rgb;
}

png_image RgbImage(const RasterCanvas& surface) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(surface.Width());
    image.height = static_cast<png_uint_32>(surface.Height());
    image.format = PNG_FORMAT_RGB;
    // The writer's fast compression: the same pixels in a somewhat larger file, written in a
    // fraction of the time.
    image.flags = PNG_IMAGE_FLAG_FAST;
    return image;
}

}  // namespace

std::string EncodePng(const RasterCanvas& surface) {
    const int width = surface.Width();
    const int height = surface.Height();
    if (width <= 0 || height <= 0) return {};
    const std::vector<png_byte> rgb = RgbBytes(surface);
    png_image image = RgbImage(surface);
    const auto stride = static_cast<png_int_32>(3 * width);
    // Encoded once into a buffer of the largest size the picture can take; libpng reports its
    // failures through image.message and a zero result, never by a long jump out of the
    // simplified API.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    const auto buffer = std::make_unique_for_overwrite<png_byte[]>(size);
    const int written =
        png_image_write_to_memory(&image, buffer.get(), &size, 0, rgb.data(), stride, nullptr);
    const bool failed = written == 0 || PNG_IMAGE_FAILED(image);
    png_image_free(&image);
    if (failed) return {};
    return std::string(reinterpret_cast<const char*>(buffer.get()), size);
}

std::string WritePngFile(const RasterCanvas& surface, const std::string& path, ChunkWriter write) {
    if (path.empty()) return std::string(WriteFailureText);
    const std::string bytes = EncodePng(surface);
    if (bytes.empty()) return std::string(WriteFailureText);
    return ReplaceFileBytes(path, bytes, write);
}

bool WritePng(const RasterCanvas& surface, const std::string& path) {
    return WritePngFile(surface, path).empty();
}

}  // namespace qor
