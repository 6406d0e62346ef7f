// algebra/NicholsChart.cpp — closed loop of a point and the contours of the Black–Nichols chart.
#include "algebra/NicholsChart.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace qor {

ClosedLoopValue ClosedLoopOf(Root l) {
    const Root onePlus = 1.0 + l;
    ClosedLoopValue v;
    if (l == Root{}) {
        v.moduleDb = -std::numeric_limits<double>::infinity();
        return v;
    }
    if (onePlus == Root{}) {
        v.moduleDb = std::numeric_limits<double>::infinity();
        return v;
    }
    const Root t = l / onePlus;
    v.moduleDb = 20.0 * std::log10(std::abs(t));
    v.phaseDeg = std::arg(t) * 180.0 / std::numbers::pi;
    if (v.phaseDeg <= -180.0) v.phaseDeg += 360.0;
    return v;
}

Root IsoModuleLoop(double moduleDb, double theta) {
    const Root t = std::polar(std::pow(10.0, moduleDb / 20.0), theta);
    return t / (1.0 - t);
}

Root IsoPhaseLoop(double phaseDeg, double s) {
    const Root t = std::polar(std::exp(s), phaseDeg * std::numbers::pi / 180.0);
    return t / (1.0 - t);
}

}  // namespace qor
