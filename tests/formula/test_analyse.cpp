// The analysis of a formula against the figures of the textbook formulas.
#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>

#include "core/Text.h"
#include "formula/AnalyseTransfer.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using std::numbers::pi;
using test::Cp;

// Crossings are refined to full precision; a little is left for the phase of a degree-3 loop.
constexpr double MarginRelTol = 1e-10;
// Step figures come from the exact exponential of a realisation, refined between samples.
constexpr double StepRelTol = 1e-7;

double Deg(double radians) {
    return radians * 180.0 / pi;
}
double Db(double ratio) {
    return 20.0 * std::log10(ratio);
}

class AnalyseTest : public test::QorTest {
protected:
    // Its tests compile formulas, which leaves the kind and period of the last one.
    void TearDown() override {
        ResetCompilationState();
        test::QorTest::TearDown();
    }
    // Runs the lines, then sets the slot of `name` to `delay` (continuous) or `period` (discrete).
    void Define(const std::vector<std::string>& lines) { ASSERT_EQ(ExecuteScript(lines).failedLine, 0); }
    LoopAnalysis Analyse(const char* formula) {
        const AnalysisOutcome outcome = AnalyseTransfer(formula);
        EXPECT_EQ(outcome.message, "") << formula;
        EXPECT_FALSE(outcome.lines.empty());
        return outcome.analysis;
    }
};

// What each loop's figures should be; NaN: the figure must be absent.
struct MarginCase {
    const char* what;
    std::vector<std::string> script;  // defines L
    double delay;                     // set on L (continuous) when not 0
    double period;                    // set on L (discrete) when not 0
    double gainMarginDb, phaseCrossover, phaseMarginDeg, gainCrossover, delayMargin;
    Stability stability;
    int unstablePoles, integrators;
    double staticGain;
    Stability closedLoop;  // under unity negative feedback
    int closedLoopUnstablePoles;
};

// x where f(x) = 0, by Newton's method from x0 with a numerical slope.
template <class F>
double Newton(F f, double x) {
    for (int i = 0; i < 100; ++i) {
        const double h = 1e-7 * std::max(1.0, std::fabs(x));
        const double step = f(x) / ((f(x + h) - f(x - h)) / (2 * h));
        x -= step;
        if (std::fabs(step) <= 1e-15 * std::fabs(x)) break;
    }
    return x;
}

