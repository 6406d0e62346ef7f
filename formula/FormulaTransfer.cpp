// formula/FormulaTransfer.cpp — compilation and evaluation of one formula.
#include "formula/FormulaTransfer.h"

#include <utility>

#include "core/FloatFault.h"
#include "core/Text.h"
#include "formula/TransferTable.h"
#include "formula/U_qor.h"

namespace qor {
namespace {

bool AllZero(const Polynomial& p) {
    for (int i = 0; i <= p.degree && i <= MaxDegree; ++i) {
        if (p.coeff[static_cast<std::size_t>(i)] != 0.0) return false;
    }
    return true;
}

}  // namespace

FormulaTransfer CompileFormulaTransfer(std::string_view formula) {
    FormulaTransfer out;
    const std::string text = UpperCaseText(RemoveChar(CutText(formula), ' '));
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
    for (const ListNode<Instruction>* node = ListFirst(instructions); node != nullptr; node = node->next) {
        const Instruction& in = node->payload;
        for (const auto& [kind, index] : {std::pair{in.kind1, in.index1}, std::pair{in.kind2, in.index2}}) {
            const bool stored = kind == KindTransfer || kind == KindNumerator || kind == KindDenominator;
            if (stored && index >= 1 && index <= gTable.Count && gTable.Kinds[index].kind == DiscreteKind) {
                out.ownPeriod = true;
            }
        }
    }
    ClearFloatFaults();
    std::string diagnostic = CalcTransfert(instructions, out.kind, out.transfer);
    ListFree(instructions);
    if (diagnostic.empty()) diagnostic = FloatFaultMessage();
    if (diagnostic.empty() && AllZero(out.transfer.denominator)) diagnostic = "D\xE9nominateur nul";
    if (!diagnostic.empty()) {
        out.message = std::move(diagnostic);
        return out;
    }
    if (out.kind == DiscreteKind) {
        out.transfer.delay = 0.0;
        out.period = period;
    }
    return out;
}

}  // namespace qor
