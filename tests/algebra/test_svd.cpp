// Dense matrices: product modes and aliasing, the decomposition's invariants and order, the
// pseudo-inverse's threshold, and the exponential against a long double reference.
#include <bit>
#include <cfenv>
#include <cstdint>
#include <cmath>
#include <random>

#include "algebra/svd.h"
#include "core/WideVectors.h"
#include "tests/algebra/MatrixFixture.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::FillRandom;
using test::MatrixOf;
using test::MaxAbs;

// Runs the matrix routines on small matrices and compares the outcome with something obtained
// another way: a plain triple sum, the identities that define a decomposition or a pseudo-inverse,
// a long double exponential, or the same routine with wide vectors switched off. Matrices are
// OwnedMatrix objects indexed from 1 and passed through Get() with their row and column counts.
// MulMatrice is itself checked against sums of OpElement and then serves as a tool in the
// pseudo-inverse checks, so a wrong product can make those fail as well. The random engines have
// fixed seeds, so their output repeats from run to run.
class MatrixTest : public test::QorTest {};

// The (6,6) approximant's relative error at a scaled norm just under 1 is about
// 6!·6!/(12!·13!) = 1.7e-13; the squarings then carry it along.
constexpr double PadeRelTol = 2e-13;

// Reads element (i, j) of op(a), with indices from 1. Mode 1 takes the matrix as stored and any
// other value swaps the indices: OpElement(y, 2, 3, 1) is y(1, 3).
double OpElement(const OwnedMatrix& a, int mode, int i, int j) {
    return mode == 1 ? a(i, j) : a(j, i);
}

TEST_F(MatrixTest, MulMatriceHonoursEachModePair) {
    std::mt19937 random(11);
    // X and Y stored so that op(X) is 3 × 4 and op(Y) is 4 × 2 in every mode.
    struct Case {
        int modeX;
        int modeY;
    };
    for (const Case c : {Case{1, 1}, Case{1, 2}, Case{2, 1}, Case{2, 2}}) {
        SCOPED_TRACE(testing::Message() << c.modeX << "," << c.modeY);
        // In mode 2 the stored shape is the transpose of the shape wanted, so x becomes 4 × 3 and
        // y becomes 2 × 4 while the product stays 3 × 2.
        OwnedMatrix x(c.modeX == 1 ? 3 : 4, c.modeX == 1 ? 4 : 3);
        OwnedMatrix y(c.modeY == 1 ? 4 : 2, c.modeY == 1 ? 2 : 4);
        FillRandom(x, random);
        FillRandom(y, random);
        OwnedMatrix r(3, 2);
        // The counts passed are those of the stored matrices, not of op(X) and op(Y). For modes
        // (2, 1) they are 4, 3, 4, 2, and the inner dimensions 4 and 4 match once X is transposed.
        MulMatrice(r.Get(), x.Get(), y.Get(), x.RowCount(), x.ColCount(), y.RowCount(), y.ColCount(), c.modeX,
                   c.modeY);
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 2; ++j) {
                double s = 0.0;
                // The comparison below is exact, so this sum must round as MulMatrice does: it
                // starts from 0.0 and adds the products in increasing k. Another order of
                // additions could change the last bit.
                for (int k = 1; k <= 4; ++k) s += OpElement(x, c.modeX, i, k) * OpElement(y, c.modeY, k, j);
                EXPECT_EQ(r(i, j), s) << i << "," << j;
            }
        }
    }
}

