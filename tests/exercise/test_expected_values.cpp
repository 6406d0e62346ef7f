// Expected values computed by the engine against the textbook's closed forms: margins, crossover
// pulsations, critical gain, poles of a closed loop, step figures, coefficients of conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "exercise/ExerciseFile.h"
#include "exercise/ExpectedValues.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "tests/support/Polynomials.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using std::numbers::pi;
using Z = AnswerNumber;

// Crossings and roots are refined to full precision; step figures come from the exact
// exponential of a realisation refined between samples.
constexpr double FigureRelTol = 1e-9;
constexpr double StepRelTol = 1e-6;

double Deg(double radians) {
    return radians * 180.0 / pi;
}

// The positive root of a polynomial increasing on [0, inf), by Newton's method from `x`.
template <class F, class D>
double Newton(F f, D df, double x) {
    for (int i = 0; i < 100; ++i) x -= f(x) / df(x);
    return x;
}

class ExpectedValuesTest : public test::QorTest {
protected:
    // An exercise of the script and one question per expected value; its evaluation.
    ExerciseEvaluation Evaluate(const std::vector<std::string>& script,
                                const std::vector<std::string>& expected) {
        std::string text = "TITRE : t\n";
        for (const std::string& line : script) text += "SCRIPT : " + line + "\n";
        for (const std::string& e : expected) text += "QUESTION : q\nATTENDU : " + e + "\n";
        Exercise exercise;
        EXPECT_EQ(ParseExercise(text, exercise), "");
        return EvaluateExercise(exercise);
    }
    // The one number of each value, which must have been computed.
    std::vector<double> Numbers(const std::vector<std::string>& script,
                                const std::vector<std::string>& expected) {
        const ExerciseEvaluation e = Evaluate(script, expected);
        std::vector<double> out;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(e.values[i].problem, "") << expected[i];
            EXPECT_EQ(e.values[i].value.numbers.size(), 1u) << expected[i];
            out.push_back(e.values[i].value.numbers.empty() ? std::nan("")
                                                            : e.values[i].value.numbers[0].real());
        }
        return out;
    }
    static void ExpectNear(double value, double reference, double relTol, const std::string& what) {
        EXPECT_NEAR(value, reference, relTol * std::fabs(reference)) << what;
    }
    // Every expected root within relTol of |root| of one computed root, in any order.
    static void ExpectRoots(const AnswerValue& v, const std::vector<Z>& reference, const std::string& what) {
        ASSERT_EQ(v.numbers.size(), reference.size()) << what;
        std::vector<bool> used(reference.size());
        for (const Z& r : reference) {
            bool found = false;
            for (std::size_t i = 0; i < v.numbers.size() && !found; ++i) {
                if (!used[i] && std::abs(v.numbers[i] - r) <= FigureRelTol * std::max(1.0, std::abs(r))) {
                    used[i] = found = true;
                }
            }
            EXPECT_TRUE(found) << what << ": no root near " << r;
        }
    }
};

// The loop of the exercise: L = 10/(p(p+2)(p+5)), whose characteristic polynomial
// p^3 + 7p^2 + 10p + 10K is at the limit for K = 7 (Routh: 7·10 = 10K).
TEST_F(ExpectedValuesTest, MarginsAndCriticalGainOfAThirdOrderLoop) {
    const std::vector<std::string> script{"G=10/(p*(p+2)*(p+5))", "C=1"};
    // |L| = 1 where x = w^2 solves x^3 + 29x^2 + 100x = 100.
    const double wc = std::sqrt(Newton([](double x) { return ((x + 29.0) * x + 100.0) * x - 100.0; },
                                       [](double x) { return (3.0 * x + 58.0) * x + 100.0; }, 1.0));
    const double pm = 90.0 - Deg(std::atan(wc / 2.0) + std::atan(wc / 5.0));
    const std::vector<double> v =
        Numbers(script, {"marge_gain(C*G)", "pulsation_marge_gain(C*G)", "gain_critique(C*G)",
                         "marge_phase(C*G)", "pulsation_marge_phase(C*G)", "pulsation_coupure(C*G)",
                         "marge_retard(C*G)", "gain_critique(2/(p*(p+1)*(p+2)))", "classe(C*G)"});
    ExpectNear(v[0], 20.0 * std::log10(7.0), FigureRelTol, "gain margin");
    ExpectNear(v[1], std::sqrt(10.0), FigureRelTol, "phase crossover");
    ExpectNear(v[2], 7.0, FigureRelTol, "critical gain");
    ExpectNear(v[3], pm, FigureRelTol, "phase margin");
    ExpectNear(v[4], wc, FigureRelTol, "gain crossover");
    ExpectNear(v[5], wc, FigureRelTol, "pulsation_coupure");
    ExpectNear(v[6], pm * pi / 180.0 / wc, FigureRelTol, "delay margin");
    ExpectNear(v[7], 3.0, FigureRelTol, "critical gain of 2/(p(p+1)(p+2))");
    EXPECT_EQ(v[8], 1.0);
}

