// app/MainWindow.cpp — the main window's panel commands.
#include "app/MainWindow.h"

#include "core/Memory.h"
#include "formula/TransferTable.h"
#include "plot/PlotWindowState.h"
#include "responses/ResponseBuffers.h"

namespace qor {

void MainWindow::InitPrg() {
    InitTransferTable();
}

void MainWindow::HideAllPanels() {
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
    m_shown = MainPanel::None;
}

std::string MainWindow::MemoryLabel() {
    return MemoryLabelText();
}

}  // namespace qor
