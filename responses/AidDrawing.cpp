// responses/AidDrawing.cpp — pens, clipped lines, marks, labels and legends of the plot aids.
#include "responses/AidDrawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "plot/DotFont.h"

namespace qor {
namespace {

constexpr int LegendGap = 2;  // dots between the lines of a legend, and from the frame

int Round(double v) {
    return static_cast<int>(std::nearbyint(std::clamp(v, -1e9, 1e9)));
}

// Both boxes are half-open, so an inner box that shares an edge with the outer one still counts as
// inside.
bool Inside(const PixelBox& inner, const PixelBox& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Strict comparisons suit half-open boxes: one with right = 10 and one with left = 10 share no
// pixel, so they do not overlap.
bool Overlap(const PixelBox& a, const PixelBox& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Leaves out the frame's own lines: with g.left = 50 and g.right = 450 the box covers columns 51
// to 449.
PixelBox FrameBox(const GraphState& g) {
    return PixelBox{g.left + 1, g.top + 1, g.right, g.bottom};
}

// The right and bottom of PaintArea are taken as the last pixels inside it, hence the added 1 for
// a half-open box.
PixelBox AreaBox() {
    const PaintRect& a = gText.PaintArea;
    return PixelBox{a.left, a.top, a.right + 1, a.bottom + 1};
}

}  // namespace

Rgb AidColor(Rgb color) {
    return gPlot.blackAndWhite ? ColorBlack : color;
}

// Replaces the surface's pen without restoring it; the entry points that draw aids save and
// restore it around their work. A `dots` below 1 counts as 1, and 2 dots at scale 3 make 6 pixels.
void SetAidPen(Canvas& surface, Rgb color, PenStyle style, int dots) {
    surface.SetPen(Pen{AidColor(color), std::max(dots, 1) * DotScale(), style, PenMode::Copy});
}

// yMin falls on the frame's bottom, so yScale has to be negative for larger values to go up: with
// bottom = 400 and yScale = -2, a value 50 above yMin lands on row 300.
PixelPoint DataPixel(double x, double y) {
    const GraphState& g = gCurrentPlot.graph;
    return PixelPoint{Round((x - g.xMin) * g.xScale + g.left), Round((y - g.yMin) * g.yScale + g.bottom)};
}

// Points on the bounds count as in view; a NaN coordinate fails the comparisons and gives false.
bool DataInView(double x, double y) {
    const GraphState& g = gCurrentPlot.graph;
    return x >= g.xMin && x <= g.xMax && y >= g.yMin && y <= g.yMax;
}

// Clips in data units before converting to pixels. Clamping far-off pixels instead would bend the
// segment, since x and y would be cut independently.
void DataSegment(Canvas& surface, double x1, double y1, double x2, double y2) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
    const GraphState& g = gCurrentPlot.graph;
    // Liang-Barsky: the parameters of the segment's part within the bounds.
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    // One entry per bound, in the order xMin, xMax, yMin, yMax. The point at parameter t is within
    // bound i when p[i] * t <= q[i].
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - g.xMin, g.xMax - x1, y1 - g.yMin, g.yMax - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            // The segment runs parallel to this bound: it is either wholly beyond it or not
            // limited by it. Handling the case here also avoids a division by zero.
            if (q[i] < 0.0) return;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters through this bound, a positive one that it leaves.
        // From x = -10 to 30 with bounds 0 to 20, t0 becomes 10/40 = 0.25 and t1 becomes 30/40 =
        // 0.75.
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return;
    }
    PixelPoint a = DataPixel(x1 + t0 * dx, y1 + t0 * dy);
    PixelPoint b = DataPixel(x1 + t1 * dx, y1 + t1 * dy);
    // The ends are already clipped, so this only corrects what the arithmetic and the rounding to
    // pixels may push past the frame.
    const auto keep = [&](PixelPoint& pt) {
        pt.x = std::clamp(pt.x, g.left, g.right);
        pt.y = std::clamp(pt.y, g.top, g.bottom);
    };
    keep(a);
    keep(b);
    // A step shorter than a pixel draws nothing and leaves the pen where it was. The next segment
    // then starts at that same pixel, so a dense curve still runs on without a MoveTo.
    if (a == b) return;
    if (surface.PenX() != a.x || surface.PenY() != a.y) surface.MoveTo(a.x, a.y);
    surface.LineTo(b.x, b.y);
}

// Each segment is clipped on its own, so a line that leaves the view and comes back is drawn again
// from where it re-enters. Fewer than two points draw nothing.
void DataPolyline(Canvas& surface, std::span<const DataPoint> points) {
    for (std::size_t i = 1; i < points.size(); ++i) {
        DataSegment(surface, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    }
}

// With radius 3 at (50, 50) the strokes run from (47, 47) to (54, 54) and from (47, 53) to (54,
// 46).
void DrawCrossMark(Canvas& surface, PixelPoint at, int radius) {
    surface.MoveTo(at.x - radius, at.y - radius);
    surface.LineTo(at.x + radius + 1, at.y + radius + 1);
    surface.MoveTo(at.x - radius, at.y + radius);
    surface.LineTo(at.x + radius + 1, at.y - radius - 1);
}

// Draws a polygon of 16 sides. The loop includes k = 16, which falls on the first point again and
// closes the outline.
void DrawCircleMark(Canvas& surface, PixelPoint at, int radius) {
    constexpr int Sides = 16;
    const int shift = surface.GetPen().width / 2;  // a wide pen's lines lie beside its points
    for (int k = 0; k <= Sides; ++k) {
        const double a = 2.0 * std::numbers::pi * k / Sides;
        const int x = at.x - shift + Round(radius * std::cos(a));
        const int y = at.y - shift + Round(radius * std::sin(a));
        if (k == 0) {
            surface.MoveTo(x, y);
        } else {
            surface.LineTo(x, y);
        }
    }
}

// Filled from at.x - radius to at.x + radius + 1, so radius 4 gives a side of 9 pixels with `at`
// in the middle. The caller's brush is put back afterwards.
void DrawSquareMark(Canvas& surface, PixelPoint at, int radius, Rgb color) {
    const Brush saved = surface.GetBrush();
    surface.SetBrush(Brush{AidColor(color), BrushStyle::Solid});
    surface.FillRect(at.x - radius, at.y - radius, at.x + radius + 1, at.y + radius + 1);
    surface.SetBrush(saved);
}

// The barbs start `length` behind the tip and half of that to either side. For a tip at (100, 50),
// direction (1, 0) and length 10 they are (90, 45) and (90, 55). The direction is in pixels, with
// y downward.
void DrawArrowHead(Canvas& surface, double x, double y, double dx, double dy, int length) {
    const double norm = std::hypot(dx, dy);
    // Written as a negation so that a NaN direction is refused along with a zero one.
    if (!(norm > 0.0)) return;
    const double ux = dx / norm;
    const double uy = dy / norm;
    const double back = length;
    const double side = 0.5 * length;
    const int tipX = Round(x);
    const int tipY = Round(y);
    surface.MoveTo(Round(x - back * ux + side * uy), Round(y - back * uy - side * ux));
    surface.LineTo(tipX, tipY);
    surface.LineTo(Round(x - back * ux - side * uy), Round(y - back * uy + side * ux));
}

// A character cell is 7 dots wide including 2 dots of spacing, which the last one does not need.
// At scale 1, three characters at (10, 10) give left 9, top 9, right 30 and bottom 18. Empty text
// gives a box of no width.
PixelBox TextBox(int x, int y, std::string_view text) {
    const int s = DotScale();
    const int n = static_cast<int>(text.size());
    return PixelBox{x - s, y - s, x + (7 * n - 2) * s + s, y + 8 * s};
}

// Here (x, y) is the corner of the text, not of its ground: a caller that holds a TextBox must add
// one dot to its left and top. The brush is restored, but the text colour and layout stay changed.
void WriteOnWhite(Canvas& surface, int x, int y, std::string_view text, Rgb color) {
    const PixelBox box = TextBox(x, y, text);
    const Brush saved = surface.GetBrush();
    surface.SetBrush(Brush{ColorWhite, BrushStyle::Solid});
    surface.FillRect(box.left, box.top, box.right, box.bottom);
    surface.SetBrush(saved);
    SetTextColor(AidColor(color));
    SetTextLayout(TextLeft, TextTop, TextRightward);
    WriteText(surface, x, y, text);
}

// Keeps its own copy of the graph, so the grid stays valid for that graph even if the current plot
// changes later.
LabelPlacer::LabelPlacer() : graph_(gCurrentPlot.graph) {
    const int s = DotScale();
    cell_ = 3 * s;
    // The extra column takes the pixels on the right edge: a frame 400 pixels wide with cells of 3
    // has columns 0 to 133, and offset 400 falls in 133. The rows work the same way.
    columns_ = std::max(1, (graph_.right - graph_.left) / cell_ + 1);
    rows_ = std::max(1, (graph_.bottom - graph_.top) / cell_ + 1);
    cells_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0);
    // The engine's titles inside the frame: the X title centred along the bottom, the Y title
    // up the left edge (DrawTitles).
    const int x = (graph_.left + graph_.right) / 2;
    // The title boxes go into placed_, where they forbid labels outright, rather than into the
    // cell counts, which only make a place less attractive.
    const int xWidth = 7 * s * static_cast<int>(gPlot.xTitle.size());
    if (xWidth > 0)
        placed_.push_back(
            {x - xWidth / 2 - 2 * s, graph_.bottom - 10 * s, x + xWidth / 2 + 2 * s, graph_.bottom});
    const int y = (graph_.top + graph_.bottom) / 2;
    // The Y title starts at mid-height and runs upward, so its box reaches the full text length
    // above the middle and only two dots below.
    const int yHeight = 7 * s * static_cast<int>(gPlot.yTitle.size());
    if (yHeight > 0) placed_.push_back({graph_.left, y - yHeight - s, graph_.left + 10 * s, y + 2 * s});
}

void LabelPlacer::Mark(int x, int y) {
    const int c = (x - graph_.left) / cell_;
    const int r = (y - graph_.top) / cell_;
    // The left and top tests are needed beside the cell tests: integer division truncates toward
    // zero, so a pixel just left of the frame would otherwise count in column 0.
    if (x < graph_.left || y < graph_.top || c >= columns_ || r >= rows_) return;
    ++cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(c)];
}

