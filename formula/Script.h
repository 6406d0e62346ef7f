// formula/Script.h — assignment scripts «NAME=formula», one per line, run into the table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qor {

// What a failed line leaves to say besides its number: the degree diagnostic of a product
// beyond degree 50, or the floating-point fault met while evaluating. Empty for the ordinary
// refusals (bad destination, full table, compilation message), which are not shown.
struct LineOutcome {
    bool ok = false;
    std::string diagnostic;
};

// Runs one assignment (its first 255 characters, blanks removed, upper-cased): destination
// before the first "=" (an identifier that is not P, Z, W or PI; a new name needs a free slot),
// formula after it. On success the slot is written (Transfers[k], Kinds[k].kind, delay 0 for a
// discrete result; transformation and period stay) and a new name is appended; on failure
// nothing changes.
[[nodiscard]] LineOutcome ExecuteAssignment(std::string_view line);

struct ScriptOutcome {
    int failedLine = 0;      // 0 when every line succeeded, else the 1-based number of the first failure
    std::string diagnostic;  // that line's diagnostic, see LineOutcome
};

// Runs the lines in order; empty lines (after blanks are removed) are skipped but counted.
// Stops at the first failing line.
[[nodiscard]] ScriptOutcome ExecuteScript(const std::vector<std::string>& lines);

// The main window's "Executer les instructions": runs the memo's lines; on a failure shows the
// diagnostic (if any) and then "Erreur Ligne n " + number through ShowError. Returns the line
// message shown, empty on success. The caller then refreshes the inspector in every case.
std::string OKSaisieClick(const std::vector<std::string>& lines);

// The three lines the entry memo starts with.
[[nodiscard]] std::vector<std::string> DefaultScript();

}  // namespace qor
