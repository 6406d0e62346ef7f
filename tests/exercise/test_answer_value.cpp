// Answers as a student types them, tolerances at their exact boundaries, sets matched in any
// order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "exercise/AnswerValue.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::Cp;
using Z = AnswerNumber;

constexpr double Inf = std::numeric_limits<double>::infinity();

// Gives the next representable double above x, the smallest step that can cross a tolerance
// boundary.
double Up(double x) {
    return std::nextafter(x, Inf);
}
// Same step downwards, for boundaries approached from below.
double Down(double x) {
    return std::nextafter(x, -Inf);
}

TEST(AnswerValueTest, ReadsWhatAStudentTypes) {
    struct Case {
        const char* text;
        std::vector<Z> numbers;
        bool set;
    };
    // The comma has two roles, decided by its neighbours: 1,5 is the single number 1.5, while 1, 5
    // is a set of two. A sign starts the imaginary part unless it follows an exponent letter, so
    // 2,5E-3-1E2j splits before the second minus into 0.0025 and -100. Braces make a set even
    // around one number, and both {} and aucun give the empty set.
    const Case cases[] = {
        {"16.9", {16.9}, false},
        {"16,9", {16.9}, false},  // a comma between two digits is the decimal point
        {"  -1,5e-3 ", {-1.5e-3}, false},
        {"1E2", {100.0}, false},
        {"-2+3j", {Z(-2, 3)}, false},
        {" - 2 + 3 J ", {Z(-2, 3)}, false},  // blanks anywhere, any case
        {"-2-3i", {Z(-2, -3)}, false},
        {"3j", {Z(0, 3)}, false},
        {"-j", {Z(0, -1)}, false},
        {"2+j", {Z(2, 1)}, false},
        {"1e-3j", {Z(0, 1e-3)}, false},  // the exponent's sign does not start the imaginary part
        {"2,5E-3-1E2j", {Z(2.5e-3, -100)}, false},
        {"-1, -2+3j, -2-3j", {-1.0, Z(-2, 3), Z(-2, -3)}, true},
        {"{-1; 2,5}", {-1.0, 2.5}, true},
        {"1,5;2,5", {1.5, 2.5}, true},
        {"1, 5", {1.0, 5.0}, true},  // a comma before a blank separates
        {"{-4}", {-4.0}, true},
        {"infini", {Inf}, false},
        {"- Infini", {-Inf}, false},
        {"{}", {}, true},
        {"aucun", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AnswerValue v;
        ASSERT_EQ(ReadAnswerValue(c.text, v), "");
        EXPECT_FALSE(v.yesNo);
        EXPECT_EQ(v.numbers, c.numbers);
        EXPECT_EQ(v.set, c.set);
    }
    // Yes/no words are matched without regard to case or surrounding blanks. Only the first pair
    // names its type; the other entries are converted to it.
    for (const auto& [text, yes] : {std::pair{"oui", true}, {" NON ", false}, {"Oui", true}}) {
        AnswerValue v;
        ASSERT_EQ(ReadAnswerValue(text, v), "") << text;
        EXPECT_TRUE(v.yesNo);
        EXPECT_EQ(v.yes, yes) << text;
    }
}

TEST(AnswerValueTest, RefusesWhatIsNotAValue) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // ReadReal alone would take . and e5 as zero, so the answer reader has to ask for a digit in
    // the mantissa itself. 2+3 fails because its second term carries no j or i, and oui is not
    // allowed as a member of a list.
    const Case cases[] = {
        {"", "r\xE9ponse vide"},
        {"   ", "r\xE9ponse vide"},
        {"abc", "nombre illisible : abc"},
        {"1.2.3", "nombre illisible : 1.2.3"},
        {".", "nombre illisible : ."},    // no digit: not zero
        {"e5", "nombre illisible : e5"},  // an exponent without a number
        {"2+3", "nombre illisible : 2+3"},
        {"1,,2", "valeur manquante entre deux s\xE9parateurs"},
        {"{1, 2", "accolade \xAB { \xBB sans \xAB } \xBB"},
        {"oui, non", "nombre illisible : oui"},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that a refusal which had already begun writing would show up below.
        AnswerValue v = NumberValue(7.0);
        EXPECT_EQ(ReadAnswerValue(c.text, v), c.reason) << c.text;
        EXPECT_EQ(v.numbers, std::vector<Z>{7.0}) << "unchanged after a refusal";
    }
}

TEST(AnswerValueTest, TolerancesAsTheFileWritesThem) {
    struct Case {
        const char* text;
        double value;
        bool relative;
    };
    // A percentage is stored as written, 2 % as 2.0 and not 0.02, with relative set; the division
    // by 100 belongs to the comparison. The sign B1 is optional, and a decimal comma is read as in
    // answers.
    const Case cases[] = {
        {"0.1", 0.1, false},
        {"\xB1 0.5", 0.5, false},
        {"\xB1"
         "0,5",
         0.5, false},
        {"2 %", 2.0, true},
        {"\xB1 2%", 2.0, true},
        {"0", 0.0, false},
    };
    for (const Case& c : cases) {
        Tolerance t;
        ASSERT_EQ(ReadTolerance(c.text, t), "") << c.text;
        EXPECT_EQ(t.value, c.value) << c.text;
        EXPECT_EQ(t.relative, c.relative) << c.text;
    }
    Tolerance t;
    EXPECT_EQ(ReadTolerance("abc", t),
              "tol\xE9rance illisible : abc (un nombre, ou un pourcentage comme \xAB 2 % \xBB)");
    EXPECT_EQ(ReadTolerance("%", t),
              "tol\xE9rance illisible : % (un nombre, ou un pourcentage comme \xAB 2 % \xBB)");
    EXPECT_EQ(ReadTolerance("-1", t), "tol\xE9rance n\xE9gative : -1");
}

