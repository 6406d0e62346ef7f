// formula/AnalyseTransfer.cpp — the analysis command and its report.
#include "formula/AnalyseTransfer.h"

#include <cmath>

#include "core/FloatFault.h"
#include "core/Messages.h"
#include "algebra/DelayedLoop.h"
#include "core/Text.h"
#include "formula/FormulaTransfer.h"
#include "formula/TransferTable.h"

namespace qor {
namespace {

// Compiles a formula into a transfer, has its loop analysed and writes the figures as French
// report lines in Windows-1252. AnalyseFormulaQuietly does the work and hands a refusal back as a
// message; AnalyseTransfer wraps it and also shows that message. On success the message stays
// empty and AnalysisReport fills the lines from the analysis, calling one text helper per section.
// Real figures go through ReportNumber, so infinities and undefined values come out as words.
constexpr int ReportDigits = 7;

// A figure that is not a finite number is said in words.
std::string Number(double x) {
    return ReportNumber(x);
}

// The plural starts at 2, as French has it: 0 and 1 both take the singular.
std::string Count(int n, const char* singular, const char* plural) {
    return FormatInt(n) + " " + (n > 1 ? plural : singular);
}

// Reads a missing value as infinite, so it suits only figures whose absence means exactly that.
std::string Optional(const std::optional<double>& x) {
    return x ? Number(*x) : "infini";
}

std::string ComplexText(Root z) {
    return ReportComplex(z);
}

std::string MultiplicityText(int m) {
    if (m == 1) return "";
    if (m == 2) return " (double)";
    if (m == 3) return " (triple)";
    return " (multiplicit\xE9 " + FormatInt(m) + ")";
}

// Ascending powers, as the inspector lists them: "10", "2.p + p^2", "1 - 0.5.z^-1".
std::string PolynomialText(const Polynomial& p, int kind) {
    std::string text;
    for (int i = 0; i <= p.degree; ++i) {
        const double c = p.coeff[i];
        // Zero terms are dropped, except the constant of a degree 0 polynomial, so that a zero
        // polynomial still prints a figure.
        if (c == 0.0 && !(i == 0 && p.degree == 0)) continue;
        std::string power;
        if (i > 0) power = kind == DiscreteKind ? "z^-" + FormatInt(i) : (i == 1 ? "p" : "p^" + FormatInt(i));
        const double size = std::fabs(c);
        // A coefficient of size 1 is left out before a power but kept when it stands alone.
        // Coefficients -1, 0, -3 of a continuous transfer give "-1 - 3.p^2".
        std::string term = power.empty() ? Number(size) : (size == 1.0 ? power : Number(size) + "." + power);
        if (text.empty()) {
            // The first term carries its sign without spaces; later ones turn it into a spaced
            // operator, which is why the term is built from the absolute value.
            text = (c < 0.0 ? "-" : "") + term;
        } else {
            text += (c < 0.0 ? " - " : " + ") + term;
        }
    }
    return text;
}

}  // namespace

// NaN and the infinities are sorted out first, so only finite numbers reach FormatRealDigits.
std::string ReportNumber(double x) {
    if (std::isnan(x))
        return "non d\xE9"
               "fini";
    if (std::isinf(x)) return x > 0.0 ? "infini" : "-infini";
    return FormatRealDigits(ReportDigits, x);
}

std::string ReportComplex(Root z) {
    // Only an imaginary part of exactly zero gives a plain real; a tiny residue still prints as a
    // complex number.
    if (z.imag() == 0.0) return ReportNumber(z.real());
    // The sign goes into the operator and the magnitude after it, so 1 and -2 give "1 - 2j" and
    // not "1 + -2j".
    const std::string sign = z.imag() < 0.0 ? " - " : " + ";
    return ReportNumber(z.real()) + sign + ReportNumber(std::fabs(z.imag())) + "j";
}

// The count in the title adds up multiplicities while each distinct root gets one line: a double
// root and a simple one give "(3)" over two lines.
void RootLines(const char* title, const std::vector<AnalysedRoot>& roots, int kind, bool poles,
               std::vector<std::string>& lines) {
    int count = 0;
    for (const AnalysedRoot& r : roots) count += r.multiplicity;
    if (count == 0) {
        lines.push_back(std::string(title) + " : aucun");
        return;
    }
    lines.push_back(std::string(title) + " (" + FormatInt(count) + ") :");
    for (const AnalysedRoot& r : roots) {
        std::string line = "  " + ComplexText(r.value) + MultiplicityText(r.multiplicity);
        // The equivalent in p is shown only for a discrete root that has a natural pulsation.
        if (kind == DiscreteKind && r.naturalPulsation) line += " (p = " + ComplexText(r.equivalent) + ")";
        if (poles) {
            // A missing damping prints as a dash, whereas a missing pulsation on the next line
            // reads as infinite.
            line += " : zeta = " + (r.damping ? Number(*r.damping) : std::string("-"));
            line += ", wn = " + Optional(r.naturalPulsation) + " rad/s";
        }
        lines.push_back(line);
    }
}

namespace {

// Stable and limit cases return early, so everything below them deals with an unstable transfer,
// told apart by whether multiple poles on the limit play a part.
std::string StabilityText(const LoopAnalysis& a) {
    const std::string prefix = "Stabilit\xE9 : ";
    const bool discrete = a.kind == DiscreteKind;
    if (a.stability == Stability::Stable) return prefix + "stable";
    if (a.stability == Stability::Limit) {
        return prefix + "\xE0 la limite (p\xF4les sur " +
               (discrete ? "le cercle unit\xE9)" : "l'axe imaginaire)");
    }
    if (!a.multipleLimitPoles) {
        return prefix + "instable, " + Count(a.unstablePoles, "p\xF4le instable", "p\xF4les instables");
    }
    // A multiple pole on the limit: said as the cause, with each count apart.
    const char* outside = discrete ? " hors du cercle unit\xE9"
                                   : " \xE0 partie r\xE9"
                                     "elle positive";
    const std::string limit =
        discrete ? "p\xF4le multiple sur le cercle unit\xE9" : "p\xF4le multiple sur l'axe imaginaire";
    const std::string multiple =
        FormatInt(a.multipleLimitPoleCount) + " p\xF4les multiples sur " + (discrete ? "le cercle" : "l'axe");
    // No pole lies beyond the limit here, so the multiple poles on it are the whole cause and the
    // zero count is said in words.
    if (a.unstablePoles == 0) {
        return prefix + "instable : " + limit + " (aucun p\xF4le" + outside + ", " + multiple + ")";
    }
    // Both causes are present. With one pole beyond the axis and two multiple ones on it, the line
    // gives the 1 first, then the multiple pole, then the 2 in brackets.
    return prefix + "instable : " + Count(a.unstablePoles, "p\xF4le", "p\xF4les") + outside + ", " + limit +
           " (" + multiple + ")";
}

std::string ClosedLoopText(const ClosedLoopFigures& cl) {
    const std::string prefix =
        "Boucle ferm\xE9"
        "e : ";
    if (!cl.stability)
        return prefix +
               "ind\xE9termin\xE9"
               "e";
    switch (*cl.stability) {
        case Stability::Stable: return prefix + "stable";
        case Stability::Limit: return prefix + "\xE0 la limite";
        // Leaves the switch because the unstable case still has to choose between two
        // explanations.
        case Stability::Unstable: break;
    }
    // Tested before the pole count: for an improper transfer the cause given is the behaviour at
    // infinity, not a number of poles.
    if (cl.improper) return prefix + "instable (transfert impropre : 1 + L nul \xE0 l'infini)";
    return prefix + "instable (" +
           Count(cl.unstablePoles.value_or(0), "p\xF4le instable", "p\xF4les instables") + ")";
}

// With no static gain, the integrator count decides the wording: one or more make it infinite,
// none leaves it undetermined.
std::string GainText(const LoopAnalysis& a) {
    const std::string prefix = "Gain statique : ";
    if (a.staticGain) return prefix + Number(*a.staticGain);
    if (a.integrators == 0) return prefix + "ind\xE9termin\xE9";
    return prefix + "infini (" + FormatInt(a.integrators) +
           (a.integrators > 1 ? " int\xE9grateurs)" : " int\xE9grateur)");
}

}  // namespace

void MarginLines(const LoopAnalysis& a, std::vector<std::string>& lines) {
    // No range when nothing was sought (a zero numerator).
    const std::string range =
        a.searchHigh > 0.0 ? " (de " + Number(a.searchLow) + " \xE0 " + Number(a.searchHigh) + " rad/s)" : "";
    if (a.crossovers.empty()) {
        lines.push_back("Croisements de la boucle ouverte" + range + " : aucun");
    } else {
        lines.push_back("Croisements de la boucle ouverte" + range + " :");
        for (const Crossover& c : a.crossovers) {
            // The flag also fixes the unit of `margin`: degrees at a gain crossover, decibels at a
            // phase crossover.
            if (c.gain) {
                std::string line =
                    "  gain \xE0 w = " + Number(c.w) + " rad/s : marge de phase " + Number(c.margin) + "\xB0";
                if (c.delayMargin) line += ", marge de retard " + Number(*c.delayMargin) + " s";
                lines.push_back(line);
            } else {
                lines.push_back("  phase \xE0 w = " + Number(c.w) + " rad/s : marge de gain " +
                                Number(c.margin) + " dB");
            }
        }
    }
    lines.push_back(ClosedLoopText(a.closedLoop));
    // Dereferences the index unchecked, so it may be called only once the optional is known to be
    // set.
    const auto at = [&](const std::optional<std::size_t>& i) {
        return " \xE0 w = " + Number(a.crossovers[*i].w) + " rad/s";
    };
    // The margin is stored as an index into `crossovers`, which gives both its value and its
    // pulsation; no index means an infinite margin.
    lines.push_back("Marge de gain : " + (a.gainMarginAt ? Number(a.crossovers[*a.gainMarginAt].margin) +
                                                               " dB" + at(a.gainMarginAt)
                                                         : std::string("infini")));
    lines.push_back("Marge de phase : " + (a.phaseMarginAt ? Number(a.crossovers[*a.phaseMarginAt].margin) +
                                                                 "\xB0" + at(a.phaseMarginAt)
                                                           : std::string("infini")));
    // The delay margin belongs to a stable closed loop only.
    std::string delay = "infini";
    const std::optional<Stability>& closed = a.closedLoop.stability;
    // Must come first, since the branches after it dereference the stability. "infini" survives
    // only for a stable loop without a delay margin.
    if (!closed) {
        delay =
            "aucune (stabilit\xE9 de la boucle ferm\xE9"
            "e ind\xE9termin\xE9"
            "e)";
    } else if (*closed == Stability::Unstable) {
        delay =
            "aucune (boucle ferm\xE9"
            "e instable)";
    } else if (*closed == Stability::Limit) {
        delay =
            "aucune (boucle ferm\xE9"
            "e \xE0 la limite)";
    } else if (a.delayMarginAt) {
        // The crossover that `delayMarginAt` points to must hold a delay margin, as it is
        // dereferenced without a test.
        delay = Number(*a.crossovers[*a.delayMarginAt].delayMargin) + " s" + at(a.delayMarginAt);
    }
    lines.push_back("Marge de retard : " + delay);
}

// Prints as much as the figures allow: without a final value only the title and the note, without
// an overshoot the final value and any note, otherwise every figure.
void StepLines(const StepFigures& s, bool closedLoop, std::vector<std::string>& lines) {
    const std::string title = closedLoop ? "R\xE9ponse indicielle de la boucle ferm\xE9"
                                           "e"
                                         : "R\xE9ponse indicielle";
    if (!s.finalValue) {
        lines.push_back(title + " : " + s.note);
        return;
    }
    lines.push_back(title + " :");
    lines.push_back("  Valeur finale : " + Number(*s.finalValue));
    if (!s.overshootPercent) {
        if (!s.note.empty()) lines.push_back("  " + s.note);
        return;
    }
    // A missing time means the level was not reached within the simulated horizon, so the horizon
    // is quoted instead.
    const auto figure = [&s](const std::optional<double>& t) {
        return t ? Number(*t) + " s" : "non atteint avant " + Number(s.horizon) + " s";
    };
    lines.push_back(
        "  Temps de mont\xE9"
        "e (10-90 %) : " +
        figure(s.riseTime));
    // Both the value and the time of the peak are needed; if either is missing the overshoot is
    // reported as 0 %.
    if (s.peakValue && s.peakTime) {
        lines.push_back("  D\xE9passement : " + Number(*s.overshootPercent) + " % (pic " +
                        Number(*s.peakValue) + " \xE0 t = " + Number(*s.peakTime) + " s)");
    } else {
        lines.push_back("  D\xE9passement : 0 % (pas de pic)");
    }
    lines.push_back("  Temps de r\xE9ponse \xE0 2 % : " + figure(s.settlingTime2));
    lines.push_back("  Temps de r\xE9ponse \xE0 5 % : " + figure(s.settlingTime5));
}

namespace {

// Stops at MaxDegree even when the degree claims more. A NaN coefficient differs from zero, so it
// makes the answer false.
bool AllZero(const Polynomial& p) {
    for (int i = 0; i <= p.degree && i <= MaxDegree; ++i) {
        if (p.coeff[i] != 0.0) return false;
    }
    return true;
}

// Returns the caller's own object by reference; a function returning an outcome by value copies
// it, so refusing with a local one is sound.
AnalysisOutcome& Refuse(AnalysisOutcome& outcome, std::string message) {
    outcome.message = std::move(message);
    return outcome;
}

}  // namespace

std::vector<std::string> AnalysisReport(const LoopAnalysis& a) {
    std::vector<std::string> lines;
    lines.push_back(a.kind == DiscreteKind ? "Type : DISCRET" : "Type : CONTINU");
    if (a.closedLoopFormula) {
        lines.push_back(
            "Boucle ferm\xE9"
            "e BF(L) : les figures sont celles de la boucle L, la r\xE9ponse indicielle celle de L/(1+L)");
    }
    // The second line depends on the kind: a discrete transfer shows its sampling period, a
    // continuous one its delay.
    lines.push_back(a.kind == DiscreteKind ? "P\xE9riode d'\xE9"
                                             "chantillonnage (s) : " +
                                                 Number(a.period)
                                           : "Retard (s) : " + Number(a.delay));
    lines.push_back("Num\xE9rateur : " + PolynomialText(a.numerator, a.kind));
    lines.push_back("D\xE9nominateur : " + PolynomialText(a.denominator, a.kind));
    RootLines("Z\xE9ros", a.zeros, a.kind, false, lines);
    RootLines("P\xF4les", a.poles, a.kind, true, lines);
    lines.push_back(StabilityText(a));
    lines.push_back(GainText(a));
    lines.push_back("Classe : " + FormatInt(a.integrators));
    MarginLines(a, lines);
    StepLines(a.step, a.closedLoopFormula, lines);
    // Applied once at the end, so the helpers that add lines need not call CutText themselves.
    for (std::string& line : lines) line = CutText(line);
    return lines;
}

// The message is shown and also left in the outcome, so a caller must not display it a second
// time.
AnalysisOutcome AnalyseTransfer(std::string_view formula) {
    AnalysisOutcome outcome = AnalyseFormulaQuietly(formula);
    if (!outcome.message.empty()) ShowError(outcome.message);
    return outcome;
}

AnalysisOutcome AnalyseFormulaQuietly(std::string_view formula) {
    AnalysisOutcome outcome;
    FormulaTransfer compiled = CompileFormulaTransfer(formula, AcceptedLoops::Delayed);
    if (!compiled.message.empty()) return Refuse(outcome, std::move(compiled.message));
    const Transfer& t = compiled.transfer;
    // Refused before any analysis, because a transfer over a zero denominator has no value to
    // study.
    if (AllZero(t.denominator)) return Refuse(outcome, "D\xE9nominateur nul : analyse impossible");

    // The closed-loop analysis takes the transfer alone, whereas the ordinary one also needs the
    // kind and the period.
    outcome.analysis =
        compiled.closedLoop ? AnalyseDelayedClosedLoop(t) : AnalyseLoop(t, compiled.kind, compiled.period);
    ClearFloatFaults();  // infinities met on the way are figures of the report, not faults
    if (!outcome.analysis.rootsComputed) {
        // Resets the analysis so that a refused outcome carries no half-computed figures, only its
        // message.
        outcome.analysis = LoopAnalysis{};
        return Refuse(outcome, "P\xF4les ou z\xE9ros impossibles \xE0 calculer : analyse impossible");
    }
    outcome.lines = AnalysisReport(outcome.analysis);
    return outcome;
}

}  // namespace qor