TEST_F(AnalyseTest, OpenLoopMarginsAsTheTextbookGivesThem) {
    const double nan = std::nan("");
    // 10/(p²+2p): ω⁴ + 4ω² = 100.
    const double wDefault = std::sqrt(std::sqrt(104.0) - 2.0);
    // K/(p(p+1)(p+2)) with K = 2: -180° at ω = √2 where |L| = K/6; |L| = 1 where x = ω²
    // solves x³ + 5x² + 4x = 4.
    double x = 0.5;
    for (int i = 0; i < 50; ++i) x -= (((x + 5.0) * x + 4.0) * x - 4.0) / ((3.0 * x + 10.0) * x + 4.0);
    const double wThird = std::sqrt(x);
    const double pmThird = 90.0 - Deg(std::atan(wThird) + std::atan(wThird / 2.0));
    // e^(-0.5p)/p: |L| = 1 at ω = 1, phase -90° - 0.5 rad; -180° at ω = π.
    // 0.5·z^-1/(1 - z^-1), T = 0.1: |L| = 0.25/sin(ωT/2); -180° at the Nyquist pulsation.
    const double wDiscrete = 2.0 * std::asin(0.25) / 0.1;
    // 2/(p - 1): |L| = 1 at ω = √3, phase -180° + 60°.
    // 10/(p(p+2)(p+5)): -180° at ω² = 10 where |L| = 10/(√10·√14·√35); |L| = 1 where x = ω²
    // solves x(x + 4)(x + 25) = 100. 100/(...) the same loop ten times higher: its closed loop
    // p³ + 7p² + 10p + 100 has two poles in the right half-plane.
    const auto magnitude = [](double k, double w) { return k / (w * std::sqrt((w * w + 4) * (w * w + 25))); };
    const double w10 = std::sqrt(Newton([](double y) { return y * (y + 4) * (y + 25) - 100; }, 1.0));
    const double pm10 = 90.0 - Deg(std::atan(w10 / 2) + std::atan(w10 / 5));
    const double w100 = std::sqrt(Newton([](double y) { return y * (y + 4) * (y + 25) - 10000; }, 10.0));
    const double pm100 = 90.0 - Deg(std::atan(w100 / 2) + std::atan(w100 / 5));
    // 1/((p+1)(p+2)(p²+0.2p+1)): its resonance lifts |L| above 1 around ω = 1.
    const auto flexible = [](double w) {
        return 1.0 / std::sqrt((1 + w * w) * (4 + w * w) * ((1 - w * w) * (1 - w * w) + 0.04 * w * w));
    };
    const auto flexiblePhase = [](double w) {
        return -std::atan(w) - std::atan(w / 2) - std::atan2(0.2 * w, 1 - w * w);
    };
    const double wf180 = Newton([&](double w) { return flexiblePhase(w) + pi; }, 1.03);
    const double wf2 = Newton([&](double w) { return std::log(flexible(w)); }, 1.09);
    // 2e^(-τp)/(p + 1): |L| = 1 at ω = √3 whatever τ, phase -60° - τ√3; -180° where
    // atan ω + τω = π. Delay margin (2π/3)/√3 - τ while it is positive.
    const double w3 = std::sqrt(3.0);
    const auto delayedCrossover = [](double tau) {
        return Newton([tau](double w) { return std::atan(w) + tau * w - pi; }, 2.0);
    };
    const double wd11 = delayedCrossover(1.1);
    const double wd13 = delayedCrossover(1.3);
    const MarginCase cases[] = {
        {"default loop C*G",
         {"G=1/p/(p+2)", "C=10", "L=C*G"},
         0,
         0,
         nan,
         nan,
         90.0 - Deg(std::atan(wDefault / 2.0)),
         wDefault,
         Deg(pi / 2.0 - std::atan(wDefault / 2.0)) / 180.0 * pi / wDefault,
         Stability::Limit,
         0,
         1,
         nan,
         Stability::Stable,
         0},
        {"third order",
         {"L=2/(p*(p+1)*(p+2))"},
         0,
         0,
         Db(3.0),
         std::sqrt(2.0),
         pmThird,
         wThird,
         pmThird / 180.0 * pi / wThird,
         Stability::Limit,
         0,
         1,
         nan,
         Stability::Stable,
         0},
        {"pure delay",
         {"L=1/p"},
         0.5,
         0,
         Db(pi),
         pi,
         Deg(pi / 2.0 - 0.5),
         1.0,
         pi / 2.0 - 0.5,
         Stability::Limit,
         0,
         1,
         nan,
         Stability::Stable,
         0},
        {"discrete",
         {"L=0.5/(z-1)"},
         0,
         0.1,
         Db(4.0),
         pi / 0.1,
         90.0 - Deg(std::asin(0.25)),
         wDiscrete,
         (pi / 2.0 - std::asin(0.25)) / wDiscrete,
         Stability::Limit,
         0,
         1,
         nan,
         Stability::Stable,
         0},
        {"unstable open loop",
         {"L=2/(p-1)"},
         0,
         0,
         nan,
         nan,
         60.0,
         std::sqrt(3.0),
         (pi / 3.0) / std::sqrt(3.0),
         Stability::Unstable,
         1,
         0,
         -2.0,
         Stability::Stable,
         0},
        {"pure integrator",
         {"L=1/p"},
         0,
         0,
         nan,
         nan,
         90.0,
         1.0,
         pi / 2.0,
         Stability::Limit,
         0,
         1,
         nan,
         Stability::Stable,
         0},
        {"all-pass, |L| = 1 everywhere",
         {"L=(1-p)/(1+p)"},
         0,
         0,
         nan,
         nan,
         nan,
         nan,
         nan,
         Stability::Stable,
         0,
         0,
         1.0,
         // 1 + L = 2/(1 + p): the closed loop (1 - p)/2 is improper.
         Stability::Unstable,
         0},
        {"stable closed loop",
         {"L=10/(p*(p+2)*(p+5))"},
         0,
         0,
         -Db(magnitude(10, std::sqrt(10.0))),
         std::sqrt(10.0),
         pm10,
         w10,
         pm10 / 180.0 * pi / w10,
         Stability::Limit,
         0,
         1,
         nan,
         Stability::Stable,
         0},
        // The closed loop unstable: the margins stay, negative, and no delay margin.
        {"gain raised too far",
         {"L=100/(p*(p+2)*(p+5))"},
         0,
         0,
         -Db(magnitude(100, std::sqrt(10.0))),
         std::sqrt(10.0),
         pm100,
         w100,
         nan,
         Stability::Limit,
         0,
         1,
         nan,
         Stability::Unstable,
         2},
        {"resonance above 0 dB",
         {"L=1/((p+1)*(p+2)*(p*p+0.2*p+1))"},
         0,
         0,
         -Db(flexible(wf180)),
         wf180,
         Deg(pi + flexiblePhase(wf2)),
         wf2,
         nan,
         Stability::Stable,
         0,
         0,
         0.5,
         Stability::Unstable,
         2},
        {"delayed first order, no delay",
         {"L=2/(p+1)"},
         0,
         0,
         nan,
         nan,
         120.0,
         w3,
         (2 * pi / 3) / w3,
         Stability::Stable,
         0,
         0,
         2.0,
         Stability::Stable,
         0},
        {"delayed first order, stable",
         {"L=2/(p+1)"},
         1.1,
         0,
         -Db(2 / std::sqrt(1 + wd11 * wd11)),
         wd11,
         120.0 - Deg(1.1 * w3),
         w3,
         (2 * pi / 3) / w3 - 1.1,
         Stability::Stable,
         0,
         0,
         2.0,
         Stability::Stable,
         0},
        {"delayed first order, unstable",
         {"L=2/(p+1)"},
         1.3,
         0,
         -Db(2 / std::sqrt(1 + wd13 * wd13)),
         wd13,
         120.0 - Deg(1.3 * w3),
         w3,
         nan,
         Stability::Stable,
         0,
         0,
         2.0,
         Stability::Unstable,
         2},
        // 3z^-1/(1 - z^-1), |L| = 1.5/sin(ωT/2) >= 1.5: no gain crossover, -1.5 at the Nyquist
        // pulsation; the closed loop 1 + 2z^-1 has its pole at z = -2.
        {"discrete closed loop off the circle",
         {"L=3/(z-1)"},
         0,
         1,
         -Db(1.5),
         pi,
         nan,
         nan,
         nan,
         Stability::Limit,
         0,
         1,
         nan,
         Stability::Unstable,
         1},
        // 8/(p+1)³: -1 at ω = √3, where the closed loop (p+1)³ + 8 has its poles ±j√3.
        {"closed loop at the limit",
         {"L=8/((p+1)*(p+1)*(p+1))"},
         0,
         0,
         0.0,
         std::sqrt(3.0),
         0.0,
         std::sqrt(3.0),
         nan,
         Stability::Stable,
         0,
         0,
         8.0,
         Stability::Limit,
         0},
    };
    const auto expectFigure = [](const std::optional<double>& got, double want, const char* name) {
        if (std::isnan(want)) {
            EXPECT_FALSE(got.has_value()) << name << " = " << got.value_or(0.0);
        } else if (!got) {
            ADD_FAILURE() << name << " missing";
        } else {
            EXPECT_NEAR(*got, want, MarginRelTol * std::max(std::fabs(want), 1.0)) << name;
        }
    };
    for (const MarginCase& c : cases) {
        SCOPED_TRACE(c.what);
        InitTransferTable();
        Define(c.script);
        const int k = FindTransfer("L");
        if (c.delay != 0) gTable.Transfers[k].delay = c.delay;
        if (c.period != 0) gTable.Kinds[k].period = c.period;
        const LoopAnalysis a = Analyse("L");
        const auto at = [&](const std::optional<std::size_t>& i, bool delay,
                            bool w) -> std::optional<double> {
            if (!i) return std::nullopt;
            const Crossover& crossing = a.crossovers[*i];
            if (delay) return crossing.delayMargin;
            return w ? crossing.w : crossing.margin;
        };
        expectFigure(at(a.gainMarginAt, false, false), c.gainMarginDb, "gain margin");
        expectFigure(at(a.gainMarginAt, false, true), c.phaseCrossover, "phase crossover");
        expectFigure(at(a.phaseMarginAt, false, false), c.phaseMarginDeg, "phase margin");
        expectFigure(at(a.phaseMarginAt, false, true), c.gainCrossover, "gain crossover");
        expectFigure(at(a.delayMarginAt, true, false), c.delayMargin, "delay margin");
        EXPECT_EQ(a.stability, c.stability);
        EXPECT_EQ(a.unstablePoles, c.unstablePoles);
        EXPECT_EQ(a.integrators, c.integrators);
        expectFigure(a.staticGain, c.staticGain, "static gain");
        EXPECT_EQ(a.closedLoop.stability, c.closedLoop);
        EXPECT_EQ(a.closedLoop.unstablePoles.value_or(0), c.closedLoopUnstablePoles);
        // No crossing carries a delay margin unless the closed loop is stable.
        for (const Crossover& crossing : a.crossovers) {
            EXPECT_EQ(crossing.delayMargin.has_value(), crossing.gain && c.closedLoop == Stability::Stable);
        }
    }
}

