// algebra/LoopAnalysis.h — what a control course asks of one transfer: poles and zeros with
// their damping, stability, static gain and class, open-loop margins and step characteristics.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "algebra/Polynomial.h"
#include "algebra/Roots.h"
#include "algebra/TransferKind.h"

namespace qor {

// Relative distance to the imaginary axis (continuous) or to the unit circle (discrete) within
// which a pole counts as at the limit of stability.
inline constexpr double StabilityLimitTolerance = 1e-9;

// A zero or a pole of the transfer in its own variable: p for a continuous transfer, z for a
// discrete one. `equivalent` is the continuous root itself, or ln(z)/T for a discrete one.
// naturalPulsation = |equivalent| (rad/s), damping = -Re(equivalent)/|equivalent|; a discrete
// root at z = 0 has an infinite pulsation (absent) and damping 1; a root at p = 0 or z = 1 has
// pulsation 0 and no damping.
struct AnalysedRoot {
    Root value;
    int multiplicity = 1;
    Root equivalent;
    std::optional<double> damping;
    std::optional<double> naturalPulsation;
};

enum class Stability { Stable, Unstable, Limit };

// One crossing of the open-loop frequency response L(jω) (continuous) or L(e^(jωT)) (discrete):
// a gain crossover |L| = 1 with its phase margin (degrees, 180 + arg L taken in (-180, 180]) and
// delay margin (s, the smallest delay >= 0 that takes the phase margin to 0: margin in radians
// taken in [0, 2π), divided by ω), or a phase crossover arg L = -180° (mod 360°) with its gain
// margin -20·log10|L| (dB).
struct Crossover {
    bool gain = true;
    double w = 0.0;            // rad/s
    double margin = 0.0;       // degrees for a gain crossover, dB for a phase crossover
    double delayMargin = 0.0;  // s, gain crossovers only
};

// Step response of the transfer itself. Every figure is absent when the response does not
// settle (`note` then says why); a final value of 0 leaves only the final value. Times in s.
struct StepFigures {
    // Why figures are missing, Windows-1252, to follow "R\xE9ponse indicielle : " ("divergente
    // (syst\xE8me instable)", ...); empty when the figures exist.
    std::string note;
    std::optional<double> finalValue;
    std::optional<double> riseTime;   // from 10 % to 90 % of the final value (absent when
                                      // 90 % is not reached within the horizon)
    std::optional<double> peakValue;  // absent when the response never passes its final value
    std::optional<double> peakTime;
    std::optional<double> overshootPercent;  // 0 when there is no peak
    std::optional<double> settlingTime2;     // last exit from the ±2 % band; absent when the
    std::optional<double> settlingTime5;     // response is still outside it at the horizon
};

struct LoopAnalysis {
    int kind = ContinuousKind;  // ContinuousKind or DiscreteKind
    double period = 1.0;        // s, discrete only
    double delay = 0.0;         // s, continuous only
    Polynomial numerator;       // leading zero coefficients dropped (degree 0 at least)
    Polynomial denominator;
    std::vector<AnalysedRoot> zeros;  // sorted by natural pulsation, then imaginary part descending
    std::vector<AnalysedRoot> poles;
    Stability stability = Stability::Stable;
    int unstablePoles = 0;              // counted with their multiplicity, strictly outside the limit
    bool multipleLimitPoles = false;    // a multiple pole at the limit, which makes it unstable
    std::optional<double> staticGain;   // absent (infinite) with an integrator
    int integrators = 0;                // poles at p = 0, or at z = 1
    std::vector<Crossover> crossovers;  // every crossing found, by increasing ω
    // The smallest margins among the crossovers (by |margin| for gain and phase, by value for
    // the delay margin); absent when there is no crossing of that type.
    std::optional<std::size_t> gainMarginAt;  // index into crossovers
    std::optional<std::size_t> phaseMarginAt;
    std::optional<std::size_t> delayMarginAt;
    double searchLow = 0.0;  // rad/s, the pulsation range the crossings were sought over
    double searchHigh = 0.0;
    StepFigures step;
};

// Analyses N/D·e^(-delay·p) (ContinuousKind, and any other kind) or N(z^-1)/D(z^-1) with sampling
// period `period` (DiscreteKind; the delay is not used). Zeros and poles in z follow from the
// polynomials in z^-1, with the difference of degrees as roots at z = 0. The crossings are sought
// on a logarithmic grid of 200 points per decade, from 1e-3 times the smallest to 1e3 times the
// largest natural pulsation of the zeros and poles (1 rad/s when there is none), the range widened
// by decades (twelve at most) while the asymptotes of |L| can still cross 1; a discrete transfer
// stops at the Nyquist pulsation π/T, a pure delay at max(10 × the last gain crossover,
// 20π/delay). Each crossing is refined by Brent's method. The step response is computed exactly:
// through the exponential of a balanced realisation for a continuous transfer (which must be
// proper), through the recurrence for a discrete one (which must be causal).
// The denominator must not be all zero; the caller refuses that first.
[[nodiscard]] LoopAnalysis AnalyseLoop(const Transfer& t, int kind, double period);

}  // namespace qor
