// app/ComparisonWindow.h — the window "Comparer les discrétisations" without its widgets: its
// fields, its command "Comparer", the table of poles and the two views of the plot window.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/ToolPlot.h"
#include "responses/DiscretisationComparison.h"

namespace qor {

// The window's edits (Windows-1252) and its method boxes, in ComparedMethods order.
struct ComparisonFields {
    std::string formulaText;    // a continuous formula
    std::string periodText;     // T in s
    std::string pulsationText;  // rad/s; empty: the defaults of the prewarped and matched methods
    std::array<bool, ComparedMethods.size()> methods{true, true, true, true, true, true, true, true};
};

class ComparisonWindow {
public:
    // The formula the inspector shows (1/(p*p+0.4*p+1) when it shows none), T "0.5", every
    // method, no pulsation.
    [[nodiscard]] static ComparisonFields InitialFields(std::string_view inspectorName);

    // "Comparer": the formula compiled (it must be continuous: "Le transfert doit \xEAtre continu
    // (en p)"), T and the pulsation read ("P\xE9riode d'\xE9chantillonnage incorrecte",
    // "Pulsation incorrecte (0 < W < PI/T)"), at least one method ("Aucune m\xE9thode"), then
    // CompareDiscretisations. The first failure is shown through ShowError and returned, the
    // window keeping what it showed. On success the period text is rewritten with 10 digits and
    // the pulsation text, when given, too. Empty on success.
    std::string Compare(ComparisonFields& fields);

    [[nodiscard]] bool HasComparison() const { return m_comparison != nullptr; }
    [[nodiscard]] const DiscretisationComparison& Comparison() const { return *m_comparison; }

    // The table of poles: a header row ("M\xE9thode", "P\xF4le 1", ...), the continuous poles
    // ("p"), their images ("e^(pT)"), then one row per method, its poles in the column of the
    // e^(pT) they face ("impossible" when it refused). Numbers at 7 digits, complex ones as
    // "a + bj". Empty without a comparison.
    [[nodiscard]] std::vector<std::vector<std::string>> PoleTable() const;
    // Per method: "label : num = ..., den = ..." in ascending powers of z^-1, and the pulsations
    // used. Empty without a comparison.
    [[nodiscard]] std::vector<std::string> Report() const;

    // The views for the plot window: the Bode diagram (two graphs, "Comparaison Bode.png") and the
    // step responses (one graph, "Comparaison indicielle.png"). Only when HasComparison().
    [[nodiscard]] ToolPlot BodePlot() const;
    [[nodiscard]] ToolPlot StepPlot() const;

private:
    std::shared_ptr<const DiscretisationComparison> m_comparison;
};

// A root as the table writes it: "0.9048374", "0.5 + 0.3j", "0.5 - 0.3j".
[[nodiscard]] std::string RootText(const Root& z);

}  // namespace qor
