// app/ConversionDialog.cpp — the conversion dialog's choices, opening, showing and apply command.
#include "app/ConversionDialog.h"

#include "algebra/Discretisations.h"
#include "algebra/Transformations.h"
#include "core/FloatFault.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "formula/TransferTable.h"

namespace qor {
namespace {

// Runs a conversion dialog on one slot of gTable, from continuous to discrete or back.
// OpenConversionDialog finds the transfer and fills the slot and the choices, ConversionFormShow
// derives the title and the period from that slot, and ButtAppliqueTransformClick reads the texts
// back, converts copies and stores them. The last two stop with a fatal error on an invalid slot,
// so a successful opening must come first. A choice's position in the list, counted from 1, is its
// transformation code, and this links the list, the preselection and the apply command.
constexpr double MinPeriod = 1e-9;  // s
constexpr double MaxPeriod = 1e9;   // s
// Why a closed loop of a delayed loop (BF) cannot be converted, under the refusal.
constexpr const char* ClosedLoopReason =
    "\nBoucle ferm\xE9"
    "e avec retard (BF) : pas de forme rationnelle";

// The methods whose pulsation field is read.
bool UsesPulsation(int code) {
    return code == TransformPrewarpedTustin || code == TransformMatchedPoleZero;
}

// The dialog is only ever opened on a stored slot; another one is a broken invariant.
void CheckSlot(int slot) {
    // Slots run from 1 to Count; 0 is what FindTransfer gives for an unknown name.
    if (slot < 1 || slot > gTable.Count) {
        FatalError("Erreur Grave dans TFormDisCont, transfert " + FormatInt(slot));
    }
}

}  // namespace

// Items are pushed in code order from TransformBilinear, which must be 1 for the position of an
// item to give its code back.
std::optional<ConversionChoices> FillConversionChoices(const TransferKind& kind, std::string_view name) {
    const std::string normalized = NormalizeName(name);
    int code = kind.transformation;
    ConversionChoices choices;
    if (kind.kind == ContinuousKind) {
        // The transformation already stored is preselected when it belongs to this direction;
        // otherwise the zero-order hold is.
        if (code < TransformBilinear || code > TransformMatchedPoleZero) code = TransformZeroOrderHold;
        for (int j = TransformBilinear; j <= TransformMatchedPoleZero; ++j) {
            choices.items.push_back(CutText(normalized + "(Z)" + " <- " +
                                            std::string(ConversionTitles[j - 1]) + normalized +
                                            (j == TransformBilinear ? "(W)" : "(P)")));
        }
    } else if (kind.kind == DiscreteKind) {
        // This direction has its own upper code, TransformDelta, and falls back on the bilinear
        // one.
        if (code < TransformBilinear || code > TransformDelta) code = TransformBilinear;
        for (int j = TransformBilinear; j <= TransformDelta; ++j) {
            choices.items.push_back(CutText(normalized + (j == TransformBilinear ? "(W)" : "(P)") + " <- " +
                                            std::string(ConversionTitles[j - 1]) + normalized + "(Z)"));
        }
    } else {
        return std::nullopt;
    }
    choices.selected = code;
    return choices;
}

std::string OpenConversionDialog(std::string_view name, ConversionDialog& dialog) {
    const int k = FindTransfer(name);
    if (k == 0) {
        std::string message = "LA FCT DE TRANSFERT " + std::string(name) + " N'EST PAS DEFINIE";
        ShowError(message);
        return message;
    }
    const std::optional<ConversionChoices> choices = FillConversionChoices(gTable.Kinds[k], name);
    // A closed loop of a delayed loop is refused even though its kind has choices; the reason is
    // added only in that case, not for an unknown kind.
    if (!choices || gTable.Kinds[k].closedLoop) {
        std::string message = "CONVERSION DE " + std::string(name) + " IMPOSSIBLE";
        if (choices) message += ClosedLoopReason;
        ShowError(message);
        return message;
    }
    // The dialog is written only past the refusals, so a failed opening leaves it as it was.
    dialog.slot = k;
    dialog.choices = choices->items;
    // The selected code counts from 1, the vector from 0.
    dialog.choiceText = choices->items[static_cast<std::size_t>(choices->selected - 1)];
    return {};
}

std::string ConversionFormShow(ConversionDialog& dialog) {
    CheckSlot(dialog.slot);
    const TransferKind& kind = gTable.Kinds[dialog.slot];
    if (kind.kind == ContinuousKind) {
        dialog.title = "TRANSFORMATION CONTINU -> DISCRET";
        dialog.offersPulsation = true;
    } else if (kind.kind == DiscreteKind) {
        dialog.title = "TRANSFORMATION DISCRET -> CONTINU";
        dialog.offersPulsation = false;
    } else {
        std::string message = "TYPE DE TRANSFERT INCONNU";
        ShowError(message);
        return message;
    }
    dialog.periodText = FormatRealDigits(10, kind.period);
    return {};
}

std::string ButtAppliqueTransformClick(ConversionDialog& dialog) {
    CheckSlot(dialog.slot);
    // Faults left by earlier work are cleared so that the message read after the conversion
    // concerns this command alone.
    ClearFloatFaults();
    // Work goes on in copies: every refusal below returns with the table untouched.
    Transfer transfer = gTable.Transfers[dialog.slot];
    TransferKind kind = gTable.Kinds[dialog.slot];
    if (kind.closedLoop) {
        std::string message = "IMPOSSIBLE D'APPLIQUER LA TRANSFORMATION" + std::string(ClosedLoopReason);
        ShowError(message);
        return message;
    }

    int code = 0;
    // The list items went through CutText, so the chosen text must be cut in the same way to
    // compare equal.
    const std::string choice = CutText(dialog.choiceText);
    for (std::size_t i = 0; i < dialog.choices.size(); ++i) {
        // A match at index 2 gives code 3; without a match the code stays 0 and is refused below.
        if (dialog.choices[i] == choice) code = static_cast<int>(i + 1);
    }
    std::string message;
    if (code == 0) {
        message = "TRANSFORMATION INCONNUE";
        ShowError(message);
        return message;
    }
    kind.transformation = code;

    double period = 0.0;
    if (!ReadReal(dialog.periodText, period)) {
        message = "PERIODE D'ECHANTILLONNAGE INCORRECTE";
        ShowError(message);
        return message;
    }
    // The negated test also sends NaN to the minimum. A period of 0 or -1 becomes 1e-9 instead of
    // being refused, and the field shows the value kept, even if a later step refuses.
    if (!(period >= MinPeriod)) period = MinPeriod;
    if (period > MaxPeriod) period = MaxPeriod;
    dialog.periodText = FormatRealDigits(10, period);
    kind.period = period;

    std::optional<double> pulsation;
    // For the other methods the pulsation text is not read, so a wrong entry there does not block
    // them. The range is checked against the period after clamping.
    if (UsesPulsation(code) && !dialog.pulsationText.empty()) {
        double w = 0.0;
        if (!ReadReal(dialog.pulsationText, w) || !PulsationInRange(w, period)) {
            message = "PULSATION INCORRECTE (0 < W < PI/T)";
            ShowError(message);
            return message;
        }
        pulsation = w;
    }

    const bool converted = ApplyTransformationAt(transfer, kind, pulsation);
    // A floating-point fault takes precedence: it refuses the result even when the conversion
    // reported success, and its message replaces the general one.
    message = FloatFaultMessage();
    if (message.empty() && !converted) message = "IMPOSSIBLE D'APPLIQUER LA TRANSFORMATION";
    if (!message.empty()) {
        ShowError(message);
        return message;
    }
    // Kind and transfer are stored together, so the period and transformation recorded match the
    // converted transfer.
    gTable.Kinds[dialog.slot] = kind;
    gTable.Transfers[dialog.slot] = transfer;
    return {};
}

}  // namespace qor
