// ui/CurvePanels.cpp — the curves panels' widgets over app/FrequencyPanel and app/TimePanel.
#include "ui/CurvePanels.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/QtText.h"
#include "ui/Widgets.h"

namespace qor::ui {
namespace {

// Builds the two panels where curves are requested, one for frequency plots and one for time
// responses, and passes their contents to the commands that compute them. Each constructor fills
// its widgets from a default request and ties the button and the keyboard to a single draw slot.
// That slot gathers the widgets into a request, calls OkFreqClick or OKTempClick, writes the
// returned texts back and emits curvesComputed. A second slot enables the plot aids that suit the
// chosen type.
QFrame* SetUpPanel(QFrame* panel, const char* name) {
    panel->setObjectName(QLatin1String(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setAutoFillBackground(true);
    // An explicit hide keeps the panel out of sight when its parent is shown, until something
    // shows the panel itself.
    panel->hide();
    return panel;
}

QLineEdit* NewField(QWidget* parent, const char* name, const std::string& text) {
    return Named(new QLineEdit(ToQt(text), parent), name);
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = Named(new QPushButton(caption, parent), name);
    ClickOnReturn(button);
    return button;
}

// Return in a field (a line edit or the editable type combo) and Ctrl+Entrée in the formulas
// launch the plot as the button does.
// A combo has the focus and hands its keys to its line edit directly, so both are watched.
template <class Panel>
void LaunchFromTheKeyboard(Panel* panel, void (Panel::*launch)(), QPlainTextEdit* formulas, QComboBox* type,
                           std::initializer_list<QLineEdit*> fields) {
    // The formulas take several lines, so plain Return has to stay a line break there; the action
    // carries the separate shortcut and belongs to the panel.
    auto* run = new QAction(panel);
    run->setObjectName(QStringLiteral("drawAction"));
    AddRunShortcut(formulas, run);
    QObject::connect(run, &QAction::triggered, panel, launch);
    // The closure runs long after this function has returned, so it copies the panel pointer and
    // the member pointer instead of capturing by reference.
    const auto draw = [panel, launch] { (panel->*launch)(); };
    OnReturn(type, draw);
    // The combo must be editable: lineEdit() is null otherwise.
    OnReturn(type->lineEdit(), draw);
    for (QLineEdit* field : fields) OnReturn(field, draw);
}

QCheckBox* NewCheck(QWidget* parent, const char* name, const QString& caption) {
    return Named(new QCheckBox(caption, parent), name);
}

}  // namespace

FrequencyPanelWidget::FrequencyPanelWidget(QWidget* parent) : QFrame(parent) {
    SetUpPanel(this, "PanelFreq");
    // A default-constructed request supplies the starting formulas, type and bounds, so the panel
    // holds no second copy of those defaults.
    const FrequencyRequest initial;
    m_formulesFreq = Place(NewMemo(this, "FormulesFreq", false), 16, 32, 425, 89);
    SetMemoLines(*m_formulesFreq, initial.lines);
    m_typeTraceFreq = Place(NewCombo(this, "TypeTraceFreq", FrequencyPlotItems()), 112, 130, 145, 21);
    m_typeTraceFreq->setCurrentIndex(initial.typeIndex);
    m_w0Freq = Place(NewField(this, "W0Freq", initial.w0Text), 112, 176, 121, 21);
    m_w1Freq = Place(NewField(this, "W1Freq", initial.w1Text), 112, 216, 121, 21);
    m_edNbPointsFreq = Place(NewField(this, "EdNbPointsFreq", PointCountText()), 112, 256, 145, 21);
    auto* ok = Place(NewButton(this, "OkFreq", QStringLiteral("&Lancer leTracé")), 72, 288, 121, 25);
    auto* quit = Place(NewButton(this, "QuitFreq", QStringLiteral("A&nnuler")), 320, 288, 75, 25);
    PlaceLabel(this, "Label3", QStringLiteral("Courbe(s) a Tracer"), 0, 12, 88, 13, m_formulesFreq);
    PlaceLabel(this, "Label5", QStringLiteral("Type de Tracé"), 31, 134, 70, 13, m_typeTraceFreq);
    PlaceLabel(this, "Label1", QStringLiteral("W0"), 36, 180, 17, 13, m_w0Freq);
    PlaceLabel(this, "Label2", QStringLiteral("W1"), 36, 220, 17, 13, m_w1Freq);
    PlaceLabel(this, "Label4", QStringLiteral("Nombre de points"), 18, 260, 83, 13, m_edNbPointsFreq);
    connect(ok, &QPushButton::clicked, this, &FrequencyPanelWidget::onDrawFrequencyCurves);
    // Signal joined to signal: the panel only reports the cancellation and does not hide itself.
    connect(quit, &QPushButton::clicked, this, &FrequencyPanelWidget::cancelled);
    // The plot aids, under the fields.
    m_margins = Place(NewCheck(this, "marginsCheck", QStringLiteral("Marges")), 16, 328, 90, 21);
    m_nichols = Place(NewCheck(this, "nicholsCheck", QStringLiteral("Abaque")), 112, 328, 90, 21);
    m_criterion = Place(NewCheck(this, "criterionCheck", QStringLiteral("Critère")), 208, 328, 90, 21);
    m_asymptotes = Place(NewCheck(this, "asymptotesCheck", QStringLiteral("Asymptotes")), 304, 328, 110, 21);
    m_phaseSlopes = Place(NewCheck(this, "phaseSlopesCheck", QStringLiteral("Phase en pentes (±45°/déc.)")),
                          320, 352, 250, 21);
    // Both signals are needed because the type can be picked from the list or typed; typing may
    // change the text without changing the index.
    connect(m_typeTraceFreq, &QComboBox::currentIndexChanged, this, &FrequencyPanelWidget::onPlotTypeChosen);
    connect(m_typeTraceFreq, &QComboBox::currentTextChanged, this, &FrequencyPanelWidget::onPlotTypeChosen);
    // The phase slopes box depends on this one, so ticking or clearing it has to refresh the
    // enabled states too.
    connect(m_asymptotes, &QCheckBox::toggled, this, &FrequencyPanelWidget::onPlotTypeChosen);
    LaunchFromTheKeyboard(this, &FrequencyPanelWidget::onDrawFrequencyCurves, m_formulesFreq, m_typeTraceFreq,
                          {m_w0Freq, m_w1Freq, m_edNbPointsFreq});
    // The index was set before the signals were connected, so the enabled states are brought into
    // line with the initial type here.
    onPlotTypeChosen();
}

// Only the enabled state changes. A tick on a box that becomes disabled is kept and counts again
// when a type that offers the aid returns.
void FrequencyPanelWidget::onPlotTypeChosen() {
    const FrequencyAidFlags offered = AvailableFrequencyAids(ChosenItem(*m_typeTraceFreq));
    m_margins->setEnabled(offered.margins);
    m_nichols->setEnabled(offered.nichols);
    m_criterion->setEnabled(offered.criterion);
    m_asymptotes->setEnabled(offered.asymptotes);
    // Phase slopes need two conditions: with the aid on offer but the asymptotes unticked, the box
    // stays disabled. A tick left on a disabled asymptotes box does satisfy the second condition,
    // so the offer is tested as well.
    m_phaseSlopes->setEnabled(offered.phaseSlopes && m_asymptotes->isChecked());
}

void FrequencyPanelWidget::FocusFormulas() {
    m_formulesFreq->setFocus();
}

// Reads every widget afresh at each launch, so the request never depends on an earlier one. The
// button, Return in a field and the shortcut in the formulas all arrive here.
void FrequencyPanelWidget::onDrawFrequencyCurves() {
    FrequencyRequest request;
    request.lines = MemoLines(*m_formulesFreq);
    request.typeIndex = ChosenItem(*m_typeTraceFreq);
    request.w0Text = FromQt(m_w0Freq->text());
    request.w1Text = FromQt(m_w1Freq->text());
    request.pointsText = FromQt(m_edNbPointsFreq->text());
    // A disabled box can still be ticked, so each aid needs both tests: with asymptotes ticked,
    // then a type that does not offer them, the box keeps its tick but the request carries false.
    request.aids.margins = m_margins->isEnabled() && m_margins->isChecked();
    request.aids.nichols = m_nichols->isEnabled() && m_nichols->isChecked();
    request.aids.criterion = m_criterion->isEnabled() && m_criterion->isChecked();
    request.aids.asymptotes = m_asymptotes->isEnabled() && m_asymptotes->isChecked();
    request.aids.phaseSlopes = m_phaseSlopes->isEnabled() && m_phaseSlopes->isChecked();
    const FrequencyOutcome outcome = OkFreqClick(request);
    // The outcome's texts replace what was typed, and do so before the signal, so its receivers
    // find the panel already up to date.
    m_w0Freq->setText(ToQt(outcome.w0Text));
    m_w1Freq->setText(ToQt(outcome.w1Text));
    m_edNbPointsFreq->setText(ToQt(outcome.pointsText));
    // Emitted whatever the outcome contains, so a receiver has to look at it to know what there is
    // to draw.
    emit curvesComputed(outcome);
}

// Follows the same order as the frequency panel: widgets first, then connections, then one direct
// call to set the enabled states. The order matters because onResponseTypeChosen uses m_figures
// and m_band, which must exist before it can run.
TimePanelWidget::TimePanelWidget(QWidget* parent) : QFrame(parent) {
    SetUpPanel(this, "PanelTemp");
    const TimeRequest initial;
    m_formulesTemp = Place(NewMemo(this, "FormulesTemp", true), 104, 8, 401, 89);
    SetMemoLines(*m_formulesTemp, initial.lines);
    m_typeTraceTemp = Place(NewCombo(this, "TypeTraceTemp", TimeResponseItems()), 96, 112, 153, 21);
    m_typeTraceTemp->setCurrentIndex(initial.typeIndex);
    m_dureeTemp = Place(NewField(this, "DureeTemp", initial.durationText), 96, 144, 153, 21);
    auto* ok = Place(NewButton(this, "OKTemp", QStringLiteral("&Lancer le tracé")), 64, 208, 121, 25);
    auto* quit = Place(NewButton(this, "QuitTemp", QStringLiteral("A&nnuler")), 368, 208, 75, 25);
    PlaceLabel(this, "Label7", QStringLiteral("Courbes A Tracer"), 8, 48, 83, 13, m_formulesTemp);
    PlaceLabel(this, "Label8", QStringLiteral("Type de reponse"), 12, 116, 80, 13, m_typeTraceTemp);
    PlaceLabel(this, "Label10", QStringLiteral("Durée du tracé"), 12, 148, 71, 13, m_dureeTemp);
    connect(ok, &QPushButton::clicked, this, &TimePanelWidget::onDrawTimeCurves);
    connect(quit, &QPushButton::clicked, this, &TimePanelWidget::cancelled);
    // The step characteristics and their band, under the fields.
    m_figures = Place(NewCheck(this, "figuresCheck", QStringLiteral("Caractéristiques")), 96, 248, 130, 21);
    m_band = Place(Named(new QComboBox(this), "bandCombo"), 232, 248, 73, 21);
    // The order of the items matters: onDrawTimeCurves recognises the narrow band by its index,
    // not by its text.
    for (const std::string& item : SettlingBandItems()) m_band->addItem(ToQt(item));
    m_band->setAccessibleName(QStringLiteral("Bande du temps de réponse"));
    connect(m_typeTraceTemp, &QComboBox::currentIndexChanged, this, &TimePanelWidget::onResponseTypeChosen);
    connect(m_typeTraceTemp, &QComboBox::currentTextChanged, this, &TimePanelWidget::onResponseTypeChosen);
    connect(m_figures, &QCheckBox::toggled, this, &TimePanelWidget::onResponseTypeChosen);
    LaunchFromTheKeyboard(this, &TimePanelWidget::onDrawTimeCurves, m_formulesTemp, m_typeTraceTemp,
                          {m_dureeTemp});
    onResponseTypeChosen();
}

// The band only qualifies the step figures, so it needs both a type that offers them and a ticked
// box: offered but unticked leaves the box usable and the combo disabled.
void TimePanelWidget::onResponseTypeChosen() {
    const bool offered = StepFiguresAvailable(ChosenItem(*m_typeTraceTemp));
    m_figures->setEnabled(offered);
    m_band->setEnabled(offered && m_figures->isChecked());
}

void TimePanelWidget::FocusFormulas() {
    m_formulesTemp->setFocus();
}

void TimePanelWidget::onDrawTimeCurves() {
    TimeRequest request;
    request.lines = MemoLines(*m_formulesTemp);
    request.typeIndex = ChosenItem(*m_typeTraceTemp);
    request.durationText = FromQt(m_dureeTemp->text());
    request.aids.figures = m_figures->isEnabled() && m_figures->isChecked();
    // The second item is the narrow band: index 1 gives true, index 0 false. The index is read
    // even while the combo is disabled, so this flag alone does not mean that figures were asked
    // for.
    request.aids.narrowBand = m_band->currentIndex() == 1;
    const TimeOutcome outcome = OKTempClick(request);
    // Only the duration is written back; the formulas and the type stay as the user left them.
    m_dureeTemp->setText(ToQt(outcome.durationText));
    emit curvesComputed(outcome);
}

}  // namespace qor::ui
