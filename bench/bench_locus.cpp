// bench/bench_locus.cpp — the root locus of the order-20 workload: its computation, the cursor's
// question and the picture.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchData.h"
#include "formula/RootLocusCommand.h"
#include "formula/TransferTable.h"
#include "plot/Canvas.h"
#include "responses/LocusPlot.h"

namespace qor {
namespace {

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
