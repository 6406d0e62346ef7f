// formula/U_qor.cpp — compilation of formulas and their symbolic evaluation.
#include "formula/U_qor.h"

#include <numbers>

#include "core/Memory.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "formula/TransferTable.h"

namespace qor {
namespace {

// Compiles formulas into instruction lists and evaluates those lists on transfer functions.
// GenListeInst parses the text, then replaces each name by a stored slot, a variable or a
// constant, and records the kind and sampling period in gCompilation. CalcTransfert and
// EvaluateTransferOrLoop share one evaluator and differ in whether the closed loop of a delayed
// loop is acceptable as a result. DroppedDelays walks the same list following delays alone, to
// tell which ones a sum loses. The lists hold slot numbers, not copies, so the table must not
// change between compilation and evaluation.
constexpr const char* MsgClosedLoopNotRational =
    "BF d'une boucle avec retard : la boucle ferm\xE9"
    "e n'a pas de forme rationnelle, elle doit \xEAtre seule dans la formule (les courbes "
    "fr\xE9quentielles la calculent partout)";
constexpr const char* MsgClosedLoopAdvance =
    "BF d'une boucle \xE0 retard n\xE9gatif (une avance) : boucle ferm\xE9"
    "e non causale";
constexpr const char* MsgMixedKinds = "Melange entre transferts discrets et continus ";
constexpr const char* MsgMixedPeriods =
    "Transferts discrets de P\xE9riodes d'\xE9"
    "chantillonnage diff\xE9rentes ";

// What the operands of one formula have used so far. zUsed is kept apart from discreteUsed because
// z mixed with a continuous operand is refused even when StrictKinds is off, while a stored
// discrete transfer is then accepted.
struct KindFlags {
    bool discreteUsed = false;
    bool continuousUsed = false;
    bool zUsed = false;
    bool firstDiscrete = true;
};

// Turns a KindName operand (position q in the compilation's name list) into what it designates.
void ResolveName(std::int32_t& kind, std::int32_t& index, double& value, const NameList& names,
                 int storedCount, KindFlags& flags) {
    const int q = index;
    // Each stored transfer takes three consecutive positions (whole, numerator, denominator) and
    // the reserved names follow. With two transfers, positions 1 to 6 are stored names and 7 is P.
    if (q > 3 * storedCount) {
        const ListNode<std::string>* node = ListNth(names, q);
        if (node == nullptr) FatalError("Erreur Grave dans GenListeInst,u_QOR.225");
        switch (ListFind(ReservedNames, node->payload)) {
            case 1:  // P
            case 3:  // W
                kind = KindTransfer;
                index = 0;
                flags.continuousUsed = true;
                return;
            case 2:  // Z
                kind = KindTransfer;
                index = -1;
                flags.discreteUsed = true;
                flags.zUsed = true;
                return;
            case 4:  // PI
                kind = KindNumber;
                index = 0;
                value = std::numbers::pi;
                return;
            default: FatalError("Erreur Grave dans GenListeInst,u_QOR.230");
        }
    }
    // Integer division recovers the slot: position 5 gives k = 7 / 3 = 2, and 5 % 3 = 2 selects
    // the numerator of slot 2. Position 6 gives slot 2 again, with remainder 0 for its
    // denominator.
    const int k = (q + 2) / 3;
    kind = q % 3 == 1 ? KindTransfer : (q % 3 == 2 ? KindNumerator : KindDenominator);
    index = k;
    const TransferKind& slot = gTable.Kinds[k];
    if (slot.kind == DiscreteKind) {
        // The first discrete operand sets the common period and later ones are compared with it,
        // with a small tolerance for rounding. After 0.1, a slot at 0.2 gives 0.1998 > 0.1 and the
        // period becomes -1. It then stays at -1, since a positive period always exceeds it.
        if (flags.firstDiscrete) {
            gCompilation.CommonPeriod = slot.period;
        } else if (0.999 * slot.period > gCompilation.CommonPeriod ||
                   1.0001 * slot.period < gCompilation.CommonPeriod) {
            gCompilation.CommonPeriod = -1.0;
        }
        flags.firstDiscrete = false;
        flags.discreteUsed = true;
    } else if (slot.kind == ContinuousKind) {
        flags.continuousUsed = true;
    }
}

// The variables p and z are also KindTransfer, with slots 0 and -1, so callers must check that the
// index is positive before using it on the table.
bool IsStoredKind(std::int32_t kind) {
    return kind == KindTransfer || kind == KindNumerator || kind == KindDenominator;
}

Transfer Load(std::int32_t operandKind, std::int32_t index, double value, const Vector<Transfer>& temps,
              std::int32_t& kind, const char* fatalText) {
    // Starting from 1/1 lets each case set just the part that differs: a number replaces the
    // constant coefficient, a denominator operand replaces the numerator.
    Transfer t = UnitTransfer();
    switch (operandKind) {
        case KindTemp: return temps[index];
        case KindNumber: t.numerator.coeff[0] = value; return t;
        case KindTransfer:
            if (index >= 1) return gTable.Transfers[index];
            // The variables also overwrite the caller's kind, since p is continuous and z discrete
            // whatever was decided before.
            if (index == 0) {  // p (and W)
                t.numerator.degree = 1;
                t.numerator.coeff[0] = 0.0;
                t.numerator.coeff[1] = 1.0;
                kind = ContinuousKind;
                return t;
            }
            if (index == -1) {  // z = 1/(z^-1)
                // Discrete polynomials are in powers of z^-1, so z is 1 over the polynomial with
                // coefficients 0 and 1.
                t.denominator.degree = 1;
                t.denominator.coeff[0] = 0.0;
                t.denominator.coeff[1] = 1.0;
                kind = DiscreteKind;
                return t;
            }
            FatalError(fatalText);
        case KindNumerator:
            // The whole slot is copied and then its denominator replaced, so the numerator operand
            // keeps the transfer's delay. A denominator operand takes the polynomial alone and
            // carries none.
            t = gTable.Transfers[index];
            PolySetOne(t.denominator);
            return t;
        case KindDenominator: t.numerator = gTable.Transfers[index].denominator; return t;
        default: FatalError(fatalText);
    }
}

}  // namespace

// Works in two passes: the parser leaves names as list positions, then each operand is resolved in
// place. An empty return means success. On a parser error the list is left for the caller to free,
// while a refusal for mixed kinds or periods frees it here.
std::string GenListeInst(std::string_view formula, InstructionList& instructions, int maxMessageLength) {
    gCompilation.CommonPeriod = 1.0;
    ListFree(instructions);
    KindFlags flags;
    const std::string text = UpperCaseText(RemoveBlanks(CutText(formula)));

    std::string message;
    {
        // The names the formula may use, released once every operand is resolved.
        OwnedList<std::string> ownedNames;
        NameList& names = ownedNames.Get();
        // Names must be added in slot order, three per transfer, with the reserved ones last,
        // because ResolveName computes the slot from the position.
        for (ListNode<std::string>* node = ListFirst(gTable.Names); node != nullptr; node = node->next) {
            ListAppend(names, node->payload);
            ListAppend(names, "_N" + node->payload);
            ListAppend(names, "_D" + node->payload);
        }
        for (ListNode<std::string>* node = ListFirst(ReservedNames); node != nullptr; node = node->next) {
            ListAppend(names, node->payload);
        }

        message = ParseFormula(text, names, instructions, maxMessageLength);
        if (!message.empty() || ListFirst(instructions) == nullptr) return message;

        const int storedCount = gTable.Count;
        for (ListNode<Instruction>* node = ListFirst(instructions); node != nullptr; node = node->next) {
            Instruction& ins = node->payload;
            if (ins.kind1 == KindName) {
                ResolveName(ins.kind1, ins.index1, ins.value1, names, storedCount, flags);
            }
            // Single-operand instructions leave their second operand unused, so it must not be
            // resolved or allowed to affect the flags.
            const bool binary = ins.opcode >= OpMul && ins.opcode <= OpSub;
            if (binary && ins.kind2 == KindName) {
                ResolveName(ins.kind2, ins.index2, ins.value2, names, storedCount, flags);
            }
        }
    }

    // The same message twice: mixed kinds are checked before mixed periods, z with p after them.
    // NOLINTNEXTLINE(bugprone-branch-clone)
    if (gCompilation.StrictKinds && flags.discreteUsed && flags.continuousUsed) {
        message = MsgMixedKinds;
    } else if (gCompilation.StrictKinds && gCompilation.CommonPeriod < 0) {
        message = MsgMixedPeriods;
    } else if (flags.continuousUsed && flags.zUsed) {
        message = MsgMixedKinds;
    }
    if (!message.empty()) {
        // A refusal puts the period back to 1, so the -1 marker does not outlive the rejected
        // formula. ResultKindCode is untouched and still describes the last success.
        gCompilation.CommonPeriod = 1.0;
        ListFree(instructions);
        if (maxMessageLength >= 0 && message.size() > static_cast<std::size_t>(maxMessageLength)) {
            message.resize(static_cast<std::size_t>(maxMessageLength));
        }
        return message;
    }
    // Both flags can still be set here when StrictKinds is off, for example a stored discrete G
    // multiplied by P, which is recorded as mixed. A formula of numbers alone sets neither flag
    // and counts as continuous.
    if (flags.discreteUsed && !flags.continuousUsed) {
        gCompilation.ResultKindCode = DiscreteKind;
    } else if (flags.discreteUsed && flags.continuousUsed) {
        gCompilation.ResultKindCode = MixedKind;
    } else {
        gCompilation.ResultKindCode = ContinuousKind;
    }
    return {};
}

// Cuts the cleaned text at operators and parentheses and returns the first word that begins like a
// name but is unknown. With only C stored, "2*GX/(1+C)" skips 2 as a number and returns GX.
std::string FirstUnknownName(std::string_view formula) {
    const std::string text = UpperCaseText(RemoveChar(CutText(formula), ' '));
    const auto known = [](const std::string& word) {
        if (FindTransfer(word) > 0 || ListFind(ReservedNames, word) > 0) return true;
        // The size test requires at least one character after the prefix, so "_N" alone is not
        // taken for a numerator.
        return word.size() > 2 && word[0] == '_' && (word[1] == 'N' || word[1] == 'D') &&
               FindTransfer(std::string_view(word).substr(2)) > 0;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = text.find_first_of("+-*/()", i);
        if (end == std::string::npos) end = text.size();
        if (end > i) {
            std::string word = text.substr(i, end - i);
            const char first = word[0];
            // BF is a function only when a parenthesis follows at once; elsewhere it is looked up
            // like other names.
            const bool call = word == "BF" && end < text.size() && text[end] == '(';
            if (((first >= 'A' && first <= 'Z') || first == '_') && !call && !known(word)) return word;
        }
        i = end + 1;
    }
    return {};
}

std::string WithUnknownName(std::string message, std::string_view formula) {
    // The comparison is exact, leading blank included, so a parser message that was cut short or
    // reworded would pass through without the name.
    if (message != " Erreur De syntaxe") return message;
    const std::string name = FirstUnknownName(formula);
    return name.empty() ? message : message + "\nNom inconnu : " + name;
}

namespace {

// Evaluates the list; `loop` tells that the value is the closed loop of the delayed transfer
// `result`. Every instruction that would need a closed loop's rational form is refused.
std::string Evaluate(const InstructionList& instructions, std::int32_t& kind, Transfer& result, bool& loop) {
    constexpr int TempCount = 50;
    std::int32_t decided = UnknownKind;
    Transfer r = UnitTransfer();
    bool rLoop = false;
    // Temporaries are numbered from 1, like the table slots; loops is a parallel array with index
    // 0 unused.
    const OwnedVector<Transfer> temps(1, TempCount);
    bool loops[TempCount + 1] = {};
    std::string failure;
    // A stored closed loop, or a temporary that holds one.
    const auto isLoop = [&loops](std::int32_t operandKind, std::int32_t index) {
        if (operandKind == KindTemp) return index >= 1 && index <= TempCount && loops[index];
        return IsStoredKind(operandKind) && index >= 1 && index <= MaxTransfers &&
               gTable.Kinds[index].closedLoop;
    };

    for (ListNode<Instruction>* node = ListFirst(instructions); node != nullptr; node = node->next) {
        const Instruction& ins = node->payload;
        const bool binary = ins.opcode >= OpMul && ins.opcode <= OpSub;
        // The kind comes from the first instruction that reads a stored slot; when both of its
        // operands are stored, the second one's kind is kept. Loading p or z may still change it
        // below.
        if (decided == UnknownKind) {
            if (IsStoredKind(ins.kind1) && ins.index1 > 0) decided = gTable.Kinds[ins.index1].kind;
            if (binary && IsStoredKind(ins.kind2) && ins.index2 > 0) {
                decided = gTable.Kinds[ins.index2].kind;
            }
        }
        if (ins.kind1 == KindTransfer && ins.index1 < -1) FatalError("erreur u_QOR.CalcTransfert.619");
        if (binary && ins.kind2 == KindTransfer && ins.index2 < -1) {
            FatalError(" Erreur Dans CalcTransfert u_QOR.650");
        }
        if (ins.resultKind != 0 || ins.result < 1 || ins.result > TempCount) {
            FatalError("u_qor.CalcTransfert . 694");
        }
        // A closed loop may only be copied: it has no numerator, denominator, product or sum.
        const bool loop1 = isLoop(ins.kind1, ins.index1);
        // A refusal is raised before the operands are loaded, because the slot of such a loop
        // holds L itself and arithmetic on it would silently use the open loop.
        if ((loop1 && (ins.opcode != OpCopy || ins.kind1 == KindNumerator || ins.kind1 == KindDenominator)) ||
            (binary && isLoop(ins.kind2, ins.index2))) {
            failure = MsgClosedLoopNotRational;
            break;
        }
        const Transfer a =
            Load(ins.kind1, ins.index1, ins.value1, temps.Get(), decided, "erreur u_QOR.CalcTransfert.619");
        Transfer b;
        if (binary) {
            b = Load(ins.kind2, ins.index2, ins.value2, temps.Get(), decided,
                     " Erreur Dans CalcTransfert u_QOR.650");
        }
        rLoop = false;
        switch (ins.opcode) {
            case OpCopy:
                r = a;
                rLoop = loop1;
                break;
            case OpMul: failure = TransferMul(a, b, r); break;
            case OpDiv: failure = TransferDiv(a, b, r); break;
            case OpAdd: failure = TransferAdd(a, b, r); break;
            case OpSub:
                // Subtraction is an addition with the sign of b's numerator changed. b is a local
                // copy, so the stored transfer keeps its sign.
                NegateNumerator(b);
                failure = TransferAdd(a, b, r);
                break;
            case OpNeg:
                r = a;
                NegateNumerator(r);
                break;
            case OpClosedLoop:
                // N/(D + N) from the loop's own polynomials; a continuous loop with a delay is
                // kept as it is (its closed loop has no rational form).
                if (decided != DiscreteKind && a.delay != 0.0) {
                    if (a.delay < 0.0) {
                        failure = MsgClosedLoopAdvance;
                        break;
                    }
                    r = a;
                    rLoop = true;
                    break;
                }
                {
                    // With L = 10/(p+1), the denominator becomes p+11 and the numerator stays 10.
                    // The sum is read from a and written to the copy, so neither input changes
                    // while it is computed.
                    Transfer closed = a;
                    failure = PolyAdd(a.denominator, a.numerator, closed.denominator);
                    closed.delay = 0.0;
                    if (failure.empty()) r = closed;
                }
                break;
            default: FatalError("u_qor.CalcTransfert . 694");
        }
        // Stops before the temporaries are written, and the outputs are assigned only after the
        // loop, so a failure leaves the caller's values as they were.
        if (!failure.empty()) break;
        temps[ins.result] = r;
        loops[ins.result] = rLoop;
    }
    if (!failure.empty()) return failure;

    if (decided == UnknownKind) decided = ContinuousKind;
    // Common powers of the variable cancel: p/p is 1, p·p/p is p.
    while (r.denominator.coeff[0] == 0.0 && r.denominator.degree > 0 && r.numerator.coeff[0] == 0.0 &&
           r.numerator.degree > 0) {
        // Each pass divides both polynomials by the variable by shifting coefficients down one
        // place: p/p goes from (0, 1) over (0, 1) to 1 over 1. The degree test above it ends the
        // loop at constants, including a zero numerator.
        for (Polynomial* poly : {&r.numerator, &r.denominator}) {
            for (int i = 0; i < poly->degree; ++i) poly->coeff[i] = poly->coeff[i + 1];
            --poly->degree;
        }
    }
    kind = decided;
    result = r;
    loop = rLoop;
    return {};
}

}  // namespace

// For callers that need a rational result. It evaluates into locals because a delayed closed loop
// is discovered only after a successful evaluation, and the caller's kind and result must stay
// unchanged when it is refused.
std::string CalcTransfert(const InstructionList& instructions, std::int32_t& kind, Transfer& result) {
    std::int32_t k = kind;
    Transfer t;
    bool loop = false;
    if (std::string failure = Evaluate(instructions, k, t, loop); !failure.empty()) return failure;
    if (loop) return MsgClosedLoopNotRational;
    kind = k;
    result = t;
    return {};
}

std::string EvaluateTransferOrLoop(const InstructionList& instructions, std::int32_t& kind, Transfer& result,
                                   bool& closedLoop) {
    return Evaluate(instructions, kind, result, closedLoop);
}

// Replays the instructions with a delay and its source slot in place of each transfer, without
// computing any polynomial. It reads names and delays from the table, so it must run before the
// result is stored: for G=G+1 it reports the old G.
std::vector<DroppedDelay> DroppedDelays(const InstructionList& instructions) {
    struct Delay {
        double seconds = 0.0;
        int source = 0;  // the slot that brought it, 0 for none
    };
    constexpr int TempCount = 50;
    Delay temps[TempCount + 1];
    const auto load = [&temps](std::int32_t kind, std::int32_t index) {
        if (kind == KindTemp) return index >= 1 && index <= TempCount ? temps[index] : Delay{};
        if ((kind == KindTransfer || kind == KindNumerator) && index >= 1 && index <= gTable.Count &&
            gTable.Kinds[index].kind == ContinuousKind && gTable.Transfers[index].delay != 0.0) {
            return Delay{gTable.Transfers[index].delay, index};
        }
        return Delay{};
    };
    std::vector<DroppedDelay> dropped;
    const auto drop = [&dropped](const Delay& d) {
        if (d.seconds == 0.0 || d.source == 0) return;
        const ListNode<std::string>* node = ListNth(gTable.Names, d.source);
        if (node == nullptr) return;
        const std::string& name = node->payload;
        // A transfer used in several sums is reported once, with the delay met first.
        for (const DroppedDelay& seen : dropped) {
            if (seen.name == name) return;
        }
        dropped.push_back(DroppedDelay{name, d.seconds});
    };
    for (ListNode<Instruction>* node = ListFirst(instructions); node != nullptr; node = node->next) {
        const Instruction& ins = node->payload;
        const Delay a = load(ins.kind1, ins.index1);
        const bool binary = ins.opcode >= OpMul && ins.opcode <= OpSub;
        const Delay b = binary ? load(ins.kind2, ins.index2) : Delay{};
        Delay r;
        switch (ins.opcode) {
            // Delays add in a product and subtract in a quotient, and the source is the first
            // operand that has one. If G has 0.5 s and K has 1 s, a sum containing G*K reports G
            // with 1.5 s.
            case OpMul: r = Delay{a.seconds + b.seconds, a.source != 0 ? a.source : b.source}; break;
            case OpDiv: r = Delay{a.seconds - b.seconds, a.source != 0 ? a.source : b.source}; break;
            case OpAdd:
            case OpSub:
                // r stays at zero after a sum, so an outer sum does not report the same delay a
                // second time.
                drop(a);
                drop(b);
                break;
            case OpClosedLoop: break;  // a delayed loop is kept whole, never summed
            default: r = a; break;
        }
        // Delays that cancel, as in G/G, leave nothing to lose, so the source is cleared too and a
        // later product can take its name from the other operand.
        if (r.seconds == 0.0) r.source = 0;
        if (ins.result >= 1 && ins.result <= TempCount) temps[ins.result] = r;
    }
    return dropped;
}

}  // namespace qor
