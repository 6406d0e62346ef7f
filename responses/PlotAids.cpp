// responses/PlotAids.cpp — the figures of the plot aids from the analysis of each curve.
#include "responses/PlotAids.h"

#include <cmath>

#include "algebra/LoopResponse.h"
#include "core/Text.h"
#include "formula/AnalyseTransfer.h"

namespace qor {
namespace {

// The refusal of line `line` among `lines` lines, as the curves commands word it.
std::string CurveMessage(std::string message, std::size_t line, std::size_t lines) {
    // With several lines, the second one's refusal starts " Courbe n°2:"; a single line needs no
    // number. The cut comes last, so it applies to the prefixed text.
    if (lines > 1) message = " Courbe n\xB0" + FormatInt(static_cast<int>(line)) + ":" + message;
    return CutText(message);
}

// Gives nothing when the pulsation does not exist or L is not finite there, so that a stored value
// can be plotted without a further test.
std::optional<Root> FiniteValue(const LoopAnalysis& a, const std::optional<double>& w) {
    if (!w) return std::nullopt;
    const Root l = LoopValue(a, *w);
    if (!std::isfinite(l.real()) || !std::isfinite(l.imag())) return std::nullopt;
    return l;
}

// "1 pole instable", "2 poles instables", "-1 tour": singular up to one in size.
std::string Counted(int n, const char* singular, const char* plural) {
    return FormatInt(n) + " " + (n >= -1 && n <= 1 ? singular : plural);
}

}  // namespace

// phaseSlopes is left out because it only changes how the asymptotes are drawn; set alone, it does
// not cause an analysis.
bool AnyAid(const FrequencyAidFlags& f) {
    return f.margins || f.nichols || f.criterion || f.asymptotes;
}

void FrequencyAids::Forget() {
    flags = FrequencyAidFlags{};
    poleZero = false;
    curves.clear();
}

void TimeAids::Forget() {
    flags = StepAidFlags{};
    curves.clear();
}

Root LoopValue(const LoopAnalysis& a, double w) {
    const LoopResponse loop(Transfer{a.numerator, a.denominator, a.delay}, a.kind, a.period);
    const Polar l = loop.At(w);
    return std::exp(l.logAbs) * l.unit;
}

// The result is all or nothing: a refusal on any line calls Forget, which also clears the flags,
// so figures of the earlier curves never remain beside a message.
std::string ComputeFrequencyAids(const std::vector<std::string>& lines, const FrequencyAidFlags& flags,
                                 bool poleZero, FrequencyAids& out) {
    out.Forget();
    out.flags = flags;
    out.poleZero = poleZero;
    if (!AnyAid(flags) && !poleZero) return {};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        AnalysisOutcome outcome = AnalyseFormulaQuietly(lines[i]);
        if (!outcome.message.empty()) {
            out.Forget();
            return CurveMessage(std::move(outcome.message), i + 1, lines.size());
        }
        CurveAids aids;
        aids.analysis = std::move(outcome.analysis);
        // Bound after the analysis has been moved into `aids`, and valid only until `aids` is
        // itself moved into the list at the end of the pass.
        const LoopAnalysis& a = aids.analysis;
        if (flags.asymptotes) {
            BodeAsymptotes asymptotes;
            if (std::string refusal = AsymptotesOf(a, asymptotes); !refusal.empty()) {
                out.Forget();
                return CurveMessage(std::move(refusal), i + 1, lines.size());
            }
            // Stored only after AsymptotesOf accepts the loop, so a filled optional means a usable
            // diagram.
            aids.asymptotes = std::move(asymptotes);
        }
        if (flags.margins || flags.nichols || flags.criterion) {
            // Values that are not finite are kept here, unlike the two below, so that index i
            // still matches analysis.crossovers[i].
            for (const Crossover& c : a.crossovers) aids.crossoverValues.push_back(LoopValue(a, c.w));
            aids.resonanceValue = FiniteValue(a, a.closedLoop.resonanceW);
            aids.bandwidthValue = FiniteValue(a, a.closedLoop.bandwidthW);
        }
        out.curves.push_back(std::move(aids));
    }
    // One plane for the roots of every curve.
    if (poleZero) {
        // The kinds are known only once every line is analysed. Comparing each curve with the
        // first is enough, and an empty list never reaches front().
        for (const CurveAids& c : out.curves) {
            if (c.analysis.kind != out.curves.front().analysis.kind) {
                out.Forget();
                return "P\xF4les et z\xE9ros : courbes continues et discr\xE8tes m\xE9lang\xE9"
                       "es (\xE0 tracer s\xE9par\xE9ment)";
            }
        }
    }
    return {};
}

