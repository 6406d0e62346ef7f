// ui/AnalysisDialog.h — the analysis of a transfer: a formula, the "Analyser" button and the
// report (poles and zeros, stability, margins, step figures) of app/AnalysisDialog.
#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

namespace qor::ui {

class AnalysisDialog : public QDialog {
    Q_OBJECT
public:
    explicit AnalysisDialog(QWidget* parent = nullptr);

    // Shows the dialog modally with the formula of the inspector's current name in its edit.
    int ShowModal(const QString& inspectorName);

public slots:
    void onAnalyse();

private:
    QLineEdit* m_formulaEdit = nullptr;
    QPlainTextEdit* m_reportText = nullptr;
};

}  // namespace qor::ui
