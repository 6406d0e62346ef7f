// responses/PlotMarks.cpp — dashes, rings, legend columns and thinned curves.
#include "responses/PlotMarks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "plot/DotFont.h"
#include "plot/PlotEngine.h"

namespace qor {

namespace {

// Draws the small marks added to a plot and prepares the data and grid steps that a plot is drawn
// with. The drawing functions multiply their sizes by gText.scale, taken as at least 1, so marks
// grow with the picture. Dashes and rings are also tested against the current plot frame, which
// must therefore be set before they are called. ThinToColumns and NiceStep are plain calculations
// that touch no shared state.
constexpr int DashOn = 4;
constexpr int DashPeriod = 7;

}  // namespace

Rgb ShownColor(Rgb color) {
    return gPlot.blackAndWhite ? ColorBlack : color;
}

// Both coordinates advance by a sign of -1, 0 or 1 per pixel, so the line ends at (x2, y2) only
// when it is horizontal, vertical or at 45 degrees.
void DashedLine(Canvas& surface, int x1, int y1, int x2, int y2, Rgb color) {
    const Pen saved = surface.GetPen();
    const int s = std::max(1, gText.scale);
    surface.SetPen(Pen{color, s, PenStyle::Solid, PenMode::Copy});
    const int length = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    const int dx = x2 > x1 ? 1 : (x2 < x1 ? -1 : 0);
    const int dy = y2 > y1 ? 1 : (y2 < y1 ? -1 : 0);
    for (int start = 0; start < length; start += DashPeriod * s) {
        // At scale 1 a length of 16 gives dashes 0-4, 7-11 and 14-16, the last one cut at the end
        // of the line.
        const int stop = std::min(start + DashOn * s, length);
        const int ax = x1 + dx * start;
        const int ay = y1 + dy * start;
        const int bx = x1 + dx * stop;
        const int by = y1 + dy * stop;
        // A dash with either end outside the frame is left out whole, not clipped.
        if (InsidePlot(ax, ay) && InsidePlot(bx, by)) {
            surface.MoveTo(ax, ay);
            surface.LineTo(bx, by);
        }
    }
    surface.SetPen(saved);
}

void Ring(Canvas& surface, int x, int y, Rgb color) {
    if (!InsidePlot(x, y)) return;
    // The pixels at distance 2 (and the corners cut): a 5 x 5 ring, each pixel a whole square of
    // the picture's scale.
    static constexpr int Offsets[12][2] = {{-1, -2}, {0, -2}, {1, -2}, {2, -1}, {2, 0},  {2, 1},
                                           {1, 2},   {0, 2},  {-1, 2}, {-2, 1}, {-2, 0}, {-2, -1}};
    const int s = std::max(1, gText.scale);
    for (const auto& o : Offsets) {
        for (int i = 0; i < s; ++i) {
            for (int j = 0; j < s; ++j) {
                // Subtracting s / 2 centres each square on its scaled offset: at s = 3 an offset
                // of 2 covers x + 5 to x + 7.
                const int px = x + o[0] * s + i - s / 2;
                const int py = y + o[1] * s + j - s / 2;
                if (InsidePlot(px, py)) surface.SetPixel(px, py, color);
            }
        }
    }
}

// Keeps at most four points per run within a pixel column, so peaks survive while the polyline
// shrinks. With 420 columns, up to 1680 points are copied unchanged; 5000 points, about 12 per
// column, are thinned. The x values should be in order, as only consecutive points are grouped.
void ThinToColumns(const std::vector<double>& x, const std::vector<double>& y, double xLow, double xHigh,
                   int columns, std::vector<double>& xOut, std::vector<double>& yOut) {
    xOut.clear();
    yOut.clear();
    const std::size_t n = std::min(x.size(), y.size());
    if (columns < 1 || !(xHigh > xLow) || n <= 4 * static_cast<std::size_t>(columns)) {
        xOut.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
        yOut.assign(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
        return;
    }
    const double scale = columns / (xHigh - xLow);
    std::size_t i = 0;
    while (i < n) {
        const double column = std::floor((x[i] - xLow) * scale);
        // Points outside the range pass through unthinned, so a segment that crosses the frame's
        // edge keeps its outer end.
        if (!(x[i] >= xLow && x[i] <= xHigh)) {
            xOut.push_back(x[i]);
            yOut.push_back(y[i]);
            ++i;
            continue;
        }
        // The run of points in this column: first, lowest, highest, last, in their order.
        std::size_t end = i;
        std::size_t low = i;
        std::size_t high = i;
        while (end < n && x[end] >= xLow && x[end] <= xHigh &&
               std::floor((x[end] - xLow) * scale) == column) {
            if (y[end] < y[low]) low = end;
            if (y[end] > y[high]) high = end;
            ++end;
        }
        // Ordering the lowest and highest by index keeps the points in sequence and puts
        // duplicates side by side, so comparing with the last one is enough. A run 10 to 17 with
        // its lowest at 10 and highest at 14 yields 10, 14, 17.
        std::size_t keep[4] = {i, std::min(low, high), std::max(low, high), end - 1};
        std::size_t last = n;
        for (const std::size_t k : keep) {
            if (k == last) continue;
            xOut.push_back(x[k]);
            yOut.push_back(y[k]);
            last = k;
        }
        i = end;
    }
}

// Picks the smallest of 1, 2, 5 or 10 times a power of ten that needs no more than `intervals`
// steps: 12 over 7 intervals is 1.71, hence 2. An empty or infinite span returns 1, as its
// logarithm would be of no use.
double NiceStep(double low, double high, int intervals) {
    const double span = high - low;
    if (!(span > 0.0) || !std::isfinite(span)) return 1.0;
    const double least = span / std::max(intervals, 1);
    const double decade = std::pow(10.0, std::floor(std::log10(least)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        // The tolerance keeps a rounding error just above 0.2 from pushing the step up to 0.5.
        if (m * decade >= least * (1.0 - 1e-12)) return m * decade;
    }
    return 10.0 * decade;
}

// `top` is the centre height of the first text. Only the pen is given back; the text layout, and
// the colour of the last item, stay in force for whatever is written next.
void LegendColumn(Canvas& surface, int left, int top, const std::vector<LegendItem>& items) {
    const Pen saved = surface.GetPen();
    SetTextLayout(TextLeft, TextCentre, TextRightward);
    const int s = std::max(1, gText.scale);
    int y = top;
    for (const LegendItem& item : items) {
        surface.SetPen(Pen{item.color, 1, PenStyle::Solid, PenMode::Copy});
        for (int row = 0; row < 2 * s; ++row) {  // a line two pixels thick, times the scale
            surface.MoveTo(left, y + row);
            surface.LineTo(left + 8 * s, y + row);
        }
        SetTextColor(item.color);
        WriteText(surface, left + 11 * s, y, item.text);
        y += LegendSpacing * s;
    }
    surface.SetPen(saved);
}

}  // namespace qor
