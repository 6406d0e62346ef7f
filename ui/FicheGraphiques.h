// ui/FicheGraphiques.h — TFicheGraphiques, the modal plot window.
#pragma once

#include <QDialog>

namespace qor::ui {

class TFicheGraphiques : public QDialog {
    Q_OBJECT
public:
    explicit TFicheGraphiques(QWidget* parent = nullptr);
};

}  // namespace qor::ui
