// ui/Fich_Calculs.cpp — the pole placement window.
#include "ui/Fich_Calculs.h"

namespace qor::ui {

TFormCalculs::TFormCalculs(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormCalculs"));
    setWindowTitle(QStringLiteral("Placement de poles"));
}

}  // namespace qor::ui
