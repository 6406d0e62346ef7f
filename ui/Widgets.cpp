// ui/Widgets.cpp — the shared control builders.
#include "ui/Widgets.h"

#include <algorithm>

#include "ui/QtText.h"

namespace qor::ui {

QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
                   int height, QWidget* buddy) {
    constexpr int Gap = 4;
    auto* label = Named(new QLabel(text, parent), name);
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
    auto* memo = Named(new QPlainTextEdit(parent), name);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    if (bothScrollBars) {
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    return memo;
}

QComboBox* NewCombo(QWidget* parent, const char* name, const std::vector<std::string>& items) {
    auto* combo = Named(new QComboBox(parent), name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& item : items) combo->addItem(ToQt(item));
    return combo;
}

int ChosenItem(const QComboBox& combo) {
    return combo.findText(combo.currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

}  // namespace qor::ui
