// formula/FormulaTransfer.h — one formula compiled as a script line and evaluated into the
// transfer it stands for, with its kind and period: what the analysis, the root locus and the
// tool windows start from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "algebra/Polynomial.h"
#include "algebra/TransferKind.h"

namespace qor {

// Whether a formula may stand for a closed loop kept whole (BF of a delayed loop, or a stored one):
// the analysis takes it, the commands that need a rational transfer refuse it.
enum class AcceptedLoops { None, Delayed };

struct FormulaTransfer {
    std::string message;  // the failure, not shown; empty on success
    Transfer transfer;    // meaningful on success; a discrete result has no delay
    std::int32_t kind = ContinuousKind;
    double period = 1.0;  // s: the common period of the discrete transfers used (1 s for z
                          // alone), 1 for a continuous result
    // Whether that period is the formula's own: it uses a stored discrete transfer. A discrete
    // formula of z alone has none (its 1 s is the compilation's default).
    bool ownPeriod = false;
    // With AcceptedLoops::Delayed: the formula is a closed loop kept whole, `transfer` being its
    // loop L with its delay (EvaluateTransferOrLoop).
    bool closedLoop = false;
};

// Refuses a formula of more than 255 characters ("Formule trop longue (255 caract\xE8res au
// plus)": cut, it would say something else); compiles it as a script line would (blanks and tabs
// removed, upper-cased; names of the table, P, Z, PI), with StrictKinds set for the compilation
// (and then restored) so that kinds and periods may not be mixed, and evaluates it with
// CalcTransfert. Failures: the compilation message (" Erreur De syntaxe" followed by "\nNom
// inconnu : " and the name when the formula names an unknown transfer), CalcTransfert's
// diagnostic, a floating-point fault met while evaluating. An all-zero denominator is left to the
// caller, whose refusal names its command. Reads the table without changing it; shows nothing.
// A closed loop kept whole is refused as CalcTransfert refuses it unless `loops` accepts it.
[[nodiscard]] FormulaTransfer CompileFormulaTransfer(std::string_view formula,
                                                     AcceptedLoops loops = AcceptedLoops::None);

}  // namespace qor
