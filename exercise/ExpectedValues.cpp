// exercise/ExpectedValues.cpp — the function table of expected values and their evaluation.
#include "exercise/ExpectedValues.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "algebra/LoopAnalysis.h"
#include "algebra/Transformations.h"
#include "core/FloatFault.h"
#include "core/List.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "formula/AnalyseTransfer.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"

namespace qor {
namespace {

// Reads the text of an expected value into a literal or a call of a function from a fixed table,
// and later computes those calls against the transfers the exercise's script builds. ParseExpected
// checks names, argument counts and nesting without touching any transfer. EvaluateExercise then
// puts a private table in place of the global one, runs the script, and calls each question's
// function with one shared ExpectedContext. Most functions are small readers of a LoopAnalysis
// that the context computes once per transfer, while Coefficient reads the stored polynomials. The
// global table, compilation state and message sink are replaced by scope objects, which put them
// back on every return.
constexpr double Infinity = std::numeric_limits<double>::infinity();
// The sampling periods the conversion dialog accepts (s).
constexpr double MinPeriod = 1e-9;
constexpr double MaxPeriod = 1e9;
// BF and convertir nested in one argument, at most.
constexpr int MaxTransferSteps = 8;

// Changes only A to Z, whatever the locale. An accented letter keeps its case, which suits the
// names compared here, all of them plain ASCII.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The messages AnalyseTransfer shows are the evaluation's reasons: they are kept from the
// windows' boxes while it runs. A fatal message still goes where it always goes.
class QuietMessages final : public MessageSink {
public:
    // SetMessageSink hands back the sink it replaces, which is kept for the destructor. Such
    // objects must therefore end in the reverse order of their creation.
    QuietMessages() : previous_(SetMessageSink(this)) {}
    ~QuietMessages() override { SetMessageSink(previous_); }
    QuietMessages(const QuietMessages&) = delete;
    QuietMessages& operator=(const QuietMessages&) = delete;
    void Error(std::string_view) override {}
    void Info(std::string_view) override {}
    [[noreturn]] void Fatal(std::string_view text) override {
        // The former sink goes back first, so that FatalError does not find this object still
        // installed and come back here.
        SetMessageSink(previous_);
        FatalError(text);
    }

private:
    MessageSink* previous_;
};

// A table of transfers of the exercise's own in place of the one in use, which comes back, with
// the compilation state, when the scope ends.
class ExerciseTableScope {
public:
    ExerciseTableScope() : compilation_(gCompilation) {
        // `saved_` starts as a default table, so the swap both sets the caller's table aside and
        // leaves an empty one in its place.
        std::swap(saved_, gTable);
        gTable.Transfers = AllocVector<Transfer>(1, MaxTransfers);
        gTable.Kinds = AllocVector<TransferKind>(1, MaxTransfers);
        // The vectors are indexed from 1 to MaxTransfers inclusive, so slot 0 is free to mean "no
        // transfer" in the code below.
        for (int k = 1; k <= MaxTransfers; ++k) {
            TransferSetOne(gTable.Transfers[k]);
            gTable.Kinds[k] = TransferKind{};
        }
    }
    ~ExerciseTableScope() {
        // The private table has to be freed before the assignment below, which overwrites the only
        // pointers to it.
        ListFree(gTable.Names);
        FreeVector(gTable.Transfers, 1, MaxTransfers);
        FreeVector(gTable.Kinds, 1, MaxTransfers);
        gTable = saved_;
        gCompilation = compilation_;
    }
    // A copy would free the private table and restore the caller's a second time.
    ExerciseTableScope(const ExerciseTableScope&) = delete;
    ExerciseTableScope& operator=(const ExerciseTableScope&) = delete;

private:
    TransferTable saved_;
    CompilationState compilation_;
};

}  // namespace

// The analyses of one evaluation, one per transfer argument, and the slot a transfer is stored
// in while it is converted or read.
class ExpectedContext {
public:
    // The analysis of the transfer; the reason when it is refused.
    std::string Analyse(const TransferArgument& transfer, const LoopAnalysis*& analysis) {
        auto [at, added] = analyses_.try_emplace(Key(transfer));
        // A map never moves its entries, so the pointer handed out below remains valid when later
        // transfers are added, for as long as the context lives.
        Analysed& entry = at->second;
        // An entry found again is returned as it is, refusals included: a transfer that failed for
        // one question gives the same reason to the next without being computed again.
        if (added) {
            QuietMessages quiet;
            // BF of a formula is the formula language's own, so that the closed loop of a delayed
            // loop is analysed whole (its stability by the Nyquist criterion, its step simulated).
            const bool closedLoopOnly = transfer.steps.size() == 1 && transfer.steps.front().closeLoop;
            if (transfer.steps.empty() || closedLoopOnly) {
                AnalysisOutcome outcome =
                    AnalyseTransfer(closedLoopOnly ? "BF(" + transfer.formula + ")" : transfer.formula);
                entry.reason = std::move(outcome.message);
                entry.analysis = std::move(outcome.analysis);
            } else {
                // Reached with a conversion, or with more than one step. The steps are carried out
                // on a temporary table entry, and the analysis then takes that entry by name, as
                // if it were a transfer of the exercise.
                int slot = 0;
                entry.reason = Store(transfer, slot);
                if (entry.reason.empty()) {
                    AnalysisOutcome outcome = AnalyseTransfer(TransferName(slot));
                    entry.reason = std::move(outcome.message);
                    entry.analysis = std::move(outcome.analysis);
                }
                // `slot` is set as soon as the assignment succeeds, so the entry is removed even
                // when a later step was refused.
                if (slot > 0) DeleteTransfer(slot);
            }
        }
        // Set on failure too, so callers must look at the reason before they use the analysis.
        analysis = &entry.analysis;
        return entry.reason;
    }

