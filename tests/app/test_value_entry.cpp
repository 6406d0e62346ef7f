// tests/core/test_value_entry.cpp — the entry loops: captions, retries, clamping and cancel.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Text.h"
#include "app/ValueEntry.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::Cp;
using test::ScriptedPrompt;

// Drives the entry loops with replies queued in a ScriptedPrompt, then checks what each dialog
// showed and what was left in the caller's variable. In the bounded loops a reply that does not
// read or lies outside the bounds brings another dialog, a valid one ends with true, and
// std::nullopt cancels with false. The refusal messages and the integer reader are also called
// directly, without a dialog. RealDigits is state shared by the tests, so the fixture sets it to 7
// before a test and resets it afterwards.
class ValueEntryTest : public ::testing::Test {
protected:
    void SetUp() override { RealDigits = 7; }
    void TearDown() override { ResetRealDigits(); }
};

TEST_F(ValueEntryTest, IntegerCaptionRetriesAndClamps) {
    // The replies are taken in order: "abc" does not read, 60 lies above 50, and " 4 " reads as 4
    // because blanks around the digits are accepted. The third reply ends the loop, hence three
    // dialogs.
    ScriptedPrompt prompt({"abc", "60", " 4 "});
    std::int16_t degree = 2;
    EXPECT_TRUE(EnterBoundedShort(" Degre du numerateur", degree, 0, 50));
    EXPECT_EQ(degree, 4);
    // ASSERT rather than EXPECT: with fewer dialogs the indexed checks below would read past the
    // end of the vector.
    ASSERT_EQ(prompt.shown.size(), 3u);
    // The title keeps the caption's own leading blank, which is why two blanks follow the first
    // "<=".
    for (const auto& shown : prompt.shown) EXPECT_EQ(shown.title, " 0 <=  Degre du numerateur <= 50 ");
    EXPECT_EQ(prompt.shown[0].text, "2");
    EXPECT_EQ(prompt.shown[1].text, "2");   // a text that does not read starts again from the value
    EXPECT_EQ(prompt.shown[2].text, "50");  // a value beyond the bound comes back clamped
}

// The dialog says what is edited and its range, and when it asks again, why.
TEST_F(ValueEntryTest, PromptAndReasonsInsideTheDialog) {
    {
        ScriptedPrompt prompt({"abc", "60", " 4 "});
        std::int16_t degree = 2;
        EXPECT_TRUE(EnterBoundedShort(" Degre du numerateur", degree, 0, 50));
        ASSERT_EQ(prompt.shown.size(), 3u);
        // The prompt line uses the caption without its leading blank. A trailing colon goes too,
        // as the period below shows, so the text never carries two.
        for (const auto& shown : prompt.shown)
            EXPECT_EQ(shown.prompt, Cp("Degre du numerateur : nombre entier de 0 à 50"));
        EXPECT_EQ(prompt.shown[0].message, "");
        EXPECT_EQ(prompt.shown[1].message, "Un nombre entier est attendu : abc");
        EXPECT_EQ(prompt.shown[2].message, Cp("La valeur 60 dépasse le maximum : ramenée à 50"));
    }
    {
        ScriptedPrompt prompt({"7,5", "0", "2.5e-3"});
        double period = 0.1;
        // The upper bound comes before the lower one here, 1e6 then 1e-9, the reverse of
        // EnterBoundedShort and EnterBoundedInteger. Swapped bounds would still compile.
        EXPECT_TRUE(EnterBoundedReal(" Periode d'echantillonnage (S):", 7, -1, 1e6, 1e-9, period));
        EXPECT_EQ(period, 2.5e-3);
        ASSERT_EQ(prompt.shown.size(), 3u);
        EXPECT_EQ(prompt.shown[0].prompt, Cp("Periode d'echantillonnage (S) : nombre de 1E-9 à 1000000"));
        EXPECT_EQ(prompt.shown[1].message, Cp("Le séparateur décimal est le point : 7.5"));
        EXPECT_EQ(prompt.shown[1].text, "0.1");  // asked again from the value, as before
        EXPECT_EQ(prompt.shown[2].message, Cp("La valeur 0 est sous le minimum : ramenée à 1E-9"));
        EXPECT_EQ(prompt.shown[2].title, "1E-9 <=  Periode d'echantillonnage (S): <= 1000000");
    }
    {
        // A stored value beyond the bound is shown clamped, and the dialog says so at once.
        ScriptedPrompt prompt({std::nullopt});
        double coefficient = 2e10;
        EXPECT_FALSE(EnterBoundedReal(" Coefficient 0 du numerateur", 7, -1, 1e10, -1e10, coefficient));
        EXPECT_EQ(prompt.shown[0].prompt, Cp("Coefficient 0 du numerateur : nombre de -1E10 à 1E10"));
        EXPECT_EQ(prompt.shown[0].message, Cp("La valeur 2E10 dépasse le maximum : ramenée à 1E10"));
        // Clamping touched only the text of the dialog: after a cancel the variable still holds
        // 2e10, although it lies outside the bounds.
        EXPECT_EQ(coefficient, 2e10);
    }
}

