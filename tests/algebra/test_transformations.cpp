// Continuous/discrete conversions: the realisation, characteristic polynomials against the
// cofactor expansion, the substitutions, the zero-order hold and the dispatch's refusals.
#include <cfenv>
#include <cmath>
#include <cstring>
#include <complex>
#include <random>
#include <vector>

#include "algebra/Transformations.h"
#include "algebra/svd.h"
#include "tests/algebra/MatrixFixture.h"
#include "tests/support/Polynomials.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::MatrixOf;
using Complex = std::complex<long double>;

// Checks the realisation, the characteristic polynomial and the continuous/discrete conversions
// against independent calculations. The helpers near the top evaluate a transfer at a complex
// point, either as a ratio of polynomials or through its state-space matrices, and tests compare
// the two. Coefficients are listed from the constant term up; in a discrete transfer they belong
// to powers of 1/z. ApplyTransformation works in place and flips the kind it is given, so applying
// it twice with the same TransferKind goes there and back. Refusal tests require the inputs to
// come back unchanged.
class TransformTest : public test::QorTest {};

using test::Poly;
using test::Tf;

// Horner's scheme from the highest coefficient down: {1, 2, 3} at x = 2 goes through 3 and 8 to
// 17. Long double keeps the evaluation error well below the tolerances of the callers.
Complex EvaluatePoly(const Polynomial& p, Complex x) {
    Complex sum = 0;
    for (int i = p.degree; i >= 0; --i) sum = sum * x + static_cast<long double>(p.coeff[i]);
    return sum;
}

// C·(x·I − A)^-1·B + D by Gaussian elimination with partial pivoting in long double.
Complex EvaluateStateSpace(const Matrix& a, const Matrix& b, const Matrix& c, double d, int n, Complex x) {
    // Copies x·I - A into a row-major buffer indexed from 0, while the matrices themselves are
    // indexed from 1. The inputs stay unchanged.
    std::vector<Complex> m(static_cast<std::size_t>(n) * static_cast<std::size_t>(n)),
        rhs(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            m[i * n + j] = (i == j ? x : Complex(0)) - static_cast<long double>(a(i + 1, j + 1));
        rhs[i] = b(i + 1, 1);
    }
    for (int col = 0; col < n; ++col) {
        // The largest remaining element of the column becomes the pivot, which limits the growth
        // of rounding errors. x must not be an eigenvalue of A, or the matrix is singular and a
        // pivot is zero.
        int pivot = col;
        for (int r = col + 1; r < n; ++r) {
            if (std::abs(m[r * n + col]) > std::abs(m[pivot * n + col])) pivot = r;
        }
        for (int j = 0; j < n; ++j) std::swap(m[col * n + j], m[pivot * n + j]);
        // The right-hand side has to follow the row exchange, or the equations would no longer
        // belong together.
        std::swap(rhs[col], rhs[pivot]);
        for (int r = col + 1; r < n; ++r) {
            const Complex f = m[r * n + col] / m[col * n + col];
            for (int j = col; j < n; ++j) m[r * n + j] -= f * m[col * n + j];
            rhs[r] -= f * rhs[col];
        }
    }
    // Back substitution from the last unknown up; row i needs the unknowns after it.
    std::vector<Complex> sol(n);
    for (int i = n - 1; i >= 0; --i) {
        Complex s = rhs[i];
        for (int j = i + 1; j < n; ++j) s -= m[i * n + j] * sol[j];
        sol[i] = s / m[i * n + i];
    }
    // The direct term D is the starting value, and C·sol is added to it. The same function serves
    // p = jω for a continuous system and z on the unit circle for a discrete one.
    Complex y = d;
    for (int j = 0; j < n; ++j) y += static_cast<long double>(c(1, j + 1)) * sol[j];
    return y;
}

TEST_F(TransformTest, StateSpaceRealiseBuildsTheControllableForm) {
    StateSpace ss;
    // The denominator 2p³ + 4p² + 6p + 8 is divided by its leading 2, giving p³ + 2p² + 3p + 4.
    // Its coefficients, negated and from the highest power down, fill the first row of A; the
    // numerator divided by 2 gives C as 1.5, 1, 0.5.
    ASSERT_TRUE(StateSpaceRealise(Tf({1, 2, 3}, {8, 6, 4, 2}), ss));
    ASSERT_EQ(ss.n, 3);
    const double a[3][3] = {{-2, -3, -4}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(ss.A(i, j), a[i - 1][j - 1]) << i << "," << j;
        EXPECT_EQ(ss.B(i, 1), i == 1 ? 1.0 : 0.0);
    }
    EXPECT_EQ(ss.C(1, 1), 1.5);
    EXPECT_EQ(ss.C(1, 2), 1.0);
    EXPECT_EQ(ss.C(1, 3), 0.5);
    EXPECT_EQ(ss.D(1, 1), 0.0);
    FreeStateSpace(ss);

    // Biproper: the direct term comes out and b_n is exactly 0.
    ASSERT_TRUE(StateSpaceRealise(Tf({2, 1}, {1, 1}), ss));
    EXPECT_EQ(ss.D(1, 1), 1.0);
    EXPECT_EQ(ss.C(1, 1), 1.0);
    EXPECT_EQ(ss.A(1, 1), -1.0);
    FreeStateSpace(ss);

    // Order 0: only D.
    ASSERT_TRUE(StateSpaceRealise(Tf({5}, {2}), ss));
    EXPECT_EQ(ss.n, 0);
    // 5/2 with no state, so A stays a null matrix.
    EXPECT_EQ(ss.D(1, 1), 2.5);
    EXPECT_TRUE(ss.A.IsNull());
    FreeStateSpace(ss);
    FreeStateSpace(ss);  // harmless twice
}

