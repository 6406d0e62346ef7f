// ui/Main_QOR.h — TQOR, the main window: its menus, the memory label, the three panels that
// replace one another, the file commands and the windows it opens.
#pragma once

#include <QMainWindow>

#include "app/ConversionDialog.h"
#include "app/FrequencyPanel.h"
#include "app/MainWindow.h"
#include "app/TimePanel.h"

class QLabel;

namespace qor::ui {

class DesktopDialogs;
class EntryPanelWidget;
class FrequencyPanelWidget;
class TimePanelWidget;
class TFormDisCont;
class TFormCalculs;
class TFicheGraphiques;
class AnalysisDialog;
class ExerciseWindowWidget;
class HelpWindow;
class SampledLoopDialog;
class ComparisonDialog;
class RootLocusDialog;

// The windows the main window opens; they are created after it, in this order.
struct QorDialogs {
    TFormCalculs* formCalculs = nullptr;
    TFormDisCont* formDisCont = nullptr;
    TFicheGraphiques* ficheGraphiques = nullptr;
};

class TQOR : public QMainWindow {
    Q_OBJECT
public:
    explicit TQOR(DesktopDialogs& dialogs, QWidget* parent = nullptr);

    void AttachDialogs(const QorDialogs& dialogs);

    // "Ouvrir" on a file named when the program starts; a file that is not there says so. The
    // entry panel then shows what was loaded.
    void OpenAtStart(const QString& path);

public slots:
    void onOpenConfiguration();
    void onSaveConfiguration();
    void onShowFrequencyPanel();
    void onShowTimePanel();
    void onShowEntryPanel();
    void onShowPolePlacement();
    void onChooseFont();
    void onShowAnalysis();
    void onOpenExercise();
    void onExerciseTransfersLoaded();
    void onShowSampledLoop();
    void onShowComparison();
    void onShowRootLocus();
    void onCancelPanel();
    void onShowConversion(const qor::ConversionDialog& dialog);
    void onShowFrequencyCurves(const qor::FrequencyOutcome& outcome);
    void onShowTimeCurves(const qor::TimeOutcome& outcome);
    void onUpdateMemoryLabel();
    // F1: the formula guide in the help window.
    void onShowFormulaGuide();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    // Shows the panel the window's logic says is shown, filling the client area, and hides the
    // others.
    void showPanels();
    void afterFileLoaded();
    // On success the panels are hidden and the plot window shown over the curves just computed.
    template <class Outcome>
    void showPlotWindow(const Outcome& outcome);

    MainWindow m_window;
    DesktopDialogs& m_dialogs;
    QorDialogs m_forms;
    QWidget* m_client = nullptr;
    QLabel* m_labelMemory = nullptr;
    EntryPanelWidget* m_panelSaisie = nullptr;
    FrequencyPanelWidget* m_panelFreq = nullptr;
    TimePanelWidget* m_panelTemp = nullptr;
    AnalysisDialog* m_analysis = nullptr;        // created when first shown
    ExerciseWindowWidget* m_exercise = nullptr;  // created at the first exercise opened
    HelpWindow* m_help = nullptr;                // created when first shown, as the two below
    SampledLoopDialog* m_sampledLoop = nullptr;
    ComparisonDialog* m_comparison = nullptr;
    RootLocusDialog* m_rootLocus = nullptr;
};

}  // namespace qor::ui
