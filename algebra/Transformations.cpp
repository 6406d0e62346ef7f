// algebra/Transformations.cpp — controllable canonical realisation, homographic substitution,
// characteristic polynomials and the zero-order-hold conversion.
#include "algebra/Transformations.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "algebra/Balance.h"
#include "algebra/Discretisations.h"
#include "algebra/svd.h"
#include "core/Messages.h"
#include "core/Text.h"

namespace qor {
namespace {

bool DegreeInRange(int degree) {
    return degree >= 0 && degree <= MaxDegree;
}

bool DegreesInRange(const Transfer& t) {
    return DegreeInRange(t.numerator.degree) && DegreeInRange(t.denominator.degree);
}

bool CoefficientsFinite(const Polynomial& p) {
    for (int i = 0; i <= p.degree; ++i) {
        if (!std::isfinite(p.coeff[i])) return false;
    }
    return true;
}

// Products here never exceed degree 50; a refusal would be a broken invariant.
void MultiplyOrFail(const Polynomial& a, const Polynomial& b, Polynomial& out) {
    if (const std::string failure = PolyMul(a, b, out); !failure.empty()) FatalError(failure);
}

// p := p·(x − root), one degree more.
void MultiplyByRootFactor(Polynomial& p, double root) {
    const int d = p.degree;
    p.coeff[d + 1] = p.coeff[d];
    for (int i = d; i >= 1; --i) p.coeff[i] = p.coeff[i - 1] - root * p.coeff[i];
    p.coeff[0] = -root * p.coeff[0];
    p.degree = static_cast<std::int16_t>(d + 1);
}

// In place: an orthogonal similarity that makes the r × r row-major matrix h upper Hessenberg
// (zero below the subdiagonal), one Householder reflection per column. A column already zero
// below its subdiagonal is left exactly as it is. `v` and `w` hold at least r doubles.
void ReduceToHessenberg(double* h, int r, double* v, double* w) {
    for (int k = 0; k + 2 < r; ++k) {
        bool reduced = true;
        for (int i = k + 2; i < r; ++i) {
            if (h[i * r + k] != 0.0) reduced = false;
        }
        if (reduced) continue;
        double scale = 0.0;
        for (int i = k + 1; i < r; ++i) scale += std::fabs(h[i * r + k]);
        double sumSquares = 0.0;
        for (int i = k + 1; i < r; ++i) {
            v[i] = h[i * r + k] / scale;
            sumSquares += v[i] * v[i];
        }
        const double length = std::sqrt(sumSquares);
        const double alpha = v[k + 1] >= 0.0 ? -length : length;
        const double beta = 1.0 / (length * (length + std::fabs(v[k + 1])));
        v[k + 1] -= alpha;
        // From the left on rows k+1..r-1: column k becomes (alpha·scale, 0, ..., 0).
        for (int j = k + 1; j < r; ++j) w[j] = 0.0;
        for (int i = k + 1; i < r; ++i) {
            const double* row = h + static_cast<std::ptrdiff_t>(i) * r;
            for (int j = k + 1; j < r; ++j) w[j] += v[i] * row[j];
        }
        for (int i = k + 1; i < r; ++i) {
            double* row = h + static_cast<std::ptrdiff_t>(i) * r;
            const double f = beta * v[i];
            for (int j = k + 1; j < r; ++j) row[j] -= f * w[j];
        }
        h[(k + 1) * r + k] = alpha * scale;
        for (int i = k + 2; i < r; ++i) h[i * r + k] = 0.0;
        // From the right on columns k+1..r-1 of every row, two rows at a time so that their
        // sums do not wait on one another.
        int i = 0;
        for (; i + 1 < r; i += 2) {
            double* row0 = h + static_cast<std::ptrdiff_t>(i) * r;
            double* row1 = row0 + r;
            double s0 = 0.0;
            double s1 = 0.0;
            for (int j = k + 1; j < r; ++j) {
                s0 += row0[j] * v[j];
                s1 += row1[j] * v[j];
            }
            s0 *= beta;
            s1 *= beta;
            for (int j = k + 1; j < r; ++j) {
                row0[j] -= s0 * v[j];
                row1[j] -= s1 * v[j];
            }
        }
        for (; i < r; ++i) {
            double* row = h + static_cast<std::ptrdiff_t>(i) * r;
            double s = 0.0;
            for (int j = k + 1; j < r; ++j) s += row[j] * v[j];
            s *= beta;
            for (int j = k + 1; j < r; ++j) row[j] -= s * v[j];
        }
    }
}

// det(x·I − H) of the r × r upper Hessenberg row-major h, from the leading minors p_k:
// p_k = (x − h_kk)·p_(k−1) − Σ_(i<k) h_ik·(h_(i+1,i)·…·h_(k,k−1))·p_(i−1). `store` holds
// (r + 1)(r + 2)/2 doubles.
void HessenbergCharacteristic(const double* h, int r, double* store, Polynomial& out) {
    const auto minor = [store](int k) { return store + k * (k + 1) / 2; };  // k + 1 coefficients
    minor(0)[0] = 1.0;
    for (int k = 1; k <= r; ++k) {
        double* pk = minor(k);
        const double* previous = minor(k - 1);
        const double diagonal = h[(k - 1) * r + (k - 1)];
        pk[k] = previous[k - 1];
        for (int d = k - 1; d >= 1; --d) pk[d] = previous[d - 1] - diagonal * previous[d];
        pk[0] = -diagonal * previous[0];
        double chain = 1.0;
        for (int i = k - 1; i >= 1; --i) {
            chain *= h[i * r + (i - 1)];
            const double weight = h[(i - 1) * r + (k - 1)] * chain;
            const double* lower = minor(i - 1);
            for (int d = 0; d < i; ++d) pk[d] -= weight * lower[d];
        }
    }
    out = Polynomial{};
    const double* pr = minor(r);
    for (int d = 0; d <= r; ++d) out.coeff[d] = pr[d];
    out.degree = static_cast<std::int16_t>(r);
}

// Coefficient i exchanged with coefficient degree − i.
void ReverseCoefficients(Polynomial& p) {
    for (int i = 0, j = p.degree; i < j; ++i, --j) std::swap(p.coeff[i], p.coeff[j]);
}

// E := e^(factor·M) on the size × size matrix M.
void ExpOfScaled(Matrix& e, const Matrix& m, double factor, int size) {
    Matrix scaled = AllocMatrix(1, size, 1, size);
    for (int i = 1; i <= size; ++i) {
        for (int j = 1; j <= size; ++j) scaled(i, j) = factor * m(i, j);
    }
    Exp(e, scaled, size, size);
    FreeMatrix(scaled, 1, size, 1, size);
}

}  // namespace

bool StateSpaceRealise(const Transfer& t, StateSpace& ss) {
    const Polynomial& num = t.numerator;
    const Polynomial& den = t.denominator;
    const int dN = num.degree;
    const int dD = den.degree;
    if (!DegreeInRange(dN) || !DegreeInRange(dD) || dD < dN) return false;
    double largest = 0.0;
    for (int i = 0; i <= dD; ++i) largest = std::fmax(largest, std::fabs(den.coeff[i]));
    if (largest * 1e-100 >= std::fabs(den.coeff[dD])) return false;

    const int n = dD;
    ss = StateSpace{};
    ss.n = n;
    ss.D = AllocMatrix(1, 1, 1, 1);
    if (n == 0) {
        ss.D(1, 1) = num.coeff[0] / den.coeff[0];
        return true;
    }
    double b[MaxDegree + 1] = {};
    double a[MaxDegree + 1] = {};
    for (int i = 0; i <= dN; ++i) b[i] = num.coeff[i] / den.coeff[n];
    for (int i = 0; i <= n; ++i) a[i] = den.coeff[i] / den.coeff[n];
    double direct = 0.0;
    if (dN == n) {
        direct = b[n];
        for (int i = 0; i <= n; ++i) b[i] = b[i] - direct * a[i];
        b[n] = 0.0;
    }
    ss.D(1, 1) = direct;

    ss.A = AllocMatrix(1, n, 1, n);
    ss.B = AllocMatrix(1, n, 1, 1);
    ss.C = AllocMatrix(1, 1, 1, n);
    for (int j = 1; j <= n; ++j) ss.A(1, j) = -a[n - j];
    for (int i = 2; i <= n; ++i) ss.A(i, i - 1) = 1.0;
    ss.B(1, 1) = 1.0;
    const int last = dN < n - 1 ? dN : n - 1;
    for (int i = 0; i <= last; ++i) ss.C(1, n - i) = b[i];
    return true;
}

void FreeStateSpace(StateSpace& ss) {
    const int n = ss.n;
    if (n > 0) {
        FreeMatrix(ss.A, 1, n, 1, n);
        FreeMatrix(ss.B, 1, n, 1, 1);
        FreeMatrix(ss.C, 1, 1, 1, n);
    }
    FreeMatrix(ss.D, 1, 1, 1, 1);
    ss = StateSpace{};
}

void SubstituteHomographic(Transfer& t, double a0, double a1, double b0, double b1) {
    const Polynomial num = t.numerator;
    const Polynomial den = t.denominator;
    const int d = num.degree > den.degree ? num.degree : den.degree;
    Polynomial resultNum;
    Polynomial resultDen;
    resultNum.degree = static_cast<std::int16_t>(d);
    resultDen.degree = static_cast<std::int16_t>(d);
    Polynomial first;
    first.coeff[0] = a0;
    first.coeff[1] = a1;
    first.degree = 1;
    Polynomial second;
    second.coeff[0] = b0;
    second.coeff[1] = b1;
    second.degree = 1;
    for (int k = 0; k <= d; ++k) {
        Polynomial weight;
        PolySetOne(weight);
        for (int i = 0; i < k; ++i) MultiplyOrFail(weight, first, weight);
        for (int i = 0; i < d - k; ++i) MultiplyOrFail(weight, second, weight);
        if (k <= num.degree) {
            for (int i = 0; i <= d; ++i) resultNum.coeff[i] += num.coeff[k] * weight.coeff[i];
        }
        if (k <= den.degree) {
            for (int i = 0; i <= d; ++i) resultDen.coeff[i] += den.coeff[k] * weight.coeff[i];
        }
    }
    double largest = 0.0;
    for (int i = 0; i <= d; ++i) largest = std::fmax(largest, std::fabs(resultDen.coeff[i]));
    if (largest > 0.0) {
        int lowest = 0;
        while (lowest < d && !(std::fabs(resultDen.coeff[lowest]) / largest > 1e-20)) ++lowest;
        const double divisor = resultDen.coeff[lowest];
        for (int i = 0; i <= d; ++i) {
            resultNum.coeff[i] /= divisor;
            resultDen.coeff[i] /= divisor;
        }
    }
    t.numerator = resultNum;
    t.denominator = resultDen;
}

Polynomial CharacteristicPolynomial(const Matrix& m, int n) {
    if (n < 1 || n > MaxDegree) {
        FatalError("Erreur dans CharacteristicPolynomial, ordre " + FormatInt(n));
    }
    // Factor out rows and columns whose off-diagonal entries are all exactly zero: expanding
    // along such a row (or column) leaves (x − m_ii) times the minor without it.
    int index[MaxDegree];
    for (int i = 0; i < n; ++i) index[i] = i + 1;
    int remaining = n;
    double roots[MaxDegree];
    int rootCount = 0;
    for (bool found = true; found && remaining > 0;) {
        found = false;
        for (int p = 0; p < remaining && !found; ++p) {
            const int i = index[p];
            bool rowZero = true;
            bool columnZero = true;
            for (int q = 0; q < remaining; ++q) {
                if (q == p) continue;
                if (m(i, index[q]) != 0.0) rowZero = false;
                if (m(index[q], i) != 0.0) columnZero = false;
            }
            if (rowZero || columnZero) {
                roots[rootCount++] = m(i, i);
                for (int q = p; q + 1 < remaining; ++q) index[q] = index[q + 1];
                --remaining;
                found = true;
            }
        }
    }

    Polynomial result;
    PolySetOne(result);
    if (remaining > 0) {
        const int r = remaining;
        const int storeSize = (r + 1) * (r + 2) / 2;
        Vector<double> work = AllocVector<double>(1, r * r + 2 * r + storeSize);
        double* h = work.first;
        double* v = h + static_cast<std::ptrdiff_t>(r) * r;
        double* w = v + r;
        double* store = w + r;
        for (int p = 0; p < r; ++p) {
            for (int q = 0; q < r; ++q) h[p * r + q] = m(index[p], index[q]);
        }
        BalanceInPlace([h, r](int i, int j) -> double& { return h[i * r + j]; }, r, v);
        ReduceToHessenberg(h, r, v, w);
        HessenbergCharacteristic(h, r, store, result);
        FreeVector(work, 1, r * r + 2 * r + storeSize);
    }
    for (int k = 0; k < rootCount; ++k) MultiplyByRootFactor(result, roots[k]);
    return result;
}

Transfer StateSpaceToTransfer(const Matrix& phi, const Matrix& gamma, const Matrix& c, double d, int n) {
    Transfer t;
    TransferSetOne(t);
    if (n == 0) {
        t.numerator.coeff[0] = d;
        return t;
    }
    t.denominator = CharacteristicPolynomial(phi, n);
    Matrix k = AllocMatrix(1, n, 1, n);
    MulMatrice(k, gamma, c, n, 1, 1, n, 1, 1);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) k(i, j) = phi(i, j) - k(i, j);
    }
    t.numerator = CharacteristicPolynomial(k, n);
    FreeMatrix(k, 1, n, 1, n);
    for (int i = 0; i <= n; ++i) {
        t.numerator.coeff[i] = t.numerator.coeff[i] + t.denominator.coeff[i] * (d - 1.0);
    }
    t.numerator.degree = t.denominator.degree;
    return t;
}

