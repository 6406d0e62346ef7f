// ui/FicheGraphiques.cpp — the plot window.
#include "ui/FicheGraphiques.h"

namespace qor::ui {

TFicheGraphiques::TFicheGraphiques(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FicheGraphiques"));
    setWindowTitle(QStringLiteral("FicheGraphiques"));
}

}  // namespace qor::ui
