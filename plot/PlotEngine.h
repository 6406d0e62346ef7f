// plot/PlotEngine.h — the plotting library: settings, scaling, grids, labels and curve drawing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plot/Canvas.h"
#include "plot/CurveList.h"
#include "plot/DotFont.h"

namespace qor {

// AxisKind: how an axis position v becomes the number printed as its label. 1: v; 2: ln v;
// 3: e^v; 4: 20 ln v / ln 10 (decibels). 51..54 are the same and also label every grid line;
// any other kind prints no labels. A logarithmic frequency axis plots ln w with kind 3.
inline constexpr std::int32_t AxisLinear = 1;
inline constexpr std::int32_t AxisLn = 2;
inline constexpr std::int32_t AxisExp = 3;
inline constexpr std::int32_t AxisDecibel = 4;
inline constexpr std::int32_t AxisGridLabels = 50;  // added to a kind: labels on the grid too

// LineStyle codes; any other value draws crosses, except on the last point.
inline constexpr std::int32_t StylePolyline = 0;
inline constexpr std::int32_t StyleSteps = 1;  // horizontal to the next X, then vertical
inline constexpr std::int32_t StyleDots = 2;
inline constexpr std::int32_t StyleCrosses = 3;
inline constexpr std::int32_t StyleClosed = 4;  // polyline, then the last point joined to the first

// Grid flags: 0 = no grid and no bound rounding; AutomaticStep = smallest power of ten (from
// 1e-9 up) giving fewer than MaxIntervals intervals; any other value = the caller's step.
inline constexpr std::int32_t AutomaticStep = 1000;

// LabelPlacement: Y labels left of the frame right-aligned (2), inside the frame left-aligned
// (1); 100 = no tick labels at all; any other value = X labels only.
inline constexpr std::uint8_t LabelsLeft = 2;
inline constexpr std::uint8_t LabelsInside = 1;
inline constexpr std::uint8_t NoLabels = 100;

// The library's settings, one set for the whole process.
struct PlotSettings {
    bool fillBackground = false;  // the next DessineListe erases its plot rectangle first
    bool blackAndWhite = false;   // read by the frequency curves only
    Rgb backgroundColor = ColorWhite;
    Rgb gridColor = ColorGray;   // frame and grid lines
    Rgb labelColor = ColorNavy;  // tick labels
    Rgb curveColor = ColorBlack;
    PenStyle curveStyle = PenStyle::Solid;  // the curves' pen: solid, or a pattern in black and white
    // The whole factor of the next pictures' text and lines: 0 chooses it from the size of the
    // surface (AutomaticPictureScale), 1 or more imposes it. Read by UseWholeSurface.
    std::int32_t pictureScale = 0;
    bool decorations = true;  // frame, grid, labels and titles
    std::uint8_t LabelPlacement = LabelsLeft;
    std::string mainTitle;  // above the frame
    std::string xTitle;     // inside the frame along its bottom edge
    std::string yTitle;     // inside the frame along its left edge, reading upwards
    std::int32_t MaxIntervals = 15;
    double xIndexScale = 1.0;  // without X data, X of point k is (k + offset) x scale
    double xIndexOffset = 0.0;
    friend bool operator==(const PlotSettings&, const PlotSettings&) = default;
};
extern PlotSettings gPlot;

// A copy of the geometry of one drawn plot, owned by whoever saved it.
struct GraphState {
    std::int32_t left = 0;   // plot rectangle in surface pixels, edges included;
    std::int32_t right = 0;  // bottom is the larger y
    std::int32_t bottom = 0;
    std::int32_t top = 0;
    double xScale = 0.0;  // pixels per X unit, (right - left) / (xMax - xMin)
    double yScale = 0.0;  // pixels per Y unit, (top - bottom) / (yMax - yMin), negative
    double xMin = 0.0;    // bounds after rounding to the grid
    double yMin = 0.0;
    double xMax = 0.0;
    double yMax = 0.0;
    double relLeft = 0.0;  // relative position as the caller passed it
    double relBottom = 0.0;
    double relRight = 0.0;
    double relTop = 0.0;
    std::int32_t first = 0;  // point range drawn
    std::int32_t last = 0;
    std::int32_t lineStyle = 0;
    std::int32_t yGrid = 0;      // 0 when the grid was switched off
    std::int32_t xDataFlag = 0;  // 1 when X came from an X list
    double xStep = 0.0;
    double yStep = 0.0;
    std::int32_t yType = 0;  // TypeData of the Y list
    std::int32_t xKind = 0;
    std::int32_t yKind = 0;
    double xIndexScale = 1.0;
    double xIndexOffset = 0.0;
};

// The current plot: what the last DessineListe drew, or what RestoreGraphState installed.
struct CurrentPlot {
    GraphState graph{};
    std::int32_t xGrid = 0;  // a GraphState does not carry it
};
extern CurrentPlot gCurrentPlot;

// Start-up values of gPlot and of the current plot.
void ResetPlotSettings();

// Each title is cut to 255 characters.
void SetTitles(std::string_view mainTitle, std::string_view xTitle, std::string_view yTitle);
void SetGridColor(Rgb color);
void SetLabelColor(Rgb color);
void SetCurveColor(Rgb color);

// The size the drawings of the frequency and time results are designed for: the plot window's
// paint box at its design size. A picture of that size is drawn at scale 1.
inline constexpr int DesignPictureWidth = 525;
inline constexpr int DesignPictureHeight = 310;
inline constexpr int MaxPictureScale = 64;

// The whole factor of text and line widths for a picture of width x height pixels: how many
// times the design size fits in it along both sides (1 up to 1049 x 619, 2 from 1050 x 620, 3
// from 1575 x 930, ...), at least 1 and at most MaxPictureScale. A layout then keeps the
// proportions of the design size, and its text is never larger, relative to the picture, than
// there.
[[nodiscard]] int AutomaticPictureScale(int width, int height);

// The factor for a picture of that size: `requested` when it is 1 or more (at most
// MaxPictureScale), AutomaticPictureScale otherwise.
[[nodiscard]] int PictureScale(int width, int height, std::int32_t requested);

// What a repaint does before drawing a picture on the whole surface: PaintArea := 0, 0,
// width - 1, height - 1, and gText.scale := PictureScale(width, height, gPlot.pictureScale).
void UseWholeSurface(const Canvas& surface);

// left <= x <= right and top <= y <= bottom of the current plot rectangle.
[[nodiscard]] bool InsidePlot(int x, int y);
// When both ends are InsidePlot, a line from (x1, y1) to (x2, y2) with the surface's pen (end
// pixel excluded); otherwise nothing: a segment is never cut at the frame.
void DrawClippedSegment(Canvas& surface, int x1, int y1, int x2, int y2);

// What one DessineListe, NewDessine or NewDessineSameGrid call draws and where. A plain
// aggregate: set the fields by name, the others keep these defaults (the rectangle of a single
// plot, linear axes labelled at their ends, no grid, a polyline through every point given).
struct PlotRequest {
    // 1: X of each point is read from the X data; any other value: X of point k is
    // (k + gPlot.xIndexOffset) x gPlot.xIndexScale and the X data is not read.
    std::int32_t xDataFlag = 1;
    // 1: the bounds below are replaced by those of the data (points first..last, clamped in
    // place, see CalculeMinMaxListe; X by first..last when X is not read); any other value: the
    // bounds below are used as they are.
    std::int32_t autoScale = 0;
    double xMin = 0.0;  // data bounds; without X data, xMin and xMax are point indexes too
    double xMax = 1.0;
    double yMin = 0.0;
    double yMax = 1.0;
    // The plot rectangle, as fractions of PaintArea: relLeft and relRight from its left,
    // relBottom and relTop from its bottom.
    double relLeft = 0.1;
    double relRight = 0.9;
    double relBottom = 0.1;
    double relTop = 0.9;
    std::int32_t first = 1;  // point range drawn, 1-based; nothing is drawn when last < first
    std::int32_t last = 0;
    std::int32_t lineStyle = StylePolyline;  // a LineStyle code
    std::int32_t xGrid = 0;  // grid flags: 0, AutomaticStep, or any other value for xStep/yStep
    std::int32_t yGrid = 0;
    double xStep = 0.0;  // grid steps in data units, used when the grid flag asks for them
    double yStep = 0.0;
    std::int32_t xKind = AxisLinear;  // AxisKind of each axis's labels
    std::int32_t yKind = AxisLinear;
};

// Draws points request.first..request.last of the curve (xList, yList) into the rectangle of
// the request (see PlotRequest for each field). Pixels are rounded halves to even.
// At DotScale() s (gText.scale): the frame is 2 s pixels wide, grid lines and the curve s (the
// curve in gPlot.curveStyle), crosses reach s pixels from their point, dots and the last point
// of a polyline are s x s squares, and the labels and titles keep s times their distances.
// Bound rounding, automatic steps, grids and labels follow the grid flags and AxisKinds above;
// points beyond the bounds land one pixel outside the frame and are not drawn.
// Nothing is drawn when last < first, or when the rectangle is empty or leaves PaintArea.
// Robustness beyond that: only points that exist in the lists are read; bounds are kept within
// +-1e300 and a bound that is not a number draws nothing after the background; a range too
// narrow to widen by 1e-9 at its magnitude is widened relatively; a step that is not a positive
// finite number switches its grid off.
// Fatal errors: "TypeData inconnu dans DessineListe (Devovida),Arret Prog" when the first block
// of the Y list (or of the X list, with xDataFlag 1) has a type above 12; "type de Data X
// inconnu dans DessineListe" / "type de Data Y inconnu dans DessineListe" when a point of type
// 6, 7, 8, 9 or 11 is read; those of CalculeMinMaxListe with autoScale 1.
void DessineListe(Canvas& surface, const PlotRequest& request, CurveList& xList, CurveList& yList);

// DessineListe over plain arrays of `typeData` elements whose first element is point 1; each
// must hold at least `request.last` elements. xData may be null when xDataFlag is not 1. The
// arrays stay the caller's (clamped in place with autoScale 1); last above 65,535 is taken as
// 65,535.
// Fatal errors, before anything is drawn: "TypeData inconnu dans DessineListe (Devovida),Arret
// Prog" when xData is given and typeData is not 0..12, else "TypeData inconnu dans NewDessine
// (Devovida),Arret Prog" when yData is given and typeData is not 0..12.
void NewDessine(Canvas& surface, const PlotRequest& request, void* xData, void* yData, std::int32_t typeData);

// NewDessine with `grid` as the grid flag of both axes (request.xGrid and yGrid are not read).
void NewDessineSameGrid(Canvas& surface, const PlotRequest& request, std::int32_t grid, void* xData,
                        void* yData, std::int32_t typeData);

void SaveGraphState(GraphState& gs);
// The value a tick label prints for v on an axis from lo to hi: a value within 1e-12 of the
// axis range from 0 is a rounding residue of 0 (such as -1.3878E-16 for a bound rounded to the
// grid) and prints as 0; every other value prints as it is.
[[nodiscard]] double TickLabelValue(double v, double lo, double hi);

// Makes gs the current plot; the current X grid flag is left as it was.
void RestoreGraphState(const GraphState& gs);

struct PixelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend constexpr bool operator==(const PixelPoint&, const PixelPoint&) = default;
};
struct DataPoint {
    double x = 0.0;
    double y = 0.0;
};

// Pixel of a data point in the current plot, clamped: left of the frame gives left, right of
// it right + 1, above it top - 1, below it bottom + 1; a coordinate that is not a number gives
// right + 1 or bottom + 1 (outside, so no segment is drawn at it).
[[nodiscard]] PixelPoint DataToPixel(double x, double y);
// Data point of a pixel in the current plot, unclamped.
[[nodiscard]] DataPoint PixelToData(int px, int py);

struct PlacedRect {
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend constexpr bool operator==(const PlacedRect&, const PlacedRect&) = default;
};

// Places a rectangle inside a client area (origin and size) from relative edges: each kept in
// 0..1 (not-a-number taken as the nearer end), swapped when reversed, at least 0.05 apart; width
// and height at least 5 pixels.
[[nodiscard]] PlacedRect PlaceRect(int originX, int originY, int width, int height, double relLeft,
                                   double relRight, double relTop, double relBottom);

}  // namespace qor
