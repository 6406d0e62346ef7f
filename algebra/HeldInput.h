// algebra/HeldInput.h — exact propagation of a continuous transfer's state under an input held
// constant over an interval, as a zero-order hold keeps it: x(t + h) = Φ(h)·x(t) + Γ(h)·v.
#pragma once

#include <vector>

#include "algebra/Polynomial.h"

namespace qor {

// One step length h with Φ(h) = e^(A·h) and Γ(h) = ∫_0^h e^(A·s)·B ds, read from the exponential
// of the augmented matrix [A B; 0 0]·h (Exp of algebra/svd.h).
struct HeldStep {
    double h = 0.0;             // s
    std::vector<double> phi;    // n × n, row-major
    std::vector<double> gamma;  // n
};

// The controllable canonical realisation of N/D (StateSpaceRealise), balanced by an exact
// diagonal similarity of powers of two so that its exponentials do not overflow for companion
// matrices whose first row spans many decades; the transfer from v to y is unchanged. States
// are plain vectors of Order() doubles, x = 0 at rest.
class HeldInputSystem {
public:
    // False when StateSpaceRealise refuses (an improper transfer, a negligible leading
    // denominator coefficient, a degree outside 0..50). The delay is not part of it.
    [[nodiscard]] bool Realise(const Transfer& t);

    [[nodiscard]] int Order() const { return n; }
    [[nodiscard]] double Direct() const { return d; }
    // ‖[A B]‖∞ of the balanced realisation, 1/s.
    [[nodiscard]] double Norm() const { return norm; }

    // Φ(h) and Γ(h) for h >= 0.
    [[nodiscard]] HeldStep Step(double h) const;
    // x := Φ(h)·x + Γ(h)·v.
    void Advance(const HeldStep& step, std::vector<double>& x, double v) const;
    // x := x(s), s >= 0 s after x with v held, by the Taylor series of e^(s·[A B; 0 0]) applied
    // to [x; v], summed until its terms no longer change the sum, in pieces of ‖[A B]‖∞·s <= 2:
    // the exact solution to rounding, for any s, without a matrix exponential.
    void AdvanceBy(std::vector<double>& x, double v, double s) const;

    // y = C·x + D·v.
    [[nodiscard]] double Output(const std::vector<double>& x, double v) const;
    // dy/dt = C·(A·x + B·v) while v is held.
    [[nodiscard]] double Slope(const std::vector<double>& x, double v) const;

private:
    int n = 0;
    std::vector<double> a;  // n × n, row-major
    std::vector<double> b;  // n
    std::vector<double> c;  // n
    double d = 0.0;
    double norm = 0.0;
};

}  // namespace qor
