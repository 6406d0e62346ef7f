// The conversion dialog's logic on the table, and `qor-cli convert` in-process.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "tests/support/Polynomials.h"
#include "tests/support/CliRunner.h"
#include "app/ConversionDialog.h"
#include "formula/Describe.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::Cp;

// Drives a conversion through the dialog functions and through the command line, then checks what
// became of the table. A script puts G into slot 1 of the global gTable, the dialog is opened on
// it, and a test then edits choiceText and periodText before applying. Results are read back from
// the slot, and refusals from both the returned message and sink.errors. The table, the error sink
// and the compilation state are shared, so a test that loops over cases starts its table afresh on
// each pass.
class ConversionTest : public test::QorTest {
protected:
    // Its tests compile formulas, which leaves the kind and period of the last one.
    void TearDown() override {
        ResetCompilationState();
        test::QorTest::TearDown();
    }
    // Runs the script lines and opens the dialog on `name`, as the inspector's line 1 does.
    ConversionDialog Open(const std::vector<std::string>& script, const std::string& name) {
        // These are EXPECT checks because GoogleTest's ASSERT macros need a function returning
        // void. A failed script or opening is therefore reported, but the caller still goes on
        // with the dialog it gets.
        EXPECT_EQ(ExecuteScript(script).failedLine, 0);
        ConversionDialog dialog;
        EXPECT_EQ(OpenConversionDialog(name, dialog), "");
        // Showing comes after opening and fills the title, the choices, the selected text and the
        // period, so a test must type its own values after this call.
        EXPECT_EQ(ConversionFormShow(dialog), "");
        return dialog;
    }
};

TEST_F(ConversionTest, FillConversionChoicesByKind) {
    // The bilinear item reads from G(W) and the other seven from G(P). An item's place in the
    // list, counted from 1, is its transformation code, which is what the selection is compared
    // with.
    const auto continuous = FillConversionChoices(TransferKind{ContinuousKind, TransformBilinear, 1.0}, "G");
    ASSERT_TRUE(continuous);
    const std::vector<std::string> expectedContinuous = {
        Cp("G(Z) <- Transformée Bilineaire de G(W)"), Cp("G(Z) <- Transformée de Tustin  de G(P)"),
        Cp("G(Z) <- Transformé en Delta    de G(P)"), Cp("G(Z) <- Transformée en Z de B0(p).G(P)"),
        Cp("G(Z) <- Euler Arrière          de G(P)"), Cp("G(Z) <- Euler Avant            de G(P)"),
        Cp("G(Z) <- Tustin Prédistordu     de G(P)"), Cp("G(Z) <- Pôles-Zéros Adaptés    de G(P)")};
    EXPECT_EQ(continuous->items, expectedContinuous);
    EXPECT_EQ(continuous->selected, TransformBilinear);

    // The name is normalised for display: " h_1" loses its blank, goes to upper case and has its
    // underscore turned into a hyphen, giving H-1.
    const auto discrete =
        FillConversionChoices(TransferKind{DiscreteKind, TransformZeroOrderHold, 0.1}, " h_1");
    ASSERT_TRUE(discrete);
    const std::vector<std::string> expectedDiscrete = {Cp("H-1(W) <- Transformée Bilineaire de H-1(Z)"),
                                                       Cp("H-1(P) <- Transformée de Tustin  de H-1(Z)"),
                                                       Cp("H-1(P) <- Transformé en Delta    de H-1(Z)")};
    EXPECT_EQ(discrete->items, expectedDiscrete);
    EXPECT_EQ(discrete->selected, TransformBilinear);  // the hold has no discrete choice

    struct Case {
        TransferKind kind;
        int selected;
    };
    // The slot's last transformation is preselected when the list for its kind offers it.
    // Otherwise a continuous transfer falls back to the zero-order hold and a discrete one to the
    // bilinear choice: 9 is out of range for both, while the prewarped Tustin code is valid but
    // missing from the three discrete choices.
    const Case cases[] = {
        {{ContinuousKind, 0, 1}, TransformZeroOrderHold},
        {{ContinuousKind, TransformDelta, 1}, TransformDelta},
        {{ContinuousKind, 9, 1}, TransformZeroOrderHold},
        {{ContinuousKind, TransformMatchedPoleZero, 1}, TransformMatchedPoleZero},
        {{DiscreteKind, TransformPrewarpedTustin, 1}, TransformBilinear},
        {{DiscreteKind, TransformTustin, 1}, TransformTustin},
        {{DiscreteKind, -1, 1}, TransformBilinear},
    };
    // The result is dereferenced without a test, so a row may only use the continuous or the
    // discrete kind; other kinds give no list, as checked below.
    for (const Case& c : cases) {
        EXPECT_EQ(FillConversionChoices(c.kind, "G")->selected, c.selected)
            << c.kind.kind << "/" << c.kind.transformation;
    }
    EXPECT_FALSE(FillConversionChoices(TransferKind{0, 1, 1.0}, "G"));
    EXPECT_FALSE(FillConversionChoices(TransferKind{3, 1, 1.0}, "G"));
}

