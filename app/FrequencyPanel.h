// app/FrequencyPanel.h — the frequency panel without its widgets: its fields' initial texts, its
// plot types and its command "Lancer leTracé".
#pragma once

#include <string>
#include <vector>

#include "plot/PlotWindowState.h"
#include "responses/FrequencyCurves.h"

namespace qor {

// The items of TypeTraceFreq, in the order of their indexes.
inline constexpr int BodeItem = 0;
inline constexpr int BlackItem = 1;
inline constexpr int NyquistItem = 2;
[[nodiscard]] std::vector<std::string> FrequencyPlotItems();  // "Bode", "Black", "LinLog Nyquist"

// What the frequency panel gives its command. Its initial values are the panel's initial texts
// and qor-cli's defaults.
struct FrequencyRequest {
    std::vector<std::string> lines{"1/(p+1)", "1/(p*p+2*0.2*p+1)"};  // memo FormulesFreq
    int typeIndex = BodeItem;  // item index of TypeTraceFreq; -1 when none is chosen
    std::string w0Text = "1e-2";
    std::string w1Text = "1e2";
    std::string pointsText = std::to_string(DefaultPointCount);
};

// What the command gives back to the panel and the plot window.
struct FrequencyOutcome {
    std::string message;  // the failure shown through ShowError; empty on success
    std::string w0Text;   // the fields as the panel shows them afterwards
    std::string w1Text;
    std::string pointsText;  // always the typed text (a count above 5000 is used as 5000)
    // For the plot window, set once the plot type is known: PlotContent::TwoGraphs for Bode,
    // PlotContent::OneGraph for Black and Nyquist, PlotContent::Nothing when the command failed before;
    // and the enabled state of its X- and Y-scale items.
    PlotContent contentIndicator = PlotContent::Nothing;
    bool xScaleEnabled = true;
    bool yScaleEnabled = true;
};

// The button "Lancer leTracé": FreeAll; StrictKinds := false; compiles the memo
// (CompileCurveFormulas); plot type (index 0..2, else "Type de Trace INCONNU"); W0 then W1
// read, clamped to 1e-9..1e9 and rewritten with 10 digits ("W0 n'est pas une valeur
// numerique", "W1 n'est pas une valeur numerique"); W0 >= W1 gives "Mauvais Choix de
// Pulsation"; the point count is a decimal integer of at least 2, else "Nombre de points
// Incorrect", at most 5000; then the grid and every curve at every pulsation into
// gFrequencyResults. A floating-point fault during the evaluation (a pole on the grid, an
// overflow) abandons the command with the fault's message and keeps no result. The first
// failure is shown through ShowError and returned; the compiled lists are always released.
[[nodiscard]] FrequencyOutcome OkFreqClick(const FrequencyRequest& request);

// The points field as InitPrg writes it: N of the frequency results in decimal.
[[nodiscard]] std::string PointCountText();

}  // namespace qor