// A pure delay turns the phase without end: every crossing is listed, a turn apart.
TEST_F(AnalyseTest, EveryCrossoverOfADelayedIntegrator) {
    Define({"L=1/p"});
    gTable.Transfers[1].delay = 0.5;
    const LoopAnalysis a = Analyse("L");
    ASSERT_GE(a.crossovers.size(), 5u);
    EXPECT_TRUE(a.crossovers[0].gain);
    for (std::size_t i = 1; i < a.crossovers.size(); ++i) {
        SCOPED_TRACE(i);
        const double w = (pi / 2.0 + 2.0 * pi * static_cast<double>(i - 1)) / 0.5;
        EXPECT_FALSE(a.crossovers[i].gain);
        EXPECT_NEAR(a.crossovers[i].w, w, MarginRelTol * w);
        EXPECT_NEAR(a.crossovers[i].margin, Db(w), 1e-9);
    }
    EXPECT_EQ(*a.gainMarginAt, 1u);  // the smallest margin is the first phase crossing

    // An advance (a quotient leaves a negative delay): e^(0.5p)/p turns its phase up, -90° +
    // 0.5ω, through 180° at ω = 3π; its closed loop is not a causal system, so no stability
    // is stated and no delay margin given.
    gTable.Transfers[1].delay = -0.5;
    const LoopAnalysis advance = Analyse("L");
    ASSERT_TRUE(advance.gainMarginAt && advance.phaseMarginAt);
    EXPECT_NEAR(advance.crossovers[*advance.phaseMarginAt].margin, 90.0 + Deg(0.5), 1e-9);
    EXPECT_NEAR(advance.crossovers[*advance.gainMarginAt].w, 3 * pi, 1e-12 * 3 * pi);
    EXPECT_FALSE(advance.closedLoop.stability.has_value());
    EXPECT_FALSE(advance.delayMarginAt.has_value());
}

// 1/(p² + 2ζp + 1): overshoot e^(-πζ/√(1-ζ²)) at t = π/√(1-ζ²), none from ζ = 1 on.
TEST_F(AnalyseTest, SecondOrderStepOverDamping) {
    for (const double zeta : {0.1, 0.2, 0.3, 0.5, 0.7, 0.9, 1.0, 1.2, 1.5}) {
        SCOPED_TRACE(zeta);
        InitTransferTable();
        const std::string z = FormatRoundTrip(zeta);
        const LoopAnalysis a = Analyse(("1/(p*p+2*" + z + "*p+1)").c_str());
        ASSERT_EQ(a.poles.size(), zeta == 1.0 ? 1u : 2u);
        for (const AnalysedRoot& p : a.poles) {
            if (zeta <= 1.0) {
                EXPECT_NEAR(*p.naturalPulsation, 1.0, 1e-14);
                EXPECT_NEAR(*p.damping, zeta, 1e-14);
            } else {
                EXPECT_NEAR(*p.damping, 1.0, 1e-15);  // two real poles
            }
        }
        EXPECT_EQ(a.stability, Stability::Stable);
        const StepFigures& s = a.step;
        ASSERT_TRUE(s.finalValue && s.riseTime && s.settlingTime2 && s.settlingTime5) << s.note;
        EXPECT_NEAR(*s.finalValue, 1.0, 1e-15);
        if (zeta < 1.0) {
            const double root = std::sqrt(1.0 - zeta * zeta);
            ASSERT_TRUE(s.peakValue && s.peakTime);
            const double overshoot = std::exp(-pi * zeta / root);
            EXPECT_NEAR(*s.overshootPercent, 100.0 * overshoot, StepRelTol * 100.0 * overshoot);
            EXPECT_NEAR(*s.peakValue, 1.0 + overshoot, StepRelTol);
            EXPECT_NEAR(*s.peakTime, pi / root, StepRelTol * pi / root);
        } else {
            EXPECT_FALSE(s.peakValue.has_value());
            EXPECT_EQ(*s.overshootPercent, 0.0);
        }
        EXPECT_LE(*s.settlingTime5, *s.settlingTime2);
    }
}

// First order 1/(τp + 1) with a pure delay: the textbook's ln 9·τ, 3.9·τ and 3·τ, shifted.
TEST_F(AnalyseTest, FirstOrderStepWithDelay) {
    Define({"G=1/(2*p+1)"});
    gTable.Transfers[1].delay = 0.25;
    const StepFigures s = Analyse("G").step;
    EXPECT_NEAR(*s.riseTime, 2.0 * std::log(9.0), StepRelTol);
    EXPECT_NEAR(*s.settlingTime2, 0.25 + 2.0 * std::log(50.0), StepRelTol);
    EXPECT_NEAR(*s.settlingTime5, 0.25 + 2.0 * std::log(20.0), StepRelTol);
    EXPECT_EQ(*s.overshootPercent, 0.0);
}

// ------------------------------------------------------------------------------------------
// Step figures against a reference written from the factored transfer.

using Complex = std::complex<double>;

// y(t)/y(∞) of Π(p - z_i)/Π(p - p_i) with simple poles: 1 + Σ r_i·e^(p_i·t), r_i the residues
// of G(p)/p at p_i divided by G(0).
std::function<double(double)> ModalStep(const std::vector<Complex>& zeros,
                                        const std::vector<Complex>& poles) {
    Complex g0 = 1.0;
    for (const Complex& z : zeros) g0 *= -z;
    for (const Complex& p : poles) g0 /= -p;
    std::vector<Complex> residues;
    for (std::size_t i = 0; i < poles.size(); ++i) {
        Complex r = 1.0 / poles[i];
        for (const Complex& z : zeros) r *= poles[i] - z;
        for (std::size_t j = 0; j < poles.size(); ++j) {
            if (j != i) r /= poles[i] - poles[j];
        }
        residues.push_back(r / g0);
    }
    return [poles, residues](double t) {
        double y = 1.0;
        for (std::size_t i = 0; i < poles.size(); ++i) y += (residues[i] * std::exp(poles[i] * t)).real();
        return y;
    };
}

struct StepReference {
    double t10 = 0, t90 = 0, peakTime = 0, peak = 0, settle2 = 0, settle5 = 0;
    bool hasPeak = false;
};

// The figures of y (settling on 1) from samples a fraction of its fastest time scale apart
// (`segments`: up to each end, the sample spacing), bisection for crossings and golden
// sections for extrema.
StepReference ReferenceFigures(const std::function<double(double)>& y,
                               const std::vector<std::pair<double, double>>& segments) {
    std::vector<double> t{0.0};
    for (const auto& [end, spacing] : segments) {
        const double from = t.back();
        const auto count = static_cast<std::size_t>(std::ceil((end - from) / spacing));
        for (std::size_t k = 1; k <= count; ++k)
            t.push_back(from + (end - from) * static_cast<double>(k) / static_cast<double>(count));
    }
    std::vector<double> v(t.size());
    for (std::size_t k = 0; k < t.size(); ++k) v[k] = y(t[k]);
    const auto bisect = [](const auto& f, double a, double b) {
        const bool rising = f(a) < 0;
        for (int i = 0; i < 200 && b - a > 1e-16 * b; ++i) {
            const double m = 0.5 * (a + b);
            ((f(m) < 0) == rising ? a : b) = m;
        }
        return 0.5 * (a + b);
    };
    const auto extremum = [&](std::size_t k, double sign) {  // sign +1: maximum
        double a = t[k - 1];
        double b = t[k + 1];
        for (int i = 0; i < 200 && b - a > 1e-15 * b; ++i) {
            const double x1 = b - 0.618033988749895 * (b - a);
            const double x2 = a + 0.618033988749895 * (b - a);
            (sign * y(x1) > sign * y(x2) ? b : a) = sign * y(x1) > sign * y(x2) ? x2 : x1;
        }
        return 0.5 * (a + b);
    };
    StepReference r;
    const auto first = [&](double level) {
        std::size_t k = 0;
        while (v[k] < level) ++k;
        return bisect([&](double x) { return y(x) - level; }, t[k - 1], t[k]);
    };
    r.t10 = first(0.1);
    r.t90 = first(0.9);
    const std::size_t top = static_cast<std::size_t>(std::max_element(v.begin(), v.end()) - v.begin());
    if (top > 0 && top + 1 < v.size()) {
        r.peakTime = extremum(top, 1.0);
        r.peak = y(r.peakTime);
        r.hasPeak = r.peak > 1.0 + 1e-9;
    }
    // The last exit from a band: after the last sample outside it, or after an extremum beyond
    // it that leaves the band between samples.
    const auto exit = [&](double band) {
        std::size_t last = v.size() - 1;
        while (std::fabs(v[last] - 1.0) <= band) --last;
        double from = t[last];
        double to = t[last + 1];
        for (std::size_t k = last + 1; k + 1 < v.size(); ++k) {
            const double sign = v[k] > 1.0 ? 1.0 : -1.0;
            if (sign * (v[k] - v[k - 1]) < 0 || sign * (v[k] - v[k + 1]) < 0) continue;
            if (std::fabs(v[k] - 1.0) < band - 1e-4) continue;
            const double x = extremum(k, sign);
            if (std::fabs(y(x) - 1.0) > band) {
                from = x;
                to = t[k + 1];
            }
        }
        const double side = y(from) > 1.0 ? 1.0 : -1.0;
        return bisect([&](double x) { return side * (y(x) - 1.0) - band; }, from, to);
    };
    r.settle2 = exit(0.02);
    r.settle5 = exit(0.05);
    return r;
}

