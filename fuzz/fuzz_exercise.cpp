// Fuzz target: an exercise file and an answer file of arbitrary bytes either read or give a
// reason; a file that reads has questions with expected values, whose evaluation never reaches
// FatalError and gives the table back as it was; an answer that reads is shown as a text that
// reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/List.h"
#include "exercise/Grading.h"
#include "formula/TransferTable.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Evaluating analyses every question's transfer: a few of them keep each input quick.
constexpr std::size_t MaxEvaluatedQuestions = 8;

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor;
    fuzz::InstallSink();
    InitTransferTable();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    Exercise exercise;
    const std::string problem = ParseExercise(bytes, exercise);
    if (problem.empty()) {
        Require(!exercise.questions.empty() && exercise.questions.size() <= MaxQuestions);
        for (const Question& q : exercise.questions)
            Require(!q.expectedText.empty() && q.expectedLine > q.line);
        if (exercise.questions.size() <= MaxEvaluatedQuestions) {
            const ExerciseEvaluation evaluation = EvaluateExercise(exercise);
            Require(evaluation.values.size() == exercise.questions.size());
            Require(gTable.Count == 0 && ListCount(gTable.Names) == 0);
            AnswerSheet sheet;
            if (ParseAnswerSheet(bytes, exercise, sheet).empty()) {
                Require(GradeSheet(exercise, evaluation, sheet).total <=
                        static_cast<int>(exercise.questions.size()));
            }
        }
    } else {
        Require(problem.rfind("Erreur Ligne n ", 0) == 0);
    }

    // Every line as an answer.
    std::size_t start = 0;
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        AnswerValue value;
        if (ReadAnswerValue(bytes.substr(start, end - start), value).empty()) {
            const std::string shown = AnswerValueText(value);
            AnswerValue back;
            Require(ReadAnswerValue(shown, back).empty() && AnswerValueText(back) == shown);
        }
        start = end + 1;
    }
    ReleaseTransferTable();
    return 0;
}
