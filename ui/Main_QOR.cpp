// ui/Main_QOR.cpp — the main window's widgets and handlers. Each handler reads its widgets,
// calls one command of the library, writes back the texts and lets the library's message sink
// show the message.
#include "ui/Main_QOR.h"

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "core/Memory.h"
#include "core/Text.h"
#include "formula/EntryPanel.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "plot/PlotWindow.h"
#include "responses/FrequencyCurves.h"
#include "responses/PlotSession.h"
#include "responses/ResponseBuffers.h"
#include "responses/TimeSimulation.h"
#include "storage/ConfigFile.h"
#include "ui/DesktopDialogs.h"
#include "ui/FicheAnalyse.h"
#include "ui/FicheDiscCont.h"
#include "ui/FicheGraphiques.h"
#include "ui/Fich_Calculs.h"
#include "ui/QtText.h"

namespace qor::ui {
namespace {

constexpr int ListItemHeight = 13;
constexpr int DeleteButtonWidth = 137;
constexpr int DeleteButtonHeight = 25;
const QString ConfigurationFilter = QStringLiteral("Configurations QOR (*.Qo3)");

// The widget with its control name, which tests and screen readers find it by.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

template <class W>
W* Place(W* widget, int left, int top, int width, int height) {
    widget->setGeometry(left, top, width, height);
    return widget;
}

// A label at its design place, naming the control `buddy`. It grows when its text needs more
// room in the font in use; a label beside its control then moves left rather than run into it.
QLabel* PlaceLabel(QWidget* parent, const QString& text, int left, int top, int width, int height,
                   QWidget* buddy) {
    constexpr int Gap = 4;
    auto* label = new QLabel(text, parent);
    const QSize hint = label->sizeHint();
    QRect place(left, top, std::max(width, hint.width()), std::max(height, hint.height()));
    const QRect control = buddy->geometry();
    const bool beside = place.top() <= control.bottom() && control.top() <= place.bottom();
    if (beside && place.left() < control.left() && place.right() + Gap >= control.left()) {
        place.moveLeft(std::max(0, control.left() - Gap - place.width()));
    }
    label->setGeometry(place);
    label->setBuddy(buddy);
    return label;
}

QPlainTextEdit* NewMemo(QWidget* parent, const char* name, bool bothScrollBars) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QLatin1String(name));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    if (bothScrollBars) {
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    return memo;
}

QComboBox* NewCombo(QWidget* parent, const char* name, const QStringList& items) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    return combo;
}

// The item of an editable combo whose text stands in its box; -1 when the text was typed and
// matches no item.
int ChosenItem(const QComboBox& combo) {
    return combo.findText(combo.currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

QFrame* NewPanel(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setAutoFillBackground(true);
    panel->hide();
    return panel;
}

QString FolderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

}  // namespace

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
    m_labelMemory = new QLabel(m_client);
    m_labelMemory->setObjectName(QStringLiteral("LabelMemory"));
    m_labelMemory->setAutoFillBackground(true);
    QPalette aqua = m_labelMemory->palette();
    aqua.setColor(QPalette::Window, QColor(0x00, 0xFF, 0xFF));
    aqua.setColor(QPalette::WindowText, Qt::black);
    m_labelMemory->setPalette(aqua);
    m_labelMemory->setGeometry(0, 0, 63, 13);
    m_labelMemory->hide();

    m_panelSaisie = NewPanel(m_client, "PanelSaisie");
    m_panelFreq = NewPanel(m_client, "PanelFreq");
    m_panelTemp = NewPanel(m_client, "PanelTemp");
    buildEntryPanel();
    buildFrequencyPanel();
    buildTimePanel();
    buildMenus();
    m_client->installEventFilter(this);
    initPrg();
}

void TQOR::AttachDialogs(const QorDialogs& dialogs) {
    m_forms = dialogs;
}