TEST_F(ValueEntryTest, WhyAnEntryWasRefused) {
    struct Case {
        const char* text;
        bool integer;
        const char* message;
    };
    // A comma is blamed only if replacing it gives a number: "7,5" becomes 7.5, while "1,2,3" does
    // not read either way. For integers, a well-formed number outside 32 bits is told apart from a
    // malformed one: -2147483649 is one below the minimum, so it is too large rather than not an
    // integer.
    const Case cases[] = {
        {"7,5", false, "Le séparateur décimal est le point : 7.5"},
        {"-1,5E-3", false, "Le séparateur décimal est le point : -1.5E-3"},
        {"1,2,3", false, "Ce n'est pas un nombre : 1,2,3"},  // no comma fixes it
        {"abc", false, "Ce n'est pas un nombre : abc"},
        {"", false, "Aucune valeur saisie"},
        {"2.5", true, "Un nombre entier est attendu : 2.5"},
        {"2,5", true, "Un nombre entier est attendu : 2,5"},
        {"12a", true, "Un nombre entier est attendu : 12a"},
        {"5000000000", true, "Nombre trop grand : 5000000000"},
        {"-2147483649", true, "Nombre trop grand : -2147483649"},
        {"", true, "Aucune valeur saisie"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.integer ? RefusedIntegerMessage(c.text) : RefusedRealMessage(c.text), Cp(c.message));
    }
}

TEST_F(ValueEntryTest, CancelAfterARejectedEntryRestoresTheValue) {
    {
        // 99 is clamped to 50 for the second dialog, and the cancel there must bring back the
        // original 7, not the 50 on display.
        ScriptedPrompt prompt({"99", std::nullopt});
        std::int32_t value = 7;
        EXPECT_FALSE(EnterBoundedInteger("", value, 0, 50));
        EXPECT_EQ(value, 7);
        // An empty caption is replaced by a default name, "Valeur Entiere" for integers and
        // "Valeur Reelle" for reals.
        EXPECT_EQ(prompt.shown[0].title, " 0 <= Valeur Entiere <= 50 ");
        EXPECT_TRUE(EntryCancelled);
    }
    {
        ScriptedPrompt prompt({"5000000", std::nullopt});
        double delay = 0.25;
        EXPECT_FALSE(EnterBoundedReal("", 7, -1, 1e6, 0.0, delay));
        EXPECT_EQ(delay, 0.25);
        // Unlike the integer title, the real one has no blank at either end.
        EXPECT_EQ(prompt.shown[0].title, "0 <= Valeur Reelle <= 1000000");
        EXPECT_EQ(prompt.shown[1].text, "1000000");
    }
}

TEST_F(ValueEntryTest, RealCaptionShowsTheBoundsAtTenDigits) {
    ScriptedPrompt prompt({"0", "2.5e-3"});
    double period = 0.123456789;
    EXPECT_TRUE(EnterBoundedReal(" Periode d'echantillonnage (S):", 7, -1, 1e6, 1e-9, period));
    EXPECT_EQ(period, 2.5e-3);
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.shown[0].title, "1E-9 <=  Periode d'echantillonnage (S): <= 1000000");
    // The text follows the 7 digits passed in the call, so 0.123456789 is rounded to 0.1234568;
    // the ten digits apply to the bounds in the title.
    EXPECT_EQ(prompt.shown[0].text, "0.1234568");
    EXPECT_EQ(prompt.shown[1].text, "1E-9");
    EXPECT_FALSE(EntryCancelled);
}

