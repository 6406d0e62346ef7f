// app/TimePanel.cpp — the time panel's command.
#include "app/TimePanel.h"

#include <cmath>

#include "core/FloatFault.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "formula/TransferTable.h"
#include "formula/U_qor.h"
#include "responses/ResponseBuffers.h"

namespace qor {
namespace {

// Runs the time panel's command: it compiles the formula lines, checks the response type and
// duration, then simulates one curve per line into the shared time results. The checks come before
// the curves are allocated, and each exit after compilation goes through one closure that shows
// the message and frees the compiled lists. The step analysis runs last, once each line has been
// simulated.
constexpr double MinDuration = 1e-8;  // s
constexpr double MaxDuration = 1e9;

}  // namespace

std::vector<std::string> TimeResponseItems() {
    return {"Impulsionnelle", "Indicielle", "A une rampe"};
}

std::vector<std::string> SettlingBandItems() {
    return {
        "\xB1"
        "5 %",
        "\xB1"
        "2 %"};
}

bool StepFiguresAvailable(int typeIndex) {
    return typeIndex == StepItem;
}

TimeOutcome OKTempClick(const TimeRequest& request) {
    // Faults left by earlier computations would otherwise be blamed on the first curve.
    ClearFloatFaults();
    TimeOutcome outcome;
    outcome.durationText = request.durationText;
    TimeResults& results = gTimeResults;
    CurveLists lists;

    FreeAll();
    OwnedVector<std::int16_t> inputTypes(1, 1);  // the one input of every simulation
    // Captures the outcome and the lists by reference, so it must be the way out from here on: a
    // plain return would leave the lists unfreed.
    const auto finish = [&](std::string message) {
        if (!message.empty()) ShowError(message);
        FreeCurveLists(lists);
        outcome.message = std::move(message);
        return outcome;
    };

    gCompilation.StrictKinds = true;  // a formula may not mix kinds nor periods here
    std::string message = CompileCurveFormulas(request.lines, lists, &results.kinds, &results.periods);
    const int lineCount = static_cast<int>(request.lines.size());
    gCompilation.ResultKindCode = results.kinds[0];
    if (message.empty()) {
        // Neighbours are compared in pairs, which is enough: if no pair differs, the lines are all
        // of the first one's kind.
        for (int b = 2; b <= lineCount; ++b) {
            if (results.kinds[CurveSlot(b)] != results.kinds[CurveSlot(b - 1)]) {
                gCompilation.ResultKindCode = MixedKind;
            }
        }
        results.curveCount = lineCount;
        // Item indexes start at 0 and the response types at 1. The sum is done in 64 bits so that
        // the largest int cannot overflow; an index out of range is refused just below.
        results.responseType = static_cast<ResponseType>(static_cast<std::int64_t>(request.typeIndex) + 1);
        if (request.typeIndex < ImpulseItem || request.typeIndex > RampItem)
            message = "Type de Reponse INCONNU";
    }
    double duration = 0.0;
    if (message.empty()) {
        if (!ReadReal(request.durationText, duration)) {
            message = "Temps n'est pas une valeur numerique";
        } else {
            // A readable duration out of range is clamped, not refused: 1e12 becomes 1e9, and the
            // rewritten text shows it.
            if (duration < MinDuration) duration = MinDuration;
            if (duration > MaxDuration) duration = MaxDuration;
            outcome.durationText = FormatRealDigits(10, duration);
        }
    }
    if (!message.empty()) return finish(std::move(message));

    AllocTimeCurves();
    for (int b = 1; b <= lineCount; ++b) {
        const std::size_t slot = CurveSlot(b);
        std::int32_t kind = ContinuousKind;
        Transfer transfer;
        bool closedLoop = false;
        if (std::string failure = EvaluateTransferOrLoop(lists[slot], kind, transfer, closedLoop);
            !failure.empty()) {
            // The curve number is added only when there are several lines to tell apart.
            if (lineCount > 1) failure = " Courbe n\xB0" + FormatInt(b) + ":" + failure;
            return finish(CutText(failure));
        }
        inputTypes[1] = results.responseType;
        bool success = false;
        bool stepTooLarge = false;
        if (results.kinds[slot] == DiscreteKind) {
            const double te = results.periods[slot];
            double span = duration;
            // Bounds the span before the division: with Te = 0.01 s and 100 s asked for, the span
            // becomes 50 s, hence 5000 samples. With Te = 0.3 s and 1 s, 3.33 rounds to 3.
            if (span > MaxPoints * te) span = MaxPoints * te;
            const double samples = span >= te ? std::nearbyint(span / te) : 1.0;
            // A NaN (a zero period) counts as one sample; the fault is reported below.
            std::int32_t n = 1;
            // Both comparisons are false for a NaN, so the cast to an integer only ever sees a
            // value between 1 and the maximum.
            if (samples >= MaxPoints)
                n = MaxPoints;
            else if (samples > 1.0)
                n = static_cast<std::int32_t>(samples);
            results.counts[slot] = n;
            success =
                SimuleTransfert(transfer, results.counts[slot], inputTypes.Get(), te, results.curves[slot]);
        } else if (closedLoop) {  // the delay stays inside the loop
            results.counts[slot] = MaxPoints;
            success = SimulateClosedLoop(transfer, results.counts[slot], inputTypes.Get(), 0.0, duration,
                                         results.curves[slot], &stepTooLarge);
        } else {
            results.counts[slot] = MaxPoints;
            success = SimulateContinuous(transfer, results.counts[slot], inputTypes.Get(), 0.0, duration,
                                         results.curves[slot], &stepTooLarge);
        }
        // Tested before the success flag, because a fault discards the curves of the earlier lines
        // too, whereas the refusals below leave them in place.
        if (std::string fault = FloatFaultMessage(); !fault.empty()) {
            FreeAll();
            results.counts = {};
            results.curveCount = 0;
            return finish(std::move(fault));
        }
        if (!success && stepTooLarge) {
            // The response is realisable, but too fast for the duration: even the smallest step
            // cannot hold the accuracy.
            return finish("Simulation transfert n\xB0 " + FormatInt(b) +
                          " impossible, le pas minimal (duree / 2E7) est trop grand pour la "
                          "precision : reduire la duree");
        }
        if (!success) {
            return finish("Simulation transfert n\xB0 " + FormatInt(b) +
                          " impossible, la sortie contient des impulsions de Dirac");
        }
    }
    StepAidFlags aids = request.aids;
    // Drops a request for figures left on from a step response when another type is now chosen.
    aids.figures = aids.figures && StepFiguresAvailable(request.typeIndex);
    if (std::string refusal = ComputeTimeAids(request.lines, aids, results.aids); !refusal.empty()) {
        return finish(std::move(refusal));
    }
    // Set only here, so a failed command returns the defaults: no content and both scale items
    // enabled.
    outcome.contentIndicator = PlotContent::OneGraph;
    outcome.xScaleEnabled = false;
    outcome.yScaleEnabled = false;
    return finish({});
}

}  // namespace qor