TEST_F(MatrixTest, MulMatriceIntoAnOperandMatchesAFreshDestination) {
    std::mt19937 random(12);
    OwnedMatrix x(4, 4), y(4, 4), fresh(4, 4);
    FillRandom(x, random);
    FillRandom(y, random);
    // Modes (1, 2) make this X·Yᵀ. The separate destination gives the reference for the two
    // aliased calls.
    MulMatrice(fresh.Get(), x.Get(), y.Get(), 4, 4, 4, 4, 1, 2);
    // Working copies, because each aliased call overwrites its operand while x and y are still
    // needed as the other one.
    OwnedMatrix left(4, 4), right(4, 4);
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 4; ++j) {
            left(i, j) = x(i, j);
            right(i, j) = y(i, j);
        }
    }
    MulMatrice(left.Get(), left.Get(), y.Get(), 4, 4, 4, 4, 1, 2);
    // Here the destination is the operand read transposed. Writing element (1, 2) directly would
    // destroy a value that row 2 of the product still needs, so the result must not depend on
    // elements already written.
    MulMatrice(right.Get(), x.Get(), right.Get(), 4, 4, 4, 4, 1, 2);
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 4; ++j) {
            EXPECT_EQ(left(i, j), fresh(i, j));
            EXPECT_EQ(right(i, j), fresh(i, j));
        }
    }
}

TEST_F(MatrixTest, MulMatriceRefusesBadModesAndDimensions) {
    OwnedMatrix x = MatrixOf({{1, 2, 3}, {4, 5, 6}});
    OwnedMatrix y = MatrixOf({{1, 0, 1}, {0, 1, 0}});
    OwnedMatrix r(2, 2);
    // Untransposed, X is 2 × 3 and Y is 2 × 3, so the inner dimensions are 3 and 2 and the product
    // does not exist.
    EXPECT_FATAL(MulMatrice(r.Get(), x.Get(), y.Get(), 2, 3, 2, 3, 1, 1),
                 "Erreur dans MulMatrice, Dimensions incompatibles");
    // Modes 3 and 0 lie just outside the valid pair 1 and 2. One is tried on X and the other on Y,
    // so both arguments have to be checked.
    EXPECT_FATAL(MulMatrice(r.Get(), x.Get(), y.Get(), 2, 3, 2, 3, 3, 2), "erreur de code dans mulmatrice");
    EXPECT_FATAL(MulMatrice(r.Get(), x.Get(), y.Get(), 2, 3, 2, 3, 1, 0), "erreur de code dans mulmatrice");
    // The same operands with Y transposed are valid: row (1, 2, 3) against (1, 0, 1) gives 4 and
    // against (0, 1, 0) gives 2.
    MulMatrice(r.Get(), x.Get(), y.Get(), 2, 3, 2, 3, 1, 2);
    EXPECT_EQ(r(1, 1), 4);
    EXPECT_EQ(r(1, 2), 2);
    EXPECT_EQ(r(2, 1), 10);
    EXPECT_EQ(r(2, 2), 5);
}

// A = U·diag(W)·Vᵀ with orthonormal columns, W >= 0, and A untouched.
void ExpectValidDecomposition(const OwnedMatrix& a, const OwnedMatrix& u, const OwnedMatrix& v,
                              const Vector<double>& w) {
    const int m = a.RowCount();
    const int n = a.ColCount();
    // The tolerance grows with the largest entry and with the number of terms summed. A largest
    // entry of 10 and 51 columns give 1e-13 · 10 · 51 = 5.1e-11; the floor of 1.0 keeps a matrix
    // of tiny entries from demanding less than 1e-13 · n.
    const double tol = 1e-13 * std::max(1.0, MaxAbs(a)) * n;
    // A NaN fails this comparison too, so a decomposition that broke down cannot pass it.
    for (int k = 1; k <= n; ++k) EXPECT_GE(w[k], 0.0);
    for (int i = 1; i <= m; ++i) {
        for (int j = 1; j <= n; ++j) {
            double s = 0.0;
            // V is stored untransposed, hence v(j, k) for the element (k, j) of Vᵀ. The sum is
            // compared with a as it stands after the call, so a caller who wants to detect changes
            // to A must keep a copy.
            for (int k = 1; k <= n; ++k) s += u(i, k) * w[k] * v(j, k);
            EXPECT_NEAR(s, a(i, j), tol) << i << "," << j;
        }
    }
    // Orthonormality is required of all n columns, including the columns of U that belong to a
    // zero singular value and do not contribute to the product above.
    for (int p = 1; p <= n; ++p) {
        for (int q = 1; q <= n; ++q) {
            double uu = 0.0;
            double vv = 0.0;
            // Columns of U have m elements and those of V have n, so the two inner products run
            // over different ranges.
            for (int i = 1; i <= m; ++i) uu += u(i, p) * u(i, q);
            for (int i = 1; i <= n; ++i) vv += v(i, p) * v(i, q);
            EXPECT_NEAR(uu, p == q ? 1.0 : 0.0, 1e-13 * n);
            EXPECT_NEAR(vv, p == q ? 1.0 : 0.0, 1e-13 * n);
        }
    }
}

