// The sampled loop against a simulation written here from first principles: each plant's
// response to a held input in closed form, the controller's difference equation, the delay's
// whole periods and fraction; the samples also against the discrete closed loop of the hold
// equivalent (the modified z-transform for a delay); the step figures against dense searches.
#include <cmath>
#include <complex>
#include <functional>
#include <optional>
#include <vector>

#include "responses/SampledLoop.h"
#include "tests/support/Polynomials.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::Tf;

// The plants of the cases, each with its state under a held input v in closed form.
enum class Family { FirstOrder, IntegratorAndPole, Oscillator, WithDirectTerm };

struct Plant {
    Family family;
    double a = 1.0;  // pole -a (first order, direct term), or ω (oscillator)
    double b = 0.0;  // zero -b (direct term), or ζ (oscillator)
    double delay = 0.0;

    // K/(p + a) with K = 1; 1/(p(p + 1)); ω²/(p² + 2ζωp + ω²); (p + b)/(p + a).
    Transfer TransferFunction() const {
        switch (family) {
            case Family::FirstOrder: return Tf({1}, {a, 1}, delay);
            case Family::IntegratorAndPole: return Tf({1}, {0, 1, 1}, delay);
            case Family::Oscillator: return Tf({a * a}, {a * a, 2 * b * a, 1}, delay);
            case Family::WithDirectTerm: return Tf({b, 1}, {a, 1}, delay);
        }
        return {};
    }
};

// y and y' (first order: y, or the state of (b - a)/(p + a) when there is a direct term).
struct State {
    double x1 = 0.0;
    double x2 = 0.0;
};

State Propagate(const Plant& g, State s, double v, double t) {
    switch (g.family) {
        case Family::FirstOrder: {
            const double rest = v / g.a;
            return {rest + (s.x1 - rest) * std::exp(-g.a * t), 0.0};
        }
        case Family::IntegratorAndPole: {
            const double e = std::exp(-t);
            return {s.x1 + v * t + (s.x2 - v) * (1.0 - e), v + (s.x2 - v) * e};
        }
        case Family::Oscillator: {
            const double w = g.a;
            const double sigma = g.b * w;
            const double wd = w * std::sqrt(1.0 - g.b * g.b);
            const double e0 = s.x1 - v;
            const double v0 = s.x2;
            const double decay = std::exp(-sigma * t);
            const double c = std::cos(wd * t);
            const double sn = std::sin(wd * t);
            return {v + decay * (e0 * c + (v0 + sigma * e0) / wd * sn),
                    decay * (v0 * c - (sigma * v0 + w * w * e0) / wd * sn)};
        }
        case Family::WithDirectTerm: {
            const double rest = (g.b - g.a) * v / g.a;
            return {rest + (s.x1 - rest) * std::exp(-g.a * t), 0.0};
        }
    }
    return s;
}

double Output(const Plant& g, State s, double v) {
    return g.family == Family::WithDirectTerm ? s.x1 + v : s.x1;
}

// The loop simulated sample by sample: d0·u_k = Σ n_i·e_(k-i) − Σ_(i>=1) d_i·u_(k-i), the plant
// input u(t − τ) held, τ = (whole + fraction)·T.
struct Reference {
    Plant plant;
    Transfer controller;
    double period;
    std::vector<double> samples;
    std::vector<double> controls;
    std::vector<State> states;  // at each kT
    long whole = 0;
    double fraction = 0.0;

    double Control(long j) const {
        return j >= 0 && j < static_cast<long>(controls.size()) ? controls[static_cast<std::size_t>(j)] : 0.0;
    }

