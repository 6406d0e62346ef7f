// formula/Script.cpp — script execution.
#include "formula/Script.h"

#include "core/FloatFault.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "formula/TransferTable.h"
#include "formula/U_qor.h"

namespace qor {

LineOutcome ExecuteAssignment(std::string_view rawLine) {
    LineOutcome outcome;
    const std::string line = UpperCaseText(RemoveChar(CutText(rawLine), ' '));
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
    if (k == 0 && gTable.Count >= MaxTransfers) {
        outcome.reason = "Table des transferts pleine (50 noms)";
        return outcome;
    }
    const std::string formula = TextAfter(line, "=", 0);

    std::int32_t kind = ContinuousKind;
    Transfer t;
    {
        // The compiled formula, released once evaluated.
        OwnedList<Instruction> instructions;
        if (std::string message = GenListeInst(formula, instructions.Get(), 255); !message.empty()) {
            outcome.reason = std::move(message);
            return outcome;
        }
        ClearFloatFaults();
        outcome.diagnostic = CalcTransfert(instructions.Get(), kind, t);
    }
    if (outcome.diagnostic.empty()) outcome.diagnostic = FloatFaultMessage();
    if (!outcome.diagnostic.empty()) return outcome;

    if (k == 0) {
        ListAppend(gTable.Names, destination);
        ++gTable.Count;
        k = gTable.Count;
    }
    if (kind == DiscreteKind) t.delay = 0.0;
    gTable.Transfers[k] = t;
    gTable.Kinds[k].kind = kind;
    outcome.ok = true;
    return outcome;
}

ScriptOutcome ExecuteScript(const std::vector<std::string>& lines) {
    ScriptOutcome outcome;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = UpperCaseText(RemoveChar(CutText(lines[i]), ' '));
        if (line.empty()) continue;
        LineOutcome result = ExecuteAssignment(line);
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
    if (outcome.failedLine == 0) return {};
    if (!outcome.diagnostic.empty()) ShowError(outcome.diagnostic);
    std::string message = "Erreur Ligne n " + FormatInt(outcome.failedLine);
    ShowError(FailedLineText(message, outcome.reason));
    return message;
}

std::string FailedLineText(const std::string& lineMessage, const std::string& reason) {
    return reason.empty() ? lineMessage : lineMessage + "\n" + reason;
}

std::vector<std::string> DefaultScript() {
    return {"G=1/p/(p+2)", "C=10", "H=C*G/(1+C*G)"};
}

}  // namespace qor
