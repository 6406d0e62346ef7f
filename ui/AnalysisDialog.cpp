// ui/AnalysisDialog.cpp — the analysis of a transfer.
#include "ui/AnalysisDialog.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AnalysisDialog.h"
#include "ui/QtText.h"
#include "ui/Widgets.h"

namespace qor::ui {

// Turns a formula typed by the user into a read-only text report. ShowModal fills the edit from
// the inspector's name and runs the dialog; a click on the button, or Return through its default
// role, reaches onAnalyse, which hands the text to AnalyseFormula and puts the returned lines in
// the report. The widgets live as long as the dialog, and ShowModal leaves the report alone, so a
// dialog shown again still holds its previous text.
AnalysisDialog::AnalysisDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AnalysisDialog"));
    setWindowTitle(QStringLiteral("Analyse d'un transfert"));

    auto* label = new QLabel(QStringLiteral("Formule"), this);
    m_formulaEdit = Named(new QLineEdit(this), "formulaEdit");
    label->setBuddy(m_formulaEdit);
    auto* analyse = Named(new QPushButton(QStringLiteral("Analyser"), this), "analyseButton");
    analyse->setDefault(true);
    m_reportText = Named(new QPlainTextEdit(this), "reportText");
    m_reportText->setAccessibleName(QStringLiteral("Rapport d'analyse"));
    m_reportText->setReadOnly(true);
    KeepTabsOut(m_reportText);
    m_reportText->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Figures line up in a fixed-width font.
    m_reportText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(analyse, &QPushButton::clicked, this, &AnalysisDialog::onAnalyse);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_formulaEdit, 1);
    row->addWidget(analyse);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_reportText, 1);
    resize(720, 460);
}

int AnalysisDialog::ShowModal(const QString& inspectorName) {
    m_formulaEdit->setText(ToQt(InitialAnalysisFormula(FromQt(inspectorName))));
    // The whole formula is selected and focused, so the first key typed replaces it while Return
    // analyses it unchanged.
    m_formulaEdit->selectAll();
    m_formulaEdit->setFocus();
    return exec();
}

void AnalysisDialog::onAnalyse() {
    SetMemoLines(*m_reportText, AnalyseFormula(FromQt(m_formulaEdit->text())));
}

}  // namespace qor::ui