// Every step figure to 1e-6, on lightly damped, overdamped, stiff and two-time-scale transfers
// (the uniform grids of a few thousand samples that these defeat alias their peaks and bands).
TEST_F(AnalyseTest, StepFiguresAgreeWithTheModalForm) {
    struct Case {
        std::string formula;
        std::vector<Complex> zeros, poles;
        std::vector<std::pair<double, double>> segments;
        double delay;
        double finalValue = 1.0;
    };
    std::vector<Case> cases;
    // 1/(p² + 2ζp + 1), ζ from 0.001 to 2: 300 samples a period, up to e^-12 of the envelope.
    for (const double zeta : {0.001, 0.003, 0.01, 0.05, 0.2, 0.5, 0.7071, 0.9, 0.99, 1.5, 2.0}) {
        const double root = std::sqrt(std::fabs(1.0 - zeta * zeta));
        const std::vector<Complex> poles = zeta < 1.0
                                               ? std::vector<Complex>{{-zeta, root}, {-zeta, -root}}
                                               : std::vector<Complex>{{-zeta + root, 0}, {-zeta - root, 0}};
        const double slow = zeta < 1.0 ? zeta : zeta - root;
        const double spacing = zeta < 1.0 ? 2 * pi / root / 300 : 1 / (zeta + root) / 400;
        cases.push_back(
            {"1/(p*p+2*" + FormatRoundTrip(zeta) + "*p+1)", {}, poles, {{12.0 / slow, spacing}}, 0.0});
    }
    // A slow tail under a fast peak; a stiff cascade over four decades; a lightly damped mode
    // behind a fast pole, delayed.
    const double w91 = std::sqrt(91.0);
    cases.push_back({"(p+0.011)/(p+0.01)*100/(p*p+6*p+100)",
                     {-0.011},
                     {-0.01, {-3, w91}, {-3, -w91}},
                     {{15, 2e-4}, {1500, 0.02}},
                     0.0,
                     1.1});
    cases.push_back({"1/((p+1)*(0.01*p+1)*(0.0001*p+1))",
                     {},
                     {-1.0, -100.0, -1e4},
                     {{1e-3, 2.5e-7}, {0.1, 2.5e-5}, {20, 2.5e-3}},
                     0.0});
    const double w = std::sqrt(1.0 - 0.05 * 0.05);
    cases.push_back({"1000/(p+1000)/(p*p+0.1*p+1)",
                     {},
                     {-1000.0, {-0.05, w}, {-0.05, -w}},
                     {{0.05, 1e-5}, {300, 0.02}},
                     0.7});
    // A zero in the right half-plane: the response first goes the wrong way.
    cases.push_back({"(1-p)/((p+1)*(p+2))", {1.0}, {-1.0, -2.0}, {{30, 1e-4}}, 0.0, 0.5});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        InitTransferTable();
        Define({"G=" + c.formula});
        gTable.Transfers[1].delay = c.delay;
        const StepFigures s = Analyse("G").step;
        const StepReference r = ReferenceFigures(ModalStep(c.zeros, c.poles), c.segments);
        const auto near = [&](const std::optional<double>& got, double want, const char* name) {
            ASSERT_TRUE(got.has_value()) << name << " " << s.note;
            EXPECT_NEAR(*got, want, 1e-6 * std::fabs(want)) << name;
        };
        near(s.finalValue, c.finalValue, "final value");
        near(s.riseStartTime, c.delay + r.t10, "10 %");
        near(s.riseEndTime, c.delay + r.t90, "90 %");
        near(s.riseTime, r.t90 - r.t10, "rise time");
        if (r.hasPeak) {
            near(s.peakTime, c.delay + r.peakTime, "peak time");
            near(s.peakValue, c.finalValue * r.peak, "peak");
            near(s.overshootPercent, 100 * (r.peak - 1), "overshoot");
        } else {
            EXPECT_FALSE(s.peakValue.has_value()) << *s.peakValue;
            EXPECT_EQ(s.overshootPercent, 0.0);
        }
        near(s.settlingTime2, c.delay + r.settle2, "2 %");
        near(s.settlingTime5, c.delay + r.settle5, "5 %");
        EXPECT_GT(s.horizon, *s.settlingTime2);
    }
}

// The closed discrete loop 0.5z^-1/(1 - 0.5z^-1): samples 1 - 0.5^k, T = 0.1. (Written as
// G/(1+G) it would keep the exact common factor 1 - z^-1, a pole and a zero at z = 1.)
TEST_F(AnalyseTest, DiscreteClosedLoop) {
    Define({"H=0.5/(z-0.5)"});
    gTable.Kinds[1].period = 0.1;
    const LoopAnalysis a = Analyse("H");
    EXPECT_EQ(a.kind, DiscreteKind);
    EXPECT_EQ(a.period, 0.1);
    ASSERT_EQ(a.poles.size(), 1u);
    EXPECT_NEAR(a.poles[0].value.real(), 0.5, 1e-15);
    EXPECT_NEAR(*a.poles[0].naturalPulsation, std::log(2.0) / 0.1, 1e-12);
    EXPECT_NEAR(*a.poles[0].damping, 1.0, 1e-15);
    EXPECT_EQ(a.stability, Stability::Stable);
    const StepFigures& s = a.step;
    EXPECT_NEAR(*s.finalValue, 1.0, 1e-15);
    EXPECT_NEAR(*s.riseTime, 0.3, 1e-12);       // 0.5 at k = 1, 0.9375 at k = 4
    EXPECT_NEAR(*s.settlingTime5, 0.5, 1e-12);  // 0.0625 out of the band at k = 4
    EXPECT_NEAR(*s.settlingTime2, 0.6, 1e-12);
    EXPECT_EQ(*s.overshootPercent, 0.0);

    // A pole so near the unit circle that the longest horizon does not see 90 %: the figures
    // are absent rather than read at the horizon.
    const StepFigures slow = Analyse("1/(1-0.9999999/z)").step;
    EXPECT_NEAR(*slow.finalValue, 1e7, 1e-2);
    EXPECT_FALSE(slow.riseTime.has_value());
    EXPECT_FALSE(slow.settlingTime2.has_value());
    EXPECT_FALSE(slow.settlingTime5.has_value());
}

