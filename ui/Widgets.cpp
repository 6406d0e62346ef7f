// ui/Widgets.cpp — the shared control builders.
#include "ui/Widgets.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QKeyEvent>

#include "ui/QtText.h"

namespace qor::ui {

// Builds and places controls and settles which of them gets the Tab and Return keys. Keys are
// handled by two event filters, each a child of the widget it watches and so deleted with it; a
// filter that returns true stops the key there. NewMemo relies on KeepTabsOut, and ClickOnReturn
// on OnReturn.
QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
                   int height, QWidget* buddy) {
    constexpr int Gap = 4;
    auto* label = Named(new QLabel(text, parent), name);
    const QSize hint = label->sizeHint();
    QRect place(left, top, std::max(width, hint.width()), std::max(height, hint.height()));
    // The buddy is read without a null test and must already have its final geometry.
    const QRect control = buddy->geometry();
    const bool beside = place.top() <= control.bottom() && control.top() <= place.bottom();
    if (beside && place.left() < control.left() && place.right() + Gap >= control.left()) {
        // Ends the label 4 pixels before the control. With left 10, a needed width of 70 and the
        // control at 80, the right edge is 79 and 79 + 4 passes 80, so the label moves to 80 - 4 -
        // 70 = 6. It stops at 0 when there is too little room.
        place.moveLeft(std::max(0, control.left() - Gap - place.width()));
    }
    label->setGeometry(place);
    label->setBuddy(buddy);
    return label;
}

namespace {

// Ctrl+Tab reaches the editor as a key press that would type a tab; it is sent on as a plain Tab,
// which the editor hands to the focus chain.
class TabFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) ||
            !key->modifiers().testFlag(Qt::ControlModifier)) {
            return false;
        }
        QKeyEvent plain(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ControlModifier);
        // The new event passes through this filter again, but without Ctrl it is let through, so
        // there is no loop. sendEvent returns after delivery, so a local event is enough.
        QCoreApplication::sendEvent(watched, &plain);
        return true;
    }
};

// Return and Enter (without Ctrl) run the action and go no further, so that a widget that would
// also pass the key on (a line edit does, to its combo) does not run it twice.
class ReturnFilter final : public QObject {
public:
    ReturnFilter(QObject* parent, std::function<void()> action)
        : QObject(parent), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            key->modifiers().testFlag(Qt::ControlModifier)) {
            return false;
        }
        m_action();
        return true;
    }

private:
    std::function<void()> m_action;
};

}  // namespace

void KeepTabsOut(QPlainTextEdit* editor) {
    editor->setTabChangesFocus(true);
    editor->installEventFilter(new TabFilter(editor));
}

// A second call on the same widget adds a filter that runs before the first and swallows the key,
// so only the newest action runs.
void OnReturn(QWidget* widget, std::function<void()> action) {
    widget->installEventFilter(new ReturnFilter(widget, std::move(action)));
}

void ClickOnReturn(QPushButton* button) {
    OnReturn(button, [button] {
        if (button->isEnabled()) button->click();
    });
}

void AddRunShortcut(QPlainTextEdit* editor, QAction* action) {
    action->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Enter), QKeySequence(Qt::CTRL | Qt::Key_Return)});
    // The shortcut works only while the editor has focus, so several editors can use the same
    // keys.
    action->setShortcutContext(Qt::WidgetShortcut);
    editor->addAction(action);
}

QPlainTextEdit* NewMemo(QWidget* parent, const char* name, bool bothScrollBars) {
    auto* memo = Named(new QPlainTextEdit(parent), name);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    KeepTabsOut(memo);
    if (bothScrollBars) {
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    return memo;
}

QComboBox* NewCombo(QWidget* parent, const char* name, const std::vector<std::string>& items) {
    auto* combo = Named(new QComboBox(parent), name);
    combo->setEditable(true);
    // Typed text is neither added to the list nor completed to an item.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    for (const std::string& item : items) combo->addItem(ToQt(item));
    return combo;
}

int ChosenItem(const QComboBox& combo) {
    // Searches by the text shown, since typed text need not follow the current index; gives -1
    // when no item matches exactly, case included.
    return combo.findText(combo.currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

}  // namespace qor::ui
