// bench/bench_place.cpp — the pole placement solver on its fixed degree-50 design.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "algebra/PolePlacement.h"
#include "bench/BenchData.h"

namespace qor {
namespace {

using bench::ToPolynomial;

// The argument is the size of the solved system, deg DBF.
void BM_PlacePoles(benchmark::State& state) {
    const auto design = bench::ReadPolynomials("place50.txt");
    const Polynomial a = ToPolynomial(design.at("A"));
    const Polynomial b = ToPolynomial(design.at("B"));
    const Polynomial rf = ToPolynomial(design.at("RF"));
    const Polynomial sf = ToPolynomial(design.at("SF"));
    const Polynomial dbf = ToPolynomial(design.at("DBF"));
    if (dbf.degree != state.range(0)) {
        state.SkipWithError("place50.txt does not give a system of the stated size");
        return;
    }
    Polynomial r, s;
    for (auto _ : state) {
        const bool placed = PlacePoles(r, s, a, b, rf, sf, dbf);
        benchmark::DoNotOptimize(placed);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(s);
        if (!placed) {
            state.SkipWithError("PlacePoles refused the design");
            break;
        }
    }
}
BENCHMARK(BM_PlacePoles)->Arg(50);

}  // namespace
}  // namespace qor
