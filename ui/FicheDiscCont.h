// ui/FicheDiscCont.h — TFormDisCont, the modal dialog that converts one stored transfer between
// continuous and discrete time.
#pragma once

#include <QDialog>

#include "app/ConversionDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qor::ui {

class TFormDisCont : public QDialog {
    Q_OBJECT
public:
    explicit TFormDisCont(QWidget* parent = nullptr);

    // Shows the dialog modally on the slot, choices and preselected text the inspector prepared,
    // once its title and period are set; closes at once (returning Rejected) when the slot's
    // kind is unknown, after its message.
    int ShowModal(const ConversionDialog& prepared);

private slots:
    void onApplyConversion();

private:
    ConversionDialog m_conversion;
    QLabel* m_label1 = nullptr;
    QComboBox* m_boxDisCont = nullptr;
    QLabel* m_label2 = nullptr;
    QLineEdit* m_editTEch = nullptr;
    QLabel* m_pulsationLabel = nullptr;
    QLineEdit* m_pulsationEdit = nullptr;
    QPushButton* m_buttAppliqueTransform = nullptr;
    QPushButton* m_buttNoTransform = nullptr;
};

}  // namespace qor::ui
