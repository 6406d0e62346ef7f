// responses/PlotMarks.h — what the tool drawings add to the plot engine's curves: dashed lines,
// rings on points, legends in a column, and curves thinned to the pixel columns they cross.
#pragma once

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "plot/Canvas.h"

namespace qor {

// The colour a mark is drawn in: its own, or black in the black-and-white mode (gPlot).
[[nodiscard]] Rgb ShownColor(Rgb color);

// The finite values met, low..high; `any` false until the first.
struct ValueRange {
    double low = 0.0;
    double high = 0.0;
    bool any = false;
    void Add(double v) {
        if (!std::isfinite(v)) return;
        if (!any) {
            low = high = v;
            any = true;
        }
        low = std::min(low, v);
        high = std::max(high, v);
    }
};

// A line of dashes (4 pixels drawn, 3 left, times the picture's scale gText.scale, as its width)
// from (x1, y1) to (x2, y2), horizontal or vertical, within the current plot rectangle only
// (InsidePlot), in `color`; the pen is given back.
void DashedLine(Canvas& surface, int x1, int y1, int x2, int y2, Rgb color);

// A ring of radius 2 (times the picture's scale) around (x, y) in `color`, when (x, y) lies
// inside the current plot.
void Ring(Canvas& surface, int x, int y, Rgb color);

// The points (x[i], y[i]) in order, thinned when there are more than 4 per pixel column of a
// plot `columns` wide over xLow..xHigh: of each column's run of points, the first, the lowest,
// the highest and the last, in the order they come, so that the polyline through them covers
// the same pixels. Points outside xLow..xHigh are kept as they are (the plot leaves them out).
void ThinToColumns(const std::vector<double>& x, const std::vector<double>& y, double xLow, double xHigh,
                   int columns, std::vector<double>& xOut, std::vector<double>& yOut);

// The smallest step of 1, 2 or 5 times a power of ten that divides low..high into at most
// `intervals` intervals (at least 1); 1 for a range that is empty or not finite.
[[nodiscard]] double NiceStep(double low, double high, int intervals);

// One item of a legend column.
struct LegendItem {
    std::string_view text;  // the dot font's characters
    Rgb color;
};

// The items one under the other from (left, top), LegendSpacing pixels apart (times the
// picture's scale), each after a short line of its colour.
inline constexpr int LegendSpacing = 12;
void LegendColumn(Canvas& surface, int left, int top, const std::vector<LegendItem>& items);

}  // namespace qor