TEST_F(ExpectedValuesTest, StabilityOfALoopAndOfItsClosedLoop) {
    const std::vector<std::string> script{"G=10/(p*(p+2)*(p+5))", "C=1"};
    const ExerciseEvaluation e =
        Evaluate(script, {"stable(BF(10*C*G))", "stable(BF(6*C*G))", "stable(C*G)", "stable(1/(p+1))",
                          "poles(BF(C*G))", "poles(C*G/(1+C*G))", "stable(BF(2/(p-1)))", "stable(2/(p-1))"});
    ASSERT_FALSE(e.HasProblems());
    const bool expected[] = {false, true, false, true};  // K = 10 > 7 > 6; an integrator is at the limit
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(e.values[i].value.yesNo);
        EXPECT_EQ(e.values[i].value.yes, expected[i]) << i;
    }
    // p^3 + 7p^2 + 10p + 10 = (p - r)(p^2 + (7 + r)p + 10 + r(7 + r)).
    const double r = Newton([](double p) { return ((p + 7.0) * p + 10.0) * p + 10.0; },
                            [](double p) { return (3.0 * p + 14.0) * p + 10.0; }, -6.0);
    const double b = 7.0 + r;
    const double c = 10.0 + r * b;
    const Z pair(-b / 2.0, std::sqrt(c - b * b / 4.0));
    ExpectRoots(e.values[4].value, {r, pair, std::conj(pair)}, "BF(C*G)");
    EXPECT_TRUE(e.values[4].value.set);
    // The written quotient keeps the factors (p+2)(p+5) of G in both its terms.
    ExpectRoots(e.values[5].value, {r, pair, std::conj(pair), -2.0, -5.0}, "C*G/(1+C*G)");
    // 2/(p-1) in unit feedback: p + 1.
    EXPECT_TRUE(e.values[6].value.yes);
    EXPECT_FALSE(e.values[7].value.yes);
}

TEST_F(ExpectedValuesTest, StepFiguresOfFirstAndSecondOrders) {
    const double tau = 0.5;
    const std::vector<double> first =
        Numbers({"F=3/(1+0.5*p)"}, {"valeur_finale(F)", "temps_montee(F)", "temps_reponse_5(F)",
                                    "temps_reponse_2(F)", "depassement(F)", "gain_statique(F)", "classe(F)"});
    ExpectNear(first[0], 3.0, StepRelTol, "final value");
    ExpectNear(first[1], tau * std::log(9.0), StepRelTol, "rise time 10-90 %");
    ExpectNear(first[2], tau * std::log(20.0), StepRelTol, "settling time 5 %");
    ExpectNear(first[3], tau * std::log(50.0), StepRelTol, "settling time 2 %");
    EXPECT_EQ(first[4], 0.0);
    ExpectNear(first[5], 3.0, FigureRelTol, "static gain");
    EXPECT_EQ(first[6], 0.0);

    // wn = 2, zeta = 0.5: overshoot exp(-pi zeta / sqrt(1 - zeta^2)), peak at pi / (wn sqrt(1 - zeta^2)).
    const std::vector<double> second = Numbers({"F=4/(p*p+2*p+4)"}, {"depassement(F)", "temps_pic(F)"});
    ExpectNear(second[0], 100.0 * std::exp(-pi / std::sqrt(3.0)), StepRelTol, "overshoot");
    ExpectNear(second[1], pi / std::sqrt(3.0), StepRelTol, "peak time");
    const ExerciseEvaluation roots =
        Evaluate({"F=4/(p*p+2*p+4)"}, {"poles(F)", "zeros(F)", "zeros((p+1)*(p+3)/p/p/p)"});
    ExpectRoots(roots.values[0].value, {Z(-1.0, std::sqrt(3.0)), Z(-1.0, -std::sqrt(3.0))}, "poles");
    EXPECT_TRUE(roots.values[1].value.set);
    EXPECT_TRUE(roots.values[1].value.numbers.empty());
    ExpectRoots(roots.values[2].value, {-1.0, -3.0}, "zeros");
}

