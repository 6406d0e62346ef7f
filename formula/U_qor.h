// formula/U_qor.h — formulas compiled against the transfer table and evaluated into transfers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "algebra/Polynomial.h"
#include "formula/Parser.h"

namespace qor {

// Compiles a formula against the current table: the parser sees every stored name X, "_NX" and
// "_DX" (numerator and denominator of X), then P, Z, W and PI; each name operand is then
// resolved (X -> KindTransfer k, _NX -> KindNumerator k, _DX -> KindDenominator k, P and W ->
// KindTransfer 0, Z -> KindTransfer -1, PI -> the number pi).
// Sets CommonPeriod to 1.0 first, then to the period of the first discrete transfer used (or
// -1.0 once two of them differ beyond 0.1 % upwards / 0.01 % downwards); ResultKindCode is
// written on success: DiscreteKind for discrete only, MixedKind for both, ContinuousKind
// otherwise.
// Returns the parser's message, or (the list then freed and empty)
//   "Melange entre transferts discrets et continus " when StrictKinds and both kinds are used,
//     or always when z meets anything continuous;
//   "Transferts discrets de P\xE9riodes d'\xE9" "chantillonnage diff\xE9rentes " when StrictKinds
//     and the periods differ.
// After a parser message the caller frees the list.
[[nodiscard]] std::string GenListeInst(std::string_view formula, InstructionList& instructions,
                                       int maxMessageLength);

// The first name of the formula (its first 255 characters, blanks removed, upper-cased) that
// the compilation cannot resolve: a word beginning with a letter or "_" (words end at "+", "-",
// "*", "/", "(" and ")") that is neither a stored name, nor _NX or _DX of a stored X, nor P, Z, W
// or PI, nor the BF of a call "BF(". Empty when there is none.
[[nodiscard]] std::string FirstUnknownName(std::string_view formula);

// A compilation message with its reason: " Erreur De syntaxe" is followed, on a second line, by
// "Nom inconnu : " and the first unknown name of the formula when it has one. Any other message
// is returned as it is.
[[nodiscard]] std::string WithUnknownName(std::string message, std::string_view formula);

// Evaluates a list from a successful GenListeInst into a transfer and a kind code (1 or 2):
// the kind of the last p, W or z loaded, else of the first stored transfer met (operand 2
// first within an instruction), else continuous. Common powers of the variable are cancelled
// at the end. BF(L) (OpClosedLoop) is N/(D + N) with delay 0 from L's own polynomials, when L
// is discrete (the kind decided so far) or has no delay. Returns an empty text, or the
// diagnostic of a product or quotient beyond degree 50, or, for a closed loop that has no
// rational form (BF of a continuous L with a delay, or a stored closed loop, met anywhere, its
// "_N" and "_D" included):
//   "BF d'une boucle avec retard : la boucle ferm\xE9" "e n'a pas de forme rationnelle, elle doit
//   \xEAtre seule dans la formule (les courbes fr\xE9quentielles la calculent partout)",
// and for BF of a loop with a negative delay "BF d'une boucle \xE0 retard n\xE9gatif (une avance) :
// boucle ferm\xE9" "e non causale". `kind` and `result` are untouched on failure. Reads the table
// without changing it.
[[nodiscard]] std::string CalcTransfert(const InstructionList& instructions, std::int32_t& kind,
                                        Transfer& result);

// CalcTransfert, except that a formula whose value is itself a closed loop without rational form
// (BF(L) of a continuous L with a delay > 0, or a stored closed loop, possibly in parentheses)
// succeeds: `closedLoop` is then true and `result` is L (numerator, denominator, delay), kind
// continuous. A closed loop used in any operation is refused as by CalcTransfert.
[[nodiscard]] std::string EvaluateTransferOrLoop(const InstructionList& instructions, std::int32_t& kind,
                                                 Transfer& result, bool& closedLoop);

// A delay that a sum or a difference drops (a sum has delay 0):
// the stored continuous transfer it comes from, and the delay its term carried (s).
struct DroppedDelay {
    std::string name;
    double delay = 0.0;
};

// Follows the delays through a list from a successful GenListeInst, as CalcTransfert forms them
// (products add them, quotients subtract them, a sum or a difference has none), and lists each
// term of a sum or a difference that carried a non-zero delay, by the first delayed stored
// continuous transfer in it; each name once. Reads the table without changing it.
[[nodiscard]] std::vector<DroppedDelay> DroppedDelays(const InstructionList& instructions);

}  // namespace qor
