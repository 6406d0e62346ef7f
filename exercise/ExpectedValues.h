// exercise/ExpectedValues.h — what an expected value may be computed with: the table of functions
// over the analysis of a transfer (margins, crossover pulsations, poles and zeros, stability,
// static gain, class, step figures, critical gain) and the coefficients of a converted transfer;
// and the evaluation of every expected value of an exercise by the engine.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exercise/Exercise.h"

namespace qor {

class ExpectedContext;  // the transfers of one evaluation, and the analyses already made

// Computes one call in the exercise's table. Returns the reason in French when the value cannot
// be computed, empty on success, `value` then set.
using ExpectedEvaluator = std::string (*)(const ExpectedExpression& call, ExpectedContext& context,
                                          AnswerValue& value);
// Checks the arguments after the transfer when the file is read; the reason, or empty.
using ArgumentCheck = std::string (*)(const std::vector<std::string>& more);

// One function of ATTENDU. Every function's first argument is a transfer: a formula over the
// exercise's transfers, or «convertir(formula, method, period)».
struct ExpectedFunction {
    std::string_view name;       // lower case; any case reads
    std::string_view arguments;  // the signature shown to the teacher: "(F)", "(F, num|den, i)"
    int moreArguments = 0;       // arguments after the transfer
    std::string_view unit;       // of the figure, Windows-1252: "dB", "\xB0", "s", "rad/s", "%", ""
    std::string_view meaning;    // one line in French, Windows-1252
    ExpectedEvaluator evaluate = nullptr;
    ArgumentCheck check = nullptr;
};

// Every function, in the order the documentation lists them. A function whose computation is not
// in the engine yet refuses with "fonction non disponible : " and its name.
[[nodiscard]] std::span<const ExpectedFunction> ExpectedFunctions();
// The function of that name (any case), null when there is none.
[[nodiscard]] const ExpectedFunction* FindExpectedFunction(std::string_view name);

// The conversion methods of convertir, by the names it takes ("bilineaire", "tustin", "delta",
// "zoh" or "bloqueur"): the transformation code, 0 for another name.
[[nodiscard]] std::int32_t ConversionMethod(std::string_view name);

// Reads ATTENDU (Windows-1252): a value (ReadAnswerValue) or «function(arguments)», the function
// of the table with as many arguments, separated by commas (the decimal point of a number
// argument is a dot). Returns the reason in French, empty on success, `expression` then replaced.
[[nodiscard]] std::string ParseExpected(std::string_view text, ExpectedExpression& expression);

// The value of one question, or why it has none: "Erreur Ligne n " + the line of its ATTENDU,
// then the reason on a second line.
struct ExpectedValue {
    std::string problem;
    AnswerValue value;
};

struct ExerciseEvaluation {
    // The exercise's script failed: "Erreur Ligne n " + the line of the failing SCRIPT, then the
    // reason (or the line's diagnostic); no value was computed and every question carries it.
    std::string scriptProblem;
    std::vector<ExpectedValue> values;  // one per question
    [[nodiscard]] bool HasProblems() const;
};

// Runs the exercise's script into a table of its own (the table in use, and the compilation
// state, are given back as they were), then computes every expected value: a value written in
// the file as it is, a function through AnalyseTransfer (each transfer analysed once) or the
// conversion of ApplyTransformation. Nothing is shown.
[[nodiscard]] ExerciseEvaluation EvaluateExercise(const Exercise& exercise);

}  // namespace qor
