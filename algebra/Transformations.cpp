// algebra/Transformations.cpp — controllable canonical realisation, homographic substitution,
// characteristic polynomials and the zero-order-hold conversion.
#include "algebra/Transformations.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>
#include <utility>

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

// out := x·y for size × size matrices; out is neither x nor y. Row by row, each element summed
// over k ascending.
void MultiplySquare(const OwnedMatrix& x, const OwnedMatrix& y, OwnedMatrix& out, int size) {
    const auto n = static_cast<std::size_t>(size);
    for (int i = 1; i <= size; ++i) {
        double* row = &out(i, 1);
        const double* xi = &x(i, 1);
        std::fill(row, row + n, 0.0);
        for (std::size_t k = 0; k < n; ++k) {
            const double f = xi[k];
            if (f == 0.0) continue;  // adds nothing: zeros of the structure stay exact
            const double* yk = &y(static_cast<int>(k) + 1, 1);
            for (std::size_t j = 0; j < n; ++j) row[j] += f * yk[j];
        }
    }
}

// E := e^(factor·M) − I, and when `exponential` is given, that matrix := e^(factor·M), on the
// size × size matrix M; `everyEntry` sums the series until no entry changes, the smallest
// included (otherwise until the largest no longer do). X = factor·M is halved s times, to a norm of at most 1/2, where e^X − I
// is the sum of its series; that sum is then doubled back s times, e^(2Y) − I = 2(e^Y − I) +
// (e^Y − I)². Neither step forms a small entry as a difference of large ones: 1 − e^(−T) keeps
// its digits at T = 1e-9, where I + (e^X − I) would give only those of the sum. The exponential
// takes each entry from one of two forms: I + E, whose error is absolute, or the s-th square of
// I + (e^Y − I), whose error is relative but grows as 2^s; an entry that decayed below 2^-s (as
// e^(−20) does) comes from the squares, every other one from I + E. A non-finite X gives NaN
// throughout, with the invalid-operation flag raised, as Exp does.
void HoldExponentials(OwnedMatrix& e, OwnedMatrix* exponential, const Matrix& m, double factor, int size,
                      bool everyEntry) {
    OwnedMatrix y(size, size);
    double norm = 0.0;
    for (int i = 1; i <= size; ++i) {
        double row = 0.0;
        for (int j = 1; j <= size; ++j) {
            y(i, j) = factor * m(i, j);
            row += std::fabs(y(i, j));
        }
        norm = std::fmax(norm, row);
        if (!std::isfinite(row)) norm = row;
    }
    if (!std::isfinite(norm)) {
        for (int i = 1; i <= size; ++i) {
            for (int j = 1; j <= size; ++j) {
                e(i, j) = std::numeric_limits<double>::quiet_NaN();
                if (exponential != nullptr) (*exponential)(i, j) = e(i, j);
            }
        }
        std::feraiseexcept(FE_INVALID);
        return;
    }
    int halvings = 0;
    if (norm > 0.5) {
        int exponent = 0;
        (void)std::frexp(norm, &exponent);  // norm <= 2^exponent
        halvings = exponent + 1;
    }
    for (int i = 1; i <= size; ++i) {
        for (int j = 1; j <= size; ++j) y(i, j) = std::ldexp(y(i, j), -halvings);
    }
    // The series Y + Y²/2! + ..., until no term changes any entry: each term is at most 2^-k/k!
    // of the norm, below the last digit of the largest entries after 18 terms; the small entries
    // of a graded matrix may take a few more.
    OwnedMatrix term(size, size);
    OwnedMatrix next(size, size);
    for (int i = 1; i <= size; ++i) {
        for (int j = 1; j <= size; ++j) term(i, j) = e(i, j) = y(i, j);
    }
    for (int k = 2; k <= size + 20; ++k) {
        MultiplySquare(term, y, next, size);
        bool converged = true;
        double largestTerm = 0.0;
        double largestSum = 0.0;
        for (int i = 1; i <= size; ++i) {
            for (int j = 1; j <= size; ++j) {
                term(i, j) = next(i, j) / k;
                e(i, j) += term(i, j);
                // Entry by entry: an entry first reached by the products of this term (a
                // controllable form reaches entry i of its last column at term i) is not
                // negligible however small it is.
                converged = converged && std::fabs(term(i, j)) <= 0x1p-60 * std::fabs(e(i, j));
                largestTerm = std::fmax(largestTerm, std::fabs(term(i, j)));
                largestSum = std::fmax(largestSum, std::fabs(e(i, j)));
            }
        }
        if (converged || (!everyEntry && largestTerm <= 0x1p-60 * largestSum)) break;
    }
    OwnedMatrix squared;
    if (exponential != nullptr) {
        squared = OwnedMatrix(size, size);
        for (int i = 1; i <= size; ++i) {
            for (int j = 1; j <= size; ++j) squared(i, j) = (i == j ? 1.0 : 0.0) + e(i, j);
        }
    }
    for (int step = 0; step < halvings; ++step) {
        MultiplySquare(e, e, next, size);
        for (int i = 1; i <= size; ++i) {
            for (int j = 1; j <= size; ++j) e(i, j) = 2.0 * e(i, j) + next(i, j);
        }
        if (exponential != nullptr) {
            MultiplySquare(squared, squared, next, size);
            for (int i = 1; i <= size; ++i) {
                for (int j = 1; j <= size; ++j) squared(i, j) = next(i, j);
            }
        }
    }
    if (exponential == nullptr) return;
    const double decayed = std::ldexp(1.0, -halvings);
    for (int i = 1; i <= size; ++i) {
        for (int j = 1; j <= size; ++j) {
            (*exponential)(i, j) =
                std::fabs(squared(i, j)) < decayed ? squared(i, j) : (i == j ? 1.0 : 0.0) + e(i, j);
        }
    }
}

