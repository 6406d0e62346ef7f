// ui/FicheAnalyse.h — TFormAnalyse, the analysis of a transfer: a formula, the "Analyser" button
// and the report (poles and zeros, stability, margins, step figures).
#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qor::ui {

class TFormAnalyse : public QDialog {
    Q_OBJECT
public:
    explicit TFormAnalyse(QWidget* parent = nullptr);

    // Shows the dialog modally with `formula` in its edit (the inspector's current name).
    int ShowModal(const QString& formula);

    [[nodiscard]] QLineEdit* EditFormule() const { return m_editFormule; }
    [[nodiscard]] QPushButton* ButtAnalyser() const { return m_buttAnalyser; }
    [[nodiscard]] QPlainTextEdit* MemoRapport() const { return m_memoRapport; }

public slots:
    void onAnalyse();

private:
    QLineEdit* m_editFormule = nullptr;
    QPushButton* m_buttAnalyser = nullptr;
    QPlainTextEdit* m_memoRapport = nullptr;
};

}  // namespace qor::ui
