// exercise/Grading.h — an answer checked against its expected value, and answer files graded in
// batch into a table of points.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exercise/ExerciseFile.h"
#include "exercise/ExpectedValues.h"

namespace qor {

enum class Mark {
    Right,
    Wrong,
    Unanswered,   // nothing typed
    Unreadable,   // not a value (ReadAnswerValue refused it): counted wrong
    Unavailable,  // the expected value could not be computed (a problem of the exercise)
};

struct AnswerCheck {
    Mark mark = Mark::Unanswered;
    std::string note;  // why an answer is unreadable, Windows-1252; empty otherwise
};

// The answer (Windows-1252, as typed) against the question's expected value, within its
// tolerance (an exact answer without one).
[[nodiscard]] AnswerCheck CheckAnswer(const Question& question, const ExpectedValue& expected,
                                      std::string_view answer);

// "Juste", "Faux", "Sans r\xE9ponse", "Illisible", "Non v\xE9rifiable".
[[nodiscard]] std::string MarkText(Mark mark);

// What `qor-cli exercise check` prints, one item a line (Windows-1252): "Exercice : " and the
// title, then for each question "Question n : " and its text, "  Attendu : " and the expected
// value with its unit and tolerance (after the function that computes it, "marge_gain(C*G) =
// 16.90196 dB, tol\xE9rance \xB1 0.1"; "r\xE9ponse exacte" without a tolerance; "non
// calculable" when it has a problem), its hints "  Indice : ...". The problems are not in it.
[[nodiscard]] std::vector<std::string> ExpectedReport(const Exercise& exercise,
                                                      const ExerciseEvaluation& evaluation);

// One student's points: 1 per right answer, 0 otherwise.
struct GradeRow {
    std::string student;  // Windows-1252
    std::vector<int> points;
    int total = 0;
};

[[nodiscard]] GradeRow GradeSheet(const Exercise& exercise, const ExerciseEvaluation& evaluation,
                                  const AnswerSheet& sheet);

struct GradeBatch {
    std::vector<GradeRow> rows;  // in the order of the files
    // The files left out, each "Fichier de r\xE9ponses \xE9" "cart\xE9 : " + path + " : " + reason
    // (Windows-1252): unreadable, too large, not an answer file, another exercise's.
    std::vector<std::string> skipped;
};

// Reads and grades every file in turn; a file that cannot be graded is reported and skipped.
[[nodiscard]] GradeBatch GradeAnswerFiles(const Exercise& exercise, const ExerciseEvaluation& evaluation,
                                          const std::vector<std::string>& paths);

// The table as CSV, UTF-8: the header "etudiant,q1,...,qN,total", then one row per student; a
// name holding a comma, a quote or a line break is quoted (quotes doubled).
[[nodiscard]] std::string GradesCsv(const GradeBatch& batch, std::size_t questions);

}  // namespace qor
