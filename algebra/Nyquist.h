// algebra/Nyquist.h — the Nyquist criterion of a loop under unity negative feedback: the
// unstable open-loop poles, the turns of L around -1 along the whole contour, and the unstable
// closed-loop poles they imply, for rational and delayed loops alike.
#pragma once

#include <optional>

#include "algebra/Polynomial.h"

namespace qor {

// P, N and Z = N + P. The contour is the imaginary axis travelled upwards and closed by a half
// circle of infinite radius on the right (continuous), or the unit circle travelled
// counter-clockwise (discrete); it goes round the poles of L on it by small half circles on the
// unstable side, so that they count neither in P nor in Z. N counts the turns of L around -1
// clockwise, counter-clockwise turns negative (L = 2/(p - 1): P = 1, N = -1, Z = 0).
struct NyquistFigures {
    // Poles of L strictly in the right half-plane (outside the unit circle), with multiplicity,
    // beyond StabilityLimitTolerance; absent when a pole could not be computed.
    std::optional<int> openLoopUnstablePoles;
    // Absent when the count does not exist: L passes through -1 (then `throughCriticalPoint`),
    // or the contour cannot be closed (an improper loop with a delay, a biproper delayed loop
    // with |L(∞)| >= 1, 1 + L vanishing at infinity, a negative delay, a non-causal discrete
    // loop), or the
    // contour needs more than a million evaluations of L.
    std::optional<int> encirclements;
    std::optional<int> closedLoopUnstablePoles;
    // L reaches -1 on the contour (|1 + L| below 1e-8 there): a closed-loop pole at the limit.
    bool throughCriticalPoint = false;
};

// The loop N/D·e^(-delay·p) (ContinuousKind, and any other kind) or N(z^-1)/D(z^-1) with the
// period `period` (DiscreteKind, the delay not used). The turns are followed point by point with
// steps sized from the roots of L (fine near each lightly damped root), at most a quarter turn
// of the delay's phase where |L| can reach 1, and halved wherever arg(1 + L) moves by more than
// an eighth of a turn; the contour is closed exactly from where |L| is bounded on the rest of it.
// The denominator must not be all zero.
[[nodiscard]] NyquistFigures NyquistCriterion(const Transfer& loop, int kind, double period);

}  // namespace qor
