// bench/bench_locus.cpp — the root locus of the order-20 workload: its computation, the cursor's
// question, the window's read-out of the mouse and the picture.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/PlotPicture.h"
#include "app/RootLocusWindow.h"
#include "app/ToolPlot.h"
#include "bench/BenchData.h"
#include "formula/RootLocusCommand.h"
#include "formula/TransferTable.h"
#include "plot/Canvas.h"
#include "responses/LocusPlot.h"

namespace qor {
namespace {

bool InsidePlotFrame(const GraphState& g, PixelPoint p) {
    return g.left <= p.x && p.x <= g.right && g.top <= p.y && p.y <= g.bottom;
}

// The locus of the stored G20 as the command computes it: compilation, figures, branches,
// report.
void BM_RootLocus(benchmark::State& state) {
    bench::StoreBenchTransfers();
    const std::string name = "G" + std::to_string(state.range(0));
    for (auto _ : state) {
        const LocusOutcome outcome = RootLocus(name);
        if (!outcome.message.empty()) {
            state.SkipWithError("locus refused");
            break;
        }
        benchmark::DoNotOptimize(outcome.figures.branches.data());
    }
    ReleaseTransferTable();
}
BENCHMARK(BM_RootLocus)->Arg(20)->Unit(benchmark::kMillisecond);

RootLocusFigures Order20Locus() {
    RootLocusFigures f;
    bench::Require(
        ComputeRootLocus(bench::ReadTransfer("tf20.txt"), ContinuousKind, 1.0, LocusSign::Positive, f)
            .empty(),
        "the locus of tf20.txt");
    return f;
}

// One mouse position after another across the default view: the nearest branch point, the gain
// there and every closed-loop pole with its damping, as the read-out needs them.
void BM_LocusCursor(benchmark::State& state) {
    const RootLocusFigures f = Order20Locus();
    const PlaneBox& b = f.frame;
    constexpr int Positions = 97;
    int k = 0;
    for (auto _ : state) {
        const double t = static_cast<double>(k) / Positions;
        const Root at{b.xMin + t * (b.xMax - b.xMin), b.yMin + (1.0 - t * t) * (b.yMax - b.yMin)};
        k = (k + 1) % Positions;
        const LocusReading r = ReadLocusAt(f, at);
        benchmark::DoNotOptimize(r.gain);
    }
}
BENCHMARK(BM_LocusCursor)->Unit(benchmark::kMicrosecond);

// The mouse moving along the branches of G20 in the plot window at its design size, from one
// sample's pixel to the next: the cross-hair, the nearest branch point, every closed-loop pole at
// its gain in the read-out's table, and the marks of the poles.
void BM_LocusReadout(benchmark::State& state) {
    bench::StoreBenchTransfers();
    RootLocusWindow window;
    RootLocusFields fields = RootLocusWindow::InitialFields("G20");
    bench::Require(window.Draw(fields).empty(), "the locus of G20");
    PlotWindow plot;
    BeginToolPlot(plot, window.Plot());
    bench::Require(RenderPlotWindow(plot, PictureOptions{}) && gPlotWindow.firstGraph.has_value(),
                   "the locus shown");
    const LocusView view{*gPlotWindow.firstGraph, true};
    std::vector<PixelPoint> path;
    for (const std::vector<LocusPoint>& branch : window.Figures().branches) {
        for (const LocusPoint& p : branch) {
            const PixelPoint q = LocusPlaneToPixel(view, p.value);
            if (InsidePlotFrame(view.graph, q) && (path.empty() || !(path.back() == q))) path.push_back(q);
        }
    }
    bench::Require(!path.empty(), "branch points in the view");
    std::size_t k = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        plot.PaintBox1MouseMove(false, path[k].x, path[k].y);
        rows += plot.ToolText().rows.size();
        benchmark::DoNotOptimize(plot.ToolText().lines.data());
        k = (k + 1) % path.size();
    }
    state.counters["rows"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
    EndToolPlot(plot);
    ReleaseTransferTable();
}
BENCHMARK(BM_LocusReadout)->Unit(benchmark::kMicrosecond);

// The picture of that locus at the plot window's design size.
void BM_DrawRootLocus(benchmark::State& state) {
    const RootLocusFigures f = Order20Locus();
    RasterCanvas surface(DefaultLocusWidth, DefaultLocusHeight);
    for (auto _ : state) {
        const LocusView view = DrawRootLocus(surface, f, LocusPictureOptions{});
        benchmark::DoNotOptimize(view.graph.left);
    }
}
BENCHMARK(BM_DrawRootLocus)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qor
