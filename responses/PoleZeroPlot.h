// responses/PoleZeroPlot.h — the pole-zero map of the frequency panel's formulas ("Poles et
// Zeros"): each curve's poles and zeros in its own plane, over the lines of constant damping and
// natural pulsation, and the read-out of the root under the cursor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plot/Canvas.h"
#include "plot/PlotEngine.h"
#include "plot/PlotWindowState.h"
#include "responses/PlotAids.h"

namespace qor {

// The roots of the analyses of `aids` (one per curve, at most `curveCount`) in one graph over
// 0.1..0.9 x 0.1..0.9 of the surface (PaintArea already set), the real part along X: poles as
// crosses ×, zeros as circles, in their curve's colour, a multiple root with its multiplicity
// beside it. Continuous transfers (the p-plane): the axes, the rays of damping ζ = 0.1 .. 0.9
// and the half circles of natural pulsation at the grid's steps. Discrete ones (the z-plane): the
// unit circle, the spirals of damping ζ = 0.1 .. 0.9 and the curves of natural pulsation
// ωn·T = π/10 .. π of z = e^(pT), labelled in rad/s when the curves share one period. The view
// holds every root, the origin (and the unit circle), with about as many pixels per unit on both
// axes; zoomed, both ranges are the request's. Absent when there is no curve.
[[nodiscard]] std::optional<GraphState> DrawPoleZeroPlot(Canvas& surface, const FrequencyAids& aids,
                                                         std::int32_t curveCount, const ZoomRequest& zoom);

// The root nearest the pixel (x, y) of the current plot, in UTF-8: "Pôle -1 + 2j : ζ = 0.4472,
// ωn = 2.236 rad/s", "Zéro double 0 : ζ indéfini, ωn = 0 rad/s", a discrete root "Pôle z = 0.5 :
// ζ = 0.2154, ωn = 0.6931 rad/s", and " (C2)" after it when there are several curves. Empty
// without roots.
[[nodiscard]] std::string NearestRootText(const FrequencyAids& aids, std::int32_t curveCount, int x, int y);

}  // namespace qor
