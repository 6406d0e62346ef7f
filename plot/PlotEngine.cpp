// plot/PlotEngine.cpp — DessineListe and the geometry of the current plot.
#include "plot/PlotEngine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/Messages.h"
#include "core/Text.h"

namespace qor {

PlotSettings gPlot;
CurrentPlot gCurrentPlot;

void ResetPlotSettings() {
    gPlot = PlotSettings{};
    gCurrentPlot = CurrentPlot{};
}

void SetTitles(std::string_view mainTitle, std::string_view xTitle, std::string_view yTitle) {
    gPlot.mainTitle = CutText(mainTitle);
    gPlot.xTitle = CutText(xTitle);
    gPlot.yTitle = CutText(yTitle);
}

void SetGridColor(Rgb color) {
    gPlot.gridColor = color;
}
void SetLabelColor(Rgb color) {
    gPlot.labelColor = color;
}
void SetCurveColor(Rgb color) {
    gPlot.curveColor = color;
}

int AutomaticPictureScale(int width, int height) {
    const int fit = std::min(width / DesignPictureWidth, height / DesignPictureHeight);
    return std::clamp(fit, 1, MaxPictureScale);
}

int PictureScale(int width, int height, std::int32_t requested) {
    if (requested >= 1) return std::min<std::int32_t>(requested, MaxPictureScale);
    return AutomaticPictureScale(width, height);
}

void UseWholeSurface(const Canvas& surface) {
    gText.PaintArea = PaintRect{0, 0, surface.Width() - 1, surface.Height() - 1};
    gText.scale = PictureScale(surface.Width(), surface.Height(), gPlot.pictureScale);
}

namespace {

// Bounds are kept within the clamp range of 64-bit reals, so ranges and steps stay finite.
constexpr double BoundLimit = 1e300;
constexpr double DegenerateWidth = 1e-9;
constexpr std::int32_t PixelLimit = 1 << 30;

// Nearest integer, halves to even (default rounding mode), kept within +-2^30 so that pixel
// arithmetic never overflows; not-a-number gives -2^30, far outside any surface.
std::int32_t RoundPixel(double v) {
    if (std::isnan(v)) return -PixelLimit;
    v = std::nearbyint(v);
    if (v > PixelLimit) return PixelLimit;
    if (v < -PixelLimit) return -PixelLimit;
    return static_cast<std::int32_t>(v);
}

bool HasGridLabels(std::int32_t kind) {
    return kind >= AxisGridLabels + AxisLinear && kind <= AxisGridLabels + AxisDecibel;
}

bool HasEndLabels(std::int32_t kind) {
    return (kind >= AxisLinear && kind <= AxisDecibel) || HasGridLabels(kind);
}

double AxisLabel(std::int32_t kind, double v) {
    switch (kind > AxisGridLabels ? kind - AxisGridLabels : kind) {
        case AxisLn: return std::log(v);
        case AxisExp: return std::exp(v);
        case AxisDecibel: return 20.0 * std::log(v) / std::log(10.0);
        default: return v;
    }
}

bool UsableStep(double step) {
    return std::isfinite(step) && step > 0.0;
}

// x + d, or nothing when d is too small to change x: the loops below stop instead of spinning.
bool Advance(double& x, double d) {
    const double next = x + d;
    if (next == x) return false;
    x = next;
    return true;
}

// Rounds [lo, hi] outwards to whole steps s, s > (hi - lo) / MaxIntervals.
void RoundBounds(double& lo, double& hi, double s) {
    double h = s;
    const double a = std::fabs(lo);
    while (h <= a) h *= 10.0;
    if (h > s) {
        // Built decimal place by decimal place: h ends as the largest multiple of 10 s below
        // |lo|, or as s when there is none.
        h /= 10.0;
        double j = h;
        while (j > s) {
            while (h < a && Advance(h, j)) {}
            h -= j;
            j /= 10.0;
        }
    }
    if (lo < 0) h = -h;
    while (h <= lo && Advance(h, s)) {}
    const double eps = std::fabs(hi - lo) * 0.001;
    while (h > lo + eps && Advance(h, -s)) {}
    lo = h;
    double g = lo + s;
    while (g < hi - eps && Advance(g, s)) {}
    hi = g;
}

// Widens a range narrower than 1e-9 by 1e-9 on each side, or relatively when 1e-9 is lost at
// the magnitude of the bounds (the bounds would stay equal). Reversed bounds stay reversed.
void WidenDegenerate(double& lo, double& hi) {
    if (hi - lo > DegenerateWidth) return;
    hi += DegenerateWidth;
    lo -= DegenerateWidth;
    if (hi != lo) return;
    const double width = std::max(std::fabs(lo), std::fabs(hi)) * DegenerateWidth;
    hi += width;
    lo -= width;
}

void AutomaticGridStep(double lo, double hi, double& step, std::int32_t intervals) {
    step = 1e-9;
    while (hi - lo >= step * intervals) step *= 10.0;
}

// Rounds the bounds when the grid is on and its step gives fewer than `intervals` intervals;
// otherwise switches the grid off. A step lost at the magnitude of the bounds (lo + step = lo)
// cannot be rounded to either, and switches the grid off too.
void CheckGridAndRound(std::int32_t& grid, double& lo, double& hi, double step, std::int32_t intervals) {
    if (grid != 0 && UsableStep(step) && step > (hi - lo) / intervals && lo + step != lo && hi + step != hi) {
        const double givenLo = lo;
        const double givenHi = hi;
        RoundBounds(lo, hi, step);
        if (hi > lo) return;
        lo = givenLo;
        hi = givenHi;
    }
    grid = 0;
}

// Grid lines strictly between the two ends of the axis; the cap only guards against rounding
// accidents (a valid grid has fewer than MaxIntervals + 2 lines).
std::int32_t InnerGridLines(double lo, double hi, double step, std::int32_t intervals) {
    const double eps = (hi - lo) * 0.001;
    const std::int32_t m = RoundPixel((hi - lo - eps) / step) - 1;
    return std::min(m, 4 * intervals + 4);
}

// A grid label at v; values closer to 0 than a millionth of the bounds print as 0.
double SnappedGridValue(double v, double lo, double hi) {
    if (lo * 1e-6 < v && v < hi * 1e-6) return 0.0;
    return v;
}

void DrawCross(Canvas& surface, int x, int y) {
    const int s = DotScale();
    DrawClippedSegment(surface, x - s, y, x + s, y);
    DrawClippedSegment(surface, x, y - s, x, y + s);
}

// One pixel, or an s x s square from it at scale s.
void DrawDot(Canvas& surface, int x, int y, Rgb color) {
    const int s = DotScale();
    if (s == 1) {
        surface.SetPixel(x, y, color);
        return;
    }
    const Brush saved = surface.GetBrush();
    surface.SetBrush(Brush{color, BrushStyle::Solid});
    surface.FillRect(x, y, x + s, y + s);
    surface.SetBrush(saved);
}

void SetSolidPen(Canvas& surface, Rgb color, int width) {
    surface.SetPenColor(color);
    surface.SetPenStyle(PenStyle::Solid);
    surface.SetPenWidth(width);
}

void DrawDecorations(Canvas& surface, const GraphState& g, std::int32_t xGrid, std::int32_t yGrid) {
    const int left = g.left;
    const int right = g.right;
    const int bottom = g.bottom;
    const int top = g.top;
    const std::uint8_t placement = gPlot.LabelPlacement;
    const int s = DotScale();

    SetSolidPen(surface, gPlot.gridColor, 2 * s);
    DrawClippedSegment(surface, left, bottom, right, bottom);
    DrawClippedSegment(surface, left, bottom, left, top);
    DrawClippedSegment(surface, right, top, right, bottom);
    DrawClippedSegment(surface, right, top, left, top);

    if (placement != NoLabels && HasEndLabels(g.xKind)) {
        SetTextColor(gPlot.labelColor);
        SetTextLayout(TextCentre, TextTop, TextRightward);
        const double xLow = AxisLabel(g.xKind, g.xMin);
        const double xHigh = AxisLabel(g.xKind, g.xMax);
        WriteNumber(surface, left, bottom + 2 * s, TickLabelValue(xLow, xLow, xHigh));
        WriteNumber(surface, right, bottom + 2 * s, TickLabelValue(xHigh, xLow, xHigh));
    }
    if (HasEndLabels(g.yKind)) {
        const double yLow = AxisLabel(g.yKind, g.yMin);
        const double yHigh = AxisLabel(g.yKind, g.yMax);
        const double a = TickLabelValue(yLow, yLow, yHigh);
        const double b = TickLabelValue(yHigh, yLow, yHigh);
        if (placement == LabelsLeft) {
            SetTextColor(gPlot.labelColor);
            SetTextLayout(TextRight, TextBottom, TextRightward);
            WriteNumber(surface, left - 2 * s, bottom - s, a);
            SetTextLayout(TextRight, TextTop, TextRightward);
            WriteNumber(surface, left - 2 * s, top + s, b);
        } else if (placement == LabelsInside) {
            SetTextColor(gPlot.labelColor);
            SetTextLayout(TextLeft, TextBottom, TextRightward);
            WriteNumber(surface, left + 2 * s, bottom + s, a);
            SetTextLayout(TextLeft, TextTop, TextRightward);
            WriteNumber(surface, left + 2 * s, top - s, b);
        }
    }

    SetSolidPen(surface, gPlot.gridColor, s);
    const std::int32_t intervals = std::max(gPlot.MaxIntervals, 1);
    if (g.xStep > 0 && xGrid != 0) {
        for (std::int32_t n = InnerGridLines(g.xMin, g.xMax, g.xStep, intervals); n >= 1; --n) {
            const int x = RoundPixel(n * g.xScale * g.xStep) + left;
            DrawClippedSegment(surface, x, bottom, x, top);
            if (HasGridLabels(g.xKind)) {
                const double v =
                    TickLabelValue(SnappedGridValue(n * g.xStep + g.xMin, g.xMin, g.xMax), g.xMin, g.xMax);
                if (placement != NoLabels) {
                    SetTextColor(gPlot.labelColor);
                    SetTextLayout(TextCentre, TextTop, TextRightward);
                    WriteNumber(surface, x, bottom + 2 * s, AxisLabel(g.xKind, v));
                }
            }
        }
    }
    if (g.yStep > 0 && yGrid != 0) {
        for (std::int32_t n = InnerGridLines(g.yMin, g.yMax, g.yStep, intervals); n >= 1; --n) {
            const int y = RoundPixel(n * g.yScale * g.yStep) + bottom;
            DrawClippedSegment(surface, left, y, right, y);
            if (HasGridLabels(g.yKind)) {
                const double v = AxisLabel(
                    g.yKind,
                    TickLabelValue(SnappedGridValue(n * g.yStep + g.yMin, g.yMin, g.yMax), g.yMin, g.yMax));
                if (placement == LabelsLeft) {
                    SetTextColor(gPlot.labelColor);
                    SetTextLayout(TextRight, TextCentre, TextRightward);
                    WriteNumber(surface, left - 2 * s, y, v);
                } else if (placement == LabelsInside) {
                    SetTextColor(gPlot.labelColor);
                    SetTextLayout(TextLeft, TextCentre, TextRightward);
                    WriteNumber(surface, left + 2 * s, y, v);
                }
            }
        }
    }
}

void DrawTitles(Canvas& surface, const GraphState& g) {
    const int s = DotScale();
    SetTextLayout(TextCentre, TextBottom, TextRightward);
    WriteText(surface, (g.left + g.right) / 2, g.top - 2 * s, gPlot.mainTitle);
    SetTextLayout(TextLeft, TextCentre, TextUpward);
    WriteText(surface, g.left + 2 * s, (g.bottom + g.top) / 2, gPlot.yTitle);
    SetTextLayout(TextCentre, TextBottom, TextRightward);
    WriteText(surface, (g.left + g.right) / 2, g.bottom - 2 * s, gPlot.xTitle);
}

// Pixel of a coordinate along one axis: `beyond` above hi + eps, `below` under lo - eps or for
// a value that is not a number, else rounded from origin.
int AxisPixel(double v, double lo, double hi, double eps, double scale, int origin, int beyond, int below) {
    if (v > hi + eps) return beyond;
    if (v >= lo - eps) return RoundPixel((v - lo) * scale) + origin;
    return below;
}

}  // namespace

double TickLabelValue(double v, double lo, double hi) {
    return std::fabs(v) < 1e-12 * std::fabs(hi - lo) ? 0.0 : v;
}

bool InsidePlot(int x, int y) {
    const GraphState& g = gCurrentPlot.graph;
    return g.left <= x && x <= g.right && g.top <= y && y <= g.bottom;
}

void DrawClippedSegment(Canvas& surface, int x1, int y1, int x2, int y2) {
    if (!InsidePlot(x1, y1) || !InsidePlot(x2, y2)) return;
    surface.MoveTo(x1, y1);
    surface.LineTo(x2, y2);
}

namespace {

// The bounds, steps and grid flags of one plot once its axes are scaled.
struct AxisScaling {
    double xMin;
    double xMax;
    double yMin;
    double yMax;
    double xStep;
    double yStep;
    std::int32_t xGrid;  // 0 when the grid was switched off
    std::int32_t yGrid;
};

// Placement: the plot rectangle in PaintArea pixels, vertical positions counted from the
// bottom of the paint area, written into `cur` (also when it cannot be used). False when the
// rectangle is empty or leaves the paint area.
bool PlacePlotRectangle(const PlotRequest& r, const PaintRect& area, GraphState& cur) {
    const double h = static_cast<double>(area.bottom) - area.top;
    const double w = static_cast<double>(area.right) - area.left;
    const int bottom = RoundPixel(r.relBottom * h + area.top);
    const int top = RoundPixel(r.relTop * h + area.top);
    const int left = RoundPixel(r.relLeft * w + area.left);
    const int right = RoundPixel(r.relRight * w + area.left);
    cur.left = left;
    cur.right = right;
    cur.bottom = bottom;
    cur.top = top;
    const auto within = [](int v, int lo, int hi) { return lo <= v && v <= hi; };
    if (!within(bottom, area.top, area.bottom) || !within(top, area.top, area.bottom) ||
        !within(left, area.left, area.right) || !within(right, area.left, area.right) || left == right ||
        bottom == top) {
        return false;
    }
    cur.bottom = area.bottom - bottom;
    cur.top = area.bottom - top;
    return true;
}

void FillPlotBackground(Canvas& surface, const GraphState& cur) {
    const Brush saved = surface.GetBrush();
    surface.SetBrush(Brush{gPlot.backgroundColor, BrushStyle::Solid});
    surface.FillRect(cur.left, cur.top, cur.right, cur.bottom);
    surface.SetBrush(saved);
}

// Scaling: the bounds from the request or the data, kept finite and wide enough, then the
// grid steps and the bounds rounded to them. False when a bound is not a number.
bool ScaleAxes(const PlotRequest& r, CurveList& xList, CurveList& yList, AxisScaling& s) {
    s = AxisScaling{r.xMin, r.xMax, r.yMin, r.yMax, r.xStep, r.yStep, r.xGrid, r.yGrid};
    if (r.autoScale == 1) {
        CalculeMinMaxListe(1, s.yMin, s.yMax, yList, r.first, r.last);
        if (r.xDataFlag == 1) {
            CalculeMinMaxListe(1, s.xMin, s.xMax, xList, r.first, r.last);
        } else {
            s.xMin = r.first;
            s.xMax = r.last;
        }
    }
    if (r.xDataFlag != 1) {
        s.xMin = (s.xMin + gPlot.xIndexOffset) * gPlot.xIndexScale;
        s.xMax = (s.xMax + gPlot.xIndexOffset) * gPlot.xIndexScale;
    }
    for (double* bound : {&s.xMin, &s.xMax, &s.yMin, &s.yMax}) {
        if (std::isnan(*bound)) return false;
        *bound = std::clamp(*bound, -BoundLimit, BoundLimit);
    }

    WidenDegenerate(s.yMin, s.yMax);
    WidenDegenerate(s.xMin, s.xMax);
    const std::int32_t intervals = std::max(gPlot.MaxIntervals, 1);
    if (s.xGrid == AutomaticStep) AutomaticGridStep(s.xMin, s.xMax, s.xStep, intervals);
    if (s.yGrid == AutomaticStep) AutomaticGridStep(s.yMin, s.yMax, s.yStep, intervals);
    CheckGridAndRound(s.xGrid, s.xMin, s.xMax, s.xStep, intervals);
    CheckGridAndRound(s.yGrid, s.yMin, s.yMax, s.yStep, intervals);
    return true;
}

// Frame, grid and labels of the scaled plot `cur`.
void DrawScaledDecorations(Canvas& surface, const GraphState& cur, const AxisScaling& s,
                           const PlotRequest& r) {
    GraphState g = cur;
    g.xMin = s.xMin;
    g.xMax = s.xMax;
    g.yMin = s.yMin;
    g.yMax = s.yMax;
    g.xStep = s.xStep;
    g.yStep = s.yStep;
    g.xKind = r.xKind;
    g.yKind = r.yKind;
    DrawDecorations(surface, g, s.xGrid, s.yGrid);
}

// Curves: points first..last that exist in the lists, in the line style of the request, with
// the pen of the curve colour; the plot rectangle and scales are those of `cur`.
void DrawCurve(Canvas& surface, const PlotRequest& r, const AxisScaling& s, const GraphState& cur,
               CurveList& xList, CurveList& yList) {
    SetSolidPen(surface, gPlot.curveColor, DotScale());
    surface.SetPenStyle(gPlot.curveStyle);
    const ListNode<CurveBlock>* yHead = ListFirst(yList);
    const ListNode<CurveBlock>* xHead = ListFirst(xList);
    const std::int32_t xDataFlag = r.xDataFlag;
    if ((yHead != nullptr && !IsValidTypeData(yHead->payload.type)) ||
        (xDataFlag == 1 && xHead != nullptr && !IsValidTypeData(xHead->payload.type))) {
        FatalError("TypeData inconnu dans DessineListe (Devovida),Arret Prog");
    }
    // Only points present in the lists are read.
    long readLast = std::min<long>(r.last, CurvePointCount(yList));
    if (xDataFlag == 1) readLast = std::min(readLast, CurvePointCount(xList));
    const long readFirst = std::max<std::int32_t>(r.first, 1);
    CurveCursor yCursor = CursorAt(yList, readFirst);
    CurveCursor xCursor = CursorAt(xList, readFirst);

    // Locals, so that the loop keeps them in registers across the surface's calls.
    const double xmin = s.xMin;
    const double xmax = s.xMax;
    const double ymin = s.yMin;
    const double ymax = s.yMax;
    const double xScale = cur.xScale;
    const double yScale = cur.yScale;
    const int left = cur.left;
    const int right = cur.right;
    const int bottom = cur.bottom;
    const int top = cur.top;
    const std::int32_t lineStyle = r.lineStyle;
    const double epsY = (ymax - ymin) * 0.001;
    const double epsX = (xmax - xmin) * 0.001;
    const Rgb curveColor = gPlot.curveColor;
    int prevX = 0;
    int prevY = 0;
    int firstX = 0;
    int firstY = 0;
    bool prevIn = false;
    bool firstIn = false;
    for (long k = readFirst; k <= readLast; ++k) {
        double x = 0.0;
        if (xDataFlag == 1) {
            if (!ReadNext(xCursor, x)) FatalError("type de Data X inconnu dans DessineListe");
        } else {
            x = (static_cast<double>(k) + gPlot.xIndexOffset) * gPlot.xIndexScale;
        }
        double y = 0.0;
        if (!ReadNext(yCursor, y)) FatalError("type de Data Y inconnu dans DessineListe");

        const int px = AxisPixel(x, xmin, xmax, epsX, xScale, left, right + 1, left - 1);
        const int py = AxisPixel(y, ymin, ymax, epsY, yScale, bottom, top - 1, bottom + 1);
        const bool in = InsidePlot(px, py);
        if (k == readFirst) {
            prevX = firstX = px;
            prevY = firstY = py;
            prevIn = firstIn = in;
        }
        if (prevIn) {
            switch (lineStyle) {
                case StylePolyline:
                case StyleClosed:
                    if (in) DrawClippedSegment(surface, prevX, prevY, px, py);
                    break;
                case StyleSteps:
                    if (in) {
                        DrawClippedSegment(surface, prevX, prevY, px, prevY);
                        DrawClippedSegment(surface, px, prevY, px, py);
                    }
                    break;
                case StyleDots: DrawDot(surface, prevX, prevY, curveColor); break;
                default: DrawCross(surface, prevX, prevY); break;
            }
        }
        prevX = px;
        prevY = py;
        prevIn = in;
    }
    if (readFirst <= readLast && prevIn) {
        switch (lineStyle) {
            case StylePolyline:
            case StyleSteps:
            case StyleDots: DrawDot(surface, prevX, prevY, curveColor); break;
            case StyleCrosses: DrawCross(surface, prevX, prevY); break;
            case StyleClosed:
                if (firstIn) DrawClippedSegment(surface, prevX, prevY, firstX, firstY);
                break;
            default: break;
        }
    }
}

// State: the rest of the current plot (its rectangle and scales are already in place).
void RecordPlotState(const PlotRequest& r, const AxisScaling& s, const CurveList& yList) {
    GraphState& cur = gCurrentPlot.graph;
    const ListNode<CurveBlock>* yHead = ListFirst(yList);
    cur.xMin = s.xMin;
    cur.yMin = s.yMin;
    cur.xMax = s.xMax;
    cur.yMax = s.yMax;
    cur.relLeft = r.relLeft;
    cur.relBottom = r.relBottom;
    cur.relRight = r.relRight;
    cur.relTop = r.relTop;
    cur.first = r.first;
    cur.last = r.last;
    cur.lineStyle = r.lineStyle;
    cur.yGrid = s.yGrid;
    gCurrentPlot.xGrid = s.xGrid;
    cur.xDataFlag = r.xDataFlag;
    cur.xStep = s.xStep;
    cur.yStep = s.yStep;
    cur.yType = yHead != nullptr ? yHead->payload.type : 0;
    cur.xKind = r.xKind;
    cur.yKind = r.yKind;
    cur.xIndexScale = gPlot.xIndexScale;
    cur.xIndexOffset = gPlot.xIndexOffset;
}

}  // namespace

void DessineListe(Canvas& surface, const PlotRequest& request, CurveList& xList, CurveList& yList) {
    if (request.last < request.first) return;
    GraphState& cur = gCurrentPlot.graph;
    const Rgb penColorBefore = surface.GetPen().color;

    if (!PlacePlotRectangle(request, gText.PaintArea, cur)) return;
    if (gPlot.fillBackground) FillPlotBackground(surface, cur);

    AxisScaling scaling{};
    if (!ScaleAxes(request, xList, yList, scaling)) return;
    cur.xScale = (cur.right - cur.left) / (scaling.xMax - scaling.xMin);
    cur.yScale = (cur.top - cur.bottom) / (scaling.yMax - scaling.yMin);
    if (gPlot.decorations) DrawScaledDecorations(surface, cur, scaling, request);

    DrawCurve(surface, request, scaling, cur, xList, yList);

    RecordPlotState(request, scaling, yList);
    if (gPlot.decorations) DrawTitles(surface, cur);
    SetSolidPen(surface, penColorBefore, 1);
}

namespace {

constexpr std::int32_t MaxBlockPoints = 65535;

}  // namespace

void NewDessine(Canvas& surface, const PlotRequest& request, void* xData, void* yData,
                std::int32_t typeData) {
    if (xData != nullptr && !IsValidTypeData(typeData)) {
        FatalError("TypeData inconnu dans DessineListe (Devovida),Arret Prog");
    }
    if (yData != nullptr && !IsValidTypeData(typeData)) {
        FatalError("TypeData inconnu dans NewDessine (Devovida),Arret Prog");
    }
    PlotRequest clipped = request;
    clipped.last = std::min(request.last, MaxBlockPoints);
    const auto count = static_cast<std::uint16_t>(std::max(clipped.last, 0));
    const auto type = static_cast<std::uint16_t>(typeData);
    // One-block lists, released however the drawing ends.
    OwnedList<CurveBlock> xList;
    OwnedList<CurveBlock> yList;
    ListAppend(xList.Get(), CurveBlock{xData, count, type});
    ListAppend(yList.Get(), CurveBlock{yData, count, type});
    DessineListe(surface, clipped, xList.Get(), yList.Get());
}

void NewDessineSameGrid(Canvas& surface, const PlotRequest& request, std::int32_t grid, void* xData,
                        void* yData, std::int32_t typeData) {
    PlotRequest sameGrid = request;
    sameGrid.xGrid = grid;
    sameGrid.yGrid = grid;
    NewDessine(surface, sameGrid, xData, yData, typeData);
}

void SaveGraphState(GraphState& gs) {
    gs = gCurrentPlot.graph;
}

void RestoreGraphState(const GraphState& gs) {
    gCurrentPlot.graph = gs;
}

PixelPoint DataToPixel(double x, double y) {
    const GraphState& g = gCurrentPlot.graph;
    double px = (x - g.xMin) * g.xScale + g.left;
    double py = (y - g.yMin) * g.yScale + g.bottom;
    if (std::isnan(px)) px = g.right + 1.0;
    if (std::isnan(py)) py = g.bottom + 1.0;
    if (px < 0) px = -1.0;
    if (px < g.left) px = g.left;
    if (px > g.right) px = g.right + 1.0;
    if (py < g.top) py = g.top - 1.0;
    if (py > g.bottom) py = g.bottom + 1.0;
    return PixelPoint{RoundPixel(px), RoundPixel(py)};
}

DataPoint PixelToData(int px, int py) {
    const GraphState& g = gCurrentPlot.graph;
    return DataPoint{(px - g.left) / g.xScale + g.xMin, (py - g.bottom) / g.yScale + g.yMin};
}

PlacedRect PlaceRect(int originX, int originY, int width, int height, double relLeft, double relRight,
                     double relTop, double relBottom) {
    if (!(relLeft >= 0)) relLeft = 0;
    if (!(relRight <= 1)) relRight = 1;
    if (!(relTop >= 0)) relTop = 0;
    if (!(relBottom <= 1)) relBottom = 1;
    if (relRight < relLeft) std::swap(relLeft, relRight);
    if (relBottom < relTop) std::swap(relTop, relBottom);
    const auto widen = [](double& low, double& high) {
        if (high - low < 0.05) {
            high = low + 0.05;
            if (high > 1) {
                high = 1;
                low = 0.95;
            }
        }
    };
    widen(relLeft, relRight);
    widen(relTop, relBottom);
    PlacedRect r;
    r.height = std::max(RoundPixel((relBottom - relTop) * height), 5);
    r.width = std::max(RoundPixel((relRight - relLeft) * width), 5);
    r.left = RoundPixel(width * relLeft) + originX;
    r.top = RoundPixel(height * relTop) + originY;
    return r;
}

}  // namespace qor