    // The transfer and its kind as the table would hold them once the formula is assigned (and
    // converted, when asked).
    std::string Read(const TransferArgument& transfer, Transfer& t, TransferKind& kind) {
        int slot = 0;
        std::string reason = Store(transfer, slot);
        if (reason.empty()) {
            // Copied out before the slot is deleted. When Store gives a reason, the caller's `t`
            // and `kind` are left untouched.
            t = gTable.Transfers[slot];
            kind = gTable.Kinds[slot];
        }
        if (slot > 0) DeleteTransfer(slot);
        return reason;
    }

private:
    // `analysis` has a meaning only when `reason` is empty.
    struct Analysed {
        std::string reason;
        LoopAnalysis analysis;
    };

    // Blanks and case do not count, so "f + g" and "F+G" share one analysis. The steps follow in
    // order, which keeps BF of a conversion apart from the conversion of a BF, and the period is
    // written in full so that two close periods do not share a key.
    static std::string Key(const TransferArgument& t) {
        std::string key = UpperCaseText(RemoveChar(t.formula, ' '));
        for (const TransferStep& step : t.steps) {
            key += step.closeLoop ? "|BF"
                                  : "|" + FormatInt(step.transformation) + "," + FormatRoundTrip(step.period);
        }
        return key;
    }

    // Assigns the formula to a name the exercise does not use, as a script line would (kinds and
    // periods may not be mixed), then takes the steps; `slot` is the slot to delete afterwards (0
    // when nothing was stored). The slot is the last one, so deleting it moves no other.
    static std::string Store(const TransferArgument& transfer, int& slot) {
        // Cleared before anything can fail, as both callers delete whatever slot they are given
        // when it is above 0.
        slot = 0;
        std::string name;
        // Begins with QEXERCICE1 and goes on while the name is taken: if the script defined
        // QEXERCICE1 itself, QEXERCICE2 is used.
        for (int n = 1; name.empty() || FindTransfer(name) != 0; ++n) name = "QEXERCICE" + FormatInt(n);
        gCompilation.StrictKinds = true;  // the scope gives the setting back
        const LineOutcome stored = ExecuteAssignment(name + "=" + transfer.formula);
        if (!stored.ok) return stored.reason.empty() ? stored.diagnostic : stored.reason;
        slot = FindTransfer(name);
        // A discrete result takes the period of the transfers it was computed from.
        if (gTable.Kinds[slot].kind == DiscreteKind) gTable.Kinds[slot].period = gCompilation.CommonPeriod;
        for (const TransferStep& step : transfer.steps) {
            // Each step works on copies, which go back to the table only once it has succeeded;
            // the next step then starts from that result.
            Transfer t = gTable.Transfers[slot];
            TransferKind kind = gTable.Kinds[slot];
            if (std::string reason = step.closeLoop ? CloseLoop(t, kind) : Convert(step, t, kind);
                !reason.empty()) {
                return reason;
            }
            gTable.Transfers[slot] = t;
            gTable.Kinds[slot] = kind;
        }
        return {};
    }

