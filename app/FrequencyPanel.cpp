// app/FrequencyPanel.cpp — the frequency panel's command.
#include "app/FrequencyPanel.h"

#include "core/FloatFault.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "formula/TransferTable.h"
#include "responses/FreqEvaluate.h"
#include "responses/ResponseBuffers.h"

namespace qor {
namespace {

// Turns the panel's typed fields into frequency curves and aids held in gFrequencyResults, from
// which the plot is drawn. OkFreqClick drops the former results, compiles the formulas, checks
// plot type, pulsations and point count in that order, then evaluates each curve on a common grid
// and computes the aids last. The first refusal ends the command with one message. Floating-point
// faults are cleared at the start and read once after the evaluation, so one fault in any curve
// discards them all.
constexpr double MinPulsation = 1e-9;  // rad/s
constexpr double MaxPulsation = 1e9;

// The pulsation field: ReadReal, clamped to 1e-9..1e9 and shown with 10 digits.
bool ReadPulsation(const std::string& text, double& w, std::string& rewritten) {
    // On failure the rewritten text is left alone, so the panel keeps what was typed. On success
    // it shows the clamped value: 5e10 is replaced by the text of 1e9.
    if (!ReadReal(text, w)) return false;
    if (w < MinPulsation) w = MinPulsation;
    if (w > MaxPulsation) w = MaxPulsation;
    rewritten = FormatRealDigits(10, w);
    return true;
}

}  // namespace

std::vector<std::string> FrequencyPlotItems() {
    return {"Bode", "Black", "LinLog Nyquist", "Poles et Zeros"};
}

FrequencyAidFlags AvailableFrequencyAids(int typeIndex) {
    // Each flag is a comparison with the item index, so the pole-zero item, or an index outside
    // the list, offers no aid here.
    FrequencyAidFlags f;
    f.margins = typeIndex == BodeItem || typeIndex == BlackItem || typeIndex == NyquistItem;
    f.nichols = typeIndex == BlackItem;
    f.criterion = typeIndex == NyquistItem;
    f.asymptotes = typeIndex == BodeItem;
    f.phaseSlopes = typeIndex == BodeItem;
    return f;
}

FrequencyOutcome OkFreqClick(const FrequencyRequest& request) {
    ClearFloatFaults();
    FrequencyOutcome outcome;
    outcome.w0Text = request.w0Text;
    outcome.w1Text = request.w1Text;
    outcome.pointsText = request.pointsText;
    FrequencyResults& results = gFrequencyResults;
    CurveLists lists;
    // Common exit for refusals: the outcome returned keeps the texts and scale settings filled in
    // so far. It also runs after the lists have been freed below, so FreeCurveLists must accept
    // lists already released.
    const auto fail = [&](std::string message) {
        FreeCurveLists(lists);
        ShowError(message);
        outcome.message = std::move(message);
        return outcome;
    };

    // Done before any check, so a refused request also loses the curves of the previous one.
    FreeAll();
    gCompilation.StrictKinds = false;  // one formula may mix kinds and periods here
    if (std::string message = CompileCurveFormulas(request.lines, lists); !message.empty()) {
        return fail(std::move(message));
    }
    results.curveCount = static_cast<std::int32_t>(request.lines.size());

    // The index is widened to 64 bits before adding 1, so even the largest int cannot overflow;
    // its range is tested just after.
    results.plotType = static_cast<FreqPlotType>(static_cast<std::int64_t>(request.typeIndex) + 1);
    if (request.typeIndex < BodeItem || request.typeIndex > PoleZeroItem)
        return fail("Type de Trace INCONNU");
    const bool bode = results.plotType == PlotBode;
    outcome.contentIndicator = bode ? PlotContent::TwoGraphs : PlotContent::OneGraph;
    outcome.xScaleEnabled = bode;
    outcome.yScaleEnabled = false;

    double w0 = 0.0;
    double w1 = 0.0;
    if (!ReadPulsation(request.w0Text, w0, outcome.w0Text)) {
        return fail("W0 n'est pas une valeur numerique");
    }
    if (!ReadPulsation(request.w1Text, w1, outcome.w1Text)) {
        return fail("W1 n'est pas une valeur numerique");
    }
    // Compared after clamping: 1e-12 and 1e-10 both become 1e-9, so this pair is refused although
    // it was typed in increasing order.
    if (w0 >= w1) return fail("Mauvais Choix de Pulsation");

    std::int32_t n = 0;
    // At least two points are required, one for each end of the grid. A count above MaxPoints is
    // reduced without a message.
    if (!ReadInteger(request.pointsText, n) || n < 2) return fail("Nombre de points Incorrect");
    if (n > MaxPoints) n = MaxPoints;
    results.pointCount = n;

    // The grid and the evaluated curves are written whole; the curves beyond them hold zeros.
    results.pulsations = AllocVectorForOverwrite<double>(0, n - 1);
    for (std::size_t c = 0; c < MaxCurves; ++c) {
        const bool evaluated = c < static_cast<std::size_t>(results.curveCount);
        results.re[c] = evaluated ? AllocVectorForOverwrite<double>(0, n - 1) : AllocVector<double>(0, n - 1);
        results.im[c] = evaluated ? AllocVectorForOverwrite<double>(0, n - 1) : AllocVector<double>(0, n - 1);
    }
    // The grid must be filled before the loop, since every curve is evaluated on these same n
    // pulsations, at indices 0 to n - 1.
    PulsationGrid(results.pulsations, 0, n - 1, w0, w1);
    for (int curve = 1; curve <= results.curveCount; ++curve) {
        const std::size_t slot = CurveSlot(curve);
        FreqEvaluateMany(lists[slot], results.pulsations.first, n, results.re[slot].first,
                         results.im[slot].first);
    }
    // The fault's text is taken before FreeAll, and the curve count is zeroed so that no partly
    // computed curve is counted as a result.
    if (std::string fault = FloatFaultMessage(); !fault.empty()) {
        FreeAll();
        results.curveCount = 0;
        return fail(std::move(fault));
    }
    // The plot draws from the results only; the lists are not kept.
    FreeCurveLists(lists);

    // The aids of this plot type, from the analysis of each formula.
    const FrequencyAidFlags available = AvailableFrequencyAids(request.typeIndex);
    FrequencyAidFlags aids;
    aids.margins = request.aids.margins && available.margins;
    aids.nichols = request.aids.nichols && available.nichols;
    aids.criterion = request.aids.criterion && available.criterion;
    aids.asymptotes = request.aids.asymptotes && available.asymptotes;
    // Phase slopes depend on the asymptotes actually granted: asking for them alone gives neither.
    aids.phaseSlopes = aids.asymptotes && request.aids.phaseSlopes;
    // A failure here withdraws the curves too, although they were evaluated without a fault, so
    // results never stay without the aids asked for.
    if (std::string message =
            ComputeFrequencyAids(request.lines, aids, request.typeIndex == PoleZeroItem, results.aids);
        !message.empty()) {
        FreeAll();
        results.curveCount = 0;
        return fail(std::move(message));
    }
    return outcome;
}

std::string PointCountText() {
    // Reads the count stored in the results, already limited to MaxPoints, and not the text typed
    // in the field.
    return FormatInt(gFrequencyResults.pointCount);
}

}  // namespace qor
