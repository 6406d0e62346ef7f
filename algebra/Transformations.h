// algebra/Transformations.h — continuous/discrete conversions of a transfer and its
// controllable canonical state-space realisation.
#pragma once

#include "algebra/Polynomial.h"
#include "algebra/TransferKind.h"
#include "core/Memory.h"

namespace qor {

// Controllable canonical realisation of a proper transfer: A n × n, B n × 1, C 1 × n, D 1 × 1,
// all 1-based; when n is 0 only D exists. Allocated by StateSpaceRealise, released with
// FreeStateSpace.
struct StateSpace {
    int n = 0;
    Matrix A;
    Matrix B;
    Matrix C;
    Matrix D;
};

// Controllable canonical form of N/D with n = deg D: A's first row is (-a_(n-1), ..., -a_0) and
// its subdiagonal 1; B = (1, 0, ..., 0)ᵀ; C = (b_(n-1), ..., b_0); D the direct term, where a_i
// and b_i are the coefficients divided by D's leading one (b after removing the direct term when
// deg N = n). For n = 0 only D = N[0]/D[0] is allocated. False, with nothing allocated and `ss`
// untouched, when deg N > deg D, a degree lies outside 0..50, or the leading denominator
// coefficient is at most 1e-100 times its largest one (an all-zero denominator included).
// The delay is not part of the realisation.
[[nodiscard]] bool StateSpaceRealise(const Transfer& t, StateSpace& ss);
// Releases what StateSpaceRealise allocated (by ss.n) and resets `ss`; harmless on an empty one.
void FreeStateSpace(StateSpace& ss);

// Converts the transfer in place by its kind (1 -> discrete, 2 -> continuous) with the
// transformation code and period already in `kind`. True when converted (the kind code is then
// changed); on false the transfer and the kind are exactly as they were.
[[nodiscard]] bool ApplyTransformation(Transfer& t, TransferKind& kind);

}  // namespace qor