void LabelPlacer::AddPolyline(std::span<const PixelPoint> points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        Mark(points[i].x, points[i].y);
        if (i == 0) continue;
        // Through the cells a long step crosses, a cell at a time.
        const PixelPoint a = points[i - 1];
        const PixelPoint b = points[i];
        // The longer of the two distances sets the steps, so none skips a cell's width: from (0,
        // 0) to (30, 12) with cells of 3 makes 10 steps. The ends are marked separately, so only k
        // = 1 to 9 are added here.
        const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) / cell_;
        for (int k = 1; k < steps && k < 4096; ++k) {
            Mark(a.x + (b.x - a.x) * k / steps, a.y + (b.y - a.y) * k / steps);
        }
    }
}

void LabelPlacer::MarkCell(int column, int row) {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return;
    ++cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
             static_cast<std::size_t>(column)];
}

// Both overloads pass an accessor to AddPoints, which reads the points in place; the arrays are
// not kept after the call.
void LabelPlacer::AddCurve(const double* x, const double* y, int n) {
    AddPoints(n, [x, y](int i) { return DataPoint{x[i], y[i]}; });
}

void LabelPlacer::AddCurve(std::span<const DataPoint> points) {
    AddPoints(static_cast<int>(points.size()),
              [points](int i) { return points[static_cast<std::size_t>(i)]; });
}

