// ui/EntryPanelWidget.cpp — the entry panel's widgets over app/EntryPanel and app/Inspector.
#include "ui/EntryPanelWidget.h"

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/EntryPanel.h"
#include "app/Inspector.h"
#include "ui/QtText.h"
#include "ui/Widgets.h"

namespace qor::ui {
namespace {

// Lets the user enter transfers as a script and inspect, edit or delete the stored ones, with the
// widgets kept in step with the library's table. Running the script and deleting a transfer follow
// one path: the library command, then RefreshTransferBox, then tableChanged. The combo's text is
// the key given to the library, and the view that comes back fills the list through
// showTransferView. The library counts lines from 1 and Qt counts rows from 0, so one is added on
// the way in and taken off on the way out.
constexpr int ListItemHeight = 13;
constexpr int DeleteButtonWidth = 137;
constexpr int DeleteButtonHeight = 25;

void Apply(QWidget* widget, const PanelRect& r) {
    widget->setGeometry(r.left, r.top, r.width, r.height);
}

}  // namespace

// The group box and the panel itself both start hidden. RefreshTransferBox later decides on the
// group, but nothing in this class shows the panel: its owner does.
EntryPanelWidget::EntryPanelWidget(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("PanelSaisie"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);

    m_gestionTransfert = Named(new QGroupBox(this), "GestionTransfert");
    m_gestionTransfert->setAccessibleName(QStringLiteral("Gestion des Transferts"));
    m_groupTitle = Named(new QLabel(QStringLiteral("Gestion des Transferts"), m_gestionTransfert), "Label9");
    m_groupTitle->setIndent(3);
    m_boxTransfert = NewCombo(m_gestionTransfert, "BoxTransfert", {});
    m_groupTitle->setBuddy(m_boxTransfert);
    m_listCoeffsTransfert = Named(new QListWidget(m_gestionTransfert), "ListCoeffsTransfert");
    m_listCoeffsTransfert->setAccessibleName(QStringLiteral("Description du transfert"));
    m_listCoeffsTransfert->setUniformItemSizes(true);
    // The list's key presses pass through eventFilter first, which lets Return open a line without
    // subclassing the list.
    m_listCoeffsTransfert->installEventFilter(this);
    m_okSupprimeTransfert =
        Named(new QPushButton(QStringLiteral("Su&pprimer ce Transfert"), m_gestionTransfert),
              "OKSupprimeTransfert");
    ClickOnReturn(m_okSupprimeTransfert);
    m_gestionTransfert->hide();

    m_formulaTitle = Named(new QLabel(QStringLiteral("Formule(s) de Saisie"), this), "Label6");
    m_formulesSaisie = NewMemo(this, "FormulesSaisie", true);
    m_formulaTitle->setBuddy(m_formulesSaisie);
    SetMemoLines(*m_formulesSaisie, DefaultScript());

    // The script runs from the memo's menu, from Ctrl+Entrée in the memo (keypad or main
    // keyboard; the menu shows the first) and from the button under it.
    m_popupMenu1 = Named(new QMenu(m_formulesSaisie), "PopupMenu1");
    QAction* execute = m_popupMenu1->addAction(QStringLiteral("Executer les instructions"));
    execute->setObjectName(QStringLiteral("executeAction"));
    AddRunShortcut(m_formulesSaisie, execute);
    m_runButton = Named(new QPushButton(QStringLiteral("&Exécuter (Ctrl+Entrée)"), this), "runButton");
    m_runButton->setToolTip(QStringLiteral("Executer les instructions"));
    ClickOnReturn(m_runButton);
    connect(m_runButton, &QPushButton::clicked, this, &EntryPanelWidget::onRunScript);
    // This policy replaces the memo's standard edit menu with the signal connected below.
    m_formulesSaisie->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_formulesSaisie, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A scroll area reports the position in its viewport's coordinates, so it is mapped from
        // the viewport and not from the memo, whose frame would shift the menu.
        m_popupMenu1->exec(m_formulesSaisie->viewport()->mapToGlobal(pos));
    });
    connect(execute, &QAction::triggered, this, &EntryPanelWidget::onRunScript);
    // This signal fires for a chosen item and for edited text alike, so the description follows
    // every change of the name.
    connect(m_boxTransfert, &QComboBox::currentTextChanged, this, &EntryPanelWidget::onTransferNameChanged);
    connect(m_listCoeffsTransfert, &QListWidget::itemDoubleClicked, this,
            &EntryPanelWidget::onEditTransferLine);
    connect(m_okSupprimeTransfert, &QPushButton::clicked, this, &EntryPanelWidget::onDeleteTransfer);
    hide();
}

// Return and the keypad's Enter do in the list what a double click does. Returning true keeps the
// key from the list; all other events go on to the base class.
bool EntryPanelWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_listCoeffsTransfert && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            onEditTransferLine();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// PanelSaisieResize, on every resize of the panel.
void EntryPanelWidget::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    LayOut();
}

