// tests/app/test_closed_loop_windows.cpp — a closed loop of a delayed loop in the windows'
// commands: the inspector describes and edits its loop, the conversion dialog and the pole
// placement refuse it with the reason.
#include "app/ConversionDialog.h"
#include "app/Inspector.h"
#include "app/PolePlacementWindow.h"
#include "core/Text.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::Cp;

class ClosedLoopWindowsTest : public test::QorTest {
protected:
    // G = 1/(p+1) delayed by 0.5 s and H = BF(2*G).
    void SetUp() override {
        QorTest::SetUp();
        ASSERT_EQ(ExecuteScript({"G=1/(p+1)"}).failedLine, 0);
        gTable.Transfers[1].delay = 0.5;
        ASSERT_EQ(ExecuteScript({"H=BF(2*G)"}).failedLine, 0);
    }
    void TearDown() override {
        ResetCompilationState();
        QorTest::TearDown();
    }
};

TEST_F(ClosedLoopWindowsTest, InspectorEditsTheLoop) {
    const std::vector<std::string> lines = {"Type du Transfert : CONTINU",
                                            Cp("Boucle fermée de : (2)/(1 + p), retard 0.5"),
                                            Cp("Numerateur de degré 0"),
                                            " 2",
                                            Cp("Dénominateur de degré 1"),
                                            " 1",
                                            "+1.p^1"};
    const TransferView view = MetAJourBoutonsForTransfert("H", 2);
    EXPECT_EQ(view.lines, lines);
    EXPECT_TRUE(view.deleteEnabled);

    // Line 2 edits the loop's delay, the coefficient lines its polynomials: still a loop.
    test::ScriptedPrompt prompt({"0.25", "3"});
    EXPECT_EQ(ListCoeffsTransfertDblClick(2, "H").view.lines[1],
              Cp("Boucle fermée de : (2)/(1 + p), retard 0.25"));
    EXPECT_EQ(ListCoeffsTransfertDblClick(4, "H").view.lines[1],
              Cp("Boucle fermée de : (3)/(1 + p), retard 0.25"));
    EXPECT_TRUE(gTable.Kinds[2].closedLoop);

    // Given the delay 0, the loop is rational: the slot becomes N/(D + N) = 3/(4 + p).
    test::ScriptedPrompt zero({"0"});
    const TransferView plain = ListCoeffsTransfertDblClick(2, "H").view;
    EXPECT_FALSE(gTable.Kinds[2].closedLoop);
    EXPECT_EQ(plain.lines, (std::vector<std::string>{"Type du Transfert : CONTINU", "RETARD (S):0",
                                                     Cp("Numerateur de degré 0"), " 3",
                                                     Cp("Dénominateur de degré 1"), " 4", "+1.p^1"}));
}

TEST_F(ClosedLoopWindowsTest, ConversionAndPolePlacementRefuseIt) {
    ConversionDialog dialog;
    const std::string refused =
        Cp("CONVERSION DE H IMPOSSIBLE\nBoucle fermée avec retard (BF) : pas de forme "
           "rationnelle");
    EXPECT_EQ(OpenConversionDialog("H", dialog), refused);
    EXPECT_EQ(ListCoeffsTransfertDblClick(1, "H").message, refused);
    EXPECT_EQ(sink.errors, (std::vector<std::string>{refused, refused}));
    EXPECT_EQ(OpenConversionDialog("G", dialog), "");  // the delayed loop itself converts
    // A dialog opened before the slot became a loop does not apply to it either.
    ASSERT_EQ(ExecuteScript({"G=BF(G)"}).failedLine, 0);
    dialog.periodText = "0.1";
    EXPECT_EQ(ButtAppliqueTransformClick(dialog),
              Cp("IMPOSSIBLE D'APPLIQUER LA TRANSFORMATION\nBoucle fermée avec retard (BF) : pas de forme "
                 "rationnelle"));
    EXPECT_TRUE(gTable.Kinds[1].closedLoop);

    PlacementScripts scripts;
    scripts.MemoPlacementDePoles.at(1) = "B=H";  // a copy of a closed loop is one
    sink.errors.clear();
    const PlacementOutcome outcome = DeterminerCRRfSSfparplacementdepoles1Click(scripts);
    EXPECT_EQ(outcome.message, Cp("Placement de poles impossible : B est une boucle fermée avec retard (BF), "
                                  "sans forme rationnelle"));
    EXPECT_FALSE(outcome.stored);
}

}  // namespace
}  // namespace qor