TEST_F(ExpectedValuesTest, CoefficientsOfConvertedTransfers) {
    const double T = 0.1;
    const double a = std::exp(-T);
    struct Case {
        const char* expected;
        double reference;
    };
    // Zero-order hold of 1/(p+1): (1 - a) z^-1 / (1 - a z^-1). Tustin, p = 20(1 - y)/(1 + y):
    // (1 + y)/(21 - 19y), brought to a constant term 1. Hold of 1/(p(p+1)):
    // ((T - 1 + a) z^-1 + (1 - a - Ta) z^-2) / (1 - (1 + a) z^-1 + a z^-2).
    const Case cases[] = {
        {"coefficient(convertir(1/(p+1), zoh, 0.1), num, 1)", 1.0 - a},
        {"coefficient(convertir(1/(p+1), zoh, 0.1), den, 0)", 1.0},
        {"coefficient(convertir(1/(p+1), zoh, 0.1), den, 1)", -a},
        {"coefficient(convertir(1/(p+1), tustin, 0.1), num, 0)", 1.0 / 21.0},
        {"coefficient(convertir(1/(p+1), tustin, 0.1), num, 1)", 1.0 / 21.0},
        {"coefficient(convertir(1/(p+1), tustin, 0.1), den, 1)", -19.0 / 21.0},
        {"coefficient(convertir(G, zoh, 0.1), num, 1)", T - 1.0 + a},
        {"coefficient(convertir(G, bloqueur, 0.1), num, 2)", 1.0 - a - T * a},
        {"coefficient(convertir(G, zoh, 0.1), den, 1)", -(1.0 + a)},
        {"coefficient(convertir(G, zoh, 0.1), den, 2)", a},
        {"coefficient(G, den, 2)", 1.0},  // as written: p + p^2
        {"coefficient(BF(G), den, 0)", 1.0},
        // The closed loop of the held 1/(p+1): (1 - a) z^-1 / (1 - (2a - 1) z^-1).
        {"poles(BF(convertir(1/(p+1), zoh, 0.1)))", 2.0 * a - 1.0},
    };
    const ExerciseEvaluation e = [&] {
        std::vector<std::string> expected;
        for (const Case& c : cases) expected.emplace_back(c.expected);
        return Evaluate({"G=1/(p*(p+1))"}, expected);
    }();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_EQ(e.values[i].problem, "") << cases[i].expected;
        ASSERT_EQ(e.values[i].value.numbers.size(), 1u) << cases[i].expected;
        EXPECT_NEAR(e.values[i].value.numbers[0].real(), cases[i].reference, 1e-12) << cases[i].expected;
    }
}

