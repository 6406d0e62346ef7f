// responses/AidDrawing.h — what the plot aids draw with: pens, lines in data units clipped to the
// current plot, marks, labels on a white ground placed where they cover the fewest curve points,
// and the legend of figures beside the frame.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plot/Canvas.h"
#include "plot/PlotEngine.h"

namespace qor {

// The aids' colours; all black in the library's black-and-white mode, where the patterns of
// the pens tell the figures apart.
inline constexpr Rgb AidRed{0xFF0000};        // margins, the critical point
inline constexpr Rgb AidGrey{0x808080};       // crossover verticals, axes of the root planes
inline constexpr Rgb AidChart{0x9898D0};      // the chart's contours, the root planes' grids
inline constexpr Rgb AidHighlight{0xFF8000};  // the contour tangent to the curve
[[nodiscard]] Rgb AidColor(Rgb color);        // `color`, or black in black-and-white mode

// The pen of an aid: its colour (AidColor), a pattern, `dots` times the picture's scale wide.
void SetAidPen(Canvas& surface, Rgb color, PenStyle style, int dots = 1);

// Pixel of a data point in the current plot, rounded (halves to even) and not clamped.
[[nodiscard]] PixelPoint DataPixel(double x, double y);
// Whether a data point lies within the bounds of the current plot.
[[nodiscard]] bool DataInView(double x, double y);

// The part of a segment in data units that lies within the bounds of the current plot, drawn
// with the surface's pen; a segment that starts where the last one ended carries the pen's
// pattern on. Nothing for a point that is not finite.
void DataSegment(Canvas& surface, double x1, double y1, double x2, double y2);
// Consecutive points joined by DataSegment.
void DataPolyline(Canvas& surface, std::span<const DataPoint> points);

// Marks centred on a pixel with the surface's pen: a cross ×, a circle, a filled square, `radius`
// pixels from the centre; an arrow head at (x, y) pointing along (dx, dy), `length` long.
void DrawCrossMark(Canvas& surface, PixelPoint at, int radius);
void DrawCircleMark(Canvas& surface, PixelPoint at, int radius);
void DrawSquareMark(Canvas& surface, PixelPoint at, int radius, Rgb color);
void DrawArrowHead(Canvas& surface, double x, double y, double dx, double dy, int length);

// A pixel rectangle, x in [left, right) and y in [top, bottom).
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The box a line of text takes at the picture's scale, its first cell at (x, y), with a margin
// of one dot all round (its white ground).
[[nodiscard]] PixelBox TextBox(int x, int y, std::string_view text);
// A line of text with its first cell at (x, y) on the white ground of TextBox, in `color`
// (AidColor).
void WriteOnWhite(Canvas& surface, int x, int y, std::string_view text, Rgb color);

// Where labels go on one graph (the current plot when it is made): the frame divided in cells
// of a few pixels, each counting the curve points and lines that cross it, and the boxes of the
// labels already placed, which no other label may cover.
class LabelPlacer {
public:
    LabelPlacer();
    // A polyline of pixels that labels should not hide.
    void AddPolyline(std::span<const PixelPoint> points);
    // The points 0..n-1 of a curve in data units of the placer's graph, joined; points out of its
    // bounds break the curve.
    void AddCurve(const double* x, const double* y, int n);
    void AddCurve(std::span<const DataPoint> points);
    // A segment, as a polyline of two points.
    void AddSegment(PixelPoint a, PixelPoint b);
    // A box no later label may cover.
    void Block(const PixelBox& box);
    // A box that counts as `weight` curve points per cell: where a label is due later, kept clear
    // of a legend placed before it.
    void Reserve(const PixelBox& box, int weight);
    // Of the candidate boxes of one label, the one crossing the fewest occupied cells (ties to the
    // first) that covers no placed label and stays within the frame, or for `outside` within the
    // paint area; absent when there is none. The chosen box is blocked.
    std::optional<PixelBox> Choose(std::span<const PixelBox> candidates, bool outside = false);
    // One line of text near an anchor pixel: the cell's top-left corner chosen among the places
    // right, left, above and below the anchor `gap` pixels away (then three times as far), as
    // Choose does; written on white in `color`. False when no place was free.
    bool Label(Canvas& surface, PixelPoint anchor, std::string_view text, Rgb color, int gap);

private:
    [[nodiscard]] long Occupied(const PixelBox& box) const;
    void Mark(int x, int y);
    void MarkCell(int column, int row);
    template <class Point>
    void AddPoints(int n, Point point);
    GraphState graph_;
    int cell_ = 3;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<int> cells_;
    std::vector<PixelBox> placed_;
};

// The X and Y titles of the current plot written again over what the aids drew under the
// curves, where and as the plot engine writes them (inside the frame, in the label colour).
void RewriteFrameTitles(Canvas& surface);

// One line of a legend of figures, in its colour.
struct LegendLine {
    std::string text;
    Rgb color = ColorBlack;
};

// The legend of an aid's figures for the current plot: above the frame on its left, between the
// paint area's top and the frame and clear of the main title, when the lines fit there; otherwise
// in the corner of the frame whose box covers the fewest curve points (through `placer`).
void DrawAidLegend(Canvas& surface, const std::vector<LegendLine>& lines, LabelPlacer& placer);

}  // namespace qor
