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
inline constexpr int PoleZeroItem = 3;
// "Bode", "Black", "LinLog Nyquist", "Poles et Zeros"
[[nodiscard]] std::vector<std::string> FrequencyPlotItems();

// The aids the panel offers for a plot type (an item index; none for -1 or the pole-zero map):
// the margins on Bode, Black and Nyquist, the chart on Black, the criterion on Nyquist, the
// asymptotes (and their phase in slopes) on Bode. The panel enables its check boxes by it.
[[nodiscard]] FrequencyAidFlags AvailableFrequencyAids(int typeIndex);

// What the frequency panel gives its command. Its initial values are the panel's initial texts
// and qor-cli's defaults.
struct FrequencyRequest {
    std::vector<std::string> lines{"1/(p+1)", "1/(p*p+2*0.2*p+1)"};  // memo FormulesFreq
    int typeIndex = BodeItem;  // item index of TypeTraceFreq; -1 when none is chosen
    std::string w0Text = "1e-2";
    std::string w1Text = "1e2";
    std::string pointsText = std::to_string(DefaultPointCount);
    FrequencyAidFlags aids;  // the check boxes under the fields, all off at first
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
// overflow) abandons the command with the fault's message and keeps no result. Then, with an
// aid of the plot type asked for (the others are dropped) or for the pole-zero map (index 3, its
// curves evaluated all the same), each formula's analysis into gFrequencyResults.aids
// (ComputeFrequencyAids): a formula the analysis refuses fails the command with its message (a
// discrete one with the asymptotes: "Diagramme asymptotique impossible : transfert discret
// (transferts continus seulement)"), and so do continuous and discrete formulas together on
// the pole-zero map ("P\xF4les et z\xE9ros : courbes continues et discr\xE8tes m\xE9lang\xE9es
// (\xE0 tracer s\xE9par\xE9ment)"). The first failure is shown through ShowError and returned;
// the compiled lists are always released.
[[nodiscard]] FrequencyOutcome OkFreqClick(const FrequencyRequest& request);

// The points field as InitPrg writes it: N of the frequency results in decimal.
[[nodiscard]] std::string PointCountText();

}  // namespace qor
