// app/RootLocusWindow.cpp — the root locus window's fields, commands, read-out and views.
#include "app/RootLocusWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/FloatFault.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "formula/AnalyseTransfer.h"
#include "formula/RootLocusCommand.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "responses/LocusPlot.h"
#include "responses/LocusStep.h"

namespace qor {

// Held through a shared pointer by the window and by the closures of a plot, so a gain fixed by a
// click in the plot is also the one FixedGain and GainReport return.
struct RootLocusWindow::LocusState {
    RootLocusFigures figures;
    std::string formula;
    std::optional<double> fixedGain;
    std::vector<AnalysedRoot> fixedPoles;  // ClosedLoopPoles at the fixed gain
};

// What KeepGain computed for the gain it stored. The step plot shares ownership of it, so a plot
// already made keeps its data after Draw or another KeepGain drops m_kept.
struct RootLocusWindow::KeptState {
    double gain = 0.0;
    std::string name;
    LocusStep step;
    // False when ComputeLocusStep returned a message; the report and summary are filled all the
    // same.
    bool stepComputed = false;
    std::vector<std::string> report;
    std::vector<std::string> summary;
};

namespace {

using LocusState = RootLocusWindow::LocusState;

// Shows the message and hands it back, so a command can refuse in one return statement. Its caller
// already has the error on screen and must not show it again.
std::string Refuse(std::string message) {
    ShowError(message);
    return message;
}

std::string Number(double x) {
    return ReportNumber(x);
}

// Writes to gain only on success, so a refused text leaves the caller's value alone. Infinities
// and NaN are refused along with text that is not a number.
bool ReadGain(std::string_view text, double& gain) {
    double value = 0.0;
    if (!ReadReal(RemoveBlanks(text), value) || !std::isfinite(value)) return false;
    gain = value;
    return true;
}

// Sets the gain and its poles together: the read-out and the plot's marks use fixedPoles without
// recomputing them, so changing one without the other would show poles of another gain.
void FixGain(LocusState& state, double gain) {
    state.fixedGain = gain;
    state.fixedPoles = ClosedLoopPoles(state.figures, gain);
}

std::vector<std::string> PoleColumns() {
    return {"P\xF4le", "zeta", "wn (rad/s)"};
}

// Starts with a space because it is appended directly to the pole's text; a simple pole adds
// nothing, and a multiplicity of 4 gives " (multiplicité 4)".
std::string MultiplicityText(int m) {
    if (m <= 1) return "";
    if (m == 2) return " (double)";
    if (m == 3) return " (triple)";
    return " (multiplicit\xE9 " + FormatInt(m) + ")";
}

// Within rounding of the real axis: a real pole.
bool IsReal(Root z) {
    // The tolerance is relative above modulus 1 and absolute below it: at modulus 1000 an
    // imaginary part up to 1e-9 counts as zero, at modulus 0.001 one up to 1e-12.
    return std::fabs(z.imag()) <= 1e-12 * std::max(1.0, std::abs(z));
}

// "Boucle ferm\xE9e : stable", "instable (2 p\xF4les instables)" or "\xE0 la limite", as the
// analysis says it, from the closed-loop poles.
std::string StabilityLine(const std::vector<AnalysedRoot>& poles, std::int32_t kind) {
    std::vector<RootGroup> groups;
    groups.reserve(poles.size());
    for (const AnalysedRoot& p : poles) groups.push_back(RootGroup{p.value, p.multiplicity});
    const RootCounts counts = CountAgainstLimit(groups, kind);
    const std::string prefix =
        "Boucle ferm\xE9"
        "e : ";
    // A multiple root on the stability limit makes the loop unstable even when no root lies beyond
    // it. In that case n is 0 and the line says "instable" without a count.
    if (counts.unstable > 0 || counts.multipleLimit > 0) {
        const int n = counts.unstable;
        return prefix + "instable" +
               (n > 0 ? " (" + FormatInt(n) + (n > 1 ? " p\xF4les instables)" : " p\xF4le instable)") : "");
    }
    // Only simple roots can be on the limit here, since multiple ones were handled above.
    return prefix + (counts.limit > 0 ? "\xE0 la limite" : "stable");
}

// The read-out away from the branches: the fixed gain with its poles if there is one, otherwise
// the instructions for use.
ToolReading IdleReading(const LocusState& state) {
    ToolReading r;
    if (state.fixedGain) {
        r.lines = {"Gain fix\xE9 : K = " + Number(*state.fixedGain),
                   StabilityLine(state.fixedPoles, state.figures.kind),
                   "Pour le garder dans la table : fermez cette fen\xEAtre, puis \xAB Valider K \xBB."};
        r.columns = PoleColumns();
        r.rows = LocusPoleRows(state.fixedPoles);
    } else {
        r.lines = {
            "Approchez le curseur d'une branche : le gain K en ce point et les p\xF4les de la boucle "
            "ferm\xE9"
            "e \xE0 ce gain s'affichent ici.",
            "Un clic fixe ce gain."};
    }
    return r;
}

// The nearest branch point when the cursor is near enough a branch.
std::optional<LocusReading> ReadNear(const LocusState& state, const ToolCursor& cursor) {
    // Written as a negated comparison so that a NaN scale is refused as well as a zero or negative
    // one.
    if (!cursor.inGraph || !(cursor.graph.xScale > 0.0)) return std::nullopt;
    const LocusView view{cursor.graph, true};
    LocusReading reading = ReadLocusAt(state.figures, LocusPixelToPlane(view, cursor.x, cursor.y));
    // The distance is in units of the complex plane; xScale turns it into pixels, so the capture
    // radius stays the same on screen at any zoom. With xScale 50, a distance of 0.1 is 5 pixels.
    // pixelRatio widens the radius on denser surfaces.
    if (!reading.found || reading.distance * cursor.graph.xScale > LocusReadRadius * cursor.pixelRatio) {
        return std::nullopt;
    }
    return reading;
}

// Moving the cursor changes nothing in the state: the poles shown belong to the gain under the
// cursor, while the fixed gain waits to reappear once the cursor leaves the branch.
ToolReading ReadState(const LocusState& state, const ToolCursor& cursor) {
    const std::optional<LocusReading> reading = ReadNear(state, cursor);
    if (!reading) return IdleReading(state);
    ToolReading r;
    r.lines = {"K = " + Number(reading->gain), "Point : " + ReportComplex(reading->point),
               StabilityLine(reading->poles, state.figures.kind), "Un clic fixe ce gain."};
    r.columns = PoleColumns();
    r.rows = LocusPoleRows(reading->poles);
    const LocusView view{cursor.graph, true};
    const GraphState& g = cursor.graph;
    for (const AnalysedRoot& p : reading->poles) {
        const PixelPoint q = LocusPlaneToPixel(view, p.value);
        // Poles outside a zoomed graph get no mark, but they remain in the rows above.
        if (g.left <= q.x && q.x <= g.right && g.top <= q.y && q.y <= g.bottom) r.marks.push_back(q);
    }
    return r;
}

// A click: the gain read becomes the fixed gain; false off every branch.
bool ClickState(LocusState& state, const ToolCursor& cursor) {
    const std::optional<LocusReading> reading = ReadNear(state, cursor);
    // A click away from the branches keeps the gain fixed earlier.
    if (reading) FixGain(state, reading->gain);
    return reading.has_value();
}

bool IsConstant(const Transfer& t, double gain) {
    // Trimming first lets a polynomial whose higher coefficients are zero count as a constant. The
    // zero test on the denominator must precede the division; 8/2 then matches a gain of exactly
    // 4.
    const Polynomial n = TrimmedPolynomial(t.numerator);
    const Polynomial d = TrimmedPolynomial(t.denominator);
    return n.degree == 0 && d.degree == 0 && d.coeff[0] != 0.0 && n.coeff[0] / d.coeff[0] == gain &&
           t.delay == 0.0;
}

}  // namespace

std::string LocusGainMessage(std::string_view text) {
    return "Gain incorrect \"" + CutText(text) + "\" : attendu un nombre (par exemple 4.06)";
}

// Takes the poles by value because it sorts them. A row stands for a real pole, a conjugate pair,
// or a complex pole whose conjugate was not found.
std::vector<std::vector<std::string>> LocusPoleRows(std::vector<AnalysedRoot> poles) {
    std::stable_sort(poles.begin(), poles.end(), [](const AnalysedRoot& a, const AnalysedRoot& b) {
        // A pole without a natural pulsation sorts as infinite and so goes last. At equal
        // pulsation the larger imaginary part comes first, which puts the upper pole of a pair
        // ahead of its conjugate.
        const double wa = a.naturalPulsation.value_or(std::numeric_limits<double>::infinity());
        const double wb = b.naturalPulsation.value_or(std::numeric_limits<double>::infinity());
        if (wa != wb) return wa < wb;
        return a.value.imag() > b.value.imag();
    });
    std::vector<bool> used(poles.size(), false);
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < poles.size(); ++i) {
        if (used[i]) continue;
        used[i] = true;
        const AnalysedRoot& p = poles[i];
        std::string text;
        if (IsReal(p.value)) {
            text = Number(p.value.real());
        } else {
            // Its conjugate: the unused pole nearest the mirror image, one row for both.
            const Root mirror = std::conj(p.value);
            // The value poles.size() means no partner found.
            std::size_t partner = poles.size();
            // Starts as the acceptance tolerance, then shrinks to the best distance so far. For a
            // pole of modulus 5, a candidate must lie within 5e-6 of the mirror image.
            double nearest = 1e-6 * std::max(1.0, std::abs(p.value));
            // Starting after i is enough, since every earlier pole already has its row.
            for (std::size_t j = i + 1; j < poles.size(); ++j) {
                const double d = std::abs(poles[j].value - mirror);
                if (!used[j] && d <= nearest) {
                    nearest = d;
                    partner = j;
                }
            }
            if (partner < poles.size()) {
                used[partner] = true;
                const double re = p.value.real();
                // The poles -1+2j and -1-2j give "-1 ± 2j"; with a zero real part the text is just
                // "± 2j".
                text = (re == 0.0 ? std::string() : Number(re) + " ") + "\xB1 " +
                       Number(std::fabs(p.value.imag())) + "j";
            } else {
                text = ReportComplex(p.value);
            }
        }
        text += MultiplicityText(p.multiplicity);
        rows.push_back({text, p.damping ? Number(*p.damping) : std::string("-"),
                        p.naturalPulsation ? Number(*p.naturalPulsation) : std::string("infini")});
    }
    return rows;
}