TEST_F(ExpectedValuesTest, FiguresThatDoNotExistAreInfiniteOrRefused) {
    const std::vector<std::string> script{"G=10/(p*(p+2))"};
    const ExerciseEvaluation e = Evaluate(
        script, {"marge_gain(G)", "gain_statique(G)", "gain_critique(G)", "pulsation_marge_gain(G)",
                 "valeur_finale(G)", "gain_cassure(G)", "marge_gain(X)", "coefficient(G, num, 3)",
                 "coefficient(convertir(convertir(G, zoh, 0.1), zoh, 0.1), num, 0)", "temps_pic(1/(p+1))"});
    const double inf = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(e.values[i].problem, "") << i;
        EXPECT_EQ(e.values[i].value.numbers, std::vector<Z>{inf}) << i;
    }
    // The ATTENDU of question k (from 0) is on line 4 + 2k.
    const auto problem = [](int question, const std::string& reason) {
        return "Erreur Ligne n " + std::to_string(4 + 2 * question) + "\n" + reason;
    };
    EXPECT_EQ(e.values[3].problem,
              problem(3, "la phase ne passe pas par -180\xB0 : la marge de gain est infinie"));
    EXPECT_EQ(
        e.values[4].problem,
        problem(4, "R\xE9ponse indicielle : sans valeur finale (p\xF4les \xE0 la limite de stabilit\xE9)"));
    EXPECT_EQ(e.values[5].problem, problem(5, "fonction non disponible : gain_cassure"));
    EXPECT_EQ(e.values[6].problem, problem(6, " Erreur De syntaxe\nNom inconnu : X"));
    EXPECT_EQ(e.values[7].problem,
              problem(7, "coefficient : degr\xE9 3 du num\xE9rateur, qui est de degr\xE9 0"));
    EXPECT_EQ(e.values[8].problem, problem(8, "convertir : IMPOSSIBLE D'APPLIQUER LA TRANSFORMATION"));
    EXPECT_EQ(e.values[9].problem, problem(9, "pas de d\xE9passement : pas de pic"));
    EXPECT_TRUE(sink.errors.empty()) << "the evaluation shows nothing: " << sink.errors.front();
}

TEST_F(ExpectedValuesTest, AFailingScriptLineIsTheProblemOfEveryQuestion) {
    Exercise exercise;
    ASSERT_EQ(ParseExercise("TITRE : t\nSCRIPT : G=1/p\nSCRIPT : H=1/(p+1\nQUESTION : q\nATTENDU : poles(G)\n"
                            "QUESTION : r\nATTENDU : 2\n",
                            exercise),
              "");
    const ExerciseEvaluation e = EvaluateExercise(exercise);
    EXPECT_EQ(e.scriptProblem, "Erreur Ligne n 3\nMauvais Parenthesage");
    ASSERT_EQ(e.values.size(), 2u);
    for (const ExpectedValue& v : e.values) EXPECT_EQ(v.problem, e.scriptProblem);
    EXPECT_TRUE(e.HasProblems());
}

// The exercise builds its transfers in a table of its own: the student's table is neither read
// nor changed, and the compilation state comes back.
TEST_F(ExpectedValuesTest, TheStudentsTableIsLeftAsItWas) {
    ASSERT_EQ(ExecuteScript({"G=1/p", "K=5"}).failedLine, 0);
    const Transfer before = gTable.Transfers[1];
    gCompilation.StrictKinds = false;
    gCompilation.CommonPeriod = 0.25;
    const CompilationState compilation = gCompilation;
    const std::int64_t bytes = AllocatedBytes;
    const std::vector<double> v =
        Numbers({"G=2/(p+4)"}, {"gain_statique(G)", "gain_statique(BF(convertir(G, zoh, 0.5)))"});
    EXPECT_NEAR(v[0], 0.5, 1e-15) << "the exercise's G, not the student's";
    EXPECT_NEAR(v[1], 1.0 / 3.0, 1e-12);  // 0.5 / (1 + 0.5): a hold keeps the static gain
    const ExerciseEvaluation k = Evaluate({}, {"gain_statique(K)"});
    EXPECT_EQ(k.values[0].problem, "Erreur Ligne n 3\n Erreur De syntaxe\nNom inconnu : K")
        << "the student's K is not seen";
    EXPECT_EQ(gTable.Count, 2);
    EXPECT_EQ(FindTransfer("G"), 1);
    EXPECT_EQ(FindTransfer("K"), 2);
    EXPECT_TRUE(test::SameBits(gTable.Transfers[1], before));
    EXPECT_EQ(gCompilation, compilation);
    EXPECT_EQ(AllocatedBytes, bytes);
    ResetCompilationState();
}

}  // namespace
}  // namespace qor
