// ui/SampledLoopDialog.cpp — the sampled loop window.
#include "ui/SampledLoopDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/FicheGraphiques.h"
#include "ui/QtText.h"
#include "ui/Widgets.h"

namespace qor::ui {

// Simulates a sampled control loop from four text fields and shows its figures. ShowModal fills
// the fields from the inspector's name; the draw button hands their text to m_window, whose Draw
// returns an empty message on success. Figures and summary are then copied into the table and the
// label, and the plot window opens last if there is one. The results belong to m_window, so
// showFigures has to follow a successful Draw.
SampledLoopDialog::SampledLoopDialog(TFicheGraphiques* plotWindow, QWidget* parent)
    : QDialog(parent), m_plotWindow(plotWindow) {
    setObjectName(QStringLiteral("SampledLoopDialog"));
    setWindowTitle(QStringLiteral("Boucle échantillonnée"));

    m_plantEdit = Named(new QLineEdit(this), "plantEdit");
    m_controllerEdit = Named(new QLineEdit(this), "controllerEdit");
    m_controllerEdit->setToolTip(QStringLiteral("Correcteur discret en z, ou constante"));
    m_periodEdit = Named(new QLineEdit(this), "periodEdit");
    m_periodEdit->setToolTip(QStringLiteral(
        "Période d'échantillonnage ; un correcteur formé de transferts discrets stockés impose la leur"));
    m_durationEdit = Named(new QLineEdit(this), "durationEdit");
    m_durationEdit->setPlaceholderText(QStringLiteral("20 périodes"));
    auto* draw = Named(new QPushButton(QStringLiteral("Tracer"), this), "drawButton");
    draw->setDefault(true);
    connect(draw, &QPushButton::clicked, this, &SampledLoopDialog::onDrawLoop);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Procédé G(p) :"), m_plantEdit);
    fields->addRow(QStringLiteral("Correcteur C(z) :"), m_controllerEdit);
    fields->addRow(QStringLiteral("Période T (s) :"), m_periodEdit);
    fields->addRow(QStringLiteral("Durée (s) :"), m_durationEdit);

    // Starts with no rows; showFigures sets their number at each drawing.
    m_figuresTable = Named(new QTableWidget(0, 2, this), "figuresTable");
    m_figuresTable->setAccessibleName(QStringLiteral("Caractéristiques de la réponse indicielle"));
    m_figuresTable->setHorizontalHeaderLabels(
        {QStringLiteral("y(t) entre les échantillons"), QStringLiteral("y(kT) aux échantillons")});
    m_figuresTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_figuresTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_figuresTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_summaryLabel = Named(new QLabel(this), "summaryLabel");
    m_summaryLabel->setWordWrap(true);

    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addWidget(draw, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_summaryLabel);
    layout->addWidget(m_figuresTable, 1);
    resize(560, 400);
}

int SampledLoopDialog::ShowModal(const QString& inspectorName) {
    const SampledLoopFields fields = SampledLoopWindow::InitialFields(FromQt(inspectorName));
    m_plantEdit->setText(ToQt(fields.plantText));
    m_controllerEdit->setText(ToQt(fields.controllerText));
    m_periodEdit->setText(ToQt(fields.periodText));
    m_durationEdit->setText(ToQt(fields.durationText));
    // With the whole formula selected, the first character typed replaces it.
    m_plantEdit->selectAll();
    m_plantEdit->setFocus();
    return exec();
}

void SampledLoopDialog::onDrawLoop() {
    // The values are matched by position, so this order must follow the members of
    // SampledLoopFields.
    SampledLoopFields fields{FromQt(m_plantEdit->text()), FromQt(m_controllerEdit->text()),
                             FromQt(m_periodEdit->text()), FromQt(m_durationEdit->text())};
    if (!m_window.Draw(fields).empty()) return;  // the message box was shown
    // Read back after Draw, so the edits show the period and duration as Draw left them.
    m_periodEdit->setText(ToQt(fields.periodText));
    m_durationEdit->setText(ToQt(fields.durationText));
    // Filled before the plot window opens, since ShowModal returns only after that window is
    // closed.
    showFigures();
    if (m_plotWindow != nullptr) m_plotWindow->ShowModal(m_window.Plot());
}

void SampledLoopDialog::showFigures() {
    const std::vector<SampledFigureRow> rows = m_window.Figures();
    // A shorter result drops the surplus rows with their items, so going from 8 rows to 6 leaves
    // no old figures behind.
    m_figuresTable->setRowCount(static_cast<int>(rows.size()));
    QStringList labels;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i);
        labels << ToQt(rows[i].label);
        // The table takes ownership of each item and deletes the one it replaces, so nothing has
        // to be freed here.
        m_figuresTable->setItem(r, 0, new QTableWidgetItem(ToQt(rows[i].continuous)));
        m_figuresTable->setItem(r, 1, new QTableWidgetItem(ToQt(rows[i].sampled)));
    }
    // Labels are matched to rows by index, so they are gathered in the same loop as the items.
    m_figuresTable->setVerticalHeaderLabels(labels);
    QStringList summary;
    for (const std::string& line : m_window.Summary()) summary << ToQt(line);
    m_summaryLabel->setText(summary.join(QLatin1Char('\n')));
}

}  // namespace qor::ui