bool ZohDiscretise(Transfer& t, double period) {
    StateSpace ss;
    if (!StateSpaceRealise(t, ss)) return false;
    const int n = ss.n;
    const double direct = ss.D(1, 1);

    // Whole periods and the fraction left. The whole count is checked before the fraction is
    // formed, so an infinite ratio is refused like any other delay beyond degree 50.
    const double ratio = t.delay / period;
    const double whole = ratio > 0.0 ? std::trunc(ratio) : 0.0;
    if (std::isnan(ratio) || whole > MaxDegree) {
        FreeStateSpace(ss);
        return false;
    }
    const double fraction = ratio > 0.0 ? ratio - whole : 0.0;
    const bool fractional = !(fraction < 1e-6);
    if (n + whole + (fractional ? 1 : 0) > MaxDegree) {
        FreeStateSpace(ss);
        return false;
    }

    // M = [A B; 0 0], of order n + 1, balanced by an exact diagonal similarity S (its last
    // factor stays 1, the last row being zero), with C := C·S to match: the transfer is that of
    // the realisation, while e^(T·M) no longer overflows for the companion matrices of high
    // orders, whose first row spans many decades.
    const int size = n + 1;
    Matrix m = AllocMatrix(1, size, 1, size);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) m(i, j) = ss.A(i, j);
        m(i, size) = ss.B(i, 1);
    }
    {
        double scales[MaxDegree + 1];
        BalanceInPlace([&m](int i, int j) -> double& { return m(i + 1, j + 1); }, size, scales);
        for (int j = 1; j <= n; ++j) ss.C(1, j) *= scales[j - 1];
    }
    Matrix e = AllocMatrix(1, size, 1, size);
    ExpOfScaled(e, m, period, size);

    Transfer result;
    if (!fractional) {
        if (n == 0) {
            result = StateSpaceToTransfer(ss.A, ss.B, ss.C, direct, 0);
        } else {
            Matrix phi = AllocMatrix(1, n, 1, n);
            Matrix gamma = AllocMatrix(1, n, 1, 1);
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j <= n; ++j) phi(i, j) = e(i, j);
                gamma(i, 1) = e(i, size);
            }
            result = StateSpaceToTransfer(phi, gamma, ss.C, direct, n);
            FreeMatrix(gamma, 1, n, 1, 1);
            FreeMatrix(phi, 1, n, 1, n);
        }
    } else {
        // The input of the previous period becomes state n + 1: over one period the state sees
        // u(k−1) for δT and u(k) for (1 − δ)T.
        Matrix early = AllocMatrix(1, size, 1, size);
        Matrix late = AllocMatrix(1, size, 1, size);
        ExpOfScaled(early, m, fraction * period, size);
        ExpOfScaled(late, m, (1.0 - fraction) * period, size);
        Matrix phiA = AllocMatrix(1, size, 1, size);
        Matrix gammaA = AllocMatrix(1, size, 1, 1);
        Matrix cA = AllocMatrix(1, 1, 1, size);
        if (n > 0) {
            Matrix column = AllocMatrix(1, n, 1, 1);
            Matrix gamma1 = AllocMatrix(1, n, 1, 1);
            for (int i = 1; i <= n; ++i) column(i, 1) = early(i, size);
            MulMatrice(gamma1, late, column, n, n, n, 1, 1, 1);
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j <= n; ++j) phiA(i, j) = e(i, j);
                phiA(i, size) = gamma1(i, 1);
                gammaA(i, 1) = late(i, size);
                cA(1, i) = ss.C(1, i);
            }
            FreeMatrix(gamma1, 1, n, 1, 1);
            FreeMatrix(column, 1, n, 1, 1);
        }
        gammaA(size, 1) = 1.0;
        cA(1, size) = direct;
        result = StateSpaceToTransfer(phiA, gammaA, cA, 0.0, size);
        FreeMatrix(cA, 1, 1, 1, size);
        FreeMatrix(gammaA, 1, size, 1, 1);
        FreeMatrix(phiA, 1, size, 1, size);
        FreeMatrix(late, 1, size, 1, size);
        FreeMatrix(early, 1, size, 1, size);
    }
    FreeMatrix(e, 1, size, 1, size);
    FreeMatrix(m, 1, size, 1, size);
    FreeStateSpace(ss);

    // Ascending powers of z to ascending powers of z^-1, then the whole periods as z^-Nd.
    ReverseCoefficients(result.numerator);
    ReverseCoefficients(result.denominator);
    const int shift = static_cast<int>(whole);
    if (shift > 0) {
        Polynomial& num = result.numerator;
        for (int i = num.degree; i >= 0; --i) num.coeff[i + shift] = num.coeff[i];
        for (int i = 0; i < shift; ++i) num.coeff[i] = 0.0;
        num.degree = static_cast<std::int16_t>(num.degree + shift);
    }
    result.delay = 0.0;
    t = result;
    return true;
}