// A realisation owns its matrices: realising over a held one releases it first, a move hands
// the matrices over, and the scope's end releases them.
TEST_F(TransformTest, StateSpaceReleasesItsMatrices) {
    // Counted bytes of a rows × cols matrix: its row vector and each row, with 16-byte headers.
    const auto matrixBytes = [](std::int64_t rows, std::int64_t cols) {
        // For 3 × 3 this is 3 · 8 + 16 = 40 for the row vector plus 3 · (24 + 16) = 120 for the
        // rows, 160 in all.
        return rows * 8 + 16 + rows * (cols * 8 + 16);
    };
    const auto realisationBytes = [&](std::int64_t n) {
        // The sum over A, B, C and D. Order 3 gives 160 + 112 + 64 + 48 = 384 bytes and order 1
        // gives 4 · 48 = 192.
        return matrixBytes(n, n) + matrixBytes(n, 1) + matrixBytes(1, n) + matrixBytes(1, 1);
    };
    // The tests look at differences from this value, so memory already held elsewhere does not
    // matter.
    const std::int64_t before = AllocatedBytes;
    {
        StateSpace ss;
        ASSERT_TRUE(StateSpaceRealise(Tf({1, 2, 3}, {8, 6, 4, 2}), ss));
        EXPECT_EQ(AllocatedBytes - before, realisationBytes(3));
        ASSERT_TRUE(StateSpaceRealise(Tf({2, 1}, {1, 1}), ss));
        // The 384 bytes of the first realisation must be gone; a leak would show here as 576.
        EXPECT_EQ(AllocatedBytes - before, realisationBytes(1));
        StateSpace moved(std::move(ss));
        // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from realisation is what is checked
        EXPECT_EQ(ss.n, 0);
        EXPECT_TRUE(ss.D.IsNull());
        EXPECT_EQ(moved.D(1, 1), 1.0);
        StateSpace gain;
        ASSERT_TRUE(StateSpaceRealise(Tf({5}, {2}), gain));  // order 0: D only
        // 192 bytes in moved and 48 in gain. This also shows that the move construction allocated
        // no second set.
        EXPECT_EQ(AllocatedBytes - before, realisationBytes(1) + matrixBytes(1, 1));
        // Move assignment must release the four matrices held by the target before it takes over
        // the single D.
        moved = std::move(gain);
        EXPECT_EQ(AllocatedBytes - before, matrixBytes(1, 1));
        EXPECT_EQ(moved.D(1, 1), 2.5);
    }
    // The scope has ended, so whatever the realisations still owned must have been released.
    EXPECT_EQ(AllocatedBytes, before);
}

TEST_F(TransformTest, StateSpaceRealiseMatchesTheTransferInFrequency) {
    std::mt19937 random(21);
    std::uniform_real_distribution<double> uniform(-2.0, 2.0);
    for (int n = 1; n <= 8; ++n) {
        // Degree n - 1 is strictly proper; degree n also exercises the direct term.
        for (const int dN : {n - 1, n}) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " dN=" << dN);
            Transfer t;
            t.numerator.degree = static_cast<std::int16_t>(dN);
            t.denominator.degree = static_cast<std::int16_t>(n);
            for (int i = 0; i <= dN; ++i) t.numerator.coeff[i] = uniform(random);
            for (int i = 0; i <= n; ++i) t.denominator.coeff[i] = uniform(random);
            // The drawn value lies between -2 and 2, so the leading coefficient ends up between 1
            // and 5 and the division by it is well behaved.
            t.denominator.coeff[n] += 3.0;
            StateSpace ss;
            ASSERT_TRUE(StateSpaceRealise(t, ss));
            for (const long double w : {0.1L, 1.0L, 7.0L}) {
                const Complex s(0, w);
                const Complex expected = EvaluatePoly(t.numerator, s) / EvaluatePoly(t.denominator, s);
                // Built from the matrices alone, so an error in A, B, C or D shows up against the
                // ratio of polynomials.
                const Complex got = EvaluateStateSpace(ss.A, ss.B, ss.C, ss.D(1, 1), n, s);
                EXPECT_LE(std::abs(got - expected), 1e-12L * std::abs(expected));
            }
            FreeStateSpace(ss);
        }
    }
}

TEST_F(TransformTest, StateSpaceRealiseRefusesWithoutAllocating) {
    Transfer badDegree = Tf({1}, {1, 1});
    badDegree.denominator.degree = -1;
    const Transfer cases[] = {
        Tf({0, 0, 1}, {1, 1}),  // improper
        Tf({1}, {0, 0, 0}),     // all-zero denominator
        Tf({1}, {1, 1e-100}),   // leading coefficient exactly 1e-100 of the largest
        Tf({1}, {2, 1, 1e-101}), badDegree,
    };
    for (const Transfer& t : cases) {
        StateSpace ss;
        EXPECT_FALSE(StateSpaceRealise(t, ss));
        // A null D after the refusal shows that no matrix was left behind, since an accepted
        // transfer has a D even at order 0.
        EXPECT_TRUE(ss.D.IsNull());
    }
    StateSpace ss;
    // A ratio of 2e-100 is just above the limit of 1e-100 that was refused above, so this transfer
    // is accepted.
    EXPECT_TRUE(StateSpaceRealise(Tf({1}, {1, 2e-100}), ss));
    FreeStateSpace(ss);
}

