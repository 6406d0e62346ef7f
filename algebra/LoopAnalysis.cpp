// algebra/LoopAnalysis.cpp — poles, zeros, stability, margins, closed loop and step figures of a
// transfer.
#include "algebra/LoopAnalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "algebra/Balance.h"
#include "algebra/Bracketing.h"
#include "algebra/StepResponse.h"

namespace qor {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr double Epsilon = std::numeric_limits<double>::epsilon();
constexpr double Infinity = std::numeric_limits<double>::infinity();
// A coefficient formed as a sum of products is rounding noise, and taken as 0, below this
// fraction of the sum of the products' magnitudes.
constexpr double NoiseFraction = 64 * Epsilon;
// A root of a crossing polynomial is taken as real when its imaginary part is below this
// fraction of its magnitude (a double root comes out with about √ε).
constexpr double RealRootFraction = 1e-6;
// A crossing that no bracket confirms is kept (a tangency, an end of the range) when the
// function it zeroes is below this there.
constexpr double TangencyLevel = 1e-9;
// Grids: relative step away from the roots, a quarter radian of a delay's phase.
constexpr double GridRatio = 0.02;
constexpr double DelayPhaseStep = 0.25;
constexpr std::size_t MaxGridPoints = 400000;
// The delay's phase crossings are listed up to ten turns beyond the last gain crossover.
constexpr double DelayTurns = 10.0;

bool AllZero(const Polynomial& p) {
    for (int i = 0; i <= p.degree; ++i) {
        if (p.coeff[static_cast<std::size_t>(i)] != 0.0) return false;
    }
    return true;
}

bool AtDcPoint(Root r, int kind) {
    return kind == DiscreteKind ? std::abs(r - 1.0) <= StabilityLimitTolerance : r == Root{};
}

AnalysedRoot Describe(const RootGroup& g, int kind, double period) {
    AnalysedRoot r;
    r.value = g.value;
    r.multiplicity = g.multiplicity;
    if (kind == DiscreteKind) {
        if (g.value == Root{}) {
            r.equivalent = Root{-Infinity, 0.0};
            r.damping = 1.0;
            return r;
        }
        // An integrator computed a rounding away from z = 1 is the integrator itself.
        r.equivalent = AtDcPoint(g.value, kind) ? Root{} : std::log(g.value) / period;
    } else {
        r.equivalent = g.value;
    }
    const double w = std::abs(r.equivalent);
    r.naturalPulsation = w;
    if (w > 0.0) r.damping = -r.equivalent.real() / w;
    return r;
}

std::vector<AnalysedRoot> DescribeAll(const std::vector<RootGroup>& groups, int kind, double period) {
    std::vector<AnalysedRoot> roots;
    roots.reserve(groups.size());
    for (const RootGroup& g : groups) roots.push_back(Describe(g, kind, period));
    std::sort(roots.begin(), roots.end(), [](const AnalysedRoot& a, const AnalysedRoot& b) {
        const double wa = a.naturalPulsation.value_or(Infinity);
        const double wb = b.naturalPulsation.value_or(Infinity);
        if (wa != wb) return wa < wb;
        return a.value.imag() > b.value.imag();
    });
    return roots;
}

int CountAtDcPoint(const std::vector<AnalysedRoot>& roots, int kind) {
    int count = 0;
    for (const AnalysedRoot& r : roots) {
        if (AtDcPoint(r.value, kind)) count += r.multiplicity;
    }
    return count;
}

double RealHorner(const Polynomial& p, double x) {
    double v = p.coeff[static_cast<std::size_t>(p.degree)];
    for (int i = p.degree - 1; i >= 0; --i) v = v * x + p.coeff[static_cast<std::size_t>(i)];
    return v;
}

double Degrees(double radians) {
    return radians * 180.0 / Pi;
}
double Decibels(double logAbs) {
    return 20.0 * logAbs / std::numbers::ln10;
}

// ------------------------------------------------------------------------------------------
// Crossing polynomials. A sum of products whose magnitudes are also summed, so that rounding
// noise can be told from a coefficient.

struct NoisyPolynomial {
    std::vector<double> c;
    std::vector<double> size;

