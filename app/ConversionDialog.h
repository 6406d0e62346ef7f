// app/ConversionDialog.h — the conversion dialog TFormDisCont without its toolkit: its choices,
// the title and period it shows, and its apply command on a slot of the transfer table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "algebra/TransferKind.h"

namespace qor {

// The combo BoxDisCont as FillConversionChoices leaves it: the choices in transformation-code
// order and the 1-based number of the preselected one, whose text is the combo's text.
struct ConversionChoices {
    std::vector<std::string> items;
    int selected = 0;
};

// The choices offered for a transfer of this kind named `name` (normalised with NormalizeName).
// Continuous: eight, choice j reading name + "(Z) <- " + ConversionTitles[j-1] + name + source,
// source "(W)" for j = 1 and "(P)" otherwise; a stored code outside 1..8 preselects 4.
// Discrete: three, name + target + " <- " + title + name + "(Z)", target "(W)" for j = 1 and
// "(P)" otherwise; a code outside 1..3 preselects 1. Another kind: nothing (the inspector then
// shows "CONVERSION DE " + name + " IMPOSSIBLE"). The stored code is not changed. Texts are
// cut to 255 characters.
[[nodiscard]] std::optional<ConversionChoices> FillConversionChoices(const TransferKind& kind,
                                                                     std::string_view name);

// What the dialog holds between its opening and its apply button.
struct ConversionDialog {
    int slot = 0;                      // k, the 1-based slot of the table being converted
    std::vector<std::string> choices;  // BoxDisCont's items
    std::string choiceText;            // BoxDisCont's text: one of the items, or typed
    std::string periodText;            // EditTEch, seconds
    // pulsationEdit, rad/s: where prewarped Tustin is exact, and where the matched method matches
    // the gain of a transfer with poles (or zeros) at p = 0; empty: their defaults.
    std::string pulsationText;
    bool offersPulsation = false;  // whether the pulsation field is shown: continuous to discrete
    std::string title;             // the window title
};

// The inspector's opening of the dialog for the transfer named exactly `name`: the slot, the
// choices and the preselected text. Shows and returns "LA FCT DE TRANSFERT " + name + " N'EST
// PAS DEFINIE" when no transfer has that name, "CONVERSION DE " + name + " IMPOSSIBLE" when its
// kind is neither continuous nor discrete, the same followed by "\nBoucle ferm\xE9" "e avec retard
// (BF) : pas de forme rationnelle" for a closed loop (the dialog is then left as it was); empty
// on success.
std::string OpenConversionDialog(std::string_view name, ConversionDialog& dialog);

// FormShow: the title becomes "TRANSFORMATION CONTINU -> DISCRET" (the pulsation field offered)
// or "TRANSFORMATION DISCRET -> CONTINU" by the slot's kind and the period text
// FormatRealDigits(10, period). Another kind
// shows and returns "TYPE DE TRANSFERT INCONNU" (the dialog then closes); empty otherwise.
std::string ConversionFormShow(ConversionDialog& dialog);

// ButtAppliqueTransformClick, on copies of the slot's transfer and kind (a closed loop is refused
// first with "IMPOSSIBLE D'APPLIQUER LA TRANSFORMATION" and the closed loop's reason above):
// 1. code := the position of the last item equal to the combo text, else "TRANSFORMATION
//    INCONNUE";
// 2. the period text must read whole as a real ("." as decimal point), else "PERIODE
//    D'ECHANTILLONNAGE INCORRECTE";
// 3. the period is clamped to 1e-9..1e9 s and the period text rewritten with 10 digits;
// 4. for prewarped Tustin and the matched method, a pulsation text that is not empty must read
//    whole as a real with 0 < W < PI/T, else "PULSATION INCORRECTE (0 < W < PI/T)"; an empty
//    one leaves their defaults (DefaultPrewarpPulsation, the asymptotes);
// 5. ApplyTransformationAt with that code, period and pulsation. A floating-point fault met on the way
//    refuses with the fault's message (as the platform's error box would); another refusal shows
//    "IMPOSSIBLE D'APPLIQUER LA TRANSFORMATION".
// Only on success are the kind and then the transfer written back into the slot; every failure
// leaves the slot exactly as it was, its code and period included. Returns the message shown
// through ShowError, empty on success.
std::string ButtAppliqueTransformClick(ConversionDialog& dialog);

}  // namespace qor
