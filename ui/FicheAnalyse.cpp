// ui/FicheAnalyse.cpp — the analysis of a transfer.
#include "ui/FicheAnalyse.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "formula/AnalyseTransfer.h"
#include "ui/QtText.h"

namespace qor::ui {

// Takes a transfer's formula and lists its analysis in a read-only report. ShowModal fills in the
// caller's formula and runs the dialog, but starts no analysis: that waits for the button, or for
// Return through the default button. onAnalyse then passes the field's text to AnalyseTransfer and
// replaces the whole report with the lines it gets back.
TFormAnalyse::TFormAnalyse(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormAnalyse"));
    setWindowTitle(QStringLiteral("Analyse d'un transfert"));

    auto* label = new QLabel(QStringLiteral("Formule"), this);
    m_editFormule = new QLineEdit(this);
    m_editFormule->setObjectName(QStringLiteral("EditFormule"));
    label->setBuddy(m_editFormule);
    m_buttAnalyser = new QPushButton(QStringLiteral("Analyser"), this);
    m_buttAnalyser->setObjectName(QStringLiteral("ButtAnalyser"));
    // As the default button it is clicked by Return in the formula field, so the field needs no
    // connection of its own.
    m_buttAnalyser->setDefault(true);
    m_memoRapport = new QPlainTextEdit(this);
    m_memoRapport->setObjectName(QStringLiteral("MemoRapport"));
    m_memoRapport->setAccessibleName(QStringLiteral("Rapport d'analyse"));
    m_memoRapport->setReadOnly(true);
    m_memoRapport->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Figures line up in a fixed-width font.
    m_memoRapport->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(m_buttAnalyser, &QPushButton::clicked, this, &TFormAnalyse::onAnalyse);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_editFormule, 1);
    row->addWidget(m_buttAnalyser);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_memoRapport, 1);
    resize(720, 460);
}

// The formula is selected so that typing replaces it. The report is not cleared, so a dialog shown
// again keeps the previous one until the next analysis.
int TFormAnalyse::ShowModal(const QString& formula) {
    m_editFormule->setText(formula);
    m_editFormule->selectAll();
    m_editFormule->setFocus();
    return exec();
}

void TFormAnalyse::onAnalyse() {
    // The text goes on exactly as typed, even when empty; accepting or refusing it is left to
    // AnalyseTransfer.
    const AnalysisOutcome outcome = AnalyseTransfer(FromQt(m_editFormule->text()));
    SetMemoLines(*m_memoRapport, outcome.lines);  // empty after a refusal, shown as a box
}

}  // namespace qor::ui
