// algebra/DelayedLoop.h — the unity negative feedback loop L/(1 + L) of a loop with a pure delay,
// L = N/D·e^(-τp) with τ > 0, in the time domain: its responses integrated with the delay inside
// the loop, and its step figures.
#pragma once

#include <cstdint>
#include <vector>

#include "algebra/LoopAnalysis.h"
#include "algebra/Polynomial.h"

namespace qor {

// The responses of the loop, by the time panel's input codes: the impulse response (1, the
// derivative of the step response), the step response (2) and the ramp response (3, its
// integral).
inline constexpr std::int16_t LoopImpulse = 1;
inline constexpr std::int16_t LoopStep = 2;
inline constexpr std::int16_t LoopRamp = 3;

// What one accepted step of the integration leaves: the step [t0, t1] (s), the recorded output at
// t1 (its value just after t1, as a response holds at a jump), and the closed loop's step
// response y with its first two derivatives just after t0 (y0, d0, s0) and just before t1 (y1, d1,
// s1): the quintic Hermite interpolant of these is the response inside the step, to the
// integrator's accuracy. The last step of an integration that ends between two grid points only
// has t0, t1, output and y1.
struct LoopStepEnd {
    double t0 = 0.0;
    double t1 = 0.0;
    double output = 0.0;
    double y0 = 0.0, d0 = 0.0, s0 = 0.0;
    double y1 = 0.0, d1 = 0.0, s1 = 0.0;
};

// Receives the steps of an integration in time order.
class LoopStepObserver {
public:
    virtual ~LoopStepObserver() = default;
    // A pass begins at t = 0: everything received before is to be forgotten.
    virtual void Restart() = 0;
    // One accepted step; false ends the integration there.
    virtual bool Step(const LoopStepEnd& step) = 0;
};

enum class LoopRun {
    Completed,     // the integration reached its end
    Stopped,       // the observer stopped it
    StepTooSmall,  // the accuracy needs a step under the smallest one allowed
    Overflow,      // the state stopped being finite (the floating-point flags say why)
};

// The closed loop e = r − y, y = L·e with r the unit step at t = 0, through the controllable
// realisation ẋ = A·x + B·u, y = C·x + D·u of N/D driven by u(t) = e(t − τ) (0 before τ).
// The integration uses Fehlberg's 4(5) pair with a constant step h = τ/m, so that every stage
// meets the history at a stage of the step m places back: the delayed input of each stage is
// exactly the stage value the integration formed there, which keeps the order of the method and
// puts a step end on every multiple of τ, where the response breaks. The step is the largest
// τ/m within the largest step allowed for which every step holds the relative tolerance 5e-7 per
// state (floor 1e-9, as the time simulation's): a step that fails it starts the integration again
// with a smaller one. The floating-point status flags raised by a pass started again are given
// back as they were.
class DelayedLoop {
public:
    // `response`: LoopImpulse, LoopStep or LoopRamp. The loop is refused (Realised() false)
    // when N/D is improper or cannot be realised, when the delay is not a positive finite number,
    // and for the impulse response of a loop with a direct term (it holds Dirac impulses).
    DelayedLoop(const Transfer& loop, std::int16_t response);

    [[nodiscard]] bool Realised() const { return realised_; }
    // N/D has a direct term D ≠ 0: the step response then jumps at every multiple of τ.
    [[nodiscard]] bool Direct() const { return d_ != 0.0; }
    [[nodiscard]] double Delay() const { return tau_; }
    [[nodiscard]] int Order() const { return n_; }

    // Integrates from 0 to `end` (s; infinity for an end the observer decides), with steps at
    // most `largest` and at least `smallest`. The last step is shortened to end on `end` when the
    // grid does not, its delayed inputs interpolated from the history.
    [[nodiscard]] LoopRun Run(double end, double largest, double smallest, LoopStepObserver& observer) const;

private:
    struct Pass;
    bool realised_ = false;
    std::int16_t response_ = LoopStep;
    int n_ = 0;
    double tau_ = 0.0;
    std::vector<double> a_;  // n × n, row by row
    std::vector<double> b_;
    std::vector<double> c_;
    double d_ = 0.0;
};

// The value and the slope (per unit of θ) at θ ∈ [0, 1] of the quintic Hermite interpolant of
// values, first and second derivatives y0, d0, s0 at θ = 0 and y1, d1, s1 at θ = 1 over a step
// of length h (derivatives per second).
struct HermiteValue {
    double value = 0.0;
    double slope = 0.0;
};
[[nodiscard]] HermiteValue QuinticHermite(double y0, double d0, double s0, double y1, double d1, double s1,
                                          double h, double theta);

// The step figures of L/(1 + L) for L = N/D·e^(-τp), τ > 0, N/D proper, whose closed loop is
// stable (the caller knows it from the Nyquist criterion): final value N(0)/(D(0) + N(0)) (1 with
// an integrator), from the integration above to the horizon where the response has stayed within
// 1e-9 of its final value for 4τ and for the last quarter of the time integrated, each figure
// refined on the interpolant by Brent's method, a jump (a loop with a direct term) taken at its
// time. A response that does not settle within 500,000 steps leaves the figures not reached then
// absent.
[[nodiscard]] StepFigures DelayedClosedLoopStepFigures(const Transfer& loop);

// The analysis of the closed loop L/(1 + L) of a continuous loop L with a delay τ > 0: AnalyseLoop
// of L (its zeros, poles, margins, and the closed loop's stability from the Nyquist criterion of
// L), closedLoopFormula set, and for `step` the figures of the closed loop: those of
// DelayedClosedLoopStepFigures when it is stable; otherwise only the note "divergente (boucle
// ferm\xE9" "e instable)", "sans valeur finale (boucle ferm\xE9" "e \xE0 la limite de stabilit\xE9)" or
// "non calcul\xE9" "e (stabilit\xE9 de la boucle ferm\xE9" "e ind\xE9termin\xE9" "e)".
[[nodiscard]] LoopAnalysis AnalyseDelayedClosedLoop(const Transfer& loop);

}  // namespace qor
