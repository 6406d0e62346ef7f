// ui/FicheDiscCont.h — TFormDisCont, the modal dialog that converts one stored transfer between
// continuous and discrete time.
#pragma once

#include <QDialog>

#include "formula/Conversion.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qor::ui {

class TFormDisCont : public QDialog {
    Q_OBJECT
public:
    explicit TFormDisCont(QWidget* parent = nullptr);

    // The slot, choices and preselected text the inspector prepared before showing the dialog.
    [[nodiscard]] ConversionDialog& Conversion() { return m_conversion; }

    // Shows the dialog modally on the prepared slot, once its title and period are set; closes
    // at once (returning Rejected) when the slot's kind is unknown, after its message.
    int ShowModal();

    QComboBox* BoxDisCont() const { return m_boxDisCont; }
    QLineEdit* EditTEch() const { return m_editTEch; }
    QPushButton* ButtAppliqueTransform() const { return m_buttAppliqueTransform; }
    QPushButton* ButtNoTransform() const { return m_buttNoTransform; }

private slots:
    void onApplyConversion();

private:
    ConversionDialog m_conversion;
    QLabel* m_label1 = nullptr;
    QComboBox* m_boxDisCont = nullptr;
    QLabel* m_label2 = nullptr;
    QLineEdit* m_editTEch = nullptr;
    QPushButton* m_buttAppliqueTransform = nullptr;
    QPushButton* m_buttNoTransform = nullptr;
};

}  // namespace qor::ui
