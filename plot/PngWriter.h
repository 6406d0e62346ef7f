// plot/PngWriter.h — a raster surface saved as an 8-bit RGB PNG file.
#pragma once

#include <string>

#include "plot/Canvas.h"

namespace qor {

// The surface as the bytes of an 8-bit RGB PNG, row by row from the top, through libpng's
// simplified writer. Empty when the surface is empty or the encoding fails.
[[nodiscard]] std::string EncodePng(const RasterCanvas& surface);

// Writes the surface to `path` (created or replaced) as an 8-bit RGB PNG, row by row from the
// top, through libpng's simplified writer. False when the surface is empty, the path is empty
// or the file cannot be created or written.
[[nodiscard]] bool WritePng(const RasterCanvas& surface, const std::string& path);

}  // namespace qor
