// tests/formula/test_inspector.cpp — the inspector's combo, description, edits and deletion, and
// the entry panel's layout.
#include <optional>

#include "core/Text.h"
#include "app/ValueEntry.h"
#include "app/EntryPanel.h"
#include "app/Inspector.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::Cp;
using test::ScriptedPrompt;

// Fills the transfer table from the default script, then calls the inspector's functions by
// transfer name and by line number of its description, checking both the view they return and what
// they leave in gTable. G sits in slot 1 and C in slot 2, so the tests read those slots directly.
// Edits go through Edit; the values typed come from a ScriptedPrompt, which a test creates before
// the call and which hands out its answers in order. The entry panel tests need no fixture, as the
// layout is computed from the metrics passed in.
class InspectorTest : public test::QorTest {
protected:
    // The base fixture is set up first and the script runs on top of it. A failed ASSERT here
    // makes GoogleTest skip the test body, so no test runs on a half-filled table.
    void SetUp() override {
        QorTest::SetUp();
        ASSERT_EQ(ExecuteScript(DefaultScript()).failedLine, 0);  // G = 1/(p^2+2p), C, H
    }
    void TearDown() override {
        ResetCompilationState();  // the script and the inspector compile formulas
        QorTest::TearDown();
    }
    // A double click on `line` of G's description; RealDigits must be as it was afterwards.
    InspectorEditOutcome Edit(int line, std::string_view name = "G") {
        InspectorEditOutcome outcome = ListCoeffsTransfertDblClick(line, name);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning an outcome can't do.
        EXPECT_EQ(RealDigits, 5);
        return outcome;
    }
};

TEST_F(InspectorTest, FillNameComboKeepsOrReplacesTheText) {
    struct Case {
        const char* remembered;
        int selected;
        const char* text;
    };
    // `selected` counts from 0, so "C" in G, C, H gives 1. A name not in the list gives -1 and the
    // text of the first item; "g" shows that the comparison respects case.
    const Case cases[] = {{"C", 1, "C"}, {"X", -1, "G"}, {"", -1, "G"}, {"g", -1, "G"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remembered);
        const NameCombo combo = FillNameCombo({"G", "C", "H"}, c.remembered);
        EXPECT_EQ(combo.items, (std::vector<std::string>{"G", "C", "H"}));
        EXPECT_EQ(combo.selected, c.selected);
        EXPECT_EQ(combo.text, c.text);
    }
    // With no items there is no first name to fall back on, so the remembered "G" is dropped too.
    const NameCombo empty = FillNameCombo({}, "G");
    EXPECT_TRUE(empty.items.empty());
    EXPECT_EQ(empty.text, "");
}

