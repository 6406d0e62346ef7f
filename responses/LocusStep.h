// responses/LocusStep.h — the step response of the closed loop K·L/(1 + K·L) at one gain of a
// root locus, sampled for its picture, and that picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "algebra/RootLocus.h"
#include "plot/Canvas.h"
#include "plot/PlotEngine.h"
#include "plot/PlotWindowState.h"

namespace qor {

// The least number of samples of a continuous response, and the most.
inline constexpr int LocusStepPoints = 500;
inline constexpr int MaxLocusStepPoints = 20000;

struct LocusStep {
    LocusGainFigures at;  // the closed-loop poles and the step figures (LocusAtGain)
    std::int32_t kind = ContinuousKind;
    double period = 1.0;   // s, discrete only
    double horizon = 0.0;  // s, the end of the response sampled
    // Continuous: y(t) exact at evenly spaced times from 0 to the horizon (the realisation's held
    // steps), at least LocusStepPoints + 1 of them and about 40 per period of the fastest
    // oscillation, at most MaxLocusStepPoints + 1. Discrete: y(kT) for k = 0 .. horizon / T.
    std::vector<double> t;
    std::vector<double> y;
};

// The horizon of the step response of a closed loop with these poles (continuous equivalents,
// as DescribeLocusRoot gives them): 6 / the largest growth rate when a pole is unstable, else 6 /
// the slowest decay rate, a pole on the limit counting as one that makes 10 of its oscillations;
// poles at the origin (or at z = 0) are left aside, and 10 s is taken when no pole is left. For a
// discrete loop, between 20 and 2000 periods.
[[nodiscard]] double LocusStepHorizon(const std::vector<AnalysedRoot>& poles, std::int32_t kind,
                                      double period);

// The response of K·L/(1 + K·L) to a unit step at `gain` (ClosedLoopAtGain), into `out` (its
// closed-loop figures `at` even when the samples cannot be computed). Returns the message, empty
// on success:
//   "R\xE9ponse indicielle impossible : d\xE9nominateur nul"          D + K·N all zero
//   "R\xE9ponse indicielle impossible : boucle ferm\xE9e impropre"     (continuous) more zeros than poles
//   "R\xE9ponse indicielle impossible : boucle ferm\xE9e non causale"  (discrete)
[[nodiscard]] std::string ComputeLocusStep(const RootLocusFigures& figures, double gain, LocusStep& out);

// Draws the response over the whole surface (UseWholeSurface) as the plot window shows it, one
// graph at 0.1..0.9 x 0.1..0.9: title "REPONSE INDICIELLE EN BOUCLE FERMEE, K = 4.06" (3 digits),
// the response as a blue polyline (a staircase for a discrete loop), the final value dashed grey
// when it exists, "Temps (s)" under the graph. Zoomed, both ranges are those of the request.
// Everything black in black-and-white mode but the grid. Returns the graph; nothing is drawn
// without samples.
[[nodiscard]] std::optional<GraphState> DrawLocusStep(Canvas& surface, const LocusStep& step,
                                                      const ZoomRequest& zoom);

}  // namespace qor
