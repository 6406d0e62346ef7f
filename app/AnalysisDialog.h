// app/AnalysisDialog.h — the analysis window "Analyse d'un transfert" without its widgets: the
// formula it opens with and its one command, "Analyser".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qor {

// The formula the window opens with: the name the inspector shows.
[[nodiscard]] std::string InitialAnalysisFormula(std::string_view inspectorName);

// "Analyser": the report of AnalyseTransfer on the formula, one item a line (Windows-1252);
// empty after a refusal, which AnalyseTransfer has shown through ShowError.
[[nodiscard]] std::vector<std::string> AnalyseFormula(std::string_view formula);

}  // namespace qor