TEST_F(MatrixTest, SvdCmpReconstructsRandomAndRankDeficientMatrices) {
    std::mt19937 random(13);
    struct Shape {
        int m;
        int n;
    };
    // All shapes have at least as many rows as columns, which SvdCmp requires.
    for (const Shape s : {Shape{1, 1}, Shape{3, 3}, Shape{5, 3}, Shape{8, 8}, Shape{51, 51}}) {
        SCOPED_TRACE(testing::Message() << s.m << "x" << s.n);
        OwnedMatrix a(s.m, s.n);
        FillRandom(a, random, 10.0);
        if (s.n >= 3) {  // rank deficient: column 2 copies column 1
            for (int i = 1; i <= s.m; ++i) a(i, 2) = a(i, 1);
        }
        OwnedMatrix copy(s.m, s.n);
        for (int i = 1; i <= s.m; ++i) {
            for (int j = 1; j <= s.n; ++j) copy(i, j) = a(i, j);
        }
        OwnedMatrix u(s.m, s.n), v(s.n, s.n);
        // Singular values sit in a vector indexed from 1 to n. FreeVector gets the same bounds as
        // AllocVector.
        Vector<double> w = AllocVector<double>(1, s.n);
        SvdCmp(a.Get(), u.Get(), v.Get(), w, s.m, s.n);
        ExpectValidDecomposition(a, u, v, w);
        for (int i = 1; i <= s.m; ++i) {
            for (int j = 1; j <= s.n; ++j) EXPECT_EQ(a(i, j), copy(i, j));
        }
        // U may be A itself.
        Vector<double> w2 = AllocVector<double>(1, s.n);
        // The input doubles as the destination of U. Values and U must match the earlier call
        // exactly, not just within a tolerance. V is overwritten here, which is harmless because
        // the first decomposition has already been checked.
        SvdCmp(copy.Get(), copy.Get(), v.Get(), w2, s.m, s.n);
        for (int k = 1; k <= s.n; ++k) EXPECT_EQ(w2[k], w[k]);
        for (int i = 1; i <= s.m; ++i) {
            for (int j = 1; j <= s.n; ++j) EXPECT_EQ(copy(i, j), u(i, j));
        }
        FreeVector(w2, 1, s.n);
        FreeVector(w, 1, s.n);
    }
}

// Two equal singular values left the exact negligibility test half an ulp short forever; this
// matrix comes from a pole placement design (A = p + 0.1, B = 2, SF = p² − 0.5p + 1.3).
TEST_F(MatrixTest, SvdCmpConvergesOnRepeatedSingularValues) {
    // With c the first column, A·Aᵀ is c·cᵀ + diag(1, 1, 1, 0). The vectors with a zero fourth
    // element that are orthogonal to c form a plane, and on it A·Aᵀ is the identity, so the
    // singular value 1 occurs twice.
    OwnedMatrix a =
        MatrixOf({{0.13, 1, 0, 0}, {1.25, 0, 1, 0}, {-0.40000000000000002, 0, 0, 1}, {1, 0, 0, 0}});
    OwnedMatrix u(4, 4), v(4, 4), inverse(4, 4), product(4, 4);
    Vector<double> w = AllocVector<double>(1, 4);
    SvdCmp(a.Get(), u.Get(), v.Get(), w, 4, 4);
    ExpectValidDecomposition(a, u, v, w);
    FreeVector(w, 1, 4);
    // The determinant is -1, so the matrix is regular and its pseudo-inverse is the ordinary
    // inverse; the product with A must be the identity.
    PseudoInverse(inverse.Get(), a.Get(), 4, 4);
    MulMatrice(product.Get(), inverse.Get(), a.Get(), 4, 4, 4, 4, 1, 1);
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 4; ++j) EXPECT_NEAR(product(i, j), i == j ? 1.0 : 0.0, 1e-14);
    }
}

