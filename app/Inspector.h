// app/Inspector.h — the transfer inspector of the entry panel without its toolkit: the name
// combo, the description list, the editing of a delay, period, degree or coefficient, and the
// deletion of a transfer. Every edit acts directly on the transfer table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ConversionDialog.h"

namespace qor {

// The combo BoxTransfert: its items, the 0-based index of the selected item (-1 for none) and
// its text.
struct NameCombo {
    std::vector<std::string> items;
    int selected = -1;
    std::string text;
};

// Remembers the combo's text, puts every name in order and selects the first item equal to the
// remembered text; when none is equal and there is at least one name, the text becomes the first
// name with no item selected (so the text is empty only for an empty list).
[[nodiscard]] NameCombo FillNameCombo(const std::vector<std::string>& names, std::string_view rememberedText);

// The list ListCoeffsTransfert and the delete button for one combo text.
struct TransferView {
    std::vector<std::string> lines;  // DescribeTransfer's lines, or the single "INCONNU" line
    int selectedLine = 0;            // 1-based; 0 when no line is selected
    bool deleteEnabled = false;
};

// The description of the transfer named exactly `comboText` (kind -1, the single line "Type du
// Transfert : INCONNU", when no transfer has that name); the delete button is enabled only for a
// stored transfer of kind 1 or 2. The line `selectedLine` stays selected when the new list
// still has it.
[[nodiscard]] TransferView MetAJourBoutonsForTransfert(std::string_view comboText, int selectedLine);

// The whole inspector as MetAJourBoxTransfert leaves it: the combo refilled with the table's
// names, the group GestionTransfert shown only when a transfer is stored and the entry panel is
// visible, and the description of the combo's new text.
struct InspectorState {
    NameCombo combo;
    bool groupVisible = false;
    TransferView view;
};
[[nodiscard]] InspectorState MetAJourBoxTransfert(std::string_view comboText, int selectedLine,
                                                  bool entryPanelVisible);

// What a double click (or Enter) on a line of the description did.
struct InspectorEditOutcome {
    std::string message;  // the error shown through ShowError; empty when none
    // Line 1: the conversion dialog prepared for the transfer, which the window then shows
    // modally; nothing when it is not to be opened.
    std::optional<ConversionDialog> conversion;
    TransferView view;  // the description refreshed after the edit
};

// ListCoeffsTransfertDblClick on the 1-based line `line` (0 when none is selected) of the
// transfer named exactly `comboText`, through the value entry dialogs:
//   no such transfer      "LA FCT DE TRANSFERT " + name + " N'EST PAS DEFINIE", nothing edited;
//   line 1                the conversion dialog is prepared (OpenConversionDialog) and returned, or
//                         "CONVERSION DE " + name + " IMPOSSIBLE";
//   line 2                the delay, 0..1000000 s (continuous), or the sampling period,
//                         1e-9..1000000 s (discrete); the delay of a closed loop is that of
//                         its loop L, and a closed loop given the delay 0 becomes the
//                         transfer N/(D + N);
//   line 3                the numerator's degree, 0..50;
//   line dn + 5           the denominator's degree, 0..50;
//   lines 4 .. dn + 4     numerator coefficients 0..dn, -1e10..1e10;
//   lines dn + 6 ..       denominator coefficients 0..dd, -1e10..1e10.
// Line numbers come from the degrees before the edit, so one call makes at most one edit. A
// changed degree zeroes the coefficients between the old and the new degree. Reals are shown at
// 7 digits; RealDigits is back to its former value on every way out.
[[nodiscard]] InspectorEditOutcome ListCoeffsTransfertDblClick(int line, std::string_view comboText);

// Deletes the transfer named exactly `comboText`, if there is one. The window then refreshes the
// inspector with MetAJourBoxTransfert.
void OKSupprimeTransfertClick(std::string_view comboText);

// The names of the table in slot order.
[[nodiscard]] std::vector<std::string> TransferNames();

}  // namespace qor
