// algebra/Roots.h — roots of real polynomials, grouped by multiplicity.
#pragma once

#include <complex>
#include <vector>

#include "algebra/Polynomial.h"

namespace qor {

using Root = std::complex<double>;

// One distinct root and how many times it counts.
struct RootGroup {
    Root value;
    int multiplicity = 1;
};

// The roots of the polynomial whose coefficient i multiplies x^i (i = 0..degree). Leading
// coefficients that are exactly zero are dropped first, so the count of roots is the degree
// that is left; an all-zero polynomial has none. Low-order coefficients that are exactly zero
// give an exact root 0 of that multiplicity. The other roots are found for the polynomial with
// its variable and its coefficients scaled by powers of two (the variable by about the geometric
// mean of the roots' magnitudes, the coefficients to at most 2), so that coefficients from
// 1E-300 to 1E300 neither overflow nor vanish, and scaled back exactly: they are the eigenvalues
// of the monic companion matrix, balanced first. Eigenvalues that the polynomial cannot tell apart at working
// precision are grouped: a cluster of m of them is one root of multiplicity m when, at its
// centre refined by Newton steps on the (m-1)-th derivative, the Taylor coefficients of orders
// 0..m-1 all vanish to rounding level. Each simple root is then polished by a few Newton steps
// on the polynomial itself (a step is kept only when it lowers |p(x)|). Conjugate roots stay
// exact conjugates and a real multiple root has an imaginary part of exactly 0.
// Groups come in no particular order. A degree outside 0..50 is read as 50 at most.
[[nodiscard]] std::vector<RootGroup> PolyRootGroups(const Polynomial& p);

// Every root, each repeated by its multiplicity, in the order of the groups.
[[nodiscard]] std::vector<Root> FlattenRoots(const std::vector<RootGroup>& groups);

// |p(x)| / Σ |c_i|·|x|^i: the backward error of x as a root, about the unit round-off (1.1e-16)
// for a root found to working precision; 0 for the all-zero polynomial.
[[nodiscard]] double RootResidual(const Polynomial& p, Root x);

}  // namespace qor
