// ui/Widgets.h — the small builders the windows share: a control named for tests and screen
// readers, placed at its design position, and the memo and combo settings of every panel.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QWidget>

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

// A text editor without line wrapping, with both scroll bars always shown when asked.
QPlainTextEdit* NewMemo(QWidget* parent, const char* name, bool bothScrollBars);

// An editable combo that never inserts what is typed, holding `items`.
QComboBox* NewCombo(QWidget* parent, const char* name, const std::vector<std::string>& items);

// The item of an editable combo whose text stands in its box; -1 when the text was typed and
// matches no item.
[[nodiscard]] int ChosenItem(const QComboBox& combo);

}  // namespace qor::ui
