// BF(L), the unity negative feedback loop: N/(D + N) for a loop without delay, the loop itself
// kept for a delayed one, and every algebraic use of such a loop refused.
#include <algorithm>
#include <cmath>

#include "formula/AnalyseTransfer.h"
#include "formula/Describe.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "formula/U_qor.h"
#include "tests/support/DelayedLoopReference.h"
#include "tests/support/Polynomials.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::Cp;
using test::Poly;

const std::string NotRational = Cp(
    "BF d'une boucle avec retard : la boucle fermée n'a pas de forme rationnelle, elle doit être seule dans "
    "la formule (les courbes fréquentielles la calculent partout)");

// Degrees, coefficients up to them, and the delay, exactly.
bool SameTransfer(const Transfer& a, const Transfer& b) {
    const auto same = [](const Polynomial& x, const Polynomial& y) {
        if (x.degree != y.degree) return false;
        for (int i = 0; i <= x.degree; ++i) {
            if (x.coeff[static_cast<std::size_t>(i)] != y.coeff[static_cast<std::size_t>(i)]) return false;
        }
        return true;
    };
    return same(a.numerator, b.numerator) && same(a.denominator, b.denominator) && a.delay == b.delay;
}

class ClosedLoopTest : public test::QorTest {
protected:
    // Its tests compile formulas, which leaves the kind and period of the last one.
    void TearDown() override {
        ResetCompilationState();
        test::QorTest::TearDown();
    }
    // G = 1/(p+1) delayed by 0.5 s, C = 2, F discrete 0.5·z^-1/(1 - 0.5·z^-1) of period 0.1 s,
    // R = 1/(p(p+2)) without delay, and H = BF(G) stored as a closed loop.
    void SetUp() override {
        test::QorTest::SetUp();
        ASSERT_EQ(ExecuteScript({"G=1/(p+1)", "C=2", "F=0.5/Z/(1-0.5/Z)", "R=1/p/(p+2)"}).failedLine, 0);
        gTable.Transfers[1].delay = 0.5;
        gTable.Kinds[3].kind = DiscreteKind;
        gTable.Kinds[3].period = 0.1;
        ASSERT_EQ(ExecuteScript({"H=BF(G)"}).failedLine, 0);
    }

    // Compiles and evaluates as a script line would; the message is empty on success.
    std::string Evaluate(const std::string& formula, Transfer& t, std::int32_t& kind, bool& loop) {
        InstructionList list;
        std::string message = GenListeInst(formula, list, 255);
        if (message.empty()) message = EvaluateTransferOrLoop(list, kind, t, loop);
        ListFree(list);
        return message;
    }
};

TEST_F(ClosedLoopTest, RationalLoopsCloseAsNOverDPlusN) {
    struct Case {
        const char* formula;
        Polynomial num, den;
        std::int32_t kind;
    };
    const Case cases[] = {
        {"BF(R)", Poly({1}), Poly({1, 2, 1}), ContinuousKind},    // no factor p+2 added
        {"BF(C*R)", Poly({2}), Poly({2, 2, 1}), ContinuousKind},  // the course's C·G
        {"BF((p+1)/(p+3))", Poly({1, 1}), Poly({4, 2}), ContinuousKind},
        {"BF(BF(R))", Poly({1}), Poly({2, 2, 1}), ContinuousKind},        // N/(D + 2N)
        {"2*BF(R)+1", Poly({3, 2, 1}), Poly({1, 2, 1}), ContinuousKind},  // a plain transfer
        {"BF(F)", Poly({0, 0.5}), Poly({1, 0}), DiscreteKind},            // 1 - 0.5/z + 0.5/z
        {"BF(10)", Poly({10}), Poly({11}), ContinuousKind},
        {"BF(G*0+1/p)", Poly({1, 1}), Poly({1, 2, 1}), ContinuousKind},  // a sum keeps no delay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        Transfer t;
        std::int32_t kind = UnknownKind;
        bool loop = true;
        ASSERT_EQ(Evaluate(c.formula, t, kind, loop), "");
        EXPECT_FALSE(loop);
        EXPECT_EQ(kind, c.kind);
        EXPECT_TRUE(SameTransfer(t, Transfer{c.num, c.den, 0.0}));
    }
}

