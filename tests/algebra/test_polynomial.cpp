// Polynomial and transfer arithmetic: degrees, delays and the degree limit.
#include "algebra/Polynomial.h"
#include "tests/support/Polynomials.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::Poly;
using test::Tf;

// All coefficients are 1, so a coefficient of a product simply counts the index pairs that add up
// to it. The caller must keep degree within the coefficient array, as nothing here checks it.
Polynomial OfDegree(int degree) {
    Polynomial p;
    p.degree = static_cast<std::int16_t>(degree);
    for (int i = 0; i <= degree; ++i) p.coeff[i] = 1.0;
    return p;
}

TEST(PolynomialTest, SumKeepsTheHigherDegreeAndNeverTrims) {
    Polynomial r;
    ASSERT_EQ(PolyAdd(Poly({1, 2, 3, 4}), Poly({10, 20}), r), "");
    EXPECT_EQ(r.degree, 3);
    EXPECT_EQ(r.coeff[0], 11);
    EXPECT_EQ(r.coeff[1], 22);
    EXPECT_EQ(r.coeff[2], 3);
    EXPECT_EQ(r.coeff[3], 4);

    Transfer t;
    // Over denominators of 1 the numerator becomes 0 + 0p, yet its degree stays 1: a degree is an
    // upper bound, and the leading coefficient may be zero.
    ASSERT_EQ(TransferAdd(Tf({0, 1}, {1}), Tf({0, -1}, {1}), t), "");  // p - p
    EXPECT_EQ(t.numerator.degree, 1);
    EXPECT_EQ(t.numerator.coeff[0], 0);
    EXPECT_EQ(t.numerator.coeff[1], 0);
    EXPECT_EQ(t.denominator.degree, 0);
}

TEST(PolynomialTest, DelaysFollowTheOperation) {
    Transfer t;
    // Unequal delays cannot be factored out of a sum, and the result carries 0 rather than either
    // operand's delay.
    ASSERT_EQ(TransferAdd(Tf({1}, {1}, 2.0), Tf({1}, {1}, 0.5), t), "");
    EXPECT_EQ(t.delay, 0.0);
    // Division subtracts the delays, 0.1 - 0.3, and the negative result is kept rather than
    // clamped to 0.
    ASSERT_EQ(TransferDiv(Tf({1}, {1}, 0.1), Tf({1}, {1}, 0.3), t), "");
    EXPECT_DOUBLE_EQ(t.delay, -0.2);
    ASSERT_EQ(TransferMul(Tf({1}, {1}, 0.1), Tf({1}, {1}, 0.3), t), "");
    EXPECT_DOUBLE_EQ(t.delay, 0.4);
}

TEST(PolynomialTest, ProductOfFirstOrders) {
    Transfer t;
    const Transfer g = Tf({1}, {1, 1});
    ASSERT_EQ(TransferMul(g, g, t), "");
    EXPECT_EQ(t.numerator.degree, 0);
    EXPECT_EQ(t.denominator.degree, 2);
    EXPECT_EQ(t.denominator.coeff[0], 1);
    EXPECT_EQ(t.denominator.coeff[1], 2);
    EXPECT_EQ(t.denominator.coeff[2], 1);

    // No common denominator is sought: 1/p + 1/p is 2p/p².
    ASSERT_EQ(TransferAdd(Tf({1}, {0, 1}), Tf({1}, {0, 1}), t), "");
    EXPECT_EQ(t.numerator.degree, 1);
    EXPECT_EQ(t.numerator.coeff[1], 2);
    EXPECT_EQ(t.denominator.degree, 2);
}

TEST(PolynomialTest, DegreeLimitsInPairs) {
    Polynomial r = Poly({7});
    EXPECT_EQ(PolyMul(OfDegree(25), OfDegree(25), r), "");
    EXPECT_EQ(r.degree, 50);
    // The pairs (i, 25 - i) for i = 0 to 25 each contribute 1, hence 26.
    EXPECT_EQ(r.coeff[25], 26);

    // The 7 is a marker: the refused product, of degree 25 + 26 = 51, must leave the result as it
    // was.
    Polynomial untouched = Poly({7});
    EXPECT_EQ(PolyMul(OfDegree(25), OfDegree(26), untouched), "Erreur dans Multiplication de Polynomes");
    EXPECT_EQ(untouched.degree, 0);
    EXPECT_EQ(untouched.coeff[0], 7);

    Polynomial bad = OfDegree(1);
    bad.degree = -1;
    // The message ends with both degrees in operand order, so swapping the arguments changes the
    // text.
    EXPECT_EQ(PolyMul(bad, OfDegree(2), untouched), "Erreur dans Ordre de Polynomes-1 2");
    EXPECT_EQ(PolyAdd(OfDegree(2), bad, untouched), "Erreur dans Ordre de Polyn 2 -1");

    Transfer t = UnitTransfer();
    // Each factor is within the limit by itself; only the numerators' product, 30 + 21 = 51,
    // exceeds it, while the denominators' product would succeed.
    const Transfer high{OfDegree(30), OfDegree(0), 0};
    const Transfer other{OfDegree(21), OfDegree(0), 0};
    EXPECT_EQ(TransferMul(high, other, t), "Erreur dans Multiplication de Polynomes");
    EXPECT_EQ(t.numerator.degree, 0);  // no partial result
}

TEST(PolynomialTest, ResultMayAliasAnOperand) {
    Transfer a = Tf({1, 2}, {3, 4, 5}, 0.5);
    const Transfer b = Tf({6}, {7, 8}, 0.25);
    Transfer fresh;
    // The reference sum is taken first because the next call overwrites a. The numerator (1 +
    // 2p)(7 + 8p) + 6(3 + 4p + 5p²) = 25 + 46p + 46p² needs both parts of a, so storing either
    // part too early would spoil the result.
    ASSERT_EQ(TransferAdd(a, b, fresh), "");
    ASSERT_EQ(TransferAdd(a, b, a), "");
    EXPECT_EQ(a.numerator.coeff, fresh.numerator.coeff);
    EXPECT_EQ(a.denominator.coeff, fresh.denominator.coeff);
    EXPECT_EQ(a.numerator.degree, fresh.numerator.degree);
}

}  // namespace
}  // namespace qor