    Reference(const Plant& g, const Transfer& c, double t, int count) : plant(g), controller(c), period(t) {
        const double ratio = g.delay / t;
        whole = std::lround(std::floor(ratio + 1e-12));
        fraction = ratio - static_cast<double>(whole);
        if (fraction < 1e-12) fraction = 0.0;
        std::vector<double> errors;
        const Polynomial& n = c.numerator;
        const Polynomial& d = c.denominator;
        State x;
        for (int k = 0; k < count; ++k) {
            states.push_back(x);
            // u_k = free + n0/d0·e_k, `free` from the past only.
            double free = 0.0;
            for (int i = 1; i <= n.degree; ++i) {
                if (k - i >= 0) free += n.coeff[i] * errors[static_cast<std::size_t>(k - i)];
            }
            for (int i = 1; i <= d.degree; ++i) free -= d.coeff[i] * Control(k - i);
            free /= d.coeff[0];
            const double lead = n.coeff[0] / d.coeff[0];
            const double vEarly = Control(k - whole - 1);
            double y = 0.0;
            if (g.family == Family::WithDirectTerm && whole == 0 && fraction == 0.0) {
                y = (x.x1 + free + lead) / (1.0 + lead);  // y = x1 + u, u = free + lead·(1 - y)
            } else {
                y = Output(g, x, fraction > 0.0 ? vEarly : Control(k - whole));
            }
            const double e = 1.0 - y;
            errors.push_back(e);
            controls.push_back(free + lead * e);
            samples.push_back(y);
            const double vLate = Control(k - whole);
            x = Propagate(g, Propagate(g, x, vEarly, fraction * t), vLate, (1.0 - fraction) * t);
        }
    }

    // y(t) for 0 <= t within the simulated periods; at a sample instant, the sample.
    double At(double time) const {
        const auto k = static_cast<long>(std::floor(time / period + 1e-12));
        if (std::fabs(time - static_cast<double>(k) * period) <= 1e-12 * period) {
            return samples[static_cast<std::size_t>(k)];
        }
        const double offset = time - static_cast<double>(k) * period;
        const double vEarly = Control(k - whole - 1);
        const double vLate = Control(k - whole);
        State x = states[static_cast<std::size_t>(k)];
        const double split = fraction * period;
        if (offset <= split) return Output(plant, Propagate(plant, x, vEarly, offset), vEarly);
        x = Propagate(plant, x, vEarly, split);
        return Output(plant, Propagate(plant, x, vLate, offset - split), vLate);
    }
};

// Bisection of f between a and b, where it changes sign.
double Bisect(const std::function<double(double)>& f, double a, double b) {
    double fa = f(a);
    for (int i = 0; i < 200 && b - a > 1e-14 * std::max(1.0, b); ++i) {
        const double m = 0.5 * (a + b);
        const double fm = f(m);
        if ((fm > 0.0) == (fa > 0.0)) {
            a = m;
            fa = fm;
        } else {
            b = m;
        }
    }
    return 0.5 * (a + b);
}

// The figures of y(t) by a dense scan of the closed form and a bisection or ternary search.
struct DenseFigures {
    std::optional<double> rise;
    double peak = 0.0;
    double peakTime = 0.0;
    std::optional<double> settling2;
    std::optional<double> settling5;
};

DenseFigures Dense(const Reference& r, double finalValue, double duration) {
    const auto f = [&](double t) { return r.At(t) / finalValue; };
    const double dt = r.period / 2000.0;
    const int count = static_cast<int>(std::floor(duration / dt));
    DenseFigures out;
    const auto first = [&](double level) -> std::optional<double> {
        if (f(0.0) >= level) return 0.0;
        for (int i = 1; i <= count; ++i) {
            if (f(i * dt) >= level)
                return Bisect([&](double t) { return f(t) - level; }, (i - 1) * dt, i * dt);
        }
        return std::nullopt;
    };
    const auto t10 = first(0.1);
    const auto t90 = first(0.9);
    if (t10 && t90) out.rise = *t90 - *t10;
    int top = 0;
    for (int i = 1; i <= count; ++i) {
        if (f(i * dt) > f(top * dt)) top = i;
    }
    double lo = std::max(0.0, (top - 1) * dt);
    double hi = std::min(duration, (top + 1) * dt);
    for (int i = 0; i < 200; ++i) {
        const double m1 = lo + (hi - lo) / 3.0;
        const double m2 = hi - (hi - lo) / 3.0;
        if (f(m1) < f(m2)) {
            lo = m1;
        } else {
            hi = m2;
        }
    }
    out.peakTime = 0.5 * (lo + hi);
    out.peak = f(out.peakTime) * finalValue;
    const auto settling = [&](double band) -> std::optional<double> {
        for (int i = count; i >= 0; --i) {
            const double gap = f(i * dt) - 1.0;
            if (std::fabs(gap) <= band) continue;
            if (i == count) return std::nullopt;
            const double level = gap > 0.0 ? 1.0 + band : 1.0 - band;
            return Bisect([&](double t) { return f(t) - level; }, i * dt, (i + 1) * dt);
        }
        return 0.0;
    };
    out.settling2 = settling(0.02);
    out.settling5 = settling(0.05);
    return out;
}

