// bench/bench_plot_window.cpp — the plot window's interaction on the Bode diagram of the response
// benchmarks' four transfers at 5000 points, paint box 1050 x 620: a drag-and-release zoom on the
// magnitude graph with its full repaint, and the cross-hair's mouse move.
#include <benchmark/benchmark.h>

#include "bench/BenchData.h"
#include "formula/TransferTable.h"
#include "app/PlotWindow.h"
#include "responses/FrequencyCurves.h"
#include "app/PlotPicture.h"
#include "app/PlotSession.h"
#include "responses/ResponseBuffers.h"
#include "app/FrequencyPanel.h"

namespace qor {
namespace {

using bench::Require;

// The window shown over the Bode diagram, as the main window shows it after the command.
struct ShownBode {
    PlotWindow window;
    GraphState magnitude;

    ShownBode() {
        bench::StoreBenchTransfers();
        FrequencyRequest request;
        request.lines = {"G1", "G2", "G10", "G20"};
        request.typeIndex = 0;
        request.pointsText = "5000";
        const FrequencyOutcome outcome = OkFreqClick(request);
        Require(outcome.message.empty(), "the frequency command");
        BeginPlotWindow(outcome);
        InstallPlotRepaints(window);
        const ControlPlace client = ClientAreaForPaintBox(1050, 620);
        window.SetClientArea(client.left, client.top, client.width, client.height);
        Require(!window.FormShow() && gPlotWindow.firstGraph.has_value(), "showing the plot window");
        magnitude = *gPlotWindow.firstGraph;
    }
    ~ShownBode() {
        EndPlotWindow();
        ReleaseTransferTable();
    }
    ShownBode(const ShownBode&) = delete;
    ShownBode& operator=(const ShownBode&) = delete;
};

void BM_PlotWindowZoom(benchmark::State& state) {
    ShownBode shown;
    const GraphState& g = shown.magnitude;
    const int x0 = g.left + (g.right - g.left) / 4;
    const int x1 = g.left + (g.right - g.left) * 3 / 4;
    const int y0 = g.top + (g.bottom - g.top) / 4;
    const int y1 = g.top + (g.bottom - g.top) * 3 / 4;
    for (auto _ : state) {
        shown.window.PaintBox1MouseDown(MouseButton::Left, x0, y0);
        shown.window.PaintBox1MouseMove(true, x1, y1);
        shown.window.PaintBox1MouseUp(MouseButton::Left, x1, y1);
        benchmark::DoNotOptimize(shown.window.PaintBox1().Pixels().data());
        state.PauseTiming();
        shown.window.PaintBox1MouseUp(MouseButton::Right, x1, y1);  // the full view again
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlotWindowZoom)->Unit(benchmark::kMicrosecond);

void BM_PlotWindowMouseMove(benchmark::State& state) {
    ShownBode shown;
    const GraphState& g = shown.magnitude;
    const int y = (g.top + g.bottom) / 2;
    int x = g.left + 1;
    for (auto _ : state) {
        shown.window.PaintBox1MouseMove(false, x, y);
        benchmark::DoNotOptimize(shown.window.ValeurX().data());
        x = x < g.right - 1 ? x + 1 : g.left + 1;
    }
}
BENCHMARK(BM_PlotWindowMouseMove);

}  // namespace
}  // namespace qor
