// responses/TimeSimulation.h — impulse, step and ramp responses: the time results, the
// Runge-Kutta-Fehlberg integrator of continuous transfers and the recurrence of discrete ones.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "algebra/Polynomial.h"
#include "algebra/Transformations.h"
#include "core/Memory.h"
#include "responses/FrequencyCurves.h"

namespace qor {

// The item index of the response-type combo plus one; also the simulations' input types.
enum ResponseType : std::int16_t {
    ResponseImpulse = 1,  // "Impulsionnelle"
    ResponseStep = 2,     // "Indicielle"
    ResponseRamp = 3,     // "A une rampe"
};

// Floor of each state's tolerance in the integrator.
inline constexpr double MinTolerance = 1e-9;

// The one set of time results, read by the plot window's repaint and released by FreeAll.
// For curve b = 1..curveCount, slot CurveSlot(b):
//   curves[slot]: a Matrix with rows 0 and 1 and columns 1..MaxPoints; column i = 1..counts[slot]
//     holds stored point i: (0, i) its time in seconds (increasing, the first at 0), (1, i) the
//     output. A continuous curve keeps the integrator's recorded points (at most 5000, at least
//     (duration)/5000 s apart, the first at t = 0); a discrete one every sample i·Te, i = 0..n-1,
//     to be drawn as steps. Null between commands; all four exist once a simulation started.
//   counts[slot]: number of stored points; kinds[slot]: ContinuousKind or DiscreteKind;
//   periods[slot]: the sampling period in seconds of a discrete line.
// Counts, kinds and periods survive FreeAll.
struct TimeResults {
    std::array<Matrix, MaxCurves> curves;
    std::array<std::int32_t, MaxCurves> counts{};
    std::array<std::int32_t, MaxCurves> kinds{};
    std::array<double, MaxCurves> periods{};
    std::int32_t curveCount = 0;               // memo lines of the last time command, 0..4
    ResponseType responseType = ResponseStep;  // of the last time command
    TimeAids aids;                             // of the last time command; emptied with the tables
};

extern TimeResults gTimeResults;
// Releases the curve tables and gives every field its initial value.
void ResetTimeResults();
// The curve tables of gTimeResults: allocated (zero-filled) when absent, released when present.
void AllocTimeCurves();
void FreeTimeCurves();

// Input k (1-based) := 1.0 when its type is 1, 2 or 3, else 0.0; the inputs do not depend on
// time (every response is a step response of a transformed transfer).
void ConstantInputs(Vector<double>& u, const Vector<std::int16_t>& inputTypes);
// dx := A·x + B·u over ss (x and dx 1..n, u 1..1).
void StateDerivative(const StateSpace& ss, const Vector<double>& x, const Vector<double>& u,
                     Vector<double>& dx);
// C·x + D·u.
[[nodiscard]] double StateOutput(const StateSpace& ss, const Vector<double>& x, const Vector<double>& u);

// Step response from t0 to tf (s) of t·p (input type 1, impulse), t (2) or t/p (3, ramp) through
// its controllable realisation, with the adaptive Runge-Kutta-Fehlberg 4(5) integrator: first
// step (tf-t0)/200, steps between (tf-t0)/2e7 and (tf-t0)/25, relative tolerance 5e-7 per state
// with the floor MinTolerance. On entry `count` is the largest number of points to store into
// columns 1.. of `curve` (rows 0 time, 1 output); on exit the number stored. A point is stored at
// t0 and after each accepted step that ends at least (tf-t0)/count after the last stored point.
// False when the response would hold Dirac impulses (an improper transformed transfer, a
// polynomial beyond degree 50 for p·t or t/p, a negligible leading denominator coefficient), or
// when a step of the smallest size was rejected before 5 points were stored (unless the budget
// was used up); `*stepTooLarge`, when given, tells the latter. A step the control proposes
// under the smallest one is raised to it, so that the integration stops early only when that
// step fails. The integration also stops when the step size stops being a number; the caller
// reads the floating-point flags for the fault. A delay τ > 0 of t shifts the response: the
// points keep the times of the undelayed response, and one at time t' holds 0 when t' - τ < t0,
// else the undelayed output at t' - τ (a second integration ending a step on each such time).
// A delay beyond tf gives a curve of zeros.
[[nodiscard]] bool SimulateContinuous(const Transfer& t, std::int32_t& count,
                                      const Vector<std::int16_t>& inputTypes, double t0, double tf,
                                      Matrix& curve, bool* stepTooLarge = nullptr);

// SimulateContinuous for the closed loop L/(1 + L) of a continuous loop L = N/D·e^(-τp) with
// τ > 0 (a stored closed loop): the same inputs, span, steps, budget and recording rule, the
// response computed with the delay inside the loop (DelayedLoop, algebra/DelayedLoop.h: a
// constant step τ/m that meets the delay's history, as large as the tolerance allows, at most
// (tf-t0)/25, and at most (tf-t0)/count for a loop with a direct term, whose response jumps at
// each multiple of τ). False when the response would hold Dirac impulses (an improper N/D, the
// impulse response of a loop with a direct term), or when the tolerance needs a step under the
// smallest one (`*stepTooLarge` then true). A response that overflows ends where the state
// stopped being finite, the floating-point flags telling the caller.
[[nodiscard]] bool SimulateClosedLoop(const Transfer& loop, std::int32_t& count,
                                      const Vector<std::int16_t>& inputTypes, double t0, double tf,
                                      Matrix& curve, bool* stepTooLarge = nullptr);

// `count` samples of the difference equation of a discrete transfer in q = z^-1, sampling
// period te (s): sample i (time i·te) goes to column i+1 of `curve`. Inputs: impulse 1 then 0,
// step 1, ramp i (the sample index). Common factors q of numerator and denominator are divided
// out first; false (not causal) when the denominator keeps a factor q the numerator lacks.
[[nodiscard]] bool SimuleTransfert(const Transfer& t, std::int32_t& count,
                                   const Vector<std::int16_t>& inputTypes, double te, Matrix& curve);

// One step of D[0]·y(i) + D[1]·y(i-1) + ... = N[0]·u(i) + N[1]·u(i-1) + ...: shifts the
// histories u[0..deg N] and y[0..deg D] up one place, puts `input` at u[0] and the new output
// at y[0], and returns it.
[[nodiscard]] double RecurrenceStep(const Transfer& t, Vector<double>& u, Vector<double>& y, double input);

}  // namespace qor
