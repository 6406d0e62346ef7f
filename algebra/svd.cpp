// algebra/svd.cpp — matrix product, Golub–Reinsch singular value decomposition, pseudo-inverse
// and the Padé matrix exponential.
#include "algebra/svd.h"

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <limits>

#include "core/Messages.h"
#include "core/WideVectors.h"

namespace qor {
namespace {

constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

// Below this many columns the AVX2 loops lose to their set-up and tails: the portable ones run.
constexpr int WideColumns = 8;

// sqrt(a² + b²) without overflow: the larger magnitude times sqrt(1 + (smaller/larger)²).
double Pythag(double a, double b) {
    const double absA = std::fabs(a);
    const double absB = std::fabs(b);
    if (absA > absB) {
        const double ratio = absB / absA;
        return absA * std::sqrt(1.0 + ratio * ratio);
    }
    if (absB == 0.0) return 0.0;
    const double ratio = absA / absB;
    return absB * std::sqrt(1.0 + ratio * ratio);
}

// The magnitude of a with the sign of b, zero counting as positive.
double SignOf(double a, double b) {
    return b >= 0.0 ? std::fabs(a) : -std::fabs(a);
}

// Plane rotation of two columns: p := p·c + q·s, q := q·c − p·s.
[[gnu::always_inline]] inline void RotateColumns(double* p, double* q, int length, double c, double s) {
    for (int r = 0; r < length; ++r) {
        const double y = p[r];
        const double z = q[r];
        p[r] = y * c + z * s;
        q[r] = z * c - y * s;
    }
}

// dots[t] := Σ a[k]·b[t][k] over lo <= k < hi, for t < count (at most 4), each summed from 0 with
// k ascending. The sums run side by side only so that they do not wait on one another.
[[gnu::always_inline]] inline void Dots(const double* a, const double* const* b, int count, int lo, int hi,
                                        double* dots) {
    double s0 = 0.0;
    double s1 = 0.0;
    double s2 = 0.0;
    double s3 = 0.0;
    if (count == 4) {
        for (int k = lo; k < hi; ++k) {
            s0 += a[k] * b[0][k];
            s1 += a[k] * b[1][k];
            s2 += a[k] * b[2][k];
            s3 += a[k] * b[3][k];
        }
    } else {
        for (int t = 0; t < count; ++t) {
            double s = 0.0;
            for (int k = lo; k < hi; ++k) s += a[k] * b[t][k];
            dots[t] = s;
        }
        return;
    }
    dots[0] = s0;
    dots[1] = s1;
    dots[2] = s2;
    dots[3] = s3;
}

bool AllFinite(const double* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) return false;
    }
    return true;
}

// The decomposition works on column-major copies of U and V so that every column operation of
// the method (reflections, rotations) runs over contiguous memory; the arithmetic, and the order
// of every sum, is that of the row-and-column formulation.
class SvdWork {
public:
    SvdWork(int rows, int cols)
        : m(rows),
          n(cols),
          uBlock(1, rows * cols),
          vBlock(1, cols * cols),
          rv1Block(1, cols),
          sumBlock(1, rows > cols ? rows : cols) {}

    // Column j (0-based) of the working U, m rows; of the working V, n rows.
    double* U(int j) const { return uBlock.Get().first + static_cast<std::ptrdiff_t>(j) * m; }
    double* V(int j) const { return vBlock.Get().first + static_cast<std::ptrdiff_t>(j) * n; }
    double* Rv1() const { return rv1Block.Get().first; }
    double* Sums() const { return sumBlock.Get().first; }

    const int m;
    const int n;

private:
    OwnedVector<double> uBlock;
    OwnedVector<double> vBlock;
    OwnedVector<double> rv1Block;
    OwnedVector<double> sumBlock;
};