// Only the step figures of each analysis are kept. Without `figures` the flags are still recorded
// and the list stays empty.
std::string ComputeTimeAids(const std::vector<std::string>& lines, const StepAidFlags& flags, TimeAids& out) {
    out.Forget();
    out.flags = flags;
    if (!flags.figures) return {};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        AnalysisOutcome outcome = AnalyseFormulaQuietly(lines[i]);
        if (!outcome.message.empty()) {
            out.Forget();
            return CurveMessage(std::move(outcome.message), i + 1, lines.size());
        }
        out.curves.push_back(std::move(outcome.analysis.step));
    }
    return {};
}

// Each of the three counts is optional and is tested before it is read, so a missing one yields
// its "indefini" wording and the first three lines are present in every case.
std::vector<std::string> NyquistStatement(const LoopAnalysis& a) {
    const NyquistFigures& n = a.nyquist;
    std::vector<std::string> lines;
    lines.push_back(n.openLoopUnstablePoles
                        ? "P = " + Counted(*n.openLoopUnstablePoles, "pole instable", "poles instables") +
                              " en BO"
                        : std::string("P indefini (poles incalculables)"));
    if (n.encirclements) {
        lines.push_back("N = " + Counted(*n.encirclements, "tour", "tours") + " autour de -1");
    } else {
        lines.push_back(n.throughCriticalPoint ? "N indefini (L passe par -1)"
                                               : "N indefini (contour non fermable)");
    }
    lines.push_back(
        n.closedLoopUnstablePoles
            ? "Z = N + P = " + Counted(*n.closedLoopUnstablePoles, "pole instable", "poles instables") +
                  " en BF"
            : std::string("Z indefini"));
    // A rational loop's closed-loop poles are known too: the two counts must agree.
    const ClosedLoopFigures& cl = a.closedLoop;
    // The comparison needs both counts and a loop without delay, since a delay leaves no finite
    // set of closed-loop poles to count. With Z = 0 from the contour and 2 unstable poles
    // computed, the extra line reads "Poles de la BF : 2 instables".
    if (a.delay == 0.0 && n.closedLoopUnstablePoles && cl.unstablePoles && !cl.improper &&
        *cl.unstablePoles != *n.closedLoopUnstablePoles) {
        lines.push_back("Poles de la BF : " + FormatInt(*cl.unstablePoles) + " instables");
    }
    return lines;
}

std::string NyquistStatementLine(const LoopAnalysis& a) {
    const NyquistFigures& n = a.nyquist;
    // A missing count becomes a question mark, as in "P = 1, N = ?, Z = N + P = ?", so the line
    // keeps its shape.
    const auto count = [](const std::optional<int>& x) { return x ? FormatInt(*x) : std::string("?"); };
    return "P = " + count(n.openLoopUnstablePoles) + ", N = " + count(n.encirclements) +
           ", Z = N + P = " + count(n.closedLoopUnstablePoles);
}

std::string PictureNumber(double x, int digits) {
    // NaN fails both comparisons and ends as "?".
    if (!std::isfinite(x)) return x > 0.0 ? "inf" : x < 0.0 ? "-inf" : "?";
    return FormatRealDigits(digits, x);
}

}  // namespace qor
