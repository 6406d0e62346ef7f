// The closed loop of a delayed loop in the frequency and time commands: L/(1 + L) point by point,
// the step response with the delay inside the loop, and the delay margin seen from both sides.
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

#include "app/TimePanel.h"
#include "core/WideVectors.h"
#include "formula/AnalyseTransfer.h"
#include "formula/U_qor.h"
#include "responses/FreqEvaluate.h"
#include "tests/responses/ResponsesTest.h"
#include "tests/support/DelayedLoopReference.h"

namespace qor {
namespace {

using test::Cp;
using Cx = std::complex<double>;

class ClosedLoopResponsesTest : public test::ResponsesTest {
protected:
    // G = 1/(p+1) delayed by 0.5 s, C = 2, H = BF(G).
    void SetUp() override {
        test::ResponsesTest::SetUp();
        Define("G", "1/(p+1)", ContinuousKind, 1.0, 0.5);
        Define("C", "2");
        ASSERT_EQ(ExecuteScript({"H=BF(G)"}).failedLine, 0);
        ASSERT_TRUE(gTable.Kinds[FindTransfer("H")].closedLoop);
    }
    TimeOutcome Run(std::vector<std::string> lines, int type, const std::string& duration) {
        TimeRequest request;
        request.lines = std::move(lines);
        request.typeIndex = type;
        request.durationText = duration;
        return OKTempClick(request);
    }
};

// L(jω) = e^(-jωτ)·K/(jω + 1), from its definition.
Cx Loop(double gain, double w) {
    return gain * std::exp(Cx(0.0, -0.5 * w)) / Cx(1.0, w);
}

TEST_F(ClosedLoopResponsesTest, FrequencyResponseIsLOverOnePlusLPointByPoint) {
    struct Case {
        const char* formula;
        std::function<Cx(double)> expected;
    };
    const auto closed = [](double gain) {
        return [gain](double w) { return Loop(gain, w) / (1.0 + Loop(gain, w)); };
    };
    const Case cases[] = {
        {"H", closed(1)},
        {"BF(G)", closed(1)},
        {"G/(1+G)", closed(1)},  // a typed formula keeps each operand's delay here too
        {"_NH/_DH", closed(1)},  // N·e^(-jωτ) over D + N·e^(-jωτ)
        {"BF(C*G)", closed(2)},
        {"2*BF(C*G)+1", [&](double w) { return 2.0 * closed(2)(w) + 1.0; }},
        {"H*H", [&](double w) { return closed(1)(w) * closed(1)(w); }},
        {"BF(H)", [&](double w) { return closed(1)(w) / (1.0 + closed(1)(w)); }},
    };
    const int count = 301;
    std::vector<double> w(count), re(count), im(count);
    for (int j = 0; j < count; ++j) w[j] = 0.01 * std::pow(10.0, j / 75.0);
    const bool wideBefore = WideVectorsEnabled();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        InstructionList list;
        ASSERT_EQ(GenListeInst(c.formula, list, 255), "");
        double worst = 0.0;
        for (const double x : w) {
            const Complex v = FreqEvaluate(list, x);
            const Cx e = c.expected(x);
            worst = std::max(worst, std::abs(Cx(v.re, v.im) - e) / std::abs(e));
        }
        EXPECT_LT(worst, 1e-13);
        // The batched evaluation gives the single values to the bit, both ways.
        for (const bool wide : {false, true}) {
            SetWideVectors(wide);
            FreqEvaluateMany(list, w.data(), count, re.data(), im.data());
            for (int j = 0; j < count; ++j) {
                const Complex single = FreqEvaluate(list, w[j]);
                ASSERT_EQ(std::bit_cast<std::uint64_t>(re[j]), std::bit_cast<std::uint64_t>(single.re)) << j;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(im[j]), std::bit_cast<std::uint64_t>(single.im)) << j;
            }
        }
        ListFree(list);
    }
    SetWideVectors(wideBefore);
}