    // N/(N + D): the poles are the roots of N + D, without the factors a written quotient
    // F/(1+F) would share between its numerator and its denominator.
    static std::string CloseLoop(Transfer& t, const TransferKind& kind) {
        // With a delay the closed loop has an exponential in its denominator, which a quotient of
        // polynomials cannot hold. A lone BF in an analysed argument does not come here, because
        // Analyse passes it to the formula language.
        if (kind.kind != DiscreteKind && t.delay != 0.0) {
            return "BF : la boucle ferm\xE9"
                   "e d'un transfert \xE0 retard n'est pas une fraction rationnelle";
        }
        Polynomial sum;
        if (std::string e = PolyAdd(t.numerator, t.denominator, sum); !e.empty()) return e;
        const auto& c = sum.coeff;
        // Only coefficients 0 to `degree` belong to the polynomial. The sum vanishes for F = -1,
        // where N = -1 and D = 1, and would leave a zero denominator.
        if (std::all_of(c.begin(), c.begin() + sum.degree + 1, [](double x) { return x == 0.0; })) {
            return "BF : 1 + F est nul";
        }
        // The numerator stays as it is. For F = 1/(p+1) the sum is p+2 and the result 1/(p+2),
        // whereas F/(1+F) written out gives (p+1)/((p+1)(p+2)), with a spurious pole at -1.
        t.denominator = sum;
        return {};
    }

    static std::string Convert(const TransferStep& step, Transfer& t, TransferKind& kind) {
        kind.transformation = step.transformation;
        kind.period = step.period;
        // Faults left by earlier computations are dropped, so that the one tested below comes from
        // this conversion.
        ClearFloatFaults();
        const bool converted = ApplyTransformation(t, kind);
        // Tested before `converted`, so that an arithmetic fault is reported by its own message
        // and not by the general refusal.
        if (std::string fault = FloatFaultMessage(); !fault.empty()) return fault;
        if (!converted) return "convertir : IMPOSSIBLE D'APPLIQUER LA TRANSFORMATION";
        return {};
    }

