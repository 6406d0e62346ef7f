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

// False (nothing allocated) for an improper transfer or a negligible leading denominator
// coefficient. The delay is not part of the realisation.
[[nodiscard]] bool StateSpaceRealise(const Transfer& t, StateSpace& ss);
void FreeStateSpace(StateSpace& ss);

// Converts the transfer in place by its kind (1 -> discrete, 2 -> continuous) with the
// transformation code and period already in `kind`. True when converted (the kind code is then
// changed); on false the transfer and the kind are exactly as they were.
[[nodiscard]] bool ApplyTransformation(Transfer& t, TransferKind& kind);

}  // namespace qor
