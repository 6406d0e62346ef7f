// bench/bench_plot.cpp — repaints of the plot window: the Bode and time drawings of the
// response benchmarks' curves on a 1050 x 620 paint box (scale 2) and at the design size (scale
// 1), the plot aids' repaints (margins, the Black-Nichols chart, the pole-zero map), a zoomed Bode
// repaint, the PNG encoding of the default Bode picture, and the SVG and PDF of
// the workload's Bode picture.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchData.h"
#include "formula/TransferTable.h"
#include "plot/PngWriter.h"
#include "app/PlotWindow.h"
#include "responses/FrequencyCurves.h"
#include "app/PlotPicture.h"
#include "responses/ResponseBuffers.h"
#include "responses/TimeSimulation.h"
#include "app/FrequencyPanel.h"
#include "app/TimePanel.h"

namespace qor {
namespace {

using bench::Require;
using bench::StoreBenchTransfers;

constexpr int BoxWidth = 1050;
constexpr int BoxHeight = 620;

// Shows the plot window with its paint box at 1050 x 620, as the main window does after a
// command.
void ShowWindow(PlotWindow& window, ShownPlot plotMode, PlotContent contentIndicator, int width, int height) {
    gPlotWindow.PlotMode = plotMode;
    gPlotWindow.contentIndicator = contentIndicator;
    InstallPlotRepaints(window);
    const ControlPlace client = ClientAreaForPaintBox(width, height);
    window.SetClientArea(client.left, client.top, client.width, client.height);
    Require(
        !window.FormShow() && window.PaintBox1().Width() == width && window.PaintBox1().Height() == height,
        "showing the plot window");
}

void TimeRepaints(benchmark::State& state, PlotWindow& window) {
    for (auto _ : state) {
        window.PaintBox1Paint();
        benchmark::DoNotOptimize(window.PaintBox1().Pixels().data());
        benchmark::ClobberMemory();
    }
    gPlotWindow.PlotMode = ShownPlot::None;
}

// The frequency command on the four workload transfers, 5000 points: Bode unless told, with the
// aids asked for.
FrequencyOutcome WorkloadBode(int typeIndex = BodeItem, FrequencyAidFlags aids = {}) {
    StoreBenchTransfers();
    FrequencyRequest request;
    request.lines = {"G1", "G2", "G10", "G20"};
    request.typeIndex = typeIndex;
    request.w0Text = "1e-2";
    request.w1Text = "1e2";
    request.pointsText = "5000";
    request.aids = aids;
    FrequencyOutcome outcome = OkFreqClick(request);
    Require(outcome.message.empty(), "the frequency command");
    return outcome;
}

void DrawBodeAt(benchmark::State& state, int width, int height) {
    const FrequencyOutcome outcome = WorkloadBode();
    PlotWindow window;
    ShowWindow(window, ShownPlot::Frequency, outcome.contentIndicator, width, height);
    TimeRepaints(state, window);
    state.SetItemsProcessed(state.iterations() * 4 * 5000);
    FreeAll();
    ReleaseTransferTable();
}

void BM_DrawBode(benchmark::State& state) {
    DrawBodeAt(state, BoxWidth, BoxHeight);
}
BENCHMARK(BM_DrawBode)->Unit(benchmark::kMicrosecond);

// The plot aids' repaints on the same paint box, to compare with BM_DrawBode: the Bode plot with
// its margins, the Black plot with the Black-Nichols chart (its contours traced at every repaint),
// and the pole-zero map of the four transfers.
void DrawAidsAt(benchmark::State& state, int typeIndex, FrequencyAidFlags aids) {
    const FrequencyOutcome outcome = WorkloadBode(typeIndex, aids);
    PlotWindow window;
    ShowWindow(window, ShownPlot::Frequency, outcome.contentIndicator, BoxWidth, BoxHeight);
    TimeRepaints(state, window);
    FreeAll();
    ReleaseTransferTable();
}

void BM_DrawBodeMargins(benchmark::State& state) {
    DrawAidsAt(state, BodeItem, FrequencyAidFlags{.margins = true});
}
BENCHMARK(BM_DrawBodeMargins)->Unit(benchmark::kMicrosecond);

void BM_DrawBlackNichols(benchmark::State& state) {
    DrawAidsAt(state, BlackItem, FrequencyAidFlags{.nichols = true});
}
BENCHMARK(BM_DrawBlackNichols)->Unit(benchmark::kMicrosecond);

void BM_DrawPzMap(benchmark::State& state) {
    DrawAidsAt(state, PoleZeroItem, FrequencyAidFlags{});
}
BENCHMARK(BM_DrawPzMap)->Unit(benchmark::kMicrosecond);

// The same repaint on the paint box of the design size.
void BM_DrawBodeDesignSize(benchmark::State& state) {
    DrawBodeAt(state, DefaultPictureWidth, DefaultPictureHeight);
}
BENCHMARK(BM_DrawBodeDesignSize)->Unit(benchmark::kMicrosecond);

// The repaint after a drag over the magnitude graph from 0.1 to 10 rad/s, -60 to 10 dB: the
// zoomed view is drawn again from the stored points.
void BM_RepaintBodeZoom(benchmark::State& state) {
    const FrequencyOutcome outcome = WorkloadBode();
    PlotWindow window;
    ShowWindow(window, ShownPlot::Frequency, outcome.contentIndicator, BoxWidth, BoxHeight);
    gPlotWindow.zoomRequest = ZoomRequest{true, 1, std::log(0.1), std::log(10.0), -60.0, 10.0};
    TimeRepaints(state, window);
    gPlotWindow.zoomRequest = ZoomRequest{};
    FreeAll();
    ReleaseTransferTable();
}
BENCHMARK(BM_RepaintBodeZoom)->Unit(benchmark::kMicrosecond);

// The picture of the default frequency command (the panel's two formulas, Bode, 250 points) at
// the paint box's design size, encoded as PNG in memory.
void BM_BodePng(benchmark::State& state) {
    InitTransferTable();
    const FrequencyOutcome outcome = OkFreqClick(FrequencyRequest{});
    Require(outcome.message.empty(), "the frequency command");
    PlotWindow window;
    ShowWindow(window, ShownPlot::Frequency, outcome.contentIndicator, DefaultPictureWidth,
               DefaultPictureHeight);
    gPlotWindow.PlotMode = ShownPlot::None;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string png = EncodePng(window.PaintBox1());
        Require(!png.empty(), "the PNG encoding");
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    FreeAll();
    ReleaseTransferTable();
}
BENCHMARK(BM_BodePng)->Unit(benchmark::kMicrosecond);

void DrawTimeAt(benchmark::State& state, int width, int height) {
    StoreBenchTransfers();
    TimeRequest request;
    request.lines = {"G1", "G2", "G10"};
    request.typeIndex = 1;  // step
    request.durationText = "10";
    const TimeOutcome outcome = OKTempClick(request);
    Require(outcome.message.empty(), "the time command");
    PlotWindow window;
    ShowWindow(window, ShownPlot::Time, outcome.contentIndicator, width, height);
    TimeRepaints(state, window);
    state.counters["points"] = gTimeResults.counts[0] + gTimeResults.counts[1] + gTimeResults.counts[2];
    FreeAll();
    ReleaseTransferTable();
    gCompilation.StrictKinds = false;
}

void BM_DrawTime(benchmark::State& state) {
    DrawTimeAt(state, BoxWidth, BoxHeight);
}
BENCHMARK(BM_DrawTime)->Unit(benchmark::kMicrosecond);

void BM_DrawTimeDesignSize(benchmark::State& state) {
    DrawTimeAt(state, DefaultPictureWidth, DefaultPictureHeight);
}
BENCHMARK(BM_DrawTimeDesignSize)->Unit(benchmark::kMicrosecond);

// The workload's Bode picture (four curves of 5000 points) at the design size as the SVG and the
// PDF of "Enregistrer l'image..." and qor-cli --svg/--pdf: drawn on the vector grid, encoded.
void VectorBode(benchmark::State& state, bool pdf) {
    const FrequencyOutcome outcome = WorkloadBode();
    gPlotWindow.PlotMode = ShownPlot::Frequency;
    gPlotWindow.contentIndicator = outcome.contentIndicator;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string document = pdf ? CurrentPlotPdf(DefaultPictureWidth, DefaultPictureHeight, {})
                                         : CurrentPlotSvg(DefaultPictureWidth, DefaultPictureHeight, {});
        Require(!document.empty(), "the vector picture");
        bytes = document.size();
        benchmark::DoNotOptimize(document.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    gPlotWindow.PlotMode = ShownPlot::None;
    FreeAll();
    ReleaseTransferTable();
}

void BM_BodeSvg(benchmark::State& state) {
    VectorBode(state, false);
}
BENCHMARK(BM_BodeSvg)->Unit(benchmark::kMicrosecond);

void BM_BodePdf(benchmark::State& state) {
    VectorBode(state, true);
}
BENCHMARK(BM_BodePdf)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qor
