// app/MainWindow.h — the main window TQOR without its widgets: which of its three panels shows,
// the memory label, and what each menu command does to the panels and the response buffers.
#pragma once

#include <string>

namespace qor {

// The panel the main window shows; at most one is visible.
enum class MainPanel {
    None,  // only the menu and the memory label
    Entry,
    Frequency,
    Time,
};

class MainWindow {
public:
    // InitPrg's work once the panels fill the client area: the transfer table at its start.
    void InitPrg();

    // CacheTout: PlotMode back to none and every panel hidden.
    void HideAllPanels();
    // "Courbes Frequentielles" and "CourbesTemporelles": FreeAll, CacheTout, then that panel.
    void ShowFrequencyPanel();
    void ShowTimePanel();
    // "Saisie": CacheTout, then the entry panel; the response buffers stay.
    void ShowEntryPanel();
    // "Annuler" on a curves panel: CacheTout, then FreeAll.
    void CancelPanel();
    // "Placement de poles": every panel hidden, without CacheTout.
    void HidePanelsForPolePlacement();

    [[nodiscard]] MainPanel Shown() const { return m_shown; }
    // LabelMemory's caption: "Mem Allouee :" and the bytes the allocator holds.
    [[nodiscard]] static std::string MemoryLabel();

private:
    MainPanel m_shown = MainPanel::None;
};

}  // namespace qor