// Householder reduction to bidiagonal form: the diagonal goes to w, the superdiagonal to rv1
// (rv1[0] = 0). Returns the norm estimate, the largest |w_i| + |rv1_i|.
[[gnu::always_inline]] inline double Bidiagonalise(const SvdWork& work, double* w) {
    const int m = work.m;
    const int n = work.n;
    double* rv1 = work.Rv1();
    double* sums = work.Sums();
    double g = 0.0;
    double scale = 0.0;
    double norm = 0.0;
    for (int i = 0; i < n; ++i) {
        const int l = i + 1;
        rv1[i] = scale * g;
        g = 0.0;
        scale = 0.0;
        double s = 0.0;
        double* ci = work.U(i);
        // Left reflection: zero column i below the diagonal.
        for (int k = i; k < m; ++k) scale += std::fabs(ci[k]);
        if (scale != 0.0) {
            for (int k = i; k < m; ++k) {
                ci[k] /= scale;
                s += ci[k] * ci[k];
            }
            const double f = ci[i];
            g = -SignOf(std::sqrt(s), f);
            const double h = f * g - s;
            ci[i] = f - g;
            // Column j gains (ci·cj / h)·ci; the updates leave ci and the other columns alone,
            // so the products are formed four columns at a time.
            for (int j = l; j < n; j += 4) {
                const int count = n - j < 4 ? n - j : 4;
                double* columns[4] = {};
                for (int t = 0; t < count; ++t) columns[t] = work.U(j + t);
                double dots[4];
                Dots(ci, columns, count, i, m, dots);
                for (int t = 0; t < count; ++t) {
                    const double factor = dots[t] / h;
                    double* cj = columns[t];
                    for (int k = i; k < m; ++k) cj[k] += factor * ci[k];
                }
            }
            for (int k = i; k < m; ++k) ci[k] *= scale;
        }
        w[i] = scale * g;

        // Right reflection: zero row i beyond the superdiagonal.
        g = 0.0;
        scale = 0.0;
        s = 0.0;
        if (i != n - 1) {
            for (int k = l; k < n; ++k) scale += std::fabs(work.U(k)[i]);
            if (scale != 0.0) {
                for (int k = l; k < n; ++k) {
                    double& aik = work.U(k)[i];
                    aik /= scale;
                    s += aik * aik;
                }
                const double f = work.U(l)[i];
                g = -SignOf(std::sqrt(s), f);
                const double h = f * g - s;
                work.U(l)[i] = f - g;
                for (int k = l; k < n; ++k) rv1[k] = work.U(k)[i] / h;
                // Row j of the matrix gains (row j · row i)·rv1 for every j > i; the row
                // products are formed first, each summed over k ascending.
                for (int j = l; j < m; ++j) sums[j] = 0.0;
                for (int k = l; k < n; ++k) {
                    const double* ck = work.U(k);
                    const double aik = ck[i];
                    for (int j = l; j < m; ++j) sums[j] += ck[j] * aik;
                }
                for (int k = l; k < n; ++k) {
                    double* ck = work.U(k);
                    const double rk = rv1[k];
                    for (int j = l; j < m; ++j) ck[j] += sums[j] * rk;
                }
                for (int k = l; k < n; ++k) work.U(k)[i] *= scale;
            }
        }
        const double size = std::fabs(w[i]) + std::fabs(rv1[i]);
        if (size > norm) norm = size;
    }
    return norm;
}

// V := the product of the right-hand reflections, from the last one back.
[[gnu::always_inline]] inline void AccumulateRight(const SvdWork& work) {
    const int n = work.n;
    const double* rv1 = work.Rv1();
    double* rowI = work.Sums();
    double g = 0.0;
    int l = n;
    for (int i = n - 1; i >= 0; --i) {
        double* vi = work.V(i);
        if (i < n - 1) {
            if (g != 0.0) {
                for (int k = l; k < n; ++k) rowI[k] = work.U(k)[i];
                // Divided twice to avoid a possible underflow.
                for (int j = l; j < n; ++j) vi[j] = (rowI[j] / rowI[l]) / g;
                for (int j = l; j < n; j += 4) {
                    const int count = n - j < 4 ? n - j : 4;
                    double* columns[4] = {};
                    for (int t = 0; t < count; ++t) columns[t] = work.V(j + t);
                    double dots[4];
                    Dots(rowI, columns, count, l, n, dots);
                    for (int t = 0; t < count; ++t) {
                        double* vj = columns[t];
                        for (int k = l; k < n; ++k) vj[k] += dots[t] * vi[k];
                    }
                }
            }
            for (int j = l; j < n; ++j) {
                work.V(j)[i] = 0.0;
                vi[j] = 0.0;
            }
        }
        vi[i] = 1.0;
        g = rv1[i];
        l = i;
    }
}