    explicit NoisyPolynomial(std::size_t count) : c(count, 0.0), size(count, 0.0) {}
    void Add(std::size_t i, double term) {
        c[i] += term;
        size[i] += std::fabs(term);
    }
    // Noise set to 0; false when every coefficient is noise (the polynomial vanishes
    // identically as far as the working precision can tell).
    bool Clean() {
        bool any = false;
        for (std::size_t i = 0; i < c.size(); ++i) {
            if (std::fabs(c[i]) <= NoiseFraction * size[i]) c[i] = 0.0;
            any = any || c[i] != 0.0;
        }
        return any;
    }
    // Its real roots (imaginary part within RealRootFraction), each once.
    [[nodiscard]] std::vector<double> RealRoots() const {
        Polynomial p;
        const std::size_t count = std::min(c.size(), static_cast<std::size_t>(MaxDegree + 1));
        for (std::size_t i = 0; i < count; ++i) p.coeff[i] = c[i];
        p.degree = static_cast<std::int16_t>(count - 1);
        std::vector<double> roots;
        for (const RootGroup& g : PolyRootGroups(p)) {
            if (std::isfinite(g.value.real()) &&
                std::fabs(g.value.imag()) <= RealRootFraction * std::abs(g.value)) {
                roots.push_back(g.value.real());
            }
        }
        std::sort(roots.begin(), roots.end());
        return roots;
    }
};

// Coefficients of a polynomial scaled as c_i·2^(k·i - m).
std::vector<double> Scaled(const Polynomial& p, int k, int m, double factor = 1.0) {
    std::vector<double> out(static_cast<std::size_t>(p.degree + 1));
    for (int i = 0; i <= p.degree; ++i) {
        const double c = p.coeff[static_cast<std::size_t>(i)];
        out[static_cast<std::size_t>(i)] = c == 0.0 ? 0.0 : std::ldexp(c * factor, k * i - m);
    }
    return out;
}

int CombinedScale(const Polynomial& a, const Polynomial& b, double bFactor, int& m, bool scaleVariable) {
    double combined[MaxDegree + 1] = {};
    const int d = std::max(a.degree, b.degree);
    for (int i = 0; i <= d; ++i) {
        const double x = i <= a.degree ? std::fabs(a.coeff[static_cast<std::size_t>(i)]) : 0.0;
        const double y = i <= b.degree ? std::fabs(b.coeff[static_cast<std::size_t>(i)]) * bFactor : 0.0;
        combined[i] = std::max(x, y);
    }
    const int k = scaleVariable ? VariableScaleExponent(combined, d) : 0;
    m = MagnitudeExponent(combined, d, k);
    return k;
}

// P(jν) = E(ν²) + jν·O(ν²): the even and odd parts with their signs.
void EvenOdd(const std::vector<double>& c, std::vector<double>& even, std::vector<double>& odd) {
    even.assign((c.size() + 1) / 2 + 1, 0.0);
    odd.assign(c.size() / 2 + 1, 0.0);
    for (std::size_t i = 0; i < c.size(); ++i) {
        const double sign = (i / 2) % 2 == 0 ? 1.0 : -1.0;
        (i % 2 == 0 ? even[i / 2] : odd[i / 2]) = sign * c[i];
    }
}

// Adds sign·a·b (polynomial product, shifted by `shift` powers) into out.
void AddProduct(NoisyPolynomial& out, const std::vector<double>& a, const std::vector<double>& b, double sign,
                std::size_t shift) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == 0.0) continue;
        for (std::size_t j = 0; j < b.size(); ++j) {
            if (b[j] != 0.0 && i + j + shift < out.c.size()) out.Add(i + j + shift, sign * a[i] * b[j]);
        }
    }
}

// Pulsations ω > 0 where |A(jω)| = level·|B(jω)|: the positive roots x of
// |A|² - level²·|B|², a polynomial in x = ω². `identical` tells that it vanishes identically.
std::vector<double> ContinuousLevelCandidates(const Polynomial& a, const Polynomial& b, double level,
                                              bool& identical) {
    int m = 0;
    const int k = CombinedScale(a, b, level, m, true);
    identical = false;
    if (m == INT_MIN) return {};
    const std::vector<double> sa = Scaled(a, k, m);
    const std::vector<double> sb = Scaled(b, k, m, level);
    std::vector<double> ea;
    std::vector<double> oa;
    std::vector<double> eb;
    std::vector<double> ob;
    EvenOdd(sa, ea, oa);
    EvenOdd(sb, eb, ob);
    NoisyPolynomial g(static_cast<std::size_t>(std::max(a.degree, b.degree)) + 1);
    AddProduct(g, ea, ea, 1.0, 0);
    AddProduct(g, oa, oa, 1.0, 1);
    AddProduct(g, eb, eb, -1.0, 0);
    AddProduct(g, ob, ob, -1.0, 1);
    if (!g.Clean()) {
        identical = true;
        return {};
    }
    std::vector<double> w;
    for (const double x : g.RealRoots()) {
        if (x > 0.0) w.push_back(std::ldexp(std::sqrt(x), k));
    }
    return w;
}