struct Case {
    const char* name;
    Plant plant;
    Transfer controller;  // in z^-1
    double period;
    double duration;
    double finalValue;  // of the closed loop, worked out by hand
};

const Case Cases[] = {
    // 1/(p(p+1)) under C = 1, T = 1 s: the samples overshoot to 1.399576, y(t) to about 1.4485.
    {"integrator and pole", {Family::IntegratorAndPole}, Tf({1}, {1}), 1.0, 12.0, 1.0},
    // e^(-1.3p)/(p+1): two whole periods and 0.6 of one, under a proportional controller.
    {"delay of 2.6 periods", {Family::FirstOrder, 1.0, 0.0, 1.3}, Tf({0.4}, {1}), 0.5, 15.0, 0.4 / 1.4},
    // A PI controller on a first order: an integrator in the loop.
    {"PI on a first order", {Family::FirstOrder, 1.0}, Tf({0.4, -0.1}, {1, -1}), 0.5, 20.0, 1.0},
    // A lightly damped plant (ζ = 0.1) with a delay of 0.4 periods under a lead controller.
    {"lead on a lightly damped plant",
     {Family::Oscillator, 2.0, 0.1, 0.1},
     Tf({0.8, -0.6}, {1, -0.3}),
     0.25,
     15.0,
     0.2 / 0.7 / (1.0 + 0.2 / 0.7)},
    // (p+2)/(p+1) has a direct term: y(kT) and u(kT) solve the algebraic loop.
    {"direct term", {Family::WithDirectTerm, 1.0, 2.0}, Tf({0.5}, {1}), 1.0, 10.0, 0.5},
};

class SampledLoopTest : public test::QorTest {};

TEST_F(SampledLoopTest, TraceAndSamplesMatchTheClosedFormSimulation) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        SampledLoop loop;
        ASSERT_EQ(SimulateSampledLoop(c.plant.TransferFunction(), c.controller, c.period, c.duration, loop),
                  "");
        const int count = static_cast<int>(std::lround(c.duration / c.period)) + 1;
        const Reference r(c.plant, c.controller, c.period, count);
        ASSERT_EQ(loop.samples.size(), static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k) {
            EXPECT_NEAR(loop.sampleTimes[k], k * c.period, 1e-12);
            EXPECT_NEAR(loop.samples[k], r.samples[k], 1e-9) << "sample " << k;
            EXPECT_NEAR(loop.controls[k], r.controls[k], 1e-9) << "control " << k;
        }
        // Every point of the trace, the held control beside it, the samples flagged.
        ASSERT_EQ(loop.t.size(), loop.y.size());
        EXPECT_EQ(loop.t.front(), 0.0);
        EXPECT_NEAR(loop.t.back(), c.duration, 1e-12);
        int flagged = 0;
        for (std::size_t i = 0; i < loop.t.size(); ++i) {
            if (i > 0) {
                ASSERT_GT(loop.t[i], loop.t[i - 1]);
            }
            EXPECT_NEAR(loop.y[i], r.At(loop.t[i]), 1e-9) << "t = " << loop.t[i];
            const auto k = static_cast<std::size_t>(std::floor(loop.t[i] / c.period + 1e-9));
            EXPECT_EQ(loop.u[i], loop.controls[std::min(k, loop.controls.size() - 1)]);
            if (loop.sample[i] != 0) {
                EXPECT_NEAR(loop.t[i], flagged * c.period, 1e-12);
                ++flagged;
            }
        }
        EXPECT_EQ(flagged, count);
        EXPECT_GE(loop.subSteps, 16);
        EXPECT_EQ(loop.stability, Stability::Stable);
    }
}

