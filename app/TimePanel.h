// app/TimePanel.h — the time panel without its widgets: its fields' initial texts, its response
// types and its command "Lancer le tracé".
#pragma once

#include <string>
#include <vector>

#include "plot/PlotWindowState.h"
#include "responses/TimeSimulation.h"

namespace qor {

// The items of TypeTraceTemp, in the order of their indexes.
inline constexpr int ImpulseItem = 0;
inline constexpr int StepItem = 1;
inline constexpr int RampItem = 2;
[[nodiscard]] std::vector<std::string> TimeResponseItems();  // "Impulsionnelle", "Indicielle", "A une rampe"

// What the time panel gives its command. Its initial values are the panel's initial texts and
// qor-cli's defaults.
struct TimeRequest {
    std::vector<std::string> lines{"1/(p+1)", "1/(p*p+2*0.2*p+1)"};  // memo FormulesTemp
    int typeIndex = StepItem;  // item index of TypeTraceTemp; -1 when none is chosen
    std::string durationText = "1";
    StepAidFlags aids;  // "Caract\xE9ristiques" and its band, under the fields; off at first
};

// The items of the band's choice beside "Caract\xE9ristiques", in the order of their indexes:
// "\xB15 %", "\xB12 %" (item 1 is StepAidFlags::narrowBand).
[[nodiscard]] std::vector<std::string> SettlingBandItems();

// Whether the panel offers the step characteristics for a response type (an item index): for the
// step response only.
[[nodiscard]] bool StepFiguresAvailable(int typeIndex);

struct TimeOutcome {
    std::string message;       // the failure shown through ShowError; empty on success
    std::string durationText;  // the field as the panel shows it afterwards
    // For the plot window on success: PlotContent::OneGraph (else PlotContent::Nothing), both scale items
    // disabled.
    PlotContent contentIndicator = PlotContent::Nothing;
    bool xScaleEnabled = true;
    bool yScaleEnabled = true;
};

// The button "Lancer le tracé": FreeAll; StrictKinds := true; compiles the memo
// (CompileCurveFormulas), recording each line's ResultKindCode and, for a discrete line, its
// CommonPeriod; ResultKindCode is left at the first line's kind, or MixedKind when two consecutive
// lines differ in kind. Then the response type (index 0..2, else "Type de Reponse INCONNU"), the
// duration ("Temps n'est pas une valeur numerique"; clamped to 1e-8..1e9 s, rewritten with 10
// digits), and each line's transfer (CalcTransfert) simulated into gTimeResults: continuous
// lines over the duration with up to 5000 points (a line whose value is a closed loop with a
// delay, see EvaluateTransferOrLoop, through SimulateClosedLoop), discrete lines for
// round(duration/Te) samples (at least 1, at most 5000). A line that cannot be simulated stops the command with
// "Simulation transfert n° " + line + " impossible, la sortie contient des impulsions de Dirac",
// or, when the smallest step of a continuous line cannot hold the accuracy, "Simulation
// transfert n° " + line + " impossible, le pas minimal (duree / 2E7) est trop grand pour la
// precision : reduire la duree" (the curves already simulated are kept until FreeAll); a transfer beyond degree 50 with
// CalcTransfert's diagnostic, prefixed " Courbe n°" + line + ":" when there are several lines;
// a floating-point fault with the fault's message, keeping no result. Then, for a step response
// with the characteristics asked for, each line's analysis into gTimeResults.aids
// (ComputeTimeAids; a refusal fails the command with its message). The first failure is shown
// through ShowError and returned.
[[nodiscard]] TimeOutcome OKTempClick(const TimeRequest& request);

}  // namespace qor