void TQOR::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MenuQOR"));
    m_fichiers = bar->addMenu(QStringLiteral("Fichiers"));
    m_openAction = m_fichiers->addAction(QStringLiteral("Ouvrir"), this, &TQOR::onOpenConfiguration);
    m_saveAction = m_fichiers->addAction(QStringLiteral("Enregistrer la configuration"), this,
                                         &TQOR::onSaveConfiguration);
    m_quitAction = m_fichiers->addAction(QStringLiteral("Quitter"), this, &QWidget::close);

    QMenu* graphiques = bar->addMenu(QStringLiteral("Graphiques"));
    m_frequencyAction =
        graphiques->addAction(QStringLiteral("Courbes Frequentielles"), this, &TQOR::onShowFrequencyPanel);
    m_timeAction = graphiques->addAction(QStringLiteral("CourbesTemporelles"), this, &TQOR::onShowTimePanel);

    m_entryAction = bar->addAction(QStringLiteral("Saisie"));
    connect(m_entryAction, &QAction::triggered, this, &TQOR::onShowEntryPanel);

    QMenu* outils = bar->addMenu(QStringLiteral("Outils"));
    m_placementAction =
        outils->addAction(QStringLiteral("Placement de poles"), this, &TQOR::onShowPolePlacement);
    m_fontsAction = outils->addAction(QStringLiteral("Fonts"), this, &TQOR::onChooseFont);
    m_analysisAction =
        outils->addAction(QStringLiteral("Analyse d'un transfert"), this, &TQOR::onShowAnalysis);
}

void TQOR::buildEntryPanel() {
    m_gestionTransfert = new QGroupBox(m_panelSaisie);
    m_gestionTransfert->setObjectName(QStringLiteral("GestionTransfert"));
    m_gestionTransfert->setAccessibleName(QStringLiteral("Gestion des Transferts"));
    m_label9 = new QLabel(QStringLiteral("Gestion des Transferts"), m_gestionTransfert);
    m_label9->setIndent(3);
    m_boxTransfert = NewCombo(m_gestionTransfert, "BoxTransfert", {});
    m_label9->setBuddy(m_boxTransfert);
    m_listCoeffsTransfert = new QListWidget(m_gestionTransfert);
    m_listCoeffsTransfert->setObjectName(QStringLiteral("ListCoeffsTransfert"));
    m_listCoeffsTransfert->setAccessibleName(QStringLiteral("Description du transfert"));
    m_listCoeffsTransfert->setUniformItemSizes(true);
    m_listCoeffsTransfert->installEventFilter(this);
    m_okSupprimeTransfert = new QPushButton(QStringLiteral("Supprimer ce Transfert"), m_gestionTransfert);
    m_okSupprimeTransfert->setObjectName(QStringLiteral("OKSupprimeTransfert"));
    m_gestionTransfert->hide();

    m_label6 = new QLabel(QStringLiteral("Formule(s) de Saisie"), m_panelSaisie);
    m_formulesSaisie = NewMemo(m_panelSaisie, "FormulesSaisie", true);
    m_label6->setBuddy(m_formulesSaisie);
    SetMemoLines(*m_formulesSaisie, DefaultScript());

    m_popupMenu1 = new QMenu(m_formulesSaisie);
    m_executeAction = m_popupMenu1->addAction(QStringLiteral("Executer les instructions"));
    // Ctrl+Entrée, from the keypad or the main keyboard; the menu shows the first.
    m_executeAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Enter), QKeySequence(Qt::CTRL | Qt::Key_Return)});
    m_executeAction->setShortcutContext(Qt::WidgetShortcut);
    m_formulesSaisie->addAction(m_executeAction);
    m_formulesSaisie->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_formulesSaisie, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        m_popupMenu1->exec(m_formulesSaisie->viewport()->mapToGlobal(pos));
    });
    connect(m_executeAction, &QAction::triggered, this, &TQOR::onRunScript);

    connect(m_boxTransfert, &QComboBox::currentTextChanged, this, &TQOR::onTransferNameChanged);
    connect(m_listCoeffsTransfert, &QListWidget::itemDoubleClicked, this, &TQOR::onEditTransferLine);
    connect(m_okSupprimeTransfert, &QPushButton::clicked, this, &TQOR::onDeleteTransfer);
    m_panelSaisie->installEventFilter(this);
}

