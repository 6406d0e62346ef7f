// responses/SampledLoop.h — the sampled loop: a continuous plant G(p) with its pure delay, a
// discrete controller C(z^-1) of period T and a zero-order hold under unity negative feedback,
// its unit step response simulated as the hybrid system it is.
#pragma once

#include <string>
#include <vector>

#include "algebra/LoopAnalysis.h"
#include "algebra/Polynomial.h"

namespace qor {

// At most this many periods in one simulation, and the duration taken when none is given.
inline constexpr int MaxSampledPeriods = 20000;
inline constexpr int DefaultSampledPeriods = 20;

// The reference r = 1 from t = 0. At each kT the loop samples y, forms e_k = 1 − y(kT) and the
// controller's difference equation gives u_k = u(kT), held until (k+1)T; the plant sees
// v(t) = u_held(t − τ). y(kT) is the output once u_k is applied: with a plant that has a direct
// term and no delay, the algebraic loop y_k = C·x_k + D·u_k is solved.
struct SampledLoop {
    double period = 1.0;    // T, s
    double duration = 0.0;  // s: the trace covers 0..duration
    double delay = 0.0;     // τ of the plant, s
    // Points of the trace per period: the period's sample and its sub-steps, which split it at
    // the delay's fraction of a period (where the held input changes) and are sized from the
    // plant's fastest pole.
    int subSteps = 0;
    // Of the discrete closed loop of the zero-order-hold equivalent, C·G/(1 + C·G) in z.
    Stability stability = Stability::Stable;
    // The trace, in time order from t = 0 to the duration: y(t[i]) propagated exactly (Φ(h),
    // Γ(h) of the plant's realisation over each held interval), u[i] the control held at t[i]
    // (u_k for kT <= t[i] < (k+1)T), sample[i] 1 where t[i] = kT. An unstable loop's trace
    // stops where |y| passes 1e100.
    std::vector<double> t;
    std::vector<double> y;
    std::vector<double> u;
    std::vector<unsigned char> sample;
    // One per sample k = 0..K, kT <= duration (fewer when the trace stopped): kT, y(kT), u(kT).
    std::vector<double> sampleTimes;
    std::vector<double> samples;
    std::vector<double> controls;
    // The step figures of the analysis (LoopAnalysis.h), all within the duration. On y(t): levels
    // and bands crossed between trace points are found by bracketing on the exact propagation,
    // the peak where dy/dt = 0 (or at a point where the held input turns the slope). On the
    // samples: a level is reached at the first sample that reaches it, the response leaves a
    // band at the sample after the last one outside it, the peak is the largest sample. The
    // final value is that of the discrete closed loop, C(1)·G(0)/(1 + C(1)·G(0)) (1 with an
    // integrator in the loop); an unstable or limit loop has none, its note saying why.
    StepFigures continuousStep;
    StepFigures sampledStep;
};

// Simulates the loop over 0..duration (s) with period T (s). Returns the message, empty on
// success (Windows-1252; nothing is shown here):
//   "P\xE9riode d'\xE9chantillonnage incorrecte"      T not a positive finite number
//   "Dur\xE9e incorrecte"                               duration not a positive finite number
//   "Dur\xE9e trop longue : au plus 20000 p\xE9riodes"  duration/T beyond MaxSampledPeriods
//   "Retard du proc\xE9d\xE9 n\xE9gatif ou incorrect"  a delay below 0 or not finite
//   "Proc\xE9d\xE9 impropre : la sortie contient des impulsions de Dirac"  G not realisable
//   "Correcteur non causal"        C's denominator keeps a factor z^-1 its numerator lacks
//   "Boucle mal pos\xE9e : 1 + D.c0 = 0"   the algebraic loop of direct terms has no solution
//   "Boucle au-del\xE0 du degr\xE9 50"   the hold equivalent or the closed loop beyond degree 50
// `loop` is replaced on success only.
[[nodiscard]] std::string SimulateSampledLoop(const Transfer& plant, const Transfer& controller,
                                              double period, double duration, SampledLoop& loop);

}  // namespace qor
