// exercise/AnswerValue.cpp — reading, writing and matching answers.
#include "exercise/AnswerValue.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Text.h"

namespace qor {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
// Answers and tolerances are both shown with this many significant digits, whatever RealDigits
// holds.
constexpr int ShownDigits = 7;
constexpr char PlusMinus = '\xB1';  // "±" in Windows-1252

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\xA0';  // the non-breaking space a French keyboard types
}

std::string WithoutBlanks(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (!IsBlank(c)) out += c;
    }
    return out;
}

// Only A to Z change, which is enough for the keywords and for the e, i and j of numbers.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// A real written with a dot or a comma, blanks already removed, with a digit before any exponent
// (ReadReal alone would take "." or "e5" for 0).
bool ReadDecimal(std::string_view text, double& value) {
    // Only the part before the exponent is searched for a digit, so "e5" is refused although it
    // contains one.
    const std::string_view mantissa = text.substr(0, text.find_first_of("eE"));
    if (std::none_of(mantissa.begin(), mantissa.end(), IsDigit)) return false;
    std::string dotted(text);
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    return ReadReal(dotted, value);
}

// One number of an answer, blanks removed and lower-cased: a real, infini, or a complex number
// whose imaginary part ends in j (or i).
bool ReadNumber(const std::string& item, AnswerNumber& z) {
    // The words for infinity must be tested first, since "infini" ends in i and would otherwise be
    // taken for an imaginary number.
    if (item == "infini" || item == "+infini" || item == "inf" || item == "+inf") {
        z = Infinity;
        return true;
    }
    if (item == "-infini" || item == "-inf") {
        z = -Infinity;
        return true;
    }
    if (item.empty()) return false;
    const char last = item.back();
    if (last != 'j' && last != 'i') {
        double x = 0.0;
        if (!ReadDecimal(item, x)) return false;
        z = x;
        return true;
    }
    const std::string_view body(item.data(), item.size() - 1);
    // The imaginary part begins at the last sign that is not the first character or the sign of
    // an exponent.
    std::size_t split = std::string_view::npos;
    // The scan runs backwards and stops before index 0. In "1-2j" it splits at the minus into "1"
    // and "-2"; in "2e-3j" the minus follows an e, so there is no split and the whole is
    // imaginary.
    for (std::size_t i = body.size(); i-- > 1;) {
        if ((body[i] == '+' || body[i] == '-') && body[i - 1] != 'e') {
            split = i;
            break;
        }
    }
    const std::string_view realText =
        split == std::string_view::npos ? std::string_view{} : body.substr(0, split);
    const std::string_view imagText = split == std::string_view::npos ? body : body.substr(split);
    double re = 0.0;
    double im = 0.0;
    if (!realText.empty() && !ReadDecimal(realText, re)) return false;
    // A bare unit has no digits to read: "j" and "1+j" have imaginary part 1, and "-j" has -1.
    if (imagText.empty() || imagText == "+") {
        im = 1.0;
    } else if (imagText == "-") {
        im = -1.0;
    } else if (!ReadDecimal(imagText, im)) {
        return false;
    }
    z = AnswerNumber(re, im);
    return true;
}