// The stability line says what makes a transfer unstable: poles beyond the limit, counted, or
// a multiple pole on it, with each count apart.
// A figure the response does not reach within its horizon is said so, with the horizon: a
// discrete pole at 1 - 1E-7 (the longest recurrence, 200,000 samples) and a continuous mode with
// ζ = 1E-5, whose 2 % band is left near ln(50)/1E-5 = 3.9E5 s, beyond what the grid affords.
TEST_F(AnalyseTest, FiguresBeyondTheHorizonSaySo) {
    const AnalysisOutcome discrete = AnalyseTransfer("1/(1-0.9999999/z)");
    EXPECT_EQ(discrete.analysis.step.horizon, 200000.0);
    const std::vector<std::string> expected = {Cp("  Temps de montée (10-90 %) : non atteint avant 200000 s"),
                                               Cp("  Dépassement : 0 % (pas de pic)"),
                                               Cp("  Temps de réponse à 2 % : non atteint avant 200000 s"),
                                               Cp("  Temps de réponse à 5 % : non atteint avant 200000 s")};
    ASSERT_GE(discrete.lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(discrete.lines.end() - 4, discrete.lines.end()), expected);

    const AnalysisOutcome continuous = AnalyseTransfer("1/(p*p+0.00002*p+1)");
    const StepFigures& s = continuous.analysis.step;
    EXPECT_FALSE(s.settlingTime2.has_value());
    EXPECT_TRUE(s.riseTime && s.peakTime);
    EXPECT_GT(s.horizon, 1e4);
    EXPECT_LT(s.horizon, std::log(50.0) / 1e-5);
    EXPECT_EQ(continuous.lines[continuous.lines.size() - 2],
              Cp("  Temps de réponse à 2 % : non atteint avant ") + FormatRealDigits(7, s.horizon) + " s");
}