RootLocusFields RootLocusWindow::InitialFields(std::string_view inspectorName) {
    RootLocusFields fields;
    fields.formulaText = inspectorName.empty() ? "1/(p*(p+2)*(p+5))" : std::string(inspectorName);
    return fields;
}

// Returns an empty string on success. The gain is checked before the locus is computed, and a
// refusal at either step leaves the previous locus and kept gain in place.
std::string RootLocusWindow::Draw(const RootLocusFields& fields) {
    double gain = 0.0;
    const bool withGain = !RemoveBlanks(fields.gainText).empty();
    if (withGain && !ReadGain(fields.gainText, gain)) return Refuse(LocusGainMessage(fields.gainText));
    LocusOutcome outcome =
        RootLocus(fields.formulaText, fields.negative ? LocusSign::Negative : LocusSign::Positive);
    if (!outcome.message.empty()) return outcome.message;  // RootLocus has shown it
    // A new state rather than a change to the old one: closures of an earlier plot still hold that
    // one and go on matching their own picture.
    auto state = std::make_shared<LocusState>();
    state->figures = std::move(outcome.figures);
    state->formula = fields.formulaText;
    if (withGain) FixGain(*state, gain);
    m_state = std::move(state);
    // The kept report and step response were computed from the previous locus.
    m_kept.reset();
    return {};
}

