// app/EntryPanel.h — the entry panel without its widgets: its script and the command that runs it,
// and its layout (the inspector group on the left half, the formula memo on the right,
// recomputed on every resize of the panel). The inspector is app/Inspector.h.
#pragma once

#include <string>
#include <vector>

#include "formula/Script.h"  // OKSaisieClick, "Executer les instructions", and DefaultScript

namespace qor {

struct PanelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(const PanelRect&, const PanelRect&) = default;
};

// What the layout needs to know of the controls it places: the panel's client size and the
// sizes the controls keep (in pixels).
struct EntryPanelMetrics {
    int clientWidth = 0;          // W
    int clientHeight = 0;         // H
    int groupTitleHeight = 13;    // Label9, "Gestion des Transferts"
    int formulaTitleWidth = 101;  // Label6, "Formule(s) de Saisie"
    int formulaTitleHeight = 13;
    int buttonWidth = 137;  // "Supprimer ce Transfert"
    int buttonHeight = 25;
    // A drop-down combo keeps the height of one line whatever height it is given; 0 when the
    // combo takes the height it is given.
    int comboFixedHeight = 21;
    // The "Exécuter (Ctrl+Entrée)" button under the memo; a height of 0 places none.
    int runButtonWidth = 0;
    int runButtonHeight = 0;
};

// The rectangles PanelSaisieResize gives; the first four are inside the group box.
struct EntryPanelLayout {
    PanelRect group;         // GestionTransfert
    PanelRect groupTitle;    // Label9, "Gestion des Transferts"
    PanelRect nameCombo;     // BoxTransfert, as given (see comboFixedHeight)
    PanelRect list;          // ListCoeffsTransfert
    PanelRect deleteButton;  // OKSupprimeTransfert
    PanelRect formulaTitle;  // Label6, "Formule(s) de Saisie"
    PanelRect memo;          // FormulesSaisie
    PanelRect runButton;     // "Exécuter (Ctrl+Entrée)", empty when there is none
};

// PanelSaisieResize, all divisions integer ones: the group fills the left half (width W / 2,
// height H - 5); in it the title label at the top, the name combo under it with a third of the
// height above the button, the list down to the button, and the button centred 2 pixels above
// the group's bottom; the memo takes the right part from 2 pixels after the group to 2 pixels
// before the right edge, under its label centred over it. A client width of 401 gives a group
// of 200 and a memo at 202, 197 wide.
// With a run button the memo ends 2 pixels above it; the button stands level with the delete
// button, centred under the memo. Every other place is the same with or without it.
[[nodiscard]] EntryPanelLayout PanelSaisieResize(const EntryPanelMetrics& metrics);

}  // namespace qor
