// algebra/BodeAsymptotes.cpp — factors, corners and straight lines of the asymptotic Bode diagram.
#include "algebra/BodeAsymptotes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qor {
namespace {

// Coefficients of the lowest powers that are exactly zero: the roots at p = 0.
int LowZeros(const Polynomial& p) {
    // Stopping at the degree keeps the result a valid index even for a zero polynomial; the
    // coefficient found there is then itself zero, which is how AsymptotesOf recognises a zero
    // numerator.
    int k = 0;
    while (k < p.degree && p.coeff[static_cast<std::size_t>(k)] == 0.0) ++k;
    return k;
}

// The corners of one set of roots (zeros with sign +1, poles with -1); the roots at p = 0 are
// the power's.
void AddCorners(const std::vector<AnalysedRoot>& roots, int sign, std::vector<AsymptoteCorner>& corners) {
    for (const AnalysedRoot& r : roots) {
        const Root v = r.value;
        if (v == Root{} || v.imag() < 0.0) continue;  // at the origin, or the conjugate of another
        AsymptoteCorner c;
        c.w = std::abs(v);
        c.count = r.multiplicity;
        c.rightHalfPlane = v.real() > 0.0;
        // A real root leaves zeta empty. A complex pair is entered once, through its upper root:
        // -3 + 4i gives w = 5 and zeta = 0.6.
        if (v.imag() == 0.0) {
            c.order = sign;
        } else {
            c.order = 2 * sign;
            c.zeta = -v.real() / c.w;
        }
        corners.push_back(c);
    }
}

}  // namespace

std::string AsymptotesOf(const LoopAnalysis& analysis, BodeAsymptotes& out) {
    if (analysis.kind == DiscreteKind) {
        return "Diagramme asymptotique impossible : transfert discret (transferts continus seulement)";
    }
    const Polynomial& n = analysis.numerator;
    const Polynomial& d = analysis.denominator;
    const int zerosAtOrigin = LowZeros(n);
    const int polesAtOrigin = LowZeros(d);
    // With every factor written as 1 at p = 0, the ratio of the lowest non-zero coefficients is K.
    // For 10/(p² + 2p), K = 10/2 = 5 and k = 1, leaving one corner at w = 2.
    const double nLow = n.coeff[static_cast<std::size_t>(zerosAtOrigin)];
    const double dLow = d.coeff[static_cast<std::size_t>(polesAtOrigin)];
    if (nLow == 0.0) return "Diagramme asymptotique impossible : transfert nul";

    BodeAsymptotes a;
    a.gain = nLow / dLow;
    a.power = polesAtOrigin - zerosAtOrigin;
    a.delay = analysis.delay;
    AddCorners(analysis.zeros, +1, a.corners);
    AddCorners(analysis.poles, -1, a.corners);
    // The slope pass below needs equal pulsations to be adjacent. Ties go by decreasing order (+2,
    // +1, -1, -2), which puts zeros before poles.
    std::stable_sort(a.corners.begin(), a.corners.end(),
                     [](const AsymptoteCorner& x, const AsymptoteCorner& y) {
                         if (x.w != y.w) return x.w < y.w;
                         return x.order > y.order;
                     });
    // Every corner at one pulsation reads the slopes just under and just over it.
    double slope = -20.0 * a.power;
    // Each group of equal w is summed before any slope is written. With k = 1, a lone pole at the
    // first corner goes from -20 to -40 dB per decade; a simple zero and pole sharing that corner
    // both read -20 and -20.
    for (std::size_t i = 0; i < a.corners.size();) {
        std::size_t j = i;
        double after = slope;
        while (j < a.corners.size() && a.corners[j].w == a.corners[i].w) {
            after += 20.0 * a.corners[j].order * a.corners[j].count;
            ++j;
        }
        for (std::size_t k = i; k < j; ++k) {
            a.corners[k].slopeBeforeDb = slope;
            a.corners[k].slopeAfterDb = after;
        }
        slope = after;
        i = j;
    }
    // `out` is assigned only here, so a refusal leaves the caller's value untouched.
    out = std::move(a);
    return {};
}

double AsymptoticGainDb(const BodeAsymptotes& a, double w) {
    const double logW = std::log10(w);
    double db = 20.0 * std::log10(std::fabs(a.gain)) - 20.0 * a.power * logW;
    for (const AsymptoteCorner& c : a.corners) {
        // The term is zero at the corner itself, so the strict comparison leaves no jump in the
        // gain.
        if (w > c.w) db += 20.0 * c.order * c.count * (logW - std::log10(c.w));
    }
    return db;
}

double AsymptoticPhaseDeg(const BodeAsymptotes& a, double w, bool slopes) {
    double phase = (a.gain < 0.0 ? 180.0 : 0.0) - 90.0 * a.power;
    for (const AsymptoteCorner& c : a.corners) {
        const double turn = 90.0 * c.order * c.count * (c.rightHalfPlane ? -1.0 : 1.0);
        double fraction = 0.0;
        if (slopes) {
            // The fraction is 0 at c.w/10, 0.5 at c.w and 1 at 10·c.w, and the clamp holds it flat
            // outside. The division relies on AddCorners having left out roots at the origin.
            fraction = std::clamp((std::log10(w / c.w) + 1.0) / 2.0, 0.0, 1.0);
        } else {
            fraction = w > c.w ? 1.0 : w == c.w ? 0.5 : 0.0;
        }
        phase += fraction * turn;
    }
    return phase;
}

std::vector<double> PhaseBreakpoints(const BodeAsymptotes& a, bool slopes) {
    std::vector<double> w;
    for (const AsymptoteCorner& c : a.corners) {
        if (slopes) {
            w.push_back(c.w / 10.0);
            w.push_back(c.w * 10.0);
        } else {
            w.push_back(c.w);
        }
    }
    std::sort(w.begin(), w.end());
    // unique removes only adjacent equals, hence the sort first. With slopes, corners at 1 and 100
    // give 0.1, 10, 10, 1000, reduced to three points.
    w.erase(std::unique(w.begin(), w.end()), w.end());
    return w;
}

double AsymptoticPhaseWithDelayDeg(const BodeAsymptotes& a, double w, bool slopes) {
    // w·delay is in radians: w = 1 with a delay of 1 s takes off about 57.3°.
    return AsymptoticPhaseDeg(a, w, slopes) - w * a.delay * 180.0 / std::numbers::pi;
}

}  // namespace qor
