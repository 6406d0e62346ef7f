// app/ExerciseWindow.cpp — the exercise window's state and commands.
#include "app/ExerciseWindow.h"

#include <filesystem>

#include "core/Files.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "formula/Script.h"

namespace qor {
namespace {

// Holds one opened exercise, its computed expected values and the texts shown for it, and runs the
// window's commands on them. Open fills the exercise, evaluation and view together; Verify and the
// view's questions then pair question i with evaluation value i, so the three must stay in step.
// SaveAnswers needs an opened exercise and writes the typed answers without marking them.
// LoadTransfers runs the script lines that Open copied into the view.
std::string AnswerForm(const ExpectedValue& expected) {
    if (!expected.problem.empty()) return {};
    if (expected.value.yesNo) return "oui ou non";
    if (expected.value.set)
        return "des valeurs s\xE9par\xE9"
               "es par des virgules : -1, -2+3j, -2-3j";
    return "un nombre : 16,9 ou 16.9";
}

// Puts a problem of several lines on a single line, so that the message in Open keeps two lines:
// the question numbers, then the first problem.
std::string Flattened(std::string text) {
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    return text;
}

// Strips spaces and tabs at both ends only. For "  Ana " first is 2 and the last kept position 4,
// so 4 - 2 + 1 = 3 characters remain; a text of blanks gives an empty string.
std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

}  // namespace

ExerciseOpening ExerciseWindow::Open(const std::string& path) {
    Exercise exercise;
    // Reading goes into a local exercise, so a failure returns before any member has changed.
    if (std::string message = ReadExerciseFile(path, exercise); !message.empty()) {
        ShowError(message);
        return {false, message};
    }
    m_path = path;
    m_exercise = std::move(exercise);
    m_evaluation = EvaluateExercise(m_exercise);
    // The view is built anew with empty script and question lists; the loops below append to them,
    // and a second opening would otherwise keep the former exercise's lines.
    m_view = ExerciseView{m_exercise.title, m_exercise.statement, {}, {}};
    for (const ScriptLine& line : m_exercise.script) m_view.script.push_back(line.text);
    std::string unavailable;
    std::string firstProblem;
    for (std::size_t i = 0; i < m_exercise.questions.size(); ++i) {
        const std::string number = FormatInt(static_cast<long long>(i) + 1);
        m_view.questions.push_back(ExerciseQuestionView{number + ". " + m_exercise.questions[i].text,
                                                        AnswerForm(m_evaluation.values[i])});
        const std::string& problem = m_evaluation.values[i].problem;
        if (problem.empty()) continue;
        // The separator is added only once a number is present: problems in questions 2 and 5 give
        // "2, 5". Only the first problem's text is kept.
        unavailable += (unavailable.empty() ? "" : ", ") + number;
        if (firstProblem.empty()) firstProblem = problem;
    }
    if (unavailable.empty()) return {true, {}};
    std::string message = "Questions non v\xE9rifiables : " + unavailable + "\n" + Flattened(firstProblem);
    ShowError(message);
    // The exercise counts as opened although a message was shown; callers must test the opened
    // flag, not whether the message is empty.
    return {true, message};
}

std::string ExerciseWindow::Caption() const {
    return "Exercice : " + m_view.title;
}

std::vector<QuestionMark> ExerciseWindow::Verify(const std::vector<std::string>& answers) const {
    std::vector<QuestionMark> marks;
    for (std::size_t i = 0; i < m_exercise.questions.size(); ++i) {
        const Question& q = m_exercise.questions[i];
        // Answers may be fewer than the questions: a missing one is passed as an empty text.
        // Answers beyond the last question are ignored.
        const AnswerCheck check =
            CheckAnswer(q, m_evaluation.values[i], i < answers.size() ? answers[i] : "");
        QuestionMark mark{check.mark, MarkText(check.mark), {}};
        if (!check.note.empty()) mark.text += " : " + check.note;
        // Unanswered or unverifiable questions get no hint, so hints appear only after an attempt
        // that was wrong or could not be read.
        if ((check.mark == Mark::Wrong || check.mark == Mark::Unreadable) && !q.hints.empty()) {
            mark.hint = "Indice :";
            for (const std::string& hint : q.hints) mark.hint += " " + hint;
        }
        marks.push_back(std::move(mark));
    }
    return marks;
}

std::string ExerciseWindow::SaveAnswers(std::string_view student, const std::vector<std::string>& answers) {
    std::string message;
    const std::string name = Trimmed(student);
    // The missing exercise is tested before the name, so with both absent only "Aucun exercice
    // ouvert" is shown.
    if (!IsOpen()) {
        message = "Aucun exercice ouvert";
    } else if (name.empty()) {
        message = "Tapez votre nom avant d'enregistrer vos r\xE9ponses";
    } else {
        // The name is kept before the file is written, so it survives a failed write; the saved
        // path changes only after a successful one.
        m_student = name;
        AnswerSheet sheet{m_exercise.title, name, answers};
        // Gives the sheet exactly one entry per question: with three questions and two answers the
        // third becomes empty, and surplus answers are dropped.
        sheet.answers.resize(m_exercise.questions.size());
        const std::string path = AnswerFilePath(m_path, name);
        if (std::string failure = ReplaceFileBytes(path, AnswerSheetBytes(sheet)); !failure.empty()) {
            message = failure + "\n" + Utf8ToCp1252(path);
        } else {
            m_savedPath = path;
            ShowInfo(
                "R\xE9ponses enregistr\xE9"
                "es dans " +
                Utf8ToCp1252(std::filesystem::path(path).filename().string()));
            return {};
        }
    }
    ShowError(message);
    return message;
}

std::string ExerciseWindow::LoadTransfers() const {
    return OKSaisieClick(m_view.script);
}

FileDialogRequest ExerciseWindow::OpenRequest() const {
    const std::string folder = m_path.empty() ? gConfigFiles.defaultDirectory : FolderOf(m_path);
    return FileDialogRequest{"Ouvrir un exercice", folder, "", "Exercices QOR (*.Qex)",
                             std::string(ExerciseExtension)};
}

}  // namespace qor