    std::map<std::string, Analysed> analyses_;
};

namespace {

using FigureReader = std::string (*)(const LoopAnalysis& a, AnswerValue& value);

// The reader is a template argument, so each one yields a plain function with the signature the
// table's evaluate member needs. A new figure drawn from the analysis takes just a reader and a
// table entry.
template <FigureReader read>
std::string AnalysisFigure(const ExpectedExpression& call, ExpectedContext& context, AnswerValue& value) {
    const LoopAnalysis* analysis = nullptr;
    if (std::string reason = context.Analyse(call.transfer, analysis); !reason.empty()) return reason;
    return read(*analysis, value);
}

std::string Margin(const LoopAnalysis& a, const std::optional<std::size_t>& at, bool delay,
                   AnswerValue& value) {
    // A delay margin exists only for a stable closed loop; otherwise no crossing of that type means
    // an infinite margin.
    if (delay && !at && a.closedLoop.stability.has_value() && *a.closedLoop.stability != Stability::Stable) {
        // Cut after \xE9 because the "e" that follows is a hexadecimal digit and would be read as
        // part of the escape.
        return "pas de marge de retard : la boucle ferm\xE9"
               "e n'est pas stable";
    }
    // Without a crossing, the gain and phase margins arrive here in every case, and the delay
    // margin when the closed loop is stable or its stability was not determined.
    if (!at) {
        value = NumberValue(Infinity);
        return {};
    }
    const Crossover& c = a.crossovers[*at];
    // A crossing may carry no delay margin of its own, which counts as infinite.
    value = NumberValue(delay ? c.delayMargin.value_or(Infinity) : c.margin);
    return {};
}

std::string GainMargin(const LoopAnalysis& a, AnswerValue& value) {
    return Margin(a, a.gainMarginAt, false, value);
}
std::string PhaseMargin(const LoopAnalysis& a, AnswerValue& value) {
    return Margin(a, a.phaseMarginAt, false, value);
}
std::string DelayMargin(const LoopAnalysis& a, AnswerValue& value) {
    return Margin(a, a.delayMarginAt, true, value);
}

std::string PhaseCrossover(const LoopAnalysis& a, AnswerValue& value) {
    // The same missing crossing that makes marge_gain infinite is a refusal here: the margin then
    // has a value, but there is no frequency to give.
    if (!a.gainMarginAt) return "la phase ne passe pas par -180\xB0 : la marge de gain est infinie";
    value = NumberValue(a.crossovers[*a.gainMarginAt].w);
    return {};
}

std::string GainCrossover(const LoopAnalysis& a, AnswerValue& value) {
    if (!a.phaseMarginAt) return "le gain ne passe pas par 0 dB : la marge de phase est infinie";
    value = NumberValue(a.crossovers[*a.phaseMarginAt].w);
    return {};
}

std::string Roots(const std::vector<AnalysedRoot>& roots, AnswerValue& value) {
    // A root is repeated as often as its multiplicity, because AnswerMatches pairs the numbers one
    // to one: a double pole at -1 and a simple one at -3 give {-1, -1, -3}. Without roots the
    // value is the empty set.
    std::vector<AnswerNumber> numbers;
    for (const AnalysedRoot& r : roots)
        numbers.insert(numbers.end(), static_cast<std::size_t>(r.multiplicity), r.value);
    value = SetValue(std::move(numbers));
    return {};
}

std::string Poles(const LoopAnalysis& a, AnswerValue& value) {
    return Roots(a.poles, value);
}
std::string Zeros(const LoopAnalysis& a, AnswerValue& value) {
    return Roots(a.zeros, value);
}

// At the limit of stability is not stable.
std::string Stable(const LoopAnalysis& a, AnswerValue& value) {
    // This is the stability of F itself, while Margin looks at that of the loop closed around it.
    // For the closed loop the teacher writes stable(BF(F)).
    value = YesNoValue(a.stability == Stability::Stable);
    return {};
}

std::string StaticGain(const LoopAnalysis& a, AnswerValue& value) {
    // A finite gain comes first, then an integrator makes it infinite: 2/(p+1) gives 2 and 1/p
    // gives infini. With neither there is no figure to compare an answer with.
    if (a.staticGain) {
        value = NumberValue(*a.staticGain);
    } else if (a.integrators > 0) {
        value = NumberValue(Infinity);
    } else {
        return "gain statique ind\xE9termin\xE9";
    }
    return {};
}

std::string Class(const LoopAnalysis& a, AnswerValue& value) {
    value = NumberValue(a.integrators);
    return {};
}

// A step figure, or why the response has none.
std::string StepFigure(const LoopAnalysis& a, const std::optional<double>& figure, const char* missing,
                       AnswerValue& value) {
    // Two cases are told apart: without a final value the response has no figures at all and the
    // note says why; with one, only this figure is lacking, and `missing` serves when the note is
    // empty.
    if (!a.step.finalValue) return "R\xE9ponse indicielle : " + a.step.note;
    if (!figure) return a.step.note.empty() ? std::string(missing) : a.step.note;
    value = NumberValue(*figure);
    return {};
}

std::string FinalValue(const LoopAnalysis& a, AnswerValue& value) {
    // The figure is the very value StepFigure tests first, so the empty `missing` text is never
    // shown.
    return StepFigure(a, a.step.finalValue, "", value);
}
std::string Overshoot(const LoopAnalysis& a, AnswerValue& value) {
    return StepFigure(a, a.step.overshootPercent,
                      "pas de d\xE9passement d\xE9"
                      "fini",
                      value);
}
std::string RiseTime(const LoopAnalysis& a, AnswerValue& value) {
    return StepFigure(a, a.step.riseTime, "90 % de la valeur finale ne sont pas atteints", value);
}
std::string SettlingTime5(const LoopAnalysis& a, AnswerValue& value) {
    return StepFigure(a, a.step.settlingTime5, "la r\xE9ponse n'entre pas dans la bande de 5 %", value);
}
std::string SettlingTime2(const LoopAnalysis& a, AnswerValue& value) {
    return StepFigure(a, a.step.settlingTime2, "la r\xE9ponse n'entre pas dans la bande de 2 %", value);
}
std::string PeakTime(const LoopAnalysis& a, AnswerValue& value) {
    return StepFigure(a, a.step.peakTime, "pas de d\xE9passement : pas de pic", value);
}

// The gain K by which the loop reaches the limit of stability, Kc = 10^(marge de gain / 20): the
// gain where the root locus of K·F crosses the limit. Infinite without a phase crossing.
std::string CriticalGain(const LoopAnalysis& a, AnswerValue& value) {
    // The margin is in decibels: 20 dB gives a gain of 10, and -20 dB gives 0.1, for a loop that
    // has to be lowered to reach the limit.
    value =
        NumberValue(a.gainMarginAt ? std::pow(10.0, a.crossovers[*a.gainMarginAt].margin / 20.0) : Infinity);
    return {};
}

// The breakaway gain needs the root locus, which the engine does not compute yet.
std::string BreakawayGain(const ExpectedExpression&, ExpectedContext&, AnswerValue&) {
    return "fonction non disponible : gain_cassure";
}

std::string CheckCoefficient(const std::vector<std::string>& more) {
    // Both entries exist, since ParseExpected counts the arguments before it calls this check.
    const std::string which = Lower(Trimmed(more[0]));
    if (which != "num" && which != "den") {
        return "coefficient : deuxi\xE8me argument num ou den, pas " + std::string(Trimmed(more[0]));
    }
    double degree = 0.0;
    // Comparing with the floor refuses 2.5, and NaN as well, since NaN differs from everything.
    // The message writes the upper bound out as 50, so it has to follow any change of MaxDegree.
    if (!ReadReal(Trimmed(more[1]), degree) || degree != std::floor(degree) || degree < 0.0 ||
        degree > MaxDegree) {
        return "coefficient : troisi\xE8me argument un degr\xE9 entier de 0 \xE0 50, pas " +
               std::string(Trimmed(more[1]));
    }
    return {};
}

// Coefficient i (of p^i, or of z^-i) of the numerator or the denominator, as the table stores it
// (and the inspector lists it).
std::string Coefficient(const ExpectedExpression& call, ExpectedContext& context, AnswerValue& value) {
    Transfer t;
    TransferKind kind;
    if (std::string reason = context.Read(call.transfer, t, kind); !reason.empty()) return reason;
    const bool numerator = Lower(Trimmed(call.more[0])) == "num";
    double degree = 0.0;
    (void)ReadReal(Trimmed(call.more[1]), degree);
    // The cast is exact: CheckCoefficient accepted this same text as a whole number from 0 to
    // MaxDegree when the exercise was parsed.
    const int i = static_cast<int>(degree);
    const Polynomial& p = numerator ? t.numerator : t.denominator;
    // A degree above the polynomial's is refused, not read as 0: for the denominator p+1, i = 1 is
    // the last one accepted and i = 2 gives this message.
    if (i > p.degree) {
        return std::string("coefficient : degr\xE9 ") + FormatInt(i) +
               (numerator ? " du num\xE9rateur" : " du d\xE9nominateur") + ", qui est de degr\xE9 " +
               FormatInt(p.degree);
    }
    value = NumberValue(p.coeff[static_cast<std::size_t>(i)]);
    return {};
}

// Every function, in the order docs/exercises.md lists them.
constexpr std::array Functions{
    ExpectedFunction{"marge_gain", "(F)", 0, "dB",
                     "marge de gain de la boucle ouverte F (infini sans croisement de phase)",
                     AnalysisFigure<GainMargin>},
    ExpectedFunction{"marge_phase", "(F)", 0, "\xB0", "marge de phase de F (infini sans croisement du gain)",
                     AnalysisFigure<PhaseMargin>},
    ExpectedFunction{"marge_retard", "(F)", 0, "s", "marge de retard de F", AnalysisFigure<DelayMargin>},
    ExpectedFunction{"pulsation_marge_gain", "(F)", 0, "rad/s", "pulsation o\xF9 la phase de F vaut -180\xB0",
                     AnalysisFigure<PhaseCrossover>},
    ExpectedFunction{"pulsation_marge_phase", "(F)", 0, "rad/s", "pulsation o\xF9 le gain de F vaut 0 dB",
                     AnalysisFigure<GainCrossover>},
    ExpectedFunction{"pulsation_coupure", "(F)", 0, "rad/s", "la m\xEAme que pulsation_marge_phase",
                     AnalysisFigure<GainCrossover>},
    ExpectedFunction{"poles", "(F)", 0, "",
                     "les p\xF4les de F (un ensemble ; un p\xF4le double y est deux fois)",
                     AnalysisFigure<Poles>},
    ExpectedFunction{"zeros", "(F)", 0, "", "les z\xE9ros de F (un ensemble)", AnalysisFigure<Zeros>},
    ExpectedFunction{"stable", "(F)", 0, "", "oui quand F elle-m\xEAme est stable (\xE0 la limite : non)",
                     AnalysisFigure<Stable>},
    ExpectedFunction{"gain_statique", "(F)", 0, "", "gain statique de F (infini avec un int\xE9grateur)",
                     AnalysisFigure<StaticGain>},
    ExpectedFunction{"classe", "(F)", 0, "", "nombre d'int\xE9grateurs de F", AnalysisFigure<Class>},
    ExpectedFunction{"valeur_finale", "(F)", 0, "", "valeur finale de la r\xE9ponse indicielle de F",
                     AnalysisFigure<FinalValue>},
    ExpectedFunction{"depassement", "(F)", 0, "%", "d\xE9passement de la r\xE9ponse indicielle (0 sans pic)",
                     AnalysisFigure<Overshoot>},
    ExpectedFunction{"temps_montee", "(F)", 0, "s",
                     "temps de mont\xE9"
                     "e de 10 % \xE0 90 % de la valeur finale",
                     AnalysisFigure<RiseTime>},
    ExpectedFunction{"temps_reponse_5", "(F)", 0, "s", "temps de r\xE9ponse \xE0 5 %",
                     AnalysisFigure<SettlingTime5>},
    ExpectedFunction{"temps_reponse_2", "(F)", 0, "s", "temps de r\xE9ponse \xE0 2 %",
                     AnalysisFigure<SettlingTime2>},
    ExpectedFunction{"temps_pic", "(F)", 0, "s", "instant du premier maximum de la r\xE9ponse indicielle",
                     AnalysisFigure<PeakTime>},
    ExpectedFunction{"gain_critique", "(F)", 0, "", "gain K qui am\xE8ne K.F \xE0 la limite de stabilit\xE9",
                     AnalysisFigure<CriticalGain>},
    ExpectedFunction{"gain_cassure", "(F)", 0, "", "gain du point de cassure du lieu des racines",
                     BreakawayGain},
    ExpectedFunction{"coefficient", "(F, num|den, i)", 2, "",
                     "coefficient de p^i (ou z^-i) du num\xE9rateur ou du d\xE9nominateur", Coefficient,
                     CheckCoefficient},
};

// The text inside the parentheses that close at the end of `text`, which begins with "name(".
std::string CallArguments(std::string_view text, std::size_t open, std::string_view& inside) {
    int depth = 0;
    // Starts on the opening parenthesis itself, so the depth is 1 from the first turn and comes
    // back to 0 only at its partner.
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '(') ++depth;
        if (text[i] == ')' && --depth == 0) {
            // The call has to be the whole text: "BF(F)*2" closes after F, leaves "*2" and is
            // refused.
            if (!Trimmed(text.substr(i + 1)).empty()) {
                return "texte apr\xE8s la parenth\xE8se fermante : " +
                       std::string(Trimmed(text.substr(i + 1)));
            }
            inside = text.substr(open + 1, i - open - 1);
            return {};
        }
    }
    return "parenth\xE8se fermante manquante";
}