// Autocorrelations r_m = Σ c_i·c_(i+m).
std::vector<double> Autocorrelation(const std::vector<double>& c, std::size_t count) {
    std::vector<double> r(count, 0.0);
    for (std::size_t mm = 0; mm < count; ++mm) {
        for (std::size_t i = 0; i + mm < c.size(); ++i) r[mm] += c[i] * c[i + mm];
    }
    return r;
}

// The Chebyshev-like bases on the unit circle in w = 2·cos θ = z + 1/z: V_m(w) = z^m + z^-m
// (V_0 = 2, V_1 = w) and S_m(w) = sin(mθ)/sin θ (S_1 = 1, S_2 = w), as power coefficients.
std::vector<std::vector<double>> CircleBasis(std::size_t count, bool sines) {
    std::vector<std::vector<double>> basis(count + 1);
    basis[0] = sines ? std::vector<double>{0.0} : std::vector<double>{2.0};
    if (count >= 1) basis[1] = sines ? std::vector<double>{1.0} : std::vector<double>{0.0, 1.0};
    for (std::size_t mm = 2; mm <= count; ++mm) {
        std::vector<double> next(mm + 1, 0.0);
        for (std::size_t i = 0; i < basis[mm - 1].size(); ++i) next[i + 1] += basis[mm - 1][i];
        for (std::size_t i = 0; i < basis[mm - 2].size(); ++i) next[i] -= basis[mm - 2][i];
        basis[mm] = next;
    }
    return basis;
}

// Turns a root w of a polynomial in 2·cos ωT into ω in [0, π/T]; absent outside the circle.
std::optional<double> CirclePulsation(double w, double period) {
    if (!(std::fabs(w) <= 2.0 + 1e-7)) return std::nullopt;
    return std::acos(std::clamp(0.5 * w, -1.0, 1.0)) / period;
}

std::vector<double> DiscreteLevelCandidates(const Polynomial& a, const Polynomial& b, double level,
                                            double period, bool& identical) {
    int m = 0;
    CombinedScale(a, b, level, m, false);
    identical = false;
    if (m == INT_MIN) return {};
    const std::size_t count = static_cast<std::size_t>(std::max(a.degree, b.degree)) + 1;
    const std::vector<double> ra = Autocorrelation(Scaled(a, 0, m), count);
    const std::vector<double> rb = Autocorrelation(Scaled(b, 0, m, level), count);
    // |A|² - level²·|B|² = r_0 + Σ r_m·V_m(w).
    const std::vector<std::vector<double>> v = CircleBasis(count - 1, false);
    NoisyPolynomial g(count);
    g.Add(0, ra[0]);
    g.Add(0, -rb[0]);
    for (std::size_t mm = 1; mm < count; ++mm) {
        double r = ra[mm] - rb[mm];
        if (std::fabs(r) <= NoiseFraction * (std::fabs(ra[mm]) + std::fabs(rb[mm]))) r = 0.0;
        for (std::size_t i = 0; i < v[mm].size(); ++i) {
            if (v[mm][i] != 0.0) g.Add(i, r * v[mm][i]);
        }
    }
    if (!g.Clean()) {
        identical = true;
        return {};
    }
    std::vector<double> w;
    for (const double root : g.RealRoots()) {
        const std::optional<double> x = CirclePulsation(root, period);
        if (x && *x > 0.0) w.push_back(*x);
    }
    return w;
}

// Where Im(N·conj D) = 0 on the imaginary axis, ω > 0: roots x = ω² of O_N·E_D - E_N·O_D.
std::vector<double> ContinuousPhaseCandidates(const Polynomial& n, const Polynomial& d) {
    int unused = 0;
    const int k = CombinedScale(n, d, 1.0, unused, true);
    const std::vector<double> sn = Scaled(n, k, MagnitudeExponent(n.coeff.data(), n.degree, k));
    const std::vector<double> sd = Scaled(d, k, MagnitudeExponent(d.coeff.data(), d.degree, k));
    std::vector<double> en;
    std::vector<double> on;
    std::vector<double> ed;
    std::vector<double> od;
    EvenOdd(sn, en, on);
    EvenOdd(sd, ed, od);
    NoisyPolynomial h(static_cast<std::size_t>(n.degree + d.degree) / 2 + 2);
    AddProduct(h, on, ed, 1.0, 0);
    AddProduct(h, en, od, -1.0, 0);
    if (!h.Clean()) return {};
    std::vector<double> w;
    for (const double x : h.RealRoots()) {
        if (x > 0.0) w.push_back(std::ldexp(std::sqrt(x), k));
    }
    return w;
}