TEST_F(MatrixTest, SvdCmpLeavesSingularValuesUnsorted) {
    OwnedMatrix a = MatrixOf({{1e-12, 0}, {0, 2}});
    OwnedMatrix u(2, 2), v(2, 2);
    Vector<double> w = AllocVector<double>(1, 2);
    SvdCmp(a.Get(), u.Get(), v.Get(), w, 2, 2);
    // The small value stays in first place. PseudoInverse scales its threshold by the first
    // singular value, so sorting them would change which values it drops for this very matrix.
    EXPECT_DOUBLE_EQ(w[1], 1e-12);
    EXPECT_DOUBLE_EQ(w[2], 2.0);
    ExpectValidDecomposition(a, u, v, w);
    FreeVector(w, 1, 2);
}

TEST_F(MatrixTest, SvdCmpRefusesFewerRowsThanColumns) {
    OwnedMatrix a(2, 3), u(2, 3), v(3, 3);
    Vector<double> w = AllocVector<double>(1, 3);
    // Two rows and three columns: U could not have three orthonormal columns of length 2, so the
    // shape is refused.
    EXPECT_FATAL(SvdCmp(a.Get(), u.Get(), v.Get(), w, 2, 3),
                 test::Cp("indices incorrects dans SvdCmp (unité Svd)"));
    FreeVector(w, 1, 3);
}

TEST_F(MatrixTest, SvdCmpOfNonFiniteValuesGivesNaNNotAConvergenceFailure) {
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        SCOPED_TRACE(bad);
        OwnedMatrix a = MatrixOf({{1, 2, 3}, {4, bad, 6}, {7, 8, 10}});
        OwnedMatrix u(3, 3), v(3, 3);
        Vector<double> w = AllocVector<double>(1, 3);
        // The exception flags are sticky. Clearing them first ensures that FE_INVALID, if found
        // afterwards, was raised by this call.
        std::feclearexcept(FE_ALL_EXCEPT);
        SvdCmp(a.Get(), u.Get(), v.Get(), w, 3, 3);
        // Arithmetic on a quiet NaN does not raise FE_INVALID by itself, so returning NaN is not
        // enough: the call must also signal the invalid operation.
        EXPECT_TRUE(std::fetestexcept(FE_INVALID));
        for (int k = 1; k <= 3; ++k) EXPECT_TRUE(std::isnan(w[k]));
        EXPECT_TRUE(std::isnan(u(1, 1)));
        EXPECT_TRUE(std::isnan(v(3, 3)));
        FreeVector(w, 1, 3);
    }
}

