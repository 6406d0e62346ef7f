// algebra/Transformations.cpp — controllable canonical realisation, homographic substitution,
// characteristic polynomials and the zero-order-hold conversion.
#include "algebra/Transformations.h"

#include <cmath>

namespace qor {
namespace {

bool DegreeInRange(int degree) { return degree >= 0 && degree <= MaxDegree; }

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

}  // namespace qor
