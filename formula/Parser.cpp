// formula/Parser.cpp — formula text rewritten group by group into instructions.
#include "formula/Parser.h"

#include "core/Text.h"

namespace qor {
namespace {

constexpr const char* MsgEmpty = "Instruction Vide";
constexpr const char* MsgCharacter = "Erreur de Syntaxe";
constexpr const char* MsgParentheses = "Mauvais Parenthesage";
constexpr const char* MsgMissingOperator = " Il manque un operateur devant une parenth\xCCse";
constexpr const char* MsgEmptyGroup = "ErreurDe syntaxe";
constexpr const char* MsgOperand = " Erreur De syntaxe";
constexpr const char* MsgComplexity = "Complexit+ de calcul trop +lev+e";
constexpr int MaxTemporaries = 50;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAdditive(char c) {
    return c == '+' || c == '-';
}
bool IsOperator(char c) {
    return c == '*' || c == '+' || c == '-' || c == '/';
}

// "?" is left out on purpose of the accepted set: the parser uses it for temporaries and protected
// exponents, so typed text cannot imitate either. Lower case is absent because the text is
// upper-cased before this test.
bool AllowedCharacter(char c) {
    return c == '(' || c == ')' || c == '*' || c == '+' || c == '-' || c == '.' || c == '/' || IsDigit(c) ||
           (c >= 'A' && c <= 'Z') || c == '_';
}

std::string TempName(int n) {
    std::string name(1, '?');
    name += FormatInt(n);
    return name;
}

// The sign at text[i] belongs to an exponent such as the "-" of "1.5E-3": then the "E" and the
// sign are rewritten as "?" and "P"/"M" so that the number no longer holds an operator
// character, and the function returns true. A sign whose number does not read as a real stays
// an operator, so that the terms always match the operator characters left in the text.
bool ProtectExponent(std::string& text, std::size_t i) {
    // The shortest case is one digit, "E" and the sign, so a sign at index 0 or 1 cannot belong to
    // an exponent.
    if (i <= 1 || text[i - 1] != 'E') return false;
    std::size_t mantissaStart = i - 1;
    while (mantissaStart > 0 && (IsDigit(text[mantissaStart - 1]) || text[mantissaStart - 1] == '.')) {
        --mantissaStart;
    }
    // No digit or point stands before the "E", so it ends a name: in "AE-3" the minus remains a
    // subtraction.
    if (mantissaStart == i - 1) return false;
    std::size_t digitsEnd = i + 1;
    while (digitsEnd < text.size() && IsDigit(text[digitsEnd])) ++digitsEnd;
    if (digitsEnd == i + 1) return false;
    const std::string number = text.substr(mantissaStart, digitsEnd - mantissaStart);
    if (!IsReal(number)) return false;
    // "1.5E-3" becomes "1.5?M3". The length does not change, so the caller's index stays valid,
    // and ResolveOperand turns the marks back before reading the number.
    text[i - 1] = '?';
    text[i] = text[i] == '+' ? 'P' : 'M';
    return true;
}

// Position of the first "+" or "-" at or after `start`, npos when there is none.
std::size_t FindAdditive(const std::string& text, std::size_t start) {
    for (std::size_t i = start; i < text.size(); ++i) {
        if (IsAdditive(text[i])) return i;
    }
    return std::string::npos;
}

// Start and length of the t-th (0-based) term of a text split at "+" and "-".
std::pair<std::size_t, std::size_t> LocateTerm(const std::string& text, int t) {
    // Scans from the start on every call because the text is rewritten between calls. For "A*B+C"
    // and t = 1 it returns start 4 and length 1; a term past the last one gives an empty range.
    std::size_t start = 0;
    for (int k = 0; k < t; ++k) {
        const std::size_t next = FindAdditive(text, start);
        if (next == std::string::npos) return {text.size(), 0};
        start = next + 1;
    }
    const std::size_t end = FindAdditive(text, start);
    return {start, (end == std::string::npos ? text.size() : end) - start};
}

// Replaces every term of the sum that is exactly `term` (delimited by the start, the end, "+"
// or "-") by `name`. An occurrence inside a longer product is left alone: replacing the P*P of
// 1/P*P would turn it into 1/(P*P).
std::string ReplaceWholeTerms(const std::string& text, const std::string& term, const std::string& name) {
    std::string out;
    std::size_t pos = 0;
    for (std::size_t found = text.find(term); found != std::string::npos;
         found = text.find(term, found + 1)) {
        const std::size_t end = found + term.size();
        const bool whole =
            (found == 0 || IsAdditive(text[found - 1])) && (end == text.size() || IsAdditive(text[end]));
        // The search resumes one character after each match, so a match may begin inside text
        // already replaced; skipping it keeps the copied span from going backwards. In "P*P+1/P*P"
        // the first P*P becomes the temporary and the second, preceded by "/", stays.
        if (!whole || found < pos) continue;
        out.append(text, pos, found - pos);
        out += name;
        pos = end;
    }
    out.append(text, pos, std::string::npos);
    return CutText(out);
}

void SetOperand1(Instruction& ins, const Operand& op) {
    ins.kind1 = op.kind;
    ins.index1 = op.index;
    ins.value1 = op.value;
}

void SetOperand2(Instruction& ins, const Operand& op) {
    ins.kind2 = op.kind;
    ins.index2 = op.index;
    ins.value2 = op.value;
}

Operand Temp(int n) {
    return Operand{KindTemp, n, 0.0};
}

// The "(" at `open` follows the word BF of the function BF(...): at the start of the text or
// after an operator or another "(". A transfer may still be named BF; only "BF(" is the call.
bool OpensClosedLoop(const std::string& text, std::size_t open) {
    // For "3*BF(P)" the parenthesis is at 4 and the character before BF is "*", so this is the
    // call; in "XBF(P)" that character is a letter and it is not.
    if (open < 2 || text.compare(open - 2, 2, "BF") != 0) return false;
    if (open == 2) return true;
    const char before = text[open - 3];
    return IsOperator(before) || before == '(';
}

}  // namespace

// Counts operands from 1, splitting at all four operators without regard to precedence: the third
// of "A*B/C" is "C". The result is empty both when there are fewer than k operands and when two
// operators touch, and callers treat either as a syntax error.
std::string NthOperand(std::string_view text, int k) {
    for (int j = 1; j < k; ++j) {
        std::size_t pos = 0;
        while (pos < text.size() && !IsOperator(text[pos])) ++pos;
        if (pos == text.size()) return {};
        text.remove_prefix(pos + 1);
    }
    std::size_t pos = 0;
    while (pos < text.size() && !IsOperator(text[pos])) ++pos;
    return std::string(text.substr(0, pos));
}

// Looks among the names first, then the temporaries, and reads a number last, so a stored name
// wins over the other readings. The index is the 1-based position in the list where the text was
// found. Callers must test for KindUnresolved before using the operand.
Operand ResolveOperand(std::string_view text, const NameList& names, const NameList& temporaries) {
    if (const int position = ListFind(names, text); position > 0) {
        return Operand{KindName, position, 0.0};
    }
    if (const int position = ListFind(temporaries, text); position > 0) {
        return Operand{KindTemp, position, 0.0};
    }
    const std::string number = ReplaceText(ReplaceText(text, "?P", "E+", "u"), "?M", "E-", "u");
    double value = 0.0;
    if (ReadReal(number, value)) return Operand{KindNumber, 0, value};
    return Operand{};
}

// Compiles a text without parentheses in two passes: products first, each replaced in the text by
// its temporary, then the sum of what remains. "A*B+C" gives ?1 = A*B, then ?2 = ?1+C. The final
// result is left in temporary `counter`, which is not yet named or counted: the caller must append
// its name and advance the counter.
std::string ParseFlat(std::string text, const NameList& names, NameList& temporaries, int& counter,
                      InstructionList& instructions) {
    if (text.empty()) return MsgEmptyGroup;
    char sign = 0;
    // Taken off first so that it is not counted as an operator between two terms; a leading "+"
    // then needs nothing more.
    if (IsAdditive(text[0])) {
        sign = text[0];
        text.erase(0, 1);
    }

    int additiveCount = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Every exponent sign must be protected before the first term is located, as LocateTerm
        // would otherwise split "1.5E-3" in two.
        if (IsAdditive(text[i]) && !ProtectExponent(text, i)) ++additiveCount;
    }

