// exercise/AnswerValue.h — the values an exercise expects and a student types: yes or no, a
// number, a set of real or complex numbers; how they are read, written, and compared within a
// tolerance.
#pragma once

#include <complex>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

using AnswerNumber = std::complex<double>;

// An answer: oui/non, or numbers. One number is a number; several, or numbers written between
// braces, are a set, matched without order. +infinity and -infinity stand for "infini" (a margin
// without crossing, the static gain of an integrator) and are only ever real.
struct AnswerValue {
    bool yesNo = false;  // an answer oui/non; `numbers` is then empty
    bool yes = false;
    bool set = false;  // written as a set, or a set by nature (poles, zeros)
    std::vector<AnswerNumber> numbers;
};

[[nodiscard]] AnswerValue YesNoValue(bool yes);
[[nodiscard]] AnswerValue NumberValue(double x);
[[nodiscard]] AnswerValue SetValue(std::vector<AnswerNumber> numbers);

// A tolerance as the exercise file writes it: absolute ("0.1", "± 0.1") or relative to each
// expected figure ("2 %", "± 2 %"). `value` is the bound itself, or the percentage.
struct Tolerance {
    double value = 0.0;
    bool relative = false;
};

// Reads a value as a student types it (Windows-1252 text):
// - blanks anywhere are ignored, letters in any case: "oui", "non", "infini" (or "inf"), with
//   an optional sign for infini;
// - a number with a dot or a comma for its decimal point, and an optional exponent: "16.9",
//   "16,9", "-1,5e-3"; a complex number with its imaginary part marked "j" (or "i") after it:
//   "-2+3j", "3j", "-j";
// - several numbers separated by ";", or by a comma that does not stand between two digits
//   (a comma between two digits is a decimal point): "-1, -2+3j, -2-3j", "1,5 ; 2,5"; the whole
//   may stand between braces "{...}"; "{}" and "aucun" are the empty set.
// Returns the reason in French when the text does not read (empty text included), empty on
// success, `value` then replaced.
[[nodiscard]] std::string ReadAnswerValue(std::string_view text, AnswerValue& value);

// Reads a tolerance: a number (dot or comma), optionally after "±" and before "%", blanks
// anywhere. Returns the reason when it does not read or is negative, empty on success.
[[nodiscard]] std::string ReadTolerance(std::string_view text, Tolerance& tolerance);

// True when `answer` lies within the tolerance of `expected`: |answer - expected| <= bound,
// the bound being the absolute value, or percent/100 of |expected| (compared as
// 100·|difference| <= percent·|expected|, without rounding the bound). The boundary belongs to
// the tolerance. An infinite figure matches only the same infinite figure.
[[nodiscard]] bool WithinTolerance(AnswerNumber answer, AnswerNumber expected, const Tolerance& tolerance);

// True when the answer matches the expected value: the same oui/non; or as many numbers, each
// answer paired with a different expected number within the tolerance (a complete matching, so
// that the order of a set does not matter; a double pole is written twice).
[[nodiscard]] bool AnswerMatches(const AnswerValue& answer, const AnswerValue& expected,
                                 const Tolerance& tolerance);

// The value as the teacher reads it, numbers at 7 significant digits: "oui", "16.90196",
// "infini", "-2 + 3j", "{-1, -2 + 3j, -2 - 3j}"; ReadAnswerValue reads it back.
[[nodiscard]] std::string AnswerValueText(const AnswerValue& value);
// "± 0.1", "± 2 %".
[[nodiscard]] std::string ToleranceText(const Tolerance& tolerance);

}  // namespace qor
