// algebra/Transformations.h — continuous/discrete conversions of a transfer and its
// controllable canonical state-space realisation.
#pragma once

#include <array>
#include <string_view>

#include "algebra/Polynomial.h"
#include "algebra/TransferKind.h"
#include "core/Memory.h"

namespace qor {

// The title of each transformation code TransformBilinear..TransformMatchedPoleZero (index
// code - 1) as the conversion choices show it; 26 characters each, Windows-1252.
inline constexpr std::array<std::string_view, TransformMatchedPoleZero> ConversionTitles = {
    "Transform\xE9"
    "e Bilineaire de ",
    "Transform\xE9"
    "e de Tustin  de ",
    "Transform\xE9 en Delta    de ",
    "Transform\xE9"
    "e en Z de B0(p).",
    "Euler Arri\xE8re          de ",
    "Euler Avant            de ",
    "Tustin Pr\xE9"
    "distordu     de ",
    "P\xF4les-Z\xE9ros Adapt\xE9s    de ",
};

// Controllable canonical realisation of a proper transfer: A n × n, B n × 1, C 1 × n, D 1 × 1,
// all 1-based; when n is 0 only D exists. Allocated by StateSpaceRealise; the realisation owns
// its matrices and releases them (FreeStateSpace) when its scope ends, or earlier through an
// explicit FreeStateSpace. Move-only: a move hands the matrices over and leaves the source empty.
struct StateSpace {
    int n = 0;
    Matrix A;
    Matrix B;
    Matrix C;
    Matrix D;

    StateSpace() = default;
    ~StateSpace();
    StateSpace(StateSpace&& other) noexcept;
    StateSpace& operator=(StateSpace&& other) noexcept;
    StateSpace(const StateSpace&) = delete;
    StateSpace& operator=(const StateSpace&) = delete;
};

// Controllable canonical form of N/D with n = deg D: A's first row is (-a_(n-1), ..., -a_0) and
// its subdiagonal 1; B = (1, 0, ..., 0)ᵀ; C = (b_(n-1), ..., b_0); D the direct term, where a_i
// and b_i are the coefficients divided by D's leading one (b after removing the direct term when
// deg N = n). For n = 0 only D = N[0]/D[0] is allocated. False, with nothing allocated and `ss`
// untouched, when deg N > deg D, a degree lies outside 0..50, or the leading denominator
// coefficient is at most 1e-100 times its largest one (an all-zero denominator included).
// The delay is not part of the realisation.
[[nodiscard]] bool StateSpaceRealise(const Transfer& t, StateSpace& ss);
// Releases what StateSpaceRealise allocated (by ss.n: A, B, C, then D) and resets `ss`;
// harmless on an empty one.
void FreeStateSpace(StateSpace& ss);

// Replaces the variable x of N(x)/D(x) by (a0 + a1·y)/(b0 + b1·y). With d = max(deg N, deg D),
// both results have degree d (leading zeros kept): coefficient k of N and D weighs
// (a0 + a1·y)^k·(b0 + b1·y)^(d−k). Then both are divided by the lowest-index denominator
// coefficient whose magnitude exceeds 1e-20 times the largest one (nothing when the denominator
// is all zero). The delay is left as it was. Degrees must lie in 0..50.
void SubstituteHomographic(Transfer& t, double a0, double a1, double b0, double b1);

// det(x·I − M) for the n × n matrix M (1-based), 1 <= n <= 50: degree n, leading coefficient 1.
// Rows or columns whose off-diagonal entries are exactly zero are factored out first (so such a
// structure gives exact zeros); the rest goes through an orthogonal reduction to Hessenberg form
// and the recurrence on its leading minors, O(n³). Fatal for another n (an internal call only).
[[nodiscard]] Polynomial CharacteristicPolynomial(const Matrix& m, int n);

// C·(x·I − Φ)^-1·Γ + D in ascending powers of x, both polynomials of degree n (n × n Φ, n × 1 Γ,
// 1 × n C; 0 <= n <= 50), delay 0: the denominator is det(x·I − Φ) and the numerator
// det(x·I − Φ + Γ·C) + (D − 1)·det(x·I − Φ). For n = 0 the transfer is D/1 and no matrix is read.
[[nodiscard]] Transfer StateSpaceToTransfer(const Matrix& phi, const Matrix& gamma, const Matrix& c, double d,
                                            int n);

// Zero-order-hold equivalent (1 − z^-1)·Z{F(p)/p} with sampling period T (s), in powers of z^-1,
// through the realisation and Exp. A delay τ is folded in: whole periods as a factor
// z^-floor(τ/T), a fraction of a period (above 1e-6 of it) through one more state; a negative
// delay is dropped. The delay field becomes 0. False, with the transfer unchanged, when the
// realisation refuses, when τ/T is NaN, or when the result would exceed degree 50.
[[nodiscard]] bool ZohDiscretise(Transfer& t, double period);

// By kind.transformation with T = kind.period: bilinear p = (1 − y)/(1 + y), Tustin
// p = (2/T)(1 − y)/(1 + y), delta p = (1 − y)/T, zero-order hold (y = z^-1), and the methods of
// Discretisations.h (prewarped Tustin at DefaultPrewarpPulsation, the matched gain by the
// asymptotes). True and kind DiscreteKind on success; false for another code or a refused
// hold or method. Degrees must lie in 0..50.
[[nodiscard]] bool ContinuousToDiscrete(Transfer& t, TransferKind& kind);
// By kind.transformation: bilinear y = (1 − w)/(1 + w), Tustin y = (1 − pT/2)/(1 + pT/2),
// delta y = 1 − T·p. True and kind ContinuousKind on success; false for another code
// (TransformZeroOrderHold included).
[[nodiscard]] bool DiscreteToContinuous(Transfer& t, TransferKind& kind);

// Converts the transfer in place by its kind (continuous -> discrete and back) with the
// transformation code and period already in `kind` (they stay there). True when converted (the
// kind code is then changed); false for another kind, a refused conversion, a degree outside
// 0..50, or a result holding a non-finite coefficient (an overflow), and then the transfer and
// the kind are exactly as they were.
[[nodiscard]] bool ApplyTransformation(Transfer& t, TransferKind& kind);

}  // namespace qor
