// bench/bench_tools.cpp — the sampled loop's simulation and the comparison of the discretisations.
#include <benchmark/benchmark.h>

#include "bench/BenchData.h"
#include "responses/DiscretisationComparison.h"
#include "responses/SampledLoop.h"

namespace qor {
namespace {

using bench::Require;

Transfer Make(std::initializer_list<double> num, std::initializer_list<double> den, double delay = 0.0) {
    Transfer t;
    int i = 0;
    for (const double c : num) t.numerator.coeff[static_cast<std::size_t>(i++)] = c;
    t.numerator.degree = static_cast<std::int16_t>(num.size() - 1);
    i = 0;
    for (const double c : den) t.denominator.coeff[static_cast<std::size_t>(i++)] = c;
    t.denominator.degree = static_cast<std::int16_t>(den.size() - 1);
    t.delay = delay;
    return t;
}

// 200 periods of the loop of the course, 1/(p(p+1)) under C = 1 with T = 1 s: the trace, the
// stability of the hold equivalent and both sets of step figures.
void BM_SampledLoop(benchmark::State& state) {
    const Transfer plant = Make({1}, {0, 1, 1});
    const Transfer controller = Make({1}, {1});
    for (auto _ : state) {
        SampledLoop loop;
        Require(SimulateSampledLoop(plant, controller, 1.0, 200.0, loop).empty(), "the sampled loop");
        benchmark::DoNotOptimize(loop.continuousStep.peakValue);
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_SampledLoop)->Unit(benchmark::kMicrosecond);

// A harder loop over 200 periods: a fourth-order plant with a delay of 2.3 periods under a
// second-order controller.
void BM_SampledLoopDelayed(benchmark::State& state) {
    const Transfer plant = Make({2}, {1, 4, 6, 4, 1}, 0.23);
    const Transfer controller = Make({0.6, -0.9, 0.35}, {1, -1.2, 0.2});
    for (auto _ : state) {
        SampledLoop loop;
        Require(SimulateSampledLoop(plant, controller, 0.1, 20.0, loop).empty(), "the delayed sampled loop");
        benchmark::DoNotOptimize(loop.samples.back());
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_SampledLoopDelayed)->Unit(benchmark::kMicrosecond);

// The eight methods on a lightly damped second order: coefficients, poles, 400 Bode points and
// the step responses of each.
void BM_CompareDiscretisations(benchmark::State& state) {
    const Transfer t = Make({1}, {1, 0.4, 1});
    std::vector<std::int32_t> codes;
    for (const ComparedMethod& m : ComparedMethods) codes.push_back(m.code);
    for (auto _ : state) {
        DiscretisationComparison c;
        Require(CompareDiscretisations(t, 0.5, codes, std::nullopt, c).empty(), "the comparison");
        benchmark::DoNotOptimize(c.methods.back().gain.back());
    }
}
BENCHMARK(BM_CompareDiscretisations)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qor