// det(x·I − M) by cofactor expansion along the first free row, with a mark per row and column:
// n! products, the reference the fast method must reproduce for small orders.
Polynomial CofactorMinor(const OwnedMatrix& m, std::vector<bool>& rowUsed, std::vector<bool>& colUsed,
                         int freeRows) {
    // The marks are indexed from 1 like the matrix, and element 0 is not used. The caller must
    // leave as many columns free as rows.
    const int n = m.RowCount();
    int i = 1;
    while (rowUsed[i]) ++i;
    // Builds sign · (x·δij - m_ij): a first-degree polynomial on the diagonal and a constant
    // elsewhere.
    const auto entryFactor = [&](int j, double sign) {
        Polynomial f;
        if (i == j) {
            f.coeff[0] = -sign * m(i, j);
            f.coeff[1] = sign;
            f.degree = 1;
        } else {
            f.coeff[0] = -sign * m(i, j);
        }
        return f;
    };
    // With one free row there is one free column left, and the minor is that single entry. This
    // ends the recursion.
    if (freeRows == 1) {
        int j = 1;
        while (colUsed[j]) ++j;
        return entryFactor(j, 1.0);
    }
    rowUsed[i] = true;
    Polynomial result;  // the constant 0
    // The sign alternates over the free columns, not over j. For a 2 × 2 matrix the first column
    // gives (x - m11)(x - m22) and the second -m12·m21.
    double sign = 1.0;
    for (int j = 1; j <= n; ++j) {
        if (colUsed[j]) continue;
        colUsed[j] = true;
        const Polynomial minor = CofactorMinor(m, rowUsed, colUsed, freeRows - 1);
        Polynomial term;
        EXPECT_EQ(PolyMul(minor, entryFactor(j, sign), term), "");
        EXPECT_EQ(PolyAdd(result, term, result), "");
        // Marks are cleared on the way out, so the next column and the caller find the vectors as
        // they left them.
        colUsed[j] = false;
        sign = -sign;
    }
    rowUsed[i] = false;
    return result;
}

// Starts the expansion with no row or column marked. The cost is n! products, 720 for the order 6
// that the tests go up to.
Polynomial CofactorCharacteristic(const OwnedMatrix& m) {
    std::vector<bool> rowUsed(m.RowCount() + 1, false), colUsed(m.RowCount() + 1, false);
    return CofactorMinor(m, rowUsed, colUsed, m.RowCount());
}

// |c_k| is at most binom(n, r)·(√r·max|m_ij|)^r with r = n − k (Hadamard on each principal minor).
void ExpectSameCharacteristic(const OwnedMatrix& m, const Polynomial& fast) {
    const int n = m.RowCount();
    const Polynomial oracle = CofactorCharacteristic(m);
    // The helper returns here on a wrong degree, before coefficients are compared.
    ASSERT_EQ(fast.degree, n);
    for (int k = 0; k <= n; ++k) {
        const int r = n - k;
        // The quotient of gamma functions is the binomial coefficient. For n = 3, k = 1 and a
        // largest entry of 1, r is 2 and the bound is 3 · (√2)² = 6, which allows 6e-14. For k = n
        // the bound is 1.
        const double bound = std::tgamma(n + 1.0) / (std::tgamma(r + 1.0) * std::tgamma(k + 1.0)) *
                             std::pow(std::sqrt(r) * std::max(1.0, test::MaxAbs(m)), r);
        EXPECT_NEAR(fast.coeff[k], oracle.coeff[k], 1e-14 * bound) << "coefficient " << k;
    }
}

TEST_F(TransformTest, CharacteristicPolynomialAgreesWithTheCofactorExpansion) {
    std::mt19937 random(22);
    for (int n = 1; n <= 6; ++n) {
        for (int trial = 0; trial < 4; ++trial) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " trial=" << trial);
            OwnedMatrix m(n, n);
            // The fourth trial uses a larger scale, so the coefficients span several orders of
            // magnitude; the bound grows with the power r accordingly.
            test::FillRandom(m, random, trial == 3 ? 100.0 : 1.0);
            ExpectSameCharacteristic(m, CharacteristicPolynomial(m.Get(), n));
        }
    }
}

TEST_F(TransformTest, CharacteristicPolynomialKeepsStructuralZeros) {
    std::mt19937 random(23);
    for (int n = 2; n <= 6; ++n) {
        SCOPED_TRACE(n);
        // The zero matrix and the unset entries of the companion rely on OwnedMatrix starting at
        // zero.
        OwnedMatrix zeroLastRow(n, n), upper(n, n), zero(n, n), companion(n, n);
        test::FillRandom(zeroLastRow, random);
        test::FillRandom(upper, random);
        for (int j = 1; j <= n; ++j) {
            zeroLastRow(n, j) = 0.0;
            // The first row holds -1, -2, ..., -n, and the ones below the diagonal follow in the
            // next loop.
            companion(1, j) = -static_cast<double>(j);
        }
        for (int i = 2; i <= n; ++i) {
            companion(i, i - 1) = 1.0;
            for (int j = 1; j < i; ++j) upper(i, j) = 0.0;
        }
        const Polynomial zeroRow = CharacteristicPolynomial(zeroLastRow.Get(), n);
        EXPECT_EQ(zeroRow.coeff[0], 0.0);  // x is an exact factor
        ExpectSameCharacteristic(zeroLastRow, zeroRow);
        // For an upper triangular matrix the polynomial is the product of the factors x - m_ii.
        ExpectSameCharacteristic(upper, CharacteristicPolynomial(upper.Get(), n));
        // Companion of x^n + 1·x^(n-1) + 2·x^(n-2) + ... + n: the coefficients come back exactly.
        const Polynomial c = CharacteristicPolynomial(companion.Get(), n);
        // For n = 3 the polynomial is x³ + x² + 2x + 3, so coefficient 0 is 3 and coefficient 2 is
        // 1. The values are small integers, so equality is asked for without a tolerance.
        for (int k = 0; k < n; ++k) EXPECT_EQ(c.coeff[k], static_cast<double>(n - k)) << k;
        EXPECT_EQ(c.coeff[n], 1.0);
        const Polynomial x = CharacteristicPolynomial(zero.Get(), n);
        // The polynomial of the zero matrix is x^n, with exact zeros below the leading 1.
        for (int k = 0; k < n; ++k) EXPECT_EQ(x.coeff[k], 0.0);
        EXPECT_EQ(x.coeff[n], 1.0);
    }
}