TEST_F(ValueEntryTest, AStoredValueBeyondTheBoundIsShownAndKeptClamped) {
    // The reply equals the upper bound and is accepted at once, so the bounds are inclusive.
    // Accepting it is what replaces the stored 2e10 by 1e10.
    ScriptedPrompt prompt({"1E10"});
    double coefficient = 2e10;
    EXPECT_TRUE(EnterBoundedReal(" Coefficient 0 du numerateur", 7, -1, 1e10, -1e10, coefficient));
    EXPECT_EQ(prompt.shown[0].title, "-1E10 <=  Coefficient 0 du numerateur <= 1E10");
    EXPECT_EQ(prompt.shown[0].text, "1E10");
    EXPECT_EQ(coefficient, 1e10);
}

TEST_F(ValueEntryTest, NotANumberIsShownAsTheMinimum) {
    ScriptedPrompt prompt({std::nullopt});
    // NaN compares false with both bounds, so tests with < and > alone would let it through; it
    // needs a case of its own.
    double value = std::nan("");
    EXPECT_FALSE(EnterBoundedReal("X", 7, -1, 1.0, -1.0, value));
    EXPECT_EQ(prompt.shown[0].text, "-1");
    // NaN is not equal to itself, so only isnan can show that the cancel kept it.
    EXPECT_TRUE(std::isnan(value));
}

TEST_F(ValueEntryTest, RealInitialTexts) {
    struct Case {
        int digits;
        int decimals;
        double x;
        const char* text;
    };
    const Case cases[] = {
        {0, -1, 0.1, "0.1"},              // 15 significant digits
        {7, -1, 1.0 / 3.0, "0.3333333"},  // the given digits
        {10, 3, -2.5, "-2.500"},          // fixed notation, blanks removed
        {10, 0, 1234.6, "1235"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptedPrompt prompt({std::nullopt});
        // A cancelled EnterReal hands back the value it was given, unrounded: 1.0 / 3.0 returns in
        // full although the dialog showed seven digits.
        EXPECT_EQ(EnterReal(c.digits, c.decimals, "T", c.x), c.x);
        EXPECT_EQ(prompt.shown.at(0).text, c.text);
    }
}

TEST_F(ValueEntryTest, EnterTextCutsToTheMaximumLength) {
    // The first call allows 1000 characters but the result stops at 255, a cap that holds whatever
    // maximum is passed. The second shows a smaller maximum cutting "abcdef" to "abc".
    ScriptedPrompt prompt({std::string(300, 'a'), "abcdef"});
    std::string text = "start";
    EXPECT_TRUE(EnterText("T", text, 1000));
    EXPECT_EQ(text.size(), 255u);
    EXPECT_TRUE(EnterText("T", text, 3));
    EXPECT_EQ(text, "abc");
}

TEST_F(ValueEntryTest, EnteredIntegers) {
    struct Case {
        const char* text;
        bool reads;
        std::int32_t value;
    };
    // Both "$" and "0x" introduce hexadecimal, and a sign goes before the prefix: $1F is 1 * 16 +
    // 15 = 31 and -$10 is -16. The minimum is written -2147483647 - 1 because 2147483648 does not
    // fit an int. A prefix or sign without digits does not read.
    const Case cases[] = {
        {"42", true, 42},
        {"-5", true, -5},
        {"+5", true, 5},
        {"$1F", true, 31},
        {"0x1f", true, 31},
        {"-$10", true, -16},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"$100000000", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"1.5", false, 0},
        {"12a", false, 0},
        {"0x", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::int32_t value = 0;
        EXPECT_EQ(ReadEnteredInteger(c.text, value), c.reads);
        // For a text that does not read, the 0 in the table is a filler, and what the call leaves
        // in value is not checked.
        if (c.reads) {
            EXPECT_EQ(value, c.value);
        }
    }
}

}  // namespace
}  // namespace qor
