// formula/FormulaTransfer.cpp — a formula compiled and evaluated with kinds kept apart.
#include "formula/FormulaTransfer.h"

#include "core/FloatFault.h"
#include "core/Text.h"
#include "formula/TransferTable.h"
#include "formula/U_qor.h"

namespace qor {

FormulaTransfer CompileFormulaTransfer(std::string_view formula) {
    FormulaTransfer out;
    const std::string text = UpperCaseText(RemoveChar(CutText(formula), ' '));
    // One kind and one period, or the figures mean nothing; the setting other commands rely on
    // is given back.
    const bool strictBefore = gCompilation.StrictKinds;
    gCompilation.StrictKinds = true;
    InstructionList instructions;
    std::string compiled = GenListeInst(text, instructions, 255);
    gCompilation.StrictKinds = strictBefore;
    if (!compiled.empty()) {
        ListFree(instructions);
        out.message = std::move(compiled);
        return out;
    }
    const double period = gCompilation.CommonPeriod;
    ClearFloatFaults();
    std::int32_t kind = ContinuousKind;
    Transfer t;
    std::string diagnostic = CalcTransfert(instructions, kind, t);
    ListFree(instructions);
    if (diagnostic.empty()) diagnostic = FloatFaultMessage();
    if (!diagnostic.empty()) {
        out.message = std::move(diagnostic);
        return out;
    }
    if (kind == DiscreteKind) t.delay = 0.0;
    out.transfer = t;
    out.kind = kind;
    out.period = kind == DiscreteKind ? period : 1.0;
    return out;
}

}  // namespace qor
