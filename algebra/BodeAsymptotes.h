// algebra/BodeAsymptotes.h — the straight-line Bode diagram of a continuous transfer: its gain,
// p^±k, first-order and second-order factors from its roots, the asymptotic gain and phase.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "algebra/LoopAnalysis.h"

namespace qor {

// One corner pulsation of the straight-line diagram: a first-order factor (1 - p/r) of a real
// root r (order +1 for a zero, -1 for a pole) or a second-order factor (1 + 2ζp/ωn + p²/ωn²) of
// a complex pair (order +2 for zeros, -2 for poles), `count` times. The slopes are those of the
// straight-line gain just under and just over w, in dB per decade, every corner at that same
// pulsation included (so two corners at one w read the same slopes).
struct AsymptoteCorner {
    double w = 0.0;  // rad/s: |r|, or ωn
    int order = -1;
    int count = 1;
    std::optional<double> zeta;  // second order only: -Re(r)/|r|, negative for an unstable pair
    double slopeBeforeDb = 0.0;
    double slopeAfterDb = 0.0;
    // The factor's phase turns by -90° x order for a root of positive real part (unstable pole,
    // zero of a non-minimum-phase transfer) instead of +90° x order.
    bool rightHalfPlane = false;
};

// N(p)/D(p) = K/p^k x Π factors, the delay left out: `gain` K (of either sign), `power` k (the
// integrators less the zeros at p = 0, negative when zeros at 0 remain), the corners by
// increasing pulsation (a zero and a pole at one pulsation stay two corners, zeros first).
struct BodeAsymptotes {
    double gain = 1.0;
    int power = 0;
    std::vector<AsymptoteCorner> corners;
    double delay = 0.0;  // s, the transfer's own, not part of the asymptotes
};

// The transfer of an analysis split into its factors. Returns the refusal, empty on success:
// "Diagramme asymptotique impossible : transfert discret (transferts continus seulement)" for a
// discrete transfer, "Diagramme asymptotique impossible : transfert nul" for a zero numerator.
[[nodiscard]] std::string AsymptotesOf(const LoopAnalysis& analysis, BodeAsymptotes& out);

// The straight-line gain at w > 0 in dB: 20·log10(|K|/ω^k) plus ±20 x order x count x
// log10(ω/ωc) for every corner under ω.
[[nodiscard]] double AsymptoticGainDb(const BodeAsymptotes& a, double w);

// The straight-line phase in degrees, delay left out: 180° when K < 0, -90° x k, then each
// corner's turn of ±90° x order x count: as a step at the corner (half of it exactly at the
// corner), or with `slopes` spread linearly in log ω from ωc/10 to 10·ωc (±45° per decade and
// per order). The representative is the one of those sums; the caller chooses the turn.
[[nodiscard]] double AsymptoticPhaseDeg(const BodeAsymptotes& a, double w, bool slopes);

// The pulsations where the straight-line phase bends (the corners, or ωc/10 and 10·ωc of each
// with `slopes`), increasing, each once: between two of them the straight-line phase is
// constant (steps) or linear in log ω (slopes).
[[nodiscard]] std::vector<double> PhaseBreakpoints(const BodeAsymptotes& a, bool slopes);

// The asymptotic model's own phase at w: AsymptoticPhaseDeg plus the delay's -ωτ in degrees,
// which the exact curve carries too.
[[nodiscard]] double AsymptoticPhaseWithDelayDeg(const BodeAsymptotes& a, double w, bool slopes);

}  // namespace qor
