// algebra/PolePlacement.h — controller design by pole placement: the Bezout equation
// A·SF·S + B·RF·R = DBF solved as a square linear system on the coefficients.
#pragma once

#include "algebra/Polynomial.h"

namespace qor {

// True when the transfer is a plain polynomial: denominator of degree 0 (its value is not
// looked at, so 18/5 counts as the polynomial 18), numerator degree not negative, delay exactly 0.
[[nodiscard]] bool IsPolynomial(const Transfer& t);

// Computes S monic of degree deg A + deg RF and R of degree deg A + deg SF - 1 such that
// A·SF·S + B·RF·R = (lead A · lead SF / lead DBF)·DBF. Works on coefficient arrays alone, so
// polynomials in p and in z^-1 are solved alike. The N = deg DBF unknowns (S[0..deg S - 1],
// then R[0..deg R]) come from the SVD pseudo-inverse of an N × N system: a singular system
// (A·SF and B·RF with a common root) still returns true with the least-squares, minimum-norm
// answer, whose closed loop then misses DBF. The coefficient of power N only holds when
// deg B <= deg A, which the caller checks.
//
// Returns false, R and S untouched, when
//   - a degree lies outside 0..50, or 2·deg A + deg RF + deg SF differs from deg DBF, or
//     deg DBF is 0;
//   - A and SF are both constants: R would have no coefficient at all (degree -1);
//   - deg B + deg RF exceeds 50 (only possible when deg B > deg A);
//   - a coefficient of the system is infinite or NaN (after making the inputs monic), which the
//     decomposition could not converge on.
// Returns false with R = S = 1 when a leading coefficient is exactly 0.
// Floating-point faults are not looked at: the caller reads the status flags.
[[nodiscard]] bool PlacePoles(Polynomial& r, Polynomial& s, Polynomial a, Polynomial b, Polynomial rf,
                              Polynomial sf, Polynomial dbf);

// How far R and S from PlacePoles are from solving the equation: the largest coefficient of
// A·SF·S + B·RF·R - (lead A · lead SF / lead DBF)·DBF divided by the Euclidean norm of that
// scaled DBF. NaN when a product overflows or a degree lies outside 0..50. Only meaningful
// for inputs PlacePoles accepted.
//
// BezoutTolerance is the largest residual taken as a solution. Measured: the window's default
// design, designs with scaled leading coefficients, in z^-1, or with a common factor that DBF
// shares, and the degree-50 workload (a 50 × 50 system, 8e-16) leave 1e-16 to 3e-15; random
// designs with real roots, deg A up to 25, whose system keeps its smallest singular value above
// 1e-9 of the first one (ten times the pseudo-inverse's cut-off) leave at most 6e-9. A common
// root that DBF lacks leaves the part of DBF no controller reaches: 6e-2 for A = (p+1)(p+2),
// B = p+1, DBF = (p+3)(p+4)(p+5)(p+6). Above the tolerance also fall systems so near singular
// that the pseudo-inverse drops a singular value that matters (a common factor at working
// precision): their answer misses DBF by as much.
inline constexpr double BezoutTolerance = 1e-6;
[[nodiscard]] double BezoutResidual(const Polynomial& a, const Polynomial& b, const Polynomial& rf,
                                    const Polynomial& sf, const Polynomial& dbf, const Polynomial& r,
                                    const Polynomial& s);

}  // namespace qor
