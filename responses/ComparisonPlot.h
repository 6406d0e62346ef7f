// responses/ComparisonPlot.h — the discretisations of one transfer overlaid: on one Bode
// diagram with the line ω = π/T, and on one step plot against the continuous response.
#pragma once

#include <optional>

#include "plot/Canvas.h"
#include "plot/PlotEngine.h"
#include "plot/PlotWindowState.h"
#include "responses/DiscretisationComparison.h"

namespace qor {

// The colour of each compared method (by its transformation code) and of the continuous curve.
[[nodiscard]] Rgb ComparisonColor(std::int32_t code);
inline constexpr Rgb ContinuousCurveColor = ColorBlack;

struct ComparisonGraphs {
    std::optional<GraphState> first;   // Bode: the magnitude; step: the one graph
    std::optional<GraphState> second;  // Bode: the phase
};

// The Bode diagram as the frequency plot lays it out, narrowed to 0.1..0.7 of the width: the
// magnitude in dB below (0.05..0.45 from the bottom), the phase in degrees above (0.55..0.95),
// both against ln ω labelled in rad/s with the decade grid; the continuous curve black, each
// method that converted in its ComparisonColor, and in both graphs the line ω = π/T dashed grey,
// marked "pi/T" above the phase graph. Right of the graphs, the legend: "Continu", then each
// method's legend in its colour (grey with "(-)" after it when it did not convert). Zoomed,
// xLow..xHigh (ln ω) fixes the pulsations of both graphs, yLow..yHigh the gain (sub-plot 1) or
// the phase (sub-plot 2). Everything black in black-and-white mode but the grid.
[[nodiscard]] ComparisonGraphs DrawComparisonBode(Canvas& surface, const DiscretisationComparison& c,
                                                  const ZoomRequest& zoom);

// The step responses in one graph (0.1..0.7 x 0.1..0.9): the continuous one as a polyline,
// each method's samples y(kT), shifted by its delay, as a staircase up to the horizon; the same
// legend. Zoomed, both ranges are those of the request. Without a continuous response (an
// improper transfer) only the methods are drawn.
[[nodiscard]] ComparisonGraphs DrawComparisonStep(Canvas& surface, const DiscretisationComparison& c,
                                                  const ZoomRequest& zoom);

}  // namespace qor
