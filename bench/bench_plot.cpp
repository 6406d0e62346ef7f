// bench/bench_plot.cpp — repaints of the plot window: the Bode and time drawings of the
// response benchmarks' curves on a 1050 x 620 paint box.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bench/BenchData.h"
#include "formula/TransferTable.h"
#include "plot/PlotWindow.h"
#include "responses/FrequencyCurves.h"
#include "responses/PlotPicture.h"
#include "responses/ResponseBuffers.h"
#include "responses/TimeSimulation.h"

namespace qor {
namespace {

using bench::Require;
using bench::StoreBenchTransfers;

constexpr int BoxWidth = 1050;
constexpr int BoxHeight = 620;

void TimeRepaints(benchmark::State& state, std::int32_t plotMode, std::int32_t contentIndicator) {
    gPlotWindow.PlotMode = plotMode;
    gPlotWindow.contentIndicator = contentIndicator;
    PlotWindow window;
    InstallPlotRepaints(window);
    const ControlPlace client = ClientAreaForPaintBox(BoxWidth, BoxHeight);
    window.SetClientArea(client.left, client.top, client.width, client.height);
    Require(!window.FormShow() && window.PaintBox1().Width() == BoxWidth &&
                window.PaintBox1().Height() == BoxHeight,
            "showing the plot window");
    for (auto _ : state) {
        window.PaintBox1Paint();
        benchmark::DoNotOptimize(window.PaintBox1().Pixels().data());
        benchmark::ClobberMemory();
    }
    gPlotWindow.PlotMode = PlotModeNone;
}

void BM_DrawBode(benchmark::State& state) {
    StoreBenchTransfers();
    FrequencyRequest request;
    request.lines = {"G1", "G2", "G10", "G20"};
    request.typeIndex = 0;  // Bode
    request.w0Text = "1e-2";
    request.w1Text = "1e2";
    request.pointsText = "5000";
    const FrequencyOutcome outcome = OkFreqClick(request);
    Require(outcome.message.empty(), "the frequency command");
    TimeRepaints(state, PlotModeFrequency, outcome.contentIndicator);
    state.SetItemsProcessed(state.iterations() * 4 * 5000);
    FreeAll();
    ReleaseTransferTable();
}
BENCHMARK(BM_DrawBode)->Unit(benchmark::kMicrosecond);

void BM_DrawTime(benchmark::State& state) {
    StoreBenchTransfers();
    TimeRequest request;
    request.lines = {"G1", "G2", "G10"};
    request.typeIndex = 1;  // step
    request.durationText = "10";
    const TimeOutcome outcome = OKTempClick(request);
    Require(outcome.message.empty(), "the time command");
    TimeRepaints(state, PlotModeTime, outcome.contentIndicator);
    state.counters["points"] = gTimeResults.counts[0] + gTimeResults.counts[1] + gTimeResults.counts[2];
    FreeAll();
    ReleaseTransferTable();
    StrictKinds = false;
}
BENCHMARK(BM_DrawTime)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qor