// Defined in this source file, so only the AddCurve overloads here can instantiate it. It works in
// fractional cell units straight from the data, without rounding to pixels first.
template <class Point>
void LabelPlacer::AddPoints(int n, Point point) {
    const GraphState& g = graph_;
    const double perCell = 1.0 / cell_;
    const double xScale = g.xScale * perCell;
    const double yScale = g.yScale * perCell;
    // yMin lies on the bottom row, so the negative y scale counts upward from here: a frame 300
    // pixels high with cells of 3 starts at row 100.
    const double rowOffset = (g.bottom - g.top) * perCell;
    bool joined = false;
    double lastColumn = 0.0;
    double lastRow = 0.0;
    int markedColumn = -1;
    int markedRow = -1;
    for (int i = 0; i < n; ++i) {
        const DataPoint p = point(i);
        const double xi = p.x;
        const double yi = p.y;
        // The negated test also refuses NaN. Clearing `joined` keeps the gap from being bridged by
        // a line of marked cells.
        if (!(xi >= g.xMin && xi <= g.xMax && yi >= g.yMin && yi <= g.yMax)) {
            joined = false;
            continue;
        }
        const double column = (xi - g.xMin) * xScale;
        const double row = (yi - g.yMin) * yScale + rowOffset;
        // Through the cells a long step crosses, a cell at a time.
        const double steps =
            joined ? std::max(std::fabs(column - lastColumn), std::fabs(row - lastRow)) : 0.0;
        for (int k = 1; k < steps && k < 4096; ++k) {
            const double f = k / steps;
            MarkCell(static_cast<int>(lastColumn + f * (column - lastColumn)),
                     static_cast<int>(lastRow + f * (row - lastRow)));
        }
        const int c = static_cast<int>(column);
        const int r = static_cast<int>(row);
        // Consecutive points in one cell count once, so a densely sampled stretch weighs no more
        // than a sparse one.
        if (c != markedColumn || r != markedRow) {
            MarkCell(c, r);
            markedColumn = c;
            markedRow = r;
        }
        lastColumn = column;
        lastRow = row;
        joined = true;
    }
}