TEST_F(MatrixTest, PseudoInverseThresholdFollowsTheFirstSingularValue) {
    struct Case {
        OwnedMatrix a;
        OwnedMatrix expected;
    };
    // The all-ones matrix has singular values 2 and 0, and its pseudo-inverse is A/4. In the
    // second case the first value 2 puts the threshold at 2e-10, so 1e-12 counts as zero and its
    // reciprocal 1e12 does not appear. A zero matrix gives zero, not a division by zero.
    const Case cases[] = {
        {MatrixOf({{1, 1}, {1, 1}}), MatrixOf({{0.25, 0.25}, {0.25, 0.25}})},
        {MatrixOf({{2, 0}, {0, 1e-12}}), MatrixOf({{0.5, 0}, {0, 0}})},
        // 1e-12 comes first: threshold 1e-22
        {MatrixOf({{1e-12, 0}, {0, 2}}), MatrixOf({{1e12, 0}, {0, 0.5}})},
        {MatrixOf({{0, 0}, {0, 0}}), MatrixOf({{0, 0}, {0, 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a(1, 1) << " " << c.a(2, 2));
        OwnedMatrix r(2, 2);
        PseudoInverse(r.Get(), c.a.Get(), 2, 2);
        for (int i = 1; i <= 2; ++i) {
            for (int j = 1; j <= 2; ++j) {
                // Absolute for small entries and relative for large ones: an expected 1e12 allows
                // an error of 1e-3, the others 1e-15.
                EXPECT_NEAR(r(i, j), c.expected(i, j), 1e-15 * std::max(1.0, std::abs(c.expected(i, j))));
            }
        }
    }
}

// The four Moore–Penrose conditions: A·R·A = A, R·A·R = R, A·R and R·A symmetric.
void ExpectPenroseConditions(const OwnedMatrix& a, const OwnedMatrix& r) {
    const int m = a.RowCount();
    const int n = a.ColCount();
    OwnedMatrix ar(m, m), ra(n, n), ara(m, n), rar(n, m);
    // A·R is m × m and R·A is n × n. The triple products are then built from these two, so all
    // four conditions need just four multiplications.
    MulMatrice(ar.Get(), a.Get(), r.Get(), m, n, n, m, 1, 1);
    MulMatrice(ra.Get(), r.Get(), a.Get(), n, m, m, n, 1, 1);
    MulMatrice(ara.Get(), ar.Get(), a.Get(), m, m, m, n, 1, 1);
    MulMatrice(rar.Get(), ra.Get(), r.Get(), n, n, n, m, 1, 1);
    // Both magnitudes enter because a small nonzero singular value of A makes R large, and
    // rounding errors in the products grow with it.
    const double tol = 1e-12 * std::max(1.0, MaxAbs(r)) * std::max(1.0, MaxAbs(a));
    for (int i = 1; i <= m; ++i) {
        for (int j = 1; j <= n; ++j) {
            EXPECT_NEAR(ara(i, j), a(i, j), tol);
            // R is n × m, so its indices run the other way round from those of A.
            EXPECT_NEAR(rar(j, i), r(j, i), tol);
        }
        for (int j = 1; j <= m; ++j) EXPECT_NEAR(ar(i, j), ar(j, i), tol);
    }
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) EXPECT_NEAR(ra(i, j), ra(j, i), tol);
    }
}

TEST_F(MatrixTest, PseudoInverseOfEveryShape) {
    std::mt19937 random(14);
    struct Shape {
        int m;
        int n;
        bool deficient;
    };
    // The 3 × 5 shapes have fewer rows than columns, which SvdCmp refuses as they stand;
    // PseudoInverse must handle them all the same.
    for (const Shape s :
         {Shape{6, 6, false}, Shape{6, 6, true}, Shape{7, 4, false}, Shape{3, 5, false}, Shape{3, 5, true}}) {
        SCOPED_TRACE(testing::Message() << s.m << "x" << s.n << (s.deficient ? " deficient" : ""));
        OwnedMatrix a(s.m, s.n), r(s.n, s.m);
        FillRandom(a, random);
        if (s.deficient) {
            // The last row becomes row 1 minus row 2, so the rank is at most m - 1: at most 2 for
            // the 3 × 5 shape.
            for (int j = 1; j <= s.n; ++j) a(s.m, j) = a(1, j) - a(2, j);
        }
        PseudoInverse(r.Get(), a.Get(), s.m, s.n);
        ExpectPenroseConditions(a, r);
    }
}

TEST_F(MatrixTest, PseudoInverseInPlaceInvertsARegularMatrix) {
    std::mt19937 random(15);
    OwnedMatrix a(5, 5), original(5, 5), product(5, 5);
    FillRandom(a, random);
    for (int i = 1; i <= 5; ++i) {
        // The shift moves the matrix away from singularity, which the 1e-14 tolerance needs. It
        // comes before row i is copied, so original holds the matrix that is really inverted.
        a(i, i) += 3.0;
        for (int j = 1; j <= 5; ++j) original(i, j) = a(i, j);
    }
    PseudoInverse(a.Get(), a.Get(), 5, 5);
    MulMatrice(product.Get(), a.Get(), original.Get(), 5, 5, 5, 5, 1, 1);
    for (int i = 1; i <= 5; ++i) {
        for (int j = 1; j <= 5; ++j) EXPECT_NEAR(product(i, j), i == j ? 1.0 : 0.0, 1e-14);
    }
}

// e^A in long double: the Taylor series of A/2^s, with ‖A/2^s‖∞ <= 1/8, to 40 terms, then s
// squarings.
std::vector<long double> ReferenceExp(const OwnedMatrix& a) {
    const int n = a.RowCount();
    // The infinity norm is the largest sum of absolute values along a row.
    long double norm = 0;
    for (int i = 1; i <= n; ++i) {
        long double row = 0;
        for (int j = 1; j <= n; ++j) row += std::fabs(static_cast<long double>(a(i, j)));
        norm = std::max(norm, row);
    }
    int s = 0;
    // A norm of 3 goes through 1.5, 0.75, 0.375 and 0.1875 to 0.09375, so s is 5. The entries must
    // be finite, since halving never brings infinity down to 1/8.
    while (norm > 0.125L) {
        norm /= 2;
        ++s;
    }
    const long double scale = std::ldexp(1.0L, -s);
    const auto cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    // Row-major buffers indexed from 0 that start at zero, so setting the diagonals is enough to
    // make term and sum the identity.
    std::vector<long double> x(cells), term(cells), sum(cells), next(cells);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) x[i * n + j] = scale * a(i + 1, j + 1);
        term[i * n + i] = 1;
        sum[i * n + i] = 1;
    }
    // The output must be a different buffer from both inputs, as elements are written while the
    // inputs are still being read. Hence the detour through next.
    const auto multiply = [n](const std::vector<long double>& p, const std::vector<long double>& q,
                              std::vector<long double>& out) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                long double acc = 0;
                for (int k = 0; k < n; ++k) acc += p[i * n + k] * q[k * n + j];
                out[i * n + j] = acc;
            }
        }
    };
    // After step k, term holds x^k / k!. With a norm of at most 1/8 the first omitted term is
    // about 3e-87, far below long double precision.
    for (int k = 1; k <= 40; ++k) {
        multiply(term, x, next);
        for (int e = 0; e < n * n; ++e) {
            term[e] = next[e] / k;
            sum[e] += term[e];
        }
    }
    // Each squaring doubles the exponent, so s of them turn e^(A/2^s) back into e^A.
    for (int k = 0; k < s; ++k) {
        multiply(sum, sum, next);
        sum = next;
    }
    return sum;
}

