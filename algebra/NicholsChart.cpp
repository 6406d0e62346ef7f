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

Root OpenLoopOf(Root t) {
    // The quotient by hand: the contours ask for it thousands of times, never near T = 1 but at
    // the ends of the 0 dB contour, which stop short of it.
    const double re = 1.0 - t.real();
    const double im = -t.imag();
    const double d = re * re + im * im;
    return {(t.real() * re + t.imag() * im) / d, (t.imag() * re - t.real() * im) / d};
}

Root IsoModuleLoop(double moduleDb, double theta) {
    return OpenLoopOf(std::polar(std::pow(10.0, moduleDb / 20.0), theta));
}

Root IsoPhaseLoop(double phaseDeg, double s) {
    return OpenLoopOf(std::polar(std::exp(s), phaseDeg * std::numbers::pi / 180.0));
}

}  // namespace qor
