// plot/PngWriter.h — a raster surface saved as an 8-bit RGB PNG file.
#pragma once

#include <string>

#include "core/Files.h"
#include "plot/Canvas.h"

namespace qor {

// The surface as the bytes of an 8-bit RGB PNG, row by row from the top, through libpng's
// simplified writer. Empty when the surface is empty or the encoding fails.
[[nodiscard]] std::string EncodePng(const RasterCanvas& surface);

// Encodes the surface, then replaces `path` with the PNG through ReplaceFileBytes, so that a
// failure leaves the former file as it was. Returns the message, empty on success ("Pb
// Ecriture fichier" also when the surface is empty or the path is empty).
[[nodiscard]] std::string WritePngFile(const RasterCanvas& surface, const std::string& path,
                                       ChunkWriter write = WriteChunk);

// WritePngFile as a flag: false on any failure.
[[nodiscard]] bool WritePng(const RasterCanvas& surface, const std::string& path);

}  // namespace qor
