// Compilation against the table (kinds, periods, reserved names) and symbolic evaluation.
#include <numbers>

#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "formula/U_qor.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::Cp;

// Checks what compiling a formula leaves in the global state and what evaluating it yields. A test
// puts transfers into the table with Define, then sends a formula through Compile, which keeps
// only the message, or through Evaluate, which also computes the transfer. Kind codes and the
// common period are read back from gCompilation, so such a check must directly follow the
// compilation it concerns. That state outlives a test, hence the reset in TearDown.
class CompileTest : public test::QorTest {
protected:
    // Its tests compile formulas, which leaves the kind and period of the last one.
    void TearDown() override {
        ResetCompilationState();
        test::QorTest::TearDown();
    }
    // Stores `formula` under `name` and makes the slot of the given kind and period.
    void Define(const std::string& name, const std::string& formula, int kind = ContinuousKind,
                double period = 1.0) {
        ASSERT_EQ(ExecuteScript({name + "=" + formula}).failedLine, 0) << name;
        const int k = FindTransfer(name);
        // Written once the script line has filled the slot, so these values replace the kind and
        // period the formula itself led to.
        gTable.Kinds[k].kind = kind;
        gTable.Kinds[k].period = period;
    }

    std::string Compile(const std::string& formula) {
        InstructionList list;
        std::string message = GenListeInst(formula, list, 255);
        ListFree(list);
        return message;
    }

    // Compiles and evaluates; the message is empty on success.
    std::string Evaluate(const std::string& formula, Transfer& t, std::int32_t& kind) {
        InstructionList list;
        std::string message = GenListeInst(formula, list, 255);
        // A refused formula is not evaluated, so t and kind then keep the caller's values.
        if (message.empty()) message = CalcTransfert(list, kind, t);
        ListFree(list);
        return message;
    }
};

TEST_F(CompileTest, ResultKindCodes) {
    Define("G", "1/(p+1)");
    Define("H", "1/(1-0.5/z)", DiscreteKind, 0.1);
    struct Case {
        const char* formula;
        int code;
    };
    const Case cases[] = {{"W", ContinuousKind},     {"10", ContinuousKind}, {"Z", DiscreteKind},
                          {"H*H", DiscreteKind},     {"G+H", MixedKind},     {"_NG*_DH", MixedKind},
                          {"2*PI*P", ContinuousKind}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        // Neighbouring cases can expect the same code; without this reset a value left by the
        // previous one would pass unnoticed.
        gCompilation.ResultKindCode = 0;
        ASSERT_EQ(Compile(c.formula), "");
        EXPECT_EQ(gCompilation.ResultKindCode, c.code);
    }
}

TEST_F(CompileTest, KindChecks) {
    Define("G", "1/(p+1)");
    Define("H", "1/(1-0.5/z)", DiscreteKind, 0.1);
    const std::string mixed = "Melange entre transferts discrets et continus ";
    EXPECT_EQ(Compile("Z*P"), mixed);  // z never meets anything continuous, strict or not
    EXPECT_EQ(Compile("Z*G"), mixed);
    EXPECT_EQ(Compile("G+H"), "");
    gCompilation.StrictKinds = true;
    // Compile frees its list before returning, so this check calls GenListeInst itself to look at
    // the list after the refusal.
    InstructionList list;
    EXPECT_EQ(GenListeInst("G+H", list, 255), mixed);
    EXPECT_EQ(ListFirst(list), nullptr);  // a kind refusal leaves the list empty
    EXPECT_EQ(gCompilation.CommonPeriod, 1.0);
    // Still in strict mode: a number mixes with a discrete operand, and the period comes from H
    // even through its denominator alone.
    EXPECT_EQ(Compile("_DH*3"), "");
    EXPECT_EQ(gCompilation.CommonPeriod, 0.1);
}

// The first operand sets the reference period. B's is 0.05 % above A's: accepted in A*B, which
// keeps 0.1, but B*A starts from 0.10005 and finds 0.1 too low. Outside strict mode a mismatch
// gives no message, only a common period of -1; in strict mode it is refused and the period reads
// 1.
TEST_F(CompileTest, PeriodToleranceIsAsymmetric) {
    Define("A", "1/(1-0.5/z)", DiscreteKind, 0.1);
    Define("B", "1/(1-0.5/z)", DiscreteKind, 0.10005);
    Define("C", "1/(1-0.5/z)", DiscreteKind, 0.2);
    const std::string periods = Cp("Transferts discrets de Périodes d'échantillonnage différentes ");
    EXPECT_EQ(Compile("A*B"), "");
    EXPECT_EQ(gCompilation.CommonPeriod, 0.1);
    EXPECT_EQ(Compile("B*A"), "");
    EXPECT_EQ(gCompilation.CommonPeriod, -1.0);  // 0.1 lies below 0.10005 by more than 0.01 %
    EXPECT_EQ(Compile("A*C"), "");
    EXPECT_EQ(gCompilation.CommonPeriod, -1.0);
    gCompilation.StrictKinds = true;
    EXPECT_EQ(Compile("A*C"), periods);
    EXPECT_EQ(gCompilation.CommonPeriod, 1.0);
    EXPECT_EQ(Compile("B*A"), periods);
}

