// bench/bench_responses.cpp — the frequency and time commands and the discrete recurrence.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "algebra/Transformations.h"
#include "core/WideVectors.h"
#include "bench/BenchData.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "responses/CurveCsv.h"
#include "responses/FrequencyCurves.h"
#include "responses/ResponseBuffers.h"
#include "responses/TimeSimulation.h"
#include "app/FrequencyPanel.h"
#include "app/TimePanel.h"

namespace qor {
namespace {

using bench::Require;
using bench::StoreBenchTransfers;

// The Bode command on the four workload transfers, 5000 points, one formula per line.
FrequencyRequest WorkloadFrequencyRequest(std::vector<std::string> lines) {
    // `lines` is taken by value and moved into the request, so a caller's braced list is built
    // once. The points text must stay at 5000, because RunFrequencyCommands reads sample 4999 and
    // counts 5000 points a curve.
    FrequencyRequest request;
    request.lines = std::move(lines);
    request.typeIndex = 0;  // Bode
    request.w0Text = "1e-2";
    request.w1Text = "1e2";
    request.pointsText = "5000";
    return request;
}

// The transfers are stored once and the whole command runs in each pass, so the time covers the
// formulas as well as the curves. The request must give four curves of 5000 points, which the read
// in the loop and the item count both take for granted.
void RunFrequencyCommands(benchmark::State& state, const FrequencyRequest& request) {
    StoreBenchTransfers();
    for (auto _ : state) {
        const FrequencyOutcome outcome = OkFreqClick(request);
        // Indices start at 0 here: curve 3 is the fourth formula and sample 4999 the last of 5000.
        benchmark::DoNotOptimize(gFrequencyResults.re[3][4999]);
        Require(outcome.message.empty(), "the frequency command");
    }
    // One item is one point of one curve, so a pass counts for 4 * 5000 = 20000 items.
    state.SetItemsProcessed(state.iterations() * 4 * 5000);
    FreeAll();
    ReleaseTransferTable();
}

void BM_FrequencyCommand(benchmark::State& state) {
    RunFrequencyCommands(state, WorkloadFrequencyRequest({"G1", "G2", "G10", "G20"}));
}
BENCHMARK(BM_FrequencyCommand)->Unit(benchmark::kMicrosecond);

// The same command on the portable loops alone, where the processor would have wider ones.
void BM_FrequencyCommandPortable(benchmark::State& state) {
    // The setting outlives this function, so it is saved and put back for the benchmarks that run
    // afterwards. If it was already off, this benchmark measures the same loops as
    // BM_FrequencyCommand.
    const bool wide = WideVectorsEnabled();
    SetWideVectors(false);
    RunFrequencyCommands(state, WorkloadFrequencyRequest({"G1", "G2", "G10", "G20"}));
    SetWideVectors(wide);
}
BENCHMARK(BM_FrequencyCommandPortable)->Unit(benchmark::kMicrosecond);

// The closed loops G/(1+G): each stored transfer occurs twice in its formula.
void BM_FrequencyCommandComposite(benchmark::State& state) {
    RunFrequencyCommands(state,
                         WorkloadFrequencyRequest({"G1/(1+G1)", "G2/(1+G2)", "G10/(1+G10)", "G20/(1+G20)"}));
}
BENCHMARK(BM_FrequencyCommandComposite)->Unit(benchmark::kMicrosecond);

// The frequency command's results (four curves of 5000 points) written as CSV text in memory.
void BM_FrequencyCsv(benchmark::State& state) {
    StoreBenchTransfers();
    // The command runs once, outside the timed loop. Its results stay in gFrequencyResults, which
    // every pass reads, so FreeAll has to wait until the loop is over.
    const FrequencyOutcome outcome = OkFreqClick(WorkloadFrequencyRequest({"G1", "G2", "G10", "G20"}));
    Require(outcome.message.empty(), "the frequency command");
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string csv = FrequencyCsv(gFrequencyResults);
        bytes = csv.size();
        benchmark::DoNotOptimize(csv.data());
    }
    // An item is one of the 5000 frequencies here, not a point of each curve as in
    // RunFrequencyCommands, so the two item rates can't be compared directly.
    state.SetItemsProcessed(state.iterations() * 5000);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    FreeAll();
    ReleaseTransferTable();
}
BENCHMARK(BM_FrequencyCsv)->Unit(benchmark::kMicrosecond);

void BM_TimeCommandStep(benchmark::State& state) {
    StoreBenchTransfers();
    TimeRequest request;
    request.lines = {"G1", "G2", "G10"};
    request.typeIndex = 1;  // step
    request.durationText = "10";
    for (auto _ : state) {
        const TimeOutcome outcome = OKTempClick(request);
        benchmark::DoNotOptimize(gTimeResults.counts[2]);
        Require(outcome.message.empty(), "the time command");
    }
    // The request fixes a duration but no number of points, so the total of the three curves is
    // reported to make the time readable.
    state.counters["points"] = gTimeResults.counts[0] + gTimeResults.counts[1] + gTimeResults.counts[2];
    FreeAll();
    ReleaseTransferTable();
    // This global flag is cleared so that the next benchmark starts with it off.
    gCompilation.StrictKinds = false;
}
BENCHMARK(BM_TimeCommandStep)->Unit(benchmark::kMicrosecond);

// The closed loop of e^(-0.5p)/(p+1), stored as H = BF(G), its step response over 20 s through
// the time command: the delay inside the loop. Its goal is BM_TimeCommandStep's time times 5.
void BM_ClosedLoopDelayStep(benchmark::State& state) {
    InitTransferTable();
    // The table has just been initialised, so G takes slot 1 and H slot 2, the indices used below.
    Require(ExecuteScript({"G=1/(p+1)"}).failedLine == 0, "the plant");
    // The delay is written straight into the stored G, between the two scripts. It must be there
    // before H=BF(G) runs, or the loop would be formed without it.
    gTable.Transfers[1].delay = 0.5;
    // Checking the closedLoop mark of slot 2 makes sure that the loop with its delay is what gets
    // timed, not some other form of H.
    Require(ExecuteScript({"H=BF(G)"}).failedLine == 0 && gTable.Kinds[2].closedLoop, "the closed loop");
    TimeRequest request;
    request.lines = {"H"};
    request.typeIndex = 1;  // step
    request.durationText = "20";
    for (auto _ : state) {
        const TimeOutcome outcome = OKTempClick(request);
        benchmark::DoNotOptimize(gTimeResults.counts[0]);
        Require(outcome.message.empty(), "the time command");
    }
    state.counters["points"] = gTimeResults.counts[0];
    FreeAll();
    ReleaseTransferTable();
    gCompilation.StrictKinds = false;
}
BENCHMARK(BM_ClosedLoopDelayStep)->Unit(benchmark::kMicrosecond);

void BM_DiscreteStep(benchmark::State& state) {
    // Reading and discretising the transfer happen before the loop, so only the recurrence is
    // timed.
    Transfer t = bench::ReadTransfer("tf10.txt");
    TransferKind kind{ContinuousKind, TransformZeroOrderHold, 0.1};  // T = 0.1 s
    Require(ApplyTransformation(t, kind), "the zero-order hold of tf10");
    // Vectors and matrices are allocated with their first and last index, both included: `types`
    // has the single element 1, and `curve` has rows 0 to 1 and columns 1 to MaxPoints.
    Vector<std::int16_t> types = AllocVector<std::int16_t>(1, 1);
    types[1] = ResponseStep;
    Matrix curve = AllocMatrix(0, 1, 1, MaxPoints);
    for (auto _ : state) {
        // The count is set again in each pass, so every run asks for the full MaxPoints, which is
        // also the last column of the matrix.
        std::int32_t count = MaxPoints;
        Require(SimuleTransfert(t, count, types, 0.1, curve), "the recurrence");
        benchmark::DoNotOptimize(curve(1, MaxPoints));
    }
    state.SetItemsProcessed(state.iterations() * MaxPoints);
    // The bounds given here must be the ones used for the allocation.
    FreeMatrix(curve, 0, 1, 1, MaxPoints);
    FreeVector(types, 1, 1);
}
BENCHMARK(BM_DiscreteStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qor
