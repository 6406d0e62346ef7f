// tests/algebra/MatrixFixture.h — counted matrices that free themselves, for the algebra suites.
#pragma once

#include <initializer_list>
#include <random>
#include <vector>

#include "core/Memory.h"

namespace qor::test {

// A rows × cols counted Matrix (1-based), released when the test scope ends.
struct OwnedMatrix {
    Matrix m;
    int rows;
    int cols;
    OwnedMatrix(int r, int c) : m(AllocMatrix(1, r, 1, c)), rows(r), cols(c) {}
    OwnedMatrix(std::initializer_list<std::initializer_list<double>> values)
        : OwnedMatrix(static_cast<int>(values.size()), static_cast<int>(values.begin()->size())) {
        int i = 1;
        for (const auto& row : values) {
            int j = 1;
            for (const double x : row) m(i, j++) = x;
            ++i;
        }
    }
    ~OwnedMatrix() { FreeMatrix(m, 1, rows, 1, cols); }
    OwnedMatrix(const OwnedMatrix&) = delete;
    OwnedMatrix& operator=(const OwnedMatrix&) = delete;
    double& operator()(int i, int j) const { return m(i, j); }
};

// Uniform values in [-1, 1) from a fixed-seed generator.
inline void FillRandom(OwnedMatrix& a, std::mt19937& random, double scale = 1.0) {
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (int i = 1; i <= a.rows; ++i) {
        for (int j = 1; j <= a.cols; ++j) a(i, j) = scale * uniform(random);
    }
}

// Largest |element|.
inline double MaxAbs(const OwnedMatrix& a) {
    double largest = 0.0;
    for (int i = 1; i <= a.rows; ++i) {
        for (int j = 1; j <= a.cols; ++j) largest = std::max(largest, std::abs(a(i, j)));
    }
    return largest;
}

}  // namespace qor::test