    // Multiplicative terms, left to right, each computed once into its own temporary.
    for (int t = 0; t <= additiveCount; ++t) {
        // The index t stays right although the text changes, because a replacement neither adds
        // nor removes a "+" or "-". In "P*P+P*P" both terms become ?1 on the first turn, and the
        // second turn finds no product left to compute.
        const auto [start, length] = LocateTerm(text, t);
        const std::string term = text.substr(start, length);
        int f = 1;
        for (const char c : term) {
            if (c != '*' && c != '/') continue;
            Instruction ins;
            ins.opcode = c == '*' ? OpMul : OpDiv;
            // The whole product accumulates in one temporary: "A*B/C" gives ?1 = A*B, then ?1 =
            // ?1/C, which keeps the left-to-right order.
            ins.result = counter;
            const std::string left = NthOperand(term, f);
            const std::string right = NthOperand(term, f + 1);
            // Catches a trailing operator, as in "A*", and a doubled one, as in "A**B".
            if (right.empty()) return MsgOperand;
            if (f == 1) {
                const Operand op1 = ResolveOperand(left, names, temporaries);
                if (op1.kind == KindUnresolved) return MsgOperand;
                SetOperand1(ins, op1);
            } else {
                SetOperand1(ins, Temp(counter));
            }
            const Operand op2 = ResolveOperand(right, names, temporaries);
            if (op2.kind == KindUnresolved) return MsgOperand;
            SetOperand2(ins, op2);
            ListAppend(instructions, ins);
            ++f;
        }
        if (f > 1) {
            // The counter and the list must advance together: ResolveOperand returns a temporary's
            // position in the list, while instructions write to the number in `counter`, so
            // temporary n has to be the n-th entry.
            const std::string name = TempName(counter);
            ++counter;
            text = ReplaceWholeTerms(text, term, name);
            ListAppend(temporaries, name);
        }
    }