TEST_F(AnalyseTest, PolesZerosAndStabilityByKind) {
    struct Case {
        const char* formula;
        int zeros, poles;
        Stability stability;
        int unstable, limit, multiple;
        const char* words;  // UTF-8
    };
    const Case cases[] = {
        {"(p-1)/((p+1)*(p+2))", 1, 2, Stability::Stable, 0, 0, 0, "Stabilité : stable"},
        {"1/(p*p+1)", 0, 2, Stability::Limit, 0, 2, 0,
         "Stabilité : à la limite (pôles sur l'axe imaginaire)"},
        {"1/(p*p)", 0, 1, Stability::Unstable, 0, 2, 2,  // a double integrator
         "Stabilité : instable : pôle multiple sur l'axe imaginaire (aucun pôle à partie réelle positive, "
         "2 pôles multiples sur l'axe)"},
        {"1/(p*p*p)", 0, 1, Stability::Unstable, 0, 3, 3,
         "Stabilité : instable : pôle multiple sur l'axe imaginaire (aucun pôle à partie réelle positive, "
         "3 pôles multiples sur l'axe)"},
        {"1/((p*p+1)*(p*p+1)*p)", 0, 3, Stability::Unstable, 0, 5, 4,
         "Stabilité : instable : pôle multiple sur l'axe imaginaire (aucun pôle à partie réelle positive, "
         "4 pôles multiples sur l'axe)"},
        {"1/(p*p*(p-1))", 0, 2, Stability::Unstable, 1, 2, 2,
         "Stabilité : instable : 1 pôle à partie réelle positive, pôle multiple sur l'axe imaginaire "
         "(2 pôles multiples sur l'axe)"},
        {"1/((p-1)*(p-2)*(p+3))", 0, 3, Stability::Unstable, 2, 0, 0,
         "Stabilité : instable, 2 pôles instables"},
        {"1/(1-0.5/z)", 1, 1, Stability::Stable, 0, 0, 0, "Stabilité : stable"},  // z/(z - 0.5): a zero at 0
        {"1/(1-2/z)", 1, 1, Stability::Unstable, 1, 0, 0, "Stabilité : instable, 1 pôle instable"},
        {"1/(z*z+1)", 0, 2, Stability::Limit, 0, 2, 0, "Stabilité : à la limite (pôles sur le cercle unité)"},
        {"1/(z*z*z)", 0, 1, Stability::Stable, 0, 0, 0, "Stabilité : stable"},  // a triple pole at z = 0
        {"1/(1-1/Z)/(1-1/Z)", 1, 1, Stability::Unstable, 0, 2, 2,
         "Stabilité : instable : pôle multiple sur le cercle unité (aucun pôle hors du cercle unité, "
         "2 pôles multiples sur le cercle)"},
        {"1/(1-1/Z)/(1-1/Z)/(1-3/Z)", 1, 2, Stability::Unstable, 1, 2, 2,
         "Stabilité : instable : 1 pôle hors du cercle unité, pôle multiple sur le cercle unité "
         "(2 pôles multiples sur le cercle)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const AnalysisOutcome outcome = AnalyseTransfer(c.formula);
        const LoopAnalysis& a = outcome.analysis;
        EXPECT_EQ(a.zeros.size(), static_cast<std::size_t>(c.zeros));
        EXPECT_EQ(a.poles.size(), static_cast<std::size_t>(c.poles));
        EXPECT_EQ(a.stability, c.stability);
        EXPECT_EQ(a.unstablePoles, c.unstable);
        EXPECT_EQ(a.limitPoles, c.limit);
        EXPECT_EQ(a.multipleLimitPoleCount, c.multiple);
        EXPECT_EQ(a.multipleLimitPoles, c.multiple > 0);
        for (std::size_t i = 1; i < a.poles.size(); ++i) {
            EXPECT_LE(a.poles[i - 1].naturalPulsation.value_or(INFINITY),
                      a.poles[i].naturalPulsation.value_or(INFINITY));
        }
        const std::vector<std::string>& lines = outcome.lines;
        EXPECT_NE(std::find(lines.begin(), lines.end(), Cp(c.words)), lines.end()) << c.words;
    }
}

// Where L = +1 the phase margin is +180°, the top of its range (-180°, 180°], never -180°.
TEST_F(AnalyseTest, PhaseMarginWhereLIsPlusOne) {
    struct Case {
        const char* formula;
        std::vector<double> crossovers;  // rad/s, where L = +1
    };
    // (p+1)/((p-1)(p²-p+1)) = 1 at p = j; 1/(p²+4)² = 1 where ω² = 3 or 5; 0.5/(1 + 0.5z^-1) = 1
    // at z = -1, the Nyquist pulsation of T = 1 s.
    const Case cases[] = {
        {"(p+1)/((p-1)*(p*p-p+1))", {1.0}},
        {"1/((p*p+4)*(p*p+4))", {std::sqrt(3.0), std::sqrt(5.0)}},
        {"0.5/(1+0.5/Z)", {pi}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const AnalysisOutcome outcome = AnalyseTransfer(c.formula);
        std::vector<double> w;
        for (const Crossover& crossing : outcome.analysis.crossovers) {
            ASSERT_TRUE(crossing.gain);
            EXPECT_EQ(crossing.margin, 180.0);
            w.push_back(crossing.w);
        }
        ASSERT_EQ(w.size(), c.crossovers.size());
        for (std::size_t i = 0; i < w.size(); ++i)
            EXPECT_NEAR(w[i], c.crossovers[i], 1e-12 * c.crossovers[i]);
        for (const std::string& line : outcome.lines) EXPECT_EQ(line.find("-180"), std::string::npos) << line;
    }
}

// At a pole on the axis (or the circle) the phase jumps by 180° and Im L changes sign through
// infinity: no phase crossover there. 1/((p² + 3)(p + 1)) has the phase -atan ω, then
// -180° - atan ω, and 1/(1 + z^-2) the phase ωT, then ωT - 180°: none of them reads -180°.
TEST_F(AnalyseTest, NoPhaseCrossoverAtAPoleOnTheAxis) {
    for (const char* formula :
         {"1/((p*p+3)*(p+1))", "1/((p*p+5)*(p+2)*(p+3))", "1/((p*p+0.3)*(p+2)*(p+3))", "1/(1+1/Z/Z)"}) {
        SCOPED_TRACE(formula);
        for (const Crossover& c : Analyse(formula).crossovers) EXPECT_TRUE(c.gain) << c.w << " " << c.margin;
    }
}

// An integrator computed a rounding away from z = 1 is an integrator: no damping, pulsation 0,
// and a search range from the other figures (here the defaults), rounded.
TEST_F(AnalyseTest, DiscreteIntegratorsHaveNoDamping) {
    for (const char* formula : {"1/(1-1/Z)", "1/(1-1.0000000000000002/Z)", "1/(1-0.9999999999999998/Z)"}) {
        SCOPED_TRACE(formula);
        const AnalysisOutcome outcome = AnalyseTransfer(formula);
        const LoopAnalysis& a = outcome.analysis;
        ASSERT_EQ(a.poles.size(), 1u);
        EXPECT_FALSE(a.poles[0].damping.has_value());
        EXPECT_EQ(a.poles[0].naturalPulsation, std::optional<double>(0.0));
        EXPECT_EQ(a.poles[0].equivalent, Root{});
        EXPECT_EQ(a.integrators, 1);
        EXPECT_EQ(a.stability, Stability::Limit);
        EXPECT_FALSE(a.staticGain.has_value());
        const std::vector<std::string>& lines = outcome.lines;
        EXPECT_NE(std::find(lines.begin(), lines.end(), "  1 (p = 0) : zeta = -, wn = 0 rad/s"), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            Cp("Croisements de la boucle ouverte (de 0.001 à 3.141593 rad/s) :")),
                  lines.end());
    }
}

// Coefficients from 1E-320 to 1E306: the roots are found scaled, crossings exactly, and the
// report says in words what is infinite or undefined.
TEST_F(AnalyseTest, ExtremeCoefficients) {
    const double nan = std::nan("");
    struct Case {
        const char* formula;
        double gainCrossover, phaseMargin;  // NaN: none
        Stability stability;
        int unstablePoles;
    };
    // 1/(1E-200p² + p + 1E-200) and 1E300/(p² + 1E300p + 1) are 1/p to working precision near
    // ω = 1; 1/(p + 1E306) stays below 1E-306; 1/(p + 1E-30) is 1/p from ω = 1E-29 on;
    // 1E300/(p + 1E-300) crosses at 1E300.
    const Case cases[] = {
        {"1/(1E-200*p*p+p+1E-200)", 1.0, 90.0, Stability::Stable, 0},
        {"1E300/(p*p+1E300*p+1)", 1.0, 90.0, Stability::Stable, 0},
        {"1/(p+1E306)", nan, nan, Stability::Stable, 0},
        {"1/(p+1E-30)", 1.0, 90.0, Stability::Stable, 0},
        {"1E300/(p+1E-300)", 1e300, 90.0, Stability::Stable, 0},
        {"1/(1E-155*p*p-p+1E155)", nan, nan, Stability::Unstable, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const AnalysisOutcome outcome = AnalyseTransfer(c.formula);
        const LoopAnalysis& a = outcome.analysis;
        ASSERT_EQ(outcome.message, "");
        EXPECT_EQ(a.stability, c.stability);
        EXPECT_EQ(a.unstablePoles, c.unstablePoles);
        if (std::isnan(c.gainCrossover)) {
            EXPECT_FALSE(a.phaseMarginAt.has_value());
        } else {
            ASSERT_TRUE(a.phaseMarginAt.has_value());
            EXPECT_NEAR(a.crossovers[*a.phaseMarginAt].w, c.gainCrossover, 1e-12 * c.gainCrossover);
            EXPECT_NEAR(a.crossovers[*a.phaseMarginAt].margin, c.phaseMargin, 1e-9);
        }
        EXPECT_GT(a.searchLow, 0.0);
        EXPECT_LT(a.searchLow, a.searchHigh);
        EXPECT_TRUE(std::isfinite(a.searchHigh));
        for (const std::string& line : outcome.lines) {
            for (const char* raw : {"INF", "NAN", "nan", "inf "})
                EXPECT_EQ(line.find(raw), std::string::npos) << line;
        }
    }
    // (1 ± j√3)/2·1E155, not a pole "NAN + NANj" called stable.
    const LoopAnalysis& a = AnalyseTransfer("1/(1E-155*p*p-p+1E155)").analysis;
    ASSERT_EQ(a.poles.size(), 2u);
    for (const AnalysedRoot& p : a.poles) {
        EXPECT_NEAR(p.value.real(), 0.5e155, 1e-12 * 1e155);
        EXPECT_NEAR(std::fabs(p.value.imag()), std::sqrt(3.0) / 2 * 1e155, 1e-12 * 1e155);
    }
    // An infinite static gain reads "infini"; a pole beyond the range of doubles is refused.
    const std::vector<std::string> lines = AnalyseTransfer("1E300/(p+1E-300)").lines;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Gain statique : infini"), lines.end());
    sink.errors.clear();
    const AnalysisOutcome refused = AnalyseTransfer("1/(1E-320*p+1)");
    EXPECT_EQ(refused.message, Cp("Pôles ou zéros impossibles à calculer : analyse impossible"));
    EXPECT_EQ(sink.errors, std::vector<std::string>{refused.message});
    EXPECT_TRUE(refused.lines.empty());
}

TEST_F(AnalyseTest, FailuresAreShownAndReturned) {
    struct Case {
        const char* formula;
        const char* message;
    };
    const Case cases[] = {
        {"(p+1", "Mauvais Parenthesage"},
        {"", "Instruction Vide"},
        {"1/0", "D\xE9nominateur nul : analyse impossible"},
        {"1E300*P*1E300", "D\xE9passement de capacit\xE9 en virgule flottante"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        sink.errors.clear();
        const AnalysisOutcome outcome = AnalyseTransfer(c.formula);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(sink.errors, std::vector<std::string>{c.message});
        EXPECT_TRUE(outcome.lines.empty());
    }
    // Kinds may not be mixed, and the shared setting is given back.
    Define({"D=1/(1-0.5/z)", "G=1/(p+1)"});
    EXPECT_EQ(AnalyseTransfer("D*G").message, "Melange entre transferts discrets et continus ");
    EXPECT_FALSE(gCompilation.StrictKinds);
}

TEST_F(AnalyseTest, ReportOfTheDefaultLoop) {
    Define(DefaultScript());
    const std::vector<std::string> expected = {
        "Type : CONTINU",
        "Retard (s) : 0",
        Cp("Numérateur : 10"),
        Cp("Dénominateur : 2.p + p^2"),
        Cp("Zéros : aucun"),
        Cp("Pôles (2) :"),
        "  0 : zeta = -, wn = 0 rad/s",
        "  -2 : zeta = 1, wn = 2 rad/s",
        Cp("Stabilité : à la limite (pôles sur l'axe imaginaire)"),
        Cp("Gain statique : infini (1 intégrateur)"),
        "Classe : 1",
        Cp("Croisements de la boucle ouverte (de 0.002 à 2000 rad/s) :"),
        Cp("  gain à w = 2.863222 rad/s : marge de phase 34.93483°, marge de retard 0.2129517 s"),
        Cp("Boucle fermée : stable"),
        "Marge de gain : infini",
        Cp("Marge de phase : 34.93483° à w = 2.863222 rad/s"),
        Cp("Marge de retard : 0.2129517 s à w = 2.863222 rad/s"),
        Cp("Réponse indicielle : sans valeur finale (pôles à la limite de stabilité)"),
    };
    EXPECT_EQ(AnalyseTransfer("C*G").lines, expected);
    EXPECT_EQ(RealDigits, 5);

    const std::vector<std::string> closed = AnalyseTransfer("H").lines;
    ASSERT_GE(closed.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(closed.end() - 6, closed.end()),
              (std::vector<std::string>{Cp("Réponse indicielle :"), "  Valeur finale : 1",
                                        Cp("  Temps de montée (10-90 %) : 0.4245633 s"),
                                        Cp("  Dépassement : 35.09198 % (pic 1.35092 à t = 1.047198 s)"),
                                        Cp("  Temps de réponse à 2 % : 3.535989 s"),
                                        Cp("  Temps de réponse à 5 % : 2.516041 s")}));
}

// A closed loop that is not stable has no delay margin; the report says why, and lists the
// crossovers without one.
TEST_F(AnalyseTest, ReportOfAnUnstableClosedLoop) {
    const std::vector<std::string> lines = AnalyseTransfer("100/(p*(p+2)*(p+5))").lines;
    const std::vector<std::string> expected = {
        Cp("Croisements de la boucle ouverte (de 0.002 à 5000 rad/s) :"),
        Cp("  phase à w = 3.162278 rad/s : marge de gain -3.098039 dB"),
        Cp("  gain à w = 3.756867 rad/s : marge de phase -8.891243°"),
        Cp("Boucle fermée : instable (2 pôles instables)"),
        Cp("Marge de gain : -3.098039 dB à w = 3.162278 rad/s"),
        Cp("Marge de phase : -8.891243° à w = 3.756867 rad/s"),
        Cp("Marge de retard : aucune (boucle fermée instable)"),
    };
    ASSERT_GE(lines.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 8, lines.end() - 1), expected);

    const auto delayMarginLine = [](const char* formula) {
        for (const std::string& line : AnalyseTransfer(formula).lines) {
            if (line.rfind("Marge de retard", 0) == 0) return line;
        }
        return std::string();
    };
    EXPECT_EQ(delayMarginLine("8/((p+1)*(p+1)*(p+1))"),
              Cp("Marge de retard : aucune (boucle fermée à la limite)"));
    EXPECT_EQ(delayMarginLine("(1-p)/(1+p)"), Cp("Marge de retard : aucune (boucle fermée instable)"));
    const std::vector<std::string> improper = AnalyseTransfer("(1-p)/(1+p)").lines;
    EXPECT_NE(std::find(improper.begin(), improper.end(),
                        Cp("Boucle fermée : instable (transfert impropre : 1 + L nul à l'infini)")),
              improper.end());
}

// The closed loop T = L/(1 + L): its resonance and its bandwidth, against closed forms, and a
// delayed loop against a dense evaluation.
TEST_F(AnalyseTest, ClosedLoopResonanceAndBandwidth) {
    // 10/(p(p+2)(p+5)): |T|² = 100/((10 - 7x)² + x(10 - x)²), x = ω², whose denominator is least
    // where 3x² + 58x - 40 = 0, x = 2/3: |T|² = 2700/2336. The bandwidth: x³ + 29x² - 40x = 100.
    const LoopAnalysis third = Analyse("10/(p*(p+2)*(p+5))");
    ASSERT_TRUE(third.closedLoop.resonancePeakDb && third.closedLoop.resonanceW &&
                third.closedLoop.bandwidthW);
    EXPECT_NEAR(*third.closedLoop.resonancePeakDb, 10 * std::log10(2700.0 / 2336.0), 1e-9);
    EXPECT_NEAR(*third.closedLoop.resonanceW, std::sqrt(2.0 / 3.0), 1e-7);  // a flat maximum
    EXPECT_NEAR(*third.closedLoop.resonancePeakDb, 0.6289, 5e-5);
    const double xb = Newton([](double x) { return ((x + 29) * x - 40) * x - 100; }, 2.0);
    EXPECT_NEAR(*third.closedLoop.bandwidthW, std::sqrt(xb), 1e-12);

    // 0.5z^-1/(1 - z^-1), T = 0.1: T(z) = 0.5z^-1/(1 - 0.5z^-1), |T|² = 0.25/(1.25 - cos ωT)
    // falls from 1 to 1/2 at cos ωT = 0.75, without a resonance.
    Define({"D=0.5/(z-1)"});
    gTable.Kinds[1].period = 0.1;
    const LoopAnalysis discrete = Analyse("D");
    EXPECT_FALSE(discrete.closedLoop.resonancePeakDb.has_value());
    ASSERT_TRUE(discrete.closedLoop.bandwidthW.has_value());
    EXPECT_NEAR(*discrete.closedLoop.bandwidthW, std::acos(0.75) / 0.1, 1e-12);

    // 2e^(-1.1p)/(p + 1), 0.11 s from its delay margin: a sharp resonance near ω = √3.
    Define({"G=2/(p+1)"});
    gTable.Transfers[2].delay = 1.1;
    const auto t = [](double w) {
        const Complex l = 2.0 * std::exp(Complex(0, -1.1 * w)) / Complex(1, w);
        return std::abs(l / (1.0 + l));
    };
    // A scan 1e-4 rad/s apart, then a golden section round its largest value and a bisection
    // of its first fall under 1/√2 of |T(0)| = 2/3.
    double peakW = 0;
    double bandwidth = 0;
    const double level = (2.0 / 3.0) / std::sqrt(2.0);
    for (double w = 1e-4; w < 10; w += 1e-4) {
        if (t(w) > t(peakW)) peakW = w;
        if (bandwidth == 0 && t(w) < level) bandwidth = w;
    }
    for (double a = peakW - 1e-4, b = peakW + 1e-4; b - a > 1e-13;) {
        const double x1 = b - 0.618033988749895 * (b - a);
        const double x2 = a + 0.618033988749895 * (b - a);
        (t(x1) > t(x2) ? b : a) = t(x1) > t(x2) ? x2 : x1;
        peakW = 0.5 * (a + b);
    }
    for (double a = bandwidth - 1e-4, b = bandwidth; b - a > 1e-14;) {
        bandwidth = 0.5 * (a + b);
        (t(bandwidth) > level ? a : b) = bandwidth;
    }
    const double peak = t(peakW);
    const LoopAnalysis delayed = Analyse("G");
    EXPECT_EQ(delayed.closedLoop.stability, Stability::Stable);
    ASSERT_TRUE(delayed.closedLoop.resonancePeakDb && delayed.closedLoop.bandwidthW);
    EXPECT_NEAR(*delayed.closedLoop.resonancePeakDb, Db(peak), 1e-9);
    EXPECT_NEAR(*delayed.closedLoop.resonanceW, peakW, 1e-6);
    EXPECT_NEAR(*delayed.closedLoop.bandwidthW, bandwidth, 1e-10);

    // No figure of a closed loop that is not stable.
    const ClosedLoopFigures unstable = Analyse("100/(p*(p+2)*(p+5))").closedLoop;
    EXPECT_FALSE(unstable.resonancePeakDb || unstable.resonanceW || unstable.bandwidthW);
}

// The flexible mode 106.09/(p² + 0.0206p + 106.09) (ζ = 0.001) lifts |L| above 1 over 0.2 % of
// the pulsations: two more gain crossovers, found where |N|² - |D|² changes sign on a grid far
// finer than that width, set the phase and delay margins; the closed loop loses its stability
// between 0.38 s and 0.40 s of delay.
TEST_F(AnalyseTest, NarrowCrossoversOfAFlexibleMode) {
    const auto l = [](double w) {
        return Complex(0.3) / (Complex(0, w) * Complex(1, w)) * 106.09 / Complex(106.09 - w * w, 0.0206 * w);
    };
    const auto excess = [&](double w) { return std::norm(l(w)) - 1.0; };
    std::vector<double> crossings;
    for (double w = 0.1, previous = excess(w); w < 100; w *= 1.0 + 1e-5) {
        const double next = excess(w * (1 + 1e-5));
        if ((previous < 0) != (next < 0)) {
            double a = w;
            double b = w * (1 + 1e-5);
            for (int i = 0; i < 100; ++i)
                ((excess(0.5 * (a + b)) < 0) == (excess(a) < 0) ? a : b) = 0.5 * (a + b);
            crossings.push_back(0.5 * (a + b));
        }
        previous = next;
    }
    ASSERT_EQ(crossings.size(), 3u);
    EXPECT_NEAR(crossings[1], 10.290, 1e-3);
    EXPECT_NEAR(crossings[2], 10.310, 1e-3);

    Define({"L=0.3/(p*(p+1))*106.09/(p*p+0.0206*p+106.09)"});
    const LoopAnalysis a = Analyse("L");
    std::vector<const Crossover*> gain;
    for (const Crossover& c : a.crossovers) {
        if (c.gain) gain.push_back(&c);
    }
    ASSERT_EQ(gain.size(), 3u);
    double smallestDelay = INFINITY;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(gain[i]->w, crossings[i], 1e-10 * crossings[i]);
        double margin = pi + std::arg(l(crossings[i]));
        if (margin > pi) margin -= 2 * pi;
        EXPECT_NEAR(gain[i]->margin, Deg(margin), 1e-7);
        const double delay = (margin < 0 ? margin + 2 * pi : margin) / crossings[i];
        ASSERT_TRUE(gain[i]->delayMargin.has_value());
        EXPECT_NEAR(*gain[i]->delayMargin, delay, 1e-9 * delay);
        smallestDelay = std::min(smallestDelay, delay);
    }
    EXPECT_NEAR(a.crossovers[*a.phaseMarginAt].margin, -39.6, 0.05);
    EXPECT_NEAR(*a.crossovers[*a.delayMarginAt].delayMargin, smallestDelay, 1e-9 * smallestDelay);
    EXPECT_NEAR(smallestDelay, 0.391, 5e-4);
    for (const auto& [delay, stability] : {std::pair{0.38, Stability::Stable}, {0.40, Stability::Unstable}}) {
        gTable.Transfers[1].delay = delay;
        EXPECT_EQ(Analyse("L").closedLoop.stability, stability) << delay;
    }
}

// A discrete loop with a mode at r = 0.999 from the circle: every crossing on the unit circle,
// gain and phase, against a scan of L(e^(jωT)) 1E-5 rad apart, written here from the
// polynomials in z^-1 (T = 1 s).
TEST_F(AnalyseTest, DiscreteCrossoversMatchADenseScan) {
    const auto l = [](double theta) {
        const Complex q = std::polar(1.0, -theta);
        return 0.00204 * 0.244701 * q / ((1.0 - q) * (1.0 - 1.7533 * q + 0.998001 * q * q));
    };
    struct Crossing {
        bool gain;
        double w, margin;
    };
    std::vector<Crossing> expected;
    const auto refine = [](auto f, double a, double b) {
        for (int i = 0; i < 100; ++i) ((f(0.5 * (a + b)) < 0) == (f(a) < 0) ? a : b) = 0.5 * (a + b);
        return 0.5 * (a + b);
    };
    const auto gainExcess = [&](double theta) { return std::norm(l(theta)) - 1.0; };
    const auto imaginary = [&](double theta) { return l(theta).imag(); };
    for (double theta = 1e-5; theta + 1e-5 < pi; theta += 1e-5) {
        const double next = theta + 1e-5;
        if ((gainExcess(theta) < 0) != (gainExcess(next) < 0)) {
            const double w = refine(gainExcess, theta, next);
            double margin = pi + std::arg(l(w));
            if (margin > pi) margin -= 2 * pi;
            expected.push_back({true, w, Deg(margin)});
        }
        if ((imaginary(theta) < 0) != (imaginary(next) < 0) && l(theta).real() < 0) {
            const double w = refine(imaginary, theta, next);
            expected.push_back({false, w, -Db(std::abs(l(w)))});
        }
    }
    expected.push_back({false, pi, -Db(std::abs(l(pi)))});  // L is real and negative at z = -1
    ASSERT_EQ(expected.size(), 5u);

    const LoopAnalysis a = Analyse("0.00204/(z-1)*0.244701/(1-1.7533/z+0.998001/z/z)");
    ASSERT_EQ(a.crossovers.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.crossovers[i].gain, expected[i].gain);
        EXPECT_NEAR(a.crossovers[i].w, expected[i].w, 1e-10 * expected[i].w);
        EXPECT_NEAR(a.crossovers[i].margin, expected[i].margin, 1e-7);
    }
}

}  // namespace
}  // namespace qor
