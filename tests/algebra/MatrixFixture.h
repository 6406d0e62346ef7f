// tests/algebra/MatrixFixture.h — literal and random counted matrices for the algebra suites.
#pragma once

#include <initializer_list>
#include <random>
#include <vector>

#include "core/Memory.h"

namespace qor::test {

// A counted matrix with the given rows (1-based, every row as long as the first).
inline OwnedMatrix MatrixOf(std::initializer_list<std::initializer_list<double>> values) {
    OwnedMatrix m(static_cast<int>(values.size()), static_cast<int>(values.begin()->size()));
    int i = 1;
    for (const auto& row : values) {
        int j = 1;
        for (const double x : row) m(i, j++) = x;
        ++i;
    }
    return m;
}

// Uniform values in [-1, 1) from a fixed-seed generator.
inline void FillRandom(OwnedMatrix& a, std::mt19937& random, double scale = 1.0) {
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (int i = 1; i <= a.RowCount(); ++i) {
        for (int j = 1; j <= a.ColCount(); ++j) a(i, j) = scale * uniform(random);
    }
}

// Largest |element|.
inline double MaxAbs(const OwnedMatrix& a) {
    double largest = 0.0;
    for (int i = 1; i <= a.RowCount(); ++i) {
        for (int j = 1; j <= a.ColCount(); ++j) largest = std::max(largest, std::abs(a(i, j)));
    }
    return largest;
}

}  // namespace qor::test
