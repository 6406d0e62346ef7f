// algebra/Polynomial.h — real polynomials of degree 0..50 and rational transfers with a delay.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qor {

inline constexpr int MaxDegree = 50;

// Coefficient i multiplies p^i (continuous) or z^-i (discrete). The degree is a bound and is
// never trimmed: after p - p the degree is still 1, with two zero coefficients. Coefficients
// above the degree carry no meaning; only PolySetOne clears them.
struct Polynomial {
    std::array<double, MaxDegree + 1> coeff{};
    std::int16_t degree = 0;
};

// N(p)/D(p)·e^(-delay·p) for a continuous transfer, N(z^-1)/D(z^-1) for a discrete one.
// The delay is in seconds.
struct Transfer {
    Polynomial numerator;
    Polynomial denominator;
    double delay = 0.0;
};

// Coefficient 0 set to 1, coefficients 1..50 to 0, degree 0.
void PolySetOne(Polynomial& p);
// Numerator and denominator 1, delay 0.
void TransferSetOne(Transfer& t);
[[nodiscard]] Transfer UnitTransfer();

// Every operation below returns an empty text on success. On failure it returns the diagnostic
// and leaves `out` untouched. Operands may alias `out`.
//
// a + b, of degree max(a, b). "Erreur dans Ordre de Polyn " + deg a + " " + deg b when a degree
// lies outside 0..50.
[[nodiscard]] std::string PolyAdd(const Polynomial& a, const Polynomial& b, Polynomial& out);
// a·b, summed with i outer and j inner (that order fixes the last bits). "Erreur dans Ordre de
// Polynomes" + deg a + " " + deg b for a degree outside 0..50, "Erreur dans Multiplication de
// Polynomes" when deg a + deg b > 50.
[[nodiscard]] std::string PolyMul(const Polynomial& a, const Polynomial& b, Polynomial& out);

// t1·t2, the delays add.
[[nodiscard]] std::string TransferMul(const Transfer& t1, const Transfer& t2, Transfer& out);
// t1/t2 = N1·D2 / (D1·N2), delay t1 - t2 (may be negative). A zero numerator of t2 is not
// detected: the quotient then has a zero denominator.
[[nodiscard]] std::string TransferDiv(const Transfer& t1, const Transfer& t2, Transfer& out);
// (N1·D2 + D1·N2) / (D1·D2) with delay 0: both delays are dropped. No common denominator is
// sought: 1/p + 1/p is 2p/p².
[[nodiscard]] std::string TransferAdd(const Transfer& t1, const Transfer& t2, Transfer& out);

// Every numerator coefficient (degrees 0 to its degree) negated; used for subtraction and sign.
void NegateNumerator(Transfer& t);

}  // namespace qor
