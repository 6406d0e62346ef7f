// ui/RootLocusDialog.cpp — the root locus window.
#include "ui/RootLocusDialog.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/FicheGraphiques.h"
#include "ui/QtText.h"
#include "ui/Widgets.h"

namespace qor::ui {
namespace {

// Runs the root locus dialog: the user gives an open loop, draws its locus, fixes a gain and keeps
// it in the table. The controls hold only what was entered; fields() gathers it for m_window,
// which computes, and whose report lines are copied back into the two read-only editors. Calls
// that can fail return a message, empty on success, and a failed call ends its handler early. The
// enabled state of two buttons guards the order: keeping waits for a drawn locus, the step
// response for a kept gain.
QPlainTextEdit* NewReport(QWidget* parent, const char* name, const QString& accessibleName) {
    auto* text = Named(new QPlainTextEdit(parent), name);
    text->setAccessibleName(accessibleName);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return text;
}

}  // namespace

RootLocusDialog::RootLocusDialog(TFicheGraphiques* plotWindow, QWidget* parent)
    : QDialog(parent), m_plotWindow(plotWindow) {
    setObjectName(QStringLiteral("RootLocusDialog"));
    setWindowTitle(QStringLiteral("Lieu des racines"));

    m_formulaEdit = Named(new QLineEdit(this), "formulaEdit");
    m_formulaEdit->setToolTip(
        QStringLiteral("La boucle ouverte L, en p ou en z : le lieu des pôles de 1 + K.L = 0"));
    auto* formulaLabel = new QLabel(QStringLiteral("&Boucle ouverte L :"), this);
    formulaLabel->setBuddy(m_formulaEdit);
    m_negativeCheck =
        Named(new QCheckBox(QStringLiteral("K &négatif (K < 0, réaction positive)"), this), "negativeCheck");
    auto* draw = Named(new QPushButton(QStringLiteral("&Tracer"), this), "drawButton");
    draw->setDefault(true);
    connect(draw, &QPushButton::clicked, this, &RootLocusDialog::onDrawLocus);
    m_reportText = NewReport(this, "reportText", QStringLiteral("Caractéristiques du lieu"));

    auto* gainBox = new QGroupBox(QStringLiteral("Gain choisi"), this);
    m_gainEdit = Named(new QLineEdit(gainBox), "gainEdit");
    m_gainEdit->setPlaceholderText(QStringLiteral("clic sur le lieu"));
    m_gainEdit->setToolTip(QStringLiteral("Le gain fixé par un clic sur le lieu, ou tapé puis Entrée"));
    auto* gainLabel = new QLabel(QStringLiteral("&Gain K :"), gainBox);
    gainLabel->setBuddy(m_gainEdit);
    m_nameEdit = Named(new QLineEdit(gainBox), "nameEdit");
    m_nameEdit->setToolTip(QStringLiteral("Le nom sous lequel « Valider K » range le gain dans la table"));
    auto* nameLabel = new QLabel(QStringLiteral("N&om :"), gainBox);
    nameLabel->setBuddy(m_nameEdit);
    m_keepButton = Named(new QPushButton(QStringLiteral("&Valider K"), gainBox), "keepButton");
    m_keepButton->setToolTip(
        QStringLiteral("Range le gain dans la table et montre la réponse indicielle de la boucle fermée"));
    m_keepButton->setEnabled(false);
    m_stepButton = Named(new QPushButton(QStringLiteral("&Réponse indicielle"), gainBox), "stepButton");
    m_stepButton->setEnabled(false);
    auto* hint =
        Named(new QLabel(QStringLiteral("Cliquez sur une branche du lieu pour fixer K, ou tapez-le puis "
                                        "Entrée ; « Valider K » le range dans la table."),
                         gainBox),
              "gainHint");
    hint->setWordWrap(true);
    m_gainText = NewReport(gainBox, "gainText", QStringLiteral("Boucle fermée au gain choisi"));
    connect(m_keepButton, &QPushButton::clicked, this, &RootLocusDialog::onKeepGain);
    connect(m_stepButton, &QPushButton::clicked, this, &RootLocusDialog::onShowStep);
    // The filter consumes Return, so the key fixes the gain and does not also press the default
    // button, which would draw the locus again.
    OnReturn(m_gainEdit, [this] { onChooseGain(); });
    // Another loop must be drawn before its gain is kept.
    connect(m_formulaEdit, &QLineEdit::textEdited, this, &RootLocusDialog::onFormulaEdited);
    connect(m_negativeCheck, &QCheckBox::toggled, this, &RootLocusDialog::onFormulaEdited);

    auto* gainRow = new QHBoxLayout;
    gainRow->addWidget(gainLabel);
    gainRow->addWidget(m_gainEdit, 2);
    gainRow->addWidget(nameLabel);
    gainRow->addWidget(m_nameEdit, 1);
    gainRow->addWidget(m_keepButton);
    gainRow->addWidget(m_stepButton);
    auto* gainLayout = new QVBoxLayout(gainBox);
    gainLayout->addLayout(gainRow);
    gainLayout->addWidget(hint);
    gainLayout->addWidget(m_gainText, 1);

    auto* top = new QGridLayout;
    top->addWidget(formulaLabel, 0, 0);
    top->addWidget(m_formulaEdit, 0, 1);
    top->addWidget(draw, 0, 2);
    top->addWidget(m_negativeCheck, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_reportText, 1);
    layout->addWidget(gainBox, 1);
    // Each call places its second widget right after its first, so the chain must be built from
    // front to back.
    setTabOrder(m_formulaEdit, m_negativeCheck);
    setTabOrder(m_negativeCheck, draw);
    setTabOrder(draw, m_reportText);
    setTabOrder(m_reportText, m_gainEdit);
    setTabOrder(m_gainEdit, m_nameEdit);
    setTabOrder(m_nameEdit, m_keepButton);
    setTabOrder(m_keepButton, m_stepButton);
    setTabOrder(m_stepButton, m_gainText);
    resize(640, 560);
}

int RootLocusDialog::ShowModal(const QString& inspectorName) {
    // Each showing starts from its formula, with no locus yet.
    m_window = RootLocusWindow{};
    onFormulaEdited();
    m_gainEdit->clear();
    const RootLocusFields initial = RootLocusWindow::InitialFields(FromQt(inspectorName));
    m_formulaEdit->setText(ToQt(initial.formulaText));
    // The name survives from the last showing, as the sign of K does; the proposed one is used
    // only when the edit is empty.
    if (m_nameEdit->text().isEmpty()) m_nameEdit->setText(ToQt(initial.nameText));
    m_formulaEdit->selectAll();
    m_formulaEdit->setFocus();
    return exec();
}

RootLocusFields RootLocusDialog::fields() const {
    RootLocusFields f;
    f.formulaText = FromQt(m_formulaEdit->text());
    f.negative = m_negativeCheck->isChecked();
    f.gainText = FromQt(m_gainEdit->text());
    f.nameText = FromQt(m_nameEdit->text());
    return f;
}

void RootLocusDialog::onFormulaEdited() {
    m_reportText->clear();
    m_gainText->clear();
    m_keepButton->setEnabled(false);
    m_stepButton->setEnabled(false);
}

void RootLocusDialog::onDrawLocus() {
    if (!m_window.Draw(fields()).empty()) return;  // the message box was shown
    SetMemoLines(*m_reportText, m_window.Report());
    SetMemoLines(*m_gainText, m_window.GainReport());
    m_keepButton->setEnabled(true);
    // A gain kept earlier belongs to the previous locus, so its step response is no longer
    // offered.
    m_stepButton->setEnabled(false);
    // The user may fix a gain by clicking while the plot window is open. That is why the gain and
    // its report are read again once ShowModal returns, replacing the report listed above.
    if (m_plotWindow != nullptr) m_plotWindow->ShowModal(m_window.Plot());
    m_gainEdit->setText(ToQt(m_window.FixedGainText()));
    SetMemoLines(*m_gainText, m_window.GainReport());
    if (m_window.FixedGain()) m_keepButton->setFocus();
}

void RootLocusDialog::onChooseGain() {
    // When the gain is refused, the closed loop listed before stays on show.
    if (!m_window.ChooseGain(fields()).empty()) return;
    SetMemoLines(*m_gainText, m_window.GainReport());
}

void RootLocusDialog::onKeepGain() {
    // The controls are read once, so the question and the storing work on the same name and gain
    // even though a box was open in between.
    RootLocusFields f = fields();
    if (const std::string question = m_window.KeepGainQuestion(f); !question.empty()) {
        // No is the default button, so pressing Return by habit replaces nothing. An empty
        // question skips the box.
        if (QMessageBox::question(this, QStringLiteral("Valider K"), ToQt(question),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
            return;
        }
    }
    if (!m_window.KeepGain(f).empty()) return;  // the message box was shown
    // The name is written back from f, so the edit shows what f holds after KeepGain.
    m_nameEdit->setText(ToQt(f.nameText));
    SetMemoLines(*m_gainText, m_window.KeptReport());
    // Listeners hear of the new transfer before onShowStep opens the plot window, which would
    // otherwise hold the signal back until it closed.
    emit tableChanged();
    m_stepButton->setEnabled(m_window.HasKeptStep());
    onShowStep();
}

void RootLocusDialog::onShowStep() {
    // Tested again here because onKeepGain calls this directly, whatever the state of the button.
    if (m_window.HasKeptStep() && m_plotWindow != nullptr) m_plotWindow->ShowModal(m_window.StepPlot());
}

}  // namespace qor::ui
