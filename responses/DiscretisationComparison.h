// responses/DiscretisationComparison.h — one continuous transfer discretised by every method
// of the conversions, side by side: coefficients, poles beside e^(pT), Bode and step responses.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "algebra/Polynomial.h"
#include "algebra/Roots.h"
#include "algebra/TransferKind.h"

namespace qor {

// A method as the comparison names it: its transformation code, its name on qor-cli's command
// line, its label (Windows-1252) and its legend on the plots (the dot font's characters).
struct ComparedMethod {
    std::int32_t code;
    std::string_view name;
    std::string_view label;
    std::string_view legend;
};

// The methods in the order they are compared.
inline constexpr std::array<ComparedMethod, 8> ComparedMethods = {{
    {TransformZeroOrderHold, "zoh", "Bloqueur d'ordre 0", "Bloqueur (BOZ)"},
    {TransformBilinear, "bilinear",
     "Bilin\xE9"
     "aire (p = (z - 1)/(z + 1))",
     "Bilineaire"},
    {TransformTustin, "tustin", "Tustin", "Tustin"},
    {TransformDelta, "delta", "Delta", "Delta"},
    {TransformBackwardEuler, "backward-euler", "Euler arri\xE8re", "Euler arriere"},
    {TransformForwardEuler, "forward-euler", "Euler avant", "Euler avant"},
    {TransformPrewarpedTustin, "prewarp",
     "Tustin pr\xE9"
     "distordu",
     "Tustin predist."},
    {TransformMatchedPoleZero, "matched", "P\xF4les-z\xE9ros adapt\xE9s", "Poles-zeros"},
}};

// The entry of ComparedMethods with that code or that command-line name; nullptr when none.
[[nodiscard]] const ComparedMethod* FindComparedMethod(std::int32_t code);
[[nodiscard]] const ComparedMethod* FindComparedMethod(std::string_view name);

// Points of the Bode curves, and of the continuous step response.
inline constexpr int ComparisonPulsations = 400;
inline constexpr int ContinuousStepPoints = 500;

struct MethodComparison {
    std::int32_t code = 0;
    bool converted = false;  // false: the method refused this transfer (the conversion dialog's
                             // "IMPOSSIBLE D'APPLIQUER LA TRANSFORMATION")
    Transfer discrete;       // in z^-1; the methods other than the hold keep the delay (s)
    // Poles in z (each repeated by its multiplicity): the first ones beside the nearest e^(pT)
    // of `expPoles`, in that order, then those left (the hold's z = 0 of a fractional delay).
    std::vector<Root> poles;
    std::vector<double> gain;   // dB at `pulsations`, of F(e^(jωT))·e^(-jω·delay)
    std::vector<double> phase;  // degrees, continuous from -90 at the first pulsation
    // y(kT) of the step response, k = 0..; the delay shifts it by `discrete.delay`. Empty when
    // the result is not causal.
    std::vector<double> step;
};

struct DiscretisationComparison {
    double period = 1.0;                     // T, s
    double prewarp = 0.0;                    // rad/s, where the prewarped Tustin is exact
    std::optional<double> matchedPulsation;  // where the matched gain is taken, when given
    Transfer continuous;
    std::vector<Root> continuousPoles;  // p, sorted by |p| then imaginary part descending
    std::vector<Root> expPoles;         // e^(pT), in the same order
    // From two decades below the slowest pole or zero off the origin (or below π/T when
    // slower) to 2π/T, geometric; the line ω = π/T lies within.
    std::vector<double> pulsations;
    std::vector<double> gain;  // dB, of the continuous transfer with its delay
    std::vector<double> phase;
    // The continuous step response at stepTimes (exact, through the realisation's held-input
    // steps; 0 before the delay); both empty for an improper transfer. The horizon: 6 times the
    // slowest time constant (20 periods when a pole is not stable), at least 10 and at most 2000
    // periods, plus the delay.
    double horizon = 0.0;
    std::vector<double> stepTimes;
    std::vector<double> step;
    std::vector<MethodComparison> methods;  // in the order asked
};

// Discretises `t` (continuous) with period T (s) by each method code in `codes`, through
// ApplyTransformationAt as the conversion dialog applies it: the prewarped Tustin at
// `pulsation`, else DefaultPrewarpPulsation; the matched gain at `pulsation` where the
// transfer has poles or zeros at p = 0, else by the asymptotes. Returns the message, empty on
// success (`out` replaced; nothing is shown):
//   "P\xE9riode d'\xE9chantillonnage incorrecte"   T not a positive finite number
//   "Pulsation incorrecte (0 < W < PI/T)"            a pulsation out of that range
//   "Aucune m\xE9thode"                                no code, or a code of no method
[[nodiscard]] std::string CompareDiscretisations(const Transfer& t, double period,
                                                 const std::vector<std::int32_t>& codes,
                                                 std::optional<double> pulsation,
                                                 DiscretisationComparison& out);

}  // namespace qor
