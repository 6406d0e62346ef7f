// responses/FreqEvaluate.h — the complex value of a compiled formula at one pulsation.
#pragma once

#include "algebra/Polynomial.h"
#include "formula/Parser.h"

namespace qor {

// Period in seconds of the bare variable z of a formula: Z means e^(jω·1.0) whatever the
// periods of the discrete transfers it meets. No command changes it.
inline constexpr double DefaultZPeriod = 1.0;

struct Complex {
    double re = 0.0;
    double im = 0.0;
};

// Textbook products and quotients. ComplexDiv divides both parts by a2² + b2²; a zero divisor
// is not avoided: it gives infinities or NaN and raises the division-by-zero flag (so that the
// command reports "Division par zéro en virgule flottante" even for 0/0).
[[nodiscard]] Complex ComplexMul(Complex a, Complex b);
[[nodiscard]] Complex ComplexDiv(Complex a, Complex b);

// N(jω)/D(jω) of polynomials in p, times e^(-jωτ) when the delay τ (s) is not 0; ω in rad/s.
[[nodiscard]] Complex ContinuousFreqValue(const Transfer& t, double w);
// N(q)/D(q) of polynomials in q = z^-1 at the point q = c + js (a point of the unit circle);
// the delay is not used.
[[nodiscard]] Complex DiscreteFreqValue(const Transfer& t, double c, double s);

// Value at ω (rad/s) of a list compiled by GenListeInst, in complex arithmetic: every operand is
// evaluated at ω with its own delay. Stored transfers of kind 2 are evaluated at
// q = e^(-jωTe) with their own period Te; every other kind (1, and unknown codes) as continuous.
// BF(v) (OpClosedLoop) is v/(1 + v); a stored closed loop of L = N/D·e^(-τp) is L/(1 + L) at ω,
// its "_N" N·e^(-jωτ) and its "_D" D + N·e^(-jωτ), so that the delay stays inside the loop.
// An empty list gives 1. A result that is not a temporary, or an operand the compilation cannot
// have produced, ends the program with "Erreur dans le decodage d'une instruction".
// A zero divisor or an overflow is not caught here: it leaves infinities or NaN and raises the
// floating-point status flags, which the calling command reads (core/FloatFault.h).
[[nodiscard]] Complex FreqEvaluate(const InstructionList& list, double w);

// FreqEvaluate at w[0..count-1], into re[0..count-1] and im[0..count-1]; every value is the one
// FreqEvaluate gives at that pulsation, to the bit. Several pulsations are evaluated side by side.
void FreqEvaluateMany(const InstructionList& list, const double* w, int count, double* re, double* im);

}  // namespace qor