// On the unit circle, Im(N·conj D) = -sin θ·Σ_m (c_m - c_-m)·S_m(w), c_m = Σ_(i-l=m) n_i·d_l.
std::vector<double> DiscretePhaseCandidates(const Polynomial& n, const Polynomial& d, double period) {
    const std::vector<double> sn = Scaled(n, 0, MagnitudeExponent(n.coeff.data(), n.degree, 0));
    const std::vector<double> sd = Scaled(d, 0, MagnitudeExponent(d.coeff.data(), d.degree, 0));
    const std::size_t count = static_cast<std::size_t>(std::max(n.degree, d.degree)) + 1;
    const std::vector<std::vector<double>> s = CircleBasis(count, true);
    NoisyPolynomial h(count);
    for (std::size_t mm = 1; mm < count; ++mm) {
        double plus = 0.0;
        double minus = 0.0;
        double size = 0.0;
        for (std::size_t i = 0; i < sn.size(); ++i) {
            for (std::size_t l = 0; l < sd.size(); ++l) {
                if (i == l + mm) plus += sn[i] * sd[l];
                if (l == i + mm) minus += sn[i] * sd[l];
                if (i == l + mm || l == i + mm) size += std::fabs(sn[i] * sd[l]);
            }
        }
        double c = plus - minus;
        if (std::fabs(c) <= NoiseFraction * size) c = 0.0;
        for (std::size_t i = 0; i < s[mm].size(); ++i) {
            if (s[mm][i] != 0.0) h.Add(i, c * s[mm][i]);
        }
    }
    if (!h.Clean()) return {};
    std::vector<double> w;
    for (const double root : h.RealRoots()) {
        const std::optional<double> x = CirclePulsation(root, period);
        if (x && *x > 0.0) w.push_back(*x);
    }
    return w;
}

// Each candidate root of f refined by Brent's method in the widest bracket that holds no other
// candidate (within [low, high]); a candidate without a bracket is kept where |f| is below
// `tangency`. Sorted, each root once.
template <class F>
std::vector<double> Polish(std::vector<double> candidates, F f, double low, double high, double tangency) {
    std::sort(candidates.begin(), candidates.end());
    std::vector<double> roots;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const double c = std::clamp(candidates[i], low, high);
        double room = c;
        if (i > 0) room = std::min(room, 0.5 * (c - candidates[i - 1]));
        if (i + 1 < candidates.size()) room = std::min(room, 0.5 * (candidates[i + 1] - c));
        const double fc = f(c);
        if (!std::isfinite(fc)) continue;
        std::optional<double> root;
        if (fc == 0.0) root = c;
        for (double relative = 1e-12; !root && relative < 0.1; relative *= 100.0) {
            const double delta = std::min(relative * c, room);
            const double a = std::max(low, c - delta);
            const double b = std::min(high, c + delta);
            if (!(b > a)) continue;
            const double fa = f(a);
            const double fb = f(b);
            if (std::isfinite(fa) && std::isfinite(fb) && (fa < 0.0) != (fb < 0.0)) {
                root = (fa < 0.0) != (fc < 0.0) ? BrentRoot(f, a, c, fa, fc) : BrentRoot(f, c, b, fc, fb);
            }
            if (delta == room) break;
        }
        if (!root && std::fabs(fc) <= tangency) root = c;
        if (root && (roots.empty() || *root > roots.back() * (1.0 + 1e-12))) roots.push_back(*root);
    }
    return roots;
}