TEST_F(MatrixTest, ExpMatchesALongDoubleTaylorReference) {
    std::mt19937 random(16);
    // Norms below the no-squaring threshold, around one squaring, and up to several.
    for (const double scale : {0.001, 0.05, 0.3, 1.0, 3.0, 12.0}) {
        for (int n = 1; n <= 8; ++n) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " scale=" << scale);
            OwnedMatrix a(n, n), e(n, n);
            FillRandom(a, random, scale);
            Exp(e.Get(), a.Get(), n, n);
            const std::vector<long double> reference = ReferenceExp(a);
            long double size = 0;
            // The error is measured against the largest element of the result, so a small element
            // beside a large one is not held to its own relative precision.
            for (const long double x : reference) size = std::max(size, std::fabs(x));
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j <= n; ++j) {
                    EXPECT_NEAR(e(i, j), static_cast<double>(reference[(i - 1) * n + j - 1]),
                                PadeRelTol * static_cast<double>(size) * n);
                }
            }
        }
    }
}

TEST_F(MatrixTest, ExpOfSmallKnownMatrices) {
    // The test relies on a new OwnedMatrix being filled with zeros. The exponential of zero must
    // be exactly the identity.
    OwnedMatrix zero(3, 3), e(3, 3);
    Exp(e.Get(), zero.Get(), 3, 3);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(e(i, j), i == j ? 1.0 : 0.0);
    }
    OwnedMatrix one = MatrixOf({{1}}), minusOne = MatrixOf({{-1}});
    Exp(one.Get(), one.Get(), 1, 1);  // in place
    Exp(minusOne.Get(), minusOne.Get(), 1, 1);
    // About nine times the double epsilon, relative to the value, and much stricter than
    // PadeRelTol.
    EXPECT_NEAR(one(1, 1), std::exp(1.0), 2e-15 * std::exp(1.0));
    EXPECT_NEAR(minusOne(1, 1), std::exp(-1.0), 2e-15 * std::exp(-1.0));
    // A rotation generator: e^A = [[cos 3, sin 3], [-sin 3, cos 3]] with two squarings.
    OwnedMatrix rotation = MatrixOf({{0, 3}, {-3, 0}});
    Exp(rotation.Get(), rotation.Get(), 2, 2);
    // The norm 3 is halved twice, to 0.75, which brings it under 1.
    EXPECT_NEAR(rotation(1, 1), std::cos(3.0), PadeRelTol);
    EXPECT_NEAR(rotation(1, 2), std::sin(3.0), PadeRelTol);
    EXPECT_NEAR(rotation(2, 1), -std::sin(3.0), PadeRelTol);
}