// Measures the titles, combo and buttons, lets PanelSaisieResize compute the rectangles and
// applies them. The size hints are read afresh on each call, which is how a new font takes effect.
// Rectangles of the group's children are relative to the group box, the others to the panel.
void EntryPanelWidget::LayOut() {
    EntryPanelMetrics metrics;
    metrics.clientWidth = width();
    metrics.clientHeight = height();
    metrics.groupTitleHeight = m_groupTitle->sizeHint().height();
    metrics.formulaTitleWidth = m_formulaTitle->sizeHint().width();
    metrics.formulaTitleHeight = m_formulaTitle->sizeHint().height();
    // The constant is a floor: a hint of 120 gives 137, a hint of 150 gives 150, so a larger font
    // does not cut the caption.
    metrics.buttonWidth = std::max(DeleteButtonWidth, m_okSupprimeTransfert->sizeHint().width());
    metrics.buttonHeight = DeleteButtonHeight;
    metrics.comboFixedHeight = m_boxTransfert->sizeHint().height();
    metrics.runButtonWidth = m_runButton->sizeHint().width() + 16;
    metrics.runButtonHeight = std::max(DeleteButtonHeight, m_runButton->sizeHint().height());
    const EntryPanelLayout l = PanelSaisieResize(metrics);
    Apply(m_gestionTransfert, l.group);
    Apply(m_groupTitle, l.groupTitle);
    PanelRect combo = l.nameCombo;
    // The combo keeps its own preferred height whatever height the computed rectangle has.
    combo.height = metrics.comboFixedHeight;
    Apply(m_boxTransfert, combo);
    Apply(m_listCoeffsTransfert, l.list);
    Apply(m_okSupprimeTransfert, l.deleteButton);
    Apply(m_formulaTitle, l.formulaTitle);
    Apply(m_formulesSaisie, l.memo);
    Apply(m_runButton, l.runButton);
}

void EntryPanelWidget::FocusFormulas() {
    m_formulesSaisie->setFocus();
}

QString EntryPanelWidget::InspectorName() const {
    return m_boxTransfert->currentText();
}

// The command's result is dropped, so the refresh and the signal follow whether or not the script
// succeeded.
void EntryPanelWidget::onRunScript() {
    (void)OKSaisieClick(MemoLines(*m_formulesSaisie));
    RefreshTransferBox();
    emit tableChanged();
}

void EntryPanelWidget::RefreshTransferBox() {
    const InspectorState state =
        MetAJourBoxTransfert(FromQt(m_boxTransfert->currentText()), m_listCoeffsTransfert->currentRow() + 1,
                             isVisibleTo(window()));
    {
        // Clearing, adding and selecting would each emit currentTextChanged and run
        // onTransferNameChanged on a half-filled combo. The block ends with this scope, and the
        // view is then shown once, explicitly.
        const QSignalBlocker blocker(m_boxTransfert);
        m_boxTransfert->clear();
        for (const std::string& name : state.combo.items) m_boxTransfert->addItem(ToQt(name));
        m_boxTransfert->setCurrentIndex(state.combo.selected);
        // This comes after setCurrentIndex, which writes the selected item's text into the edit
        // field and would overwrite it.
        m_boxTransfert->setEditText(ToQt(state.combo.text));
    }
    m_gestionTransfert->setVisible(state.groupVisible);
    showTransferView(state.view);
}

void EntryPanelWidget::showTransferView(const TransferView& view) {
    m_listCoeffsTransfert->clear();
    for (const std::string& line : view.lines) {
        // Constructing the item with the list as its parent also appends it, so there is no
        // addItem call.
        auto* item = new QListWidgetItem(ToQt(line), m_listCoeffsTransfert);
        item->setSizeHint(QSize(0, ListItemHeight));
    }
    m_listCoeffsTransfert->setCurrentRow(view.selectedLine - 1);
    m_okSupprimeTransfert->setEnabled(view.deleteEnabled);
}

void EntryPanelWidget::onTransferNameChanged() {
    showTransferView(MetAJourBoutonsForTransfert(FromQt(m_boxTransfert->currentText()),
                                                 m_listCoeffsTransfert->currentRow() + 1));
}

// Serves the double click and the Return key, so it reads the current row instead of taking the
// clicked item. The returned view is shown first, and a conversion is requested only when the
// outcome carries one.
void EntryPanelWidget::onEditTransferLine() {
    const InspectorEditOutcome outcome = ListCoeffsTransfertDblClick(m_listCoeffsTransfert->currentRow() + 1,
                                                                     FromQt(m_boxTransfert->currentText()));
    showTransferView(outcome.view);
    if (outcome.conversion) {
        emit conversionRequested(*outcome.conversion);
        // With a direct connection, emit returns once the receiver's modal dialog has closed, so
        // this describes the transfer as the dialog left it.
        onTransferNameChanged();
    }
}

// The name must be read before RefreshTransferBox, which may put another one in the combo.
void EntryPanelWidget::onDeleteTransfer() {
    OKSupprimeTransfertClick(FromQt(m_boxTransfert->currentText()));
    RefreshTransferBox();
    emit tableChanged();
}

}  // namespace qor::ui
