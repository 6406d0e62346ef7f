// ui/Main_QOR.cpp — the main window's menus and panel switching. Each handler asks the window's
// logic (app/MainWindow) what to show, or hands a panel's result to the window it opens.
#include "ui/Main_QOR.h"

#include <QAction>
#include <QEvent>
#include <QLabel>

#include "app/FileCommands.h"
#include "app/PlotSession.h"
#include "ui/AnalysisDialog.h"
#include "ui/ComparisonDialog.h"
#include "ui/CurvePanels.h"
#include "ui/DesktopDialogs.h"
#include "ui/EntryPanelWidget.h"
#include "ui/ExerciseWindowWidget.h"
#include "ui/FicheDiscCont.h"
#include "ui/FicheGraphiques.h"
#include "ui/Fich_Calculs.h"
#include "ui/QtText.h"
#include "ui/RootLocusDialog.h"
#include "ui/SampledLoopDialog.h"

namespace qor::ui {

// Builds the main window and moves between its entry, frequency and time panels. A handler first
// changes the state kept in m_window, then calls showPanels, which reads that state back and
// applies it to the widgets, so the order of the two calls matters. Curves computed in a panel
// arrive as an outcome and go to the modal plot window; a configuration file passes through the
// file commands and then afterFileLoaded. The windows in m_forms stay null until AttachDialogs is
// called, so each use of them tests for null.
TQOR::TQOR(DesktopDialogs& dialogs, QWidget* parent) : QMainWindow(parent), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("QOR"));
    setWindowTitle(QString());
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    setFont(font);
    move(156, 122);
    resize(580, 539);

    m_client = new QWidget(this);
    setCentralWidget(m_client);
    // Created before the panels, the label lies below them in the stacking order of the client
    // area, so a panel that is shown covers it.
    m_labelMemory = new QLabel(m_client);
    m_labelMemory->setObjectName(QStringLiteral("LabelMemory"));
    m_labelMemory->setAutoFillBackground(true);
    QPalette aqua = m_labelMemory->palette();
    aqua.setColor(QPalette::Window, QColor(0x00, 0xFF, 0xFF));
    aqua.setColor(QPalette::WindowText, Qt::black);
    m_labelMemory->setPalette(aqua);
    m_labelMemory->setGeometry(0, 0, 63, 13);
    m_labelMemory->hide();

    m_panelSaisie = new EntryPanelWidget(m_client);
    m_panelFreq = new FrequencyPanelWidget(m_client);
    m_panelTemp = new TimePanelWidget(m_client);
    connect(m_panelSaisie, &EntryPanelWidget::conversionRequested, this, &TQOR::onShowConversion);
    connect(m_panelSaisie, &EntryPanelWidget::tableChanged, this, &TQOR::onUpdateMemoryLabel);
    connect(m_panelFreq, &FrequencyPanelWidget::curvesComputed, this, &TQOR::onShowFrequencyCurves);
    connect(m_panelTemp, &TimePanelWidget::curvesComputed, this, &TQOR::onShowTimeCurves);
    connect(m_panelFreq, &FrequencyPanelWidget::cancelled, this, &TQOR::onCancelPanel);
    connect(m_panelTemp, &TimePanelWidget::cancelled, this, &TQOR::onCancelPanel);
    buildMenus();
    // Installed only now because the filter calls showPanels, which uses all three panels without
    // a null test.
    m_client->installEventFilter(this);

    // InitPrg: the panels fill the client area, the table starts empty, the memory label shows.
    // Then the entry panel, where a session begins, rather than an empty window.
    showPanels();
    m_window.InitPrg();
    onUpdateMemoryLabel();
    onShowEntryPanel();
}

void TQOR::AttachDialogs(const QorDialogs& dialogs) {
    m_forms = dialogs;
}

bool TQOR::eventFilter(QObject* watched, QEvent* event) {
    // The client's rect already has its new size when the resize event arrives, so the panels can
    // be fitted at once; the event then goes on to the base class.
    if (watched == m_client && event->type() == QEvent::Resize) showPanels();
    return QMainWindow::eventFilter(watched, event);
}

void TQOR::showPanels() {
    const MainPanel shown = m_window.Shown();
    const std::pair<QFrame*, MainPanel> panels[] = {{m_panelSaisie, MainPanel::Entry},
                                                    {m_panelFreq, MainPanel::Frequency},
                                                    {m_panelTemp, MainPanel::Time}};
    for (const auto& [panel, kind] : panels) {
        // Hidden panels are resized too, so a panel has the right size when its turn comes. When
        // no kind equals Shown, the loop hides all three.
        panel->setGeometry(m_client->rect());
        panel->setVisible(kind == shown);
        if (kind == shown) panel->raise();
    }
}