// Roots of f on a grid, one per crossing: between two neighbours of opposite signs where
// `keep` holds for both, refined.
template <class F, class Keep>
std::vector<double> GridRoots(const std::vector<double>& w, F f, Keep keep) {
    std::vector<double> roots;
    if (w.empty()) return roots;
    double before = f(w[0]);
    for (std::size_t i = 0; i + 1 < w.size(); ++i) {
        const double after = f(w[i + 1]);
        if (std::isfinite(before) && std::isfinite(after) && (before < 0.0) != (after < 0.0) &&
            before != 0.0 && keep(w[i]) && keep(w[i + 1])) {
            roots.push_back(BrentRoot(f, w[i], w[i + 1], before, after));
        } else if (after == 0.0 && keep(w[i + 1])) {
            roots.push_back(w[i + 1]);
        }
        before = after;
    }
    return roots;
}

// The margins read at a gain crossover: 180 + arg L in (-180, 180], L = +1 giving +180 even
// when rounding puts its phase a hair below 0.
double PhaseMarginRadians(const Polar& l) {
    double margin = std::arg(-l.unit);
    if (margin <= -Pi + 1e-9) margin += 2.0 * Pi;
    return margin;
}

// The dynamics of the transfer in pulsation: 1e-3 times the smallest and 1e3 times the largest
// natural pulsation of its zeros and poles (1 rad/s when there is none), as decimal logarithms.
void DynamicsRange(const LoopAnalysis& a, double& lowLog, double& highLog) {
    double smallest = Infinity;
    double largest = 0.0;
    for (const auto* roots : {&a.zeros, &a.poles}) {
        for (const AnalysedRoot& r : *roots) {
            const double w = r.naturalPulsation.value_or(0.0);
            if (w > 0.0 && std::isfinite(w)) {
                smallest = std::min(smallest, w);
                largest = std::max(largest, w);
            }
        }
    }
    if (largest == 0.0) smallest = largest = 1.0;
    lowLog = std::log10(smallest) - 3.0;
    highLog = std::log10(largest) + 3.0;
}

// 10^x rounded down (or up) to one significant digit, within the range of doubles.
double RoundedPower(double x, bool up) {
    x = std::clamp(x, -307.0, 308.0);
    const double e = std::floor(x);
    const double mantissa = std::pow(10.0, x - e);
    double digit = up ? std::ceil(mantissa * (1.0 - 1e-9)) : std::floor(mantissa * (1.0 + 1e-9));
    digit = std::clamp(digit, 1.0, 10.0);
    return digit * std::pow(10.0, e);
}