// U := the product of the left-hand reflections, in place of the reduced matrix.
[[gnu::always_inline]] inline void AccumulateLeft(const SvdWork& work, const double* w) {
    const int m = work.m;
    const int n = work.n;
    for (int i = n - 1; i >= 0; --i) {
        const int l = i + 1;
        double g = w[i];
        double* ci = work.U(i);
        for (int j = l; j < n; ++j) work.U(j)[i] = 0.0;
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j < n; j += 4) {
                const int count = n - j < 4 ? n - j : 4;
                double* columns[4] = {};
                for (int t = 0; t < count; ++t) columns[t] = work.U(j + t);
                double dots[4];
                Dots(ci, columns, count, l, m, dots);
                for (int t = 0; t < count; ++t) {
                    const double f = (dots[t] / ci[i]) * g;
                    double* cj = columns[t];
                    for (int k = i; k < m; ++k) cj[k] += f * ci[k];
                }
            }
            for (int j = i; j < m; ++j) ci[j] *= g;
        } else {
            for (int j = i; j < m; ++j) ci[j] = 0.0;
        }
        ci[i] += 1.0;
    }
}

// Fills every output with NaN and raises the invalid-operation flag, so that the command that
// asked for the decomposition reports the fault.
void FillNotANumber(const SvdWork& work, double* w) {
    for (int j = 0; j < work.n; ++j) {
        w[j] = NotANumber;
        for (int r = 0; r < work.m; ++r) work.U(j)[r] = NotANumber;
        for (int r = 0; r < work.n; ++r) work.V(j)[r] = NotANumber;
    }
    std::feraiseexcept(FE_INVALID);
}