TEST_F(ClosedLoopResponsesTest, TimePanelSimulatesTheDelayInsideTheLoop) {
    const TimeOutcome outcome = Run({"H", "BF(G)"}, StepItem, "20");
    ASSERT_EQ(outcome.message, "");
    for (int b = 1; b <= 2; ++b) {
        SCOPED_TRACE(b);
        const Matrix& curve = gTimeResults.curves[CurveSlot(b)];
        const int n = gTimeResults.counts[CurveSlot(b)];
        ASSERT_GT(n, 100);
        EXPECT_EQ(curve(0, 1), 0.0);
        EXPECT_DOUBLE_EQ(curve(0, n), 20.0);
        double worst = 0.0;
        bool atOne = false;
        for (int i = 1; i <= n; ++i) {
            worst =
                std::max(worst, std::fabs(curve(1, i) - test::FirstOrderLoopStep(1, 1, 0.5, curve(0, i))));
            if (std::fabs(curve(0, i) - 1.0) < 1e-12) {
                atOne = true;
                EXPECT_NEAR(curve(1, i), 1.0 - std::exp(-0.5), 1e-8);  // y(1) = 0.393469
            }
        }
        EXPECT_TRUE(atOne);
        EXPECT_LT(worst, 2e-6);
        EXPECT_NEAR(curve(1, n), 0.5, 1e-7);
    }
    // Impulse and ramp too; the impulse of a loop with a direct term holds Dirac impulses.
    ASSERT_EQ(Run({"H"}, ImpulseItem, "3").message, "");
    EXPECT_NEAR(gTimeResults.curves[0](1, gTimeResults.counts[0]), test::FirstOrderLoop(1, 1, 0.5, 3).impulse,
                2e-6);
    ASSERT_EQ(Run({"H"}, RampItem, "3").message, "");
    EXPECT_NEAR(gTimeResults.curves[0](1, gTimeResults.counts[0]), test::FirstOrderLoop(1, 1, 0.5, 3).ramp,
                2e-6);
    ASSERT_EQ(ExecuteScript({"K=BF(C*_NG)"}).failedLine, 0);  // 2·e^(-0.5p), a direct term
    EXPECT_EQ(Run({"K"}, ImpulseItem, "3").message,
              Cp("Simulation transfert n° 1 impossible, la sortie contient des impulsions de Dirac"));
    // Inside a larger formula the loop has no rational form to simulate.
    EXPECT_EQ(Run({"H", "1-H"}, StepItem, "1").message,
              Cp(" Courbe n°2:BF d'une boucle avec retard : la boucle fermée n'a pas de forme rationnelle, "
                 "elle doit être seule dans la formule (les courbes fréquentielles la calculent partout)"));
}

// 2/(p+1): |L| = 1 at ω = √3, phase margin 180° - 60°, delay margin (2π/3)/√3 s. Closed with a
// delay a little under it the loop settles, a little over it diverges.
TEST_F(ClosedLoopResponsesTest, TheDelayMarginSeparatesSettlingFromDiverging) {
    const double margin = 2.0 * std::numbers::pi / 3.0 / std::sqrt(3.0);
    const AnalysisOutcome open = AnalyseTransfer("2/(p+1)");
    ASSERT_TRUE(open.analysis.delayMarginAt);
    EXPECT_NEAR(*open.analysis.crossovers[*open.analysis.delayMarginAt].delayMargin, margin, 1e-12);

    // The deviation from the final value 2/3 at its largest over a window of the response.
    const auto swing = [](const Matrix& curve, int n, double from, double to) {
        double largest = 0.0;
        for (int i = 1; i <= n; ++i) {
            if (curve(0, i) >= from && curve(0, i) <= to)
                largest = std::max(largest, std::fabs(curve(1, i) - 2.0 / 3));
        }
        return largest;
    };
    struct Case {
        double factor;
        bool settles;
    };
    for (const Case c : {Case{0.95, true}, Case{1.05, false}}) {
        SCOPED_TRACE(c.factor);
        Define("L", "2/(p+1)", ContinuousKind, 1.0, c.factor * margin);
        ASSERT_EQ(ExecuteScript({"T=BF(L)"}).failedLine, 0);
        ASSERT_EQ(Run({"T"}, StepItem, "150").message, "");
        const Matrix& curve = gTimeResults.curves[0];
        const int n = gTimeResults.counts[0];
        const double early = swing(curve, n, 20, 50);
        const double late = swing(curve, n, 120, 150);
        if (c.settles) {
            EXPECT_LT(late, 0.2 * early);
        } else {
            EXPECT_GT(late, 5.0 * early);
        }
        // The analysis of the closed loop says the same from the Nyquist criterion of L.
        const AnalysisOutcome closed = AnalyseTransfer("T");
        ASSERT_EQ(closed.message, "");
        EXPECT_EQ(closed.analysis.closedLoop.stability, c.settles ? Stability::Stable : Stability::Unstable);
        EXPECT_EQ(closed.analysis.step.finalValue.has_value(), c.settles);
        if (c.settles) {
            EXPECT_NEAR(*closed.analysis.step.finalValue, 2.0 / 3, 1e-15);
        }
    }
}

}  // namespace
}  // namespace qor
