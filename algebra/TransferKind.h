// algebra/TransferKind.h — what the table keeps beside each transfer: kind, conversion method
// and sampling period.
#pragma once

#include <cstdint>

namespace qor {

// Kind codes. A stored transfer is continuous ("CONTINU") or discrete ("DISCRET"); any other
// stored value is unknown ("INCONNU"). UnknownKind is the code the program itself uses for "not
// known yet" (a compilation before its first stored operand, a name not in the table); MixedKind
// is only a compilation's result, for formulas or lines that use both kinds, and is never stored.
inline constexpr std::int32_t ContinuousKind = 1;
inline constexpr std::int32_t DiscreteKind = 2;
inline constexpr std::int32_t UnknownKind = -1;
inline constexpr std::int32_t MixedKind = 4;

// Transformation codes, one per conversion method; the same code names the method both ways.
// Continuous to discrete offers all eight, discrete to continuous the first three. A file stores
// the code, so a code keeps its method: new methods take the next codes.
inline constexpr std::int32_t TransformBilinear = 1;       // w = (1 - z^-1)/(1 + z^-1), no period
inline constexpr std::int32_t TransformTustin = 2;         // p = (2/T)(1 - z^-1)/(1 + z^-1)
inline constexpr std::int32_t TransformDelta = 3;          // p = (1 - z^-1)/T
inline constexpr std::int32_t TransformZeroOrderHold = 4;  // (1 - z^-1)·Z{F(p)/p}, one way only
// One way only, algebra/Discretisations.h:
inline constexpr std::int32_t TransformBackwardEuler = 5;    // p = (1 - z^-1)/T, as delta
inline constexpr std::int32_t TransformForwardEuler = 6;     // p = (z - 1)/T
inline constexpr std::int32_t TransformPrewarpedTustin = 7;  // p = (w/tan(wT/2))(1 - z^-1)/(1 + z^-1)
inline constexpr std::int32_t TransformMatchedPoleZero = 8;  // poles and zeros mapped by e^(pT)

// kind: a kind code. transformation: the conversion method code, preselected by the conversion
// dialog. period: sampling period in seconds, meaningful for discrete transfers.
// closedLoop: the slot is the unity negative feedback loop L/(1 + L) of the continuous transfer
// it holds, L = N/D·e^(-delay·p) with a delay that is not 0 (BF of a delayed loop): the slot
// keeps L, since the closed loop has no rational form. Never set for any other slot.
struct TransferKind {
    std::int32_t kind = ContinuousKind;
    std::int32_t transformation = TransformBilinear;
    double period = 1.0;
    bool closedLoop = false;
};

}  // namespace qor
