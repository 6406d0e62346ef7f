// algebra/Nyquist.cpp — the winding of 1 + L along the indented Nyquist contour.
#include "algebra/Nyquist.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "algebra/Bracketing.h"
#include "algebra/LoopResponse.h"

namespace qor {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr double Infinity = std::numeric_limits<double>::infinity();
// A step of the contour moves arg(1 + L) by at most this much, or it is halved.
constexpr double MaxTurn = Pi / 4.0;
constexpr std::size_t MaxEvaluations = 1'000'000;
// |1 + L| below this on the contour: L passes through -1.
constexpr double CriticalTolerance = 1e-8;
// Relative step along the axis (or the circle) away from the roots.
constexpr double BaseRatio = 0.05;
// The half circles round a pole of L on the contour: small enough that |L| exceeds this on them.
constexpr double IndentGain = 1e4;

// A pole of L on the contour, at p = jω or z = e^(jωT) with ω >= 0.
struct LimitPole {
    Root at;   // the pole as found (its real part, or modulus, within the tolerance)
    double w;  // rad/s
    int multiplicity;
    double radius = 0.0;  // of the half circle round it
};

class Winding {
public:
    explicit Winding(const LoopResponse& loop) : loop_(loop) {}

    // Adds the change of arg(1 + L) from the last point to `f`, the principal one.
    void Visit(const Polar& f) {
        if (!std::isfinite(f.unit.real()) || !std::isfinite(f.unit.imag()) || std::isnan(f.logAbs)) {
            failed_ = true;
            return;
        }
        if (f.logAbs == -Infinity) through_ = true;
        if (started_) total_ += std::arg(f.unit * std::conj(last_));
        last_ = f.unit;
        started_ = true;
    }

    // Follows 1 + L at point(u) for u from u0 up to u1, the next step from step(u, ln|L(u)|),
    // halved while it moves the argument by more than MaxTurn. With `seekMinima`, each local
    // minimum of |1 + L| below 0.1 is refined to see whether it reaches 0.
    template <class PointAt, class StepAt>
    void Follow(double u0, double u1, PointAt pointAt, StepAt stepAt, bool seekMinima) {
        Polar l = loop_.AtPoint(pointAt(u0));
        Polar f = OnePlus(l);
        ++evaluations_;
        Visit(f);
        if (seekMinima && f.logAbs < std::log(CriticalTolerance)) through_ = true;
        double u = u0;
        double before = Infinity;  // ln|1 + L| at the point before u
        double uBefore = u0;
        while (u < u1 && !failed_) {
            if (evaluations_ >= MaxEvaluations) {
                failed_ = true;
                return;
            }
            double next = std::min(u1, u + stepAt(u, l.logAbs));
            if (!(next > u)) next = u1;
            Polar ln;
            Polar fn;
            double turn = 0.0;
            for (;;) {
                ln = loop_.AtPoint(pointAt(next));
                fn = OnePlus(ln);
                ++evaluations_;
                turn = std::arg(fn.unit * std::conj(last_));
                const double span = next - u;
                if (std::fabs(turn) <= MaxTurn || span <= 1e-13 * std::max(std::fabs(u), std::fabs(u1)))
                    break;
                next = u + 0.5 * span;
            }
            if (seekMinima && f.logAbs < before && f.logAbs <= fn.logAbs && f.logAbs < std::log(0.1)) {
                RefineMinimum(uBefore, next, pointAt);
            }
            Visit(fn);
            before = f.logAbs;
            uBefore = u;
            u = next;
            l = ln;
            f = fn;
        }
    }

    [[nodiscard]] double Total() const { return total_; }
    [[nodiscard]] bool Failed() const { return failed_; }
    [[nodiscard]] bool Through() const { return through_; }

private:
    // The least |1 + L| on [a, b]: through -1 when it is below the tolerance.
    template <class PointAt>
    void RefineMinimum(double a, double b, PointAt pointAt) {
        const auto g = [&](double u) {
            ++evaluations_;
            return OnePlus(loop_.AtPoint(pointAt(u))).logAbs;
        };
        if (g(GoldenMinimum(g, a, b)) < std::log(CriticalTolerance)) through_ = true;
    }