// E := e^(factor·M) on the size × size matrix M (HoldExponentials).
void ExpOfScaled(Matrix& e, const Matrix& m, double factor, int size) {
    OwnedMatrix minusIdentity(size, size);
    OwnedMatrix exponential(size, size);
    HoldExponentials(minusIdentity, &exponential, m, factor, size, false);
    for (int i = 1; i <= size; ++i) {
        for (int j = 1; j <= size; ++j) e(i, j) = exponential(i, j);
    }
}

// The hold goes through the operator δ while the spectral radius of T·A is at most this: every
// mode then decays by e^-4 at most over a period, so that e^(T·A) − I loses nothing of the
// smaller entries of e^(T·A). Beyond it, where high orders lose digits in the change of
// variable, the exponential itself is used.
constexpr double MaxShortPeriodRadius = 4.0;

// An estimate from above of the spectral radius of T·A, A the n × n top-left block of m:
// ‖(T·A)^16‖^(1/16), by four squarings, each normalised so that nothing overflows. Infinite
// when T·A is not finite.
double SpectralRadiusBound(const Matrix& m, double period, int n) {
    OwnedMatrix x(n, n);
    OwnedMatrix squared(n, n);
    const auto normalise = [&](OwnedMatrix& a) {
        double norm = 0.0;
        for (int i = 1; i <= n; ++i) {
            double row = 0.0;
            for (int j = 1; j <= n; ++j) row += std::fabs(a(i, j));
            norm = std::fmax(norm, row);
            if (!std::isfinite(row)) return row;
        }
        if (norm > 0.0) {
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j <= n; ++j) a(i, j) /= norm;
            }
        }
        return norm;
    };
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) x(i, j) = period * m(i, j);
    }
    double norm = normalise(x);
    if (!std::isfinite(norm)) return HUGE_VAL;
    if (norm == 0.0) return 0.0;
    double logBound = std::log(norm);  // log ‖X^k‖, k doubling up to 16
    for (int step = 0; step < 4; ++step) {
        MultiplySquare(x, x, squared, n);
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= n; ++j) x(i, j) = squared(i, j);
        }
        norm = normalise(x);
        if (norm == 0.0) return 0.0;  // nilpotent
        logBound = 2.0 * logBound + std::log(norm);
    }
    return std::exp(logBound / 16.0);
}

