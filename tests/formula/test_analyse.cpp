// The analysis of a formula against the figures of the textbook formulas.
#include <cmath>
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
};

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
         nan},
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
         nan},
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
         nan},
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
         nan},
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
         -2.0},
        {"pure integrator", {"L=1/p"}, 0, 0, nan, nan, 90.0, 1.0, pi / 2.0, Stability::Limit, 0, 1, nan},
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
         1.0},
    };
    const auto expectFigure = [](const std::optional<double>& got, double want, const char* name) {
        if (std::isnan(want)) {
            EXPECT_FALSE(got.has_value()) << name << " = " << got.value_or(0.0);
        } else if (!got) {
            ADD_FAILURE() << name << " missing";
        } else {
            EXPECT_NEAR(*got, want, MarginRelTol * std::fabs(want)) << name;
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
            return w ? crossing.w : delay ? crossing.delayMargin : crossing.margin;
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

TEST_F(AnalyseTest, PolesZerosAndStabilityByKind) {
    struct Case {
        const char* formula;
        int zeros, poles;
        Stability stability;
        int unstable;
        bool multiple;
    };
    const Case cases[] = {
        {"(p-1)/((p+1)*(p+2))", 1, 2, Stability::Stable, 0, false},
        {"1/(p*p+1)", 0, 2, Stability::Limit, 0, false},
        {"1/(p*p)", 0, 1, Stability::Unstable, 0, true},  // a double integrator
        {"1/((p*p+1)*(p*p+1))", 0, 2, Stability::Unstable, 0, true},
        {"1/((p-1)*(p-2)*(p+3))", 0, 3, Stability::Unstable, 2, false},
        {"1/(1-0.5/z)", 1, 1, Stability::Stable, 0, false},  // z/(z - 0.5): a zero at 0
        {"1/(1-2/z)", 1, 1, Stability::Unstable, 1, false},
        {"1/(z*z+1)", 0, 2, Stability::Limit, 0, false},
        {"1/(z*z*z)", 0, 1, Stability::Stable, 0, false},  // a triple pole at z = 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const LoopAnalysis a = Analyse(c.formula);
        EXPECT_EQ(a.zeros.size(), static_cast<std::size_t>(c.zeros));
        EXPECT_EQ(a.poles.size(), static_cast<std::size_t>(c.poles));
        EXPECT_EQ(a.stability, c.stability);
        EXPECT_EQ(a.unstablePoles, c.unstable);
        EXPECT_EQ(a.multipleLimitPoles, c.multiple);
        for (std::size_t i = 1; i < a.poles.size(); ++i) {
            EXPECT_LE(a.poles[i - 1].naturalPulsation.value_or(INFINITY),
                      a.poles[i].naturalPulsation.value_or(INFINITY));
        }
    }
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

}  // namespace
}  // namespace qor
