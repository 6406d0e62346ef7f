// ui/Main_QOR.h — TQOR, the main window: its menus, the entry panel with the transfer inspector,
// and the frequency and time panels.
#pragma once

#include <QMainWindow>

#include "formula/Inspector.h"

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace qor::ui {

class DesktopDialogs;
class TFormDisCont;
class TFormCalculs;
class TFicheGraphiques;
class TFormAnalyse;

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

    // "Ouvrir" on a file named when the program starts; a file that is not there says so.
    void OpenAtStart(const QString& path);

    // The controls, for the window's tests and the screen readers' names.
    QLabel* LabelMemory() const { return m_labelMemory; }
    QFrame* PanelSaisie() const { return m_panelSaisie; }
    QFrame* PanelFreq() const { return m_panelFreq; }
    QFrame* PanelTemp() const { return m_panelTemp; }
    QGroupBox* GestionTransfert() const { return m_gestionTransfert; }
    QComboBox* BoxTransfert() const { return m_boxTransfert; }
    QListWidget* ListCoeffsTransfert() const { return m_listCoeffsTransfert; }
    QPushButton* OKSupprimeTransfert() const { return m_okSupprimeTransfert; }
    QPlainTextEdit* FormulesSaisie() const { return m_formulesSaisie; }
    QPlainTextEdit* FormulesFreq() const { return m_formulesFreq; }
    QComboBox* TypeTraceFreq() const { return m_typeTraceFreq; }
    QLineEdit* W0Freq() const { return m_w0Freq; }
    QLineEdit* W1Freq() const { return m_w1Freq; }
    QLineEdit* EdNbPointsFreq() const { return m_edNbPointsFreq; }
    QPushButton* OkFreq() const { return m_okFreq; }
    QPushButton* QuitFreq() const { return m_quitFreq; }
    QPlainTextEdit* FormulesTemp() const { return m_formulesTemp; }
    QComboBox* TypeTraceTemp() const { return m_typeTraceTemp; }
    QLineEdit* DureeTemp() const { return m_dureeTemp; }
    QPushButton* OKTemp() const { return m_okTemp; }
    QPushButton* QuitTemp() const { return m_quitTemp; }
    QAction* ExecuteAction() const { return m_executeAction; }
    QMenu* FichiersMenu() const { return m_fichiers; }
    QAction* OpenAction() const { return m_openAction; }
    QAction* SaveAction() const { return m_saveAction; }
    QAction* QuitAction() const { return m_quitAction; }
    QAction* FrequencyPanelAction() const { return m_frequencyAction; }
    QAction* TimePanelAction() const { return m_timeAction; }
    QAction* EntryPanelAction() const { return m_entryAction; }
    QAction* PolePlacementAction() const { return m_placementAction; }
    QAction* FontsAction() const { return m_fontsAction; }
    QAction* AnalysisAction() const { return m_analysisAction; }
    TFormAnalyse* FormAnalyse() const { return m_analysis; }

public slots:
    void onOpenConfiguration();
    void onSaveConfiguration();
    void onShowFrequencyPanel();
    void onShowTimePanel();
    void onShowEntryPanel();
    void onShowPolePlacement();
    void onChooseFont();
    void onShowAnalysis();
    void onCancelPanel();
    void onRunScript();
    void onEditTransferLine();
    void onDeleteTransfer();
    void onTransferNameChanged();
    void onDrawFrequencyCurves();
    void onDrawTimeCurves();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildEntryPanel();
    void buildFrequencyPanel();
    void buildTimePanel();
    void initPrg();
    void hideAllPanels();
    void showPanel(QFrame* panel);
    void updateMemoryLabel();
    void refreshTransferBox();
    void showTransferView(const TransferView& view);
    void layoutEntryPanel();
    // After a curves command: on success the panels are hidden and the plot window shown over the
    // curves just computed, then what its closing releases is released.
    template <class Outcome>
    void showPlotWindow(const Outcome& outcome);
    void fillPanels();

    DesktopDialogs& m_dialogs;
    QorDialogs m_forms;

    QWidget* m_client = nullptr;
    QLabel* m_labelMemory = nullptr;
    QFrame* m_panelSaisie = nullptr;
    QFrame* m_panelFreq = nullptr;
    QFrame* m_panelTemp = nullptr;

    QGroupBox* m_gestionTransfert = nullptr;
    QLabel* m_label9 = nullptr;
    QComboBox* m_boxTransfert = nullptr;
    QListWidget* m_listCoeffsTransfert = nullptr;
    QPushButton* m_okSupprimeTransfert = nullptr;
    QLabel* m_label6 = nullptr;
    QPlainTextEdit* m_formulesSaisie = nullptr;
    QMenu* m_popupMenu1 = nullptr;
    QAction* m_executeAction = nullptr;

    QPlainTextEdit* m_formulesFreq = nullptr;
    QComboBox* m_typeTraceFreq = nullptr;
    QLineEdit* m_w0Freq = nullptr;
    QLineEdit* m_w1Freq = nullptr;
    QLineEdit* m_edNbPointsFreq = nullptr;
    QPushButton* m_okFreq = nullptr;
    QPushButton* m_quitFreq = nullptr;

    QPlainTextEdit* m_formulesTemp = nullptr;
    QComboBox* m_typeTraceTemp = nullptr;
    QLineEdit* m_dureeTemp = nullptr;
    QPushButton* m_okTemp = nullptr;
    QPushButton* m_quitTemp = nullptr;

    QMenu* m_fichiers = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_quitAction = nullptr;
    QAction* m_frequencyAction = nullptr;
    QAction* m_timeAction = nullptr;
    QAction* m_entryAction = nullptr;
    QAction* m_placementAction = nullptr;
    QAction* m_fontsAction = nullptr;
    QAction* m_analysisAction = nullptr;
    TFormAnalyse* m_analysis = nullptr;  // created when first shown
};

}  // namespace qor::ui