// Implicitly shifted QR sweeps on the bidiagonal form, from the last singular value to the
// first. An element is negligible when adding it to the norm estimate leaves the estimate
// unchanged. False when a non-finite value appeared (the outputs are then NaN).
[[gnu::always_inline]] inline bool Diagonalise(const SvdWork& work, double* w, double norm) {
    const int m = work.m;
    const int n = work.n;
    double* rv1 = work.Rv1();
    const auto negligible = [norm](double e) { return std::fabs(e) + norm == norm; };
    for (int k = n - 1; k >= 0; --k) {
        for (int pass = 1; pass <= 100; ++pass) {
            // A NaN or an infinity is never negligible and would exhaust the passes: give up
            // on the decomposition instead.
            if (!AllFinite(w, k + 1) || !AllFinite(rv1, k + 1)) {
                FillNotANumber(work, w);
                return false;
            }
            // Split test: find the start l of the unreduced block ending at k (rv1[0] is always
            // 0, so the search stops at l = 0 at the latest). The exact test can stall when two
            // singular values are equal: the sweeps then leave an element of half an ulp of the
            // norm that adding to the norm still rounds upwards. Past 30 passes, an element of at
            // most one epsilon of the norm also counts as negligible, so that such a matrix
            // converges instead of reaching "no convergence"; before that, the exact test alone
            // decides.
            const bool relaxed = pass > 30;
            const auto splits = [&](double e) {
                return negligible(e) || (relaxed && std::fabs(e) <= DBL_EPSILON * norm);
            };
            bool cancel = true;
            int l = k;
            for (; l >= 0; --l) {
                if (l == 0 || splits(rv1[l])) {
                    cancel = false;
                    break;
                }
                if (splits(w[l - 1])) break;
            }
            if (cancel) {
                // w[l - 1] is negligible: chase rv1[l] out of the block with rotations.
                const int nm = l - 1;
                double c = 0.0;
                double s = 1.0;
                for (int i = l; i <= k; ++i) {
                    const double f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (negligible(f)) break;
                    const double g = w[i];
                    double h = Pythag(f, g);
                    w[i] = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    RotateColumns(work.U(nm), work.U(i), m, c, s);
                }
            }
            const double zk = w[k];
            if (l == k) {
                // Converged; a negative singular value is made positive with its V column.
                if (zk < 0.0) {
                    w[k] = -zk;
                    double* vk = work.V(k);
                    for (int r = 0; r < n; ++r) vk[r] = -vk[r];
                }
                break;
            }
            if (pass == 100) FatalError("no convergence in  SVD");

            // Shift from the bottom 2 × 2 minor.
            double x = w[l];
            const int nm = k - 1;
            double y = w[nm];
            double g = rv1[nm];
            double h = rv1[k];
            double f = ((y - zk) * (y + zk) + (g - h) * (g + h)) / (2.0 * h * y);
            g = Pythag(f, 1.0);
            f = ((x - zk) * (x + zk) + h * ((y / (f + SignOf(g, f))) - h)) / x;

            // One QR sweep from l to k.
            double c = 1.0;
            double s = 1.0;
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = rv1[i];
                y = w[i];
                h = s * g;
                g = c * g;
                double z = Pythag(f, h);
                rv1[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                RotateColumns(work.V(j), work.V(i), n, c, s);
                z = Pythag(f, h);
                w[j] = z;
                if (z != 0.0) {
                    z = 1.0 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                RotateColumns(work.U(j), work.U(i), m, c, s);
            }
            rv1[l] = 0.0;
            rv1[k] = f;
            w[k] = x;
        }
    }
    return true;
}

// The rows of op(X)·op(Y) into the zeroed rows × cols block `product`; `transposed` is op(Y) laid
// out row by row, or null when op(Y) is Y itself.
[[gnu::always_inline]] inline void ProductRowsOf(double* product, const Matrix& x, int modeX, const Matrix& y,
                                                 const double* transposed, int rows, int inner, int cols) {
    const auto rowOfY = [&](int k) -> const double* {
        return transposed == nullptr ? &y(k, 1) : transposed + static_cast<std::ptrdiff_t>(k - 1) * cols;
    };
    const auto opX = [&](int i, int k) { return modeX == 1 ? x(i, k) : x(k, i); };
    // Row i of the result gathers op(X)(i, k)·(row k of op(Y)) for k ascending, four k at a
    // time: each element is still 0 + t_1 + t_2 + ... in that order.
    for (int i = 1; i <= rows; ++i) {
        double* __restrict out = product + static_cast<std::ptrdiff_t>(i - 1) * cols;
        int k = 1;
        for (; k + 3 <= inner; k += 4) {
            const double x0 = opX(i, k);
            const double x1 = opX(i, k + 1);
            const double x2 = opX(i, k + 2);
            const double x3 = opX(i, k + 3);
            const double* __restrict y0 = rowOfY(k);
            const double* __restrict y1 = rowOfY(k + 1);
            const double* __restrict y2 = rowOfY(k + 2);
            const double* __restrict y3 = rowOfY(k + 3);
            for (int j = 0; j < cols; ++j) {
                double sum = out[j];
                sum += x0 * y0[j];
                sum += x1 * y1[j];
                sum += x2 * y2[j];
                sum += x3 * y3[j];
                out[j] = sum;
            }
        }
        for (; k <= inner; ++k) {
            const double xik = opX(i, k);
            const double* __restrict yk = rowOfY(k);
            for (int j = 0; j < cols; ++j) out[j] += xik * yk[j];
        }
    }
}

void ProductRows(double* product, const Matrix& x, int modeX, const Matrix& y, const double* transposed,
                 int rows, int inner, int cols) {
    ProductRowsOf(product, x, modeX, y, transposed, rows, inner, cols);
}

#if QOR_HAS_WIDE
QOR_WIDE void ProductRowsWide(double* product, const Matrix& x, int modeX, const Matrix& y,
                              const double* transposed, int rows, int inner, int cols) {
    ProductRowsOf(product, x, modeX, y, transposed, rows, inner, cols);
}
#endif

// The four phases of the decomposition, compiled twice: the portable loops and their AVX2
// version (the same operations on each element, in the same order, so the same bits).
[[gnu::always_inline]] inline void DecomposeOf(const SvdWork& work, double* singular) {
    const double norm = Bidiagonalise(work, singular);
    AccumulateRight(work);
    AccumulateLeft(work, singular);
    Diagonalise(work, singular, norm);
}

void Decompose(const SvdWork& work, double* singular) {
    DecomposeOf(work, singular);
}

#if QOR_HAS_WIDE
QOR_WIDE void DecomposeWide(const SvdWork& work, double* singular) {
    DecomposeOf(work, singular);
}
#endif

void CopyMatrix(Matrix& destination, const Matrix& source, int n) {
    for (int i = 1; i <= n; ++i) {
        const double* from = &source(i, 1);
        double* to = &destination(i, 1);
        for (int j = 0; j < n; ++j) to[j] = from[j];
    }
}

void SetIdentity(Matrix& m, int n) {
    for (int i = 1; i <= n; ++i) {
        double* row = &m(i, 1);
        for (int j = 0; j < n; ++j) row[j] = 0.0;
        row[i - 1] = 1.0;
    }
}

}  // namespace