// Samples from the discrete closed loop of the hold equivalent, worked out in z: for 1/(p(p+1)),
// Gd = (e^-T·q + (1 − 2e^-T)·q²)/((1 − q)(1 − e^-T·q)) with T = 1; for e^(-τp)/(p+1),
// τ = (d + f)T, the modified z-transform q^d·((1 − e^-(1-f)T)·q + (e^-(1-f)T − e^-T)·q²)/(1 − e^-T·q).
TEST_F(SampledLoopTest, SamplesAreTheDiscreteClosedLoopOfTheHoldEquivalent) {
    struct HoldCase {
        const char* name;
        Transfer plant;
        double k;  // C = k
        double period;
        std::vector<double> num;  // Gd in q
        std::vector<double> den;
    };
    const double e1 = std::exp(-1.0);
    const double e05 = std::exp(-0.5);
    const double eFrac = std::exp(-(1.0 - 0.6) * 0.5);
    const HoldCase cases[] = {
        {"1/(p(p+1))", Tf({1}, {0, 1, 1}), 1.0, 1.0, {0, e1, 1 - 2 * e1}, {1, -(1 + e1), e1}},
        {"e^(-1.3p)/(p+1)", Tf({1}, {1, 1}, 1.3), 0.4, 0.5, {0, 0, 0, 1 - eFrac, eFrac - e05}, {1, -e05}},
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        SampledLoop loop;
        ASSERT_EQ(SimulateSampledLoop(c.plant, Tf({c.k}, {1}), c.period, 40 * c.period, loop), "");
        // y_k = Gd(u)_k, u_k = k·(1 − y_k); Gd strictly causal, so y_k comes from the past.
        std::vector<double> y;
        std::vector<double> u;
        for (std::size_t k = 0; k < loop.samples.size(); ++k) {
            double sum = 0.0;
            for (std::size_t i = 1; i < c.num.size(); ++i) {
                if (k >= i) sum += c.num[i] * u[k - i];
            }
            for (std::size_t i = 1; i < c.den.size(); ++i) {
                if (k >= i) sum -= c.den[i] * y[k - i];
            }
            y.push_back(sum);
            u.push_back(c.k * (1.0 - sum));
            EXPECT_NEAR(loop.samples[k], sum, 1e-9) << "sample " << k;
        }
    }
    // The samples the example gives, and the overshoot between them that the samples hide.
    SampledLoop loop;
    ASSERT_EQ(SimulateSampledLoop(Tf({1}, {0, 1, 1}), Tf({1}, {1}), 1.0, 6.0, loop), "");
    const double expected[] = {0, 0.367879, 1.000000, 1.399576, 1.399576, 1.146996, 0.894415};
    ASSERT_EQ(loop.samples.size(), std::size(expected));
    for (std::size_t k = 0; k < std::size(expected); ++k) EXPECT_NEAR(loop.samples[k], expected[k], 5e-7);
    ASSERT_TRUE(loop.continuousStep.peakValue && loop.continuousStep.peakTime);
    EXPECT_NEAR(*loop.continuousStep.peakValue, 1.4485, 5e-4);
    EXPECT_NEAR(*loop.continuousStep.peakTime, 3.5, 0.1);
    EXPECT_NEAR(*loop.sampledStep.peakValue, 1.399576, 5e-7);
    EXPECT_TRUE(*loop.sampledStep.peakTime == 3.0 || *loop.sampledStep.peakTime == 4.0);  // equal to 7 digits
}