void TQOR::buildFrequencyPanel() {
    QFrame* p = m_panelFreq;
    m_formulesFreq = Place(NewMemo(p, "FormulesFreq", false), 16, 32, 425, 89);
    SetMemoLines(*m_formulesFreq, FrequencyRequest{}.lines);
    m_typeTraceFreq =
        Place(NewCombo(p, "TypeTraceFreq",
                       {QStringLiteral("Bode"), QStringLiteral("Black"), QStringLiteral("LinLog Nyquist")}),
              112, 130, 145, 21);
    m_w0Freq = Place(Named(new QLineEdit(QStringLiteral("1e-2"), p), "W0Freq"), 112, 176, 121, 21);
    m_w1Freq = Place(Named(new QLineEdit(QStringLiteral("1e2"), p), "W1Freq"), 112, 216, 121, 21);
    m_edNbPointsFreq = Place(Named(new QLineEdit(p), "EdNbPointsFreq"), 112, 256, 145, 21);
    m_okFreq = Place(Named(new QPushButton(QStringLiteral("Lancer leTracé"), p), "OkFreq"), 72, 288, 121, 25);
    m_quitFreq = Place(Named(new QPushButton(QStringLiteral("Annuler"), p), "QuitFreq"), 320, 288, 75, 25);
    PlaceLabel(p, QStringLiteral("Courbe(s) a Tracer"), 0, 12, 88, 13, m_formulesFreq);
    PlaceLabel(p, QStringLiteral("Type de Tracé"), 31, 134, 70, 13, m_typeTraceFreq);
    PlaceLabel(p, QStringLiteral("W0"), 36, 180, 17, 13, m_w0Freq);
    PlaceLabel(p, QStringLiteral("W1"), 36, 220, 17, 13, m_w1Freq);
    PlaceLabel(p, QStringLiteral("Nombre de points"), 18, 260, 83, 13, m_edNbPointsFreq);
    connect(m_okFreq, &QPushButton::clicked, this, &TQOR::onDrawFrequencyCurves);
    connect(m_quitFreq, &QPushButton::clicked, this, &TQOR::onCancelPanel);
}

void TQOR::buildTimePanel() {
    QFrame* p = m_panelTemp;
    m_formulesTemp = Place(NewMemo(p, "FormulesTemp", true), 104, 8, 401, 89);
    SetMemoLines(*m_formulesTemp, TimeRequest{}.lines);
    m_typeTraceTemp = Place(NewCombo(p, "TypeTraceTemp",
                                     {QStringLiteral("Impulsionnelle"), QStringLiteral("Indicielle"),
                                      QStringLiteral("A une rampe")}),
                            96, 112, 153, 21);
    m_dureeTemp = Place(Named(new QLineEdit(QStringLiteral("1"), p), "DureeTemp"), 96, 144, 153, 21);
    m_okTemp =
        Place(Named(new QPushButton(QStringLiteral("Lancer le tracé"), p), "OKTemp"), 64, 208, 121, 25);
    m_quitTemp = Place(Named(new QPushButton(QStringLiteral("Annuler"), p), "QuitTemp"), 368, 208, 75, 25);
    PlaceLabel(p, QStringLiteral("Courbes A Tracer"), 8, 48, 83, 13, m_formulesTemp);
    PlaceLabel(p, QStringLiteral("Type de reponse"), 12, 116, 80, 13, m_typeTraceTemp);
    PlaceLabel(p, QStringLiteral("Durée du tracé"), 12, 148, 71, 13, m_dureeTemp);
    connect(m_okTemp, &QPushButton::clicked, this, &TQOR::onDrawTimeCurves);
    connect(m_quitTemp, &QPushButton::clicked, this, &TQOR::onCancelPanel);
}

void TQOR::initPrg() {
    fillPanels();
    InitTransferTable();
    m_edNbPointsFreq->setText(QString::number(gFrequencyResults.pointCount));
    updateMemoryLabel();
    m_typeTraceFreq->setCurrentIndex(0);
    m_typeTraceTemp->setCurrentIndex(1);
}

// The three panels fill the client area.
void TQOR::fillPanels() {
    const QRect area = m_client->rect();
    for (QFrame* panel : {m_panelSaisie, m_panelFreq, m_panelTemp}) panel->setGeometry(area);
}

