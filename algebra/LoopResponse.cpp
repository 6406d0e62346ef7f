// algebra/LoopResponse.cpp — scaled evaluation of a loop, frequency grids, roots against the
// limit of stability.
#include "algebra/LoopResponse.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "algebra/Balance.h"

namespace qor {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double Ln2 = std::numbers::ln2;

// Changes only the binary exponents, so the scaling adds no rounding unless a part overflows or
// becomes subnormal.
Root Scale(Root x, int exponent) {
    return Root{std::ldexp(x.real(), exponent), std::ldexp(x.imag(), exponent)};
}

// j^d·sign^d for x = ±j·|x|: exact, so that the phase of a loop of integers on the imaginary
// axis comes out exact.
Root UnitPower(Root unit, int d) {
    // On either axis the power is picked by the remainder or parity of d instead of by
    // trigonometry. For unit = -j and d = 3, the table gives -j and the odd power flips it to j,
    // which is (-j)^3. The table index needs d >= 0, which the clamped degree in Of ensures.
    if (unit.real() == 0.0) {
        static const Root powersOfJ[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        const Root p = powersOfJ[d % 4];
        return unit.imag() > 0.0 || d % 2 == 0 ? p : -p;
    }
    if (unit.imag() == 0.0) return unit.real() > 0.0 || d % 2 == 0 ? Root{1.0, 0.0} : Root{-1.0, 0.0};
    return std::polar(1.0, d * std::arg(unit));
}

// The offset is added to the logarithm and never multiplied into v, so 2^m itself is never formed.
// A value that is not finite becomes NaN, which OnePlus hands on unchanged.
Polar FromValue(Root v, double logOffset) {
    const double a = std::abs(v);
    if (a == 0.0) return Polar{-Infinity, Root{1.0, 0.0}};
    if (!std::isfinite(a)) return Polar{std::nan(""), Root{1.0, 0.0}};
    return Polar{std::log(a) + logOffset, v / a};
}

}  // namespace

Polar OnePlus(const Polar& v) {
    if (std::isnan(v.logAbs)) return v;
    if (v.logAbs == Infinity) return v;
    // Beyond |v| = 1 the factor v is taken out, and 1/v is e^(-logAbs)·conj(unit) because unit has
    // modulus 1. For v = -4, g = 0.75 and the result is ln 4 + ln 0.75 = ln 3 with direction -1.
    if (v.logAbs > 0.0) {
        // v·(1 + 1/v)
        const Root g = 1.0 + std::exp(-v.logAbs) * std::conj(v.unit);
        const double a = std::abs(g);
        if (a == 0.0) return Polar{-Infinity, Root{1.0, 0.0}};
        return Polar{v.logAbs + std::log(a), v.unit * (g / a)};
    }
    // A zero v has logAbs = -inf, whose exponential is 0, so the sum is exactly 1.
    const Root g = 1.0 + std::exp(v.logAbs) * v.unit;
    return FromValue(g, 0.0);
}

ScaledPolynomial ScaledPolynomial::Of(const Polynomial& p, bool scaleVariable) {
    ScaledPolynomial s;
    double c[MaxDegree + 1];
    // The clamp keeps a degree outside 0..MaxDegree from indexing past either array.
    int d = std::clamp<int>(p.degree, 0, MaxDegree);
    for (int i = 0; i <= d; ++i) c[i] = p.coeff[static_cast<std::size_t>(i)];
    while (d > 0 && c[d] == 0.0) --d;
    s.degree = d;
    s.variableExponent = scaleVariable ? VariableScaleExponent(c, d) : 0;
    const int m = MagnitudeExponent(c, d, s.variableExponent);
    // Returning here keeps the defaults, zero = true and all c_i = 0, and At tests that flag
    // before anything else.
    if (m == INT_MIN) return s;
    s.zero = false;
    s.magnitudeExponent = m;
    ScaleCoefficients(c, d, s.variableExponent, m, s.c.data());
    return s;
}

Polar ScaledPolynomial::At(Root x) const {
    if (zero) return Polar{-Infinity, Root{1.0, 0.0}};
    const double offset = magnitudeExponent * Ln2;
    const double size = std::abs(x);
    // ln|x·2^-k|, so that a point far beyond the scale of the roots never overflows.
    const double logSize = size == 0.0 ? -Infinity : std::log(size) - variableExponent * Ln2;
    // Within the unit disc of the scaled variable, Horner's scheme stays below 2·(degree + 1),
    // since |c_i| <= 2.
    if (logSize <= 0.0) {
        const Root y = Scale(x, -variableExponent);
        Root v = c[static_cast<std::size_t>(degree)];
        for (int i = degree - 1; i >= 0; --i) v = v * y + c[static_cast<std::size_t>(i)];
        return FromValue(v, offset);
    }
    // y^d·R(1/y), R the reversed polynomial.
    const Root direction = x / size;
    const Root inverse = std::conj(direction) * std::exp(-logSize);
    // Horner runs from c[0] upwards, so c[degree] ends as the constant term. For 1 + 2y + 3y² it
    // gives (1/y + 2)/y + 3, and the return below restores the factor y² as 2·logSize and
    // direction².
    Root v = c[0];
    for (int i = 1; i <= degree; ++i) v = v * inverse + c[static_cast<std::size_t>(i)];
    const Polar r = FromValue(v, offset);
    return Polar{r.logAbs + degree * logSize, r.unit * UnitPower(direction, degree)};
}

// Any kind other than DiscreteKind is stored as ContinuousKind, so the methods need to test only
// one of them.
LoopResponse::LoopResponse(const Transfer& t, int kind, double period)
    : num_(ScaledPolynomial::Of(t.numerator, kind != DiscreteKind)),
      den_(ScaledPolynomial::Of(t.denominator, kind != DiscreteKind)),
      kind_(kind == DiscreteKind ? DiscreteKind : ContinuousKind),
      period_(period),
      delay_(kind == DiscreteKind ? 0.0 : t.delay) {}

double LoopResponse::NyquistPulsation() const {
    return std::numbers::pi / period_;
}

Polar LoopResponse::At(double w) const {
    if (kind_ == DiscreteKind) {
        Root q{1.0, 0.0};
        // From π/T on, the response holds its value at q = -1 instead of folding back.
        if (w >= NyquistPulsation()) {
            q = Root{-1.0, 0.0};
        } else if (w != 0.0) {
            q = std::polar(1.0, -w * period_);
        }
        const Polar n = num_.At(q);
        const Polar d = den_.At(q);
        // Dividing by a direction is multiplying by its conjugate. A zero of D alone gives +inf,
        // while zeros of both give -inf - (-inf) = NaN.
        return Polar{n.logAbs - d.logAbs, n.unit * std::conj(d.unit)};
    }
    return AtPoint(Root{0.0, w});
}

Polar LoopResponse::AtPoint(Root x) const {
    const Root at = kind_ == DiscreteKind ? 1.0 / x : x;
    const Polar n = num_.At(at);
    const Polar d = den_.At(at);
    Polar l{n.logAbs - d.logAbs, n.unit * std::conj(d.unit)};
    if (kind_ == ContinuousKind && delay_ != 0.0) {
        // e^(-τx) has modulus e^(-τ·Re x) and phase -τ·Im x, so on the imaginary axis the delay
        // only turns L.
        l.logAbs -= x.real() * delay_;
        l.unit *= std::polar(1.0, -x.imag() * delay_);
    }
    return l;
}

std::vector<RootWidth> WidthsOf(const std::vector<Root>& roots) {
    std::vector<RootWidth> widths;
    for (const Root& r : roots) {
        const double w = std::fabs(r.imag());
        // Real roots are dropped, and the negated comparison drops NaN too. A conjugate pair
        // leaves two equal entries, which do not affect the minimum FrequencyGrid takes.
        if (!(w > 0.0) || !std::isfinite(w) || !std::isfinite(r.real())) continue;
        widths.push_back(RootWidth{w, std::max(std::fabs(r.real()), 1e-7 * std::abs(r))});
    }
    std::sort(widths.begin(), widths.end(), [](const RootWidth& a, const RootWidth& b) { return a.w < b.w; });
    return widths;
}

std::vector<double> FrequencyGrid(double low, double high, const std::vector<RootWidth>& widths, double ratio,
                                  double linearStep, std::size_t maxPoints) {
    std::vector<double> w;
    if (!(low > 0.0) || !(high > low) || !std::isfinite(high)) return w;
    w.push_back(low);
    double x = low;
    while (x < high && w.size() < maxPoints) {
        // With ratio 0.05, x = 10 and a root at w = 10.4 of width 0.2, the step falls from 0.5 to
        // 0.25·0.4 = 0.1.
        double step = std::min(ratio * x, linearStep);
        // The widths are sorted by pulsation: only those near x can be the tightest, but every
        // one is cheap to look at for the few dozen roots a transfer has.
        for (const RootWidth& r : widths) step = std::min(step, 0.25 * std::max(r.width, std::fabs(x - r.w)));
        const double next = x + step;
        if (!(next > x)) break;  // a step below the resolution of x: nothing finer to sample
        // Clamping makes the last point exactly `high`, which also ends the loop.
        x = std::min(next, high);
        w.push_back(x);
    }
    return w;
}

Polynomial TrimmedPolynomial(const Polynomial& p) {
    Polynomial out = p;
    out.degree = static_cast<std::int16_t>(std::clamp<int>(p.degree, 0, MaxDegree));
    while (out.degree > 0 && out.coeff[static_cast<std::size_t>(out.degree)] == 0.0) --out.degree;
    return out;
}

std::vector<RootGroup> PlaneRoots(const Polynomial& p, int kind, int atOrigin) {
    const Polynomial t = TrimmedPolynomial(p);
    if (t.degree == 0 && t.coeff[0] == 0.0) return {};
    if (kind != DiscreteKind) return PolyRootGroups(t);
    // Multiplying by z^degree turns a polynomial in z^-1 into one in z with its coefficients in
    // reverse order: 1 - 0.5·z^-1 becomes z - 0.5, with root 0.5.
    Polynomial reversed;
    reversed.degree = t.degree;
    for (int i = 0; i <= t.degree; ++i) {
        reversed.coeff[static_cast<std::size_t>(i)] = t.coeff[static_cast<std::size_t>(t.degree - i)];
    }
    std::vector<RootGroup> groups = PolyRootGroups(reversed);
    // NyquistCriterion passes the degree difference with opposite signs for poles and zeros, so at
    // most one of them gains roots here.
    if (atOrigin > 0) groups.push_back(RootGroup{Root{}, atOrigin});
    return groups;
}

double LimitDistance(Root r, int kind) {
    if (kind == DiscreteKind) return std::abs(r) - 1.0;
    const double size = std::abs(r);
    // This is the cosine of the root's argument, so it does not depend on the time scale: -3 + 4j
    // gives -0.6.
    return size == 0.0 ? 0.0 : r.real() / size;
}

RootCounts CountAgainstLimit(const std::vector<RootGroup>& roots, int kind) {
    RootCounts counts;
    for (const RootGroup& g : roots) {
        if (!std::isfinite(g.value.real()) || !std::isfinite(g.value.imag())) {
            // The other roots are still counted, but the totals are then partial, so `computed`
            // must be checked first.
            counts.computed = false;
            continue;
        }
        const double distance = LimitDistance(g.value, kind);
        if (distance > StabilityLimitTolerance) {
            counts.unstable += g.multiplicity;
        } else if (distance >= -StabilityLimitTolerance) {
            counts.limit += g.multiplicity;
            // A double pole at p = 0 has distance 0 and adds 2 to both limit and multipleLimit,
            // and nothing to unstable.
            if (g.multiplicity > 1) counts.multipleLimit += g.multiplicity;
        }
    }
    return counts;
}

}  // namespace qor
