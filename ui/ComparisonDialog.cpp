// ui/ComparisonDialog.cpp — the comparison of the discretisations.
#include "ui/ComparisonDialog.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/FicheGraphiques.h"
#include "ui/QtText.h"
#include "ui/Widgets.h"

namespace qor::ui {
namespace {

// The check box of each method: its command-line name in camel case, "Check" after it.
QString CheckName(std::string_view name) {
    // A hyphen is dropped and raises the next character: "foo-bar" becomes "fooBar", then
    // "fooBarCheck". A hyphen at the end has no effect, and a name without one keeps its case.
    QString out;
    bool upper = false;
    for (const char c : name) {
        if (c == '-') {
            upper = true;
            continue;
        }
        out += upper ? QChar(c).toUpper() : QChar(c);
        upper = false;
    }
    return out + QStringLiteral("Check");
}

}  // namespace

// The plot window is borrowed, not owned, and may be null, in which case the two view slots do
// nothing. The comparison itself lives in m_window, which the slots share: onCompare fills it, and
// the pole table, the report and both plots are read from it.
ComparisonDialog::ComparisonDialog(TFicheGraphiques* plotWindow, QWidget* parent)
    : QDialog(parent), m_plotWindow(plotWindow) {
    setObjectName(QStringLiteral("ComparisonDialog"));
    setWindowTitle(QStringLiteral("Comparer les discrétisations"));

    m_formulaEdit = Named(new QLineEdit(this), "formulaEdit");
    m_periodEdit = Named(new QLineEdit(this), "periodEdit");
    m_pulsationEdit = Named(new QLineEdit(this), "pulsationEdit");
    m_pulsationEdit->setPlaceholderText(QStringLiteral("automatique"));
    m_pulsationEdit->setToolTip(
        QStringLiteral("Tustin prédistordu : pulsation où les réponses coïncident ; pôles-zéros adaptés "
                       "d'un transfert à intégrateur : pulsation où les gains sont égaux"));
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Transfert continu :"), m_formulaEdit);
    fields->addRow(QStringLiteral("Période T (s) :"), m_periodEdit);
    fields->addRow(QStringLiteral("Pulsation d'accord (rad/s) :"), m_pulsationEdit);

    auto* methods = new QGroupBox(QStringLiteral("Méthodes"), this);
    auto* grid = new QGridLayout(methods);
    for (std::size_t i = 0; i < ComparedMethods.size(); ++i) {
        auto* box = new QCheckBox(ToQt(ComparedMethods[i].label), methods);
        box->setObjectName(CheckName(ComparedMethods[i].name));
        box->setChecked(true);
        // The boxes fill the grid column by column, four to a column: index 5 goes to row 1,
        // column 1.
        grid->addWidget(box, static_cast<int>(i % 4), static_cast<int>(i / 4));
        // Box i stands for ComparedMethods[i]; onCompare relies on the same index when it fills
        // fields.methods.
        m_methodChecks[i] = box;
    }

    auto* compare = Named(new QPushButton(QStringLiteral("Comparer"), this), "compareButton");
    compare->setDefault(true);
    m_bodeButton = Named(new QPushButton(QStringLiteral("Diagramme de Bode"), this), "bodeButton");
    m_stepButton = Named(new QPushButton(QStringLiteral("Réponses indicielles"), this), "stepButton");
    // There is nothing to plot yet; the first successful onCompare enables both buttons.
    m_bodeButton->setEnabled(false);
    m_stepButton->setEnabled(false);
    connect(compare, &QPushButton::clicked, this, &ComparisonDialog::onCompare);
    connect(m_bodeButton, &QPushButton::clicked, this, &ComparisonDialog::onShowBode);
    connect(m_stepButton, &QPushButton::clicked, this, &ComparisonDialog::onShowSteps);

    m_polesTable = Named(new QTableWidget(this), "polesTable");
    m_polesTable->setAccessibleName(QStringLiteral("Pôles discrets face à e^(pT)"));
    m_polesTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_polesTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_reportText = Named(new QPlainTextEdit(this), "reportText");
    m_reportText->setAccessibleName(QStringLiteral("Coefficients des transferts discrets"));
    m_reportText->setReadOnly(true);
    m_reportText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_reportText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(compare);
    buttons->addWidget(m_bodeButton);
    buttons->addWidget(m_stepButton);
    buttons->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(methods);
    layout->addWidget(m_polesTable, 2);
    layout->addWidget(m_reportText, 1);
    resize(760, 560);
}

// Only the three text fields are reset. The method boxes, the table and the report keep their
// state from the last time the dialog was shown.
int ComparisonDialog::ShowModal(const QString& inspectorName) {
    const ComparisonFields fields = ComparisonWindow::InitialFields(FromQt(inspectorName));
    m_formulaEdit->setText(ToQt(fields.formulaText));
    m_periodEdit->setText(ToQt(fields.periodText));
    m_pulsationEdit->setText(ToQt(fields.pulsationText));
    m_formulaEdit->selectAll();
    m_formulaEdit->setFocus();
    return exec();
}

// Gathers the fields, lets m_window do the comparison, then rebuilds the table and the report from
// its results. All the display work comes after the check on Compare, so a refused input changes
// no widget.
void ComparisonDialog::onCompare() {
    ComparisonFields fields;
    fields.formulaText = FromQt(m_formulaEdit->text());
    fields.periodText = FromQt(m_periodEdit->text());
    fields.pulsationText = FromQt(m_pulsationEdit->text());
    for (std::size_t i = 0; i < m_methodChecks.size(); ++i)
        fields.methods[i] = m_methodChecks[i]->isChecked();
    // A non-empty result means failure: the earlier table and report stay on screen and the user
    // can correct the fields.
    if (!m_window.Compare(fields).empty()) return;  // the message box was shown
    // The period and the pulsation are shown again as they stand in the fields after Compare; the
    // formula is left as typed.
    m_periodEdit->setText(ToQt(fields.periodText));
    m_pulsationEdit->setText(ToQt(fields.pulsationText));

    const std::vector<std::vector<std::string>> rows = m_window.PoleTable();
    // Row 0 holds the column titles and cell 0 of each row its label, so both counts drop by one:
    // 3 rows of 4 cells give a table of 2 rows by 3 columns. With no rows, both counts are 0 and
    // rows.front() is never read.
    const int columns = rows.empty() ? 0 : static_cast<int>(rows.front().size()) - 1;
    // clear() deletes the old items and headers but keeps the dimensions, which is why both counts
    // are set again straight after.
    m_polesTable->clear();
    m_polesTable->setColumnCount(columns);
    m_polesTable->setRowCount(rows.empty() ? 0 : static_cast<int>(rows.size()) - 1);
    QStringList header;
    for (int c = 1; c <= columns; ++c) header << ToQt(rows.front()[static_cast<std::size_t>(c)]);
    m_polesTable->setHorizontalHeaderLabels(header);
    QStringList labels;
    // Source row r lands in table row r - 1 and source cell c in column c - 1. Each row must have
    // at least as many cells as row 0, since the column count comes from that row alone.
    for (std::size_t r = 1; r < rows.size(); ++r) {
        labels << ToQt(rows[r][0]);
        for (int c = 1; c <= columns; ++c) {
            // The table takes ownership of each item and deletes it at the next clear().
            m_polesTable->setItem(static_cast<int>(r - 1), c - 1,
                                  new QTableWidgetItem(ToQt(rows[r][static_cast<std::size_t>(c)])));
        }
    }
    m_polesTable->setVerticalHeaderLabels(labels);
    // Widths are measured from the contents, so this has to follow the filling of the cells and
    // headers.
    m_polesTable->resizeColumnsToContents();
    SetMemoLines(*m_reportText, m_window.Report());
    m_bodeButton->setEnabled(true);
    m_stepButton->setEnabled(true);
}

void ComparisonDialog::onShowBode() {
    // The enabled button is not relied on alone: the slot is public, so it checks for a comparison
    // and a plot window itself.
    if (m_window.HasComparison() && m_plotWindow != nullptr) m_plotWindow->ShowModal(m_window.BodePlot());
}

void ComparisonDialog::onShowSteps() {
    if (m_window.HasComparison() && m_plotWindow != nullptr) m_plotWindow->ShowModal(m_window.StepPlot());
}

}  // namespace qor::ui