void LabelPlacer::AddSegment(PixelPoint a, PixelPoint b) {
    const PixelPoint points[] = {a, b};
    AddPolyline(points);
}

void LabelPlacer::Block(const PixelBox& box) {
    placed_.push_back(box);
}

void LabelPlacer::Reserve(const PixelBox& box, int weight) {
    // Takes one pixel per cell step; Mark ignores those outside the grid, so the box may stick out
    // of the frame.
    for (int y = box.top; y < box.bottom; y += cell_) {
        for (int x = box.left; x < box.right; x += cell_) {
            for (int k = 0; k < weight; ++k) Mark(x, y);
        }
    }
}

long LabelPlacer::Occupied(const PixelBox& box) const {
    // The range is cut to the grid, and right and bottom lose 1 because they are exclusive. The
    // result is the sum of the counts, so a cell crossed by two curves weighs twice.
    const int c0 = std::max(0, (box.left - graph_.left) / cell_);
    const int c1 = std::min(columns_ - 1, (box.right - 1 - graph_.left) / cell_);
    const int r0 = std::max(0, (box.top - graph_.top) / cell_);
    const int r1 = std::min(rows_ - 1, (box.bottom - 1 - graph_.top) / cell_);
    long count = 0;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            count += cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) +
                            static_cast<std::size_t>(c)];
        }
    }
    return count;
}

std::optional<PixelBox> LabelPlacer::Choose(std::span<const PixelBox> candidates, bool outside) {
    const PixelBox bounds = outside ? AreaBox() : FrameBox(graph_);
    // Two labels keep a space of two dots between them, so that they never read as one.
    const int space = 2 * DotScale();
    std::optional<PixelBox> best;
    long bestCount = 0;
    for (const PixelBox& box : candidates) {
        if (!Inside(box, bounds)) continue;
        // Only the candidate is widened, which leaves the space once between two labels and not
        // twice.
        const PixelBox spaced{box.left - space, box.top - space, box.right + space, box.bottom + space};
        if (std::any_of(placed_.begin(), placed_.end(),
                        [&spaced](const PixelBox& p) { return Overlap(spaced, p); })) {
            continue;
        }
        const long count = Occupied(box);
        // The strict comparison keeps the earlier box on a tie, so the order of the candidates is
        // their order of preference.
        if (!best || count < bestCount) {
            best = box;
            bestCount = count;
        }
    }
    if (best) placed_.push_back(*best);
    return best;
}

bool LabelPlacer::Label(Canvas& surface, PixelPoint anchor, std::string_view text, Rgb color, int gap) {
    const int s = DotScale();
    const int width = (7 * static_cast<int>(text.size()) - 2) * s;
    const int height = 7 * s;
    // Top-left corners of the text's first cell, in order of preference.
    std::vector<PixelBox> boxes;
    // Both rings of eight places go to Choose together, so a far place wins over a near one when
    // it covers fewer curve points. Distance only settles ties.
    for (const int g : {gap, 3 * gap}) {
        const PixelPoint corners[] = {
            {anchor.x + g, anchor.y - g - height},         {anchor.x + g, anchor.y + g},
            {anchor.x - g - width, anchor.y - g - height}, {anchor.x - g - width, anchor.y + g},
            {anchor.x + g, anchor.y - height / 2},         {anchor.x - g - width, anchor.y - height / 2},
            {anchor.x - width / 2, anchor.y - g - height}, {anchor.x - width / 2, anchor.y + g},
        };
        for (const PixelPoint& c : corners) boxes.push_back(TextBox(c.x, c.y, text));
    }
    const std::optional<PixelBox> chosen = Choose(boxes);
    if (!chosen) return false;
    // Adding one dot undoes the margin of TextBox, which puts the text back at the corner that was
    // tried.
    WriteOnWhite(surface, chosen->left + s, chosen->top + s, text, color);
    return true;
}