TEST_F(ConversionTest, BilinearChoiceMakesTheSlotDiscrete) {
    ConversionDialog dialog = Open({"G=1/(p+1)"}, "G");
    EXPECT_EQ(dialog.title, "TRANSFORMATION CONTINU -> DISCRET");
    EXPECT_EQ(dialog.periodText, "1");
    EXPECT_EQ(dialog.choiceText, dialog.choices[0]);
    ASSERT_EQ(ButtAppliqueTransformClick(dialog), "");
    // A reference into the table, not a copy: it shows what the conversion stored in slot 1.
    const Transfer& t = gTable.Transfers[1];
    EXPECT_EQ(gTable.Kinds[1].kind, DiscreteKind);
    EXPECT_EQ(gTable.Kinds[1].transformation, TransformBilinear);
    // With y = z^-1, the bilinear choice puts (1 - y)/(1 + y) for the variable. 1/(p+1) becomes (1
    // + y)/((1 - y) + (1 + y)) = 0.5 + 0.5y, so the denominator's y term cancels to exactly 0. The
    // period plays no part.
    EXPECT_EQ(t.numerator.coeff[0], 0.5);
    EXPECT_EQ(t.numerator.coeff[1], 0.5);
    EXPECT_EQ(t.denominator.coeff[0], 1.0);
    EXPECT_EQ(t.denominator.coeff[1], 0.0);
    EXPECT_EQ(DescribeTransfer(t, gTable.Kinds[1]).front(), "Type du Transfert : DISCRET");

    // Shown again, the dialog goes the other way with three choices.
    ConversionDialog back;
    ASSERT_EQ(OpenConversionDialog("G", back), "");
    ASSERT_EQ(ConversionFormShow(back), "");
    EXPECT_EQ(back.title, "TRANSFORMATION DISCRET -> CONTINU");
    EXPECT_EQ(back.choices.size(), 3u);
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(ConversionTest, PeriodIsClampedAndRewritten) {
    struct Case {
        const char* typed;
        const char* rewritten;
        double period;
    };
    // Periods are held between 1E-9 and 1E9 and the text box is rewritten to match: 5E12 is stored
    // as 1e9 and shown as 1000000000. A value in range is only tidied, as "  .25" becomes 0.25.
    const Case cases[] = {
        {"0", "1E-9", 1e-9}, {"-3", "1E-9", 1e-9},    {"5E12", "1000000000", 1e9},
        {"0.1", "0.1", 0.1}, {"  .25", "0.25", 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        InitTransferTable();
        ConversionDialog dialog = Open({"G=1/(p+1)"}, "G");
        dialog.choiceText = dialog.choices[1];  // Tustin
        dialog.periodText = c.typed;
        ASSERT_EQ(ButtAppliqueTransformClick(dialog), "");
        EXPECT_EQ(dialog.periodText, c.rewritten);
        EXPECT_EQ(gTable.Kinds[1].period, c.period);
        EXPECT_EQ(gTable.Kinds[1].transformation, TransformTustin);
    }
}

TEST_F(ConversionTest, FailuresLeaveTheSlotAsItWas) {
    struct Case {
        const char* what;
        const char* script;
        int choice;  // 1-based, 0 for a typed text matching no item
        const char* period;
        const char* message;
        const char* periodAfter;
    };
    // Each row fails for a different reason: unreadable period (a decimal comma, or nothing),
    // unknown choice, numerator of higher degree than the denominator, or a delay needing too many
    // powers of z^-1.
    const Case cases[] = {
        {"comma", "G=1/(p+1)", 4, "0,1", "PERIODE D'ECHANTILLONNAGE INCORRECTE", "0,1"},
        {"empty period", "G=1/(p+1)", 4, "", "PERIODE D'ECHANTILLONNAGE INCORRECTE", ""},
        {"typed choice", "G=1/(p+1)", 0, "0.1", "TRANSFORMATION INCONNUE", "0.1"},
        {"improper hold", "G=p*p/(p+1)", 4, "0.1", "IMPOSSIBLE D'APPLIQUER LA TRANSFORMATION", "0.1"},
        {"hold beyond degree 50", "G=1/(p+1)", 4, "1E-9", "IMPOSSIBLE D'APPLIQUER LA TRANSFORMATION", "1E-9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InitTransferTable();
        // The sink is compared below with a list of exactly one message, so errors from the
        // previous case must go first.
        sink.errors.clear();
        ConversionDialog dialog = Open({c.script}, "G");
        // The delay is written straight into the slot. One second at a period of 1E-9 is 10^9
        // samples, far beyond degree 50. The test is on the row's label, so renaming the row would
        // drop the delay.
        if (std::string(c.what) == "hold beyond degree 50") gTable.Transfers[1].delay = 1.0;
        // Delta and 0.7 differ from what any row asks for, so a refused conversion that still
        // wrote its method or period would be noticed.
        gTable.Kinds[1].transformation = TransformDelta;
        gTable.Kinds[1].period = 0.7;
        // Copied after the delay is set, since the comparison below is bit for bit.
        const Transfer before = gTable.Transfers[1];
        dialog.choiceText = c.choice == 0 ? "G(Z) <- autre chose" : dialog.choices[c.choice - 1];
        dialog.periodText = c.period;
        EXPECT_EQ(ButtAppliqueTransformClick(dialog), c.message);
        EXPECT_EQ(sink.errors, std::vector<std::string>{c.message});
        EXPECT_EQ(dialog.periodText, c.periodAfter);
        EXPECT_TRUE(test::SameBits(gTable.Transfers[1], before));
        EXPECT_EQ(gTable.Kinds[1].kind, ContinuousKind);
        EXPECT_EQ(gTable.Kinds[1].transformation, TransformDelta);
        EXPECT_EQ(gTable.Kinds[1].period, 0.7);
    }
}

TEST_F(ConversionTest, OpeningAndShowingRefuseUnknownNamesAndKinds) {
    ASSERT_EQ(ExecuteScript({"G=1/(p+1)"}).failedLine, 0);
    ConversionDialog dialog;
    EXPECT_EQ(OpenConversionDialog("X", dialog), "LA FCT DE TRANSFERT X N'EST PAS DEFINIE");
    // The dialog's lookup is case-sensitive, whereas the command line accepts g for G.
    EXPECT_EQ(OpenConversionDialog("g", dialog), "LA FCT DE TRANSFERT g N'EST PAS DEFINIE");
    EXPECT_EQ(dialog.slot, 0);
    gTable.Kinds[1].kind = 3;
    EXPECT_EQ(OpenConversionDialog("G", dialog), "CONVERSION DE G IMPOSSIBLE");
    // The slot is set by hand because opening has just refused this kind; it is the way to reach
    // the form's own check.
    dialog.slot = 1;
    EXPECT_EQ(ConversionFormShow(dialog), "TYPE DE TRANSFERT INCONNU");
    // One error for each refusal above: two names, one kind at opening and one at showing.
    EXPECT_EQ(sink.errors.size(), 4u);
}

// Coefficients and periods at the ends of their ranges reach a result or a message, never a
// fatal error, and a refused conversion stores nothing non-finite.
TEST_F(ConversionTest, ExtremeInputsGetAResultOrAMessage) {
    const std::vector<std::string> overflow = {
        "", Cp("Dépassement de capacité en virgule flottante"), Cp("Opération en virgule flottante invalide"),
        Cp("Division par zéro en virgule flottante"), "IMPOSSIBLE D'APPLIQUER LA TRANSFORMATION"};
    struct Input {
        const char* what;
        std::vector<double> num;
        std::vector<double> den;
    };
    // Degree 50 takes 51 coefficients, the constant term included.
    std::vector<double> fifty(51, 1.0);
    // Coefficients go in ascending powers, so "huge unstable" is 1/(p - 1e300), with its pole far
    // in the right half-plane.
    const Input inputs[] = {
        {"zero", {0}, {1, 1}},
        {"tiny", {1e-300}, {1e-300, 1e-300}},
        {"huge", {1e300}, {1, 1e300, 1e-300}},
        {"huge unstable", {1}, {-1e300, 1}},
        {"degree 50", {1}, fifty},
    };
    for (const Input& input : inputs) {
        for (const char* period : {"1E-9", "1", "1E9"}) {
            for (int choice = TransformBilinear; choice <= TransformZeroOrderHold; ++choice) {
                SCOPED_TRACE(testing::Message() << input.what << " T=" << period << " choice " << choice);
                InitTransferTable();
                // The dialog is opened on an ordinary G, whose coefficients are then overwritten
                // in the slot. The extreme values thus reach the conversion without passing
                // through the formula compiler.
                ConversionDialog dialog = Open({"G=1/(p+1)"}, "G");
                Transfer& t = gTable.Transfers[1];
                t.numerator.degree = static_cast<std::int16_t>(input.num.size() - 1);
                t.denominator.degree = static_cast<std::int16_t>(input.den.size() - 1);
                for (std::size_t i = 0; i < input.num.size(); ++i) t.numerator.coeff[i] = input.num[i];
                for (std::size_t i = 0; i < input.den.size(); ++i) t.denominator.coeff[i] = input.den[i];
                dialog.choiceText = dialog.choices[choice - 1];
                dialog.periodText = period;
                const std::string message = ButtAppliqueTransformClick(dialog);
                EXPECT_NE(std::find(overflow.begin(), overflow.end(), message), overflow.end()) << message;
                // t still refers to the slot, so these loops see the converted transfer on success
                // and the kept one on refusal, with the degrees as they stand after the click.
                for (int i = 0; i <= t.numerator.degree; ++i)
                    EXPECT_TRUE(std::isfinite(t.numerator.coeff[i]));
                for (int i = 0; i <= t.denominator.degree; ++i)
                    EXPECT_TRUE(std::isfinite(t.denominator.coeff[i]));
                EXPECT_EQ(gTable.Kinds[1].kind, message.empty() ? DiscreteKind : ContinuousKind);
            }
        }
    }
}

using test::CliRun;

TEST_F(ConversionTest, CliConvertAppliesTheChosenMethod) {
    const CliRun zoh =
        test::RunTool({"convert", "G", "--line", "G=1/(p+1)", "--method", "zoh", "--period", "1", "--json"});
    EXPECT_EQ(zoh.status, 0) << zoh.err;
    EXPECT_EQ(zoh.err, "");
    // The hold on 1/(p+1) at T = 1 gives (1 - e^-1)y/(1 - e^-1·y), and 1 - e^-1 = 0.63212. The
    // expected text stops before the last digits, which are left free.
    EXPECT_NE(zoh.out.find("\"kind\": 2, \"transformation\": 4, \"period\": 1, \"delay\": 0, "
                           "\"num\": [0, 0.63212055882855"),
              std::string::npos)
        << zoh.out;

    // No --period: the slot's own; no --method: the preselected choice; a lower-case name.
    const CliRun tustin =
        test::RunTool({"convert", "g", "--line", "G=1/(p+1)", "--method", "TUSTIN", "--json"});
    EXPECT_EQ(tustin.status, 0) << tustin.err;
    // Tustin at T = 1 puts 2(1 - y)/(1 + y) for p, giving (1 + y)/(3 - y); dividing by 3 makes the
    // leading denominator coefficient 1.
    EXPECT_NE(tustin.out.find("\"transformation\": 2, \"period\": 1, \"delay\": 0, \"num\": "
                              "[0.3333333333333333, 0.3333333333333333], \"den\": [1, -0.3333333333333333]"),
              std::string::npos)
        << tustin.out;
    const CliRun preselected = test::RunTool({"convert", "G", "--line", "G=1/(p+1)", "--show"});
    EXPECT_EQ(preselected.status, 0) << preselected.err;
    EXPECT_NE(preselected.out.find("Type du Transfert : DISCRET\n"), std::string::npos) << preselected.out;
    // The 0.5 coefficients identify the bilinear choice, as Tustin would give a third here.
    EXPECT_NE(preselected.out.find("\n 0.5\n+0.5.z^-1\n"), std::string::npos) << preselected.out;
}

TEST_F(ConversionTest, CliConvertRefusals) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    // Status 1 is a refused script or conversion, status 2 below a command line that is itself
    // wrong. In the second row G is discrete, and the hold is not among the choices for that
    // direction.
    const Case cases[] = {
        {{"convert", "X", "--line", "G=1/(p+1)"}, 1, "LA FCT DE TRANSFERT X N'EST PAS DEFINIE\n"},
        {{"convert", "G", "--line", "G=1/(1-0.5/Z)", "--method", "zoh"}, 1, "TRANSFORMATION INCONNUE\n"},
        {{"convert", "G", "--line", "G=1/(p+1)", "--method", "zoh", "--period", "0,1"},
         1,
         "PERIODE D'ECHANTILLONNAGE INCORRECTE\n"},
        {{"convert", "G", "--line", "G=p*p/(p+1)", "--method", "zoh"},
         1,
         "IMPOSSIBLE D'APPLIQUER LA TRANSFORMATION\n"},
        {{"convert", "G", "--line", "G=1/(p+1", "--method", "zoh"}, 1, nullptr},  // the script's own message
    };
    for (const Case& c : cases) {
        // Labels the case with its script line, so each row must keep "--line" and its formula as
        // the third and fourth arguments.
        SCOPED_TRACE(c.args[3]);
        const CliRun run = test::RunTool(c.args);
        EXPECT_EQ(run.status, c.status);
        if (c.err != nullptr) {
            EXPECT_EQ(run.err, c.err);
        }
    }
    // A period of zero or less is refused, where the dialog would bring it back to 1E-9 s; a
    // positive one out of range is still brought back.
    for (const char* period : {"0", "-0", "-1", "-1e300", "-1E-9"}) {
        SCOPED_TRACE(period);
        const CliRun run = test::RunTool(
            {"convert", "G", "--line", "G=1/(p+1)", "--method", "zoh", "--period", period, "--json"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "PERIODE D'ECHANTILLONNAGE INCORRECTE\n");
        // Even when refused, the tool prints the slot, still continuous and with the period of 1
        // it had before.
        EXPECT_NE(run.out.find("\"kind\": 1, \"transformation\": 1, \"period\": 1,"), std::string::npos)
            << run.out;
    }
    const CliRun tiny = test::RunTool(
        {"convert", "G", "--line", "G=1/(p+1)", "--method", "zoh", "--period", "1e-12", "--json"});
    // The period is raised to 1E-9 and the hold succeeds, because this G has no delay to turn into
    // powers of z^-1.
    EXPECT_EQ(tiny.status, 0);
    EXPECT_NE(tiny.out.find("\"period\": 1e-09,"), std::string::npos) << tiny.out;
    const CliRun usage = test::RunTool({"convert", "G", "--method", "laplace"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(test::RunTool({"convert"}).status, 2);
}

}  // namespace
}  // namespace qor