void FindCrossovers(LoopAnalysis& a, const LoopResponse& loop) {
    double lowLog = 0.0;
    double highLog = 0.0;
    DynamicsRange(a, lowLog, highLog);
    const bool discrete = a.kind == DiscreteKind;
    const double nyquist = loop.NyquistPulsation();
    if (discrete) {
        highLog = std::log10(nyquist);
        lowLog = std::min(lowLog, highLog - 3.0);
    }
    // A delay (an advance too, where a quotient left it negative) turns the phase at 1/|τ|.
    const double turn = std::fabs(a.delay);
    if (turn > 0.0) lowLog = std::min(lowLog, -std::log10(turn) - 3.0);
    const double top = discrete ? nyquist : Infinity;
    if (!AllZero(a.numerator)) {
        bool identical = false;
        const std::vector<double> candidates =
            discrete ? DiscreteLevelCandidates(a.numerator, a.denominator, 1.0, a.period, identical)
                     : ContinuousLevelCandidates(a.numerator, a.denominator, 1.0, identical);
        const auto gainAt = [&loop](double w) { return loop.At(w).logAbs; };
        for (const double w : Polish(candidates, gainAt, 0.0, top, TangencyLevel)) {
            if (!(w > 0.0)) continue;
            const Polar l = loop.At(w);
            if (!std::isfinite(l.logAbs)) continue;
            a.crossovers.push_back(Crossover{true, w, Degrees(PhaseMarginRadians(l)), std::nullopt});
        }

        // Im(L) vanishes where L crosses the negative real axis, the positive one, or passes
        // through 0 or infinity (a zero or a pole on the axis, where the phase jumps); only the
        // first is a phase crossover.
        std::vector<double> singular;
        for (const auto* roots : {&a.zeros, &a.poles}) {
            for (const AnalysedRoot& r : *roots) {
                if (std::fabs(LimitDistance(r.value, a.kind)) <= StabilityLimitTolerance) {
                    singular.push_back(std::fabs(r.equivalent.imag()));
                }
            }
        }
        const auto phaseAt = [&loop](double w) { return loop.At(w).unit.imag(); };
        const auto negative = [&loop, &singular](double w) {
            for (const double s : singular) {
                if (std::fabs(w - s) <= 1e-7 * s) return false;
            }
            const Polar l = loop.At(w);
            return l.unit.real() < 0.0 && std::isfinite(l.logAbs);
        };
        std::vector<double> phaseRoots;
        if (a.delay == 0.0) {
            std::vector<double> phase = discrete
                                            ? DiscretePhaseCandidates(a.numerator, a.denominator, a.period)
                                            : ContinuousPhaseCandidates(a.numerator, a.denominator);
            for (const double w : Polish(phase, phaseAt, 0.0, top, TangencyLevel)) {
                if (w > 0.0 && w < top && negative(w)) phaseRoots.push_back(w);
            }
            // At the Nyquist pulsation a discrete L is real.
            if (discrete && negative(nyquist)) phaseRoots.push_back(nyquist);
        } else {
            // A delay turns the phase without end: the crossings are sought on a grid, a quarter
            // radian of the delay's phase apart and fine near the lightly damped roots.
            double lastGain = 0.0;
            for (const Crossover& c : a.crossovers) lastGain = std::max(lastGain, c.w);
            const double phaseHigh = lastGain + DelayTurns * 2.0 * Pi / turn;
            std::vector<Root> equivalents;
            for (const auto* roots : {&a.zeros, &a.poles}) {
                for (const AnalysedRoot& r : *roots) equivalents.push_back(r.equivalent);
            }
            const std::vector<double> grid =
                FrequencyGrid(std::pow(10.0, lowLog), phaseHigh, WidthsOf(equivalents), GridRatio,
                              DelayPhaseStep / turn, MaxGridPoints);
            phaseRoots = GridRoots(grid, phaseAt, negative);
            if (!grid.empty()) highLog = std::max(highLog, std::log10(grid.back()));
        }
        for (const double w : phaseRoots) {
            const Polar l = loop.At(w);
            if (!std::isfinite(l.logAbs)) continue;
            a.crossovers.push_back(Crossover{false, w, -Decibels(l.logAbs), std::nullopt});
        }
        std::stable_sort(a.crossovers.begin(), a.crossovers.end(),
                         [](const Crossover& x, const Crossover& y) { return x.w < y.w; });
    }

    // The range shown holds every crossing listed, a decade beyond.
    for (const Crossover& c : a.crossovers) {
        lowLog = std::min(lowLog, std::log10(c.w) - 1.0);
        if (!discrete) highLog = std::max(highLog, std::log10(c.w) + 1.0);
    }
    a.searchLow = RoundedPower(lowLog, false);
    a.searchHigh = discrete ? nyquist : RoundedPower(highLog, true);

    for (std::size_t i = 0; i < a.crossovers.size(); ++i) {
        const Crossover& c = a.crossovers[i];
        std::optional<std::size_t>& best = c.gain ? a.phaseMarginAt : a.gainMarginAt;
        if (!best || std::fabs(c.margin) < std::fabs(a.crossovers[*best].margin)) best = i;
    }
}

// ------------------------------------------------------------------------------------------
// Closed loop.

void ClosedLoopStability(LoopAnalysis& a) {
    ClosedLoopFigures& cl = a.closedLoop;
    if (a.kind == ContinuousKind && a.delay != 0.0) {
        if (a.nyquist.throughCriticalPoint) {
            cl.stability = Stability::Limit;
        } else if (a.nyquist.closedLoopUnstablePoles) {
            cl.unstablePoles = *a.nyquist.closedLoopUnstablePoles;
            cl.stability = *cl.unstablePoles == 0 ? Stability::Stable : Stability::Unstable;
        }
        return;
    }
    Polynomial sum;
    if (!PolyAdd(a.denominator, a.numerator, sum).empty()) return;
    sum = TrimmedPolynomial(sum);
    if (AllZero(sum)) return;  // L = -1: no closed loop
    const int order = std::max(a.numerator.degree, a.denominator.degree);
    int missing = order - sum.degree;  // continuous: poles at infinity
    int atOrigin = 0;
    if (a.kind == DiscreteKind) {
        atOrigin = missing;  // z^order·(D + N)(1/z) has them at z = 0
        missing = 0;
        while (missing <= sum.degree && sum.coeff[static_cast<std::size_t>(missing)] == 0.0) ++missing;
    }
    const std::vector<RootGroup> groups = PlaneRoots(sum, a.kind, atOrigin);
    cl.poles = DescribeAll(groups, a.kind, a.period);
    const RootCounts counts = CountAgainstLimit(groups, a.kind);
    if (!counts.computed) return;
    cl.improper = missing > 0;
    cl.unstablePoles = counts.unstable;
    if (cl.improper || counts.unstable > 0 || counts.multipleLimit > 0) {
        cl.stability = Stability::Unstable;
    } else {
        cl.stability = counts.limit > 0 ? Stability::Limit : Stability::Stable;
    }
}

