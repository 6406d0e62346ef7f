// formula/AnalyseTransfer.h — the analysis of one formula for the student: poles and zeros,
// stability, static gain, open-loop margins and step characteristics, as a report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "algebra/LoopAnalysis.h"

namespace qor {

struct AnalysisOutcome {
    std::string message;             // the failure shown through ShowError; empty on success
    LoopAnalysis analysis;           // meaningful on success
    std::vector<std::string> lines;  // the report, one item a line (Windows-1252); empty on failure
};

// Compiles the formula as a script line would (its first 255 characters, blanks removed,
// upper-cased; names of the table, P, Z, PI), with StrictKinds set for the compilation (and
// then restored) so that kinds and periods may not be mixed, and evaluates it with CalcTransfert. A discrete result takes the common
// period of the discrete transfers it uses (1 s for z alone) and no delay. Then AnalyseLoop and
// the report. Failures, shown and returned: the compilation message, CalcTransfert's
// diagnostic, a floating-point fault met while evaluating, "D\xE9nominateur nul : analyse
// impossible". Reads the table without changing it; the analysis itself never reports a fault.
AnalysisOutcome AnalyseTransfer(std::string_view formula);

// The report's number formats: 7 significant digits; a complex number as "a + bj" or "a - bj",
// a real one without its imaginary part.
[[nodiscard]] std::string ReportNumber(double x);
[[nodiscard]] std::string ReportComplex(Root z);

// The report's lines of a list of roots: "<title> : aucun", or "<title> (count) :" and one line
// per distinct root with its multiplicity in words, for a discrete root its equivalent
// "(p = ...)", and with `poles` its damping and natural pulsation.
void RootLines(const char* title, const std::vector<AnalysedRoot>& roots, int kind, bool poles,
               std::vector<std::string>& lines);

// The report's lines of the step figures, from "R\xE9ponse indicielle".
void StepLines(const StepFigures& s, std::vector<std::string>& lines);

// The report of an analysis in French, numbers at 7 significant digits; a figure that does not
// exist reads "infini" (a margin without crossing, an infinite gain) or is said in words.
[[nodiscard]] std::vector<std::string> AnalysisReport(const LoopAnalysis& a);

}  // namespace qor
