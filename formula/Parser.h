// formula/Parser.h — formulas rewritten into straight lists of three-address instructions over
// numbered temporaries "?N".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/List.h"

namespace qor {

enum Opcode : std::uint8_t {
    OpCopy = 0,  // result := operand 1
    OpMul = 1,
    OpDiv = 2,
    OpAdd = 3,
    OpSub = 4,
    OpNeg = 5,  // result := -operand 1
    // result := operand 1 / (1 + operand 1): BF(...), the unity negative feedback loop of the
    // value of its group.
    OpClosedLoop = 6,
};

// Operand kinds. The parser produces KindTemp, KindName and KindNumber; compilation turns every
// KindName into KindNumber, KindTransfer, KindNumerator or KindDenominator.
enum OperandKind : std::int32_t {
    KindUnresolved = -1,  // inside the parser only
    KindTemp = 0,         // index N of ?N
    KindName = 1,         // 1-based position in the parser's name list
    KindNumber = 2,       // the value field holds the constant
    KindTransfer = 3,     // slot k >= 1; 0 the variable p; -1 the variable z
    KindNumerator = 4,    // slot k: its numerator over 1
    KindDenominator = 5,  // slot k: its denominator over 1
};

struct Instruction {
    std::uint8_t opcode = OpCopy;
    std::int32_t index1 = 0;
    std::int32_t index2 = 0;  // opcodes OpMul..OpSub only
    std::int32_t result = 0;  // N of the temporary ?N written
    std::int32_t kind1 = KindTemp;
    std::int32_t kind2 = KindTemp;
    std::int32_t resultKind = 0;  // always 0 (a temporary) in parsed lists
    double value1 = 0.0;
    double value2 = 0.0;
};

using InstructionList = List<Instruction>;

// Parses one formula (only its first 255 characters) into `instructions`, which must be empty.
// Blanks are removed and the text upper-cased first. Returns an empty text on success, otherwise
// the first message, cut to `maxMessageLength`:
//   "Instruction Vide", "Erreur de Syntaxe", "Mauvais Parenthesage",
//   " Il manque un operateur devant une parenth\xCCse", "ErreurDe syntaxe",
//   " Erreur De syntaxe", "Complexit+ de calcul trop +lev+e" (50 temporaries or more).
// After a failure the list must not be used; the caller frees it.
// Parenthesised groups go first, innermost and rightmost first; "*" and "/" bind before "+" and
// "-", both associating to the left; a leading sign applies to the first term of its group.
// A group that follows the word BF (at the start or after "+", "-", "*", "/" or "(") is the
// function BF: its value, then OpClosedLoop on it into the same temporary, and "BF(" + group +
// ")" stands for that temporary. Any other word glued to a group is refused as above.
[[nodiscard]] std::string ParseFormula(std::string_view text, const NameList& names,
                                       InstructionList& instructions, int maxMessageLength);

// One expression without parentheses; its value is written to ?counter, and the temporaries
// of its multiplicative terms advance the counter.
[[nodiscard]] std::string ParseFlat(std::string text, const NameList& names, NameList& temporaries,
                                    int& counter, InstructionList& instructions);

struct Operand {
    std::int32_t kind = KindUnresolved;
    std::int32_t index = 0;
    double value = 0.0;
};

// A name of `names`, a temporary of `temporaries`, or a number ("?P"/"?M" read back as the
// exponent signs "E+"/"E-"); KindUnresolved otherwise.
[[nodiscard]] Operand ResolveOperand(std::string_view text, const NameList& names,
                                     const NameList& temporaries);

// The k-th operand (1-based) of `text` split at any of "*", "+", "-", "/"; empty past the end.
[[nodiscard]] std::string NthOperand(std::string_view text, int k);

}  // namespace qor
