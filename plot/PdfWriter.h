// plot/PdfWriter.h — the figures of a vector surface as a one-page PDF, through cairo.
#pragma once

#include <string>

#include "plot/VectorCanvas.h"

namespace qor {

// One pixel of a picture at scale 1 is 0.75 point on the page (96 pixels to the inch), so that the
// PDF and the SVG of a picture have the same size on paper.
inline constexpr double PdfPointsPerPixel = 0.75;

// The bytes of a PDF of one page: the figures in drawing order, polylines stroked with the pen's
// width and pattern, rectangles filled, and each run of text as text in a monospaced font, each
// character on its glyph's cell as in EncodeSvg. The page is width / scale x height / scale
// pixels of PdfPointsPerPixel, the size EncodeSvg gives the same picture. Empty when the surface
// is empty or cairo fails.
[[nodiscard]] std::string EncodePdf(const VectorCanvas& picture, int scale = 1);

}  // namespace qor