TEST_F(TransformTest, CharacteristicPolynomialOfEntriesAtTheEndsOfTheRange) {
    // The determinant is 1 · 2 - 1.5e308 · 1e-300 = 2 - 1.5e8. The result is moderate although one
    // entry is close to the largest double, so intermediate steps must not square or divide their
    // way out of range.
    OwnedMatrix m = MatrixOf({{1, 1.5e308}, {1e-300, 2}});
    std::feclearexcept(FE_ALL_EXCEPT);
    const Polynomial p = CharacteristicPolynomial(m.Get(), 2);
    // The flags were cleared just before the call, so an overflow, invalid operation or division
    // by zero on the way is caught even if the final coefficients look right.
    EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO));
    // Neighbouring doubles near 1.5e8 are about 3e-8 apart, so this allows roughly three steps.
    EXPECT_NEAR(p.coeff[0], 2 - 1.5e8, 1e-7);
    EXPECT_EQ(p.coeff[1], -3.0);
    EXPECT_EQ(p.coeff[2], 1.0);
}

// det(x·I − M) of a 50 × 50 matrix by LU in long double, against the polynomial at a few points.
TEST_F(TransformTest, CharacteristicPolynomialOfOrderFifty) {
    std::mt19937 random(24);
    const int n = 50;
    OwnedMatrix m(n, n);
    test::FillRandom(m, random, std::sqrt(3.0 / n));  // eigenvalues of modulus up to about 1
    const Polynomial p = CharacteristicPolynomial(m.Get(), n);
    // The points lie near the unit circle, where powers up to 50 stay moderate: 1.2^50 is about
    // 9100.
    for (const Complex x : {Complex(1.2L, 0), Complex(0, 0.9L), Complex(-0.7L, 0.8L)}) {
        std::vector<Complex> a(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j)
                a[i * n + j] = (i == j ? x : Complex(0)) - static_cast<long double>(m(i + 1, j + 1));
        }
        Complex det = 1;
        for (int col = 0; col < n; ++col) {
            int pivot = col;
            for (int r = col + 1; r < n; ++r) {
                if (std::abs(a[r * n + col]) > std::abs(a[pivot * n + col])) pivot = r;
            }
            if (pivot != col) {
                for (int j = 0; j < n; ++j) std::swap(a[col * n + j], a[pivot * n + j]);
                // Exchanging two rows changes the sign of the determinant.
                det = -det;
            }
            // The determinant is the product of the pivots, so no back substitution is needed
            // here.
            det *= a[col * n + col];
            for (int r = col + 1; r < n; ++r) {
                const Complex f = a[r * n + col] / a[col * n + col];
                for (int j = col; j < n; ++j) a[r * n + j] -= f * a[col * n + j];
            }
        }
        EXPECT_LE(std::abs(EvaluatePoly(p, x) - det), 1e-9L * std::abs(det))
            << "at " << x.real() << "+" << x.imag() << "j";
    }
}

void ExpectCoefficients(const Polynomial& p, std::initializer_list<double> expected, double tol) {
    // The degree must match the length of the list exactly. An expected {1, 0} therefore demands
    // degree 1 with a zero at the end, and a trimmed result fails.
    ASSERT_EQ(p.degree, static_cast<int>(expected.size()) - 1);
    int i = 0;
    for (const double c : expected) {
        EXPECT_NEAR(p.coeff[i], c, tol) << "coefficient " << i;
        ++i;
    }
}

// Half a unit in the seventh decimal, for expected values written with seven decimals.
constexpr double SevenDigits = 5e-8;

TEST_F(TransformTest, SubstitutionsOfAFirstOrder) {
    struct Case {
        int kind;
        int code;
        double period;
        Transfer input;
        std::initializer_list<double> num;
        std::initializer_list<double> den;
    };
    // With y = 1/z, the bilinear case puts p = (1 - y)/(1 + y) into 1/(p + 1) and gets (1 + y)/2.
    // Tustin with T = 0.1 has the factor 2/T = 20 and gives (1 + y)/(21 - 19y), then divided by
    // 21. Delta uses p = 10(1 - y) and gives 1/(11 - 10y). The last three rows go back to 1/(p +
    // 1).
    const Case cases[] = {
        {ContinuousKind, TransformBilinear, 1.0, Tf({1}, {1, 1}, 0.2), {0.5, 0.5}, {1, 0}},
        {ContinuousKind, TransformTustin, 0.1, Tf({1}, {1, 1}, 0.2), {1.0 / 21, 1.0 / 21}, {1, -19.0 / 21}},
        {ContinuousKind, TransformDelta, 0.1, Tf({1}, {1, 1}, 0.2), {1.0 / 11, 0}, {1, -10.0 / 11}},
        {DiscreteKind, TransformBilinear, 1.0, Tf({0.5, 0.5}, {1, 0}, 0.2), {1, 0}, {1, 1}},
        {DiscreteKind, TransformTustin, 0.1, Tf({1.0 / 21, 1.0 / 21}, {1, -19.0 / 21}, 0.2), {1, 0}, {1, 1}},
        {DiscreteKind, TransformDelta, 0.1, Tf({1.0 / 11, 0}, {1, -10.0 / 11}, 0.2), {1, 0}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " code " << c.code);
        Transfer t = c.input;
        TransferKind kind{c.kind, c.code, c.period};
        ASSERT_TRUE(ApplyTransformation(t, kind));
        ExpectCoefficients(t.numerator, c.num, 1e-15);
        ExpectCoefficients(t.denominator, c.den, 1e-15);
        // Success flips the kind and keeps the code and period, so the same object can be passed
        // again for the way back. The substitutions leave the delay of 0.2 alone.
        EXPECT_EQ(kind.kind, c.kind == ContinuousKind ? DiscreteKind : ContinuousKind);
        EXPECT_EQ(kind.transformation, c.code);
        EXPECT_EQ(kind.period, c.period);
        EXPECT_EQ(t.delay, 0.2);
    }
}

