// ui/Fich_Calculs.cpp — the pole placement window.
#include "ui/Fich_Calculs.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/PolePlacementWindow.h"
#include "ui/QtText.h"
#include "ui/Widgets.h"

namespace qor::ui {

namespace {

// Shows a design script and a result script in two editors and runs one command over both. The
// constructor fills the editors with their initial scripts; the action, reached by its shortcuts
// or from either editor's menu, leads to onPlacePoles, which reads both texts and passes them to
// the library. The scripts live only in the editors, so what the user typed is still there when
// the same dialog is shown again. Lines are not wrapped, so each script line stays one line on
// screen.
QPlainTextEdit* NewScriptEditor(QWidget* parent, const char* name, const std::vector<std::string>& lines) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    KeepTabsOut(memo);
    SetMemoLines(*memo, lines);
    return memo;
}

}  // namespace

TFormCalculs::TFormCalculs(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormCalculs"));
    setWindowTitle(ToQt(PlacementCaption));

    m_label1 = new QLabel(ToQt(PlacementDesignLabel), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_memoPlacement = NewScriptEditor(this, "MemoPlacementDePoles", InitialDesignScript());
    m_label1->setBuddy(m_memoPlacement);
    m_label2 = new QLabel(ToQt(PlacementResultLabel), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_memoResultats = NewScriptEditor(this, "MemoResultats", InitialResultScript());
    m_label2->setBuddy(m_memoResultats);

    m_placeAction = new QAction(ToQt(PlacementMenuCaption), this);
    m_placeAction->setObjectName(QStringLiteral("DeterminerCRRfSSfparplacementdepoles1"));
    // Key_Enter is the keypad's key and Key_Return the main keyboard's; Qt treats them as
    // different keys, so both are listed.
    m_placeAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Enter), QKeySequence(Qt::CTRL | Qt::Key_Return)});
    m_placeAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_placeAction, &QAction::triggered, this, &TFormCalculs::onPlacePoles);
    // A shortcut works only for an action added to a widget. Adding it to the dialog, with the
    // window context, makes it act wherever the focus is in the dialog.
    addAction(m_placeAction);
    m_popupMenu1 = new QMenu(this);
    m_popupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    m_popupMenu1->addAction(m_placeAction);
    // The lambda captures its memo by value, so the shared menu opens over the editor that was
    // clicked.
    for (QPlainTextEdit* memo : {m_memoPlacement, m_memoResultats}) {
        memo->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(memo, &QWidget::customContextMenuRequested, this,
                [this, memo](const QPoint& pos) { m_popupMenu1->popup(memo->viewport()->mapToGlobal(pos)); });
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label1);
    // The stretches of 3 and 1 share out the height: of 400 pixels for the editors, about 300 go
    // to the design.
    layout->addWidget(m_memoPlacement, 3);
    layout->addWidget(m_label2);
    layout->addWidget(m_memoResultats, 1);
    resize(520, 420);
    m_memoPlacement->setFocus();
}

// Focus is set again because a dialog shown a second time could otherwise start in the editor used
// last.
int TFormCalculs::ShowModal() {
    m_memoPlacement->setFocus();
    return exec();
}

// Both texts are read at the moment of the command, so it works on the latest edits. Its result is
// dropped and the editors are left as they are.
void TFormCalculs::onPlacePoles() {
    const PlacementScripts scripts{MemoLines(*m_memoPlacement), MemoLines(*m_memoResultats)};
    (void)DeterminerCRRfSSfparplacementdepoles1Click(scripts);
}

}  // namespace qor::ui
