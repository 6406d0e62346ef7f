// app/EntryPanel.cpp — the entry panel's layout.
#include "app/EntryPanel.h"

#include <algorithm>

namespace qor {

// Computes the panel's rectangles by integer arithmetic alone, from the client size and the
// controls' own sizes. Vertical places come first, then horizontal ones. The delete button is
// placed from the group's bottom before the name combo and the list, because both take their
// heights from its top. The optional run button comes last, since it needs the finished memo and
// delete button and then shortens the memo.
EntryPanelLayout PanelSaisieResize(const EntryPanelMetrics& m) {
    EntryPanelLayout l;
    const int w = m.clientWidth;
    const int h = m.clientHeight;

    l.group.top = 0;
    l.group.height = h - 5;
    l.groupTitle.top = 0;
    l.groupTitle.height = m.groupTitleHeight;
    l.nameCombo.top = l.groupTitle.top + l.groupTitle.height + 2;
    l.deleteButton.height = m.buttonHeight;
    l.deleteButton.width = m.buttonWidth;
    l.deleteButton.top = l.group.height - l.deleteButton.height - 2;
    // With a client height of 300 and the default sizes, the button's top is 268, so this height
    // is (268 - 0 - 2) / 3 = 88.
    l.nameCombo.height = (l.deleteButton.top - l.groupTitle.top - 2) / 3;
    // The list must follow the height the combo really takes: with 21 fixed, its top is 15 + 21 +
    // 2 = 38, not 105.
    const int comboHeight = m.comboFixedHeight > 0 ? m.comboFixedHeight : l.nameCombo.height;
    l.list.top = l.nameCombo.top + comboHeight + 2;
    l.list.height = l.deleteButton.top - l.list.top - 2;
    l.formulaTitle.top = l.group.top;
    l.formulaTitle.width = m.formulaTitleWidth;
    l.formulaTitle.height = m.formulaTitleHeight;
    l.memo.top = l.formulaTitle.height + l.formulaTitle.top + 2;
    l.memo.height = h - l.memo.top - 2;

    l.group.left = 0;
    l.group.width = w / 2;
    l.groupTitle.left = 0;
    l.groupTitle.width = l.group.width;
    l.list.left = 0;
    l.list.width = l.group.width;
    l.nameCombo.left = 0;
    l.nameCombo.width = l.group.width;
    l.deleteButton.left = (l.group.width - l.deleteButton.width) / 2;
    l.memo.left = l.group.left + l.group.width + 2;
    l.memo.width = w - l.memo.left - 2;
    l.formulaTitle.left = (l.memo.width - l.formulaTitle.width) / 2 + l.memo.left;

    if (m.runButtonHeight > 0) {
        l.runButton.width = std::min(m.runButtonWidth, l.memo.width);
        l.runButton.height = m.runButtonHeight;
        l.runButton.top = l.group.top + l.deleteButton.top;
        l.runButton.left = l.memo.left + (l.memo.width - l.runButton.width) / 2;
        l.memo.height = l.runButton.top - l.memo.top - 2;
    }
    return l;
}

}  // namespace qor