    // Additive chain over single operands. A leading "-" negates the first term only.
    int i = 1;
    // The sum also accumulates in temporary `counter`; only the first operator reads its left
    // operand from the text, the later ones take the running result.
    for (const char c : text) {
        if (!IsAdditive(c)) continue;
        Instruction ins;
        ins.opcode = c == '+' ? OpAdd : OpSub;
        ins.result = counter;
        const std::string left = NthOperand(text, i);
        const std::string right = NthOperand(text, i + 1);
        if (right.empty()) return MsgOperand;
        if (i == 1) {
            const Operand op1 = ResolveOperand(left, names, temporaries);
            if (op1.kind == KindUnresolved) return MsgOperand;
            const Operand op2 = ResolveOperand(right, names, temporaries);
            if (op2.kind == KindUnresolved) return MsgOperand;
            // The first term is negated into the result temporary before the sum goes on: "-A+B"
            // gives ?1 = -A, then ?1 = ?1+B.
            if (sign == '-') {
                Instruction negate;
                negate.opcode = OpNeg;
                negate.result = counter;
                SetOperand1(negate, op1);
                ListAppend(instructions, negate);
                SetOperand1(ins, Temp(counter));
            } else {
                SetOperand1(ins, op1);
            }
            SetOperand2(ins, op2);
        } else {
            SetOperand1(ins, Temp(counter));
            const Operand op2 = ResolveOperand(right, names, temporaries);
            if (op2.kind == KindUnresolved) return MsgOperand;
            SetOperand2(ins, op2);
        }
        ListAppend(instructions, ins);
        ++i;
    }

    // Without any addition the value is a lone operand or the temporary of a product; copying it
    // puts the result in `counter` as in the other case. "-A*B" gives ?1 = A*B, ?2 = ?1, then ?2 =
    // -?2.
    if (i == 1) {
        const Operand op = ResolveOperand(text, names, temporaries);
        if (op.kind == KindUnresolved) return MsgOperand;
        Instruction copy;
        copy.opcode = OpCopy;
        copy.result = counter;
        SetOperand1(copy, op);
        ListAppend(instructions, copy);
        if (sign == '-') {
            Instruction negate;
            negate.opcode = OpNeg;
            negate.result = counter;
            SetOperand1(negate, Temp(counter));
            ListAppend(instructions, negate);
        }
    }
    return {};
}

