// bench/bench_exercise.cpp — exercises: the expected values of a five-question exercise, and the
// grading of answer files one by one (1,000 of them must take less than a second in all).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchData.h"
#include "exercise/Grading.h"
#include "formula/TransferTable.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

// The five questions of docs/exercises.md: margins, closed-loop poles, overshoot, stability.
constexpr const char* Marges =
    "TITRE : Marges d'une boucle\n"
    "SCRIPT : G=10/(p*(p+2)*(p+5))\n"
    "SCRIPT : C=1\n"
    "QUESTION : Marge de gain\nATTENDU : marge_gain(C*G)\nTOLERANCE : 0.1\n"
    "QUESTION : Marge de phase\nATTENDU : marge_phase(C*G)\nTOLERANCE : 2 %\n"
    "QUESTION : P\xC3\xB4les\nATTENDU : poles(BF(C*G))\nTOLERANCE : 0.01\n"
    "QUESTION : D\xC3\xA9passement\nATTENDU : depassement(BF(C*G))\nTOLERANCE : 0.5\n"
    "QUESTION : Stable\nATTENDU : stable(BF(10*C*G))\n";

Exercise ReadMarges() {
    Exercise exercise;
    bench::Require(ParseExercise(Marges, exercise).empty(), "the exercise does not read");
    return exercise;
}

void BM_EvaluateExercise(benchmark::State& state) {
    InitTransferTable();
    const Exercise exercise = ReadMarges();
    for (auto _ : state) {
        const ExerciseEvaluation evaluation = EvaluateExercise(exercise);
        if (evaluation.HasProblems()) {
            state.SkipWithError("an expected value was refused");
            break;
        }
        benchmark::DoNotOptimize(evaluation.values.data());
    }
    ReleaseTransferTable();
}
BENCHMARK(BM_EvaluateExercise)->Unit(benchmark::kMillisecond);

// One answer file read, parsed and graded per iteration, over a folder of range(0) files whose
// answers vary from student to student.
void BM_GradeExercise(benchmark::State& state) {
    InitTransferTable();
    const Exercise exercise = ReadMarges();
    const ExerciseEvaluation evaluation = EvaluateExercise(exercise);
    const fs::path folder = fs::temp_directory_path() / "qor-bench-grade";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<std::string> paths;
    const auto files = static_cast<int>(state.range(0));
    for (int i = 0; i < files; ++i) {
        const std::string n = std::to_string(i);
        paths.push_back((folder / ("marges_" + n + ".Qrep")).string());
        std::ofstream(paths.back(), std::ios::binary)
            << "EXERCICE : Marges d'une boucle\nETUDIANT : Etudiant " << n << "\nREPONSE 1 : 16," << i % 10
            << "\nREPONSE 2 : 55\nREPONSE 3 : -5.52, -0.74+1.12j, -0.74-1." << i % 10 << "j\nREPONSE 4 : 1"
            << i % 3 << "\nREPONSE 5 : " << (i % 2 == 0 ? "non" : "oui") << "\n";
    }
    std::size_t next = 0;
    int total = 0;
    for (auto _ : state) {
        const GradeBatch batch = GradeAnswerFiles(exercise, evaluation, {paths[next]});
        next = (next + 1) % paths.size();
        if (batch.rows.size() != 1) {
            state.SkipWithError("an answer file was skipped");
            break;
        }
        total += batch.rows.front().total;
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations());
    fs::remove_all(folder);
    ReleaseTransferTable();
}
BENCHMARK(BM_GradeExercise)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qor