// The hold without delay for short periods, where e^(T·A) is close to I: the realisation is
// taken in the operator δ = (z − 1)/T, with Aδ = (e^(T·A) − I)/T and Bδ = Γ/T, whose entries
// keep the scale of A and B, so that its polynomials in δ carry no loss that grows as T
// shrinks (formed in z, the numerator is a difference of two polynomials close to (z − 1)^n
// and keeps only the digits T^r leaves); then δ := (z − 1)/T, in long double so that T^n
// neither overflows nor underflows.
// The denominator and the bulk of the numerator are characteristic polynomials, as in
// StateSpaceToTransfer; the numerator's r − 1 highest coefficients, for a relative degree r
// (r − 1 leading zeros of C), are of order T^(r − 1 − j) and would be lost in that difference:
// they come from the first Markov parameters C·Aδ^k·Bδ instead. `m` is [A B; 0 0] as balanced
// for C. False, with `result` untouched, when the period is not short for this realisation
// (MaxShortPeriodRadius) or when a coefficient is not finite.
bool ShortPeriodHold(const Matrix& m, const Matrix& c, double direct, double period, int n,
                     Transfer& result) {
    const int size = n + 1;
    if (!(SpectralRadiusBound(m, period, n) <= MaxShortPeriodRadius)) return false;
    OwnedMatrix e(size, size);
    HoldExponentials(e, nullptr, m, period, size, true);
    OwnedMatrix a(n, n);
    OwnedMatrix b(n, 1);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) a(i, j) = e(i, j) / period;
        b(i, 1) = e(i, size) / period;
    }
    Transfer delta = StateSpaceToTransfer(a.Get(), b.Get(), c, direct, n);
    int leadingZeros = 0;
    while (leadingZeros < n && c(1, leadingZeros + 1) == 0.0) ++leadingZeros;
    if (direct == 0.0 && leadingZeros > 0) {
        const Polynomial& den = delta.denominator;
        std::vector<double> markov;
        std::vector<double> v(static_cast<std::size_t>(n));
        std::vector<double> av(static_cast<std::size_t>(n));
        for (int i = 1; i <= n; ++i) v[static_cast<std::size_t>(i - 1)] = b(i, 1);
        for (int j = 0; j < leadingZeros; ++j) {
            double dot = 0.0;
            for (int i = 1; i <= n; ++i) dot += c(1, i) * v[static_cast<std::size_t>(i - 1)];
            markov.push_back(dot);
            for (int i = 1; i <= n; ++i) {
                double sum = 0.0;
                for (int k = 1; k <= n; ++k) sum += a(i, k) * v[static_cast<std::size_t>(k - 1)];
                av[static_cast<std::size_t>(i - 1)] = sum;
            }
            v.swap(av);
            // Coefficient n − 1 − j: the sum of den[n − j + k]·m_k for k = 0 .. j.
            double coefficient = 0.0;
            for (int k = 0; k <= j; ++k)
                coefficient += den.coeff[n - j + k] * markov[static_cast<std::size_t>(k)];
            delta.numerator.coeff[n - 1 - j] = coefficient;
        }
        delta.numerator.coeff[n] = 0.0;
    }
    // Σ x_l·T^(n − l)·(z − 1)^l, by Horner's scheme in z − 1.
    const auto toZ = [&](const Polynomial& p, Polynomial& out) {
        long double shifted[MaxDegree + 2] = {};
        long double power = 1.0L;
        std::vector<long double> scaled(static_cast<std::size_t>(n + 1));
        for (int l = n; l >= 0; --l) {
            scaled[static_cast<std::size_t>(l)] = static_cast<long double>(p.coeff[l]) * power;
            power *= static_cast<long double>(period);
        }
        shifted[0] = scaled[static_cast<std::size_t>(n)];
        for (int l = n - 1; l >= 0; --l) {
            // shifted := shifted·(z − 1) + scaled[l]; it has degree n − 1 − l before.
            for (int i = n - l; i >= 1; --i) shifted[i] = shifted[i - 1] - shifted[i];
            shifted[0] = scaled[static_cast<std::size_t>(l)] - shifted[0];
        }
        out = Polynomial{};
        out.degree = static_cast<std::int16_t>(n);
        for (int i = 0; i <= n; ++i) out.coeff[i] = static_cast<double>(shifted[i]);
        return CoefficientsFinite(out);
    };
    Transfer converted;
    if (!toZ(delta.numerator, converted.numerator) || !toZ(delta.denominator, converted.denominator)) {
        return false;
    }
    converted.delay = 0.0;
    result = converted;
    return true;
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
    ss.n = 0;
}

StateSpace::~StateSpace() {
    FreeStateSpace(*this);
}

StateSpace::StateSpace(StateSpace&& other) noexcept
    : n(std::exchange(other.n, 0)),
      A(std::exchange(other.A, Matrix{})),
      B(std::exchange(other.B, Matrix{})),
      C(std::exchange(other.C, Matrix{})),
      D(std::exchange(other.D, Matrix{})) {}

