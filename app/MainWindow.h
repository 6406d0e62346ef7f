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

    // The formula guide F1 shows: installed with the program (<prefix>/share/qor/ for a program in
    // <prefix>/bin/, `programFolder`), else in the source tree's docs/ for a program run from its
    // build tree. Empty when neither is there.
    [[nodiscard]] static std::string FormulaGuidePath(const std::string& programFolder);
    // The help window's title, and what F1 says when the guide is nowhere to be found.
    static constexpr const char* FormulaGuideTitle = "Guide des formules";
    static constexpr const char* FormulaGuideMissing = "Guide des formules introuvable : formula-language.md";

private:
    MainPanel m_shown = MainPanel::None;
};

}  // namespace qor