bool ContinuousToDiscrete(Transfer& t, TransferKind& kind) {
    if (!DegreesInRange(t)) return false;
    const double period = kind.period;
    switch (kind.transformation) {
        case TransformBilinear: SubstituteHomographic(t, 1.0, -1.0, 1.0, 1.0); break;
        case TransformTustin: SubstituteHomographic(t, 2.0 / period, -2.0 / period, 1.0, 1.0); break;
        case TransformDelta: SubstituteHomographic(t, 1.0, -1.0, period, 0.0); break;
        case TransformZeroOrderHold:
            if (!ZohDiscretise(t, period)) return false;
            break;
        case TransformBackwardEuler: BackwardEulerDiscretise(t, period); break;
        case TransformForwardEuler: ForwardEulerDiscretise(t, period); break;
        case TransformPrewarpedTustin:
            if (!PrewarpedTustinDiscretise(t, period, DefaultPrewarpPulsation(t, period))) return false;
            break;
        case TransformMatchedPoleZero:
            if (!MatchedPoleZeroDiscretise(t, period, std::nullopt)) return false;
            break;
        default: return false;
    }
    kind.kind = DiscreteKind;
    return true;
}

bool DiscreteToContinuous(Transfer& t, TransferKind& kind) {
    if (!DegreesInRange(t)) return false;
    const double period = kind.period;
    switch (kind.transformation) {
        case TransformBilinear: SubstituteHomographic(t, 1.0, -1.0, 1.0, 1.0); break;
        case TransformTustin: SubstituteHomographic(t, 1.0, -period / 2.0, 1.0, period / 2.0); break;
        case TransformDelta: SubstituteHomographic(t, 1.0, -period, 1.0, 0.0); break;
        default: return false;
    }
    kind.kind = ContinuousKind;
    return true;
}

bool ApplyTransformation(Transfer& t, TransferKind& kind) {
    Transfer converted = t;
    TransferKind convertedKind = kind;
    bool ok = false;
    if (kind.kind == ContinuousKind) {
        ok = ContinuousToDiscrete(converted, convertedKind);
    } else if (kind.kind == DiscreteKind) {
        ok = DiscreteToContinuous(converted, convertedKind);
    }
    if (!ok || !CoefficientsFinite(converted.numerator) || !CoefficientsFinite(converted.denominator)) {
        return false;
    }
    t = converted;
    kind = convertedKind;
    return true;
}

}  // namespace qor
