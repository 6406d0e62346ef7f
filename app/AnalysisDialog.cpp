// app/AnalysisDialog.cpp — the analysis window's command.
#include "app/AnalysisDialog.h"

#include "formula/AnalyseTransfer.h"

namespace qor {

std::string InitialAnalysisFormula(std::string_view inspectorName) {
    return std::string(inspectorName);
}

std::vector<std::string> AnalyseFormula(std::string_view formula) {
    return AnalyseTransfer(formula).lines;
}

}  // namespace qor
