// app/ExerciseWindow.h — the exercise window without its widgets: the exercise it shows, the
// marks of "V\xE9rifier", the saving of "Enregistrer mes r\xE9ponses" and the loading of the
// exercise's transfers into the table, which the student keeps working with meanwhile.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/FileCommands.h"
#include "exercise/Grading.h"

namespace qor {

// What the window shows of one question; never its expected value.
struct ExerciseQuestionView {
    std::string caption;     // "1. " and the question's text
    std::string answerForm;  // what to type: "oui ou non", "un nombre ...", "des valeurs ..."
};

// Texts in Windows-1252.
struct ExerciseView {
    std::string title;
    std::vector<std::string> statement;
    std::vector<std::string> script;  // the exercise's script lines, as "Charger les transferts" runs them
    std::vector<ExerciseQuestionView> questions;
};

// The mark of one answer after "V\xE9rifier": MarkText (with the reason of an unreadable answer),
// and for a wrong or unreadable answer the question's hints, "Indice : " and the hints (empty
// when the teacher wrote none).
struct QuestionMark {
    Mark mark = Mark::Unanswered;
    std::string text;
    std::string hint;
};

struct ExerciseOpening {
    bool opened = false;  // the window now shows the file's exercise
    std::string message;  // the message shown, empty when none
};

class ExerciseWindow {
public:
    // "Ouvrir un exercice" once the dialog gave `path` (the system's encoding): reads the file and
    // computes its expected values. A file that does not read shows its problem (ReadExerciseFile)
    // and the window keeps the exercise it had. Questions whose expected value cannot be computed
    // are opened all the same, marked "Non v\xE9rifiable", and one message says which ("Questions
    // non v\xE9rifiables : 2, 5", then the first problem).
    ExerciseOpening Open(const std::string& path);

    [[nodiscard]] bool IsOpen() const { return !m_path.empty(); }
    [[nodiscard]] const ExerciseView& View() const { return m_view; }
    // The window title: "Exercice : " and the title.
    [[nodiscard]] std::string Caption() const;

    // "V\xE9rifier": one mark per question for the answers typed (one per question, as typed;
    // missing ones count as not answered). Shows nothing.
    [[nodiscard]] std::vector<QuestionMark> Verify(const std::vector<std::string>& answers) const;

    // "Enregistrer mes r\xE9ponses": the answers of `student` saved beside the exercise
    // (AnswerFilePath) through ReplaceFileBytes, then "R\xE9ponses enregistr\xE9" "es dans " and
    // the file's name shown as information. Refusals, shown: "Tapez votre nom avant
    // d'enregistrer vos r\xE9ponses" (a name of blanks only), "Aucun exercice ouvert", the
    // replacement's failure with the file's path on a second line. The name is kept for the
    // exercises opened next. Returns the message shown as an error, empty on success.
    std::string SaveAnswers(std::string_view student, const std::vector<std::string>& answers);
    // The name the last save used, empty before the first.
    [[nodiscard]] const std::string& Student() const { return m_student; }
    // The file the last save wrote (the system's encoding), empty before the first.
    [[nodiscard]] const std::string& SavedPath() const { return m_savedPath; }

    // "Charger les transferts de l'exercice": the exercise's script run into the table as the
    // entry panel's "Executer les instructions" runs its memo (OKSaisieClick, which shows a
    // failure). Returns its message, empty on success. The caller refreshes the inspector.
    std::string LoadTransfers() const;

    // The dialog of "Ouvrir un exercice": the folder of the last exercise (else the one the
    // configuration dialogs open), exercise files only.
    [[nodiscard]] FileDialogRequest OpenRequest() const;

private:
    std::string m_path;
    Exercise m_exercise;
    ExerciseEvaluation m_evaluation;
    ExerciseView m_view;
    std::string m_student;
    std::string m_savedPath;
};

}  // namespace qor
