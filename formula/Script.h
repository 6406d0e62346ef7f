// formula/Script.h — assignment scripts «NAME=formula», one per line, run into the table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qor {

// What a failed line leaves to say besides its number.
//   diagnostic: the degree diagnostic of a product beyond degree 50, or the floating-point fault
//     met while evaluating; shown under the line's number, in the same box.
//   reason: why the line was refused before evaluation, shown under the line's number:
//     "Affectation sans destination : NOM=formule" (no "=", or nothing before it),
//     "Destination incorrecte : " + name (not an identifier),
//     "Nom r\xE9serv\xE9 : " + name (P, Z, W or PI),
//     "Table des transferts pleine (50 noms)" (a new name with no free slot),
//     or the compilation message of the formula, with "\nNom inconnu : " + name after
//     " Erreur De syntaxe" when the formula names an unknown transfer. Empty when `diagnostic`
//     is not.
//   warning: on success, what the line stored differently from what it reads, empty otherwise:
//     "la somme ignore le retard de G (0.5 s)" (and of each other delayed transfer a sum or a
//     difference dropped, " et de K (1 s)").
struct LineOutcome {
    bool ok = false;
    std::string diagnostic;
    std::string reason;
    std::string warning;
};

// Runs one assignment (its first 255 characters, blanks removed, upper-cased): destination
// before the first "=" (an identifier that is not P, Z, W or PI; a new name needs a free slot),
// formula after it. On success the slot is written (Transfers[k], Kinds[k].kind, delay 0 for a
// discrete result; transformation and period stay) and a new name is appended; on failure
// nothing changes. A formula whose value is the closed loop of a delayed loop L (BF(L), see
// EvaluateTransferOrLoop) stores L with Kinds[k].closedLoop set; any other clears it.
[[nodiscard]] LineOutcome ExecuteAssignment(std::string_view line);

struct ScriptOutcome {
    int failedLine = 0;      // 0 when every line succeeded, else the 1-based number of the first failure
    std::string diagnostic;  // that line's diagnostic, see LineOutcome
    std::string reason;      // that line's reason, see LineOutcome
    // One line for each line run that has a warning: "Attention Ligne n " + number + " : " +
    // the warning.
    std::vector<std::string> warnings;
};

// Text of the box that reports a failed line: the line message, then the reason on a second
// line when there is one.
[[nodiscard]] std::string FailedLineText(const std::string& lineMessage, const std::string& reason);

// Runs the lines in order; empty lines (after blanks are removed) are skipped but counted.
// Stops at the first failing line.
[[nodiscard]] ScriptOutcome ExecuteScript(const std::vector<std::string>& lines);

// The main window's "Executer les instructions": runs the memo's lines; on a failure shows one
// box through ShowError: "Erreur Ligne n " + number, with the diagnostic or else the reason (if
// any) on a second line. Then, when lines were stored with a warning, one more box through
// ShowError lists them, one a line. Returns the line message "Erreur Ligne n " + number, empty
// on success (warnings or not). The caller then refreshes the inspector in every case.
std::string OKSaisieClick(const std::vector<std::string>& lines);

// The three lines the entry memo starts with.
[[nodiscard]] std::vector<std::string> DefaultScript();

}  // namespace qor
