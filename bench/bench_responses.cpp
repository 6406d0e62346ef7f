// bench/bench_responses.cpp — the frequency and time commands and the discrete recurrence.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "algebra/Transformations.h"
#include "bench/BenchData.h"
#include "formula/TransferTable.h"
#include "responses/FrequencyCurves.h"
#include "responses/ResponseBuffers.h"
#include "responses/TimeSimulation.h"

namespace qor {
namespace {

using bench::Require;
using bench::StoreBenchTransfers;

void BM_FrequencyCommand(benchmark::State& state) {
    StoreBenchTransfers();
    FrequencyRequest request;
    request.lines = {"G1", "G2", "G10", "G20"};
    request.typeIndex = 0;  // Bode
    request.w0Text = "1e-2";
    request.w1Text = "1e2";
    request.pointsText = "5000";
    for (auto _ : state) {
        const FrequencyOutcome outcome = OkFreqClick(request);
        benchmark::DoNotOptimize(gFrequencyResults.re[3][4999]);
        Require(outcome.message.empty(), "the frequency command");
    }
    state.SetItemsProcessed(state.iterations() * 4 * 5000);
    FreeAll();
    ReleaseTransferTable();
}
BENCHMARK(BM_FrequencyCommand)->Unit(benchmark::kMicrosecond);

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
    state.counters["points"] = gTimeResults.counts[0] + gTimeResults.counts[1] + gTimeResults.counts[2];
    FreeAll();
    ReleaseTransferTable();
    StrictKinds = false;
}
BENCHMARK(BM_TimeCommandStep)->Unit(benchmark::kMicrosecond);

void BM_DiscreteStep(benchmark::State& state) {
    Transfer t = bench::ReadTransfer("tf10.txt");
    TransferKind kind{1, 4, 0.1};  // zero-order hold, T = 0.1 s
    Require(ApplyTransformation(t, kind), "the zero-order hold of tf10");
    Vector<std::int16_t> types = AllocVector<std::int16_t>(1, 1);
    types[1] = ResponseStep;
    Matrix curve = AllocMatrix(0, 1, 1, MaxPoints);
    for (auto _ : state) {
        std::int32_t count = MaxPoints;
        Require(SimuleTransfert(t, count, types, 0.1, curve), "the recurrence");
        benchmark::DoNotOptimize(curve(1, MaxPoints));
    }
    state.SetItemsProcessed(state.iterations() * MaxPoints);
    FreeMatrix(curve, 0, 1, 1, MaxPoints);
    FreeVector(types, 1, 1);
}
BENCHMARK(BM_DiscreteStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qor