namespace {

// Compiles the innermost group, puts its temporary in its place and starts again until no
// parenthesis is left. "2*(A+B)" gives ?1 = A+B, the text becomes "2*?1", then ?2 = 2*?1 and the
// closing copy ?3 = ?2. The last temporary holds the value of the formula.
std::string ParseGroups(std::string text, const NameList& names, NameList& temporaries,
                        InstructionList& instructions) {
    int counter = 1;
    text = UpperCaseText(RemoveBlanks(text));
    if (text.empty()) return MsgEmpty;
    for (const char c : text) {
        // Must come before the loop, which itself puts "?" into the text.
        if (!AllowedCharacter(c)) return MsgCharacter;
    }
    while (!text.empty()) {
        const std::string afterOpen = TextAfter(text, "(", 1);
        if (afterOpen.empty()) {
            if (std::string m = ParseFlat(text, names, temporaries, counter, instructions); !m.empty()) {
                return m;
            }
            // ParseFlat leaves its result unnamed, so it is counted here like that of a group;
            // clearing the text then ends the loop.
            ListAppend(temporaries, TempName(counter));
            ++counter;
            text.clear();
            continue;
        }
        const std::string group = TextBefore(afterOpen, ")", 0);
        // An empty pair "()" is refused here, before ParseFlat sees it.
        if (group.empty()) return MsgParentheses;
        // Dropping the plus here lets "(+-A)" through, since ParseFlat still takes the minus as a
        // leading sign, and makes "(+)" an empty group.
        const std::string inner = group[0] == '+' ? group.substr(1) : group;
        if (std::string m = ParseFlat(inner, names, temporaries, counter, instructions); !m.empty()) {
            return m;
        }
        // Looks at the last "(", the one that opens the group just compiled, while the text still
        // holds it.
        const bool closedLoop = OpensClosedLoop(text, text.rfind('('));
        if (closedLoop) {
            Instruction loop;
            loop.opcode = OpClosedLoop;
            loop.result = counter;
            // The closed loop reads and overwrites the group's own temporary, so "BF(A)" gives ?1
            // = A, then ?1 = BF of ?1, and uses no further number.
            SetOperand1(loop, Temp(counter));
            ListAppend(instructions, loop);
        }
        const std::string name = TempName(counter);
        ++counter;
        // Built from `group`, not `inner`: the text still has the leading "+" and the exponents as
        // written, since ParseFlat worked on its own copy.
        const std::string call = std::string(closedLoop ? "BF(" : "(") + group + ")";
        const std::string replaced = ReplaceText(text, call, name, "w");
        // An unchanged text means the group could not be replaced where it stands. Returning is
        // also what ends the loop, which would otherwise compile the same group forever.
        if (replaced == text) return MsgMissingOperator;
        text = replaced;
        ListAppend(temporaries, name);
    }
    // counter - 1 is the number of temporaries used, so 49 pass and 50 are refused. The test comes
    // after the parsing, when the instructions are already in the list.
    if (counter - 1 >= MaxTemporaries) return MsgComplexity;
    return {};
}

}  // namespace

// The names of the temporaries last only for this call, since instructions refer to them by
// number. Instructions are appended as the parsing goes, so after a failure the list may hold a
// partial formula and only an empty message makes it usable. A negative maxMessageLength leaves
// the message whole.
std::string ParseFormula(std::string_view text, const NameList& names, InstructionList& instructions,
                         int maxMessageLength) {
    OwnedList<std::string> temporaries;
    std::string message = ParseGroups(CutText(text), names, temporaries.Get(), instructions);
    if (maxMessageLength >= 0 && message.size() > static_cast<std::size_t>(maxMessageLength)) {
        message.resize(static_cast<std::size_t>(maxMessageLength));
    }
    return message;
}

}  // namespace qor