void TQOR::onUpdateMemoryLabel() {
    m_labelMemory->setText(ToQt(MainWindow::MemoryLabel()));
    m_labelMemory->adjustSize();
    // Keeps 63 by 13 pixels as the least size: a text 40 wide leaves the label at 63, one 90 wide
    // makes it 90.
    m_labelMemory->resize(std::max(63, m_labelMemory->width()), std::max(13, m_labelMemory->height()));
    m_labelMemory->show();
}

void TQOR::onShowFrequencyPanel() {
    m_window.ShowFrequencyPanel();
    showPanels();
    onUpdateMemoryLabel();
    // Focus comes last, since a panel still hidden could not take it.
    m_panelFreq->FocusFormulas();
}

void TQOR::onShowTimePanel() {
    m_window.ShowTimePanel();
    showPanels();
    onUpdateMemoryLabel();
    m_panelTemp->FocusFormulas();
}

void TQOR::onShowEntryPanel() {
    m_window.ShowEntryPanel();
    showPanels();
    onUpdateMemoryLabel();
    m_panelSaisie->RefreshTransferBox();
    m_panelSaisie->FocusFormulas();
}

void TQOR::onCancelPanel() {
    m_window.CancelPanel();
    showPanels();
    onUpdateMemoryLabel();  // what is still allocated once the buffers are given back
}

void TQOR::onShowPolePlacement() {
    m_window.HidePanelsForPolePlacement();
    showPanels();
    // ShowModal holds this handler until the window closes, so the label is read again only
    // afterwards; the panels stay hidden, as nothing here brings one back.
    if (m_forms.formCalculs != nullptr) m_forms.formCalculs->ShowModal();
    onUpdateMemoryLabel();
}

void TQOR::onShowConversion(const ConversionDialog& dialog) {
    if (m_forms.formDisCont != nullptr) m_forms.formDisCont->ShowModal(dialog);
}

void TQOR::onChooseFont() {
    const std::optional<QFont> chosen = m_dialogs.ChooseFont(this, font());
    if (!chosen) return;
    setFont(*chosen);
    // Separate windows do not take over the main window's font, so it is set on each one listed
    // that exists; the last five are null until first opened.
    for (QWidget* window :
         std::initializer_list<QWidget*>{m_forms.formCalculs, m_forms.formDisCont, m_forms.ficheGraphiques,
                                         m_analysis, m_exercise, m_sampledLoop, m_comparison, m_rootLocus}) {
        if (window != nullptr) window->setFont(*chosen);
    }
    if (m_panelSaisie->isVisibleTo(this)) m_panelSaisie->LayOut();
}

void TQOR::onOpenConfiguration() {
    const std::optional<QString> chosen =
        m_dialogs.OpenFileName(this, ToFileRequest(OpenConfigurationRequest()));
    if (!chosen) return;
    (void)Ouvrir1Click(NativePath(*chosen));
    // The folder is remembered and afterFileLoaded runs whatever Ouvrir1Click returns; only a
    // cancelled choice leaves earlier.
    RememberFolderOf(NativePath(*chosen));
    afterFileLoaded();
}

void TQOR::onSaveConfiguration() {
    const std::optional<QString> chosen =
        m_dialogs.SaveFileName(this, ToFileRequest(SaveConfigurationRequest()));
    if (!chosen) return;
    (void)Fermer1Click(NativePath(*chosen));
    RememberFolderOf(NativePath(*chosen));
}

void TQOR::OpenAtStart(const QString& path) {
    (void)OpenNamedConfigFile(NativePath(path));
    RememberFolderOf(NativePath(path));
    afterFileLoaded();
    onShowEntryPanel();  // the program opens on the entry panel, showing the file's transfers
}

// Whatever the file gave, the panels are hidden and the transfer list refreshed.
void TQOR::afterFileLoaded() {
    m_window.HideAllPanels();
    showPanels();
    onUpdateMemoryLabel();
    m_panelSaisie->RefreshTransferBox();
}

void TQOR::onShowFrequencyCurves(const FrequencyOutcome& outcome) {
    showPlotWindow(outcome);
}

void TQOR::onShowTimeCurves(const TimeOutcome& outcome) {
    showPlotWindow(outcome);
}

// An empty message means success for both outcome types, so one template serves frequency and
// time. The panels are hidden before the plot window opens, because ShowModal returns only once it
// is closed. The label is refreshed a last time then, or directly after a failure.
template <class Outcome>
void TQOR::showPlotWindow(const Outcome& outcome) {
    if (outcome.message.empty()) {  // after a failure the box was shown; the panel stays for a correction
        m_window.HideAllPanels();
        showPanels();
        onUpdateMemoryLabel();
        if (m_forms.ficheGraphiques != nullptr) m_forms.ficheGraphiques->ShowModal(outcome);
    }
    onUpdateMemoryLabel();
}

}  // namespace qor::ui
