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

// Refuses a formula of more than 255 characters ("Formule trop longue (255 caract\xE8res au
// plus)": cut, it would say something else), then compiles it as a script line would (blanks
// removed, upper-cased; names of the table, P, Z, PI), with StrictKinds set for the compilation (and
// then restored) so that kinds and periods may not be mixed, and evaluates it with
// CalcTransfert. A discrete result takes the common period of the discrete transfers it uses
// (1 s for z alone) and no delay. Then AnalyseLoop and the report; a formula whose value is the
// closed loop of a delayed loop L (EvaluateTransferOrLoop) goes through AnalyseDelayedClosedLoop,
// the figures of L with the step response of the closed loop. Failures, shown and returned:
// the compilation message (" Erreur De syntaxe" followed by "\nNom inconnu : " and the name when
// the formula names an unknown transfer), CalcTransfert's diagnostic, a floating-point fault met
// while evaluating, "D\xE9nominateur nul : analyse impossible", "P\xF4les ou z\xE9ros impossibles
// \xE0 calculer : analyse impossible" (a root beyond the range of doubles). Reads the table
// without changing it; the analysis itself never reports a fault.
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

// The report's lines of the open loop's crossings and margins, from "Croisements de la boucle
// ouverte" to "Marge de retard", the closed loop's stability among them.
void MarginLines(const LoopAnalysis& a, std::vector<std::string>& lines);

// The report's lines of the step figures, from "R\xE9ponse indicielle".
void StepLines(const StepFigures& s, bool closedLoop, std::vector<std::string>& lines);

// AnalyseTransfer without showing the failure: the message is only returned. The plot aids of
// the curves commands analyse each curve's formula this way and say the failure themselves.
[[nodiscard]] AnalysisOutcome AnalyseFormulaQuietly(std::string_view formula);

// The report of an analysis in French, numbers at 7 significant digits; a figure that does not
// exist reads "infini" (a margin without crossing, an infinite gain) or is said in words, and a
// number that is not finite reads "infini", "-infini" or "non d\xE9fini". Beside the margins,
// the closed loop under unity negative feedback: "Boucle ferm\xE9e : stable", "instable (N p\xF4les
// instables)", "\xE0 la limite"; the delay margin only for a stable closed loop ("Marge de retard :
// aucune (boucle ferm\xE9e instable)" otherwise). A step figure not reached within the horizon
// reads "non atteint avant T s". For the closed loop of a delayed loop, a second line says
// "Boucle ferm\xE9" "e BF(L) : les figures sont celles de la boucle L, la r\xE9ponse indicielle
// celle de L/(1+L)" and the step figures are titled "R\xE9ponse indicielle de la boucle ferm\xE9" "e".
[[nodiscard]] std::vector<std::string> AnalysisReport(const LoopAnalysis& a);

}  // namespace qor