// Bounds and differences below are exact in binary, so "at the tolerance" is exactly at it.
TEST(AnswerValueTest, AnAnswerAtTheToleranceMatchesAndJustPastItDoesNot) {
    // Accepts 16 to 17 around 16.5, both ends included.
    const Tolerance absolute{0.5, false};
    const Tolerance relative{2.5, true};  // 2.5 % of 40 is 1
    struct Case {
        Z answer;
        Z expected;
        Tolerance tolerance;
        bool matches;
    };
    // Each boundary is tested at the limit and one step past it: 17 is 0.5 from 16.5 and passes,
    // the next double does not. Complex numbers are compared by the modulus of their difference.
    // Infinities need equality rather than subtraction, since Inf - Inf is NaN and would fail
    // every comparison; a finite answer never matches an infinite one, however large it is.
    const Case cases[] = {
        {17.0, 16.5, absolute, true},
        {Up(17.0), 16.5, absolute, false},
        {16.0, 16.5, absolute, true},
        {Down(16.0), 16.5, absolute, false},
        {41.0, 40.0, relative, true},
        {Up(41.0), 40.0, relative, false},
        {-39.0, -40.0, relative, true},  // relative to |expected|
        {Up(-39.0), -40.0, relative, false},
        {Z(-1.25, 4.0), Z(-2.0, 3.0), Tolerance{1.25, false}, true},  // |0.75 + 1j| = 1.25
        {Z(-1.25, Up(4.0)), Z(-2.0, 3.0), Tolerance{1.25, false}, false},
        {16.5, 16.5, Tolerance{}, true},  // no tolerance: exact
        {Up(16.5), 16.5, Tolerance{}, false},
        {Inf, Inf, absolute, true},
        {1e308, Inf, absolute, false},
        {-Inf, Inf, absolute, false},
        {Inf, 1e308, Tolerance{100.0, true}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithinTolerance(c.answer, c.expected, c.tolerance), c.matches)
            << c.answer << " against " << c.expected;
    }
}

TEST(AnswerValueTest, SetsMatchInAnyOrderEachWithinTheTolerance) {
    const Tolerance t{0.6, false};
    const AnswerValue expected = SetValue({0.0, 1.0});
    struct Case {
        std::vector<Z> answer;
        bool matches;
    };
    // With a tolerance of 0.6, 0.55 fits both 0 and 1 (distances 0.55 and 0.45), but -0.5 fits
    // only 0. Keeping 0.55 with 0 would leave -0.5 against 1, at 1.5, and wrongly refuse the
    // answer. The counts must also agree, so neither a missing nor a repeated value is forgiven.
    const Case cases[] = {
        {{1.0, 0.0}, true},
        {{0.55, -0.5}, true},  // 0.55 must pair with 1: the first pairing that fits is not kept
        {{0.55, 0.5}, true},
        {{-0.5, -0.5}, false},  // both near 0, none near 1
        {{0.0}, false},
        {{0.0, 1.0, 1.0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnswerMatches(SetValue(c.answer), expected, t), c.matches)
            << ::testing::PrintToString(c.answer);
    }
    // A double pole is written twice.
    const AnswerValue doublePole = SetValue({-1.0, -1.0, -2.0});
    EXPECT_TRUE(AnswerMatches(SetValue({-2.0, -1.0, -1.0}), doublePole, Tolerance{}));
    // Same count and same distinct values, but one of the two -1 has no partner left.
    EXPECT_FALSE(AnswerMatches(SetValue({-1.0, -2.0, -2.0}), doublePole, Tolerance{}));
    // Kinds do not mix.
    EXPECT_TRUE(AnswerMatches(YesNoValue(false), YesNoValue(false), t));
    EXPECT_FALSE(AnswerMatches(YesNoValue(true), YesNoValue(false), t));
    // A no is not the number 0, in either direction.
    EXPECT_FALSE(AnswerMatches(NumberValue(0.0), YesNoValue(false), t));
    EXPECT_FALSE(AnswerMatches(YesNoValue(false), NumberValue(0.0), t));
}

TEST(AnswerValueTest, ShownValuesReadBack) {
    // The numbers have at most seven significant digits, and the check below uses a zero
    // tolerance, so the shown text has to keep all of them.
    const AnswerValue values[] = {YesNoValue(true),
                                  NumberValue(16.90196),
                                  NumberValue(-Inf),
                                  NumberValue(1.234567e-12),
                                  SetValue({Z(-0.7421546, 1.123484), Z(-2, -3), Z(0, 2)}),
                                  SetValue({})};
    for (const AnswerValue& v : values) {
        const std::string text = AnswerValueText(v);
        AnswerValue back;
        ASSERT_EQ(ReadAnswerValue(text, back), "") << text;
        // The set flag is compared separately because it also records how the value was written,
        // with or without braces.
        EXPECT_TRUE(AnswerMatches(back, v, Tolerance{}) && back.set == v.set) << text;
    }
    // The blanks around the sign are for display only; the reader skips them.
    EXPECT_EQ(AnswerValueText(SetValue({-1.0, Z(-2, 3), Z(-2, -3)})), "{-1, -2 + 3j, -2 - 3j}");
    EXPECT_EQ(AnswerValueText(NumberValue(Inf)), "infini");
    EXPECT_EQ(ToleranceText(Tolerance{2.0, true}), Cp("± 2 %"));
}

}  // namespace
}  // namespace qor