TEST_F(InspectorTest, UndefinedNameShowsUnknownAndRefusesEditing) {
    const TransferView view = MetAJourBoutonsForTransfert("X", 1);
    EXPECT_EQ(view.lines, std::vector<std::string>{"Type du Transfert : INCONNU"});
    EXPECT_FALSE(view.deleteEnabled);
    EXPECT_TRUE(MetAJourBoutonsForTransfert("G", 0).deleteEnabled);

    // No answers are queued: the refusal must come before any question, which the empty `shown`
    // confirms.
    ScriptedPrompt prompt;
    EXPECT_EQ(Edit(3, "X").message, "LA FCT DE TRANSFERT X N'EST PAS DEFINIE");
    EXPECT_EQ(sink.errors, std::vector<std::string>{"LA FCT DE TRANSFERT X N'EST PAS DEFINIE"});
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(InspectorTest, GroupIsShownOnlyWithTransfersOnAVisiblePanel) {
    EXPECT_TRUE(MetAJourBoxTransfert("H", 0, true).groupVisible);
    EXPECT_FALSE(MetAJourBoxTransfert("H", 0, false).groupVisible);
    // Once the table is emptied, the group stays hidden even though the panel itself is visible.
    InitTransferTable();
    const InspectorState empty = MetAJourBoxTransfert("H", 0, true);
    EXPECT_FALSE(empty.groupVisible);
    EXPECT_EQ(empty.combo.text, "");
}

TEST_F(InspectorTest, DegreeChangesZeroTheCoefficientsBetween) {
    // The answers are used in this order: degree 2, coefficient 7, degree 0, degree 2.
    ScriptedPrompt prompt({"2", "7", "0", "2"});
    // Line 3 is the numerator degree: 0 -> 2 adds two zero coefficients.
    Edit(3);
    // A reference into the table, so the checks below see each later edit without fetching the
    // polynomial again.
    const Polynomial& num = gTable.Transfers[1].numerator;
    ASSERT_EQ(num.degree, 2);
    EXPECT_EQ(num.coeff[1], 0.0);
    EXPECT_EQ(num.coeff[2], 0.0);
    EXPECT_EQ(prompt.shown[0].title, " 0 <=  Degre du numerateur <= 50 ");
    // Line 6 is now coefficient 2 of the numerator; then lowering and raising the degree
    // leaves no stale 7 behind.
    Edit(6);
    EXPECT_EQ(num.coeff[2], 7.0);
    EXPECT_EQ(prompt.shown[1].title, "-1E10 <=  Coefficient 2 du numerateur <= 1E10");
    Edit(3);
    EXPECT_EQ(num.degree, 0);
    Edit(3);
    EXPECT_EQ(num.degree, 2);
    // Coefficient 2 went from 7 out of range at degree 0 and came back as 0. Without the zeroing,
    // the old 7 would reappear in G.
    EXPECT_EQ(num.coeff[2], 0.0);
}

TEST_F(InspectorTest, EachLineEditsItsValue) {
    // G: line 2 delay, 3 numerator degree, 4 its coefficient, 5 denominator degree, 6..8 its
    // coefficients.
    ScriptedPrompt prompt({"0.5", "3", "4", "-1.5"});
    Edit(2);
    EXPECT_EQ(gTable.Transfers[1].delay, 0.5);
    Edit(4);
    EXPECT_EQ(gTable.Transfers[1].numerator.coeff[0], 3.0);
    Edit(5);
    EXPECT_EQ(gTable.Transfers[1].denominator.degree, 4);
    Edit(8);
    EXPECT_EQ(gTable.Transfers[1].denominator.coeff[2], -1.5);
    // Fatal, because the checks below index `shown` up to 3.
    ASSERT_EQ(prompt.shown.size(), 4u);
    EXPECT_EQ(prompt.shown[0].title, "0 <= RETARD (S): <= 1000000");
    EXPECT_EQ(prompt.shown[2].title, " 0 <=  Degre du denominateur <= 50 ");
    EXPECT_EQ(prompt.shown[3].title, "-1E10 <=  Coefficient 2 du denominateur <= 1E10");
    // The prompt opens on the current value: the p^2 coefficient of G's denominator is 1 before
    // the edit.
    EXPECT_EQ(prompt.shown[3].text, "1");
}

TEST_F(InspectorTest, DiscretePeriodAndLinesOutsideTheDescription) {
    gTable.Kinds[1].kind = DiscreteKind;
    gTable.Kinds[1].period = 0.1;
    ScriptedPrompt prompt({"0.2"});
    Edit(2);
    EXPECT_EQ(gTable.Kinds[1].period, 0.2);
    EXPECT_EQ(prompt.shown.at(0).title, Cp("1E-9 <=  Periode d'echantillonnage (S): <= 1000000"));
    EXPECT_EQ(prompt.shown.at(0).text, "0.1");
    Edit(0);   // no line selected
    Edit(99);  // past the last line
    // Still one prompt, from the period edit: neither of the two calls above asked anything.
    EXPECT_EQ(prompt.shown.size(), 1u);
}

TEST_F(InspectorTest, TheEditedLineStaysSelected) {
    ScriptedPrompt prompt({"5"});
    const InspectorEditOutcome outcome = Edit(8);  // G's last line, coefficient 2 of its denominator
    EXPECT_EQ(outcome.view.selectedLine, 8);
    EXPECT_EQ(outcome.view.lines.at(7), "+5.p^2");
}

TEST_F(InspectorTest, LineOnePreparesTheConversionDialog) {
    const InspectorEditOutcome outcome = Edit(1, "C");
    // Fatal, because the optional is dereferenced on the next line.
    ASSERT_TRUE(outcome.conversion.has_value());
    const ConversionDialog& dialog = *outcome.conversion;
    EXPECT_EQ(dialog.slot, 2);
    ASSERT_EQ(dialog.choices.size(), 8u);
    EXPECT_EQ(dialog.choiceText, Cp("C(Z) <- Transformée Bilineaire de C(W)"));

    gTable.Kinds[2].kind = 4;
    const InspectorEditOutcome refused = Edit(1, "C");
    EXPECT_FALSE(refused.conversion.has_value());
    EXPECT_EQ(refused.message, "CONVERSION DE C IMPOSSIBLE");
    EXPECT_EQ(sink.errors, std::vector<std::string>{"CONVERSION DE C IMPOSSIBLE"});
}

TEST_F(InspectorTest, DeletingTheShownTransferShowsTheFirstRemainingName) {
    OKSupprimeTransfertClick("C");
    const InspectorState state = MetAJourBoxTransfert("C", 3, true);
    EXPECT_EQ(state.combo.items, (std::vector<std::string>{"G", "H"}));
    EXPECT_EQ(state.combo.text, "G");
    EXPECT_EQ(state.combo.selected, -1);
    EXPECT_EQ(state.view.selectedLine, 3);
    // Deleting a name that isn't in the table changes nothing: G and H remain.
    OKSupprimeTransfertClick("X");
    EXPECT_EQ(gTable.Count, 2);
}

TEST(EntryPanelTest, LayoutOfA401WidePanel) {
    EntryPanelMetrics metrics;
    // An odd width shows the rounding: 401 / 2 gives a group 200 wide, the memo starts 2 pixels
    // further at 202, and its 197 pixels end at 399, 2 short of the edge.
    metrics.clientWidth = 401;
    metrics.clientHeight = 300;
    const EntryPanelLayout l = PanelSaisieResize(metrics);
    EXPECT_EQ(l.group, (PanelRect{0, 0, 200, 295}));
    EXPECT_EQ(l.memo, (PanelRect{202, 15, 197, 283}));
    EXPECT_EQ(l.formulaTitle.left, (197 - 101) / 2 + 202);
    EXPECT_EQ(l.deleteButton, (PanelRect{(200 - 137) / 2, 268, 137, 25}));
    EXPECT_EQ(l.nameCombo, (PanelRect{0, 15, 200, 88}));  // (268 - 0 - 2) / 3
    // The top is 15 + 21 + 2 = 38 and the height 268 - 2 - 38 = 228, so the list ends 2 pixels
    // above the delete button.
    EXPECT_EQ(l.list, (PanelRect{0, 38, 200, 228}));      // under the combo's own 21 pixels
    // With no fixed height for the combo, its computed 88 pixels count instead, and the list
    // starts at 105.
    metrics.comboFixedHeight = 0;
    EXPECT_EQ(PanelSaisieResize(metrics).list.top, 15 + 88 + 2);
}

// The run button under the memo, level with the delete button: the memo gives up the room, and
// nothing else moves.
TEST(EntryPanelTest, RunButtonUnderTheMemo) {
    EntryPanelMetrics metrics;
    metrics.clientWidth = 401;
    metrics.clientHeight = 300;
    const EntryPanelLayout without = PanelSaisieResize(metrics);
    // The metrics as constructed ask for no run button, so its rectangle stays empty.
    EXPECT_EQ(without.runButton, PanelRect{});
    metrics.runButtonWidth = 151;
    metrics.runButtonHeight = 25;
    const EntryPanelLayout l = PanelSaisieResize(metrics);
    EXPECT_EQ(l.runButton, (PanelRect{202 + (197 - 151) / 2, 268, 151, 25}));
    // The memo shrinks from 283 to 251 pixels and ends at 266, 2 pixels above the button.
    EXPECT_EQ(l.memo, (PanelRect{202, 15, 197, 268 - 2 - 15}));
    EXPECT_EQ(l.runButton.top, l.deleteButton.top);
    for (const auto& [with, before] : {std::pair{l.group, without.group},
                                       {l.groupTitle, without.groupTitle},
                                       {l.nameCombo, without.nameCombo},
                                       {l.list, without.list},
                                       {l.deleteButton, without.deleteButton},
                                       {l.formulaTitle, without.formulaTitle}}) {
        EXPECT_EQ(with, before);
    }
    // A memo narrower than the button: the button takes the memo's width.
    metrics.clientWidth = 300;
    const EntryPanelLayout narrow = PanelSaisieResize(metrics);
    EXPECT_EQ(narrow.runButton.width, narrow.memo.width);
    EXPECT_EQ(narrow.runButton.left, narrow.memo.left);
}

}  // namespace
}  // namespace qor
