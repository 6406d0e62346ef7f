// algebra/Balance.h — exact diagonal balancing of a square matrix before an eigenvalue or
// exponential computation.
#pragma once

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

}  // namespace qor
