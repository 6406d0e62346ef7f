// algebra/LoopAnalysis.cpp — poles, zeros, stability, margins and step figures of a transfer.
#include "algebra/LoopAnalysis.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "algebra/Balance.h"
#include "algebra/Transformations.h"
#include "algebra/svd.h"
#include "core/Memory.h"

namespace qor {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr double Epsilon = std::numeric_limits<double>::epsilon();
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double PointsPerDecade = 200.0;
constexpr int MaxWideningDecades = 12;
// Samples of a continuous step response over its horizon, and the most samples of a discrete one.
constexpr int StepSamples = 4000;
constexpr int MaxDiscreteSamples = 200000;
// The response is taken to have passed its final value when it exceeds it by this fraction.
constexpr double PeakThreshold = 1e-9;

Polynomial Trimmed(const Polynomial& p) {
    Polynomial out = p;
    out.degree = static_cast<std::int16_t>(std::clamp<int>(p.degree, 0, MaxDegree));
    while (out.degree > 0 && out.coeff[out.degree] == 0.0) --out.degree;
    return out;
}

bool AllZero(const Polynomial& p) {
    return p.degree == 0 && p.coeff[0] == 0.0;
}

Polynomial Reversed(const Polynomial& p) {
    Polynomial out;
    out.degree = p.degree;
    for (int i = 0; i <= p.degree; ++i) out.coeff[i] = p.coeff[p.degree - i];
    return out;
}

// Roots in the transfer's own variable: p, or z from the polynomial in z^-1, with `atOrigin`
// more roots at z = 0 (the difference of degrees).
std::vector<RootGroup> NaturalRoots(const Polynomial& p, int kind, int atOrigin) {
    if (AllZero(p)) return {};
    std::vector<RootGroup> groups = PolyRootGroups(kind == DiscreteKind ? Reversed(p) : p);
    if (kind == DiscreteKind && atOrigin > 0) groups.push_back(RootGroup{Root{}, atOrigin});
    return groups;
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
        r.equivalent = std::log(g.value) / period;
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

// Signed distance of a pole to the limit of stability: > 0 outside, relative to its size.
double LimitDistance(Root pole, int kind) {
    if (kind == DiscreteKind) return std::abs(pole) - 1.0;
    const double size = std::abs(pole);
    return size == 0.0 ? 0.0 : pole.real() / size;
}

bool AtDcPoint(Root r, int kind) {
    return kind == DiscreteKind ? std::abs(r - 1.0) <= StabilityLimitTolerance : r == Root{};
}

int CountAtDcPoint(const std::vector<AnalysedRoot>& roots, int kind) {
    int count = 0;
    for (const AnalysedRoot& r : roots) {
        if (AtDcPoint(r.value, kind)) count += r.multiplicity;
    }
    return count;
}

double RealHorner(const Polynomial& p, double x) {
    double v = p.coeff[p.degree];
    for (int i = p.degree - 1; i >= 0; --i) v = v * x + p.coeff[i];
    return v;
}

// ------------------------------------------------------------------------------------------
// Frequency response, as ln|L| and L/|L| so that high degrees at high pulsations never overflow.

struct Polar {
    double logAbs = 0.0;
    Root unit{1.0, 0.0};
};

Polar FromValue(Root v, double logOffset, Root direction) {
    const double a = std::abs(v);
    if (a == 0.0) return Polar{-Infinity, Root{std::nan(""), std::nan("")}};
    return Polar{std::log(a) + logOffset, direction * (v / a)};
}

// P(jω): direct Horner up to ω = 1, beyond it ω^d·j^d·R(1/(jω)) with R the reversed polynomial.
Polar ContinuousPolar(const Polynomial& p, double w) {
    const int d = p.degree;
    if (w <= 1.0) {
        const Root x{0.0, w};
        Root v = p.coeff[d];
        for (int i = d - 1; i >= 0; --i) v = v * x + p.coeff[i];
        return FromValue(v, 0.0, Root{1.0, 0.0});
    }
    const Root y{0.0, -1.0 / w};
    Root v = p.coeff[0];
    for (int i = 1; i <= d; ++i) v = v * y + p.coeff[i];
    static const Root powersOfJ[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    return FromValue(v, d * std::log(w), powersOfJ[d % 4]);
}

// P(q) at q = e^(-jωT); at the Nyquist pulsation q is exactly -1, so the value is real.
Polar DiscretePolar(const Polynomial& p, double w, double period, bool nyquist) {
    const Root q = nyquist ? Root{-1.0, 0.0} : std::polar(1.0, -w * period);
    Root v = p.coeff[p.degree];
    for (int i = p.degree - 1; i >= 0; --i) v = v * q + p.coeff[i];
    return FromValue(v, 0.0, Root{1.0, 0.0});
}

struct OpenLoop {
    const Polynomial& num;
    const Polynomial& den;
    int kind;
    double period;
    double delay;
    double nyquist;  // π/T for a discrete loop

    Polar At(double w) const {
        const bool discrete = kind == DiscreteKind;
        const bool atNyquist = discrete && w >= nyquist;
        const Polar n = discrete ? DiscretePolar(num, w, period, atNyquist) : ContinuousPolar(num, w);
        const Polar d = discrete ? DiscretePolar(den, w, period, atNyquist) : ContinuousPolar(den, w);
        Polar l{n.logAbs - d.logAbs, n.unit * std::conj(d.unit)};
        if (kind == ContinuousKind && delay != 0.0) l.unit *= std::polar(1.0, -w * delay);
        return l;
    }
};

// Brent's method on [a, b] where f(a) and f(b) have opposite signs (or one is 0).
double Brent(const std::function<double(double)>& f, double a, double b, double fa, double fb) {
    if (fa == 0.0) return a;
    if (fb == 0.0) return b;
    double c = a;
    double fc = fa;
    double d = b - a;
    double e = d;
    for (int iteration = 0; iteration < 200; ++iteration) {
        if ((fb > 0.0) == (fc > 0.0)) {
            c = a;
            fc = fa;
            d = b - a;
            e = d;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tolerance = 2.0 * Epsilon * std::fabs(b) + 1e-300;
        const double m = 0.5 * (c - b);
        if (std::fabs(m) <= tolerance || fb == 0.0) return b;
        if (std::fabs(e) >= tolerance && std::fabs(fa) > std::fabs(fb)) {
            double p;
            double q;
            const double s = fb / fa;
            if (a == c) {
                p = 2.0 * m * s;
                q = 1.0 - s;
            } else {
                const double qa = fa / fc;
                const double r = fb / fc;
                p = s * (2.0 * m * qa * (qa - r) - (b - a) * (r - 1.0));
                q = (qa - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0) {
                q = -q;
            } else {
                p = -p;
            }
            if (2.0 * p < std::min(3.0 * m * q - std::fabs(tolerance * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = m;
                e = m;
            }
        } else {
            d = m;
            e = m;
        }
        a = b;
        fa = fb;
        b += std::fabs(d) > tolerance ? d : (m > 0.0 ? tolerance : -tolerance);
        fb = f(b);
    }
    return b;
}

// Values this close to 0 are rounding noise of ln|L| or of Im(L/|L|), not a sign.
constexpr double NoiseLevel = 64 * Epsilon;

// Roots of f on the grid, one per crossing: between two neighbours of opposite signs (refined),
// or at a single grid point within the noise whose neighbours have opposite signs (refined
// between them) or that ends the grid. A run of several points within the noise is a stretch
// where f vanishes identically (an all-pass |L| = 1): it holds no crossing. `keep(i)` says
// whether point i may border a root at all.
std::vector<double> GridRoots(const std::vector<double>& w, const std::vector<double>& values,
                              const std::function<double(double)>& f,
                              const std::function<bool(std::size_t)>& keep) {
    const auto quiet = [&](std::size_t i) { return std::fabs(values[i]) <= NoiseLevel; };
    const auto opposite = [&](std::size_t i, std::size_t j) {
        return std::isfinite(values[i]) && std::isfinite(values[j]) && (values[i] < 0.0) != (values[j] < 0.0);
    };
    std::vector<double> roots;
    const std::size_t n = w.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (quiet(i)) {
            std::size_t j = i;
            while (j + 1 < n && quiet(j + 1)) ++j;
            if (j == i && keep(i)) {
                if (i == 0 || i + 1 == n) {
                    roots.push_back(w[i]);
                } else if (opposite(i - 1, i + 1) && keep(i - 1) && keep(i + 1)) {
                    roots.push_back(Brent(f, w[i - 1], w[i + 1], values[i - 1], values[i + 1]));
                }
            }
            i = j;
            continue;
        }
        if (i + 1 >= n || quiet(i + 1) || !opposite(i, i + 1)) continue;
        if (!keep(i) || !keep(i + 1)) continue;
        roots.push_back(Brent(f, w[i], w[i + 1], values[i], values[i + 1]));
    }
    return roots;
}

double Degrees(double radians) {
    return radians * 180.0 / Pi;
}
double Decibels(double logAbs) {
    return 20.0 * logAbs / std::log(10.0);
}

void FindCrossovers(LoopAnalysis& a) {
    const OpenLoop loop{a.numerator, a.denominator, a.kind, a.period, a.delay, Pi / a.period};
    if (AllZero(a.numerator)) return;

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
    double low = 1e-3 * smallest;
    double high = 1e3 * largest;
    if (a.kind == DiscreteKind) {
        high = loop.nyquist;
        low = std::min(low, 1e-3 * high);
    }
    // Asymptotic slopes of ln|L| in decades: at high pulsations deg N - deg D (continuous only),
    // at low pulsations the zeros minus the poles at the DC point.
    const int lowSlope = CountAtDcPoint(a.zeros, a.kind) - CountAtDcPoint(a.poles, a.kind);
    for (int k = 0; k < MaxWideningDecades; ++k) {
        const double f = loop.At(low).logAbs;
        if (!((lowSlope < 0 && f < 0.0) || (lowSlope > 0 && f > 0.0))) break;
        low /= 10.0;
    }
    if (a.kind == ContinuousKind) {
        const int highSlope = a.numerator.degree - a.denominator.degree;
        for (int k = 0; k < MaxWideningDecades; ++k) {
            const double f = loop.At(high).logAbs;
            if (!((highSlope < 0 && f > 0.0) || (highSlope > 0 && f < 0.0))) break;
            high *= 10.0;
        }
    }
    a.searchLow = low;
    a.searchHigh = high;

    const double decades = std::log10(high / low);
    const int count = std::max(2, static_cast<int>(std::ceil(decades * PointsPerDecade)) + 1);
    std::vector<double> w(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) w[i] = low * std::pow(10.0, decades * i / (count - 1));
    w.back() = high;
    std::vector<Polar> values(w.size());
    std::vector<double> gain(w.size());
    std::vector<double> phase(w.size());
    for (std::size_t i = 0; i < w.size(); ++i) {
        values[i] = loop.At(w[i]);
        gain[i] = values[i].logAbs;
        phase[i] = values[i].unit.imag();
    }

    const auto gainAt = [&loop](double x) { return loop.At(x).logAbs; };
    const std::vector<double> gainRoots = GridRoots(w, gain, gainAt, [](std::size_t) { return true; });
    for (const double x : gainRoots) {
        const Polar l = loop.At(x);
        if (!std::isfinite(l.unit.real())) continue;
        Crossover c;
        c.gain = true;
        c.w = x;
        const double margin = std::arg(-l.unit);
        c.margin = Degrees(margin);
        c.delayMargin = (margin < 0.0 ? margin + 2.0 * Pi : margin) / x;
        a.crossovers.push_back(c);
    }

    // A pure delay turns the phase without end: the phase crossings are sought up to a few
    // turns beyond the gain crossovers.
    double phaseHigh = high;
    if (a.kind == ContinuousKind && a.delay > 0.0) {
        const double lastGain = gainRoots.empty() ? 0.0 : gainRoots.back();
        phaseHigh = std::min(high, std::max(10.0 * lastGain, 20.0 * Pi / a.delay));
    }
    // Im(L) changes sign both where L crosses the negative real axis and where it crosses the
    // positive one, or jumps through a pole or a zero on the axis; only the first, with Re(L) < 0
    // on both sides, is a phase crossover.
    const auto phaseAt = [&loop](double x) { return loop.At(x).unit.imag(); };
    const auto negativeSide = [&](std::size_t i) { return w[i] <= phaseHigh && values[i].unit.real() < 0.0; };
    for (const double x : GridRoots(w, phase, phaseAt, negativeSide)) {
        const Polar l = loop.At(x);
        if (!(l.unit.real() < 0.0) || !std::isfinite(l.logAbs)) continue;
        Crossover c;
        c.gain = false;
        c.w = x;
        c.margin = -Decibels(l.logAbs);
        a.crossovers.push_back(c);
    }
    std::stable_sort(a.crossovers.begin(), a.crossovers.end(),
                     [](const Crossover& x, const Crossover& y) { return x.w < y.w; });

    // The smallest margins: by magnitude for gain and phase, by value for the delay.
    const auto keepSmallest = [&](std::optional<std::size_t>& best, std::size_t i,
                                  double (*size)(const Crossover&)) {
        if (!best || size(a.crossovers[i]) < size(a.crossovers[*best])) best = i;
    };
    for (std::size_t i = 0; i < a.crossovers.size(); ++i) {
        if (a.crossovers[i].gain) {
            keepSmallest(a.phaseMarginAt, i, [](const Crossover& c) { return std::fabs(c.margin); });
            keepSmallest(a.delayMarginAt, i, [](const Crossover& c) { return c.delayMargin; });
        } else {
            keepSmallest(a.gainMarginAt, i, [](const Crossover& c) { return std::fabs(c.margin); });
        }
    }
}

// ------------------------------------------------------------------------------------------
// Step response.

// Figures from a response sampled at t[k], k = 0..n, normalised by the final value (so that it
// settles on 1). `refine(f, k)` gives the root of f(t) between samples k and k + 1, where
// f(t) = u(t) - level; `peak(k)` the time of the maximum near sample k, or t[k].
struct Sampled {
    std::vector<double> t;
    std::vector<double> u;
};

struct Refiners {
    std::function<double(double level, std::size_t k)> crossing;  // u = level between k and k+1
    std::function<double(std::size_t k)> peakTime;                // the maximum near sample k
    std::function<double(double time)> value;                     // u at a time
};

void FillFigures(const Sampled& s, const Refiners& refine, double finalValue, double delay,
                 StepFigures& step) {
    const std::size_t n = s.u.size();
    const auto firstReaching = [&](double level) -> std::optional<double> {
        for (std::size_t k = 0; k < n; ++k) {
            if (s.u[k] >= level) return k == 0 ? s.t[0] : refine.crossing(level, k - 1);
        }
        return std::nullopt;
    };
    const std::optional<double> t10 = firstReaching(0.1);
    const std::optional<double> t90 = firstReaching(0.9);
    if (t10 && t90) step.riseTime = *t90 - *t10;

    std::size_t top = 0;
    for (std::size_t k = 1; k < n; ++k) {
        if (s.u[k] > s.u[top]) top = k;
    }
    if (s.u[top] > 1.0 + PeakThreshold) {
        const double time = refine.peakTime(top);
        const double peak = std::max(s.u[top], refine.value(time));
        step.peakTime = time + delay;
        step.peakValue = peak * finalValue;
        step.overshootPercent = (peak - 1.0) * 100.0;
    } else {
        step.overshootPercent = 0.0;
    }

    // Absent when the response is still outside the band at the end of the horizon.
    const auto settling = [&](double band) -> std::optional<double> {
        for (std::size_t k = n; k-- > 0;) {
            const double gap = s.u[k] - 1.0;
            if (std::fabs(gap) <= band) continue;
            if (k + 1 == n) return std::nullopt;
            return refine.crossing(gap > 0.0 ? 1.0 + band : 1.0 - band, k) + delay;
        }
        return s.t[0] + delay;
    };
    step.settlingTime2 = settling(0.02);
    step.settlingTime5 = settling(0.05);
}

// The smallest decay rate of the poles (1/s) and the largest multiplicity, which set the horizon.
void Slowest(const LoopAnalysis& a, double& rate, int& multiplicity) {
    rate = Infinity;
    multiplicity = 1;
    for (const AnalysedRoot& p : a.poles) {
        rate = std::min(rate, -p.equivalent.real());
        multiplicity = std::max(multiplicity, p.multiplicity);
    }
}

// Continuous: z = [x; 1] advances by e^(h·M) with M = [A B; 0 0] balanced, y = C·x + D.
void ContinuousStep(const LoopAnalysis& a, StepFigures& step) {
    const Transfer t{a.numerator, a.denominator, 0.0};
    StateSpace ss;
    if (!StateSpaceRealise(t, ss)) {
        step.note = "impossible, d\xE9nominateur n\xE9gligeable";
        return;
    }
    const double finalValue = a.numerator.coeff[0] / a.denominator.coeff[0];
    step.finalValue = finalValue;
    const int n = ss.n;
    const double direct = ss.D(1, 1);
    if (finalValue == 0.0 || n == 0) {
        if (n == 0 && finalValue != 0.0) {
            step.riseTime = 0.0;
            step.overshootPercent = 0.0;
            step.settlingTime2 = step.settlingTime5 = a.delay;
        }
        FreeStateSpace(ss);
        return;
    }

    const int size = n + 1;
    OwnedMatrix m(size, size);
    OwnedMatrix c(1, n);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) m(i, j) = ss.A(i, j);
        m(i, size) = ss.B(i, 1);
        c(1, i) = ss.C(1, i);
    }
    {
        double scales[MaxDegree + 2];
        BalanceInPlace([&m](int i, int j) -> double& { return m(i + 1, j + 1); }, size, scales);
        for (int j = 1; j <= n; ++j) c(1, j) *= scales[j - 1];
    }
    FreeStateSpace(ss);

    OwnedMatrix e(size, size);
    OwnedMatrix scaled(size, size);
    const auto exponential = [&](double h) {
        for (int i = 1; i <= size; ++i) {
            for (int j = 1; j <= size; ++j) scaled(i, j) = h * m(i, j);
        }
        Exp(e.Get(), scaled.Get(), size, size);
    };
    // z' := e·z, the last component staying exactly 1.
    const auto advance = [&](const std::vector<double>& z) {
        std::vector<double> next(static_cast<std::size_t>(size), 0.0);
        for (int i = 1; i <= n; ++i) {
            double sum = 0.0;
            for (int j = 1; j <= size; ++j) sum += e(i, j) * z[static_cast<std::size_t>(j - 1)];
            next[static_cast<std::size_t>(i - 1)] = sum;
        }
        next.back() = 1.0;
        return next;
    };
    const auto output = [&](const std::vector<double>& z) {
        double y = direct;
        for (int j = 1; j <= n; ++j) y += c(1, j) * z[static_cast<std::size_t>(j - 1)];
        return y / finalValue;
    };
    const auto slope = [&](const std::vector<double>& z) {
        double y = 0.0;
        for (int i = 1; i <= n; ++i) {
            double dx = 0.0;
            for (int j = 1; j <= size; ++j) dx += m(i, j) * z[static_cast<std::size_t>(j - 1)];
            y += c(1, i) * dx;
        }
        return y / finalValue;
    };

    double rate;
    int multiplicity;
    Slowest(a, rate, multiplicity);
    double horizon = (20.0 + 4.0 * (multiplicity - 1)) / rate;
    Sampled s;
    std::vector<std::vector<double>> states;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const double h = horizon / StepSamples;
        exponential(h);
        states.assign(1, std::vector<double>(static_cast<std::size_t>(size), 0.0));
        states[0].back() = 1.0;
        s.t.assign(1, 0.0);
        s.u.assign(1, output(states[0]));
        for (int k = 1; k <= StepSamples; ++k) {
            states.push_back(advance(states.back()));
            s.t.push_back(k * h);
            s.u.push_back(output(states.back()));
        }
        if (std::fabs(s.u.back() - 1.0) <= 1e-3) break;
        horizon *= 2.0;
    }

    // Exact values between samples: from sample k, e^((time - t_k)·M).
    const auto stateAt = [&](double time) {
        const std::size_t k = std::min<std::size_t>(
            static_cast<std::size_t>(std::max(0.0, std::floor(time / s.t[1]))), s.t.size() - 1);
        exponential(time - s.t[k]);
        return advance(states[k]);
    };
    Refiners refine;
    refine.value = [&](double time) { return output(stateAt(time)); };
    refine.crossing = [&](double level, std::size_t k) {
        const auto f = [&](double time) { return output(stateAt(time)) - level; };
        return Brent(f, s.t[k], s.t[k + 1], s.u[k] - level, s.u[k + 1] - level);
    };
    refine.peakTime = [&](std::size_t k) {
        if (k == 0 || k + 1 >= s.t.size()) return s.t[k];
        const double left = slope(states[k - 1]);
        const double right = slope(states[k + 1]);
        if (!(left > 0.0 && right < 0.0)) return s.t[k];
        const auto f = [&](double time) { return slope(stateAt(time)); };
        return Brent(f, s.t[k - 1], s.t[k + 1], left, right);
    };
    FillFigures(s, refine, finalValue, a.delay, step);
}

// Discrete: D[0]·y(k) = Σ N[i]·u(k-i) - Σ_{i>=1} D[i]·y(k-i) with u = 1 from k = 0.
void DiscreteStep(const LoopAnalysis& a, StepFigures& step) {
    const Polynomial& num = a.numerator;
    const Polynomial& den = a.denominator;
    const double finalValue = RealHorner(num, 1.0) / RealHorner(den, 1.0);
    step.finalValue = finalValue;
    if (finalValue == 0.0) return;

    double radius = 0.0;
    int multiplicity = 1;
    for (const AnalysedRoot& p : a.poles) {
        radius = std::max(radius, std::abs(p.value));
        multiplicity = std::max(multiplicity, p.multiplicity);
    }
    const int least = num.degree + den.degree + 2;
    int samples = least;
    if (radius > 0.0) {
        const double needed = std::ceil((20.0 + 4.0 * (multiplicity - 1)) / -std::log(radius));
        samples = static_cast<int>(
            std::clamp(needed, static_cast<double>(least), static_cast<double>(MaxDiscreteSamples)));
    }
    Sampled s;
    std::vector<double> y;
    for (int k = 0; k <= samples; ++k) {
        double sum = 0.0;
        for (int i = 0; i <= num.degree && i <= k; ++i) sum += num.coeff[i];
        for (int i = 1; i <= den.degree && i <= k; ++i)
            sum -= den.coeff[i] * y[static_cast<std::size_t>(k - i)];
        y.push_back(sum / den.coeff[0]);
        s.t.push_back(k * a.period);
        s.u.push_back(y.back() / finalValue);
    }
    // Samples are the response: a level is reached at the first sample that reaches it, and
    // the response leaves a band at the sample after the last one outside it.
    Refiners refine;
    refine.value = [&](double time) {
        return s.u[std::min(s.u.size() - 1, static_cast<std::size_t>(std::lround(time / a.period)))];
    };
    refine.crossing = [&](double, std::size_t k) { return s.t[k + 1]; };
    refine.peakTime = [&](std::size_t k) { return s.t[k]; };
    FillFigures(s, refine, finalValue, 0.0, step);
}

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
    if (a.kind == ContinuousKind) {
        ContinuousStep(a, step);
    } else {
        DiscreteStep(a, step);
    }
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
    a.numerator = Trimmed(t.numerator);
    a.denominator = Trimmed(t.denominator);
    const int excess = a.numerator.degree - a.denominator.degree;  // poles at z = 0 when > 0
    a.zeros = DescribeAll(NaturalRoots(a.numerator, a.kind, -excess), a.kind, period);
    a.poles = DescribeAll(NaturalRoots(a.denominator, a.kind, excess), a.kind, period);

    bool limit = false;
    for (const AnalysedRoot& p : a.poles) {
        const double distance = LimitDistance(p.value, a.kind);
        if (distance > StabilityLimitTolerance) {
            a.unstablePoles += p.multiplicity;
        } else if (distance >= -StabilityLimitTolerance) {
            limit = true;
            if (p.multiplicity > 1) a.multipleLimitPoles = true;
        }
    }
    a.stability = a.unstablePoles > 0 || a.multipleLimitPoles ? Stability::Unstable
                  : limit                                     ? Stability::Limit
                                                              : Stability::Stable;

    a.integrators = std::max(0, CountAtDcPoint(a.poles, a.kind) - CountAtDcPoint(a.zeros, a.kind));
    if (a.integrators == 0) {
        const double x = a.kind == DiscreteKind ? 1.0 : 0.0;
        const double n = RealHorner(a.numerator, x);
        const double d = RealHorner(a.denominator, x);
        if (d != 0.0) a.staticGain = n / d;
    }

    FindCrossovers(a);
    StepResponse(a);
    return a;
}

}  // namespace qor