// ln|T| = ln|L| - ln|1 + L|, 0 where L is infinite.
double ClosedLoopLog(const LoopResponse& loop, double w) {
    const Polar l = loop.At(w);
    if (l.logAbs == Infinity) return 0.0;
    if (l.logAbs == -Infinity) return -Infinity;
    return l.logAbs - OnePlus(l).logAbs;
}

void ClosedLoopResponse(LoopAnalysis& a, const LoopResponse& loop) {
    ClosedLoopFigures& cl = a.closedLoop;
    if (cl.stability != Stability::Stable || AllZero(a.numerator)) return;
    const bool discrete = a.kind == DiscreteKind;
    const double nyquist = loop.NyquistPulsation();
    const double atZero = ClosedLoopLog(loop, 0.0);
    if (std::isnan(atZero)) return;

    // A grid fine near every root of the loop and of the closed loop.
    std::vector<Root> equivalents;
    double smallest = Infinity;
    double largest = 0.0;
    for (const auto* roots : {&a.zeros, &a.poles, &cl.poles}) {
        for (const AnalysedRoot& r : *roots) {
            if (!r.naturalPulsation || !(*r.naturalPulsation > 0.0)) continue;
            equivalents.push_back(r.equivalent);
            smallest = std::min(smallest, *r.naturalPulsation);
            largest = std::max(largest, *r.naturalPulsation);
        }
    }
    if (largest == 0.0) smallest = largest = 1.0;
    const double turn = std::fabs(a.delay);
    if (turn > 0.0) {
        smallest = std::min(smallest, 1.0 / turn);
        largest = std::max(largest, 1.0 / turn);
    }
    const double low = 1e-3 * smallest;
    const double high = discrete ? nyquist : 1e3 * largest;
    const double linear = turn > 0.0 ? DelayPhaseStep / turn : Infinity;
    const std::vector<double> w = FrequencyGrid(std::min(low, 0.5 * high), high, WidthsOf(equivalents),
                                                GridRatio, linear, MaxGridPoints);
    if (w.size() < 3) return;
    std::vector<double> g(w.size());
    for (std::size_t i = 0; i < w.size(); ++i) g[i] = ClosedLoopLog(loop, w[i]);

    // Resonance: the largest refined local maximum, when it exceeds the static value.
    double best = -Infinity;
    double bestW = 0.0;
    const auto negated = [&loop](double x) { return -ClosedLoopLog(loop, x); };
    for (std::size_t i = 1; i < w.size(); ++i) {
        const bool last = i + 1 == w.size();
        if (!(g[i] >= g[i - 1]) || (!last && !(g[i] > g[i + 1]))) continue;
        if (last && !discrete) continue;  // still rising at the end of the range: no peak
        double x = w[i];
        double value = g[i];
        if (!last) {
            x = GoldenMinimum(negated, w[i - 1], w[i + 1]);
            value = std::max(g[i], ClosedLoopLog(loop, x));
            if (value == g[i]) x = w[i];
        }
        if (value > best) {
            best = value;
            bestW = x;
        }
    }
    if (best > atZero + 1e-9) {
        cl.resonancePeakDb = Decibels(best);
        cl.resonanceW = bestW;
    }

    // Bandwidth: the first fall to 1/√2 of the static value.
    if (atZero == -Infinity) return;
    const double level = atZero - 0.5 * std::log(2.0);
    const auto below = [&loop, level](double x) { return ClosedLoopLog(loop, x) - level; };
    if (a.delay == 0.0) {
        Polynomial sum;
        if (!PolyAdd(a.denominator, a.numerator, sum).empty()) return;
        sum = TrimmedPolynomial(sum);
        const double factor = std::exp(level);
        bool identical = false;
        const std::vector<double> candidates =
            discrete ? DiscreteLevelCandidates(a.numerator, sum, factor, a.period, identical)
                     : ContinuousLevelCandidates(a.numerator, sum, factor, identical);
        for (const double x : Polish(candidates, below, 0.0, discrete ? nyquist : Infinity, 0.0)) {
            if (x > 0.0) {
                cl.bandwidthW = x;
                return;
            }
        }
        return;
    }
    for (std::size_t i = 0; i + 1 < w.size(); ++i) {
        const double before = g[i] - level;
        const double after = g[i + 1] - level;
        if (before > 0.0 && after <= 0.0) {
            cl.bandwidthW = BrentRoot(below, w[i], w[i + 1], before, after);
            return;
        }
    }
}