TEST_F(SampledLoopTest, StepFiguresMatchDenseSearchesAndTheSampleRules) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        SampledLoop loop;
        ASSERT_EQ(SimulateSampledLoop(c.plant.TransferFunction(), c.controller, c.period, c.duration, loop),
                  "");
        const int count = static_cast<int>(std::lround(c.duration / c.period)) + 1;
        const Reference r(c.plant, c.controller, c.period, count);
        const DenseFigures dense = Dense(r, c.finalValue, c.duration);
        const StepFigures& s = loop.continuousStep;
        EXPECT_EQ(s.note, "");
        ASSERT_TRUE(s.finalValue);
        EXPECT_NEAR(*s.finalValue, c.finalValue, 1e-12);
        ASSERT_EQ(s.riseTime.has_value(), dense.rise.has_value());
        if (dense.rise) {
            EXPECT_NEAR(*s.riseTime, *dense.rise, 1e-7);
        }
        ASSERT_TRUE(s.peakValue && s.peakTime);
        EXPECT_NEAR(*s.peakValue, dense.peak, 1e-9);
        EXPECT_NEAR(*s.peakTime, dense.peakTime, 1e-5);
        EXPECT_NEAR(*s.overshootPercent, (dense.peak / c.finalValue - 1.0) * 100.0, 1e-7);
        ASSERT_EQ(s.settlingTime2.has_value(), dense.settling2.has_value());
        if (dense.settling2) {
            EXPECT_NEAR(*s.settlingTime2, *dense.settling2, 1e-7);
        }
        ASSERT_EQ(s.settlingTime5.has_value(), dense.settling5.has_value());
        if (dense.settling5) {
            EXPECT_NEAR(*s.settlingTime5, *dense.settling5, 1e-7);
        }

        // The samples: the first reaching each level, the largest, the one after the last
        // outside each band.
        const StepFigures& d = loop.sampledStep;
        std::vector<double> v;
        for (const double y : r.samples) v.push_back(y / c.finalValue);
        const auto first = [&](double level) {
            std::size_t k = 0;
            while (v[k] < level) ++k;
            return static_cast<double>(k) * c.period;
        };
        EXPECT_NEAR(*d.riseTime, first(0.9) - first(0.1), 1e-12);
        std::size_t top = 0;
        for (std::size_t k = 1; k < v.size(); ++k) {
            if (v[k] > v[top]) top = k;
        }
        if (v[top] > 1.0 + 1e-9) {
            ASSERT_TRUE(d.peakValue && d.peakTime);
            EXPECT_NEAR(*d.peakValue, r.samples[top], 1e-9);
            // At a sample as high as the highest (two may be equal to rounding).
            const auto atPeak = static_cast<std::size_t>(std::lround(*d.peakTime / c.period));
            EXPECT_NEAR(*d.peakTime, static_cast<double>(atPeak) * c.period, 1e-12);
            EXPECT_NEAR(r.samples[atPeak], r.samples[top], 1e-12);
        } else {
            EXPECT_FALSE(d.peakValue.has_value());
            EXPECT_EQ(*d.overshootPercent, 0.0);
        }
        for (const auto& [band, figure] :
             {std::pair{0.02, d.settlingTime2}, std::pair{0.05, d.settlingTime5}}) {
            std::optional<std::size_t> last;
            for (std::size_t k = 0; k < v.size(); ++k) {
                if (std::fabs(v[k] - 1.0) > band) last = k;
            }
            if (last && *last + 1 == v.size()) {
                EXPECT_FALSE(figure.has_value()) << band;
            } else {
                ASSERT_TRUE(figure.has_value()) << band;
                EXPECT_NEAR(*figure, last ? static_cast<double>(*last + 1) * c.period : 0.0, 1e-12) << band;
            }
        }
        // Between the samples the output goes higher than any sample.
        EXPECT_GE(*s.peakValue, d.peakValue.value_or(c.finalValue));
    }
}

TEST_F(SampledLoopTest, UnstableAndLimitLoopsHaveNoFigures) {
    struct Figureless {
        const char* name;
        Transfer plant;
        Transfer controller;
        Stability stability;
        const char* note;
    };
    // 1/(p(p+1)), C = 3, T = 1: z² − (1 − 2/e)z + 3 − 5/e, |z|² = 3 − 5/e > 1. A pure integrator
    // under an integrating controller of no gain but the pole: (1 − z^-1) cancels nothing, the
    // closed loop keeps z = 1.
    const Figureless cases[] = {
        {"gain 3", Tf({1}, {0, 1, 1}), Tf({3}, {1}), Stability::Unstable, "divergente (syst\xE8me instable)"},
        {"integrator, no feedback", Tf({1}, {0, 1}), Tf({0}, {1}), Stability::Limit,
         "sans valeur finale (p\xF4les \xE0 la limite de stabilit\xE9)"},
    };
    for (const Figureless& c : cases) {
        SCOPED_TRACE(c.name);
        SampledLoop loop;
        ASSERT_EQ(SimulateSampledLoop(c.plant, c.controller, 1.0, 30.0, loop), "");
        EXPECT_EQ(loop.stability, c.stability);
        for (const StepFigures* s : {&loop.continuousStep, &loop.sampledStep}) {
            EXPECT_EQ(s->note, c.note);
            EXPECT_FALSE(s->finalValue || s->riseTime || s->peakValue || s->settlingTime2);
        }
        EXPECT_EQ(loop.samples.size(), 31u);  // still simulated
    }
    // A long unstable run stops where the output passes 1e100 instead of overflowing.
    SampledLoop loop;
    ASSERT_EQ(SimulateSampledLoop(Tf({1}, {0, 1, 1}), Tf({3}, {1}), 1.0, 19000.0, loop), "");
    EXPECT_LT(loop.samples.size(), 19001u);
    EXPECT_TRUE(std::isfinite(loop.y.back()));
}

