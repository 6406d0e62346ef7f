// algebra/LoopResponse.h — the value of a loop N/D·e^(-τp) (continuous) or N(z^-1)/D(z^-1)
// (discrete) anywhere in its plane, as a logarithm and a direction so that no degree, pulsation
// or coefficient overflows; the frequency grids sized from the loop's own roots; the position
// of roots against the limit of stability.
#pragma once

#include <array>
#include <vector>

#include "algebra/Polynomial.h"
#include "algebra/Roots.h"
#include "algebra/TransferKind.h"

namespace qor {

// Relative distance to the imaginary axis (continuous) or to the unit circle (discrete) within
// which a pole counts as at the limit of stability.
inline constexpr double StabilityLimitTolerance = 1e-9;

// A non-zero complex value as ln|v| and v/|v|. Zero is {-inf, 1}, infinity {+inf, direction}.
struct Polar {
    double logAbs = 0.0;
    Root unit{1.0, 0.0};
};

// 1 + v, without overflow for a huge v.
[[nodiscard]] Polar OnePlus(const Polar& v);

// A polynomial with its variable and its coefficients scaled by powers of two: P(x) =
// 2^m·Σ c_i·(x·2^-k)^i with |c_i| <= 2, evaluated through the reversed polynomial beyond
// |x·2^-k| = 1, so that its value at any x is found as a logarithm without overflow.
struct ScaledPolynomial {
    std::array<double, MaxDegree + 1> c{};
    int degree = 0;             // trimmed; every c_i is 0 for the zero polynomial
    int variableExponent = 0;   // k
    int magnitudeExponent = 0;  // m
    bool zero = true;

    // The polynomial of p (ascending powers), its variable scaled when `scaleVariable`.
    static ScaledPolynomial Of(const Polynomial& p, bool scaleVariable);
    [[nodiscard]] Polar At(Root x) const;
};

// The loop taken from a transfer: continuous N(p)/D(p)·e^(-delay·p), or discrete N(q)/D(q)
// with q = z^-1 and the sampling period T (the delay not used).
class LoopResponse {
public:
    LoopResponse(const Transfer& t, int kind, double period);

    // L(jω), or L(e^(jωT)) where q = e^(-jωT) is exactly 1 at ω = 0 and -1 from π/T on.
    [[nodiscard]] Polar At(double w) const;
    // L at a point of its own plane: p for a continuous loop, z for a discrete one.
    [[nodiscard]] Polar AtPoint(Root x) const;

    [[nodiscard]] int Kind() const { return kind_; }
    [[nodiscard]] double Period() const { return period_; }
    [[nodiscard]] double Delay() const { return delay_; }
    [[nodiscard]] double NyquistPulsation() const;  // π/T
    [[nodiscard]] bool ZeroNumerator() const { return num_.zero; }

private:
    ScaledPolynomial num_;
    ScaledPolynomial den_;
    int kind_;
    double period_;
    double delay_;
};

// Where a grid over the pulsations must be fine: near ω = |Im ρ| of a root ρ (continuous, or
// ln(z)/T for a discrete root) the response changes over a width |Re ρ|.
struct RootWidth {
    double w = 0.0;
    double width = 0.0;
};
// The widths of the complex roots among `roots` (continuous equivalents), each width at least
// 1e-7·|ρ| so that a root on the axis still gives a finite grid.
[[nodiscard]] std::vector<RootWidth> WidthsOf(const std::vector<Root>& roots);

// Increasing pulsations from `low` to `high` (both included, 0 < low < high): each step at most
// `ratio`·ω, at most a quarter of max(width, |ω - w|) for each root width, and at most
// `linearStep` (for the turns of a delay; infinity for none). At most `maxPoints` points: the
// grid then stops short of `high`, which the caller sees from its last point.
[[nodiscard]] std::vector<double> FrequencyGrid(double low, double high, const std::vector<RootWidth>& widths,
                                                double ratio, double linearStep, std::size_t maxPoints);

// The polynomial with its leading zero coefficients dropped (degree 0 at least).
[[nodiscard]] Polynomial TrimmedPolynomial(const Polynomial& p);

// The roots of a numerator or a denominator in the loop's own plane: p (continuous), or z from
// the polynomial in z^-1 (discrete), with `atOrigin` more roots at z = 0 when it is positive
// (the excess of the other polynomial's degree). None for the zero polynomial.
[[nodiscard]] std::vector<RootGroup> PlaneRoots(const Polynomial& p, int kind, int atOrigin);

// Signed distance of a root to the limit of stability, relative to its size: > 0 on the unstable
// side (real part > 0, or modulus > 1), 0 at the origin of the continuous plane.
[[nodiscard]] double LimitDistance(Root r, int kind);

// Roots counted with their multiplicity: strictly unstable ones, those at the limit within
// StabilityLimitTolerance, and among them those of a multiple root.
struct RootCounts {
    int unstable = 0;
    int limit = 0;
    int multipleLimit = 0;
    bool computed = true;  // false when a root is not a finite number
};
[[nodiscard]] RootCounts CountAgainstLimit(const std::vector<RootGroup>& roots, int kind);

}  // namespace qor
