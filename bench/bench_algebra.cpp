// bench/bench_algebra.cpp — zero-order hold of the tf workloads and the 50 × 50 matrix routines.
#include <benchmark/benchmark.h>

#include <string>

#include "algebra/Transformations.h"
#include "algebra/svd.h"
#include "bench/BenchData.h"
#include "core/Memory.h"

namespace qor {
namespace {

// One conversion per iteration through ApplyTransformation, from a Transfer already built.
void RunZoh(benchmark::State& state, double delay) {
    Transfer source = bench::ReadTransfer("tf" + std::to_string(state.range(0)) + ".txt");
    source.delay = delay;
    for (auto _ : state) {
        // Each pass converts a new copy, so all start from the same source; the copy is part of
        // the time measured.
        Transfer t = source;
        TransferKind kind{ContinuousKind, TransformZeroOrderHold, 0.1};
        if (!ApplyTransformation(t, kind)) {
            state.SkipWithError("zero-order hold refused");
            break;
        }
        benchmark::DoNotOptimize(t);
    }
}

void BM_Zoh(benchmark::State& state) {
    RunZoh(state, 0.0);
}
// The argument is the number in the file name, so each one needs its tf<n>.txt; a file that cannot
// be opened ends the program.
BENCHMARK(BM_Zoh)->Arg(2)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond);

// Same loop as BM_Zoh with a delay of 0.25, so the two results for order 20 can be compared.
void BM_ZohFractionalDelay(benchmark::State& state) {
    RunZoh(state, 0.25);
}
BENCHMARK(BM_ZohFractionalDelay)->Arg(20)->Unit(benchmark::kMicrosecond);

// mat50.txt as an n × n Matrix; release with FreeMatrix(m, 1, n, 1, n).
Matrix ReadMatrix(int n) {
    const auto rows = bench::ReadRows("mat50.txt");
    Matrix m = AllocMatrix(1, n, 1, n);
    for (int i = 1; i <= n; ++i) {
        // The matrix counts from 1 and the rows read from 0. Only the top left n × n part is
        // taken, and at() throws if the file has fewer rows or columns.
        for (int j = 1; j <= n; ++j) m(i, j) = rows.at(i - 1).at(j - 1);
    }
    return m;
}

// Reading and allocating stay outside the loop, so only Exp is timed, writing into the same result
// matrix on each pass.
void BM_Exp(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Matrix a = ReadMatrix(n);
    Matrix e = AllocMatrix(1, n, 1, n);
    for (auto _ : state) {
        Exp(e, a, n, n);
        benchmark::DoNotOptimize(e(1, 1));
    }
    FreeMatrix(e, 1, n, 1, n);
    FreeMatrix(a, 1, n, 1, n);
}
BENCHMARK(BM_Exp)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_Svd(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Matrix a = ReadMatrix(n);
    Matrix u = AllocMatrix(1, n, 1, n);
    Matrix v = AllocMatrix(1, n, 1, n);
    Vector<double> w = AllocVector<double>(1, n);
    for (auto _ : state) {
        SvdCmp(a, u, v, w, n, n);
        benchmark::DoNotOptimize(w[1]);
    }
    // Each release repeats the bounds given at allocation; change both together.
    FreeVector(w, 1, n);
    FreeMatrix(v, 1, n, 1, n);
    FreeMatrix(u, 1, n, 1, n);
    FreeMatrix(a, 1, n, 1, n);
}
BENCHMARK(BM_Svd)->Arg(50)->Unit(benchmark::kMicrosecond);

// The result matrix is reused across passes, so its allocation does not count in the time.
void BM_PseudoInverse(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Matrix a = ReadMatrix(n);
    Matrix r = AllocMatrix(1, n, 1, n);
    for (auto _ : state) {
        PseudoInverse(r, a, n, n);
        benchmark::DoNotOptimize(r(1, 1));
    }
    FreeMatrix(r, 1, n, 1, n);
    FreeMatrix(a, 1, n, 1, n);
}
BENCHMARK(BM_PseudoInverse)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qor