// ------------------------------------------------------------------------------------------
// Step response.

void StepResponse(LoopAnalysis& a) {
    StepFigures& step = a.step;
    if (a.kind == ContinuousKind && a.numerator.degree > a.denominator.degree) {
        step.note = "impossible, transfert impropre : la sortie contient des impulsions de Dirac";
        return;
    }
    if (a.kind == DiscreteKind && a.denominator.coeff[0] == 0.0) {
        step.note = "impossible, transfert non causal";
        return;
    }
    if (a.stability == Stability::Unstable) {
        step.note = "divergente (syst\xE8me instable)";
        return;
    }
    if (a.stability == Stability::Limit) {
        step.note = "sans valeur finale (p\xF4les \xE0 la limite de stabilit\xE9)";
        return;
    }
    step = a.kind == ContinuousKind ? ContinuousStepFigures(a.numerator, a.denominator, a.delay, a.poles)
                                    : DiscreteStepFigures(a.numerator, a.denominator, a.period, a.poles);
    if (step.finalValue && *step.finalValue == 0.0 && step.note.empty()) {
        step.note =
            "Valeur finale nulle : ni temps de mont\xE9"
            "e ni d\xE9passement";
    }
}

}  // namespace

LoopAnalysis AnalyseLoop(const Transfer& t, int kind, double period) {
    LoopAnalysis a;
    a.kind = kind == DiscreteKind ? DiscreteKind : ContinuousKind;
    a.period = period;
    a.delay = a.kind == ContinuousKind ? t.delay : 0.0;
    a.numerator = TrimmedPolynomial(t.numerator);
    a.denominator = TrimmedPolynomial(t.denominator);
    const int excess = a.numerator.degree - a.denominator.degree;  // poles at z = 0 when > 0
    const std::vector<RootGroup> zeros = PlaneRoots(a.numerator, a.kind, -excess);
    const std::vector<RootGroup> poles = PlaneRoots(a.denominator, a.kind, excess);
    a.zeros = DescribeAll(zeros, a.kind, period);
    a.poles = DescribeAll(poles, a.kind, period);

    const RootCounts counts = CountAgainstLimit(poles, a.kind);
    a.rootsComputed = counts.computed && CountAgainstLimit(zeros, a.kind).computed;
    a.unstablePoles = counts.unstable;
    a.limitPoles = counts.limit;
    a.multipleLimitPoleCount = counts.multipleLimit;
    a.multipleLimitPoles = counts.multipleLimit > 0;
    a.stability = !counts.computed || counts.unstable > 0 || a.multipleLimitPoles ? Stability::Unstable
                  : counts.limit > 0                                              ? Stability::Limit
                                                                                  : Stability::Stable;

    a.integrators = std::max(0, CountAtDcPoint(a.poles, a.kind) - CountAtDcPoint(a.zeros, a.kind));
    if (a.integrators == 0) {
        const double x = a.kind == DiscreteKind ? 1.0 : 0.0;
        const double n = RealHorner(a.numerator, x);
        const double d = RealHorner(a.denominator, x);
        if (d != 0.0) a.staticGain = n / d;
    }

    const LoopResponse loop(Transfer{a.numerator, a.denominator, a.delay}, a.kind, period);
    FindCrossovers(a, loop);
    a.nyquist = NyquistCriterion(Transfer{a.numerator, a.denominator, a.delay}, a.kind, period);
    ClosedLoopStability(a);
    if (a.closedLoop.stability == Stability::Stable) {
        for (std::size_t i = 0; i < a.crossovers.size(); ++i) {
            Crossover& c = a.crossovers[i];
            if (!c.gain) continue;
            const double margin = c.margin * Pi / 180.0;
            c.delayMargin = (margin < 0.0 ? margin + 2.0 * Pi : margin) / c.w;
            if (!a.delayMarginAt || *c.delayMargin < *a.crossovers[*a.delayMarginAt].delayMargin) {
                a.delayMarginAt = i;
            }
        }
    }
    ClosedLoopResponse(a, loop);
    StepResponse(a);
    return a;
}

}  // namespace qor