TEST_F(TransformTest, SubstitutionRoundTripsGiveTheTransferBack) {
    constexpr double RoundTripRelTol = 1e-9;  // degree 5; smaller periods crowd the poles near z = 1
    // The static gain is 2/1 = 2 and the numerator degree is 3 against 5 in the denominator.
    const Transfer g = Tf({2, -1, 0.5, 0.25}, {1, 2.5, 3, 1.7, 0.6, 0.1});
    for (const int code : {TransformBilinear, TransformTustin, TransformDelta}) {
        for (const double period : {0.1, 1.0, 10.0}) {
            SCOPED_TRACE(testing::Message() << "code " << code << " T=" << period);
            Transfer t = g;
            TransferKind kind{ContinuousKind, code, period};
            ASSERT_TRUE(ApplyTransformation(t, kind));
            // The static gain survives: F(p = 0) is F(z = 1), the sum of the coefficients.
            double num = 0, den = 0;
            for (int i = 0; i <= t.numerator.degree; ++i) num += t.numerator.coeff[i];
            for (int i = 0; i <= t.denominator.degree; ++i) den += t.denominator.coeff[i];
            EXPECT_NEAR(num / den, 2.0, 1e-9);
            // The kind now says discrete, so this second call applies the inverse substitution.
            ASSERT_TRUE(ApplyTransformation(t, kind));
            EXPECT_EQ(kind.kind, ContinuousKind);
            ASSERT_EQ(t.numerator.degree, 5);                   // the degree is max(dN, dD), never trimmed
            const double scale = 1.0 / t.denominator.coeff[0];  // back to g's constant term 1
            for (int i = 0; i <= 5; ++i) {
                // The numerator comes back with degree 5, and its two additional coefficients must
                // vanish within the tolerance.
                const double expectedNum = i <= 3 ? g.numerator.coeff[i] : 0.0;
                // The factor 3 is the largest coefficient of g, which turns the relative tolerance
                // into an absolute one.
                EXPECT_NEAR(t.numerator.coeff[i] * scale, expectedNum, RoundTripRelTol * 3) << i;
                EXPECT_NEAR(t.denominator.coeff[i] * scale, g.denominator.coeff[i], RoundTripRelTol * 3) << i;
            }
        }
    }
}

// One hold conversion with its expected coefficients in ascending powers of 1/z; the delay is part
// of the input transfer.
struct ZohCase {
    const char* what;
    Transfer input;
    double period;
    std::initializer_list<double> num;
    std::initializer_list<double> den;
};

TEST_F(TransformTest, ZeroOrderHoldKnownValues) {
    // For 1/(p + 1) and T = 1 the numerator is 1 - e^-1 = 0.6321206 at 1/z. A delay of 0.5 splits
    // this into 1 - e^-0.5 = 0.3934693 and e^-0.5 - e^-1 = 0.2386512, one power higher. Whole
    // periods of delay show up as leading zeros.
    const ZohCase cases[] = {
        {"1/(p+1)", Tf({1}, {1, 1}), 1.0, {0, 0.6321206}, {1, -0.3678794}},
        {"delay 0.5", Tf({1}, {1, 1}, 0.5), 1.0, {0, 0.3934693, 0.2386512}, {1, -0.3678794, 0}},
        {"delay 2", Tf({1}, {1, 1}, 2.0), 1.0, {0, 0, 0, 0.6321206}, {1, -0.3678794}},
        {"negative delay", Tf({1}, {1, 1}, -0.7), 1.0, {0, 0.6321206}, {1, -0.3678794}},
        {"1/p^2", Tf({1}, {0, 0, 1}), 1.0, {0, 0.5, 0.5}, {1, -2, 1}},
        {"(p+2)/(p+1)", Tf({2, 1}, {1, 1}), 1.0, {1, 0.2642411}, {1, -0.3678794}},
        {"5 with delay 3", Tf({5}, {1}, 3.0), 1.0, {0, 0, 0, 5}, {1}},
        {"5 with delay 0.5", Tf({5}, {1}, 0.5), 1.0, {0, 5}, {1, 0}},
        {"delay 0.3, T 0.1", Tf({1}, {1, 1}, 0.3), 0.1, {0, 0, 0, 0, 0.0951626}, {1, -0.9048374, 0}},
    };
    for (const ZohCase& c : cases) {
        SCOPED_TRACE(c.what);
        Transfer t = c.input;
        TransferKind kind{ContinuousKind, TransformZeroOrderHold, c.period};
        ASSERT_TRUE(ApplyTransformation(t, kind));
        ExpectCoefficients(t.numerator, c.num, SevenDigits);
        ExpectCoefficients(t.denominator, c.den, SevenDigits);
        EXPECT_EQ(t.denominator.coeff[0], 1.0);
        // The delay has been absorbed into the coefficients, so it must not remain in the transfer
        // as well.
        EXPECT_EQ(t.delay, 0.0);
        EXPECT_EQ(kind.kind, DiscreteKind);
    }
    // The fraction path leaves an exact zero as the last denominator coefficient.
    Transfer t = Tf({1}, {1, 1}, 0.3);
    ASSERT_TRUE(ZohDiscretise(t, 0.1));
    EXPECT_EQ(t.denominator.coeff[2], 0.0);
    // A negative delay is dropped: exactly the result without delay.
    Transfer negative = Tf({1, 3}, {2, 3, 1}, -2.5);
    Transfer none = Tf({1, 3}, {2, 3, 1});
    ASSERT_TRUE(ZohDiscretise(negative, 0.4));
    ASSERT_TRUE(ZohDiscretise(none, 0.4));
    // Exact equality is possible because the two inputs differ in the delay alone.
    for (int i = 0; i <= 2; ++i) {
        EXPECT_EQ(negative.numerator.coeff[i], none.numerator.coeff[i]);
        EXPECT_EQ(negative.denominator.coeff[i], none.denominator.coeff[i]);
    }
}

// At T = 1e-9 every pole sits within 1e-9 of z = 1 and the numerator is of order T^r; at
// T = 1e9 every stable mode has decayed to nothing. Against closed forms, computed without
// differences of nearly equal numbers (expm1, series in T), to 1e-13 of each coefficient.
TEST_F(TransformTest, ZeroOrderHoldAtExtremePeriodsMatchesClosedForms) {
    const double t = 1e-9;
    const double big = 1e9;
    // Σ_(k>=2) (-1)^k w(k) T^k / k!, to full precision for small T.
    const auto series = [](double period, auto weight) {
        // With weight 1 the sum is T - 1 + e^-T, which is about 5e-19 at T = 1e-9. Computed
        // directly it would disappear in the rounding of numbers near 1.
        double sum = 0.0;
        double power = period;  // T^k / k!
        for (int k = 2; k <= 12; ++k) {
            power *= period / k;
            sum += (k % 2 == 0 ? 1.0 : -1.0) * weight(k) * power;
        }
        return sum;
    };
    // 1/(p² + 0.2p + 1): the step response by its series (Markov parameters g of the continuous
    // transfer: g0 = 0, g1 = 1, g(k+2) = -0.2 g(k+1) - g(k)), the denominator by its poles.
    const auto step = [](double time) {
        // The recurrence starts 0, 1, -0.2, -0.96. Each term is multiplied by time^(k+1) / (k+1)!,
        // so the response begins with time²/2.
        double g[16] = {0.0, 1.0};
        for (int k = 0; k + 2 < 16; ++k) g[k + 2] = -0.2 * g[k + 1] - g[k];
        double y = 0.0;
        double power = time;  // time^(k+1) / (k+1)!
        for (int k = 0; k < 15; ++k) {
            y += g[k] * power;
            power *= time / (k + 2);
        }
        return y;
    };
    // The poles are -0.1 ± j√0.99, so the middle coefficient of the discrete denominator is
    // -2·e^(-0.1t)·cos(√0.99·t) and the last one is e^(-0.2t).
    const double a1 = -2.0 * std::exp(-0.1 * t) * std::cos(std::sqrt(0.99) * t);
    struct Case {
        const char* what;
        Transfer input;
        double period;
        std::vector<double> num;
        std::vector<double> den;
    };
    // The numerators follow from the step response y. For the second-order system y(T) is b1 and
    // y(2T) is b1 + b2 - a1·b1, so b2 = y(2T) + (a1 - 1)·y(T). For (p + 2)/(p + 1) the coefficient
    // 1 - 2e^-t is written with expm1 to avoid cancellation.
    const Case cases[] = {
        {"1/(p+1)", Tf({1}, {1, 1}), t, {0, -std::expm1(-t)}, {1, -std::exp(-t)}},
        {"5/(p+5)", Tf({5}, {5, 1}), t, {0, -std::expm1(-5 * t)}, {1, -std::exp(-5 * t)}},
        {"1/p", Tf({1}, {0, 1}), t, {0, t}, {1, -1}},
        {"1/p^2", Tf({1}, {0, 0, 1}), t, {0, t * t / 2, t * t / 2}, {1, -2, 1}},
        {"1/(p(p+1))",
         Tf({1}, {0, 1, 1}),
         t,
         {0, series(t, [](int) { return 1.0; }), series(t, [](int k) { return k - 1.0; })},
         {1, -1 - std::exp(-t), std::exp(-t)}},
        {"(p+2)/(p+1)", Tf({2, 1}, {1, 1}), t, {1, -1 - 2 * std::expm1(-t)}, {1, -std::exp(-t)}},
        {"1/(p^2+0.2p+1)",
         Tf({1}, {1, 0.2, 1}),
         t,
         {0, step(t), step(2 * t) + (a1 - 1) * step(t)},
         {1, a1, std::exp(-0.2 * t)}},
        {"1/(p+1), delay 3T", Tf({1}, {1, 1}, 3 * t), t, {0, 0, 0, 0, -std::expm1(-t)}, {1, -std::exp(-t)}},
        {"1/(p+1)", Tf({1}, {1, 1}), big, {0, 1}, {1, 0}},
        {"1/p", Tf({1}, {0, 1}), big, {0, big}, {1, -1}},
        {"1/p^2", Tf({1}, {0, 0, 1}), big, {0, big * big / 2, big * big / 2}, {1, -2, 1}},
        {"1/(p(p+1))", Tf({1}, {0, 1, 1}), big, {0, big - 1, 1}, {1, -1, 0}},
        {"(p+2)/(p+1)", Tf({2, 1}, {1, 1}), big, {1, 1}, {1, 0}},
        {"1/(p^2+0.2p+1)", Tf({1}, {1, 0.2, 1}), big, {0, 1, 0}, {1, 0, 0}},
        {"1/(p+1), delay 2T", Tf({1}, {1, 1}, 2 * big), big, {0, 0, 0, 1}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " T=" << c.period);
        Transfer h = c.input;
        TransferKind kind{ContinuousKind, TransformZeroOrderHold, c.period};
        ASSERT_TRUE(ApplyTransformation(h, kind));
        // Pairs of pointers let the numerator and the denominator go through the same checks
        // without copying.
        for (const auto& [got, expected] : {std::pair{&h.numerator, &c.num}, {&h.denominator, &c.den}}) {
            ASSERT_EQ(got->degree + 1, static_cast<int>(expected->size()));
            for (std::size_t i = 0; i < expected->size(); ++i) {
                const double x = (*expected)[i];
                // The tolerance is relative to each coefficient, so an expected 0 must come back
                // as exactly 0.
                EXPECT_NEAR(got->coeff[i], x, 1e-13 * std::fabs(x)) << "coefficient " << i << " of " << x;
            }
        }
        EXPECT_EQ(h.denominator.coeff[0], 1.0);
    }
}

// The hold's step response is the continuous step response at the sampling instants, delay
// included: 1/((p+1)(p+2)) steps to 1/2 − e^-t + e^-2t/2.
TEST_F(TransformTest, ZeroOrderHoldStepResponseMatchesTheContinuousOne) {
    // With a period of 0.5 these delays are none, half a period, two whole periods, and three
    // periods plus a fraction.
    for (const double delay : {0.0, 0.25, 1.0, 1.7}) {
        SCOPED_TRACE(delay);
        const double period = 0.5;
        Transfer t = Tf({1}, {2, 3, 1}, delay);
        ASSERT_TRUE(ZohDiscretise(t, period));
        const Polynomial& b = t.numerator;
        const Polynomial& a = t.denominator;
        std::vector<double> y(30, 0.0);
        // Runs the difference equation a0·y[k] = Σ b_i·u[k-i] - Σ a_i·y[k-i]. For a unit step the
        // input terms reduce to the sum of the b_i up to index k.
        for (int k = 0; k < 30; ++k) {
            double acc = 0.0;
            for (int i = 0; i <= b.degree && i <= k; ++i) acc += b.coeff[i];  // unit step input
            for (int i = 1; i <= a.degree && i <= k; ++i) acc -= a.coeff[i] * y[k - i];
            y[k] = acc / a.coeff[0];
            // Time since the delayed step reached the system; before that the response is 0.
            const double s = k * period - delay;
            const double expected = s <= 0 ? 0.0 : 0.5 - std::exp(-s) + 0.5 * std::exp(-2 * s);
            EXPECT_NEAR(y[k], expected, 1e-13) << "k=" << k;
        }
    }
}

TEST_F(TransformTest, ZeroOrderHoldFrequencyResponseMatchesTheStateSpace) {
    std::mt19937 random(25);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int n = 1; n <= 8; ++n) {
        // Short periods put every pole near z = 1, where evaluating any polynomial form of the
        // result loses digits of its own (about (ωT)^-n): the grid keeps that loss below 1e-9.
        for (const double period : {0.3, 1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " T=" << period);
            // Stable poles: complex pairs while two are left, a real one otherwise.
            Polynomial den;
            PolySetOne(den);
            for (int left = n; left > 0;) {
                Polynomial factor;
                // A pair is drawn with probability 0.6 while at least two poles are left, so
                // orders get mixed sets of real and complex poles.
                if (left >= 2 && uniform(random) < 0.6) {
                    const double re = -0.1 - 2.0 * uniform(random);
                    const double im = 0.1 + 3.0 * uniform(random);
                    // The pair re ± j·im gives p² - 2·re·p + re² + im². Since re is at most -0.1,
                    // both poles are stable.
                    factor.coeff[0] = re * re + im * im;
                    factor.coeff[1] = -2 * re;
                    factor.coeff[2] = 1;
                    factor.degree = 2;
                    left -= 2;
                } else {
                    factor.coeff[0] = 0.2 + 3.0 * uniform(random);
                    factor.coeff[1] = 1;
                    factor.degree = 1;
                    left -= 1;
                }
                // The running product is operand and destination at once.
                ASSERT_EQ(PolyMul(den, factor, den), "");
            }
            Transfer t;
            t.denominator = den;
            // Even orders get a numerator of degree n and so a direct term; odd orders are
            // strictly proper.
            t.numerator.degree = static_cast<std::int16_t>(n % 2 == 0 ? n : n - 1);
            for (int i = 0; i <= t.numerator.degree; ++i) t.numerator.coeff[i] = 2 * uniform(random) - 1;

            StateSpace ss;
            ASSERT_TRUE(StateSpaceRealise(t, ss));
            // The augmented matrix is T·[A B; 0 0], whose last row is left at its initial zeros.
            // Its exponential has the state transition matrix Φ in the top left and the input
            // matrix Γ in the last column, so one call gives both.
            OwnedMatrix m(n + 1, n + 1), e(n + 1, n + 1);
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j <= n; ++j) m(i, j) = period * ss.A(i, j);
                m(i, n + 1) = period * ss.B(i, 1);
            }
            Exp(e.Get(), m.Get(), n + 1, n + 1);
            OwnedMatrix phi(n, n), gamma(n, 1);
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j <= n; ++j) phi(i, j) = e(i, j);
                gamma(i, 1) = e(i, n + 1);
            }

            Transfer discrete = t;
            TransferKind kind{ContinuousKind, TransformZeroOrderHold, period};
            ASSERT_TRUE(ApplyTransformation(discrete, kind));
            for (const long double fraction : {0.05L, 0.2L, 0.5L, 0.9L}) {
                // The frequencies are fractions of π/T, the highest one a sampled signal can
                // carry.
                const long double w = fraction * 3.14159265358979323846L / period;
                const Complex z = std::polar(1.0L, w * period);
                // Φ and Γ replace A and B, while C and D are those of the continuous system. This
                // reference does not go through the discrete polynomials.
                const Complex expected = EvaluateStateSpace(phi.Get(), gamma.Get(), ss.C, ss.D(1, 1), n, z);
                // Discrete coefficients belong to powers of 1/z, so the polynomials are evaluated
                // at the reciprocal of z.
                const Complex y = 1.0L / z;
                const Complex got =
                    EvaluatePoly(discrete.numerator, y) / EvaluatePoly(discrete.denominator, y);
                EXPECT_LE(std::abs(got - expected), 1e-9L * std::abs(expected)) << "w=" << w;
            }
            FreeStateSpace(ss);
        }
    }
}