// Needs a successful Draw first, as m_state is dereferenced without a test; the same holds for
// Plot.
const RootLocusFigures& RootLocusWindow::Figures() const {
    return m_state->figures;
}

std::vector<std::string> RootLocusWindow::Report() const {
    return m_state ? LocusReport(m_state->figures) : std::vector<std::string>{};
}

std::optional<double> RootLocusWindow::FixedGain() const {
    return m_state ? m_state->fixedGain : std::nullopt;
}

std::string RootLocusWindow::FixedGainText() const {
    const std::optional<double> gain = FixedGain();
    return gain ? FormatRealDigits(7, *gain) : std::string();
}

std::vector<std::string> RootLocusWindow::GainReport() const {
    if (!m_state || !m_state->fixedGain) return {};
    return LocusGainReport(m_state->figures, LocusAtGain(m_state->figures, *m_state->fixedGain));
}

// Before any locus is drawn, a valid gain is accepted with an empty message but nothing is fixed.
std::string RootLocusWindow::ChooseGain(const RootLocusFields& fields) {
    double gain = 0.0;
    if (!ReadGain(fields.gainText, gain)) return Refuse(LocusGainMessage(fields.gainText));
    if (m_state) FixGain(*m_state, gain);
    return {};
}

ToolReading RootLocusWindow::Read(const ToolCursor& cursor) const {
    return m_state ? ReadState(*m_state, cursor) : ToolReading{};
}

