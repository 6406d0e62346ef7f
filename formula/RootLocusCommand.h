// formula/RootLocusCommand.h — the root locus of one formula taken as the open loop, and its
// figures as a report for the student.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "algebra/RootLocus.h"

namespace qor {

struct LocusOutcome {
    std::string message;             // the failure shown through ShowError; empty on success
    RootLocusFigures figures;        // meaningful on success
    std::vector<std::string> lines;  // the report, one item a line (Windows-1252); empty on failure
};

// The locus of K·L for L the formula, compiled as a script line would be (CompileFormulaTransfer:
// one kind and one period), K > 0 or K < 0 as `sign` says. Failures, shown and returned: the
// compilation message, CalcTransfert's diagnostic, a floating-point fault met while evaluating,
// and the refusals of ComputeRootLocus (a delay, a zero denominator or numerator, no pole, more
// zeros than poles). Reads the table without changing it.
LocusOutcome RootLocus(std::string_view formula, LocusSign sign = LocusSign::Positive);

// The figures in French, numbers at 7 significant digits: the kind, the poles and zeros, the
// asymptotes, the breakaway points with their gains, the crossings of the limit of stability with
// Kc and wc, the departure and arrival angles, and the branches' size. A conjugate pair is one
// line, written "a ± bj".
[[nodiscard]] std::vector<std::string> LocusReport(const RootLocusFigures& f);

// The closed loop at one gain: "Boucle ferm\xE9e pour K = ...", every closed-loop pole with its
// damping and natural pulsation, then the step figures of K·L/(1 + K·L).
[[nodiscard]] std::vector<std::string> LocusGainReport(const RootLocusFigures& f, const LocusGainFigures& g);

}  // namespace qor
