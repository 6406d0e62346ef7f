// ui/Fich_Calculs.h — TFormCalculs, the pole placement window.
#pragma once

#include <QDialog>

namespace qor::ui {

class TFormCalculs : public QDialog {
    Q_OBJECT
public:
    explicit TFormCalculs(QWidget* parent = nullptr);
};

}  // namespace qor::ui
