// ui/Widgets.h — the small builders the windows share: a control named for tests and screen
// readers, placed at its design position, and the memo and combo settings of every panel.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace qor::ui {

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
QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
                   int height, QWidget* buddy);

// A text editor without line wrapping, with both scroll bars always shown when asked. Tab and
// Shift+Tab (with Ctrl too) move the focus on instead of typing a tab (KeepTabsOut).
QPlainTextEdit* NewMemo(QWidget* parent, const char* name, bool bothScrollBars);

// Tab, Shift+Tab, Ctrl+Tab and Ctrl+Shift+Tab move the focus out of `editor`; none types a tab.
void KeepTabsOut(QPlainTextEdit* editor);

// An editable combo that never inserts what is typed and never completes it: its text is
// exactly what was typed or chosen. It holds `items`.
QComboBox* NewCombo(QWidget* parent, const char* name, const std::vector<std::string>& items);

// Return and Enter (keypad) on `widget` run `action`, once, and go no further.
void OnReturn(QWidget* widget, std::function<void()> action);

// Return and Enter on the focused `button` click it, as Space does (outside a dialog a button
// has no default behaviour for them).
void ClickOnReturn(QPushButton* button);

// Ctrl+Entrée (keypad or main keyboard) in `editor` runs `action`'s command; the action is the
// editor's, so the shortcut works while the editor has the focus.
void AddRunShortcut(QPlainTextEdit* editor, QAction* action);

// The item of an editable combo whose text stands in its box; -1 when the text was typed and
// matches no item.
[[nodiscard]] int ChosenItem(const QComboBox& combo);

}  // namespace qor::ui
