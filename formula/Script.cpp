// formula/Script.cpp — script execution.
#include "formula/Script.h"

#include "core/FloatFault.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "formula/TransferTable.h"
#include "formula/U_qor.h"

namespace qor {

// Runs NAME=formula lines and stores their values in the transfer table. ExecuteAssignment cleans
// a line, checks the destination, compiles and evaluates the formula, and writes the slot only
// once nothing can fail any more. ExecuteScript feeds it the lines in order, gathers warnings and
// stops at the first failure, so earlier lines stay stored. OKSaisieClick turns that outcome into
// message boxes.
LineOutcome ExecuteAssignment(std::string_view rawLine) {
    LineOutcome outcome;
    const std::string line = UpperCaseText(RemoveBlanks(CutText(rawLine)));
    const std::string destination = TextBefore(line, "=", 0);
    if (destination.empty()) {
        outcome.reason = "Affectation sans destination : NOM=formule";
        return outcome;
    }
    if (!IsIdentifier(destination)) {
        outcome.reason = CutText("Destination incorrecte : " + destination);
        return outcome;
    }
    if (ListFind(ReservedNames, destination) > 0) {
        outcome.reason = "Nom r\xE9serv\xE9 : " + destination;
        return outcome;
    }
    int k = FindTransfer(destination);
    // A known name reuses its slot, so a table holding 50 names still accepts a new formula for
    // one of them; only a new name needs room.
    if (k == 0 && gTable.Count >= MaxTransfers) {
        outcome.reason = "Table des transferts pleine (50 noms)";
        return outcome;
    }
    const std::string formula = TextAfter(line, "=", 0);

    std::int32_t kind = ContinuousKind;
    Transfer t;
    std::vector<DroppedDelay> dropped;
    bool closedLoop = false;
    {
        // The compiled formula, released once evaluated.
        OwnedList<Instruction> instructions;
        if (std::string message = GenListeInst(formula, instructions.Get(), 255); !message.empty()) {
            outcome.reason = WithUnknownName(std::move(message), formula);
            return outcome;
        }
        dropped = DroppedDelays(instructions.Get());
        // Faults left by earlier work are cleared first, so that the message read after the
        // evaluation concerns this formula.
        ClearFloatFaults();
        outcome.diagnostic = EvaluateTransferOrLoop(instructions.Get(), kind, t, closedLoop);
    }
    if (outcome.diagnostic.empty()) outcome.diagnostic = FloatFaultMessage();
    if (!outcome.diagnostic.empty()) return outcome;

    // The name is appended after evaluation, so a failed line leaves no half-made entry. The
    // formula has also read the old slot by now: G=2*G doubles the stored G.
    if (k == 0) {
        ListAppend(gTable.Names, destination);
        ++gTable.Count;
        k = gTable.Count;
    }
    if (kind == DiscreteKind) t.delay = 0.0;
    gTable.Transfers[k] = t;
    gTable.Kinds[k].kind = kind;
    gTable.Kinds[k].closedLoop = closedLoop;  // the slot then keeps the loop L itself
    outcome.ok = true;
    // A sum keeps no delay: the student is told which delays the stored transfer lacks.
    for (std::size_t i = 0; i < dropped.size(); ++i) {
        outcome.warning += i == 0 ? "la somme ignore le retard de " : " et de ";
        outcome.warning += dropped[i].name + " (" + FormatRealDigits(7, dropped[i].delay) + " s)";
    }
    return outcome;
}

ScriptOutcome ExecuteScript(const std::vector<std::string>& lines) {
    ScriptOutcome outcome;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = UpperCaseText(RemoveBlanks(CutText(lines[i])));
        if (line.empty()) continue;
        LineOutcome result = ExecuteAssignment(line);
        if (!result.warning.empty()) {
            outcome.warnings.push_back("Attention Ligne n " + FormatInt(static_cast<long long>(i) + 1) +
                                       " : " + result.warning);
        }
        if (!result.ok) {
            outcome.failedLine = static_cast<int>(i + 1);
            outcome.diagnostic = std::move(result.diagnostic);
            outcome.reason = std::move(result.reason);
            return outcome;
        }
    }
    return outcome;
}

std::string OKSaisieClick(const std::vector<std::string>& lines) {
    const ScriptOutcome outcome = ExecuteScript(lines);
    std::string message;
    if (outcome.failedLine != 0) {
        message = "Erreur Ligne n " + FormatInt(outcome.failedLine);
        // A line refused before evaluation has a reason and one that failed during evaluation has
        // a diagnostic, so the reason is the fallback.
        ShowError(FailedLineText(message, outcome.diagnostic.empty() ? outcome.reason : outcome.diagnostic));
    }
    if (!outcome.warnings.empty()) {
        std::string text;
        for (const std::string& w : outcome.warnings) text += (text.empty() ? "" : "\n") + w;
        ShowError(text);
    }
    return message;
}

std::string FailedLineText(const std::string& lineMessage, const std::string& reason) {
    return reason.empty() ? lineMessage : lineMessage + "\n" + reason;
}

std::vector<std::string> DefaultScript() {
    return {"G=1/p/(p+2)", "C=10", "H=C*G/(1+C*G)"};
}

}  // namespace qor