StateSpace& StateSpace::operator=(StateSpace&& other) noexcept {
    if (this != &other) {
        FreeStateSpace(*this);
        n = std::exchange(other.n, 0);
        A = std::exchange(other.A, Matrix{});
        B = std::exchange(other.B, Matrix{});
        C = std::exchange(other.C, Matrix{});
        D = std::exchange(other.D, Matrix{});
    }
    return *this;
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
        const OwnedVector<double> work(1, r * r + 2 * r + storeSize);
        double* h = work.Get().first;
        double* v = h + static_cast<std::ptrdiff_t>(r) * r;
        double* w = v + r;
        double* store = w + r;
        for (int p = 0; p < r; ++p) {
            for (int q = 0; q < r; ++q) h[p * r + q] = m(index[p], index[q]);
        }
        BalanceInPlace([h, r](int i, int j) -> double& { return h[i * r + j]; }, r, v);
        ReduceToHessenberg(h, r, v, w);
        HessenbergCharacteristic(h, r, store, result);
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
    OwnedMatrix k(n, n);
    MulMatrice(k.Get(), gamma, c, n, 1, 1, n, 1, 1);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) k(i, j) = phi(i, j) - k(i, j);
    }
    t.numerator = CharacteristicPolynomial(k.Get(), n);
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
    if (std::isnan(ratio) || whole > MaxDegree) return false;
    const double fraction = ratio > 0.0 ? ratio - whole : 0.0;
    const bool fractional = !(fraction < 1e-6);
    if (n + whole + (fractional ? 1 : 0) > MaxDegree) return false;

    // M = [A B; 0 0], of order n + 1, balanced by an exact diagonal similarity S (its last
    // factor stays 1, the last row being zero), with C := C·S to match: the transfer is that of
    // the realisation, while e^(T·M) no longer overflows for the companion matrices of high
    // orders, whose first row spans many decades.
    const int size = n + 1;
    OwnedMatrix m(size, size);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) m(i, j) = ss.A(i, j);
        m(i, size) = ss.B(i, 1);
    }
    {
        double scales[MaxDegree + 1];
        BalanceInPlace([&m](int i, int j) -> double& { return m(i + 1, j + 1); }, size, scales);
        for (int j = 1; j <= n; ++j) ss.C(1, j) *= scales[j - 1];
    }
    OwnedMatrix e(size, size);
    Transfer result;
    // A short period is done in the operator δ, without the exponential itself.
    const bool shortPeriod =
        !fractional && n > 0 && ShortPeriodHold(m.Get(), ss.C, direct, period, n, result);
    if (!shortPeriod) ExpOfScaled(e.Get(), m.Get(), period, size);

    if (shortPeriod) {
    } else if (!fractional) {
        if (n == 0) {
            result = StateSpaceToTransfer(ss.A, ss.B, ss.C, direct, 0);
        } else {
            OwnedMatrix phi(n, n);
            OwnedMatrix gamma(n, 1);
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j <= n; ++j) phi(i, j) = e(i, j);
                gamma(i, 1) = e(i, size);
            }
            result = StateSpaceToTransfer(phi.Get(), gamma.Get(), ss.C, direct, n);
        }
    } else {
        // The input of the previous period becomes state n + 1: over one period the state sees
        // u(k−1) for δT and u(k) for (1 − δ)T.
        OwnedMatrix early(size, size);
        OwnedMatrix late(size, size);
        ExpOfScaled(early.Get(), m.Get(), fraction * period, size);
        ExpOfScaled(late.Get(), m.Get(), (1.0 - fraction) * period, size);
        OwnedMatrix phiA(size, size);
        OwnedMatrix gammaA(size, 1);
        OwnedMatrix cA(1, size);
        if (n > 0) {
            OwnedMatrix column(n, 1);
            OwnedMatrix gamma1(n, 1);
            for (int i = 1; i <= n; ++i) column(i, 1) = early(i, size);
            MulMatrice(gamma1.Get(), late.Get(), column.Get(), n, n, n, 1, 1, 1);
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j <= n; ++j) phiA(i, j) = e(i, j);
                phiA(i, size) = gamma1(i, 1);
                gammaA(i, 1) = late(i, size);
                cA(1, i) = ss.C(1, i);
            }
        }
        gammaA(size, 1) = 1.0;
        cA(1, size) = direct;
        result = StateSpaceToTransfer(phiA.Get(), gammaA.Get(), cA.Get(), 0.0, size);
    }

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
