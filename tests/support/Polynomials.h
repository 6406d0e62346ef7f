// tests/support/Polynomials.h — polynomials and transfers written as coefficient lists in tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "algebra/Polynomial.h"

namespace qor::test {

// Coefficients in ascending powers; the degree is their count minus one.
inline Polynomial Poly(std::initializer_list<double> coeffs) {
    Polynomial p;
    int i = 0;
    for (const double c : coeffs) p.coeff[i++] = c;
    p.degree = static_cast<std::int16_t>(coeffs.size() - 1);
    return p;
}

inline Transfer Tf(std::initializer_list<double> num, std::initializer_list<double> den, double delay = 0) {
    return Transfer{Poly(num), Poly(den), delay};
}

// The same transfer to the bit: every coefficient, both degrees and the delay (padding bytes,
// which a copy need not keep, are not compared).
inline bool SameBits(const Polynomial& a, const Polynomial& b) {
    return a.degree == b.degree && std::memcmp(a.coeff.data(), b.coeff.data(), sizeof a.coeff) == 0;
}
inline bool SameBits(const Transfer& a, const Transfer& b) {
    return SameBits(a.numerator, b.numerator) && SameBits(a.denominator, b.denominator) &&
           std::memcmp(&a.delay, &b.delay, sizeof a.delay) == 0;
}

}  // namespace qor::test
