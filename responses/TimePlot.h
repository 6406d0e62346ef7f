// responses/TimePlot.h — the drawing of the impulse, step and ramp responses.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/Memory.h"
#include "plot/Canvas.h"
#include "plot/PlotEngine.h"
#include "responses/FrequencyCurves.h"

namespace qor {

// The plot window's repaint when PlotMode is ShownPlot::Time. Draws curves b = 1..curveCount, slot
// CurveSlot(b): columns 1..counts[slot] of curves[slot] (row 0 time in s, row 1 output) into the
// whole surface (UseWholeSurface: PaintArea and the picture's scale), one graph over 0.1..0.9 x 0.1..0.9
// with automatic grids, titles "Reponse du systeme ", "Temps (s)", "Sortie ".
// Time runs from 0 to the latest last time of the curves, the output over the union of the
// drawn points; zoomed, both ranges are those of gPlotWindow.zoomRequest (the points drawn
// stay the same). A curve with fewer than two points in range is neither drawn nor listed.
// Continuous curves (ContinuousKind) are polylines, discrete ones (DiscreteKind) steps. Each curve takes
// CurveColors[CurveColorIndex(b)] and CurvePenStyle(b), the grid silver and the labels blue; with
// more than one curve the legend "Courbe n\xF8 1; Courbe n\xF8 2; ..." (listed curves only, in
// black and white each after a sample of its line) sits on the bottom line of the surface. Counts are cut to the columns that exist; an absent table is skipped.
// With `aids` asking for the step characteristics (and holding the figures of the curves), they
// are drawn too (DrawStepAidsUnderCurves, then the curves, then DrawStepAidsOverCurves); without,
// the drawing is as it was.
// The graph drawn becomes the plot window's first hit-test graph, none second; both are absent
// when no curve was drawn. Returns that graph.
std::optional<GraphState> DrawTimePlot(Canvas& paintBox, const std::array<Matrix, MaxCurves>& curves,
                                       const std::array<std::int32_t, MaxCurves>& counts, bool zoomed,
                                       const std::array<std::int32_t, MaxCurves>& kinds,
                                       std::int32_t curveCount, const TimeAids* aids = nullptr);

}  // namespace qor