TEST_F(MatrixTest, ExpOfExtremeValuesNeverReachesAFatalError) {
    {
        OwnedMatrix a = MatrixOf({{1, std::nan("")}, {0, 1}}), e(2, 2);
        std::feclearexcept(FE_ALL_EXCEPT);
        Exp(e.Get(), a.Get(), 2, 2);
        EXPECT_TRUE(std::fetestexcept(FE_INVALID));
        EXPECT_TRUE(std::isnan(e(1, 1)));
        EXPECT_TRUE(std::isnan(e(2, 2)));
    }
    {
        // About a thousand squarings, underflow to 0.
        OwnedMatrix a = MatrixOf({{-1e300, 0}, {0, -1}}), e(2, 2);
        // 1e300 is about 2^997. A factor that brings it under 1 shrinks the -1 to about 1e-300,
        // which vanishes when added to 1, so the second diagonal element is only required to be
        // finite.
        Exp(e.Get(), a.Get(), 2, 2);
        EXPECT_EQ(e(1, 1), 0.0);
        EXPECT_TRUE(std::isfinite(e(2, 2)));
    }
    {
        OwnedMatrix a = MatrixOf({{1.7e308, 0}, {0, 1.7e308}}), e(2, 2);  // 2·norm would overflow
        std::feclearexcept(FE_ALL_EXCEPT);
        Exp(e.Get(), a.Get(), 2, 2);
        // The true value is beyond the range of a double. The overflow has to be signalled through
        // the flag and not as a fatal error.
        EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
    }
    OwnedMatrix rectangular(2, 3);
    EXPECT_FATAL(Exp(rectangular.Get(), rectangular.Get(), 2, 3),
                 test::Cp(" Nb De Lignes <> Nb De Colonnes dans fonction Exp ( unité Svd )"));
}

// Every element of both matrices the same to the bit.
void ExpectSameBits(const OwnedMatrix& a, const OwnedMatrix& b) {
    for (int i = 1; i <= a.RowCount(); ++i) {
        for (int j = 1; j <= a.ColCount(); ++j) {
            // Comparing the bit patterns separates 0.0 from -0.0 and lets identical NaNs match,
            // neither of which == does. A failing ASSERT_EQ leaves this helper but not the calling
            // test.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(a(i, j)), std::bit_cast<std::uint64_t>(b(i, j)))
                << i << "," << j;
        }
    }
}