// The arguments at the outer level, separated by commas.
std::vector<std::string> SplitArguments(std::string_view inside) {
    // Starts with one argument, so empty parentheses give one empty argument and not none:
    // "poles()" passes the count and is refused by ParseTransfer as a missing transfer.
    std::vector<std::string> out(1);
    int depth = 0;
    for (const char c : inside) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        // A comma inside inner parentheses belongs to the argument: "convertir(F, zoh, 0.1), num,
        // 2" splits into three arguments, the first being the whole conversion.
        if (c == ',' && depth == 0) {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    for (std::string& a : out) a = std::string(Trimmed(a));
    return out;
}

// A name (a letter, then letters, digits or "_") right before an opening parenthesis; npos when
// the text is not a call.
std::size_t CallOpening(std::string_view text) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // The name has to start the text. "-2+3j" begins with no letter, "oui" is followed by no
    // parenthesis and "F*(1+p)" has "*" after its name, so none of them is a call, while "poles
    // (F)" is one.
    std::size_t i = 0;
    while (i < text.size() &&
           (letter(text[i]) || (i > 0 && ((text[i] >= '0' && text[i] <= '9') || text[i] == '_')))) {
        ++i;
    }
    const std::size_t end = i;
    while (i < text.size() && text[i] == ' ') ++i;
    return end > 0 && i < text.size() && text[i] == '(' ? i : std::string_view::npos;
}

