// FreqEvaluate: operands by kind, delays, discrete periods and the bare Z.
#include <bit>
#include <cfenv>
#include <cstdint>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/WideVectors.h"
#include "formula/U_qor.h"
#include "responses/FreqEvaluate.h"
#include "tests/responses/ResponsesTest.h"

namespace qor {
namespace {

constexpr double Tol = 1e-12;
constexpr double Pi = std::numbers::pi;

class FreqEvaluateTest : public test::ResponsesTest {
protected:
    Complex Eval(const std::string& formula, double w) {
        InstructionList list;
        const std::string message = GenListeInst(formula, list, 255);
        EXPECT_EQ(message, "") << formula;
        const Complex value = FreqEvaluate(list, w);
        ListFree(list);
        return value;
    }
};

TEST_F(FreqEvaluateTest, ValuesAtGivenPulsations) {
    const int g = Define("G", "1/(p+1)", ContinuousKind, 1.0, 0.5);
    Define("H", "1/(1-0.5/Z)", DiscreteKind, 0.1);
    Define("U", "1/(p+1)", 3);  // an unknown kind code is evaluated as continuous
    const Complex gAtPi = ContinuousFreqValue(
        Transfer{gTable.Transfers[g].numerator, gTable.Transfers[g].denominator, 0.0}, Pi);
    struct Case {
        const char* formula;
        double w;
        double re;
        double im;
    };
    const Case cases[] = {
        {"P", 2.0, 0.0, 2.0},
        {"W", 3.0, 0.0, 3.0},
        {"PI", 5.0, Pi, 0.0},
        {"1/(p+1)", 1.0, 0.5, -0.5},
        {"G", Pi, gAtPi.im, -gAtPi.re},  // e^(-jπ·0.5) = -j
        {"_NG", Pi, 0.0, -1.0},          // the numerator keeps the delay factor
        {"_DG", Pi, 1.0, Pi},            // the denominator does not
        {"H", 0.0, 2.0, 0.0},
        {"H", Pi / 0.1, 1.0 / 1.5, 0.0},  // the Nyquist pulsation of period 0.1
        {"Z*H/H", Pi, -1.0, 0.0},         // the bare Z keeps the period 1.0
        {"Z", Pi / 2, 0.0, 1.0},
        {"U", 1.0, 0.5, -0.5},
        {"-(p*p)", 2.0, 4.0, 0.0},
        {"P-1", 2.0, -1.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const Complex v = Eval(c.formula, c.w);
        EXPECT_NEAR(v.re, c.re, Tol);
        EXPECT_NEAR(v.im, c.im, Tol);
    }
}

// The batched evaluation, in both its portable and its wide versions, against the single one:
// lone transfers (written straight into the results), repeated operands (evaluated once per
// block), constants, the bare Z and p, over counts that end inside a vector and inside a block.
TEST_F(FreqEvaluateTest, ManyPulsationsGiveTheSingleValuesToTheBit) {
    Define("G", "(p+3)/(p*p*p+2*p+1)", ContinuousKind, 1.0, 0.25);
    Define("H", "1/(1-0.5/Z)", DiscreteKind, 0.1);
    Define("K", "(2*p*p+1)/(p*p*p*p+p+1)", ContinuousKind);
    const char* formulas[] = {
        "G*_NG/(_DH+H)-G*2+P", "H*Z-1/Z", "K", "G", "H", "_NG", "_DK", "K/(1+K)", "-(K*K)", "3"};
    const std::vector<int> counts = {1, 7, 19, 300};
    const bool wideBefore = WideVectorsEnabled();
    for (const char* formula : formulas) {
        InstructionList list;
        ASSERT_EQ(GenListeInst(formula, list, 255), "") << formula;
        for (const int count : counts) {
            std::vector<double> w(count), re(count), im(count);
            for (int j = 0; j < count; ++j) w[j] = 0.01 * std::pow(1.05, j * 300.0 / count);
            for (const bool wide : {false, true}) {
                SetWideVectors(wide);
                SCOPED_TRACE(std::string(formula) + " count " + std::to_string(count) +
                             (WideVectorsEnabled() ? " wide" : " portable"));
                FreqEvaluateMany(list, w.data(), count, re.data(), im.data());
                for (int j = 0; j < count; ++j) {
                    const Complex single = FreqEvaluate(list, w[j]);
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(re[j]), std::bit_cast<std::uint64_t>(single.re))
                        << j;
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(im[j]), std::bit_cast<std::uint64_t>(single.im))
                        << j;
                }
            }
        }
        ListFree(list);
    }
    SetWideVectors(wideBefore);
}

TEST_F(FreqEvaluateTest, DiscreteDelayIsIgnored) {
    Define("H", "1/(1-0.5/Z)", DiscreteKind, 0.1);
    const Complex before = Eval("H", 3.0);
    gTable.Transfers[1].delay = 0.7;
    const Complex after = Eval("H", 3.0);
    EXPECT_EQ(before.re, after.re);
    EXPECT_EQ(before.im, after.im);
}

TEST_F(FreqEvaluateTest, EmptyListIsOne) {
    const InstructionList empty;
    const Complex v = FreqEvaluate(empty, 12.0);
    EXPECT_EQ(v.re, 1.0);
    EXPECT_EQ(v.im, 0.0);
}

TEST_F(FreqEvaluateTest, ResultOutsideTheTemporariesIsFatal) {
    InstructionList list;
    Instruction ins;
    ins.kind1 = KindNumber;
    ins.value1 = 2.0;
    ins.result = 1;
    ins.resultKind = KindNumber;
    ListAppend(list, ins);
    EXPECT_FATAL((void)FreqEvaluate(list, 1.0), "Erreur dans le decodage d'une instruction");
    list.handle->payload.resultKind = KindTemp;
    list.handle->payload.result = 51;
    EXPECT_FATAL((void)FreqEvaluate(list, 1.0), "Erreur dans le decodage d'une instruction");
    ListFree(list);
}

TEST_F(FreqEvaluateTest, ZeroDivisorRaisesDivisionByZero) {
    // 0/0 in ComplexDiv is still reported as the division it is.
    std::feclearexcept(FE_ALL_EXCEPT);
    (void)ComplexDiv({1.0, 0.0}, {0.0, 0.0});
    EXPECT_TRUE(std::fetestexcept(FE_DIVBYZERO));
    std::feclearexcept(FE_ALL_EXCEPT);
    const Complex q = ComplexDiv({1.0, 2.0}, {3.0, 4.0});  // (1+2j)/(3+4j) = 0.44 + 0.08j
    EXPECT_NEAR(q.re, 0.44, Tol);
    EXPECT_NEAR(q.im, 0.08, Tol);
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO));
}

}  // namespace
}  // namespace qor
