// responses/AidPlot.h — the plot aids drawn by the plot engine on the graph just scaled: lines,
// contours and straight lines under the curves, marks and labels over them, a legend of figures
// beside the frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plot/Canvas.h"
#include "plot/PlotEngine.h"
#include "responses/FrequencyCurves.h"

namespace qor {

// Which graph of a frequency drawing the aids are drawn on.
enum class AidGraph : std::uint8_t { BodeMagnitude, BodePhase, Black, Nyquist };

// The curves of one graph as the drawing drew them: point i (0-based, i < count[slot]) of curve
// c at (x[slot][i], y[slot][i]) in the graph's data units (Bode: ln ω and the gain in dB or the
// phase in degrees; Black: phase and gain; Nyquist: the LinLog plane; time: t and the output),
// with slot = CurveSlot(c); `w` the pulsations of the frequency points (shared by the curves).
struct DrawnCurves {
    int curves = 0;
    std::array<int, MaxCurves> count{};
    std::array<const double*, MaxCurves> x{};
    std::array<const double*, MaxCurves> y{};
    const double* w = nullptr;
};

// What the aids under the curves traced and the aids over them label again: the Black–Nichols
// chart's contours in the graph's units, each with its value as the picture writes it.
struct AidContours {
    std::vector<std::pair<std::vector<DataPoint>, std::string>> modules;
    std::vector<std::pair<std::vector<DataPoint>, std::string>> phases;
};

// The free ranges of a frequency drawing widened so that what the aids mark is in view: with the
// margins 0 dB and the -180° nearest the phases (Bode, Black) or the unit circle (Nyquist), with
// the chart the critical point, with the criterion -1 and the mirror branch. `xFree` and `yFree`
// say which ranges the zoom left free; `all` is in the units of CurveBounds. On Bode the
// straight-line diagrams at their bends within the drawn pulsations are in view too (the phase
// of a delayed transfer aside): `drawn` holds each curve's phase as x and gain as y, one per
// drawn pulsation.
void WidenRangesForAids(FreqPlotType type, const FrequencyAids& aids, bool xFree, bool yFree,
                        CurveBounds& all, const DrawnCurves& drawn);

// Under the curves of the current plot (the graph just scaled, before its curves are drawn):
// the 0 dB and -180° lines and the crossover verticals, the chart's contours, the mirror
// branches, the straight-line diagrams.
// The chart's contours are traced into `traced`, for DrawAidsOverCurves.
void DrawAidsUnderCurves(Canvas& surface, AidGraph graph, const FrequencyAids& aids, const DrawnCurves& drawn,
                         AidContours& traced);

// Over the curves: the margin segments and their labels, the marks on the curves, the arrows,
// the contour labels; each label on a white ground where it covers the fewest curve points.
void DrawAidsOverCurves(Canvas& surface, AidGraph graph, const FrequencyAids& aids, const DrawnCurves& drawn,
                        const AidContours& traced);

// The step characteristics on the time graph just scaled (the current plot): under the curves
// the final values and the settling bands; over them the rise marks, the peaks, the settling
// times and their labels, and the figures of each curve in a legend.
void DrawStepAidsUnderCurves(Canvas& surface, const TimeAids& aids, const DrawnCurves& drawn);
void DrawStepAidsOverCurves(Canvas& surface, const TimeAids& aids, const DrawnCurves& drawn);

}  // namespace qor