bool RootLocusWindow::Click(const ToolCursor& cursor) {
    return m_state && ClickState(*m_state, cursor);
}

ToolPlot RootLocusWindow::Plot() const {
    ToolPlot plot;
    plot.content = PlotContent::OneGraph;
    plot.pictureName = "Lieu des racines.png";
    plot.title = "Lieu des racines : " + m_state->formula;
    // The closures capture this pointer instead of the window, so the plot does not depend on the
    // window's lifetime or on its next Draw.
    const std::shared_ptr<LocusState> state = m_state;
    plot.repaint = [state](Canvas& surface) {
        LocusPictureOptions options;
        // Zoom and fixed gain are read at each repaint, so a new zoom or a click shows up at the
        // next one without building another plot.
        const ZoomRequest& zoom = gPlotWindow.zoomRequest;
        if (zoom.zoomed) options.zoom = PlaneBox{zoom.xLow, zoom.xHigh, zoom.yLow, zoom.yHigh};
        if (state->fixedGain) {
            options.markedGain = state->fixedGain;
            for (const AnalysedRoot& p : state->fixedPoles) options.marked.push_back(p.value);
        }
        const LocusView view = DrawRootLocus(surface, state->figures, options);
        // Cleared when nothing was drawn, so that no scale from an earlier picture remains for
        // converting cursor positions.
        gPlotWindow.firstGraph = view.drawn ? std::optional<GraphState>(view.graph) : std::nullopt;
        gPlotWindow.secondGraph.reset();
    };
    plot.readout.read = [state](const ToolCursor& cursor) { return ReadState(*state, cursor); };
    plot.readout.click = [state](const ToolCursor& cursor) { return ClickState(*state, cursor); };
    return plot;
}

// To be called before KeepGain, which replaces an existing transfer without asking. Empty means
// there is nothing to ask; that includes an unreadable gain or empty name, which KeepGain itself
// refuses with a message.
std::string RootLocusWindow::KeepGainQuestion(const RootLocusFields& fields) const {
    double gain = 0.0;
    if (!m_state || !ReadGain(fields.gainText, gain)) return {};
    const std::string name = UpperCaseText(RemoveBlanks(fields.nameText));
    const int slot = name.empty() ? 0 : FindTransfer(name);
    // Slot 0 means the name is not in the table. A transfer already equal to this constant needs
    // no confirmation.
    if (slot == 0 || IsConstant(gTable.Transfers[slot], gain)) return {};
    return CutText("Le transfert " + name + " existe d\xE9j\xE0 : le remplacer par la constante " +
                   Number(gain) + " ?");
}