// F := formula | BF(F) | convertir(F, method, period).
std::string ParseTransfer(std::string_view text, TransferArgument& transfer, int depth = 0) {
    const std::size_t open = CallOpening(text);
    const std::string name = open == std::string_view::npos ? "" : Lower(Trimmed(text.substr(0, open)));
    if (name != "bf" && name != "convertir") {
        if (text.empty()) return "transfert manquant";
        // Anything other than BF or convertir is taken as a formula and kept as written; whether
        // it can be computed is known only at evaluation. This also clears the steps, before the
        // enclosing calls add theirs.
        transfer = TransferArgument{std::string(text), {}};
        return {};
    }
    // The outermost call has depth 0, so eight nested calls pass and a ninth is refused. A plain
    // formula inside the eighth has already returned above.
    if (depth == MaxTransferSteps) return "trop de BF et de convertir imbriqu\xE9s";
    std::string_view inside;
    if (std::string reason = CallArguments(text, open, inside); !reason.empty()) return name + " : " + reason;
    const std::vector<std::string> args = SplitArguments(inside);
    TransferStep step;
    if (name == "bf") {
        if (args.size() != 1) return "BF attend 1 argument : BF(F)";
        step.closeLoop = true;
    } else {
        if (args.size() != 3) return "convertir attend 3 arguments : convertir(F, methode, periode)";
        step.transformation = ConversionMethod(args[1]);
        if (step.transformation == 0) {
            return "convertir : m\xE9thode inconnue " + args[1] + " (bilineaire, tustin, delta, zoh)";
        }
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // too.
        if (!ReadReal(args[2], step.period) || !(step.period >= MinPeriod && step.period <= MaxPeriod)) {
            return "convertir : p\xE9riode d'\xE9"
                   "chantillonnage incorrecte " +
                   args[2] + " (de 1E-9 \xE0 1E9 s)";
        }
    }
    // The inner transfer is read before this step is added, which puts the steps innermost first:
    // "convertir(BF(F), tustin, 0.1)" gives the formula F, then BF, then the conversion. Store
    // applies them in that order.
    if (std::string reason = ParseTransfer(args[0], transfer, depth + 1); !reason.empty()) return reason;
    transfer.steps.push_back(step);
    return {};
}

}  // namespace