// The portable loops and their AVX2 version give the same bits: products in every mode pair,
// decompositions, pseudo-inverses (both orientations) and exponentials, over sizes that end
// inside a vector and a companion matrix like the conversions build.
TEST_F(MatrixTest, WideLoopsGiveThePortableBits) {
    if (!WideVectorsSupported()) GTEST_SKIP() << "no AVX2 on this processor";
    // The setting outlives the test, so it is saved here and put back at the end.
    const bool wideBefore = WideVectorsEnabled();
    std::mt19937 random(31);
    struct Shape {
        int m;
        int n;
    };
    // An AVX2 vector holds four doubles, and these sizes leave remainders: 7 is 4 + 3, 13 is 3 · 4
    // + 1 and 50 is 12 · 4 + 2.
    for (const Shape s : {Shape{1, 1}, Shape{3, 2}, Shape{7, 7}, Shape{13, 9}, Shape{50, 50}}) {
        SCOPED_TRACE(testing::Message() << s.m << "x" << s.n);
        OwnedMatrix a(s.m, s.n);
        FillRandom(a, random, 3.0);
        OwnedMatrix square(s.n, s.n);
        FillRandom(square, random, 0.5);
        if (s.n >= 3) {  // a companion form: first row of coefficients, a subdiagonal of ones
            for (int i = 2; i <= s.n; ++i) {
                for (int j = 1; j <= s.n; ++j) square(i, j) = j == i - 1 ? 1.0 : 0.0;
            }
        }
        // One full set of outputs per mode. The singular values go into a 1 × n matrix so that
        // ExpectSameBits can compare them like the rest.
        struct Results {
            OwnedMatrix products[4], u, v, w, pinv, pinvT, e;
            Results(int m, int n)
                : products{{m, m}, {m, m}, {n, n}, {n, n}},
                  u(m, n),
                  v(n, n),
                  w(1, n),
                  pinv(n, m),
                  pinvT(m, n),
                  e(n, n) {}
        };
        Results portable(s.m, s.n), wide(s.m, s.n);
        // Both passes read the same a and square, made before the loop, so a difference can only
        // come from the setting.
        for (const bool useWide : {false, true}) {
            SetWideVectors(useWide);
            Results& r = useWide ? wide : portable;
            OwnedMatrix transposed(s.n, s.m);
            for (int i = 1; i <= s.m; ++i) {
                for (int j = 1; j <= s.n; ++j) transposed(j, i) = a(i, j);
            }
            // A·Aᵀ (m × m) with Y transposed by the product and as stored; Aᵀ·A and the square
            // of the companion-like matrix in place (n × n).
            MulMatrice(r.products[0].Get(), a.Get(), a.Get(), s.m, s.n, s.m, s.n, 1, 2);
            MulMatrice(r.products[1].Get(), a.Get(), transposed.Get(), s.m, s.n, s.n, s.m, 1, 1);
            MulMatrice(r.products[2].Get(), a.Get(), a.Get(), s.m, s.n, s.m, s.n, 2, 1);
            for (int i = 1; i <= s.n; ++i) {
                // The product below destroys its operand, and square is needed again by Exp and by
                // the second pass.
                for (int j = 1; j <= s.n; ++j) r.products[3](i, j) = square(i, j);
            }
            Matrix& inPlace = r.products[3].Get();
            // Destination and both operands are one matrix, read transposed on both sides, which
            // is the hardest aliasing case.
            MulMatrice(inPlace, inPlace, inPlace, s.n, s.n, s.n, s.n, 2, 2);
            Vector<double> w = AllocVector<double>(1, s.n);
            SvdCmp(a.Get(), r.u.Get(), r.v.Get(), w, s.m, s.n);
            for (int k = 1; k <= s.n; ++k) r.w(1, k) = w[k];
            FreeVector(w, 1, s.n);
            PseudoInverse(r.pinv.Get(), a.Get(), s.m, s.n);
            // With m > n the transpose has fewer rows than columns, so this covers the other
            // orientation.
            PseudoInverse(r.pinvT.Get(), transposed.Get(), s.n, s.m);
            Exp(r.e.Get(), square.Get(), s.n, s.n);
        }
        for (int k = 0; k < 4; ++k) ExpectSameBits(portable.products[k], wide.products[k]);
        ExpectSameBits(portable.u, wide.u);
        ExpectSameBits(portable.v, wide.v);
        ExpectSameBits(portable.w, wide.w);
        ExpectSameBits(portable.pinv, wide.pinv);
        ExpectSameBits(portable.pinvT, wide.pinvT);
        ExpectSameBits(portable.e, wide.e);
    }
    SetWideVectors(wideBefore);
}

}  // namespace
}  // namespace qor
