// responses/SampledLoopPlot.h — the drawing of the sampled loop: y(t) between the samples with
// the samples y(kT) marked, and below it the control u(kT) as a staircase.
#pragma once

#include <optional>

#include "plot/Canvas.h"
#include "plot/PlotEngine.h"
#include "plot/PlotWindowState.h"
#include "responses/SampledLoop.h"

namespace qor {

// The two graphs, in the plot window's hit-test order.
struct SampledLoopGraphs {
    std::optional<GraphState> output;   // y(t), the samples and the reference 1
    std::optional<GraphState> control;  // u(kT)
};

// Draws the loop into the whole surface (PaintArea := 0, 0, width - 1, height - 1): above
// (relative 0.1..0.9 x 0.42..0.9 from the bottom) the output y(t) as a blue polyline (one point
// per trace point, or the first, lowest, highest and last of each pixel column when there are
// far more points than columns), the reference 1 dashed grey and each sample y(kT) a red ring
// (a dot when the samples are closer than 5 pixels); below (0.1..0.9 x 0.08..0.3) the control
// u(kT) as a green staircase up to the duration. Both against the time in s from 0 to the
// duration; each output range is the union of what it draws. Zoomed, the time range is
// xLow..xHigh for both graphs and yLow..yHigh fixes the output range of sub-plot 1 or the
// control range of sub-plot 2. Grids automatic, silver; labels blue, titles navy; everything
// black in black-and-white mode (gPlot.blackAndWhite) but the grid. Nothing is drawn for a
// loop without a trace.
[[nodiscard]] SampledLoopGraphs DrawSampledLoopPlot(Canvas& surface, const SampledLoop& loop,
                                                    const ZoomRequest& zoom);

}  // namespace qor
