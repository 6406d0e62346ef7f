// algebra/Discretisations.cpp — backward and forward Euler, prewarped Tustin and the matched
// pole-zero method.
#include "algebra/Discretisations.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "algebra/Roots.h"
#include "algebra/Transformations.h"

namespace qor {
namespace {

// Turns a continuous N(p)/D(p) into a ratio of polynomials in y = z^-1, in place. The two Euler
// methods and Tustin replace p through SubstituteHomographic, whereas the matched method takes the
// roots of both polynomials, maps each through e^(r·T), multiplies the factors back together in
// complex arithmetic and then fits one real gain. ApplyTransformationAt chooses between the
// methods that use a pulsation, and commits the transfer and its kind together.
constexpr double Pi = std::numbers::pi;

using ComplexPolynomial = std::vector<std::complex<double>>;  // coefficient i multiplies y^i

// Has to hold before a degree is used as an index into coeff.
bool DegreesInRange(const Transfer& t) {
    const auto inRange = [](int d) { return d >= 0 && d <= MaxDegree; };
    return inRange(t.numerator.degree) && inRange(t.denominator.degree);
}

bool Finite(const Polynomial& p) {
    for (int i = 0; i <= p.degree; ++i) {
        if (!std::isfinite(p.coeff[i])) return false;
    }
    return true;
}

// Leading coefficients that are exactly zero dropped (degree 0 at least).
Polynomial Trimmed(const Polynomial& p) {
    Polynomial out = p;
    while (out.degree > 0 && out.coeff[out.degree] == 0.0) --out.degree;
    return out;
}

// Expects a trimmed polynomial: a zero stored with degree 1 would answer false.
bool AllZero(const Polynomial& p) {
    return p.degree == 0 && p.coeff[0] == 0.0;
}

// The number of lowest coefficients that are exactly zero: the multiplicity of the root p = 0.
int OriginMultiplicity(const Polynomial& p) {
    // Stops at the leading coefficient, so k never exceeds the degree: 2p² + p³, stored as 0, 0,
    // 2, 1, gives 2.
    int k = 0;
    while (k < p.degree && p.coeff[k] == 0.0) ++k;
    return k;
}

// p / x^k: coefficients shifted down k places.
Polynomial WithoutOrigin(const Polynomial& p, int k) {
    Polynomial out;
    out.degree = static_cast<std::int16_t>(p.degree - k);
    for (int i = 0; i <= out.degree; ++i) out.coeff[i] = p.coeff[i + k];
    return out;
}

// p := p·(c0 + c1·y).
void MultiplyBy(ComplexPolynomial& p, std::complex<double> c0, std::complex<double> c1) {
    p.push_back(0.0);
    // Runs from the top down because p[i - 1] must still hold its old value: {1, 2} times 3 + 4y
    // grows to {1, 2, 0}, then takes 8, 10 and 3, that is 3 + 10y + 8y².
    for (std::size_t i = p.size() - 1; i >= 1; --i) p[i] = p[i] * c0 + p[i - 1] * c1;
    p[0] *= c0;
}

std::complex<double> ValueAt(const ComplexPolynomial& p, std::complex<double> y) {
    std::complex<double> sum = 0.0;
    for (std::size_t i = p.size(); i-- > 0;) sum = sum * y + p[i];
    return sum;
}

std::complex<double> ValueAt(const Polynomial& p, std::complex<double> x) {
    std::complex<double> sum = 0.0;
    for (int i = p.degree; i >= 0; --i) sum = sum * x + p.coeff[i];
    return sum;
}

// Π (1 − e^(r·T)·y) over the roots of p.
ComplexPolynomial MappedFactors(const Polynomial& p, double period) {
    ComplexPolynomial out{1.0};
    if (p.degree == 0) return out;
    // A root at -2 with T = 0.1 gives the factor 1 − 0.819y. Every factor is 1 at y = 0, so the
    // product's constant coefficient stays 1.
    for (const Root& r : FlattenRoots(PolyRootGroups(p))) MultiplyBy(out, 1.0, -std::exp(r * period));
    return out;
}

// Complex roots of a real polynomial come in conjugate pairs, so the imaginary parts dropped here
// are only rounding.
Polynomial RealPart(const ComplexPolynomial& p, double gain) {
    Polynomial out;
    out.degree = static_cast<std::int16_t>(p.size() - 1);
    for (std::size_t i = 0; i < p.size(); ++i) out.coeff[i] = gain * p[i].real();
    return out;
}

}  // namespace

void BackwardEulerDiscretise(Transfer& t, double period) {
    SubstituteHomographic(t, 1.0, -1.0, period, 0.0);
}

void ForwardEulerDiscretise(Transfer& t, double period) {
    SubstituteHomographic(t, 1.0, -1.0, 0.0, period);
}

bool PulsationInRange(double w, double period) {
    return w > 0.0 && w * period < Pi && std::isfinite(w);
}

double DefaultPrewarpPulsation(const Transfer& t, double period) {
    const double nyquist = Pi / period;
    // Starts at π/T, which doubles as the mark for "no pole found". With T = 0.1 the bound is
    // 31.4: poles at -2 and -5 give 2, while a lone pole at 0 or at -40 gives 15.7.
    double slowest = nyquist;
    const Polynomial den = Trimmed(t.denominator);
    if (DegreesInRange(t) && den.degree > 0) {
        for (const RootGroup& g : PolyRootGroups(den)) {
            const double w = std::abs(g.value);
            if (w > 0.0 && w < slowest) slowest = w;
        }
    }
    return slowest < nyquist ? slowest : nyquist / 2.0;
}

bool PrewarpedTustinDiscretise(Transfer& t, double period, double w) {
    if (!PulsationInRange(w, period)) return false;
    // The range check keeps w·T/2 inside (0, π/2), where the tangent is positive. For w = 10 and T
    // = 0.1, c is 18.3 where plain Tustin has 2/T = 20. At y = e^(-jwT) the quotient (1 − y)/(1 +
    // y) is j·tan(w·T/2), so p comes out as exactly jw.
    const double c = w / std::tan(w * period / 2.0);
    SubstituteHomographic(t, c, -c, 1.0, 1.0);
    return true;
}

bool MatchedPoleZeroDiscretise(Transfer& t, double period, std::optional<double> w) {
    if (!DegreesInRange(t) || (w && !PulsationInRange(*w, period))) return false;
    const Polynomial num = Trimmed(t.numerator);
    const Polynomial den = Trimmed(t.denominator);
    if (AllZero(den) || num.degree > den.degree) return false;
    if (AllZero(num)) {
        // The delay is carried across TransferSetOne so that the caller's value survives whatever
        // that call sets.
        const double delay = t.delay;
        TransferSetOne(t);
        t.numerator.coeff[0] = 0.0;
        t.delay = delay;
        return true;
    }

    const int zerosAtOrigin = OriginMultiplicity(num);
    const int polesAtOrigin = OriginMultiplicity(den);
    // Only the difference matters, as common roots at p = 0 have been removed from both sides:
    // p/p² counts as one integrator.
    const int integrators = polesAtOrigin - zerosAtOrigin;  // the class; negative for differentiators
    const int atInfinity = den.degree - num.degree;
    const Polynomial numReduced = WithoutOrigin(num, zerosAtOrigin);
    const Polynomial denReduced = WithoutOrigin(den, polesAtOrigin);

    // The factors away from z = 1 and from infinity, whose values at z = 1 give the gain.
    ComplexPolynomial numerator = MappedFactors(numReduced, period);
    ComplexPolynomial denominator = MappedFactors(denReduced, period);
    // The first zero at infinity becomes the factor y, the others 1 + y each. This brings the
    // numerator up to the denominator's degree once the factors 1 − y are in place.
    if (atInfinity > 0) MultiplyBy(numerator, 0.0, 1.0);
    for (int i = 1; i < atInfinity; ++i) MultiplyBy(numerator, 1.0, 1.0);
    // Both values are taken before the factors 1 − y are added below, since those vanish at y = 1
    // and would leave 0 or a division by 0.
    const std::complex<double> numeratorAtOne = ValueAt(numerator, 1.0);
    const std::complex<double> denominatorAtOne = ValueAt(denominator, 1.0);
    // The poles (zeros) at p = 0 that do not cancel map to z = 1.
    for (int i = 0; i < integrators; ++i) MultiplyBy(denominator, 1.0, -1.0);
    for (int i = 0; i < -integrators; ++i) MultiplyBy(numerator, 1.0, -1.0);

    // F(p) ≈ continuousLimit·p^-k near p = 0; F(z) ≈ discreteLimit·((z − 1)/T)^-k near z = 1.
    const double continuousLimit = numReduced.coeff[0] / denReduced.coeff[0];
    // For 1/(p + 1) with T = 0.1 this is 1/(1 − 0.905) = 10.5 against a continuous limit of 1,
    // hence a gain of 0.095. For 1/p it is 1/T = 10, hence a gain of 0.1 = T.
    const double discreteLimit =
        (numeratorAtOne / denominatorAtOne).real() / std::pow(period, static_cast<double>(integrators));
    if (!(discreteLimit != 0.0) || !std::isfinite(discreteLimit)) return false;
    double gain = continuousLimit / discreteLimit;
    if (integrators != 0 && w) {
        // Here the full polynomials are compared, roots at p = 0 included, because at jw with w >
        // 0 those factors are finite and not zero. Without such roots the static gain decides and
        // w has no effect beyond its range check.
        const std::complex<double> y = std::polar(1.0, -*w * period);
        const double continuous = std::abs(ValueAt(num, std::complex<double>(0.0, *w)) /
                                           ValueAt(den, std::complex<double>(0.0, *w)));
        const double discrete = std::abs(ValueAt(numerator, y) / ValueAt(denominator, y));
        if (!(discrete > 0.0) || !std::isfinite(discrete)) return false;
        // The ratio of magnitudes has lost the sign, so it is taken from the asymptotes' gain.
        gain = std::copysign(continuous / discrete, gain);
    }
    // First write to t on this path, so each refusal above leaves it as it was.
    t.numerator = RealPart(numerator, gain);
    t.denominator = RealPart(denominator, 1.0);
    return true;
}

bool ApplyTransformationAt(Transfer& t, TransferKind& kind, std::optional<double> w) {
    const bool usesPulsation =
        kind.transformation == TransformPrewarpedTustin || kind.transformation == TransformMatchedPoleZero;
    if (!w || kind.kind != ContinuousKind || !usesPulsation) return ApplyTransformation(t, kind);
    if (!DegreesInRange(t)) return false;
    // Works on a copy so that a refusal, or a coefficient that overflowed, leaves both t and kind
    // untouched.
    Transfer converted = t;
    const bool ok = kind.transformation == TransformPrewarpedTustin
                        ? PrewarpedTustinDiscretise(converted, kind.period, *w)
                        : MatchedPoleZeroDiscretise(converted, kind.period, w);
    if (!ok || !Finite(converted.numerator) || !Finite(converted.denominator)) return false;
    t = converted;
    kind.kind = DiscreteKind;
    return true;
}

}  // namespace qor
