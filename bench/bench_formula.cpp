// bench/bench_formula.cpp — scripts, the parser and the analysis of a transfer.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchData.h"
#include "core/List.h"
#include "formula/AnalyseTransfer.h"
#include "formula/Parser.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "formula/U_qor.h"

namespace qor {
namespace {

// Times the default script, the parsing of a long formula and the analysis of a stored transfer.
// Each benchmark prepares its input before the timed loop and releases it afterwards. The script
// and the analysis use the shared transfer table, which must be filled or initialised first, while
// the parser benchmark sets up only its own list of names.
void BM_ExecuteDefaultScript(benchmark::State& state) {
    const std::vector<std::string> script = DefaultScript();
    InitTransferTable();
    for (auto _ : state) {
        state.PauseTiming();
        // Every run starts from a newly initialised table, not from what the last run left; the
        // pause keeps this out of the time.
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
        // The list is new on each pass, so its release is timed along with the parsing.
        ListFree(instructions);
    }
    ListFree(names);
}
BENCHMARK(BM_ParseLongFormula);

// The whole analysis of the order-20 workload transfer, stored as G20: roots, crossings, step.
void BM_AnalyseTransfer(benchmark::State& state) {
    bench::StoreBenchTransfers();
    // The argument must be 1, 2, 10 or 20, the names StoreBenchTransfers puts in the table.
    const std::string name = "G" + std::to_string(state.range(0));
    for (auto _ : state) {
        const AnalysisOutcome outcome = AnalyseTransfer(name);
        if (!outcome.message.empty()) {
            state.SkipWithError("analysis refused");
            break;
        }
        benchmark::DoNotOptimize(outcome.lines.data());
    }
    ReleaseTransferTable();
}
BENCHMARK(BM_AnalyseTransfer)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor
