// Continuous/discrete conversions: the realisation, characteristic polynomials against the
// cofactor expansion, the substitutions, the zero-order hold and the dispatch's refusals.
#include <cfenv>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "algebra/Transformations.h"
#include "algebra/svd.h"
#include "tests/algebra/MatrixFixture.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::OwnedMatrix;
using Complex = std::complex<long double>;

class TransformTest : public test::QorTest {};

Polynomial Poly(std::initializer_list<double> coeffs) {
    Polynomial p;
    int i = 0;
    for (const double c : coeffs) p.coeff[i++] = c;
    p.degree = static_cast<std::int16_t>(coeffs.size() - 1);
    return p;
}

Transfer Tf(std::initializer_list<double> num, std::initializer_list<double> den, double delay = 0) {
    return Transfer{Poly(num), Poly(den), delay};
}

Complex EvaluatePoly(const Polynomial& p, Complex x) {
    Complex sum = 0;
    for (int i = p.degree; i >= 0; --i) sum = sum * x + static_cast<long double>(p.coeff[i]);
    return sum;
}

// C·(x·I − A)^-1·B + D by Gaussian elimination with partial pivoting in long double.
Complex EvaluateStateSpace(const Matrix& a, const Matrix& b, const Matrix& c, double d, int n, Complex x) {
    std::vector<Complex> m(n * n), rhs(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) m[i * n + j] = (i == j ? x : Complex(0)) - static_cast<long double>(a(i + 1, j + 1));
        rhs[i] = b(i + 1, 1);
    }
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int r = col + 1; r < n; ++r) {
            if (std::abs(m[r * n + col]) > std::abs(m[pivot * n + col])) pivot = r;
        }
        for (int j = 0; j < n; ++j) std::swap(m[col * n + j], m[pivot * n + j]);
        std::swap(rhs[col], rhs[pivot]);
        for (int r = col + 1; r < n; ++r) {
            const Complex f = m[r * n + col] / m[col * n + col];
            for (int j = col; j < n; ++j) m[r * n + j] -= f * m[col * n + j];
            rhs[r] -= f * rhs[col];
        }
    }
    std::vector<Complex> sol(n);
    for (int i = n - 1; i >= 0; --i) {
        Complex s = rhs[i];
        for (int j = i + 1; j < n; ++j) s -= m[i * n + j] * sol[j];
        sol[i] = s / m[i * n + i];
    }
    Complex y = d;
    for (int j = 0; j < n; ++j) y += static_cast<long double>(c(1, j + 1)) * sol[j];
    return y;
}

TEST_F(TransformTest, StateSpaceRealiseBuildsTheControllableForm) {
    StateSpace ss;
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
    EXPECT_EQ(ss.D(1, 1), 2.5);
    EXPECT_TRUE(ss.A.IsNull());
    FreeStateSpace(ss);
    FreeStateSpace(ss);  // harmless twice
}

TEST_F(TransformTest, StateSpaceRealiseMatchesTheTransferInFrequency) {
    std::mt19937 random(21);
    std::uniform_real_distribution<double> uniform(-2.0, 2.0);
    for (int n = 1; n <= 8; ++n) {
        for (const int dN : {n - 1, n}) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " dN=" << dN);
            Transfer t;
            t.numerator.degree = static_cast<std::int16_t>(dN);
            t.denominator.degree = static_cast<std::int16_t>(n);
            for (int i = 0; i <= dN; ++i) t.numerator.coeff[i] = uniform(random);
            for (int i = 0; i <= n; ++i) t.denominator.coeff[i] = uniform(random);
            t.denominator.coeff[n] += 3.0;
            StateSpace ss;
            ASSERT_TRUE(StateSpaceRealise(t, ss));
            for (const long double w : {0.1L, 1.0L, 7.0L}) {
                const Complex s(0, w);
                const Complex expected = EvaluatePoly(t.numerator, s) / EvaluatePoly(t.denominator, s);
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
        Tf({0, 0, 1}, {1, 1}),      // improper
        Tf({1}, {0, 0, 0}),         // all-zero denominator
        Tf({1}, {1, 1e-100}),       // leading coefficient exactly 1e-100 of the largest
        Tf({1}, {2, 1, 1e-101}),
        badDegree,
    };
    for (const Transfer& t : cases) {
        StateSpace ss;
        EXPECT_FALSE(StateSpaceRealise(t, ss));
        EXPECT_TRUE(ss.D.IsNull());
    }
    StateSpace ss;
    EXPECT_TRUE(StateSpaceRealise(Tf({1}, {1, 2e-100}), ss));
    FreeStateSpace(ss);
}

}  // namespace
}  // namespace qor
