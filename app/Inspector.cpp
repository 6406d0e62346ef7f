// app/Inspector.cpp — the inspector's refreshes and its editing command.
#include "app/Inspector.h"

#include <algorithm>
#include <utility>

#include "core/Messages.h"
#include "core/Text.h"
#include "app/ValueEntry.h"
#include "formula/Describe.h"
#include "formula/TransferTable.h"

namespace qor {
namespace {

// These 7 significant digits serve twice: the real entry dialogs show their value with them, and
// RealDigitsScope applies them for the length of an edit command.
constexpr int EntryDigits = 7;
constexpr int NoDecimals = -1;      // numbers shown with EntryDigits significant digits
constexpr double MaxDelay = 1e6;    // s
// Unlike the delay, whose lower bound is 0, a sampling period has to stay strictly positive, so
// its range starts here.
constexpr double MinPeriod = 1e-9;  // s
constexpr double MaxPeriod = 1e6;   // s
constexpr double MaxCoefficient = 1e10;

// Asks for a new degree; the coefficients between the old and the new one become 0.
void EditDegree(std::string_view name, Polynomial& p) {
    // The dialog works on a local copy, so a refused or cancelled entry returns with the
    // polynomial untouched.
    const std::int16_t old = p.degree;
    std::int16_t degree = old;
    if (!EnterBoundedShort(name, degree, 0, MaxDegree)) return;
    // The same range covers growth and shrinkage: going from degree 1 to 3, or from 3 to 1, zeroes
    // coefficients 2 and 3. No old value can come back when the degree is raised again later.
    for (int i = std::min(old, degree) + 1; i <= std::max(old, degree); ++i) p.coeff[i] = 0.0;
    p.degree = degree;
}

// A closed loop whose delay became 0 is rational: the slot becomes N/(D + N), as BF gives it.
void CloseLoopWithoutDelay(Transfer& loop, TransferKind& kind) {
    // The sum is built aside because PolyAdd can fail. It then returns a message, and the slot
    // keeps its denominator and its closedLoop mark. On success only the denominator changes: N =
    // 1 and D = p + 1 give 1/(p + 2).
    Polynomial sum;
    if (!PolyAdd(loop.denominator, loop.numerator, sum).empty()) return;
    loop.denominator = sum;
    kind.closedLoop = false;
}

// The coefficient is a reference into the stored polynomial, so an accepted value lands directly
// in the transfer table.
void EditCoefficient(const std::string& name, double& coefficient) {
    EnterBoundedReal(name, EntryDigits, NoDecimals, MaxCoefficient, -MaxCoefficient, coefficient);
}

}  // namespace

NameCombo FillNameCombo(const std::vector<std::string>& names, std::string_view rememberedText) {
    NameCombo combo;
    combo.items = names;
    // The comparison is exact and stops at the first match, so of two equal names the earlier is
    // selected. With the names F and G, a remembered "G" gives index 1, while "X" gives the text
    // "F" and index -1.
    const auto found = std::find(names.begin(), names.end(), rememberedText);
    if (found != names.end()) {
        combo.selected = static_cast<int>(found - names.begin());
        combo.text = *found;
    } else if (!names.empty()) {
        combo.text = names.front();
    }
    return combo;
}

TransferView MetAJourBoutonsForTransfert(std::string_view comboText, int selectedLine) {
    TransferView view;
    // Slots are numbered from 1 and FindTransfer gives 0 when no name matches, so 0 leads to the
    // unknown description.
    const int k = FindTransfer(comboText);
    if (k > 0) {
        const TransferKind& kind = gTable.Kinds[k];
        view.lines = DescribeTransfer(gTable.Transfers[k], kind);
        view.deleteEnabled = kind.kind == ContinuousKind || kind.kind == DiscreteKind;
    } else {
        TransferKind unknown;
        unknown.kind = UnknownKind;
        view.lines = DescribeTransfer(Transfer{}, unknown);
    }
    // The lines have just been rebuilt and may be fewer than before, for example after a lowered
    // degree. A line past the new end leaves the view at 0, no selection.
    if (selectedLine >= 1 && selectedLine <= static_cast<int>(view.lines.size())) {
        view.selectedLine = selectedLine;
    }
    return view;
}

InspectorState MetAJourBoxTransfert(std::string_view comboText, int selectedLine, bool entryPanelVisible) {
    InspectorState state;
    state.combo = FillNameCombo(TransferNames(), comboText);
    state.groupVisible = gTable.Count > 0 && entryPanelVisible;
    // The description follows the combo's new text, not the parameter: when the remembered name is
    // gone, the first name of the table is the one described.
    state.view = MetAJourBoutonsForTransfert(state.combo.text, selectedLine);
    return state;
}

InspectorEditOutcome ListCoeffsTransfertDblClick(int line, std::string_view comboText) {
    InspectorEditOutcome outcome;
    const int k = FindTransfer(comboText);
    if (k == 0) {
        outcome.message = "LA FCT DE TRANSFERT " + std::string(comboText) + " N'EST PAS DEFINIE";
        ShowError(outcome.message);
        outcome.view = MetAJourBoutonsForTransfert(comboText, line);
        return outcome;
    }
    {
        // The enclosing block ends this scope before the final refresh, so the description is
        // rebuilt with the caller's RealDigits.
        const RealDigitsScope digits(EntryDigits);  // 7 digits for the command, given back however it ends
        Transfer& transfer = gTable.Transfers[k];
        TransferKind& kind = gTable.Kinds[k];
        const bool continuous = kind.kind == ContinuousKind;
        const bool known = continuous || kind.kind == DiscreteKind;
        const int dn = transfer.numerator.degree;
        const int dd = transfer.denominator.degree;
        const int numeratorCoefficient = line - 3 - 1;
        const int denominatorCoefficient = line - (dn + 5) - 1;
        if (line == 1) {
            ConversionDialog dialog;
            outcome.message = OpenConversionDialog(comboText, dialog);
            if (outcome.message.empty()) outcome.conversion = std::move(dialog);
        } else if (!known) {
            // An unknown kind is described by its first line only.
        } else if (line == 2) {
            if (continuous) {
                EnterBoundedReal("RETARD (S):", EntryDigits, NoDecimals, MaxDelay, 0.0, transfer.delay);
                // The test runs whether or not the entry was accepted, because only the resulting
                // delay matters. A plain transfer with delay 0 is already rational and is left
                // alone.
                if (kind.closedLoop && transfer.delay == 0.0) CloseLoopWithoutDelay(transfer, kind);
            } else {
                EnterBoundedReal(" Periode d'echantillonnage (S):", EntryDigits, NoDecimals, MaxPeriod,
                                 MinPeriod, kind.period);
            }
        } else if (line == 3) {
            EditDegree(" Degre du numerateur", transfer.numerator);
        } else if (line == dn + 5) {
            EditDegree(" Degre du denominateur", transfer.denominator);
        } else if (numeratorCoefficient >= 0 && numeratorCoefficient <= dn) {
            EditCoefficient(" Coefficient " + FormatInt(numeratorCoefficient) + " du numerateur",
                            transfer.numerator.coeff[static_cast<std::size_t>(numeratorCoefficient)]);
        } else if (denominatorCoefficient >= 0 && denominatorCoefficient <= dd) {
            EditCoefficient(" Coefficient " + FormatInt(denominatorCoefficient) + " du denominateur",
                            transfer.denominator.coeff[static_cast<std::size_t>(denominatorCoefficient)]);
        }
    }
    outcome.view = MetAJourBoutonsForTransfert(comboText, line);
    return outcome;
}

void OKSupprimeTransfertClick(std::string_view comboText) {
    const int k = FindTransfer(comboText);
    // An unknown name gives 0 and deletes nothing.
    if (k > 0) DeleteTransfer(k);
}

std::vector<std::string> TransferNames() {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(gTable.Count));
    // The table's slots run from 1 to Count, so item i of the result, counted from 0, is slot i +
    // 1.
    for (int k = 1; k <= gTable.Count; ++k) names.push_back(TransferName(k));
    return names;
}

}  // namespace qor