// The LabelPlacer constructor blocks boxes for these two titles; a change of position or layout
// here needs the same change there.
void RewriteFrameTitles(Canvas& surface) {
    const GraphState& g = gCurrentPlot.graph;
    const int s = DotScale();
    SetTextColor(gPlot.labelColor);
    SetTextLayout(TextLeft, TextCentre, TextUpward);
    WriteText(surface, g.left + 2 * s, (g.bottom + g.top) / 2, gPlot.yTitle);
    SetTextLayout(TextCentre, TextBottom, TextRightward);
    WriteText(surface, (g.left + g.right) / 2, g.bottom - 2 * s, gPlot.xTitle);
}

namespace {

// Lines of a legend in the frame, along its top or its bottom where the box covers the fewest
// curve points: right, left or middle.
void LegendInFrame(Canvas& surface, std::span<const LegendLine> lines, LabelPlacer& placer) {
    if (lines.empty()) return;
    const int s = DotScale();
    const GraphState& g = gCurrentPlot.graph;
    int widest = 0;
    for (const LegendLine& line : lines) widest = std::max(widest, static_cast<int>(line.text.size()));
    const int pitch = (7 + LegendGap) * s;
    const int m = 3 * s;
    const int boxWidth = (7 * widest - 2) * s + 2 * s;
    // The last line needs no gap below it, and one dot of margin goes above and below: three lines
    // at scale 1 take 27 - 2 + 2 = 27 dots.
    const int boxHeight = static_cast<int>(lines.size()) * pitch - LegendGap * s + 2 * s;
    // The left place starts 10 dots further in to clear the Y title. The places along the top are
    // listed first, so the top right wins a tie.
    const int lefts[] = {g.right - m - boxWidth, g.left + m + 10 * s, (g.left + g.right - boxWidth) / 2};
    std::vector<PixelBox> places;
    for (const int top : {g.top + m, g.bottom - m - boxHeight}) {
        for (const int left : lefts) places.push_back({left, top, left + boxWidth, top + boxHeight});
    }
    const std::optional<PixelBox> chosen = placer.Choose(places);
    // When no place is free the lines are dropped, and the caller is not told.
    if (!chosen) return;
    const Brush saved = surface.GetBrush();
    surface.SetBrush(Brush{ColorWhite, BrushStyle::Solid});
    // One ground for the whole box also covers the gaps between lines and the space after the
    // shorter ones.
    surface.FillRect(chosen->left, chosen->top, chosen->right, chosen->bottom);
    surface.SetBrush(saved);
    int y = chosen->top + s;
    for (const LegendLine& line : lines) {
        WriteOnWhite(surface, chosen->left + s, y, line.text, line.color);
        y += pitch;
    }
}

}  // namespace

void DrawAidLegend(Canvas& surface, const std::vector<LegendLine>& lines, LabelPlacer& placer) {
    if (lines.empty()) return;
    const int s = DotScale();
    const GraphState& g = gCurrentPlot.graph;
    const PaintRect& area = gText.PaintArea;
    const int pitch = (7 + LegendGap) * s;
    // Above the frame on its left, clear of the main title centred there and of the Y labels'
    // half glyph over the frame's top: as many of the first lines as fit there.
    const int titleWidth = 7 * s * static_cast<int>(gPlot.mainTitle.size());
    // Without a title the lines may run as far as the paint area's right edge.
    const int titleLeft = gPlot.mainTitle.empty() ? area.right : (g.left + g.right) / 2 - titleWidth / 2;
    const int x = area.left + 2 * s;
    int y = area.top + s;
    std::size_t above = 0;
    // Stops at the first line that does not fit, so the order is kept even if a later line is
    // shorter. At scale 1 with y = 1 and g.top = 30 the lines end at 8, 17 and 26; the limit is
    // 25, so two go above.
    while (above < lines.size() && y + static_cast<int>(above + 1) * pitch - LegendGap * s <= g.top - 5 * s &&
           x + (7 * static_cast<int>(lines[above].text.size()) - 2) * s < titleLeft - 2 * s) {
        ++above;
    }
    for (std::size_t i = 0; i < above; ++i) {
        WriteOnWhite(surface, x, y, lines[i].text, lines[i].color);
        y += pitch;
    }
    // The remaining lines go into the frame; when none remain the call returns at once.
    LegendInFrame(surface, std::span<const LegendLine>(lines).subspan(above), placer);
}

}  // namespace qor
