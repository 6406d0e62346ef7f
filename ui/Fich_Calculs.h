// ui/Fich_Calculs.h — TFormCalculs, the pole placement window: the design and result scripts and
// their one command.
#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;

namespace qor::ui {

class TFormCalculs : public QDialog {
    Q_OBJECT
public:
    explicit TFormCalculs(QWidget* parent = nullptr);

    int ShowModal();

public slots:
    void onPlacePoles();

private:
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    QPlainTextEdit* m_memoPlacement = nullptr;
    QPlainTextEdit* m_memoResultats = nullptr;
    QAction* m_placeAction = nullptr;
    QMenu* m_popupMenu1 = nullptr;
};

}  // namespace qor::ui
