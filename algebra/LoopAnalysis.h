// algebra/LoopAnalysis.h — what a control course asks of one transfer: poles and zeros with
// their damping, stability, static gain and class, open-loop margins, the closed loop under unity
// negative feedback (stability, Nyquist criterion, resonance and bandwidth) and step
// characteristics. Every figure is plain data, for the report, the JSON and the plot aids alike.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "algebra/LoopResponse.h"
#include "algebra/Nyquist.h"
#include "algebra/Polynomial.h"
#include "algebra/Roots.h"
#include "algebra/TransferKind.h"

namespace qor {

// A zero or a pole of the transfer in its own variable: p for a continuous transfer, z for a
// discrete one. `equivalent` is the continuous root itself, or ln(z)/T for a discrete one.
// naturalPulsation = |equivalent| (rad/s), damping = -Re(equivalent)/|equivalent|; a discrete
// root at z = 0 has an infinite pulsation (absent) and damping 1; a root at p = 0, or at z = 1
// within StabilityLimitTolerance, has pulsation 0, equivalent 0 and no damping.
struct AnalysedRoot {
    Root value;
    int multiplicity = 1;
    Root equivalent;
    std::optional<double> damping;
    std::optional<double> naturalPulsation;
};

enum class Stability { Stable, Unstable, Limit };

// One crossing of the open-loop frequency response L(jω) (continuous) or L(e^(jωT)) (discrete):
// a gain crossover |L| = 1 with its phase margin (degrees, 180 + arg L taken in (-180, 180], so
// that L = +1 gives 180) and delay margin (s, the smallest added delay >= 0 that takes the phase
// margin to 0: the margin in radians taken in [0, 2π), divided by ω; absent unless the closed
// loop is stable), or a phase crossover arg L = -180° (mod 360°) with its gain margin
// -20·log10|L| (dB).
struct Crossover {
    bool gain = true;
    double w = 0.0;                     // rad/s
    double margin = 0.0;                // degrees for a gain crossover, dB for a phase crossover
    std::optional<double> delayMargin;  // s, gain crossovers of a stable closed loop only
};

// Step response of the transfer itself. Every figure is absent when the response does not
// settle (`note` then says why); a final value of 0 leaves only the final value. Times in s,
// the delay included.
struct StepFigures {
    // Why figures are missing, Windows-1252, to follow "R\xE9ponse indicielle : " ("divergente
    // (syst\xE8me instable)", ...); empty when the figures exist.
    std::string note;
    std::optional<double> finalValue;
    std::optional<double> riseTime;       // from 10 % to 90 % of the final value (absent when
                                          // 90 % is not reached within the horizon)
    std::optional<double> riseStartTime;  // when the response first reaches 10 % of its final
    std::optional<double> riseEndTime;    // value, and 90 %
    std::optional<double> peakValue;      // absent when the response never passes its final value
    std::optional<double> peakTime;
    std::optional<double> overshootPercent;  // 0 when there is no peak
    std::optional<double> settlingTime2;     // last exit from the ±2 % band; absent when the
    std::optional<double> settlingTime5;     // response is still outside it at the horizon
    double horizon = 0.0;                    // s: the end of the response examined (0: none)
};

// The closed loop L/(1 + L) under unity negative feedback around the transfer taken as L.
struct ClosedLoopFigures {
    // From the roots of D + N for a rational loop (the stability test's tolerance), from the
    // Nyquist criterion for a delayed one; absent when neither can tell.
    std::optional<Stability> stability;
    std::optional<int> unstablePoles;  // strictly unstable, with multiplicity
    // D + N has a lower degree than the loop: the closed loop is improper (1 + L vanishes at
    // infinity), which makes it unstable.
    bool improper = false;
    std::vector<AnalysedRoot> poles;  // rational loops only; sorted as the open-loop poles
    // Only for a stable closed loop: the largest |T| in dB and its pulsation, when it exceeds
    // |T| at ω = 0 inside the range (a resonance); the first pulsation where |T| falls to
    // 1/√2 (−3.01 dB) of its static value (absent when that is 0 or never reached).
    std::optional<double> resonancePeakDb;
    std::optional<double> resonanceW;
    std::optional<double> bandwidthW;
};

struct LoopAnalysis {
    int kind = ContinuousKind;  // ContinuousKind or DiscreteKind
    double period = 1.0;        // s, discrete only
    double delay = 0.0;         // s, continuous only
    Polynomial numerator;       // leading zero coefficients dropped (degree 0 at least)
    Polynomial denominator;
    std::vector<AnalysedRoot> zeros;  // sorted by natural pulsation, then imaginary part descending
    std::vector<AnalysedRoot> poles;
    // False when a zero or a pole could not be computed (not a finite number); the analysis is
    // then not to be trusted, and the stability is never Stable.
    bool rootsComputed = true;
    Stability stability = Stability::Stable;
    int unstablePoles = 0;              // counted with their multiplicity, strictly outside the limit
    int limitPoles = 0;                 // on the limit, with multiplicity
    int multipleLimitPoleCount = 0;     // of those, the ones of a multiple pole
    bool multipleLimitPoles = false;    // a multiple pole at the limit, which makes it unstable
    std::optional<double> staticGain;   // absent (infinite) with an integrator
    int integrators = 0;                // poles at p = 0, or at z = 1
    std::vector<Crossover> crossovers;  // every crossing found, by increasing ω
    // The smallest margins among the crossovers (by |margin| for gain and phase, by value for
    // the delay margin, which exists only for a stable closed loop); absent when there is no
    // crossing of that type.
    std::optional<std::size_t> gainMarginAt;  // index into crossovers
    std::optional<std::size_t> phaseMarginAt;
    std::optional<std::size_t> delayMarginAt;
    // rad/s: the pulsations that hold the dynamics of the transfer and every crossing listed,
    // rounded outwards to one significant digit (π/T for a discrete transfer).
    double searchLow = 0.0;
    double searchHigh = 0.0;
    ClosedLoopFigures closedLoop;
    NyquistFigures nyquist;
    StepFigures step;
    // The analysed formula is the closed loop BF(L) of a delayed loop (AnalyseDelayedClosedLoop):
    // every figure above is the loop L's, its closed loop being the formula, but `step`, which
    // is the step response of L/(1 + L).
    bool closedLoopFormula = false;
};

// Analyses N/D·e^(-delay·p) (ContinuousKind, and any other kind) or N(z^-1)/D(z^-1) with sampling
// period `period` (DiscreteKind; the delay is not used). Zeros and poles in z follow from the
// polynomials in z^-1, with the difference of degrees as roots at z = 0.
// Gain crossovers are the positive roots of |N|² - |D|² on the imaginary axis (a polynomial in
// ω², or in cos ωT on the unit circle), each polished by Brent's method on ln|L|; phase
// crossovers of a rational loop likewise the roots of Im(N·conj D) where Re(N·conj D) < 0, the
// Nyquist pulsation included; with a pure delay, the phase crossings are sought on a grid fine
// near each lightly damped root and a quarter radian of the delay's phase apart, up to ten turns
// of the delay beyond the last gain crossover, each refined by Brent's method. The closed loop
// comes from the roots of D + N (or the Nyquist criterion with a delay), its resonance from a
// grid sized from its poles, refined, its bandwidth as a root like the crossovers (a grid with a
// delay). The step response is computed exactly (see StepResponse.h) for a stable transfer:
// continuous and proper, or discrete and causal.
// The denominator must not be all zero; the caller refuses that first.
[[nodiscard]] LoopAnalysis AnalyseLoop(const Transfer& t, int kind, double period);

}  // namespace qor
