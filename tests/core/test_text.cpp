// Text routines and number formats: the exact texts the user sees.
#include <cfenv>
#include <cmath>
#include <limits>

#include "core/Text.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::Cp;

class TextTest : public test::QorTest {};

TEST_F(TextTest, FormatRealWritesTheCompactForm) {
    // digits is a count of significant digits, and text serves both as the expected result and as
    // the trace label.
    struct Case {
        int digits;
        double x;
        const char* text;
    };
    // Five digits keep 12345 plain, but 123456 needs six, so it is rounded to 1.2346E5. The form
    // is chosen on the rounded value: 99999.5 rounds up to 100000, which has six digits, and so
    // gives 1E5. On the small side 0.001 stays plain while 0.0001234 takes an exponent. Trailing
    // zeros and a bare point are dropped, and negative zero loses its sign.
    const Case cases[] = {
        {5, 0.0, "0"},
        {5, 1.5, "1.5"},
        {5, -0.25, "-0.25"},
        {5, 100.0, "100"},
        {5, 12345.0, "12345"},
        {5, 123456.0, "1.2346E5"},
        {5, 0.001, "0.001"},
        {5, 0.0001234, "1.234E-4"},
        {5, 99999.5, "1E5"},
        {5, 1e10, "1E10"},
        {7, 1234567.0, "1234567"},
        {7, 12345678.0, "1.234568E7"},
        {10, 1e-9, "1E-9"},
        {10, 1e6, "1000000"},
        {5, -0.0, "0"},
        {7, 100.95111, "100.9511"},
        {5, -123456.0, "-1.2346E5"},
        {1, 0.25, "0.25"},
        {5, std::numeric_limits<double>::infinity(), "INF"},
        {5, std::numeric_limits<double>::quiet_NaN(), "NAN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatRealDigits(c.digits, c.x), c.text);
    }
    EXPECT_EQ(RealDigits, 5);  // FormatRealDigits restores the setting
}

TEST_F(TextTest, ShiftPointMovesThePointBothWays) {
    // A negative count moves the point left and pads with zeros: 1. moved by -3 gives 0.001.
    // Moving right pads too but keeps the final point, as in 100., and a leading plus sign is
    // dropped while a minus sign stays.
    EXPECT_EQ(ShiftPoint("1.", -3), "0.001");
    EXPECT_EQ(ShiftPoint("-2.5", -1), "-0.25");
    EXPECT_EQ(ShiftPoint("1.", 2), "100.");
    EXPECT_EQ(ShiftPoint("+1.25", 1), "12.5");
}

TEST_F(TextTest, ReadRealAcceptsTheWholeTextOnly) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Leading blanks pass but trailing ones do not. A missing mantissa reads as zero, whereas a
    // missing exponent value is refused. Too small a number becomes 0, too large a one is an
    // error.
    const Case cases[] = {
        {"2.5", true, 2.5},    {" -3", true, -3.0}, {"+.5", true, 0.5},    {"5.", true, 5.0},
        {".", true, 0.0},      {"E5", true, 0.0},   {"1e3", true, 1000.0}, {"1.5E-3", true, 0.0015},
        {"1e-400", true, 0.0}, {"", false, 0},      {"-", false, 0},       {"2,5", false, 0},
        {"2.5 ", false, 0},    {"1e", false, 0},    {"1E+", false, 0},     {"1e400", false, 0},
        {"0x10", false, 0},    {"1.2.3", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at a value no accepted row expects, so a success that stored nothing would fail
        // the comparison below.
        double value = -1.0;
        EXPECT_EQ(ReadReal(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST_F(TextTest, ReadRealLeavesTheFloatingPointFlagsAlone) {
    // The flags are sticky, so they are cleared first. Any flag raised while converting text would
    // stay up and later be reported as a fault of the user's calculation.
    std::feclearexcept(FE_ALL_EXCEPT);
    double value = 0.0;
    EXPECT_FALSE(ReadReal("1e999", value));
    EXPECT_TRUE(ReadReal("1e-999", value));
    EXPECT_EQ(std::fetestexcept(FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT), 0);
}

TEST_F(TextTest, FormatRealReadsBackWithinItsDigits) {
    for (const double x : {3.14159265, -2.0e-7, 6.02e23, 0.5, 1.0 / 3.0}) {
        for (const int digits : {5, 7, 10, 15}) {
            double back = 0.0;
            ASSERT_TRUE(ReadReal(FormatRealDigits(digits, x), back)) << x;
            // The bound is at least one unit in the last written digit: for 0.5 at 5 digits it is
            // 0.5 * 1E-4 = 0.00005.
            EXPECT_NEAR(back, x, std::abs(x) * std::pow(10.0, 1 - digits)) << digits;
        }
    }
}

TEST_F(TextTest, ReplaceTextHonoursWholeWordAndCase) {
    struct Case {
        const char* text;
        const char* old;
        const char* replacement;
        const char* options;
        const char* result;
    };
    // Option w accepts an occurrence only when it stands as a whole word, and u ignores case. An
    // empty search text returns the input unchanged.
    const Case cases[] = {
        {"A*B+C", "A*B", "?1", "w", "?1+C"}, {"XA*B", "A*B", "?1", "w", "XA*B"},
        {"2E+3", "E+", "?P", "u", "2?P3"},   {"2e+3", "E+", "?P", "u", "2?P3"},
        {"A", "A", "AA", "", "AA"},       // the new text is never searched again
        {"XA+A", "A", "B", "w", "XA+B"},  // a refused occurrence does not stop the search
        {"A+AA", "A", "B", "w", "B+AA"},  // an occurrence after a replaced one is not a word
        {"ab", "B", "x", "u", "ax"},         {"a b", "B", "x", "uw", "a x"},
        {"ab", "B", "x", "uw", "aB"},  // a refused occurrence comes back upper-cased
        {"abc", "", "x", "", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReplaceText(c.text, c.old, c.replacement, c.options), c.result);
    }
}

TEST_F(TextTest, TextBeforeAndAfter) {
    EXPECT_EQ(TextAfter("G=1/P", "=", 0), "1/P");
    EXPECT_EQ(TextAfter("=", "=", 0), "");
    EXPECT_EQ(TextBefore("G", "=", 0), "");
    // With 1 as last argument the cut is made at the last separator, so the earlier = stays in the
    // result.
    EXPECT_EQ(TextBefore("A=B=C", "=", 1), "A=B");
    EXPECT_EQ(TextAfter("(A+(B", "(", 1), "B");
    EXPECT_EQ(TextAfter("A(", "(", 1), "");
}

TEST_F(TextTest, IdentifiersAndNames) {
    for (const char* yes : {"G1", " h2 ", "A-B"}) EXPECT_TRUE(IsIdentifier(yes)) << yes;
    for (const char* no : {"1G", "G_1", "", "   ", "G.1"}) EXPECT_FALSE(IsIdentifier(no)) << no;
    // Blanks vanish, letters lose their accents and become capitals, and the underscore turns into
    // the hyphen that IsIdentifier accepts.
    EXPECT_EQ(NormalizeName("g 1"), "G1");
    EXPECT_EQ(NormalizeName(Cp("a_ç û")), "A-CU");
}

TEST_F(TextTest, EveryRoutineCutsAt255Characters) {
    const std::string longText(300, 'a');
    EXPECT_EQ(UpperCaseText(longText).size(), MaxTextLength);
    // The cut applies even when there is nothing to remove.
    EXPECT_EQ(RemoveChar(longText, 'b').size(), MaxTextLength);
    EXPECT_EQ(ReplaceText(std::string(200, 'a'), "a", "aa", "").size(), MaxTextLength);
}

TEST_F(TextTest, Cp1252AndUtf8RoundTrip) {
    const std::string utf8 = "Périodes d'échantillonnage ¦ ° € œ";
    const std::string internal = Utf8ToCp1252(utf8);
    // The literal is split after E9 because the next letter, c, is a hexadecimal digit and would
    // be read as part of the escape.
    EXPECT_EQ(internal,
              "P\xE9riodes d'\xE9"
              "chantillonnage \xA6 \xB0 \x80 \x9C");
    EXPECT_EQ(Cp1252ToUtf8(internal), utf8);
    EXPECT_EQ(Utf8ToCp1252("\xE9t\xE9"), "\xE9t\xE9");  // not UTF-8: taken as Windows-1252 already
    EXPECT_EQ(Utf8ToCp1252("日"), "?");
}

TEST_F(TextTest, RoundTripFormatReadsBackExactly) {
    for (const double x : {0.1, 1.0 / 3.0, -2.5e-300, 6.02214076e23, 100.95111}) {
        double back = 0.0;
        ASSERT_TRUE(ReadReal(FormatRoundTrip(x), back));
        // Exact equality is intended here, unlike the digit-limited formats tested above.
        EXPECT_EQ(back, x);
    }
}

}  // namespace
}  // namespace qor
