// Backward and forward Euler, prewarped Tustin and the matched pole-zero method against their
// textbook definitions worked out here for first and second orders, the prewarped response at its
// pulsation, and the matched method's gain with and without poles at p = 0.
#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "algebra/Discretisations.h"
#include "algebra/Transformations.h"
#include "tests/support/Polynomials.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::Tf;
using Cx = std::complex<double>;
constexpr double Pi = std::numbers::pi;
constexpr double CoefficientTol = 1e-12;  // relative to the largest coefficient

class DiscretisationTest : public test::QorTest {};

// Coefficients of the result against the expected ones (ascending powers of z^-1, normalised
// so that den[0] = 1), both degrees included.
void ExpectTransfer(const Transfer& t, const std::vector<double>& num, const std::vector<double>& den) {
    ASSERT_EQ(t.numerator.degree + 1, static_cast<int>(num.size()));
    ASSERT_EQ(t.denominator.degree + 1, static_cast<int>(den.size()));
    double scale = 0.0;
    for (const double c : num) scale = std::max(scale, std::fabs(c));
    for (const double c : den) scale = std::max(scale, std::fabs(c));
    for (std::size_t i = 0; i < num.size(); ++i)
        EXPECT_NEAR(t.numerator.coeff[i], num[i], CoefficientTol * scale) << "num " << i;
    for (std::size_t i = 0; i < den.size(); ++i)
        EXPECT_NEAR(t.denominator.coeff[i], den[i], CoefficientTol * scale) << "den " << i;
}

// N(y)/D(y) at y = z^-1.
Cx DiscreteValue(const Transfer& t, Cx y) {
    Cx n = 0.0;
    Cx d = 0.0;
    for (int i = t.numerator.degree; i >= 0; --i) n = n * y + t.numerator.coeff[i];
    for (int i = t.denominator.degree; i >= 0; --i) d = d * y + t.denominator.coeff[i];
    return n / d;
}

Cx ContinuousValue(const Transfer& t, Cx p) {
    Cx n = 0.0;
    Cx d = 0.0;
    for (int i = t.numerator.degree; i >= 0; --i) n = n * p + t.numerator.coeff[i];
    for (int i = t.denominator.degree; i >= 0; --i) d = d * p + t.denominator.coeff[i];
    return n / d;
}

