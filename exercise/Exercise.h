// exercise/Exercise.h — an exercise as its file describes it: title, statement, the script that
// builds its transfers, and questions with their expected values and tolerances.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exercise/AnswerValue.h"

namespace qor {

struct ExpectedFunction;  // exercise/ExpectedValues.h

// What is done to a transfer before its figures are read: the unity-feedback loop closed
// around it, N/(N + D), or its conversion as the conversion dialog would make it.
struct TransferStep {
    bool closeLoop = false;           // BF(...); otherwise convertir(..., method, period)
    std::int32_t transformation = 0;  // a Transform... code
    double period = 0.0;              // s
    friend bool operator==(const TransferStep&, const TransferStep&) = default;
};

// A transfer an expected value is computed from: a formula of the formula language over the
// exercise's transfers, then the steps in order (innermost first): «BF(F)», «convertir(F,
// method, period)», nested at will.
struct TransferArgument {
    std::string formula;  // Windows-1252, as written
    std::vector<TransferStep> steps;
    friend bool operator==(const TransferArgument&, const TransferArgument&) = default;
};

// ATTENDU: a value written by the teacher (`function` null), or a function of the table with
// its transfer and its further arguments as written.
struct ExpectedExpression {
    AnswerValue literal;
    const ExpectedFunction* function = nullptr;
    TransferArgument transfer;
    std::vector<std::string> more;
};

struct Question {
    int line = 0;  // the 1-based line of QUESTION in the file
    std::string text;
    int expectedLine = 0;  // the line of ATTENDU
    std::string expectedText;
    ExpectedExpression expected;
    bool hasTolerance = false;  // without one an answer must be exact
    Tolerance tolerance;
    std::vector<std::string> hints;  // INDICE lines, in order
};

struct ScriptLine {
    int line = 0;  // in the file
    std::string text;
};

// Texts in Windows-1252.
struct Exercise {
    std::string title;
    std::vector<std::string> statement;
    std::vector<ScriptLine> script;
    std::vector<Question> questions;
};

// A problem at a line of a file, as a failed script line says it: "Erreur Ligne n " + line, then
// the reason on a second line.
[[nodiscard]] std::string LineProblem(int line, const std::string& reason);

}  // namespace qor
