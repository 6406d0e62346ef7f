// app/SampledLoopWindow.cpp — the sampled loop's fields, command, figures and view.
#include "app/SampledLoopWindow.h"

#include <cmath>

#include "core/Messages.h"
#include "core/Text.h"
#include "formula/FormulaTransfer.h"
#include "responses/SampledLoopPlot.h"

namespace qor {
namespace {

// Turns the typed plant, controller, period and duration into a simulated sampled loop, then
// presents that loop as table rows, text lines and a plot. Draw works on local values and replaces
// the held loop only once the simulation has succeeded, so a refusal leaves both the previous loop
// and the fields as they were. Figures and Summary read the held loop and return nothing before a
// first success, while Plot hands the same loop to the plot window.
constexpr int FigureDigits = 7;

// Shows the message and hands it back, so that a failing check in Draw can display and return it
// in one statement.
std::string Refuse(std::string message) {
    ShowError(message);
    return message;
}

// Zero coefficients at the top are dropped before the degree is judged: a numerator stored at
// degree 1 with coefficients 2 and 0 counts as the constant 2. The zero polynomial also ends at
// degree 0. A delay is enough to make the transfer non-constant.
bool IsConstant(const Transfer& t) {
    const auto degree = [](const Polynomial& p) {
        int d = p.degree;
        while (d > 0 && p.coeff[static_cast<std::size_t>(d)] == 0.0) --d;
        return d;
    };
    return degree(t.numerator) == 0 && degree(t.denominator) == 0 && t.delay == 0.0;
}

std::string Number(double x) {
    return FormatRealDigits(FigureDigits, x);
}

std::string Time(const std::optional<double>& t) {
    return t ? Number(*t) + " s" : std::string("non atteint");
}

std::string Value(const std::optional<double>& v, const char* unit = "") {
    return v ? Number(*v) + unit : std::string("-");
}

const char* StabilityText(Stability s) {
    switch (s) {
        case Stability::Stable: return "stable";
        case Stability::Unstable: return "instable";
        case Stability::Limit: return "\xE0 la limite de stabilit\xE9";
    }
    // Reached only by a value outside the three enumerators.
    return "";
}

}  // namespace

SampledLoopFields SampledLoopWindow::InitialFields(std::string_view inspectorName) {
    SampledLoopFields fields;
    fields.plantText = inspectorName.empty() ? "1/(p*(p+1))" : std::string(inspectorName);
    fields.controllerText = "1";
    fields.periodText = "1";
    return fields;
}

std::string SampledLoopWindow::Draw(SampledLoopFields& fields) {
    const FormulaTransfer plant = CompileFormulaTransfer(fields.plantText);
    // The literal is cut after the accented letter because a hex escape takes in each hex digit
    // that follows it: in one piece, the d would be read as part of the character code.
    const std::string plantPrefix =
        "Proc\xE9"
        "d\xE9 G : ";
    if (!plant.message.empty()) return Refuse(plantPrefix + plant.message);
    if (plant.kind != ContinuousKind) return Refuse(plantPrefix + "il doit \xEAtre continu (en p)");
    const FormulaTransfer controller = CompileFormulaTransfer(fields.controllerText);
    if (!controller.message.empty()) return Refuse("Correcteur C : " + controller.message);
    const bool discrete = controller.kind == DiscreteKind;
    // The kind is tested first: a discrete controller may have any degree, and only one of another
    // kind must reduce to a constant.
    if (!discrete && !IsConstant(controller.transfer)) {
        return Refuse("Correcteur C : il doit \xEAtre discret (en z) ou constant");
    }

    // A controller of stored discrete transfers brings their period; one of z alone and a
    // constant take the period typed.
    const bool ownPeriod = discrete && controller.ownPeriod;
    double period = controller.period;
    // The text is read only when the controller brings no period of its own; otherwise an
    // unreadable period text is no failure.
    if (!ownPeriod && !ReadReal(fields.periodText, period)) {
        return Refuse(
            "P\xE9riode d'\xE9"
            "chantillonnage incorrecte");
    }
    // Must follow the choice of the period: with an empty duration text and T = 0.5 s, 20 periods
    // give 10 s.
    double duration = DefaultSampledPeriods * period;
    if (!fields.durationText.empty() && !ReadReal(fields.durationText, duration)) {
        return Refuse(
            "Dur\xE9"
            "e incorrecte");
    }
    // Filled apart from the held loop, which views already handed out may still share.
    auto loop = std::make_shared<SampledLoop>();
    if (std::string message =
            SimulateSampledLoop(plant.transfer, controller.transfer, period, duration, *loop);
        !message.empty()) {
        return Refuse(std::move(message));
    }
    fields.periodText = FormatRealDigits(10, period);
    fields.durationText = FormatRealDigits(10, loop->duration);
    m_loop = std::move(loop);
    m_periodFromController = ownPeriod;
    return {};
}

std::vector<SampledFigureRow> SampledLoopWindow::Figures() const {
    if (!m_loop) return {};
    const StepFigures& c = m_loop->continuousStep;
    const StepFigures& s = m_loop->sampledStep;
    const auto overshoot = [](const StepFigures& f) { return Value(f.overshootPercent, " %"); };
    // The overshoot tells whether the step figures exist: without it the rise and settling times
    // show "-", and with it an empty time becomes "non atteint".
    return {
        {"Valeur finale", Value(c.finalValue), Value(s.finalValue)},
        {"Temps de mont\xE9"
         "e (10-90 %)",
         c.overshootPercent ? Time(c.riseTime) : "-", s.overshootPercent ? Time(s.riseTime) : "-"},
        {"D\xE9passement", overshoot(c), overshoot(s)},
        {"Pic", Value(c.peakValue), Value(s.peakValue)},
        {"Instant du pic", Value(c.peakTime, " s"), Value(s.peakTime, " s")},
        {"Temps de r\xE9ponse \xE0 5 %", c.overshootPercent ? Time(c.settlingTime5) : "-",
         s.overshootPercent ? Time(s.settlingTime5) : "-"},
        {"Temps de r\xE9ponse \xE0 2 %", c.overshootPercent ? Time(c.settlingTime2) : "-",
         s.overshootPercent ? Time(s.settlingTime2) : "-"},
    };
}

std::vector<std::string> SampledLoopWindow::Summary() const {
    if (!m_loop) return {};
    const SampledLoop& l = *m_loop;
    std::vector<std::string> lines;
    lines.push_back("P\xE9riode T = " + Number(l.period) +
                    " s, retard du proc\xE9"
                    "d\xE9 " +
                    Number(l.delay) +
                    " s, dur\xE9"
                    "e " +
                    Number(l.duration) + " s (" + FormatInt(l.subSteps) + " points par p\xE9riode)");
    lines.push_back(std::string("Boucle ferm\xE9") + "e : " + StabilityText(l.stability));
    if (!l.continuousStep.note.empty()) lines.push_back("R\xE9ponse indicielle : " + l.continuousStep.note);
    return lines;
}

ToolPlot SampledLoopWindow::Plot() const {
    ToolPlot plot;
    plot.content = PlotContent::TwoGraphs;
    plot.pictureName = "Boucle echantillonnee.png";
    plot.title =
        "Boucle \xE9"
        "chantillonn\xE9"
        "e : r\xE9ponse indicielle";
    // The shared pointer is captured by value, so the view keeps its loop even after another Draw
    // replaces the window's. It is dereferenced without a test, hence the need for a loop before
    // Plot.
    plot.repaint = [loop = m_loop](Canvas& surface) {
        const SampledLoopGraphs graphs = DrawSampledLoopPlot(surface, *loop, gPlotWindow.zoomRequest);
        gPlotWindow.firstGraph = graphs.output;
        gPlotWindow.secondGraph = graphs.control;
    };
    return plot;
}

std::vector<std::string> SampledLoopReport(const SampledLoopWindow& window) {
    std::vector<std::string> lines = window.Summary();
    for (const SampledFigureRow& row : window.Figures()) {
        lines.push_back(row.label + " : y(t) " + row.continuous + " ; y(kT) " + row.sampled);
    }
    return lines;
}

}  // namespace qor
