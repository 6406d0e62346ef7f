// app/ComparisonWindow.cpp — the comparison's fields, command, table and views.
#include "app/ComparisonWindow.h"

#include <algorithm>
#include <cmath>

#include "core/Messages.h"
#include "core/Text.h"
#include "formula/FormulaTransfer.h"
#include "responses/ComparisonPlot.h"

namespace qor {
namespace {

// Turns the window's text fields into a comparison of discretisation methods, then renders it as a
// table of poles, report lines and two plots. Compare checks the fields in turn, builds the result
// aside and replaces m_comparison only when everything has succeeded, so a refusal leaves the
// earlier result on show. The table and the report read that result and come back empty without
// one. The plots carry it into their repaint callbacks, which dereference it, so a comparison must
// exist before they are asked for. Each repaint also exchanges state with gPlotWindow.
constexpr int TableDigits = 7;

// Hands the shown message back so that Compare can refuse in one return, the non-empty text
// telling its caller that it failed.
std::string Refuse(std::string message) {
    ShowError(message);
    return message;
}

std::string Number(double x) {
    return FormatRealDigits(TableDigits, x);
}

// The coefficient at index i multiplies z^-i, and zero terms are dropped: 1, -0.5, 0, 0.25 reads
// "1 - 0.5.z^-1 + 0.25.z^-3".
std::string Coefficients(const Polynomial& p) {
    std::string text;
    for (int i = 0; i <= p.degree; ++i) {
        const double c = p.coeff[static_cast<std::size_t>(i)];
        // A polynomial of degree 0 keeps its only term even when it is zero.
        if (c == 0.0 && p.degree > 0) continue;
        const std::string power = i == 0 ? "" : (i == 1 ? ".z^-1" : ".z^-" + FormatInt(i));
        if (text.empty()) {
            text = Number(c) + power;
        } else {
            // From the second term on, the sign is part of the separator, hence the absolute
            // value; the first term carries its own sign.
            text += (c < 0.0 ? " - " : " + ") + Number(std::fabs(c)) + power;
        }
    }
    // The text is still empty here when every coefficient of a higher degree polynomial was zero
    // and skipped.
    return text.empty() ? "0" : text;
}

}  // namespace

// The test against zero is exact: an imaginary part of 1e-17 still gives the complex form.
std::string RootText(const Root& z) {
    if (z.imag() == 0.0) return Number(z.real());
    return Number(z.real()) + (z.imag() < 0.0 ? " - " : " + ") + Number(std::fabs(z.imag())) + "j";
}

ComparisonFields ComparisonWindow::InitialFields(std::string_view inspectorName) {
    ComparisonFields fields;
    fields.formulaText = inspectorName.empty() ? "1/(p*p+0.4*p+1)" : std::string(inspectorName);
    fields.periodText = "0.5";
    return fields;
}

std::string ComparisonWindow::Compare(ComparisonFields& fields) {
    const FormulaTransfer compiled = CompileFormulaTransfer(fields.formulaText);
    if (!compiled.message.empty()) return Refuse(compiled.message);
    if (compiled.kind != ContinuousKind) return Refuse("Le transfert doit \xEAtre continu (en p)");
    double period = 0.0;
    // Written as a negation so that a NaN period is refused along with zero and negative ones.
    if (!ReadReal(fields.periodText, period) || !(period > 0.0)) {
        // The literal is cut after \xE9 because the next letter, c, is a hexadecimal digit and
        // would be absorbed into the escape.
        return Refuse(
            "P\xE9riode d'\xE9"
            "chantillonnage incorrecte");
    }
    // Stays empty when the field is blank, which differs from a pulsation of 0.
    std::optional<double> pulsation;
    if (!fields.pulsationText.empty()) {
        double w = 0.0;
        if (!ReadReal(fields.pulsationText, w)) return Refuse("Pulsation incorrecte (0 < W < PI/T)");
        pulsation = w;
    }
    std::vector<std::int32_t> codes;
    // Boxes and methods share one index, so the codes come out in ComparedMethods order.
    for (std::size_t i = 0; i < ComparedMethods.size(); ++i) {
        if (fields.methods[i]) codes.push_back(ComparedMethods[i].code);
    }
    auto comparison = std::make_shared<DiscretisationComparison>();
    if (std::string message =
            CompareDiscretisations(compiled.transfer, period, codes, pulsation, *comparison);
        !message.empty()) {
        return Refuse(std::move(message));
    }
    // The fields are rewritten only after success; the computation used the values as read, not
    // these rounded texts.
    fields.periodText = FormatRealDigits(10, period);
    if (pulsation) fields.pulsationText = FormatRealDigits(10, *pulsation);
    m_comparison = std::move(comparison);
    return {};
}

std::vector<std::vector<std::string>> ComparisonWindow::PoleTable() const {
    if (!m_comparison) return {};
    const DiscretisationComparison& c = *m_comparison;
    // The widest of the e^(pT) row and the method rows sets the width: 2 images and a method with
    // 3 poles give 3 pole columns, hence 4 cells a row with the label.
    std::size_t columns = c.expPoles.size();
    for (const MethodComparison& m : c.methods) columns = std::max(columns, m.poles.size());
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> header{"M\xE9thode"};
    for (std::size_t i = 1; i <= columns; ++i)
        header.push_back("P\xF4le " + FormatInt(static_cast<long long>(i)));
    rows.push_back(header);
    const auto row = [&](std::string label, const std::vector<Root>& roots) {
        std::vector<std::string> cells{std::move(label)};
        for (const Root& r : roots) cells.push_back(RootText(r));
        // Pads short rows with empty cells so that every row is as long as the header.
        cells.resize(columns + 1);
        rows.push_back(cells);
    };
    row("p", c.continuousPoles);
    row("e^(pT)", c.expPoles);
    for (const MethodComparison& m : c.methods) {
        const std::string label(FindComparedMethod(m.code)->label);
        if (m.converted) {
            row(label, m.poles);
        } else {
            std::vector<std::string> cells{label, "impossible"};
            cells.resize(columns + 1);
            rows.push_back(cells);
        }
    }
    return rows;
}

std::vector<std::string> ComparisonWindow::Report() const {
    if (!m_comparison) return {};
    const DiscretisationComparison& c = *m_comparison;
    std::vector<std::string> lines;
    // pi/T is the upper bound of the pulsation: T = 0.5 gives about 6.283185 rad/s.
    lines.push_back("P\xE9riode T = " + Number(c.period) +
                    " s, pi/T = " + Number(3.141592653589793 / c.period) +
                    " rad/s, Tustin pr\xE9"
                    "distordu \xE0 " +
                    Number(c.prewarp) + " rad/s");
    for (const MethodComparison& m : c.methods) {
        const std::string label(FindComparedMethod(m.code)->label);
        if (!m.converted) {
            lines.push_back(label + " : impossible");
            continue;
        }
        std::string line = label + " : num = " + Coefficients(m.discrete.numerator) +
                           ", den = " + Coefficients(m.discrete.denominator);
        if (m.discrete.delay != 0.0) line += ", retard " + Number(m.discrete.delay) + " s";
        lines.push_back(CutText(line));
    }
    return lines;
}

ToolPlot ComparisonWindow::BodePlot() const {
    ToolPlot plot;
    plot.content = PlotContent::TwoGraphs;
    plot.pictureName = "Comparaison Bode.png";
    plot.title = "Comparaison des discr\xE9tisations : Bode";
    // The callback holds its own share of the comparison rather than the window, so a later
    // Compare, or the end of the window, leaves this plot's data alive and unchanged. The zoom
    // request is read at each repaint, and the graphs drawn are stored back in gPlotWindow.
    plot.repaint = [c = m_comparison](Canvas& surface) {
        const ComparisonGraphs graphs = DrawComparisonBode(surface, *c, gPlotWindow.zoomRequest);
        gPlotWindow.firstGraph = graphs.first;
        gPlotWindow.secondGraph = graphs.second;
    };
    return plot;
}

ToolPlot ComparisonWindow::StepPlot() const {
    ToolPlot plot;
    plot.content = PlotContent::OneGraph;
    plot.pictureName = "Comparaison indicielle.png";
    plot.title = "Comparaison des discr\xE9tisations : r\xE9ponse indicielle";
    // Shares ownership as the Bode callback does; both graph entries are written here too, so none
    // remains from a previous view.
    plot.repaint = [c = m_comparison](Canvas& surface) {
        const ComparisonGraphs graphs = DrawComparisonStep(surface, *c, gPlotWindow.zoomRequest);
        gPlotWindow.firstGraph = graphs.first;
        gPlotWindow.secondGraph = graphs.second;
    };
    return plot;
}

}  // namespace qor
