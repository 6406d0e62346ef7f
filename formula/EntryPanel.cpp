// formula/EntryPanel.cpp — the entry panel's layout.
#include "formula/EntryPanel.h"

namespace qor {

// Works out the vertical positions first, then the horizontal ones, each from fields already set,
// so the order of the assignments matters. With a client height of 305, label9 at 13 and a button
// height of 25, the group is 300 high, the button starts at 273 and the combo at 15.
EntryPanelLayout PanelSaisieResize(const EntryPanelMetrics& m) {
    EntryPanelLayout l;
    const int w = m.clientWidth;
    const int h = m.clientHeight;

    l.group.top = 0;
    l.group.height = h - 5;
    l.label9.top = 0;
    l.label9.height = m.label9Height;
    l.nameCombo.top = l.label9.top + l.label9.height + 2;
    l.deleteButton.height = m.buttonHeight;
    l.deleteButton.width = m.buttonWidth;
    l.deleteButton.top = l.group.height - l.deleteButton.height - 2;
    l.nameCombo.height = (l.deleteButton.top - l.label9.top - 2) / 3;
    // The list starts below the fixed combo height when one is given, while nameCombo.height keeps
    // the computed third.
    const int comboHeight = m.comboFixedHeight > 0 ? m.comboFixedHeight : l.nameCombo.height;
    l.list.top = l.nameCombo.top + comboHeight + 2;
    l.list.height = l.deleteButton.top - l.list.top - 2;
    l.label6.top = l.group.top;
    l.label6.width = m.label6Width;
    l.label6.height = m.label6Height;
    l.memo.top = l.label6.height + l.label6.top + 2;
    l.memo.height = h - l.memo.top - 2;

    l.group.left = 0;
    l.group.width = w / 2;
    l.label9.left = 0;
    l.label9.width = l.group.width;
    l.list.left = 0;
    l.list.width = l.group.width;
    l.nameCombo.left = 0;
    l.nameCombo.width = l.group.width;
    l.deleteButton.left = (l.group.width - l.deleteButton.width) / 2;
    l.memo.left = l.group.left + l.group.width + 2;
    l.memo.width = w - l.memo.left - 2;
    // Centres the label over the memo: for a client width of 400 the memo is 196 wide from 202, so
    // a label 50 wide starts at 275.
    l.label6.left = (l.memo.width - l.label6.width) / 2 + l.memo.left;
    return l;
}

}  // namespace qor
