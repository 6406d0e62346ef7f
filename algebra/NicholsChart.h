// algebra/NicholsChart.h — the closed loop T = L/(1 + L) read from the open loop L, and the
// contours of the Black–Nichols chart as curves of L through the exact map L = T/(1 - T).
#pragma once

#include "algebra/Roots.h"

namespace qor {

// The closed-loop modules (dB) and phases (degrees) the chart draws: |T| at -12, -6, -3, -1, 0,
// 1, 3, 6 and 12 dB, arg T every 30° from -30° to -330°.
inline constexpr double NicholsModulesDb[] = {-12.0, -6.0, -3.0, -1.0, 0.0, 1.0, 3.0, 6.0, 12.0};
inline constexpr double NicholsPhaseStepDeg = 30.0;

struct ClosedLoopValue {
    double moduleDb = 0.0;  // 20·log10|T|; -inf for L = 0, +inf for L = -1
    double phaseDeg = 0.0;  // arg T in (-180, 180]
};

// T = L/(1 + L) under unity negative feedback, L finite.
[[nodiscard]] ClosedLoopValue ClosedLoopOf(Root l);

// The open loop of a closed loop under unity negative feedback, L = T/(1 - T), T != 1.
[[nodiscard]] Root OpenLoopOf(Root t);

// L = T/(1 - T) on the iso-module contour |T| = 10^(moduleDb/20): T = |T|·e^(jθ). As θ goes
// from -2π to 0 the contour is traced once: for |T| < 1 (dB < 0) it crosses every phase of L
// from -360° to 0°, for |T| > 1 it is a closed curve round L = -1, and for |T| = 1 it is the
// line Re L = -1/2, infinite at both ends.
[[nodiscard]] Root IsoModuleLoop(double moduleDb, double theta);

// L = T/(1 - T) on the iso-phase contour arg T = phaseDeg: T = e^s·e^(j·phase). From s = -inf
// (L = 0, phase of L = phaseDeg) to s = +inf it reaches L = -1.
[[nodiscard]] Root IsoPhaseLoop(double phaseDeg, double s);

}  // namespace qor
