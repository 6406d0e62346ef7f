// formula/FormulaTransfer.cpp — a formula compiled and evaluated with kinds kept apart.
#include "formula/FormulaTransfer.h"

#include <utility>

#include "core/FloatFault.h"
#include "core/List.h"
#include "core/Text.h"
#include "formula/FormulaLength.h"
#include "formula/TransferTable.h"
#include "formula/U_qor.h"

namespace qor {

FormulaTransfer CompileFormulaTransfer(std::string_view formula, AcceptedLoops loops) {
    FormulaTransfer out;
    // A longer formula would be compiled cut, as another one.
    if (std::string refusal = FormulaLengthRefusal(formula); !refusal.empty()) {
        out.message = std::move(refusal);
        return out;
    }
    // The length was tested on the text as typed, blanks included, so the cut takes nothing away
    // from a formula that gets here.
    const std::string text = UpperCaseText(RemoveBlanks(CutText(formula)));
    std::int32_t kind = ContinuousKind;
    Transfer t;
    double period = 1.0;
    {
        // One kind and one period, or the figures mean nothing; the setting other commands rely
        // on is given back.
        OwnedList<Instruction> instructions;
        const bool strictBefore = gCompilation.StrictKinds;
        gCompilation.StrictKinds = true;
        std::string compiled = GenListeInst(text, instructions.Get(), 255);
        // Restored before the result is examined, so the early return on a compilation error
        // cannot leave the strict setting on for other commands.
        gCompilation.StrictKinds = strictBefore;
        if (!compiled.empty()) {
            out.message = WithUnknownName(std::move(compiled), text);
            return out;
        }
        // The period is held in the shared gCompilation, so it is copied out right after the
        // compilation it belongs to.
        period = gCompilation.CommonPeriod;
        for (const ListNode<Instruction>* node = ListFirst(instructions.Get()); node != nullptr;
             node = node->next) {
            const Instruction& in = node->payload;
            for (const auto& [operand, index] :
                 {std::pair{in.kind1, in.index1}, std::pair{in.kind2, in.index2}}) {
                // Only these operand kinds use their index as a place in the table. The bounds are
                // tested before Kinds is read, and a formula of z alone meets no such operand,
                // which leaves ownPeriod false.
                const bool stored =
                    operand == KindTransfer || operand == KindNumerator || operand == KindDenominator;
                if (stored && index >= 1 && index <= gTable.Count &&
                    gTable.Kinds[index].kind == DiscreteKind) {
                    out.ownPeriod = true;
                }
            }
        }
        // Drops faults left by earlier arithmetic, which the check after the evaluation would
        // otherwise blame on this formula.
        ClearFloatFaults();
        out.message = loops == AcceptedLoops::Delayed
                          ? EvaluateTransferOrLoop(instructions.Get(), kind, t, out.closedLoop)
                          : CalcTransfert(instructions.Get(), kind, t);
    }
    // The evaluator's own diagnostic comes first; a floating-point fault is reported only when it
    // gave none.
    if (out.message.empty()) out.message = FloatFaultMessage();
    if (!out.message.empty()) return out;
    // Reached on success only: after a failure the transfer, kind and period keep their defaults,
    // though ownPeriod and closedLoop may already be set.
    if (kind == DiscreteKind) t.delay = 0.0;
    out.transfer = t;
    out.kind = kind;
    out.period = kind == DiscreteKind ? period : 1.0;
    return out;
}

}  // namespace qor