std::span<const ExpectedFunction> ExpectedFunctions() {
    return Functions;
}

const ExpectedFunction* FindExpectedFunction(std::string_view name) {
    const std::string wanted = Lower(name);
    for (const ExpectedFunction& f : Functions) {
        // Only the wanted name is put in lower case, so a name added to the table must be written
        // in lower case to be found. The pointer refers to a constant table and stays valid for
        // the whole run, which lets parsed exercises keep it.
        if (f.name == wanted) return &f;
    }
    return nullptr;
}

std::int32_t ConversionMethod(std::string_view name) {
    const std::string method = Lower(Trimmed(name));
    if (method == "bilineaire") return TransformBilinear;
    if (method == "tustin") return TransformTustin;
    if (method == "delta") return TransformDelta;
    if (method == "zoh" || method == "bloqueur") return TransformZeroOrderHold;
    // Zero stands for an unknown name, which ParseTransfer tests, so no accepted method may have
    // the code 0.
    return 0;
}

std::string ParseExpected(std::string_view text, ExpectedExpression& expression) {
    const std::string_view body = Trimmed(text);
    // A name followed by a parenthesis decides between the two forms; any other text has to read
    // as a literal answer.
    const std::size_t open = CallOpening(body);
    ExpectedExpression read;
    if (open == std::string_view::npos) {
        if (std::string reason = ReadAnswerValue(body, read.literal); !reason.empty()) {
            return "valeur attendue illisible (" + reason + ")";
        }
        expression = std::move(read);
        return {};
    }
    const std::string name(Trimmed(body.substr(0, open)));
    read.function = FindExpectedFunction(name);
    if (read.function == nullptr) return "fonction inconnue : " + name;
    std::string_view inside;
    if (std::string reason = CallArguments(body, open, inside); !reason.empty()) return name + " : " + reason;
    std::vector<std::string> args = SplitArguments(inside);
    // The transfer always comes first and is not counted in `moreArguments`: coefficient has 2
    // there and therefore wants 3 arguments.
    const auto wanted = static_cast<std::size_t>(read.function->moreArguments) + 1;
    if (args.size() != wanted) {
        return std::string(read.function->name) + " attend " + FormatInt(static_cast<long long>(wanted)) +
               (wanted > 1 ? " arguments : " : " argument : ") + std::string(read.function->name) +
               std::string(read.function->arguments);
    }
    if (std::string reason = ParseTransfer(args[0], read.transfer); !reason.empty()) return reason;
    read.more.assign(args.begin() + 1, args.end());
    // Errors in the further arguments thus appear when the file is read, with the line of ATTENDU,
    // and the evaluation may rely on their form.
    if (read.function->check != nullptr) {
        if (std::string reason = read.function->check(read.more); !reason.empty()) return reason;
    }
    expression = std::move(read);
    return {};
}

