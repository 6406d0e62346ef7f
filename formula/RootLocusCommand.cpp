// formula/RootLocusCommand.cpp — the root-locus command and its report.
#include "formula/RootLocusCommand.h"

#include <cmath>

#include "core/FloatFault.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "formula/AnalyseTransfer.h"
#include "formula/FormulaTransfer.h"

namespace qor {
namespace {

// Turns a formula into root-locus figures and lays those figures out as French report lines.
// RootLocus compiles the formula, passes the resulting transfer to the locus computation, then
// either shows and returns the failure message or hands the figures to LocusReport.
// LocusGainReport starts from figures already computed and describes the closed loop at one gain.
// The small helpers format numbers, conjugate pairs, roots and angle lists for both reports, with
// accents written as single Windows-1252 bytes.
std::string Number(double x) {
    return ReportNumber(x);
}

// One point of a conjugate pair for both: "a ± bj", "±bj" on the imaginary axis.
std::string PairText(Root z) {
    // A zero imaginary part is a single real value, so no pair is written. Otherwise the sign of
    // the imaginary part is dropped: -1+2j and -1-2j both give "-1 ± 2j".
    if (z.imag() == 0.0) return Number(z.real());
    const std::string part = Number(std::fabs(z.imag())) + "j";
    return z.real() == 0.0 ? "\xB1" + part : Number(z.real()) + " \xB1 " + part;
}

std::string Degrees(double a) {
    return Number(a) + "\xB0";
}

std::vector<AnalysedRoot> Described(const std::vector<RootGroup>& groups, const RootLocusFigures& f) {
    std::vector<AnalysedRoot> roots;
    for (const RootGroup& g : groups) {
        // The kind and period go with the value because a root is read differently in the
        // continuous and the sampled plane. The multiplicity is copied afterwards, since the
        // description receives one value and not its group.
        AnalysedRoot r = DescribeLocusRoot(g.value, f.kind, f.period);
        r.multiplicity = g.multiplicity;
        roots.push_back(r);
    }
    return roots;
}

void AngleLines(const char* title, const std::vector<LocusAngle>& angles, std::vector<std::string>& lines) {
    // An empty list still produces a line, so the reader can tell "no angle" from a section left
    // out.
    if (angles.empty()) {
        lines.push_back(std::string(title) + " : aucun");
        return;
    }
    lines.push_back(std::string(title) + " :");
    for (const LocusAngle& a : angles)
        lines.push_back("  " + ReportComplex(a.root) + " : " + Degrees(a.angleDeg));
}

}  // namespace

std::vector<std::string> LocusReport(const RootLocusFigures& f) {
    const bool discrete = f.kind == DiscreteKind;
    std::vector<std::string> lines;
    lines.push_back(f.sign == LocusSign::Positive ? "Lieu des racines de 1 + K.L = 0 pour K > 0"
                                                  : "Lieu des racines de 1 + K.L = 0 pour K < 0");
    lines.push_back(discrete ? "Type : DISCRET" : "Type : CONTINU");
    if (discrete) {
        lines.push_back(
            "P\xE9riode d'\xE9"
            "chantillonnage (s) : " +
            Number(f.period));
    }
    RootLines("P\xF4les", Described(f.poles, f), f.kind, false, lines);
    RootLines("Z\xE9ros", Described(f.zeros, f), f.kind, false, lines);

    if (f.centroid) {
        std::string angles;
        // The comma depends on the text built so far, so 90 and 270 read "90°, 270°" with no
        // leading separator.
        for (const double a : f.asymptoteAnglesDeg) angles += (angles.empty() ? "" : ", ") + Degrees(a);
        lines.push_back("Asymptotes : centre " + Number(*f.centroid) + ", angles " + angles);
    } else {
        lines.push_back("Asymptotes : aucune (autant de z\xE9ros que de p\xF4les)");
    }

    if (f.breakaway.empty()) {
        lines.push_back("Points de s\xE9paration et de rencontre : aucun");
    } else {
        lines.push_back("Points de s\xE9paration et de rencontre :");
        for (const BreakawayPoint& b : f.breakaway) {
            // The member of a pair below the real axis is skipped because PairText writes both
            // signs on the line of the upper one. Real points have a zero imaginary part and pass
            // this test.
            if (b.point.imag() < 0.0) continue;
            lines.push_back("  " + PairText(b.point) + " : K = " + Number(b.gain));
        }
    }

    const std::string limit = discrete ? "Croisements du cercle unit\xE9" : "Croisements de l'axe imaginaire";
    if (f.crossings.empty()) {
        lines.push_back(limit + " : aucun");
    } else {
        lines.push_back(limit + " :");
        for (const LocusCrossing& c : f.crossings) {
            if (c.point.imag() < 0.0) continue;
            lines.push_back("  " + PairText(c.point) + " : Kc = " + Number(c.gain) + ", wc = " + Number(c.w) +
                            " rad/s");
        }
    }
    AngleLines("Angles de d\xE9part", f.departure, lines);
    AngleLines(
        "Angles d'arriv\xE9"
        "e",
        f.arrival, lines);

    std::size_t points = 0;
    for (const std::vector<LocusPoint>& b : f.branches) points += b.size();
    // The gain list may be empty, and back() on an empty vector is undefined, so 0 is then printed
    // as the upper bound.
    lines.push_back("Branches : " + FormatInt(static_cast<long long>(f.branches.size())) + " (" +
                    FormatInt(static_cast<long long>(points)) + " points, K de 0 \xE0 " +
                    Number(f.sampleGains.empty() ? 0.0 : f.sampleGains.back()) + ")");
    for (std::string& line : lines) line = CutText(line);
    return lines;
}

std::vector<std::string> LocusGainReport(const RootLocusFigures& f, const LocusGainFigures& g) {
    std::vector<std::string> lines;
    lines.push_back(
        "Boucle ferm\xE9"
        "e pour K = " +
        Number(g.gain) + " :");
    RootLines(
        "P\xF4les en boucle ferm\xE9"
        "e",
        g.poles, f.kind, true, lines);
    // The step figures are used only when a closed loop exists at this gain; a null denominator
    // gets a sentence in their place.
    if (g.closedLoop) {
        StepLines(g.step, true, lines);  // the closed loop's at that gain
    } else {
        lines.push_back("R\xE9ponse indicielle : impossible, d\xE9nominateur nul");
    }
    for (std::string& line : lines) line = CutText(line);
    return lines;
}

LocusOutcome RootLocus(std::string_view formula, LocusSign sign) {
    LocusOutcome outcome;
    FormulaTransfer compiled = CompileFormulaTransfer(formula);
    std::string message = std::move(compiled.message);
    // The locus is computed only after a successful compilation, so a compilation message is never
    // overwritten by a later one.
    if (message.empty()) {
        message = ComputeRootLocus(compiled.transfer, compiled.kind, compiled.period, sign, outcome.figures);
    }
    ClearFloatFaults();  // the gains met far along the branches are figures, not faults
    if (!message.empty()) {
        ShowError(message);
        outcome.message = std::move(message);
        // The computation was given these figures to fill, so they are reset to keep a failed
        // outcome from carrying partial values.
        outcome.figures = RootLocusFigures{};
        return outcome;
    }
    outcome.lines = LocusReport(outcome.figures);
    return outcome;
}

}  // namespace qor