TEST_F(TransformTest, ZeroOrderHoldDegreeLimits) {
    struct Case {
        double delay;
        bool ok;
        int numDegree;
    };
    const Case cases[] = {
        {49.0, true, 50},                     // n + Nd = 50
        {50.0, false, 0}, {48.5, true, 50},   // n + 1 + Nd = 50
        {49.5, false, 0}, {1e300, false, 0},  // a whole count far beyond any degree
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        Transfer t = Tf({1}, {1, 1}, c.delay);
        EXPECT_EQ(ZohDiscretise(t, 1.0), c.ok);
        // After a refusal the numerator still has its input degree 0 and the delay its input
        // value.
        EXPECT_EQ(t.numerator.degree, c.ok ? c.numDegree : 0);
        EXPECT_EQ(t.delay, c.ok ? 0.0 : c.delay);
    }
    // Order 49 with a fraction of a period: matrices of order 50.
    Transfer big;
    // Multiplies 49 factors p + 1 + 0.1·i into a denominator of degree 49, starting from the
    // constant 1.
    PolySetOne(big.denominator);
    for (int i = 0; i < 49; ++i)
        ASSERT_EQ(PolyMul(big.denominator, Poly({1.0 + 0.1 * i, 1}), big.denominator), "");
    // Half of the period 0.1, so the fraction raises the degree by one, to exactly the limit of
    // 50.
    big.delay = 0.05;
    TransferKind kind{ContinuousKind, TransformZeroOrderHold, 0.1};
    ASSERT_TRUE(ApplyTransformation(big, kind));
    EXPECT_EQ(big.denominator.degree, 50);
    EXPECT_EQ(big.numerator.degree, 50);
    big.delay = 0.15;  // one whole period more: degree 51
    EXPECT_FALSE(ZohDiscretise(big, 0.1));
}

TEST_F(TransformTest, RefusalsLeaveTransferAndKindUntouched) {
    Transfer badDegree = Tf({1}, {1, 1});
    // One more than the highest degree accepted, set by hand on an otherwise valid transfer.
    badDegree.numerator.degree = 51;
    struct Case {
        const char* what;
        Transfer t;
        TransferKind kind;
    };
    // The two overflow cases have valid inputs whose results leave the range of a double: Tustin
    // needs 1e300 · (2/1e-9)² = 4e318, and the hold has a pole at 1000 with e^(1e12).
    const Case cases[] = {
        {"improper hold", Tf({0, 0, 1}, {1, 1}, 0.3), {ContinuousKind, TransformZeroOrderHold, 0.1}},
        {"zero denominator hold", Tf({1}, {0, 0}), {ContinuousKind, TransformZeroOrderHold, 0.1}},
        {"discrete hold", Tf({1}, {1, -0.5}), {DiscreteKind, TransformZeroOrderHold, 0.1}},
        {"unknown code", Tf({1}, {1, 1}), {ContinuousKind, 9, 0.1}},
        {"matched, improper", Tf({0, 0, 1}, {1, 1}), {ContinuousKind, TransformMatchedPoleZero, 0.1}},
        {"backward Euler back", Tf({1}, {1, -0.5}), {DiscreteKind, TransformBackwardEuler, 0.1}},
        {"unknown code back", Tf({1}, {1, 1}), {DiscreteKind, 0, 0.1}},
        {"unknown kind", Tf({1}, {1, 1}), {3, TransformBilinear, 0.1}},
        {"degree beyond 50", badDegree, {ContinuousKind, TransformBilinear, 0.1}},
        {"NaN delay", Tf({1}, {1, 1}, std::nan("")), {ContinuousKind, TransformZeroOrderHold, 0.1}},
        {"Tustin overflow", Tf({1}, {1, 1, 1e300}), {ContinuousKind, TransformTustin, 1e-9}},
        {"hold overflow", Tf({1}, {-1000, 1}), {ContinuousKind, TransformZeroOrderHold, 1e9}},
        {"NaN coefficient", Tf({std::nan("")}, {1, 1}), {ContinuousKind, TransformBilinear, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The call gets copies, so the case itself remains as the reference for what must be
        // unchanged.
        Transfer t = c.t;
        TransferKind kind = c.kind;
        EXPECT_FALSE(ApplyTransformation(t, kind));
        // Compared bit for bit, because a NaN in the input would never be equal to itself under
        // ==.
        EXPECT_TRUE(test::SameBits(t, c.t));
        EXPECT_EQ(kind.kind, c.kind.kind);
        EXPECT_EQ(kind.transformation, c.kind.transformation);
        EXPECT_EQ(kind.period, c.kind.period);
    }
}

TEST_F(TransformTest, ExtremeInputsGetAResultOrARefusal) {
    Transfer degree50;
    PolySetOne(degree50.denominator);
    // Fifty factors with poles from -0.5 to -2.95 give the highest degree that is accepted.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(PolyMul(degree50.denominator, Poly({0.5 + 0.05 * i, 1}), degree50.denominator), "");
    const Transfer inputs[] = {
        Tf({0}, {1, 1}),
        Tf({1e-300}, {1e-300, 1}),
        Tf({1e10}, {1e-10, 1e10, 1}),
        Tf({1}, {1, 0.4, 1}),
        Tf({1, 1e-200}, {1e-200, 1e-100, 1e-150}),
        degree50,
    };
    for (const Transfer& input : inputs) {
        for (const double period : {1e-9, 1.0, 1e9}) {
            // The loop relies on the transformation codes being consecutive integers from bilinear
            // to zero-order hold.
            for (int code = TransformBilinear; code <= TransformZeroOrderHold; ++code) {
                SCOPED_TRACE(testing::Message()
                             << "T=" << period << " code " << code << " n=" << input.denominator.degree);
                Transfer t = input;
                TransferKind kind{ContinuousKind, code, period};
                // Both outcomes are accepted, but a conversion that reports success must deliver
                // finite coefficients.
                if (ApplyTransformation(t, kind)) {
                    for (int i = 0; i <= t.numerator.degree; ++i)
                        EXPECT_TRUE(std::isfinite(t.numerator.coeff[i]));
                    for (int i = 0; i <= t.denominator.degree; ++i)
                        EXPECT_TRUE(std::isfinite(t.denominator.coeff[i]));
                }
            }
        }
    }
    // Neither a result nor a refusal may leave an error in the fixture's sink, whatever the input.
    EXPECT_TRUE(sink.errors.empty());
}

}  // namespace
}  // namespace qor
