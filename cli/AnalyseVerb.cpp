// cli/AnalyseVerb.cpp — `qor-cli analyse`: the analysis of one formula, as the report's lines
// or as one JSON object.
#include <memory>
#include <ostream>
#include <string>

#include "cli/Session.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "algebra/BodeAsymptotes.h"
#include "formula/AnalyseTransfer.h"

namespace qor {
namespace {

// The parser writes the formula here, and RunAnalyse reads it once the command line is accepted.
struct AnalyseOptions {
    std::string formula;  // UTF-8
};

// A figure that doesn't exist becomes null, which keeps it apart from a figure that is really 0.
std::string OptionalReal(const std::optional<double>& x) {
    return x ? JsonReal(*x) : "null";
}

// Coefficients go out in storage order, lowest power first, and `degree` is itself included: p +
// p^2 has degree 2 and gives the three entries 0, 1, 1. A constant has degree 0 and gives one
// entry.
std::string Coefficients(const Polynomial& p) {
    std::string out = "[";
    for (int i = 0; i <= p.degree; ++i) {
        out += (i > 0 ? ", " : "") + JsonReal(p.coeff[static_cast<std::size_t>(i)]);
    }
    return out + "]";
}

// Each root repeated by its multiplicity, as [re, im]; `figure` picks what to write instead.
template <class Figure>
std::string EachRoot(const std::vector<AnalysedRoot>& roots, Figure figure) {
    // A double pole gives two equal entries. The "poles", "damping" and "natural_pulsation" arrays
    // all walk a.poles this way, so entry k of each one describes the same pole. `first` is needed
    // for the commas because the index restarts with each root.
    std::string out = "[";
    bool first = true;
    for (const AnalysedRoot& r : roots) {
        for (int k = 0; k < r.multiplicity; ++k) {
            out += (first ? "" : ", ") + figure(r);
            first = false;
        }
    }
    return out + "]";
}

std::string Pair(const AnalysedRoot& r) {
    return "[" + JsonReal(r.value.real()) + ", " + JsonReal(r.value.imag()) + "]";
}

// `i` is a position in a.crossovers, empty when the analysis found no such margin. A delay margin
// can be missing at a second level, when the crossover exists but has no delayMargin, and that
// gives null too.
std::string MarginAt(const LoopAnalysis& a, const std::optional<std::size_t>& i, bool delay) {
    if (!i) return "null";
    return delay ? OptionalReal(a.crossovers[*i].delayMargin) : JsonReal(a.crossovers[*i].margin);
}

std::string PulsationAt(const LoopAnalysis& a, const std::optional<std::size_t>& i) {
    // Called with the same index as MarginAt, so the pulsation and the margin written side by side
    // belong to the same crossover.
    return i ? JsonReal(a.crossovers[*i].w) : "null";
}

std::string StabilityValue(const std::optional<Stability>& s) {
    // The value has four forms: true, false, the string "limit", and null when there is no
    // verdict. A reader of the JSON can't treat it as a plain boolean.
    if (!s) return "null";
    return *s == Stability::Stable ? "true" : *s == Stability::Unstable ? "false" : "\"limit\"";
}

std::string OptionalInt(const std::optional<int>& x) {
    return x ? std::to_string(*x) : "null";
}

// The straight-line Bode diagram's factors, null for a discrete transfer or a zero numerator.
std::string AsymptotesJson(const LoopAnalysis& a) {
    BodeAsymptotes asymptotes;
    // AsymptotesOf returns a message, empty on success. The text of a refusal is dropped, since
    // the null already tells the reader that there is no diagram.
    if (!AsymptotesOf(a, asymptotes).empty()) return "null";
    std::string out = "{\"gain\": " + JsonReal(asymptotes.gain) +
                      ", \"power\": " + std::to_string(asymptotes.power) + ", \"corners\": [";
    for (std::size_t i = 0; i < asymptotes.corners.size(); ++i) {
        const AsymptoteCorner& c = asymptotes.corners[i];
        // The std::string around the literal is needed: the separator before it is a plain
        // character pointer, and two of those can't be added.
        out += (i > 0 ? ", " : "") + std::string("{\"w\": ") + JsonReal(c.w) +
               ", \"order\": " + std::to_string(c.order) + ", \"count\": " + std::to_string(c.count) +
               ", \"zeta\": " + OptionalReal(c.zeta) + ", \"slope_before_db\": " + JsonReal(c.slopeBeforeDb) +
               ", \"slope_after_db\": " + JsonReal(c.slopeAfterDb) + "}";
    }
    return out + "]}";
}

// The object is written piece by piece: the first statement opens it and the last one closes it
// together with "step". A field added between them must therefore bring its own leading comma, and
// nothing in between may return early, or the text would no longer be valid JSON.
void WriteJson(const LoopAnalysis& a, std::ostream& out) {
    // `kind` goes out as a number, and the period is a number only for a discrete transfer,
    // otherwise null.
    out << "{\"kind\": " << a.kind
        << ", \"period\": " << (a.kind == DiscreteKind ? JsonReal(a.period) : "null")
        << ", \"delay\": " << JsonReal(a.delay) << ",\n \"num\": " << Coefficients(a.numerator)
        << ", \"den\": " << Coefficients(a.denominator) << ",\n \"zeros\": " << EachRoot(a.zeros, Pair)
        << ",\n \"poles\": " << EachRoot(a.poles, Pair) << ",\n \"damping\": "
        << EachRoot(a.poles, [](const AnalysedRoot& r) { return OptionalReal(r.damping); })
        << ",\n \"natural_pulsation\": "
        << EachRoot(a.poles, [](const AnalysedRoot& r) { return OptionalReal(r.naturalPulsation); })
        << ",\n \"stable\": " << StabilityValue(a.stability) << ", \"unstable_poles\": " << a.unstablePoles
        << ", \"limit_poles\": " << a.limitPoles << ", \"multiple_limit_poles\": " << a.multipleLimitPoleCount
        << ", \"static_gain\": " << OptionalReal(a.staticGain) << ", \"integrators\": " << a.integrators
        << ",\n \"gain_margin_db\": " << MarginAt(a, a.gainMarginAt, false)
        << ", \"phase_crossover\": " << PulsationAt(a, a.gainMarginAt)
        << ", \"phase_margin_deg\": " << MarginAt(a, a.phaseMarginAt, false)
        << ", \"gain_crossover\": " << PulsationAt(a, a.phaseMarginAt)
        << ", \"delay_margin\": " << MarginAt(a, a.delayMarginAt, true) << ",\n \"crossovers\": [";
    for (std::size_t i = 0; i < a.crossovers.size(); ++i) {
        const Crossover& c = a.crossovers[i];
        out << (i > 0 ? ", " : "") << "{\"type\": \"" << (c.gain ? "gain" : "phase")
            << "\", \"w\": " << JsonReal(c.w) << ", \"margin\": " << JsonReal(c.margin);
        // The "delay_margin" key exists only in gain crossovers. A phase crossover leaves it out
        // altogether instead of writing null, so a reader must test for the key.
        if (c.gain) out << ", \"delay_margin\": " << OptionalReal(c.delayMargin);
        out << '}';
    }
    // The number of unstable closed-loop poles is written twice, from two sources: at the top
    // level from the closed-loop figures, and inside "nyquist" from the Nyquist figures. Either
    // can be null on its own.
    const ClosedLoopFigures& cl = a.closedLoop;
    const NyquistFigures& n = a.nyquist;
    out << "],\n \"closed_loop_stable\": " << StabilityValue(cl.stability)
        << ", \"closed_loop_unstable_poles\": " << OptionalInt(cl.unstablePoles)
        << ",\n \"closed_loop\": {\"resonance_peak_db\": " << OptionalReal(cl.resonancePeakDb)
        << ", \"resonance_w\": " << OptionalReal(cl.resonanceW)
        << ", \"bandwidth_w\": " << OptionalReal(cl.bandwidthW)
        << "},\n \"nyquist\": {\"open_loop_unstable_poles\": " << OptionalInt(n.openLoopUnstablePoles)
        << ", \"encirclements\": " << OptionalInt(n.encirclements)
        << ", \"closed_loop_unstable_poles\": " << OptionalInt(n.closedLoopUnstablePoles) << "}";
    out << ",\n \"asymptotes\": " << AsymptotesJson(a);
    const StepFigures& s = a.step;
    out << ",\n \"closed_loop_formula\": " << (a.closedLoopFormula ? "true" : "false");
    // Unlike its neighbours, `horizon` is a plain number, and zero or less stands for no horizon,
    // hence the test before it is written.
    out << ",\n \"step\": {\"final_value\": " << OptionalReal(s.finalValue)
        << ", \"rise_time\": " << OptionalReal(s.riseTime)
        << ", \"rise_start_time\": " << OptionalReal(s.riseStartTime)
        << ", \"rise_end_time\": " << OptionalReal(s.riseEndTime)
        << ", \"peak_value\": " << OptionalReal(s.peakValue)
        << ", \"peak_time\": " << OptionalReal(s.peakTime)
        << ", \"overshoot_percent\": " << OptionalReal(s.overshootPercent)
        << ", \"settling_time_2\": " << OptionalReal(s.settlingTime2)
        << ", \"settling_time_5\": " << OptionalReal(s.settlingTime5)
        << ", \"horizon\": " << (s.horizon > 0.0 ? JsonReal(s.horizon) : "null") << "}}\n";
}

// The leading options are carried out first, then the formula is analysed and the result written.
// Each way out passes through FinishSession with the status to return, so the session is also
// finished after a refusal.
int RunAnalyse(const CLI::App& command, Session& session, const AnalyseOptions& options, CliIo& io) {
    // --json is the analysis here, not the table; --show still lists the table.
    Session finish = session;
    // Only the copy loses the flag: `session.json` keeps the user's choice and selects the output
    // format further down.
    finish.json = false;
    // A failure in the leading options ends the command before the formula is looked at, and its
    // status is passed on unchanged.
    if (const int status = RunLeadingOptions(command, session, io); status != ExitOk) {
        return FinishSession(finish, io, status);
    }
    // The formula code works in code page 1252 while the command line is UTF-8, so the text is
    // converted here and the report's lines are converted back on output.
    const std::string formula = Utf8ToCp1252(options.formula);
    const AnalysisOutcome outcome = AnalyseTransfer(formula);  // a failure is on err
    if (!outcome.message.empty()) return FinishSession(finish, io, ExitRefused);
    if (session.json) {
        WriteJson(outcome.analysis, io.out);
    } else {
        for (const std::string& line : outcome.lines) io.out << Cp1252ToUtf8(line) << '\n';
    }
    return FinishSession(finish, io, ExitOk);
}

}  // namespace

// The parser keeps references to the fields of these two objects and fills them during the parse,
// long after this function has returned. They are therefore shared with the closure stored in
// `verbs`, which keeps them alive. `command` is a bare pointer owned by `app`, so the closure must
// not run once the app is gone.
void AddAnalyseVerb(CLI::App& app, std::vector<Verb>& verbs) {
    auto session = std::make_shared<Session>();
    auto options = std::make_shared<AnalyseOptions>();
    CLI::App* command =
        app.add_subcommand("analyse",
                           "Analyse une formule : poles et zeros, stabilite, gain statique, marges en boucle "
                           "ouverte et reponse indicielle");
    // This call has to come before the get_option below: it registers --json, and CLI11 throws
    // when asked for an option it doesn't know.
    AddSessionOptions(*command, *session);
    command->get_option("--json")->description(
        "Ecrit l'analyse en JSON (au lieu de la table des transferts)");
    command
        ->add_option("formule", options->formula, "La formule a analyser (apres --, si elle commence par -)")
        ->required()
        ->type_name("FORMULE");
    // The closure only records what to do. It runs after the parse, when the session and the
    // formula hold the user's values.
    verbs.push_back(Verb{command, [command, session, options](CliIo& io) {
                             return RunAnalyse(*command, *session, *options, io);
                         }});
}

}  // namespace qor
