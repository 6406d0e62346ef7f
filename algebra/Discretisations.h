// algebra/Discretisations.h — the discretisations a control course sets beside those of
// Transformations.h: backward and forward Euler, Tustin prewarped at a pulsation and the matched
// pole-zero method, continuous to discrete only, results in powers of z^-1.
#pragma once

#include <optional>

#include "algebra/Polynomial.h"
#include "algebra/TransferKind.h"

namespace qor {

// p = (1 − z^-1)/T, by SubstituteHomographic. This is the substitution the delta transformation
// (TransformDelta) has always made, under the name courses give it. The delay is left as it is.
void BackwardEulerDiscretise(Transfer& t, double period);

// p = (z − 1)/T = (1 − z^-1)/(T·z^-1), by SubstituteHomographic: a pole p becomes z = 1 + p·T.
// The delay is left as it is.
void ForwardEulerDiscretise(Transfer& t, double period);

// True when 0 < w < π/T: a pulsation (rad/s) that prewarping or the matched gain can use.
[[nodiscard]] bool PulsationInRange(double w, double period);

// The pulsation Tustin is prewarped at when none is given: the smallest natural pulsation |p| of
// the poles off the origin that lies below π/T, else π/(2T).
[[nodiscard]] double DefaultPrewarpPulsation(const Transfer& t, double period);

// p = (w/tan(w·T/2))·(1 − z^-1)/(1 + z^-1): Tustin with its frequency axis prewarped so that the
// discrete response at e^(jwT) equals the continuous one at jw. False, the transfer unchanged,
// unless PulsationInRange(w, T). The delay is left as it is.
[[nodiscard]] bool PrewarpedTustinDiscretise(Transfer& t, double period, double w);

// The matched pole-zero method: every pole and finite zero p becomes e^(p·T); of the r = deg D −
// deg N zeros at infinity, r − 1 go to z = −1 and one stays at infinity (one sample of delay),
// so that with y = z^-1
//     F(z) = K·y^min(r,1)·(1 + y)^max(r−1,0)·Π(1 − e^(zⱼT)·y) / Π(1 − e^(pᵢT)·y),
// numerator and denominator both of degree deg D (leading zero coefficients of N and D are
// dropped first; poles and zeros at p = 0 common to both are cancelled). K matches the static
// gain, F(z = 1) = F(p = 0). When the transfer keeps k ≠ 0 poles (k > 0) or zeros (k < 0) at
// p = 0, K matches |F| at the pulsation `w` when given (|F(e^(jwT))| = |F(jw)|), else the
// low-frequency asymptotes, lim ((z − 1)/T)^k·F(z) at z = 1 = lim p^k·F(p) at p = 0; its sign
// is that of the asymptotes' ratio either way. A zero numerator gives 0/1. False, the transfer
// unchanged, for an improper transfer (deg N > deg D), an all-zero denominator, a given `w`
// outside PulsationInRange, or a gain that cannot be matched (a zero of F(z) at z = 1 or at
// e^(jwT) that F(p) lacks). The delay is left as it is.
[[nodiscard]] bool MatchedPoleZeroDiscretise(Transfer& t, double period, std::optional<double> w);

// ApplyTransformation (Transformations.h) with a pulsation for the methods that use one: for a
// continuous transfer and TransformPrewarpedTustin or TransformMatchedPoleZero with `w` given,
// the method at that pulsation under the same contract (true and the kind made discrete on
// success; false, transfer and kind exactly as they were, on a refusal or a non-finite
// coefficient). Every other case is ApplyTransformation itself, the new methods there taking
// DefaultPrewarpPulsation and the asymptotes.
[[nodiscard]] bool ApplyTransformationAt(Transfer& t, TransferKind& kind, std::optional<double> w);

}  // namespace qor
