// app/MainWindow.cpp — the main window's panel commands.
#include "app/MainWindow.h"

#include <filesystem>
#include <system_error>

#include "core/Memory.h"
#include "formula/TransferTable.h"
#include "plot/PlotWindowState.h"
#include "responses/ResponseBuffers.h"

namespace qor {
namespace {

constexpr const char* FormulaGuideFile = "formula-language.md";

}  // namespace

void MainWindow::InitPrg() {
    InitTransferTable();
}

void MainWindow::HideAllPanels() {
    // PlotMode is reset together with the panel, so after this call no curves plot counts as
    // shown.
    gPlotWindow.PlotMode = ShownPlot::None;
    m_shown = MainPanel::None;
}

void MainWindow::ShowFrequencyPanel() {
    FreeAll();
    HideAllPanels();
    m_shown = MainPanel::Frequency;
}

void MainWindow::ShowTimePanel() {
    FreeAll();
    HideAllPanels();
    m_shown = MainPanel::Time;
}

void MainWindow::ShowEntryPanel() {
    HideAllPanels();
    m_shown = MainPanel::Entry;
}

void MainWindow::CancelPanel() {
    HideAllPanels();
    FreeAll();
}

void MainWindow::HidePanelsForPolePlacement() {
    // Only the panel changes here: PlotMode and the response buffers keep their state, unlike with
    // HideAllPanels or CancelPanel.
    m_shown = MainPanel::None;
}

std::string MainWindow::MemoryLabel() {
    return MemoryLabelText();
}

std::string MainWindow::FormulaGuidePath(const std::string& programFolder) {
    namespace fs = std::filesystem;
    // Order matters: the installed guide wins over the one in the source tree.
    const fs::path candidates[] = {
        fs::path(programFolder) / ".." / "share" / "qor" / FormulaGuideFile,
        fs::path(QOR_SOURCE_DIR) / "docs" / FormulaGuideFile,
    };
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        // The overload with an error code returns false for a missing or unreadable path instead
        // of throwing, so the search goes on. Normalizing removes the ".." textually:
        // /usr/bin/../share/qor becomes /usr/share/qor.
        if (fs::is_regular_file(candidate, error)) return candidate.lexically_normal().string();
    }
    return {};
}

}  // namespace qor