TEST_F(ClosedLoopTest, DelayedLoopsAreKeptWhole) {
    struct Case {
        const char* formula;
        Transfer loop;
    };
    const Case cases[] = {
        {"BF(G)", test::Tf({1}, {1, 1}, 0.5)},
        {"(BF(C*G))", test::Tf({2}, {1, 1}, 0.5)},
        {"BF(G*G)", test::Tf({1}, {1, 2, 1}, 1.0)},
        {"H", test::Tf({1}, {1, 1}, 0.5)},  // a stored closed loop
        {"((H))", test::Tf({1}, {1, 1}, 0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        Transfer t;
        std::int32_t kind = UnknownKind;
        bool loop = false;
        ASSERT_EQ(Evaluate(c.formula, t, kind, loop), "");
        EXPECT_TRUE(loop);
        EXPECT_EQ(kind, ContinuousKind);
        EXPECT_TRUE(SameTransfer(t, c.loop));
        // The algebra, which needs a rational transfer, refuses it.
        InstructionList list;
        ASSERT_EQ(GenListeInst(c.formula, list, 255), "");
        Transfer untouched = test::Tf({7}, {7});
        EXPECT_EQ(CalcTransfert(list, kind, untouched), NotRational);
        EXPECT_TRUE(test::SameBits(untouched, test::Tf({7}, {7})));
        ListFree(list);
    }
}

TEST_F(ClosedLoopTest, ADelayedLoopInsideAFormulaIsRefused) {
    const char* refused[] = {"2*BF(G)", "BF(G)+1", "-BF(G)", "BF(BF(G))", "H*C",
                             "C/H",     "1+H",     "_NH",    "_DH*2",     "BF(H)"};
    for (const char* formula : refused) {
        SCOPED_TRACE(formula);
        Transfer t;
        std::int32_t kind = UnknownKind;
        bool loop = false;
        EXPECT_EQ(Evaluate(formula, t, kind, loop), NotRational);
    }
    Transfer t;
    std::int32_t kind = UnknownKind;
    bool loop = false;
    EXPECT_EQ(Evaluate("BF(1/G)", t, kind, loop),
              Cp("BF d'une boucle à retard négatif (une avance) : boucle fermée non causale"));

    // A script line refused so stores nothing; the reason comes as the line's diagnostic.
    const int count = gTable.Count;
    const ScriptOutcome outcome = ExecuteScript({"K=2*H"});
    EXPECT_EQ(outcome.failedLine, 1);
    EXPECT_EQ(outcome.diagnostic, NotRational);
    EXPECT_EQ(gTable.Count, count);
    EXPECT_EQ(FirstUnknownName("BF(X)"), "X");  // BF itself is no unknown name
}

TEST_F(ClosedLoopTest, TheSlotHoldsTheLoopAndSaysSo) {
    const int h = FindTransfer("H");
    ASSERT_GT(h, 0);
    EXPECT_TRUE(gTable.Kinds[h].closedLoop);
    EXPECT_TRUE(SameTransfer(gTable.Transfers[h], test::Tf({1}, {1, 1}, 0.5)));
    const std::vector<std::string> lines = {"Type du Transfert : CONTINU",
                                            Cp("Boucle fermée de : (1)/(1 + p), retard 0.5"),
                                            Cp("Numerateur de degré 0"),
                                            " 1",
                                            Cp("Dénominateur de degré 1"),
                                            " 1",
                                            "+1.p^1"};
    EXPECT_EQ(DescribeTransfer(gTable.Transfers[h], gTable.Kinds[h]), lines);
    ASSERT_EQ(ExecuteScript({"K=BF(C*G*(p*p-0.5*p+2)/(p+3))"}).failedLine, 0);
    const int k = FindTransfer("K");
    EXPECT_EQ(DescribeTransfer(gTable.Transfers[k], gTable.Kinds[k])[1],
              Cp("Boucle fermée de : (4 - p + 2.p^2)/(3 + 4.p + p^2), retard 0.5"));
    // No warning: nothing of the delay is dropped.
    EXPECT_TRUE(ExecuteScript({"K=BF(C*G)"}).warnings.empty());

    // Defined again by a rational formula, the slot is a plain transfer again.
    ASSERT_EQ(ExecuteScript({"H=BF(R)"}).failedLine, 0);
    EXPECT_FALSE(gTable.Kinds[h].closedLoop);
    EXPECT_EQ(DescribeTransfer(gTable.Transfers[h], gTable.Kinds[h])[1], "RETARD (S):0");
    // Deleting a slot moves the mark with the transfer.
    ASSERT_EQ(ExecuteScript({"H=BF(G)"}).failedLine, 0);
    DeleteTransfer(1);
    EXPECT_TRUE(gTable.Kinds[FindTransfer("H")].closedLoop);
    EXPECT_FALSE(gTable.Kinds[FindTransfer("C")].closedLoop);
}

TEST_F(ClosedLoopTest, AnalysisOfTheClosedLoop) {
    // e^(-0.5p)/(p+1) closed: the margins of the loop, the step response of the closed loop.
    const AnalysisOutcome outcome = AnalyseTransfer("H");
    ASSERT_EQ(outcome.message, "");
    const LoopAnalysis& a = outcome.analysis;
    EXPECT_TRUE(a.closedLoopFormula);
    EXPECT_EQ(a.delay, 0.5);
    ASSERT_EQ(a.poles.size(), 1u);  // those of L
    EXPECT_EQ(a.poles[0].value, Root(-1.0, 0.0));
    EXPECT_EQ(a.closedLoop.stability, Stability::Stable);  // |L| < 1 at every ω > 0
    ASSERT_TRUE(a.step.finalValue && a.step.peakValue && a.step.peakTime);
    EXPECT_EQ(*a.step.finalValue, 0.5);
    const auto y = [](double t) { return test::FirstOrderLoopStep(1, 1, 0.5, t); };
    const test::ReferenceFigures r = test::FiguresOf(y, 0.5, 12.0, 1e-3);
    EXPECT_NEAR(*a.step.peakValue, *r.peakValue, 2e-6);
    EXPECT_NEAR(*a.step.settlingTime2, *r.settle2, 2e-6);
    EXPECT_EQ(outcome.lines[1], Cp("Boucle fermée BF(L) : les figures sont celles de la boucle L, la réponse "
                                   "indicielle celle de L/(1+L)"));
    const auto line =
        std::find(outcome.lines.begin(), outcome.lines.end(), Cp("Réponse indicielle de la boucle fermée :"));
    ASSERT_NE(line, outcome.lines.end());
    EXPECT_EQ(*(line + 1), "  Valeur finale : 0.5");
    EXPECT_EQ(*(line + 3), Cp("  Dépassement : 9.090869 % (pic 0.5454543 à t = 1.618011 s)"));
    EXPECT_EQ(AnalyseTransfer("BF(G)").lines, outcome.lines);

    // A closed loop that is not stable has no step figures.
    ASSERT_EQ(ExecuteScript({"K=BF(4*G)"}).failedLine, 0);
    const AnalysisOutcome unstable = AnalyseTransfer("K");
    EXPECT_EQ(unstable.analysis.closedLoop.stability, Stability::Unstable);
    EXPECT_FALSE(unstable.analysis.step.finalValue);
    EXPECT_EQ(unstable.lines.back(), Cp("Réponse indicielle de la boucle fermée : divergente (boucle fermée "
                                        "instable)"));
    // A formula that would need the loop's rational form is refused.
    EXPECT_EQ(AnalyseTransfer("2*H").message, NotRational);
    EXPECT_EQ(sink.errors.back(), NotRational);
}

}  // namespace
}  // namespace qor