bool ExerciseEvaluation::HasProblems() const {
    // Tested on its own because an exercise without questions has no value to carry the script's
    // problem.
    if (!scriptProblem.empty()) return true;
    for (const ExpectedValue& v : values) {
        if (!v.problem.empty()) return true;
    }
    return false;
}

ExerciseEvaluation EvaluateExercise(const Exercise& exercise) {
    ExerciseEvaluation evaluation;
    evaluation.values.resize(exercise.questions.size());
    // Must stand before the script runs and last until the final figure is read, as the script,
    // Store and the analyses all work on the global table.
    ExerciseTableScope table;
    std::vector<std::string> lines;
    lines.reserve(exercise.script.size());
    for (const ScriptLine& line : exercise.script) lines.push_back(line.text);
    const ScriptOutcome script = ExecuteScript(lines);
    if (script.failedLine > 0) {
        const int line = exercise.script[static_cast<std::size_t>(script.failedLine - 1)].line;
        evaluation.scriptProblem =
            LineProblem(line, script.reason.empty() ? script.diagnostic : script.reason);
        // No question is computed after a failed script, since its transfers may be lacking; each
        // one carries the script's problem instead.
        for (ExpectedValue& v : evaluation.values) v.problem = evaluation.scriptProblem;
        return evaluation;
    }
    // Created once the script has finished, because its analyses are kept under the names in the
    // formulas and would be out of date if a transfer changed afterwards. Questions on the same
    // transfer share it.
    ExpectedContext context;
    for (std::size_t i = 0; i < exercise.questions.size(); ++i) {
        const Question& q = exercise.questions[i];
        ExpectedValue& v = evaluation.values[i];
        if (q.expected.function == nullptr) {
            v.value = q.expected.literal;
            continue;
        }
        // A refusal is noted for this question alone and the loop goes on, so one pass shows the
        // teacher the problems of all the questions.
        if (std::string reason = q.expected.function->evaluate(q.expected, context, v.value);
            !reason.empty()) {
            v.problem = LineProblem(q.expectedLine, reason);
        }
    }
    ClearFloatFaults();  // infinities met on the way are figures, not faults
    return evaluation;
}

}  // namespace qor
