// plot/VectorCanvas.h — the vector surface: the figures a drawing makes, kept as figures (lines as
// polylines, text as text) to be written as an SVG document here or a PDF by plot/PdfWriter.h.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "plot/Canvas.h"

namespace qor {

struct VectorPoint {
    int x = 0;
    int y = 0;
    friend constexpr bool operator==(const VectorPoint&, const VectorPoint&) = default;
};

// Points joined in order by one pen (its mode aside), in pixel coordinates as the raster takes
// them; each point stands for the pen's width x width square from it, so the line runs through
// (x + width / 2, y + width / 2).
struct VectorPolyline {
    Pen pen;
    std::vector<VectorPoint> points;  // two or more, consecutive ones different
};

// A filled rectangle, x in [left, right) and y in [top, bottom).
struct VectorRectangle {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    Rgb color = ColorWhite;
};

// A run of the dot font as DrawText receives it, its characters copied.
struct VectorText {
    int x = 0;
    int y = 0;
    std::string text;  // Windows-1252
    Rgb color = ColorBlack;
    std::int32_t direction = 0;
    int scale = 1;
};

using VectorFigure = std::variant<VectorPolyline, VectorRectangle, VectorText>;

// Records what is drawn, in order, starting with a rectangle of the background over the whole
// surface:
// - LineTo continues the last figure when it is a polyline of the same pen ending at the pen
//   position, and starts a polyline otherwise; a line of zero length adds nothing. A polyline
//   drawn as segments (DrawClippedSegment) is thus one polyline, and a patterned pen's pattern
//   runs on along it.
// - SetPixel is a 1 x 1 rectangle, FillRect a rectangle of the brush colour (nothing with a clear
//   brush, for an empty rectangle, or for one wholly outside the surface).
// - DrawText keeps the run as text.
// The pen's invert mode has no meaning here: such lines are recorded in the pen colour. Figures
// reaching outside the surface are kept whole; the documents clip them to the page.
class VectorCanvas final : public Canvas {
public:
    // Negative sizes are taken as 0.
    VectorCanvas(int width, int height, Rgb background = ColorWhite);

    [[nodiscard]] int Width() const override { return width; }
    [[nodiscard]] int Height() const override { return height; }

    void SetPixel(int x, int y, Rgb color) override;
    void LineTo(int x, int y) override;
    void FillRect(int left, int top, int right, int bottom) override;
    void DrawText(const TextRun& run) override;

    [[nodiscard]] const std::vector<VectorFigure>& Figures() const { return figures; }

private:
    void AddRectangle(int left, int top, int right, int bottom, Rgb color);

    int width = 0;
    int height = 0;
    std::vector<VectorFigure> figures;
};

// The Unicode text (UTF-8) of a run of the dot font: each character as the glyph it draws reads,
// the degree-sign glyph as "°" (so "n\xF8" reads "n°"), 126 and 127 as the arrows "→" and "←".
[[nodiscard]] std::string GlyphText(std::string_view text);

// The figures as an SVG 1.1 document (UTF-8, one figure per element in drawing order): polylines
// as <polyline> with the pen's width and pattern, rectangles as <rect>, text as <text> in a
// monospaced font, each character on the cell of its glyph (the glyph's 7 rows above the
// baseline), turned as the run's direction turns it. Its coordinates are the surface's pixels
// (viewBox 0 0 width height) and its size is width / scale x height / scale pixels: a picture
// drawn at scale s on a grid s times finer has the size and the look of the one of scale 1, its
// curves only finer. A scale below 1 counts as 1.
[[nodiscard]] std::string EncodeSvg(const VectorCanvas& picture, int scale = 1);

}  // namespace qor