void MulMatrice(Matrix& destination, const Matrix& x, const Matrix& y, int rowsX, int colsX, int rowsY,
                int colsY, int modeX, int modeY) {
    if (modeX != 1 && modeX != 2) FatalError("erreur de code dans mulmatrice");
    if (modeY != 1 && modeY != 2) FatalError("erreur de code dans mulmatrice");
    const int rows = modeX == 1 ? rowsX : colsX;
    const int inner = modeX == 1 ? colsX : rowsX;
    const int innerY = modeY == 1 ? rowsY : colsY;
    const int cols = modeY == 1 ? colsY : rowsY;
    if (inner != innerY) FatalError("Erreur dans MulMatrice, Dimensions incompatibles");

    // The product goes to a zeroed temporary first, so the destination may be an operand. A
    // transposed Y is first laid out row by row, so that every row of op(Y) is contiguous.
    OwnedVector<double> productBlock(1, rows * cols);
    OwnedVector<double> transposedBlock;
    double* const product = productBlock.Get().first;
    double* transposed = nullptr;  // null when Y is used as stored
    if (modeY == 2) {
        transposedBlock = OwnedVector<double>(1, inner * cols);
        transposed = transposedBlock.Get().first;
        for (int j = 1; j <= cols; ++j) {
            const double* yj = &y(j, 1);
            for (int k = 0; k < inner; ++k) transposed[k * cols + (j - 1)] = yj[k];
        }
    }
#if QOR_HAS_WIDE
    if (cols >= WideColumns && WideVectorsEnabled()) {
        ProductRowsWide(product, x, modeX, y, transposed, rows, inner, cols);
    } else {
        ProductRows(product, x, modeX, y, transposed, rows, inner, cols);
    }
#else
    ProductRows(product, x, modeX, y, transposed, rows, inner, cols);
#endif
    for (int i = 1; i <= rows; ++i) {
        const double* from = product + static_cast<std::ptrdiff_t>(i - 1) * cols;
        double* to = &destination(i, 1);
        for (int j = 0; j < cols; ++j) to[j] = from[j];
    }
}

void SvdCmp(const Matrix& a, Matrix& u, Matrix& v, Vector<double>& w, int m, int n) {
    if (m < n || n < 1) FatalError("indices incorrects dans SvdCmp (unit\xE9 Svd)");
    SvdWork work(m, n);
    for (int j = 1; j <= n; ++j) {
        double* column = work.U(j - 1);
        for (int i = 1; i <= m; ++i) column[i - 1] = a(i, j);
    }
    double* singular = &w[1];
#if QOR_HAS_WIDE
    if (n >= WideColumns && WideVectorsEnabled()) {
        DecomposeWide(work, singular);
    } else {
        Decompose(work, singular);
    }
#else
    Decompose(work, singular);
#endif
    for (int i = 1; i <= m; ++i) {
        double* row = &u(i, 1);
        for (int j = 0; j < n; ++j) row[j] = work.U(j)[i - 1];
    }
    for (int i = 1; i <= n; ++i) {
        double* row = &v(i, 1);
        for (int j = 0; j < n; ++j) row[j] = work.V(j)[i - 1];
    }
}

