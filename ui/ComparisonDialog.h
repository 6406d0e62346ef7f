// ui/ComparisonDialog.h — "Comparer les discrétisations": a continuous formula, the period, the
// pulsation and the methods, "Comparer", the table of poles and coefficients of
// app/ComparisonWindow, and its Bode and step views in the plot window.
#pragma once

#include <array>

#include <QDialog>

#include "app/ComparisonWindow.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace qor::ui {

class TFicheGraphiques;

class ComparisonDialog : public QDialog {
    Q_OBJECT
public:
    ComparisonDialog(TFicheGraphiques* plotWindow, QWidget* parent = nullptr);

    // Shows the dialog modally, its formula the inspector's current name.
    int ShowModal(const QString& inspectorName);

public slots:
    // "Comparer": the methods applied, their poles and coefficients listed.
    void onCompare();
    // The plot window over the Bode diagram, or the step responses, of the last comparison.
    void onShowBode();
    void onShowSteps();

private:
    ComparisonWindow m_window;
    TFicheGraphiques* m_plotWindow = nullptr;
    QLineEdit* m_formulaEdit = nullptr;
    QLineEdit* m_periodEdit = nullptr;
    QLineEdit* m_pulsationEdit = nullptr;
    std::array<QCheckBox*, ComparedMethods.size()> m_methodChecks{};
    QTableWidget* m_polesTable = nullptr;
    QPlainTextEdit* m_reportText = nullptr;
    QPushButton* m_bodeButton = nullptr;
    QPushButton* m_stepButton = nullptr;
};

}  // namespace qor::ui
