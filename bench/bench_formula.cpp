// bench/bench_formula.cpp — scripts and the parser.
#include <benchmark/benchmark.h>

#include "bench/BenchData.h"
#include "core/List.h"
#include "formula/Parser.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "formula/U_qor.h"

namespace qor {
namespace {

void BM_ExecuteDefaultScript(benchmark::State& state) {
    const std::vector<std::string> script = DefaultScript();
    InitTransferTable();
    for (auto _ : state) {
        state.PauseTiming();
        InitTransferTable();
        state.ResumeTiming();
        benchmark::DoNotOptimize(ExecuteScript(script));
    }
    ReleaseTransferTable();
}
BENCHMARK(BM_ExecuteDefaultScript);

void BM_ParseLongFormula(benchmark::State& state) {
    const std::string formula = bench::LongFormula();
    NameList names;
    for (const char* name : {"P", "Z", "W", "PI"}) ListAppend(names, std::string(name));
    for (auto _ : state) {
        InstructionList instructions;
        benchmark::DoNotOptimize(ParseFormula(formula, names, instructions, 255));
        ListFree(instructions);
    }
    ListFree(names);
}
BENCHMARK(BM_ParseLongFormula);

}  // namespace
}  // namespace qor
