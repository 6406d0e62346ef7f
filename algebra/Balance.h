// algebra/Balance.h — exact diagonal balancing of a square matrix before an eigenvalue or
// exponential computation, and exact power-of-two scaling of a polynomial and its variable.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>

namespace qor {

// In place: a diagonal similarity D^-1·H·D (H row-major r × r, accessed through at(i, j),
// 0-based) whose factors are powers of two, so that it is exact, chosen so that the
// off-diagonal part of each row and of the matching column have sums of magnitudes within a
// factor of about 4. A row or column that is zero, or holds a non-finite value, is left alone.
// Every eigenvalue, hence the characteristic polynomial, is unchanged; the norm usually drops by
// orders of magnitude for companion-like matrices. scales[i] receives D's i-th factor.
template <class At>
void BalanceInPlace(At at, int r, double* scales) {
    for (int i = 0; i < r; ++i) scales[i] = 1.0;
    for (int sweep = 0; sweep < 100; ++sweep) {
        bool changed = false;
        for (int i = 0; i < r; ++i) {
            double column = 0.0;
            double row = 0.0;
            for (int j = 0; j < r; ++j) {
                if (j == i) continue;
                column += std::fabs(at(j, i));
                row += std::fabs(at(i, j));
            }
            if (column == 0.0 || row == 0.0 || !std::isfinite(column) || !std::isfinite(row)) continue;
            // f ≈ sqrt(row/column), from the binary exponents so that nothing can overflow.
            const int exponent = (std::ilogb(row) - std::ilogb(column)) / 2;
            if (exponent == 0) continue;
            const double f = std::ldexp(1.0, exponent);
            if (column * f + row / f < 0.95 * (column + row)) {
                changed = true;
                scales[i] *= f;
                for (int j = 0; j < r; ++j) at(i, j) /= f;
                for (int j = 0; j < r; ++j) at(j, i) *= f;
            }
        }
        if (!changed) break;
    }
}

// The exponent k of the variable change x = 2^k·y that balances c[0..d] (ascending powers):
// the lowest and the highest non-zero coefficients of c(2^k·y) then have about the same
// magnitude, so 2^k is about the geometric mean of the magnitudes of the non-zero roots. Taken
// from the binary exponents alone, so that nothing can overflow; 0 when fewer than two
// coefficients are non-zero or one is not finite.
inline int VariableScaleExponent(const double* c, int d) {
    int low = 0;
    while (low <= d && c[low] == 0.0) ++low;
    int high = d;
    while (high > low && c[high] == 0.0) --high;
    if (high <= low) return 0;
    for (int i = low; i <= high; ++i) {
        if (!std::isfinite(c[i])) return 0;
    }
    const double e = static_cast<double>(std::ilogb(c[low]) - std::ilogb(c[high]));
    return static_cast<int>(std::lround(e / (high - low)));
}

// The exponent m for which the largest |c_i·2^(k·i)|·2^(-m) over i = 0..d lies in [1, 2);
// INT_MIN when every coefficient is zero.
inline int MagnitudeExponent(const double* c, int d, int k) {
    int m = INT_MIN;
    for (int i = 0; i <= d; ++i) {
        if (c[i] != 0.0 && std::isfinite(c[i])) m = std::max(m, std::ilogb(c[i]) + k * i);
    }
    return m;
}

// out[i] = c[i]·2^(k·i - m), exactly unless it underflows, for i = 0..d.
inline void ScaleCoefficients(const double* c, int d, int k, int m, double* out) {
    for (int i = 0; i <= d; ++i) out[i] = c[i] == 0.0 ? 0.0 : std::ldexp(c[i], k * i - m);
}

}  // namespace qor