TEST_F(SampledLoopTest, RefusesWhatCannotBeSimulated) {
    struct Refusal {
        const char* name;
        Transfer plant;
        Transfer controller;
        double period;
        double duration;
        const char* message;
    };
    const Refusal cases[] = {
        {"zero period", Tf({1}, {1, 1}), Tf({1}, {1}), 0.0, 1.0,
         "P\xE9riode d'\xE9"
         "chantillonnage incorrecte"},
        {"NaN period", Tf({1}, {1, 1}), Tf({1}, {1}), std::nan(""), 1.0,
         "P\xE9riode d'\xE9"
         "chantillonnage incorrecte"},
        {"negative duration", Tf({1}, {1, 1}), Tf({1}, {1}), 1.0, -1.0,
         "Dur\xE9"
         "e incorrecte"},
        {"20001 periods", Tf({1}, {1, 1}), Tf({1}, {1}), 0.1, 2000.15,
         "Dur\xE9"
         "e trop longue : au plus 20000 p\xE9riodes"},
        {"negative delay", Tf({1}, {1, 1}, -0.5), Tf({1}, {1}), 1.0, 5.0,
         "Retard du proc\xE9"
         "d\xE9 n\xE9gatif ou incorrect"},
        {"improper plant", Tf({0, 0, 1}, {1, 1}), Tf({1}, {1}), 1.0, 5.0,
         "Proc\xE9"
         "d\xE9 impropre : la sortie contient des impulsions de Dirac"},
        {"zero denominator", Tf({1}, {0, 0}), Tf({1}, {1}), 1.0, 5.0,
         "Proc\xE9"
         "d\xE9 impropre : la sortie contient des impulsions de Dirac"},
        {"controller needs e(k+1)", Tf({1}, {1, 1}), Tf({1}, {0, 1}), 1.0, 5.0, "Correcteur non causal"},
        {"algebraic loop 1 + D.c0 = 0", Tf({2, 1}, {1, 1}), Tf({-1}, {1}), 1.0, 5.0,
         "Boucle mal pos\xE9"
         "e : 1 + D.c0 = 0"},
        {"hold equivalent beyond degree 50", Tf({1}, {1, 1}, 60.0), Tf({1}, {1}), 1.0, 100.0,
         "Boucle au-del\xE0 du degr\xE9 50"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        SampledLoop loop;
        loop.period = 42.0;
        EXPECT_EQ(SimulateSampledLoop(c.plant, c.controller, c.period, c.duration, loop), c.message);
        EXPECT_EQ(loop.period, 42.0);  // left as it was
    }
    // 20000 periods is the limit itself; a controller whose numerator and denominator share z^-1
    // is causal once it is divided out.
    SampledLoop loop;
    EXPECT_EQ(SimulateSampledLoop(Tf({1}, {1, 1}), Tf({1}, {1}), 0.1, 2000.0, loop), "");
    EXPECT_EQ(loop.samples.size(), 20001u);
    EXPECT_EQ(SimulateSampledLoop(Tf({1}, {1, 1}), Tf({0, 0.5}, {0, 1}), 0.1, 1.0, loop), "");
    EXPECT_NEAR(loop.controls[0], 0.5, 1e-15);
}

// The trace follows the delay's split: a point where the held input changes inside each period,
// and enough points per period for the plant's fastest pole.
TEST_F(SampledLoopTest, SubStepsFollowTheDelayAndTheFastestPole) {
    SampledLoop slow;
    ASSERT_EQ(SimulateSampledLoop(Tf({1}, {1, 1}, 0.25), Tf({0.5}, {1}), 1.0, 3.0, slow), "");
    EXPECT_EQ(slow.subSteps, 16);
    bool split = false;
    for (const double t : slow.t) split = split || std::fabs(t - 1.25) < 1e-12;
    EXPECT_TRUE(split);
    SampledLoop fast;
    ASSERT_EQ(SimulateSampledLoop(Tf({50}, {50, 1}), Tf({0.5}, {1}), 1.0, 3.0, fast), "");
    EXPECT_EQ(fast.subSteps, 200);  // 4 per unit of ω·T = 50
}

}  // namespace
}  // namespace qor