// Checks everything that can be refused before writing the gain, then stores it, fixes it on the
// locus, and builds the report and summary. An empty return means the gain is stored, even if the
// step response could not be computed.
std::string RootLocusWindow::KeepGain(RootLocusFields& fields) {
    if (!m_state) return Refuse("Tracez d'abord le lieu des racines");
    double gain = 0.0;
    if (!ReadGain(fields.gainText, gain)) return Refuse(LocusGainMessage(fields.gainText));
    const std::string name = UpperCaseText(RemoveBlanks(fields.nameText));
    if (name.empty()) return Refuse("Nom du gain vide");
    // The name is pasted in front of "=1" below, so "A=B" would become the line "A=B=1", whose
    // destination is no longer the whole name.
    if (name.find('=') != std::string::npos) {
        return Refuse(CutText("Nom du gain : Destination incorrecte : " + name));
    }
    // The script checks the name as it checks any destination, and makes its slot.
    const LineOutcome line = ExecuteAssignment(name + "=1");
    if (!line.ok)
        return Refuse(CutText("Nom du gain : " + (line.diagnostic.empty() ? line.reason : line.diagnostic)));
    const int slot = FindTransfer(name);
    // The assignment has just succeeded, so a missing slot means the table is inconsistent rather
    // than that the user made a mistake.
    if (slot == 0) FatalError("Erreur Grave dans Valider K, " + name + " absent");
    Transfer& stored = gTable.Transfers[slot];
    // The gain replaces the script's 1 directly as a double, which avoids the rounding that
    // printing it into a script line could bring.
    stored.numerator = Polynomial{};
    stored.numerator.coeff[0] = gain;
    stored.denominator = Polynomial{};
    stored.denominator.coeff[0] = 1.0;
    stored.delay = 0.0;
    gTable.Kinds[slot].kind = ContinuousKind;
    // Gives the field the name actually stored: "k1" becomes "K1".
    fields.nameText = name;
    FixGain(*m_state, gain);

    // Filled locally and assigned to m_kept at the end, so the accessors do not see a half-built
    // result.
    auto kept = std::make_shared<KeptState>();
    kept->gain = gain;
    kept->name = name;
    const RootLocusFigures& f = m_state->figures;
    const std::string stepMessage = ComputeLocusStep(f, gain, kept->step);
    kept->stepComputed = stepMessage.empty();
    // A copy, because the figures must keep the open loop L without the gain. Multiplying its
    // numerator coefficients by K gives K·L.
    Transfer loop = f.openLoop;
    for (int i = 0; i <= loop.numerator.degree; ++i)
        loop.numerator.coeff[static_cast<std::size_t>(i)] *= gain;
    const LoopAnalysis analysis = AnalyseLoop(loop, f.kind, f.period);
    ClearFloatFaults();  // infinities met on the way are figures of the report, not faults

    std::vector<std::string> margins;
    MarginLines(analysis, margins);
    std::vector<std::string>& lines = kept->report;
    lines.push_back("K = " + Number(gain) + " rang\xE9 dans la table sous le nom " + name);
    // Uses the closed-loop figures in kept->step, so ComputeLocusStep must have run before.
    for (std::string& l : LocusGainReport(f, kept->step.at)) lines.push_back(std::move(l));
    // A failed step response becomes a line of the report and does not undo the stored gain.
    if (!stepMessage.empty()) lines.push_back(stepMessage);
    lines.push_back("Boucle ouverte K.L :");
    // Copied, not moved: the summary reads the margins again below.
    lines.insert(lines.end(), margins.begin(), margins.end());
    for (std::string& l : lines) l = CutText(l);
    // Beside the response: the margins and what the closed loop does, without the lists.
    std::vector<std::string>& summary = kept->summary;
    summary.push_back(lines.front());
    summary.push_back("Boucle ouverte K.L :");
    for (const std::string& l : margins) {
        // rfind with position 0 tests the start of the line only. The selection depends on the
        // wording of MarginLines: a change there would silently drop lines from the summary.
        if (l.rfind("Marge de ", 0) == 0) summary.push_back("  " + l);
    }
    for (const std::string& l : margins) {
        // The prefix stops before the accented letter; the closed-loop lines come after the
        // margins whatever their order in the analysis.
        if (l.rfind("Boucle ferm", 0) == 0) summary.push_back(l);
    }
    StepLines(kept->step.at.step, true, summary);  // the closed loop K·L/(1+K·L)
    for (std::string& l : summary) l = CutText(l);
    m_kept = std::move(kept);
    return {};
}

std::vector<std::string> RootLocusWindow::KeptReport() const {
    return m_kept ? m_kept->report : std::vector<std::string>{};
}

std::vector<std::string> RootLocusWindow::KeptSummary() const {
    return m_kept ? m_kept->summary : std::vector<std::string>{};
}

// The pointer belongs to the kept state: a later successful Draw or KeepGain can invalidate it.
// Non-null does not mean the response was computed; HasKeptStep tells that.
const LocusStep* RootLocusWindow::KeptStep() const {
    return m_kept ? &m_kept->step : nullptr;
}

bool RootLocusWindow::HasKeptStep() const {
    return m_kept && m_kept->stepComputed;
}

// Needs a kept gain, since m_kept is dereferenced for the title; HasKeptStep tells beforehand
// whether there is a response to draw.
ToolPlot RootLocusWindow::StepPlot() const {
    ToolPlot plot;
    plot.content = PlotContent::OneGraph;
    plot.pictureName = "Boucle fermee.png";
    plot.title =
        "Boucle ferm\xE9"
        "e pour K = " +
        Number(m_kept->gain) + " : r\xE9ponse indicielle";
    const std::shared_ptr<const KeptState> kept = m_kept;
    plot.repaint = [kept](Canvas& surface) {
        gPlotWindow.firstGraph = DrawLocusStep(surface, kept->step, gPlotWindow.zoomRequest);
        gPlotWindow.secondGraph.reset();
    };
    // The cursor is ignored: the summary stays beside the response wherever it points.
    plot.readout.read = [kept](const ToolCursor&) {
        ToolReading reading;
        reading.lines = kept->summary;
        return reading;
    };
    return plot;
}

}  // namespace qor