// k/(p + a): backward Euler p = (1 − y)/T gives kT/(1 + aT − y); forward Euler p = (1 − y)/(Ty)
// gives kTy/(1 + (aT − 1)y); prewarped Tustin with c = W/tan(WT/2) gives
// k(1 + y)/((c + a) + (a − c)y); matched: k(1 − e^-aT)/a·y/(1 − e^-aT·y).
TEST_F(DiscretisationTest, FirstOrderClosedForms) {
    struct Case {
        double k, a, period, w;
    };
    const Case cases[] = {
        {1.0, 1.0, 0.1, 5.0}, {3.0, 20.0, 0.01, 100.0}, {0.5, 0.2, 2.0, 1.0}, {2.0, -0.5, 0.5, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("k = " + std::to_string(c.k) + ", a = " + std::to_string(c.a) +
                     ", T = " + std::to_string(c.period));
        const Transfer f = Tf({c.k}, {c.a, 1});
        const double T = c.period;
        Transfer t = f;
        BackwardEulerDiscretise(t, T);
        const double b = 1.0 + c.a * T;
        ExpectTransfer(t, {c.k * T / b, 0.0}, {1.0, -1.0 / b});

        t = f;
        ForwardEulerDiscretise(t, T);
        ExpectTransfer(t, {0.0, c.k * T}, {1.0, c.a * T - 1.0});

        t = f;
        ASSERT_TRUE(PrewarpedTustinDiscretise(t, T, c.w));
        const double s = c.w / std::tan(c.w * T / 2.0);
        ExpectTransfer(t, {c.k / (s + c.a), c.k / (s + c.a)}, {1.0, (c.a - s) / (s + c.a)});

        t = f;
        ASSERT_TRUE(MatchedPoleZeroDiscretise(t, T, std::nullopt));
        const double z = std::exp(-c.a * T);
        ExpectTransfer(t, {0.0, c.k * (1.0 - z) / c.a}, {1.0, -z});
    }
}

// 1/(p² + bp + c), worked out by substituting and multiplying through:
//   backward Euler: T²/((1 + bT + cT²) − (2 + bT)y + y²)
//   forward Euler:  T²y²/(1 + (bT − 2)y + (1 − bT + cT²)y²)
//   prewarped, s = W/tan(WT/2): (1 + y)²/((s² + bs + c) + 2(c − s²)y + (s² − bs + c)y²)
//   matched, poles p₁, p₂: K·y(1 + y)/((1 − e^p₁T·y)(1 − e^p₂T·y)), K = (1 − e^p₁T)(1 − e^p₂T)/(2c)
TEST_F(DiscretisationTest, SecondOrderClosedForms) {
    struct Case {
        const char* name;
        double b, c, period, w;
    };
    const Case cases[] = {
        {"lightly damped", 0.2, 4.0, 0.1, 2.0},
        {"real poles", 5.0, 4.0, 0.2, 1.0},
        {"double pole", 2.0, 1.0, 0.5, 1.0},
        {"stiff", 1001.0, 1000.0, 0.01, 50.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Transfer f = Tf({1}, {c.c, c.b, 1});
        const double T = c.period;
        Transfer t = f;
        BackwardEulerDiscretise(t, T);
        double n = 1.0 + c.b * T + c.c * T * T;
        ExpectTransfer(t, {T * T / n, 0, 0}, {1.0, -(2.0 + c.b * T) / n, 1.0 / n});

        t = f;
        ForwardEulerDiscretise(t, T);
        ExpectTransfer(t, {0, 0, T * T}, {1.0, c.b * T - 2.0, 1.0 - c.b * T + c.c * T * T});

        t = f;
        ASSERT_TRUE(PrewarpedTustinDiscretise(t, T, c.w));
        const double s = c.w / std::tan(c.w * T / 2.0);
        n = s * s + c.b * s + c.c;
        ExpectTransfer(t, {1.0 / n, 2.0 / n, 1.0 / n},
                       {1.0, 2.0 * (c.c - s * s) / n, (s * s - c.b * s + c.c) / n});

        t = f;
        ASSERT_TRUE(MatchedPoleZeroDiscretise(t, T, std::nullopt));
        const Cx root = std::sqrt(Cx(c.b * c.b - 4.0 * c.c));
        const Cx z1 = std::exp((-c.b + root) / 2.0 * T);
        const Cx z2 = std::exp((-c.b - root) / 2.0 * T);
        const double k = ((1.0 - z1) * (1.0 - z2)).real() / (2.0 * c.c);
        ExpectTransfer(t, {0.0, k, k}, {1.0, -(z1 + z2).real(), (z1 * z2).real()});
    }
}

// Prewarping makes the discrete response at e^(jWT) the continuous one at jW.
TEST_F(DiscretisationTest, PrewarpedTustinIsExactAtItsPulsation) {
    const Transfer transfers[] = {Tf({1}, {1, 1}), Tf({4}, {4, 0.2, 1}), Tf({1, 0.5}, {0, 1, 0.1}),
                                  Tf({1, 0, 1}, {1, 0.1, 1})};
    for (const Transfer& f : transfers) {
        for (const double w : {0.5, 2.0, 25.0}) {
            SCOPED_TRACE(w);
            const double T = 0.1;
            Transfer t = f;
            ASSERT_TRUE(PrewarpedTustinDiscretise(t, T, w));
            const Cx discrete = DiscreteValue(t, std::polar(1.0, -w * T));
            const Cx continuous = ContinuousValue(f, Cx(0.0, w));
            EXPECT_NEAR(std::abs(discrete - continuous), 0.0, 1e-11 * std::abs(continuous));
        }
    }
    // Its default pulsation: the slowest pole off the origin below π/T, else π/(2T).
    EXPECT_DOUBLE_EQ(DefaultPrewarpPulsation(Tf({1}, {0, 2, 1}), 0.1), 2.0);
    EXPECT_DOUBLE_EQ(DefaultPrewarpPulsation(Tf({4}, {4, 0.2, 1}), 0.1), 2.0);
    EXPECT_DOUBLE_EQ(DefaultPrewarpPulsation(Tf({1}, {100, 1}), 0.1), Pi / 0.2);
    EXPECT_DOUBLE_EQ(DefaultPrewarpPulsation(Tf({1}, {0, 1}), 0.1), Pi / 0.2);
}

// With poles (or zeros) at p = 0 the static gain is infinite (or zero): the low-frequency
// asymptotes, or |F| at the pulsation given, are matched instead.
TEST_F(DiscretisationTest, MatchedGainWithIntegratorsAndDifferentiators) {
    const double T = 0.5;
    const double e = std::exp(-T);
    // 1/(p(p+1)) → K·y(1 + y)/((1 − y)(1 − e^-T·y)); near z = 1, (z − 1)/T·F(z) → 2K/(T(1 − e^-T)),
    // which must be lim p·F(p) = 1.
    Transfer t = Tf({1}, {0, 1, 1});
    ASSERT_TRUE(MatchedPoleZeroDiscretise(t, T, std::nullopt));
    double k = T * (1.0 - e) / 2.0;
    ExpectTransfer(t, {0.0, k, k}, {1.0, -(1.0 + e), e});
    // At W = 2 rad/s: K so that |F(e^(2jT))| = |F(2j)|.
    t = Tf({1}, {0, 1, 1});
    ASSERT_TRUE(MatchedPoleZeroDiscretise(t, T, 2.0));
    const Transfer unit = Tf({0, 1, 1}, {1, -(1.0 + e), e});
    k = std::abs(ContinuousValue(Tf({1}, {0, 1, 1}), Cx(0, 2.0))) /
        std::abs(DiscreteValue(unit, std::polar(1.0, -2.0 * T)));
    ExpectTransfer(t, {0.0, k, k}, {1.0, -(1.0 + e), e});
    // p/(p+1): no zero at infinity, the zero at p = 0 goes to z = 1; F(p)/p → 1 and
    // T·F(z)/(z − 1) → T·K/(1 − e^-T).
    t = Tf({0, 1}, {1, 1});
    ASSERT_TRUE(MatchedPoleZeroDiscretise(t, T, std::nullopt));
    k = (1.0 - e) / T;
    ExpectTransfer(t, {k, -k}, {1.0, -e});
    // -3/p², a negative gain: K·y(1 + y)/(1 − y)², where (z − 1)²/T²·F(z) → 2K/T² must be
    // lim p²·F(p) = -3; at W = 1 the magnitude is matched and the sign still follows.
    t = Tf({-3}, {0, 0, 1});
    ASSERT_TRUE(MatchedPoleZeroDiscretise(t, T, std::nullopt));
    ExpectTransfer(t, {0.0, -1.5 * T * T, -1.5 * T * T}, {1.0, -2.0, 1.0});
    t = Tf({-3}, {0, 0, 1});
    ASSERT_TRUE(MatchedPoleZeroDiscretise(t, T, 1.0));
    k = -3.0 / std::abs(DiscreteValue(Tf({0, 1, 1}, {1, -2, 1}), std::polar(1.0, -T)));
    ExpectTransfer(t, {0.0, k, k}, {1.0, -2.0, 1.0});
    // (p+2)/(p+5), proper: K(1 − e^-2T·y)/(1 − e^-5T·y), K = (2/5)(1 − e^-5T)/(1 − e^-2T).
    t = Tf({2, 1}, {5, 1});
    ASSERT_TRUE(MatchedPoleZeroDiscretise(t, T, 3.0));  // no integrator: W is not used
    k = 0.4 * (1.0 - std::exp(-5 * T)) / (1.0 - std::exp(-2 * T));
    ExpectTransfer(t, {k, -k * std::exp(-2 * T)}, {1.0, -std::exp(-5 * T)});
}

TEST_F(DiscretisationTest, RefusalsLeaveTheTransferUntouched) {
    struct Case {
        const char* name;
        Transfer t;
        int method;  // 7 prewarped, 8 matched
        double w;
    };
    const double T = 0.1;
    const Case cases[] = {
        {"prewarp at pi/T", Tf({1}, {1, 1}), 7, Pi / T},
        {"prewarp at 0", Tf({1}, {1, 1}), 7, 0.0},
        {"prewarp at NaN", Tf({1}, {1, 1}), 7, std::nan("")},
        {"matched at a negative pulsation", Tf({1}, {0, 1}), 8, -1.0},
        {"matched improper", Tf({0, 0, 1}, {1, 1}), 8, 1.0},
        {"matched zero denominator", Tf({1}, {0, 0}), 8, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transfer t = c.t;
        const bool ok =
            c.method == 7 ? PrewarpedTustinDiscretise(t, T, c.w) : MatchedPoleZeroDiscretise(t, T, c.w);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(test::SameBits(t, c.t));
    }
    // A zero transfer stays zero; the delay is left to the caller.
    Transfer zero = Tf({0}, {1, 1}, 0.25);
    ASSERT_TRUE(MatchedPoleZeroDiscretise(zero, T, std::nullopt));
    ExpectTransfer(zero, {0.0}, {1.0});
    EXPECT_EQ(zero.delay, 0.25);
}

// Through the conversion's dispatch, as the dialog and the files know them: codes 5 to 8 after
// the four there have always been, each made discrete, the delay kept; the backward Euler
// substitution is the delta transformation's, to the bit.
TEST_F(DiscretisationTest, NewCodesThroughApplyTransformation) {
    const Transfer f = Tf({4}, {4, 0.2, 1}, 0.3);
    for (const int code : {TransformBackwardEuler, TransformForwardEuler, TransformPrewarpedTustin,
                           TransformMatchedPoleZero}) {
        SCOPED_TRACE(code);
        Transfer t = f;
        TransferKind kind{ContinuousKind, code, 0.1};
        ASSERT_TRUE(ApplyTransformation(t, kind));
        EXPECT_EQ(kind.kind, DiscreteKind);
        EXPECT_EQ(kind.transformation, code);
        EXPECT_EQ(t.delay, 0.3);
        TransferKind back = kind;
        Transfer copy = t;
        EXPECT_FALSE(ApplyTransformation(copy, back));  // no way back
    }
    Transfer euler = f;
    Transfer delta = f;
    TransferKind eulerKind{ContinuousKind, TransformBackwardEuler, 0.1};
    TransferKind deltaKind{ContinuousKind, TransformDelta, 0.1};
    ASSERT_TRUE(ApplyTransformation(euler, eulerKind));
    ASSERT_TRUE(ApplyTransformation(delta, deltaKind));
    EXPECT_TRUE(test::SameBits(euler, delta));
    // The default pulsation through ApplyTransformation, a chosen one through ApplyTransformationAt.
    Transfer prewarped = f;
    Transfer expected = f;
    TransferKind kind{ContinuousKind, TransformPrewarpedTustin, 0.1};
    ASSERT_TRUE(ApplyTransformationAt(prewarped, kind, 5.0));
    ASSERT_TRUE(PrewarpedTustinDiscretise(expected, 0.1, 5.0));
    EXPECT_TRUE(test::SameBits(prewarped, expected));
    Transfer refused = f;
    kind = TransferKind{ContinuousKind, TransformPrewarpedTustin, 0.1};
    EXPECT_FALSE(ApplyTransformationAt(refused, kind, 40.0));  // beyond π/T
    EXPECT_TRUE(test::SameBits(refused, f));
    EXPECT_EQ(kind.kind, ContinuousKind);
    // Every title is 26 characters, as the older ones.
    for (const std::string_view title : ConversionTitles) EXPECT_EQ(title.size(), 26u) << title;
}

}  // namespace
}  // namespace qor