// The items of a list: split at ";" and at a comma that does not stand between two digits.
std::vector<std::string> SplitItems(std::string_view text) {
    std::vector<std::string> items;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Blanks must still be in the text here, since they decide the meaning: "1,5" is the
        // single number 1.5, while "1, 5" is two items.
        const bool decimalComma =
            c == ',' && i > 0 && i + 1 < text.size() && IsDigit(text[i - 1]) && IsDigit(text[i + 1]);
        if (c == ';' || (c == ',' && !decimalComma)) {
            items.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last item is added even when empty, so "1;" gives two items and ReadAnswerValue can
    // report the missing value.
    items.push_back(current);
    return items;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Infinity is written as a word that ReadNumber accepts, in place of FormatReal's "INF".
std::string NumberText(double x) {
    if (std::isinf(x)) return x > 0.0 ? "infini" : "-infini";
    return FormatRealDigits(ShownDigits, x);
}

std::string ComplexText(AnswerNumber z) {
    if (z.imag() == 0.0) return NumberText(z.real());
    // The sign is written separately, so the figure itself is taken without it: 3-2j shows as "3 -
    // 2j", and -2j alone as "-2j".
    const std::string imag = NumberText(std::fabs(z.imag())) + "j";
    if (z.real() == 0.0) return (z.imag() < 0.0 ? "-" : "") + imag;
    return NumberText(z.real()) + (z.imag() < 0.0 ? " - " : " + ") + imag;
}

// Kuhn's augmenting paths: whether answer i can take an expected number, moving the earlier
// pairings along.
bool Augment(std::size_t i, const std::vector<std::vector<bool>>& fits, std::vector<bool>& seen,
             std::vector<std::size_t>& owner) {
    for (std::size_t j = 0; j < owner.size(); ++j) {
        // The seen marks last for one search, so each expected number is tried once and the
        // recursion must end.
        if (!fits[i][j] || seen[j]) continue;
        seen[j] = true;
        // An owner equal to owner.size() means the number is free. Otherwise its present owner is
        // asked to move to another one, and only if it can does answer i take its place.
        if (owner[j] == owner.size() || Augment(owner[j], fits, seen, owner)) {
            owner[j] = i;
            return true;
        }
    }
    return false;
}

}  // namespace

AnswerValue YesNoValue(bool yes) {
    AnswerValue v;
    v.yesNo = true;
    v.yes = yes;
    return v;
}

AnswerValue NumberValue(double x) {
    AnswerValue v;
    v.numbers.emplace_back(x);
    return v;
}

AnswerValue SetValue(std::vector<AnswerNumber> numbers) {
    AnswerValue v;
    // The mark is set whatever the count, so a set of one number or none still prints with braces.
    v.set = true;
    v.numbers = std::move(numbers);
    return v;
}

std::string ReadAnswerValue(std::string_view text, AnswerValue& value) {
    std::string_view body = Trimmed(text);
    if (body.empty()) return "r\xE9ponse vide";
    // Blanks are removed before the comparison, so "{ }" is recognised as the empty set here and
    // does not reach the item loop as a missing value.
    const std::string word = Lower(WithoutBlanks(body));
    if (word == "oui" || word == "non") {
        value = YesNoValue(word == "oui");
        return {};
    }
    if (word == "aucun" || word == "{}") {
        value = SetValue({});
        return {};
    }
    bool braces = false;
    if (body.front() == '{') {
        // A lone "{" also fails this test, so the text has at least two characters when size() - 2
        // is computed.
        if (body.back() != '}') return "accolade \xAB { \xBB sans \xAB } \xBB";
        body = body.substr(1, body.size() - 2);
        braces = true;
    }
    AnswerValue read;
    for (const std::string& item : SplitItems(body)) {
        const std::string number = Lower(WithoutBlanks(item));
        AnswerNumber z;
        if (number.empty()) return "valeur manquante entre deux s\xE9parateurs";
        if (!ReadNumber(number, z)) return "nombre illisible : " + std::string(Trimmed(item));
        read.numbers.push_back(z);
    }
    // Braces keep "{3}" a set, while "3" is a single number; several values form a set even
    // without braces.
    read.set = braces || read.numbers.size() > 1;
    // The caller's value is assigned only once every item has been read, so an error leaves it
    // unchanged. An empty returned text means success.
    value = std::move(read);
    return {};
}

std::string ReadTolerance(std::string_view text, Tolerance& tolerance) {
    std::string body = WithoutBlanks(text);
    // The sign is optional, so the form written by ToleranceText, such as "± 2 %", can be read
    // back.
    if (!body.empty() && body.front() == PlusMinus) body.erase(0, 1);
    Tolerance read;
    if (!body.empty() && body.back() == '%') {
        body.pop_back();
        read.relative = true;
    }
    if (!ReadDecimal(body, read.value) || std::isinf(read.value)) {
        return "tol\xE9rance illisible : " + std::string(Trimmed(text)) +
               " (un nombre, ou un pourcentage comme \xAB 2 % \xBB)";
    }
    if (read.value < 0.0) return "tol\xE9rance n\xE9gative : " + std::string(Trimmed(text));
    tolerance = read;
    return {};
}

bool WithinTolerance(AnswerNumber answer, AnswerNumber expected, const Tolerance& tolerance) {
    const bool infinite = std::isinf(expected.real()) || std::isinf(answer.real());
    // Infinities must be equal. Their difference is NaN, which would refuse even an exact match,
    // and a relative tolerance on an infinite expected value would accept a finite answer.
    if (infinite) return answer == expected;
    // A real difference is exact for close figures; std::abs of a complex one with no imaginary
    // part is its absolute value exactly.
    const double gap = answer.imag() == 0.0 && expected.imag() == 0.0
                           ? std::fabs(answer.real() - expected.real())
                           : std::abs(answer - expected);
    if (!tolerance.relative) return gap <= tolerance.value;
    // Multiplying the gap by 100 avoids rounding the percentage: with 2 % of 50, a gap of 1 gives
    // 100 <= 100 and passes. An expected 0 accepts only an exact 0.
    return gap * 100.0 <= tolerance.value * std::abs(expected);
}

bool AnswerMatches(const AnswerValue& answer, const AnswerValue& expected, const Tolerance& tolerance) {
    // A yes or no matches only another yes or no, and the tolerance plays no part.
    if (answer.yesNo || expected.yesNo) return answer.yesNo && expected.yesNo && answer.yes == expected.yes;
    const std::size_t n = expected.numbers.size();
    // Only the numbers count, not the set mark, so "{3}" matches "3". Two empty sets match as
    // well.
    if (answer.numbers.size() != n) return false;
    std::vector<std::vector<bool>> fits(n, std::vector<bool>(n));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            fits[i][j] = WithinTolerance(answer.numbers[i], expected.numbers[j], tolerance);
        }
    }
    // Pairing is one to one and ignores order. With expected 1 and 2 and tolerance 0.5, answer 1.5
    // first takes 1; answer 1 fits only there, so Augment moves 1.5 to 2 and both fit.
    std::vector<std::size_t> owner(n, n);  // the answer paired with expected number j; n: none
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<bool> seen(n);
        // If no chain of moves makes room for this answer, no complete pairing exists, so the
        // search can stop.
        if (!Augment(i, fits, seen, owner)) return false;
    }
    return true;
}

std::string AnswerValueText(const AnswerValue& value) {
    if (value.yesNo) return value.yes ? "oui" : "non";
    if (!value.set && value.numbers.size() == 1) return ComplexText(value.numbers.front());
    std::string text = "{";
    for (std::size_t i = 0; i < value.numbers.size(); ++i) {
        // The blank after the comma matters: without it, "1,2" would be read back as the decimal
        // number 1.2.
        if (i > 0) text += ", ";
        text += ComplexText(value.numbers[i]);
    }
    return text + "}";
}

std::string ToleranceText(const Tolerance& tolerance) {
    return std::string(1, PlusMinus) + " " + FormatRealDigits(ShownDigits, tolerance.value) +
           (tolerance.relative ? " %" : "");
}

}  // namespace qor