TEST_F(CompileTest, NamesOfTheTable) {
    Define("G", "2/(p+3)");
    EXPECT_EQ(Compile("G_N"), " Erreur De syntaxe");
    EXPECT_EQ(Compile("g"), "");  // the formula is upper-cased before parsing
    Transfer t;
    std::int32_t kind = 0;
    ASSERT_EQ(Evaluate("2*PI*P", t, kind), "");
    EXPECT_EQ(t.numerator.coeff[1], 2 * std::numbers::pi);
    // _N gives the numerator over 1, here 2/1; _D below gives the denominator p+3 as a numerator,
    // constant term first.
    ASSERT_EQ(Evaluate("_NG", t, kind), "");
    EXPECT_EQ(t.numerator.coeff[0], 2.0);
    EXPECT_EQ(t.denominator.degree, 0);
    ASSERT_EQ(Evaluate("_DG", t, kind), "");
    EXPECT_EQ(t.numerator.degree, 1);
    EXPECT_EQ(t.numerator.coeff[0], 3.0);
}

TEST_F(CompileTest, EvaluationCancelsCommonPowersOfTheVariable) {
    struct Case {
        const char* formula;
        int numDegree;
        int denDegree;
        int kind;
    };
    // Discrete polynomials are in powers of 1/z, so Z is 1 over a polynomial of degree 1. P*P/P
    // starts as p²/p and loses one p on each side, leaving degrees 1 and 0.
    const Case cases[] = {{"P/P", 0, 0, ContinuousKind},
                          {"P*P/P", 1, 0, ContinuousKind},
                          {"Z", 0, 1, DiscreteKind},
                          {"10", 0, 0, ContinuousKind}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        Transfer t;
        std::int32_t kind = 0;
        ASSERT_EQ(Evaluate(c.formula, t, kind), "");
        EXPECT_EQ(t.numerator.degree, c.numDegree);
        EXPECT_EQ(t.denominator.degree, c.denDegree);
        EXPECT_EQ(kind, c.kind);
    }
}

TEST_F(CompileTest, KindAndDelayRules) {
    Define("G", "1/(1-0.5/z)", DiscreteKind, 0.1);
    Define("D", "1/(p+1)");
    gTable.Transfers[FindTransfer("D")].delay = 0.5;
    Transfer t;
    std::int32_t kind = 0;
    ASSERT_EQ(Evaluate("G*P", t, kind), "");  // p is loaded after G
    EXPECT_EQ(kind, ContinuousKind);
    // A number loaded after G leaves the kind alone, unlike p above.
    ASSERT_EQ(Evaluate("G*3", t, kind), "");
    EXPECT_EQ(kind, DiscreteKind);
    // The delay goes with the numerator: _N keeps it and _D has none. A sum drops it, while a
    // product adds the delays, 0.5 + 0.5 = 1.
    ASSERT_EQ(Evaluate("_ND", t, kind), "");
    EXPECT_EQ(t.delay, 0.5);
    ASSERT_EQ(Evaluate("_DD", t, kind), "");
    EXPECT_EQ(t.delay, 0.0);
    ASSERT_EQ(Evaluate("D+1", t, kind), "");
    EXPECT_EQ(t.delay, 0.0);
    ASSERT_EQ(Evaluate("D*D", t, kind), "");
    EXPECT_EQ(t.delay, 1.0);
    ASSERT_EQ(Evaluate("-D", t, kind), "");
    EXPECT_EQ(t.numerator.coeff[0], -1.0);
    EXPECT_EQ(t.denominator.coeff[0], 1.0);
    EXPECT_EQ(t.delay, 0.5);
}

TEST_F(CompileTest, SignsAndSharedTermsEvaluateAsArithmetic) {
    Transfer t;
    std::int32_t kind = 0;
    // Were the sign applied to the whole sum, the coefficient of p would be -1 as well.
    ASSERT_EQ(Evaluate("-1+P", t, kind), "");  // p - 1
    EXPECT_EQ(t.numerator.coeff[0], -1.0);
    EXPECT_EQ(t.numerator.coeff[1], 1.0);
    ASSERT_EQ(Evaluate("P*P+1/P*P", t, kind), "");  // p² + p/p, once the common p cancels: p² + 1
    ASSERT_EQ(t.denominator.degree, 0);
    ASSERT_EQ(t.numerator.degree, 2);
    EXPECT_EQ(t.numerator.coeff[0], 1.0);
    EXPECT_EQ(t.numerator.coeff[1], 0.0);
    EXPECT_EQ(t.numerator.coeff[2], 1.0);
}

TEST_F(CompileTest, DegreeOverflowIsReportedWithoutAResult) {
    std::string formula = "P";
    // Gives p^51. The formula compiles; it is the multiplication during evaluation that refuses
    // the degree.
    for (int i = 0; i < 50; ++i) formula += "*P";
    Transfer t = UnitTransfer();
    // An arbitrary mark: finding it unchanged shows that a failed evaluation does not write the
    // kind.
    std::int32_t kind = 7;
    EXPECT_EQ(Evaluate(formula, t, kind), "Erreur dans Multiplication de Polynomes");
    EXPECT_EQ(kind, 7);
    EXPECT_EQ(t.numerator.degree, 0);
}

}  // namespace
}  // namespace qor