    const LoopResponse& loop_;
    double total_ = 0.0;
    Root last_{1.0, 0.0};
    bool started_ = false;
    bool failed_ = false;
    bool through_ = false;
    std::size_t evaluations_ = 0;
};

// ln Σ exp(terms), without overflow.
double LogSumExp(const std::vector<double>& terms) {
    double top = -Infinity;
    for (const double t : terms) top = std::max(top, t);
    if (top == -Infinity) return top;
    double sum = 0.0;
    for (const double t : terms) sum += std::exp(t - top);
    return top + std::log(sum);
}

// ln of the bound Σ|r_j|·R^j / (|lead|·Π (R - |p_i|)) of |r(s)/D(s)| for |s| >= R, R beyond
// every pole (lead is D's leading coefficient, times any extra factor of the caller).
double LogBound(const std::vector<double>& r, double logLead, const std::vector<RootGroup>& poles,
                double radius) {
    std::vector<double> terms;
    const double logR = std::log(radius);
    for (std::size_t j = 0; j < r.size(); ++j) {
        if (r[j] != 0.0) terms.push_back(std::log(std::fabs(r[j])) + static_cast<double>(j) * logR);
    }
    double value = LogSumExp(terms) - logLead;
    for (const RootGroup& p : poles) value -= p.multiplicity * std::log(radius - std::abs(p.value));
    return value;
}

// How the contour is closed beyond the last point jR of the axis (continuous loops).
struct Closure {
    bool possible = false;
    double radius = 0.0;
    int excess = 0;        // deg N - deg D when positive
    Root reference{1, 0};  // the direction f is compared with at jR
};

Closure CloseContour(const Polynomial& n, const Polynomial& d, double delay,
                     const std::vector<RootGroup>& poles, const std::vector<RootGroup>& zeros) {
    Closure c;
    const int m = n.degree;
    const int nd = d.degree;
    const int excess = m - nd;
    const double lead = d.coeff[static_cast<std::size_t>(nd)];
    std::vector<double> r(static_cast<std::size_t>(std::max(m, nd) + 1), 0.0);
    double logLead = std::log(std::fabs(lead));
    double target = 0.0;
    double gain = 0.0;  // c of L ≈ c·p^excess at infinity
    if (excess <= 0) {
        const double atInfinity = excess == 0 ? n.coeff[static_cast<std::size_t>(m)] / lead : 0.0;
        if (!std::isfinite(atInfinity)) return c;
        if (delay != 0.0 && std::fabs(atInfinity) >= 1.0) return c;
        const double fInfinity = 1.0 + atInfinity;
        if (fInfinity == 0.0) return c;
        for (int i = 0; i <= std::max(m, nd); ++i) {
            const double ni = i <= m ? n.coeff[static_cast<std::size_t>(i)] : 0.0;
            const double di = i <= nd ? d.coeff[static_cast<std::size_t>(i)] : 0.0;
            r[static_cast<std::size_t>(i)] = ni - atInfinity * di;
        }
        target = delay != 0.0 ? 0.5 * (1.0 - std::fabs(atInfinity)) : 0.5 * std::fabs(fInfinity);
        c.reference = Root{delay != 0.0 || fInfinity > 0.0 ? 1.0 : -1.0, 0.0};
    } else {
        if (delay != 0.0) return c;
        gain = n.coeff[static_cast<std::size_t>(m)] / lead;
        if (!std::isfinite(gain) || gain == 0.0) return c;
        for (int i = 0; i < m; ++i) {
            const double di = i - excess >= 0 ? d.coeff[static_cast<std::size_t>(i - excess)] : 0.0;
            r[static_cast<std::size_t>(i)] = n.coeff[static_cast<std::size_t>(i)] - gain * di;
        }
        r.resize(static_cast<std::size_t>(m));
        logLead += std::log(std::fabs(gain));
        target = 0.5;
        static const Root powersOfJ[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        c.reference = (gain > 0.0 ? 1.0 : -1.0) * powersOfJ[excess % 4];
        c.excess = excess;
    }
    for (const double ri : r) {
        if (!std::isfinite(ri)) return c;
    }
    double radius = 1.0;
    for (const auto* roots : {&poles, &zeros}) {
        for (const RootGroup& g : *roots) radius = std::max(radius, 2.0 * std::abs(g.value));
    }
    for (int doubling = 0; doubling < 2100 && std::isfinite(radius); ++doubling, radius *= 2.0) {
        double bound = LogBound(r, logLead, poles, radius);
        if (excess > 0) {
            bound -= excess * std::log(radius);
            // |η| + 1/|c·R^e| <= 1/2 keeps 1 + L within half of c·s^e of it.
            const double oneOver = -(std::log(std::fabs(gain)) + excess * std::log(radius));
            if (std::exp(bound) + std::exp(oneOver) <= target) {
                c.possible = true;
                c.radius = radius;
                return c;
            }
        } else if (bound <= std::log(target)) {
            c.possible = true;
            c.radius = radius;
            return c;
        }
    }
    return c;
}

// The poles of L on the contour, one for each ω >= 0 (a conjugate pair is one), sorted by ω.
std::vector<LimitPole> PolesOnContour(const std::vector<RootGroup>& poles, int kind, double period) {
    std::vector<LimitPole> out;
    for (const RootGroup& g : poles) {
        if (std::fabs(LimitDistance(g.value, kind)) > StabilityLimitTolerance) continue;
        double w = 0.0;
        if (kind == DiscreteKind) {
            double angle = std::fabs(std::arg(g.value));
            if (angle <= StabilityLimitTolerance) angle = 0.0;
            if (Pi - angle <= StabilityLimitTolerance) angle = Pi;
            w = angle / period;
        } else {
            w = std::fabs(g.value.imag());
            if (w <= StabilityLimitTolerance * std::abs(g.value)) w = 0.0;
        }
        const bool seen = std::any_of(out.begin(), out.end(), [&](const LimitPole& p) {
            return std::fabs(p.w - w) <= 1e-12 * std::max(p.w, w);
        });
        if (!seen) out.push_back(LimitPole{g.value, w, g.multiplicity});
    }
    std::sort(out.begin(), out.end(), [](const LimitPole& a, const LimitPole& b) { return a.w < b.w; });
    return out;
}

}  // namespace

NyquistFigures NyquistCriterion(const Transfer& t, int kindCode, double period) {
    NyquistFigures figures;
    const int kind = kindCode == DiscreteKind ? DiscreteKind : ContinuousKind;
    const Polynomial n = TrimmedPolynomial(t.numerator);
    const Polynomial d = TrimmedPolynomial(t.denominator);
    const double delay = kind == ContinuousKind ? t.delay : 0.0;
    const int excess = n.degree - d.degree;
    const std::vector<RootGroup> poles = PlaneRoots(d, kind, excess);
    const std::vector<RootGroup> zeros = PlaneRoots(n, kind, -excess);
    const RootCounts counts = CountAgainstLimit(poles, kind);
    if (!counts.computed || !CountAgainstLimit(zeros, kind).computed) return figures;
    figures.openLoopUnstablePoles = counts.unstable;

    const LoopResponse loop(Transfer{n, d, delay}, kind, period);
    if (loop.ZeroNumerator()) {
        figures.encirclements = 0;
        figures.closedLoopUnstablePoles = counts.unstable;
        return figures;
    }
    if (kind == DiscreteKind && d.coeff[0] == 0.0) return figures;  // a pole of L at z = ∞
    if (delay < 0.0) return figures;  // an advance grows without bound on the right half-plane

    Closure closure;
    if (kind == ContinuousKind) {
        closure = CloseContour(n, d, delay, poles, zeros);
        if (!closure.possible) return figures;
    }

    // Where the steps must be fine: near the lightly damped roots of L.
    std::vector<Root> equivalents;
    double smallest = Infinity;
    for (const auto* roots : {&poles, &zeros}) {
        for (const RootGroup& g : *roots) {
            Root e = g.value;
            if (kind == DiscreteKind) {
                if (g.value == Root{}) continue;
                e = std::log(g.value) / period;
            }
            equivalents.push_back(e);
            if (std::abs(e) > 0.0) smallest = std::min(smallest, std::abs(e));
        }
    }
    if (delay > 0.0) smallest = std::min(smallest, 1.0 / delay);
    if (!std::isfinite(smallest)) smallest = 1.0;
    const std::vector<RootWidth> widths = WidthsOf(equivalents);
    const double firstStep = 1e-3 * smallest;
    const double logTurnGain = std::log(0.4);
    const auto axisStep = [&](double w, double logAbsL) {
        if (w == 0.0) return firstStep;
        double step = BaseRatio * w;
        for (const RootWidth& r : widths) step = std::min(step, 0.25 * std::max(r.width, std::fabs(w - r.w)));
        if (delay > 0.0 && !(logAbsL < logTurnGain)) step = std::min(step, 0.25 / delay);
        return step;
    };
    const auto arcStep = [](double, double) { return Pi / 16.0; };

    // The half circles: on the unstable side of each pole of L on the contour, small enough that
    // |L| is large all round them (no root of 1 + L inside), and away from the other roots.
    std::vector<LimitPole> onContour = PolesOnContour(poles, kind, period);
    const auto centre = [&](const LimitPole& p) {
        return kind == DiscreteKind ? std::polar(1.0, p.w * period) : Root{0.0, p.w};
    };
    const auto arcPoint = [&](const LimitPole& p, double phi) {
        const Root c = centre(p);
        const Root offset = p.radius * std::polar(1.0, phi);
        return kind == DiscreteKind ? c * (1.0 + offset) : c + offset;
    };
    for (LimitPole& p : onContour) {
        const Root c = centre(p);
        double nearest = Infinity;
        for (const auto* roots : {&poles, &zeros}) {
            for (const RootGroup& g : *roots) {
                const double distance = std::abs(g.value - c);
                if (distance > 1e-9 * std::max(1.0, std::abs(c))) nearest = std::min(nearest, distance);
            }
        }
        const double scale = kind == DiscreteKind ? 1.0 : (p.w > 0.0 ? p.w : smallest);
        p.radius = std::min(0.01 * nearest, 1e-3 * scale);
        for (int k = 0; k < 12 && loop.AtPoint(arcPoint(p, -Pi / 2.0)).logAbs < std::log(IndentGain); ++k) {
            p.radius /= 10.0;
        }
    }

    const double end = kind == DiscreteKind ? loop.NyquistPulsation() : closure.radius;
    const auto axisPoint = [&](double w) {
        return kind == DiscreteKind
                   ? (w >= loop.NyquistPulsation() ? Root{-1.0, 0.0} : std::polar(1.0, w * period))
                   : Root{0.0, w};
    };
    // In pulsation, the half-width of the gap a half circle of radius r leaves on the contour.
    const auto gap = [&](const LimitPole& p) { return kind == DiscreteKind ? p.radius / period : p.radius; };

    // The whole contour is symmetric: the half for ω < 0 turns arg(1 + L) as much as the half
    // for ω > 0, so the total is the half circles at ω = 0 and at the end (once), plus twice the
    // positive half with its half circles.
    // The step from the end of a half circle to the next point of the axis (the circle, for a
    // discrete loop, where the half circle ends just off it) is counted with the half it joins.
    Winding start(loop);
    Winding half(loop);
    double total = 0.0;
    double from = 0.0;
    std::size_t next = 0;
    if (!onContour.empty() && onContour.front().w == 0.0) {
        const LimitPole& p = onContour.front();
        start.Follow(
            -Pi / 2.0, Pi / 2.0, [&](double phi) { return arcPoint(p, phi); }, arcStep, false);
        total += start.Total();
        half.Visit(OnePlus(loop.AtPoint(arcPoint(p, Pi / 2.0))));
        from = gap(p);
        next = 1;
    }
    bool lastIsEnd = false;
    LimitPole endPole{};
    if (!onContour.empty() && kind == DiscreteKind && onContour.back().w >= end && onContour.size() > next) {
        lastIsEnd = true;
        endPole = onContour.back();
        onContour.pop_back();
    }
    for (; next < onContour.size() && !half.Failed(); ++next) {
        const LimitPole& p = onContour[next];
        half.Follow(from, p.w - gap(p), axisPoint, axisStep, true);
        half.Follow(
            -Pi / 2.0, Pi / 2.0, [&](double phi) { return arcPoint(p, phi); }, arcStep, false);
        from = p.w + gap(p);
    }
    const double last = lastIsEnd ? end - gap(endPole) : end;
    if (!half.Failed()) half.Follow(from, last, axisPoint, axisStep, true);
    if (start.Failed() || half.Failed()) return figures;
    figures.throughCriticalPoint = start.Through() || half.Through();
    total += 2.0 * half.Total();

    if (lastIsEnd) {
        // The half circle round z = -1, once, and the step onto it from each half.
        Winding finish(loop);
        finish.Visit(OnePlus(loop.AtPoint(axisPoint(last))));
        finish.Visit(OnePlus(loop.AtPoint(arcPoint(endPole, -Pi / 2.0))));
        const double join = finish.Total();
        finish.Follow(
            -Pi / 2.0, Pi / 2.0, [&](double phi) { return arcPoint(endPole, phi); }, arcStep, false);
        if (finish.Failed()) return figures;
        total += finish.Total() + join;
    } else if (kind == ContinuousKind) {
        // From jR round the right half-plane to -jR, 1 + L stays within half of its reference
        // c·s^e (e = 0 for a proper loop), so its argument changes by that of c·s^e plus twice
        // the gap at jR.
        const Polar f = OnePlus(loop.AtPoint(Root{0.0, closure.radius}));
        total += -closure.excess * Pi - 2.0 * std::arg(f.unit * std::conj(closure.reference));
    }
    if (figures.throughCriticalPoint) return figures;

    const double turns = -total / (2.0 * Pi);
    const double rounded = std::round(turns);
    if (!(std::fabs(turns - rounded) < 0.05) || std::fabs(rounded) > 1e6) return figures;
    const int encirclements = static_cast<int>(rounded);
    if (encirclements + counts.unstable < 0) return figures;
    figures.encirclements = encirclements;
    figures.closedLoopUnstablePoles = encirclements + counts.unstable;
    return figures;
}

}  // namespace qor