bool TQOR::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_client && event->type() == QEvent::Resize) {
        fillPanels();
    } else if (watched == m_panelSaisie && event->type() == QEvent::Resize) {
        layoutEntryPanel();
    } else if (watched == m_listCoeffsTransfert && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            onEditTransferLine();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TQOR::layoutEntryPanel() {
    EntryPanelMetrics metrics;
    metrics.clientWidth = m_panelSaisie->width();
    metrics.clientHeight = m_panelSaisie->height();
    metrics.label9Height = m_label9->sizeHint().height();
    metrics.label6Width = m_label6->sizeHint().width();
    metrics.label6Height = m_label6->sizeHint().height();
    metrics.buttonWidth = std::max(DeleteButtonWidth, m_okSupprimeTransfert->sizeHint().width());
    metrics.buttonHeight = DeleteButtonHeight;
    metrics.comboFixedHeight = m_boxTransfert->sizeHint().height();
    const EntryPanelLayout l = PanelSaisieResize(metrics);
    const auto apply = [](QWidget* w, const PanelRect& r) {
        w->setGeometry(r.left, r.top, r.width, r.height);
    };
    apply(m_gestionTransfert, l.group);
    apply(m_label9, l.label9);
    PanelRect combo = l.nameCombo;
    combo.height = metrics.comboFixedHeight;
    apply(m_boxTransfert, combo);
    apply(m_listCoeffsTransfert, l.list);
    apply(m_okSupprimeTransfert, l.deleteButton);
    apply(m_label6, l.label6);
    apply(m_formulesSaisie, l.memo);
}

void TQOR::updateMemoryLabel() {
    m_labelMemory->setText(ToQt(MemoryLabelText()));
    m_labelMemory->adjustSize();
    m_labelMemory->resize(std::max(63, m_labelMemory->width()), std::max(13, m_labelMemory->height()));
    m_labelMemory->show();
}

// CacheTout: no panel is shown, only the menu and the memory label.
void TQOR::hideAllPanels() {
    gPlotWindow.PlotMode = PlotModeNone;
    for (QFrame* panel : {m_panelSaisie, m_panelFreq, m_panelTemp}) panel->hide();
    updateMemoryLabel();
}

void TQOR::showPanel(QFrame* panel) {
    panel->setGeometry(m_client->rect());
    panel->show();
    panel->raise();
}

void TQOR::onShowFrequencyPanel() {
    FreeAll();
    hideAllPanels();
    showPanel(m_panelFreq);
    m_formulesFreq->setFocus();
}

void TQOR::onShowTimePanel() {
    FreeAll();
    hideAllPanels();
    showPanel(m_panelTemp);
    m_formulesTemp->setFocus();
}

void TQOR::onShowEntryPanel() {
    hideAllPanels();
    showPanel(m_panelSaisie);
    refreshTransferBox();
    m_formulesSaisie->setFocus();
}

void TQOR::onCancelPanel() {
    hideAllPanels();
    FreeAll();
    // The label shows what is still allocated once the buffers are given back.
    updateMemoryLabel();
}

void TQOR::onShowPolePlacement() {
    for (QFrame* panel : {m_panelSaisie, m_panelFreq, m_panelTemp}) panel->hide();
    if (m_forms.formCalculs != nullptr) m_forms.formCalculs->ShowModal();
    updateMemoryLabel();
}

void TQOR::onShowAnalysis() {
    if (m_analysis == nullptr) {
        m_analysis = new TFormAnalyse(this);
        m_analysis->setFont(font());
    }
    m_analysis->ShowModal(m_boxTransfert->currentText());
}

void TQOR::onChooseFont() {
    const std::optional<QFont> chosen = m_dialogs.ChooseFont(this, font());
    if (!chosen) return;
    setFont(*chosen);
    for (QWidget* window : std::initializer_list<QWidget*>{m_forms.formCalculs, m_forms.formDisCont,
                                                           m_forms.ficheGraphiques, m_analysis}) {
        if (window != nullptr) window->setFont(*chosen);
    }
    if (m_panelSaisie->isVisibleTo(this)) layoutEntryPanel();
}

void TQOR::onRunScript() {
    (void)OKSaisieClick(MemoLines(*m_formulesSaisie));
    refreshTransferBox();
}

// MetAJourBoxTransfert: the combo refilled, the group shown or hidden, the description.
void TQOR::refreshTransferBox() {
    const InspectorState state =
        MetAJourBoxTransfert(FromQt(m_boxTransfert->currentText()), m_listCoeffsTransfert->currentRow() + 1,
                             m_panelSaisie->isVisibleTo(this));
    {
        const QSignalBlocker blocker(m_boxTransfert);
        m_boxTransfert->clear();
        for (const std::string& name : state.combo.items) m_boxTransfert->addItem(ToQt(name));
        m_boxTransfert->setCurrentIndex(state.combo.selected);
        m_boxTransfert->setEditText(ToQt(state.combo.text));
    }
    m_gestionTransfert->setVisible(state.groupVisible);
    showTransferView(state.view);
}

void TQOR::showTransferView(const TransferView& view) {
    m_listCoeffsTransfert->clear();
    for (const std::string& line : view.lines) {
        auto* item = new QListWidgetItem(ToQt(line), m_listCoeffsTransfert);
        item->setSizeHint(QSize(0, ListItemHeight));
    }
    m_listCoeffsTransfert->setCurrentRow(view.selectedLine - 1);
    m_okSupprimeTransfert->setEnabled(view.deleteEnabled);
}

void TQOR::onTransferNameChanged() {
    showTransferView(MetAJourBoutonsForTransfert(FromQt(m_boxTransfert->currentText()),
                                                 m_listCoeffsTransfert->currentRow() + 1));
}

void TQOR::onEditTransferLine() {
    const QString name = m_boxTransfert->currentText();
    InspectorEditOutcome outcome = ListCoeffsTransfertDblClick(
        m_listCoeffsTransfert->currentRow() + 1, FromQt(name), m_forms.formDisCont->Conversion());
    showTransferView(outcome.view);
    if (outcome.openConversion) {
        m_forms.formDisCont->ShowModal();
        onTransferNameChanged();
    }
}

void TQOR::onDeleteTransfer() {
    OKSupprimeTransfertClick(FromQt(m_boxTransfert->currentText()));
    refreshTransferBox();
}

void TQOR::onOpenConfiguration() {
    const FileRequest request{QStringLiteral("Ouvrir"), FromNativePath(gConfigFiles.defaultDirectory),
                              FromNativePath(gConfigFiles.currentFileName), ConfigurationFilter,
                              ToQt(gConfigFiles.defaultExtension)};
    const std::optional<QString> chosen = m_dialogs.OpenFileName(this, request);
    if (!chosen) return;
    (void)Ouvrir1Click(NativePath(*chosen));
    gConfigFiles.defaultDirectory = NativePath(FolderOf(*chosen));
    hideAllPanels();
    refreshTransferBox();
}

void TQOR::onSaveConfiguration() {
    const FileRequest request{QStringLiteral("Enregistrer la configuration"),
                              FromNativePath(gConfigFiles.defaultDirectory),
                              FromNativePath(gConfigFiles.currentFileName), ConfigurationFilter,
                              ToQt(gConfigFiles.defaultExtension)};
    const std::optional<QString> chosen = m_dialogs.SaveFileName(this, request);
    if (!chosen) return;
    (void)Fermer1Click(NativePath(*chosen));
    gConfigFiles.defaultDirectory = NativePath(FolderOf(*chosen));
}

void TQOR::OpenAtStart(const QString& path) {
    (void)OpenNamedConfigFile(NativePath(path));
    gConfigFiles.defaultDirectory = NativePath(FolderOf(path));
    hideAllPanels();
    refreshTransferBox();
}

void TQOR::onDrawFrequencyCurves() {
    FrequencyRequest request;
    request.lines = MemoLines(*m_formulesFreq);
    request.typeIndex = ChosenItem(*m_typeTraceFreq);
    request.w0Text = FromQt(m_w0Freq->text());
    request.w1Text = FromQt(m_w1Freq->text());
    request.pointsText = FromQt(m_edNbPointsFreq->text());
    const FrequencyOutcome outcome = OkFreqClick(request);
    m_w0Freq->setText(ToQt(outcome.w0Text));
    m_w1Freq->setText(ToQt(outcome.w1Text));
    m_edNbPointsFreq->setText(ToQt(outcome.pointsText));
    showPlotWindow(outcome);
}

void TQOR::onDrawTimeCurves() {
    TimeRequest request;
    request.lines = MemoLines(*m_formulesTemp);
    request.typeIndex = ChosenItem(*m_typeTraceTemp);
    request.durationText = FromQt(m_dureeTemp->text());
    const TimeOutcome outcome = OKTempClick(request);
    m_dureeTemp->setText(ToQt(outcome.durationText));
    showPlotWindow(outcome);
}

template <class Outcome>
void TQOR::showPlotWindow(const Outcome& outcome) {
    if (!outcome.message.empty()) {  // the message box was shown; the panel stays for a correction
        updateMemoryLabel();
        return;
    }
    hideAllPanels();
    BeginPlotWindow(outcome);
    updateMemoryLabel();
    if (m_forms.ficheGraphiques != nullptr) m_forms.ficheGraphiques->ShowModal();
    EndPlotWindow();
    updateMemoryLabel();
}

}  // namespace qor::ui
