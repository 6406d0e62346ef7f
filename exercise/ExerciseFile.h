// exercise/ExerciseFile.h — the exercise file (.Qex) a teacher writes and the answer file (.Qrep)
// a student saves beside it: UTF-8 text, one labelled item a line, «LABEL : value».
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "exercise/Exercise.h"

namespace qor {

// Either file is refused beyond this size ("Fichier Trop Volumineux : " and its name).
inline constexpr std::size_t MaxExerciseFileBytes = 1'000'000;
inline constexpr std::size_t MaxQuestions = 200;

// The extensions, without their dot.
inline constexpr std::string_view ExerciseExtension = "Qex";
inline constexpr std::string_view AnswerExtension = "Qrep";

// The exercise file, lines ending in LF or CR LF, UTF-8 (Windows-1252 bytes read as well; a
// leading byte-order mark is skipped). Blank lines and lines beginning with "#" are skipped.
// Every other line is a label in capitals, ":" and a value, blanks around both ignored:
//   TITRE      the title, first of all and once;
//   ENONCE     a line of the statement (may repeat; an empty one separates paragraphs);
//   SCRIPT     a line of the script that builds the exercise's transfers (may repeat);
//   QUESTION   the text of a question, which the lines below complete:
//   ATTENDU    its expected value (ParseExpected), once;
//   TOLERANCE  absolute, or relative when it ends in "%" (ReadTolerance), at most once;
//              without one an answer must be exact;
//   INDICE     a hint shown when the answer is wrong (may repeat).
// ENONCE and SCRIPT come before the first QUESTION. Returns the first problem as
// LineProblem(line, reason), the reason in French; empty on success, `exercise` then replaced.
[[nodiscard]] std::string ParseExercise(std::string_view bytes, Exercise& exercise);

// Reads the file within MaxExerciseFileBytes through ReadFileBounded, then ParseExercise.
// Failures: "Lecture impossible du fichier " + path, "Fichier Trop Volumineux : " + path, or
// the problem of ParseExercise. The path is in the system's encoding.
[[nodiscard]] std::string ReadExerciseFile(const std::string& path, Exercise& exercise);

// What a student answered: texts in Windows-1252, one per question of the exercise, empty when
// not answered.
struct AnswerSheet {
    std::string exercise;  // the exercise's title
    std::string student;
    std::vector<std::string> answers;
};

// The answer file: "EXERCICE : " title, "ETUDIANT : " name, then "REPONSE n : " and the answer
// for every question answered; UTF-8, LF. A line break in a text is written as a blank.
[[nodiscard]] std::string AnswerSheetBytes(const AnswerSheet& sheet);

// Reads an answer file for `exercise` (encodings and lines as for the exercise file). Returns
// the reason in French, empty on success: a line that does not follow the format
// (LineProblem(line, reason)), "r\xE9ponses \xE0 un autre exercice : " + the title it names (or
// "ce n'est pas un fichier de r\xE9ponses" when it names none), a REPONSE to a question the
// exercise does not have, two answers to one question, no ETUDIANT.
[[nodiscard]] std::string ParseAnswerSheet(std::string_view bytes, const Exercise& exercise,
                                           AnswerSheet& sheet);
// Reads the file as ReadExerciseFile does, then ParseAnswerSheet.
[[nodiscard]] std::string ReadAnswerSheet(const std::string& path, const Exercise& exercise,
                                          AnswerSheet& sheet);

// The answer file of a student beside the exercise: FOLDER/NAME_STUDENT.Qrep for
// FOLDER/NAME.Qex, the student's name (Windows-1252) kept to its letters and digits, every other
// run of characters one "_", at most 60 characters ("etudiant" when nothing is left). The path
// is in the system's encoding (UTF-8).
[[nodiscard]] std::string AnswerFilePath(const std::string& exercisePath, std::string_view student);

}  // namespace qor