void PseudoInverse(Matrix& r, const Matrix& a, int m, int n) {
    if (m < n) {
        // A⁺ = ((Aᵀ)⁺)ᵀ, the transpose having more rows than columns.
        OwnedMatrix transposed(n, m);
        for (int i = 1; i <= m; ++i) {
            for (int j = 1; j <= n; ++j) transposed(j, i) = a(i, j);
        }
        OwnedMatrix inverse(m, n);
        PseudoInverse(inverse.Get(), transposed.Get(), n, m);
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= m; ++j) r(i, j) = inverse(j, i);
        }
        return;
    }
    OwnedMatrix uMat(m, n);
    OwnedVector<double> w(1, n);
    OwnedMatrix vMat(n, n);
    SvdCmp(a, uMat.Get(), vMat.Get(), w.Get(), m, n);

    const double threshold = 1e-10 * w[1];
    for (int i = 1; i <= n; ++i) w[i] = w[i] <= threshold ? 0.0 : 1.0 / w[i];
    for (int i = 1; i <= n; ++i) {
        double* row = &vMat(i, 1);
        for (int j = 1; j <= n; ++j) row[j - 1] *= w[j];
    }
    // R(i, j) = Σ_k V(i, k)·U(j, k), k ascending: MulMatrice of V by Uᵀ. A is no longer read,
    // so R may be A.
    MulMatrice(r, vMat.Get(), uMat.Get(), n, n, m, n, 1, 2);
}

void Exp(Matrix& e, const Matrix& a, int rows, int cols) {
    if (rows != cols) {
        FatalError(" Nb De Lignes <> Nb De Colonnes dans fonction Exp ( unit\xE9 Svd )");
    }
    const int n = rows;

    // Infinity norm. A NaN or an infinity gives a NaN exponential at once, with the
    // invalid-operation flag raised, rather than reaching the decomposition.
    double norm = 0.0;
    for (int i = 1; i <= n; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= n; ++j) sum += std::fabs(a(i, j));
        if (!std::isfinite(sum)) {
            for (int r = 1; r <= n; ++r) {
                for (int c = 1; c <= n; ++c) e(r, c) = NotANumber;
            }
            std::feraiseexcept(FE_INVALID);
            return;
        }
        if (sum > norm) norm = sum;
    }

    // Squarings: max(0, floor(1 + log2 norm)), at most 1025 for the largest finite norm.
    int squarings = 0;
    if (norm > 0.01) {
        const double u = norm <= DBL_MAX / 2.0 ? std::log(2.0 * norm) / std::log(2.0)
                                               : (std::log(norm) + std::log(2.0)) / std::log(2.0);
        double j = std::trunc(u);
        if (j < 0.0) j -= 1.0;
        if (j + 1.0 < 0.0) j = 0.0;
        squarings = static_cast<int>(j);
    }
    const double scale = std::ldexp(1.0, -squarings);

    OwnedMatrix x(n, n);
    OwnedMatrix num(n, n);
    OwnedMatrix den(n, n);
    SetIdentity(num.Get(), n);
    SetIdentity(den.Get(), n);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            const double xij = scale * a(i, j);
            x(i, j) = xij;
            num(i, j) += 0.5 * xij;
            den(i, j) -= 0.5 * xij;
        }
    }
    // Padé (6, 6) coefficients 1/2, 5/44, 1/66, 1/792, 1/15840, 1/665280.
    double c = 0.5;
    for (int k = 2; k <= 6; ++k) {
        c = c * (7 - k) / ((13 - k) * k);
        MulMatrice(x.Get(), a, x.Get(), n, n, n, n, 1, 1);
        for (int i = 1; i <= n; ++i) {
            double* xi = &x(i, 1);
            double* ni = &num(i, 1);
            double* di = &den(i, 1);
            for (int j = 0; j < n; ++j) {
                xi[j] = scale * xi[j];
                ni[j] = ni[j] + c * xi[j];
                di[j] = k % 2 == 0 ? di[j] + c * xi[j] : di[j] - c * xi[j];
            }
        }
    }
    PseudoInverse(den.Get(), den.Get(), n, n);
    MulMatrice(num.Get(), den.Get(), num.Get(), n, n, n, n, 1, 1);
    for (int k = 0; k < squarings; ++k) MulMatrice(num.Get(), num.Get(), num.Get(), n, n, n, n, 1, 1);

    CopyMatrix(e, num.Get(), n);
}

}  // namespace qor
