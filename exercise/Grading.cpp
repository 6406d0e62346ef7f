// exercise/Grading.cpp — checking answers and grading answer files.
#include "exercise/Grading.h"

#include <cmath>

#include "core/Text.h"

namespace qor {

// Marks one typed answer against its expected value, and from such marks builds the rows of points
// for a batch of answer files; it also lists the expected values as text. GradeAnswerFiles reads
// each file into a sheet, GradeSheet passes its answers one by one to CheckAnswer, and GradesCsv
// writes the rows out. Questions, expected values and answers are paired by index alone, so the
// evaluation must come from the same exercise and hold a value for each question.
AnswerCheck CheckAnswer(const Question& question, const ExpectedValue& expected, std::string_view answer) {
    AnswerCheck check;
    // Tested before the answer is looked at: with nothing to compare to, even a blank answer is
    // marked Unavailable.
    if (!expected.problem.empty()) {
        check.mark = Mark::Unavailable;
        return check;
    }
    // Only spaces and tabs count as blank; the mark then keeps its default, Unanswered.
    if (answer.find_first_not_of(" \t") == std::string_view::npos) return check;
    AnswerValue value;
    if (std::string reason = ReadAnswerValue(answer, value); !reason.empty()) {
        check.mark = Mark::Unreadable;
        check.note = std::move(reason);
        return check;
    }
    const Tolerance tolerance = question.hasTolerance ? question.tolerance : Tolerance{};
    check.mark = AnswerMatches(value, expected.value, tolerance) ? Mark::Right : Mark::Wrong;
    return check;
}

std::string MarkText(Mark mark) {
    switch (mark) {
        case Mark::Right: return "Juste";
        case Mark::Wrong: return "Faux";
        case Mark::Unanswered: return "Sans r\xE9ponse";
        case Mark::Unreadable: return "Illisible";
        case Mark::Unavailable: return "Non v\xE9rifiable";
    }
    return {};
}

std::vector<std::string> ExpectedReport(const Exercise& exercise, const ExerciseEvaluation& evaluation) {
    std::vector<std::string> lines{"Exercice : " + exercise.title};
    for (std::size_t i = 0; i < exercise.questions.size(); ++i) {
        const Question& q = exercise.questions[i];
        const ExpectedValue& v = evaluation.values[i];
        lines.push_back("Question " + FormatInt(static_cast<long long>(i) + 1) + " : " + q.text);
        std::string expected = "  Attendu : ";
        // A value written directly in the file has no function, so the report shows it alone,
        // without the text it was read from.
        if (q.expected.function != nullptr) expected += q.expectedText + (v.problem.empty() ? " = " : " ");
        if (!v.problem.empty()) {
            expected += "non calculable";
        } else {
            expected += AnswerValueText(v.value);
            // The unit is added only to a single finite number; lists, sets, yes/no values and
            // infinities go without.
            const bool single = !v.value.yesNo && !v.value.set && v.value.numbers.size() == 1;
            if (single && q.expected.function != nullptr && !q.expected.function->unit.empty() &&
                std::isfinite(v.value.numbers.front().real())) {
                const std::string_view unit = q.expected.function->unit;
                // The degree sign touches the figure, as in 45\xB0, while other units take a
                // space, as in 12 dB.
                expected += (unit == "\xB0" ? "" : " ") + std::string(unit);
            }
            if (!v.value.yesNo) {
                expected +=
                    q.hasTolerance ? ", tol\xE9rance " + ToleranceText(q.tolerance) : ", r\xE9ponse exacte";
            }
        }
        lines.push_back(expected);
        for (const std::string& hint : q.hints) lines.push_back("  Indice : " + hint);
    }
    return lines;
}

GradeRow GradeSheet(const Exercise& exercise, const ExerciseEvaluation& evaluation,
                    const AnswerSheet& sheet) {
    GradeRow row;
    row.student = sheet.student;
    row.points.reserve(exercise.questions.size());
    for (std::size_t i = 0; i < exercise.questions.size(); ++i) {
        // A sheet shorter than the exercise reads as blank answers for the rest, which score 0.
        const std::string_view answer = i < sheet.answers.size() ? std::string_view(sheet.answers[i]) : "";
        const int point =
            CheckAnswer(exercise.questions[i], evaluation.values[i], answer).mark == Mark::Right ? 1 : 0;
        row.points.push_back(point);
        row.total += point;
    }
    return row;
}

GradeBatch GradeAnswerFiles(const Exercise& exercise, const ExerciseEvaluation& evaluation,
                            const std::vector<std::string>& paths) {
    GradeBatch batch;
    for (const std::string& path : paths) {
        AnswerSheet sheet;
        if (std::string reason = ReadAnswerSheet(path, exercise, sheet); !reason.empty()) {
            // A reason over two lines (a line's number, then why) reads on one.
            for (char& c : reason) {
                if (c == '\n') c = ' ';
            }
            // The literal is split after \xE9 because a hex escape takes in every hex digit that
            // follows, and the c of the next letters is one.
            batch.skipped.push_back(
                "Fichier de r\xE9ponses \xE9"
                "cart\xE9 : " +
                Utf8ToCp1252(path) + " : " + reason);
            // A skipped file adds no row, so rows and paths do not share indices.
            continue;
        }
        batch.rows.push_back(GradeSheet(exercise, evaluation, sheet));
    }
    return batch;
}

namespace {

// Converts to UTF-8 first, then quotes only if needed: A "B", C becomes "A ""B"", C".
std::string CsvField(const std::string& cp1252) {
    std::string text = Cp1252ToUtf8(cp1252);
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

// The header is sized by `questions` but each row by its own points, so the columns line up only
// when both counts agree.
std::string GradesCsv(const GradeBatch& batch, std::size_t questions) {
    std::string csv = "etudiant";
    for (std::size_t i = 1; i <= questions; ++i) csv += ",q" + FormatInt(static_cast<long long>(i));
    csv += ",total\n";
    for (const GradeRow& row : batch.rows) {
        csv += CsvField(row.student);
        for (const int point : row.points) csv += point == 1 ? ",1" : ",0";
        csv += "," + FormatInt(row.total) + "\n";
    }
    return csv;
}

}  // namespace qor
