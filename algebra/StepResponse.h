// algebra/StepResponse.h — the step figures of a stable transfer, computed exactly.
#pragma once

#include <vector>

#include "algebra/LoopAnalysis.h"

namespace qor {

// N(p)/D(p)·e^(-delay·p), proper, every pole (given in `poles`, as AnalyseLoop found them) with a
// negative real part; D of degree 1 at least. The response is sampled exactly through the
// exponential of a balanced realisation (the variable scaled first by a power of two), on a grid
// whose step follows the fastest pole still alive at each time (half its time scale 1/|p|) and
// whose horizon is where the slowest pole has decayed by e^-28 (more for a multiple pole); each
// figure is then refined from the samples and the response's slope by Brent's method on the
// exact response, extrema included, so that a peak or an exit from a band between two samples
// is never missed. Figures not reached within the horizon are absent, and `horizon` says where
// it ends. A grid that would need more than about 4E7 products of the realisation stops early.
[[nodiscard]] StepFigures ContinuousStepFigures(const Polynomial& num, const Polynomial& den, double delay,
                                                const std::vector<AnalysedRoot>& poles);

// N(z^-1)/D(z^-1) with D[0] != 0 and every pole inside the unit circle: the recurrence, sample
// by sample, up to the sample where the slowest pole has decayed by e^-20 (at most 200,000
// samples). A level is reached at the first sample that reaches it; a band is left at the
// sample after the last one outside it.
[[nodiscard]] StepFigures DiscreteStepFigures(const Polynomial& num, const Polynomial& den, double period,
                                              const std::vector<AnalysedRoot>& poles);

}  // namespace qor
