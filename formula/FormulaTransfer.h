// formula/FormulaTransfer.h — one formula turned into one rational transfer with its kind and
// period, as the tool windows read the formulas they are given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "algebra/Polynomial.h"
#include "algebra/TransferKind.h"

namespace qor {

struct FormulaTransfer {
    std::string message;                 // the failure, empty on success (not shown here)
    Transfer transfer;                   // a discrete result has no delay
    std::int32_t kind = ContinuousKind;  // ContinuousKind or DiscreteKind
    double period = 1.0;                 // s, the common period of the discrete transfers it uses
    // Whether that period is the formula's own: it uses a stored discrete transfer. A discrete
    // formula of z alone has none (its 1 s is the compilation's default).
    bool ownPeriod = false;
};

// Compiles the formula as a script line would (its first 255 characters, blanks removed,
// upper-cased; names of the table, P, Z, PI) with StrictKinds set for the compilation (and then
// restored), so that kinds and periods may not be mixed, and evaluates it with CalcTransfert.
// A discrete result takes the common period of the discrete transfers it uses (1 s for z alone)
// and no delay. Failures: the compilation message, CalcTransfert's diagnostic, a floating-point
// fault met while evaluating (the flags are cleared first), "D\xE9nominateur nul" for an all-zero
// denominator. Reads the table without changing it; shows nothing.
[[nodiscard]] FormulaTransfer CompileFormulaTransfer(std::string_view formula);

}  // namespace qor
