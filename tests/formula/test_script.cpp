// Script execution into the table, and the table's own operations.
#include "core/FloatFault.h"
#include "core/Text.h"
#include "formula/Describe.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::Cp;

class ScriptTest : public test::QorTest {
protected:
    // Its tests compile formulas, which leaves the kind and period of the last one.
    void TearDown() override {
        ResetCompilationState();
        test::QorTest::TearDown();
    }
};

TEST_F(ScriptTest, DefaultScriptFillsThreeSlots) {
    ASSERT_EQ(ExecuteScript(DefaultScript()).failedLine, 0);
    ASSERT_EQ(gTable.Count, 3);
    EXPECT_EQ(TransferName(1), "G");
    EXPECT_EQ(TransferName(2), "C");
    EXPECT_EQ(TransferName(3), "H");
    const Transfer& h = gTable.Transfers[3];
    ASSERT_EQ(h.numerator.degree, 1);
    ASSERT_EQ(h.denominator.degree, 3);
    EXPECT_EQ(h.numerator.coeff[0], 20);
    EXPECT_EQ(h.numerator.coeff[1], 10);
    EXPECT_EQ(h.denominator.coeff[0], 20);
    EXPECT_EQ(h.denominator.coeff[1], 14);
    EXPECT_EQ(h.denominator.coeff[2], 4);
    EXPECT_EQ(h.denominator.coeff[3], 1);
    EXPECT_EQ(gTable.Kinds[2].kind, ContinuousKind);
}

TEST_F(ScriptTest, DescriptionAsTheInspectorListsIt) {
    ASSERT_EQ(ExecuteScript({"G=1/p/(p+2)", "D=1-0.5/z", "E=-(2+p)"}).failedLine, 0);
    gTable.Kinds[2].kind = DiscreteKind;
    gTable.Kinds[2].period = 0.1;
    const std::vector<std::string> g = {"Type du Transfert : CONTINU",
                                        "RETARD (S):0",
                                        Cp("Numerateur de degré 0"),
                                        " 1",
                                        Cp("Dénominateur de degré 2"),
                                        " 0",
                                        "+2.p^1",
                                        "+1.p^2"};
    EXPECT_EQ(DescribeTransfer(gTable.Transfers[1], gTable.Kinds[1]), g);
    const std::vector<std::string> d = {"Type du Transfert : DISCRET",
                                        " Periode Ech. (S):0.1",
                                        Cp("Numerateur de degré 1"),
                                        " 1",
                                        "-0.5.z^-1",
                                        Cp("Dénominateur de degré 0"),
                                        " 1"};
    EXPECT_EQ(DescribeTransfer(gTable.Transfers[2], gTable.Kinds[2]), d);
    const std::vector<std::string> e = DescribeTransfer(gTable.Transfers[3], gTable.Kinds[3]);
    EXPECT_EQ(e[3], "-2");
    EXPECT_EQ(e[4], "-1.p^1");
    EXPECT_EQ(DescribeTransfer(gTable.Transfers[1], TransferKind{3, 1, 1.0}),
              std::vector<std::string>{"Type du Transfert : INCONNU"});
    EXPECT_EQ(RealDigits, 5);
}

TEST_F(ScriptTest, LinesAreNormalisedBeforeAnything) {
    ASSERT_EQ(ExecuteScript({"g = 1 / p"}).failedLine, 0);
    EXPECT_EQ(FindTransfer("G"), 1);
    EXPECT_EQ(FindTransfer("g"), 0);  // the table compares exactly
    ASSERT_EQ(ExecuteScript({"A-B=1"}).failedLine, 0);
    EXPECT_EQ(FindTransfer("A-B"), 2);
    // A tab pasted from a spreadsheet or an editor reads as a blank, in the name and the formula.
    ASSERT_EQ(ExecuteScript({"\tk\t=\t2\t*\tg"}).failedLine, 0);
    ASSERT_EQ(FindTransfer("K"), 3);
    EXPECT_EQ(gTable.Transfers[3].numerator.coeff[0], 2.0);
    EXPECT_EQ(gTable.Transfers[3].denominator.coeff[1], 1.0);
    EXPECT_EQ(ExecuteAssignment("H\t=\t1/(p\t+1)").ok, true);
}

// Every refusal says why, so the box can show it under the line's number.
TEST_F(ScriptTest, FailingLinesAndTheirReasons) {
    struct Case {
        const char* line;
        const char* reason;
    };
    const Case cases[] = {
        {"=5", "Affectation sans destination : NOM=formule"},
        {"G", "Affectation sans destination : NOM=formule"},
        {"1G=2", "Destination incorrecte : 1G"},
        {"G_1=2", "Destination incorrecte : G_1"},  // "_" is not allowed in a destination
        {"P=1", "Nom r\xE9serv\xE9 : P"},
        {"z=1", "Nom r\xE9serv\xE9 : Z"},  // upper-cased first
        {"W=1", "Nom r\xE9serv\xE9 : W"},
        {"PI=3", "Nom r\xE9serv\xE9 : PI"},
        {"G=", "Instruction Vide"},
        {"G=1=2", "Erreur de Syntaxe"},
        {"G=(", " Erreur De syntaxe"},
        {"G=(P+1", "Mauvais Parenthesage"},
        // An operand that is no name of the table says which on a second line.
        {"G=X", " Erreur De syntaxe\nNom inconnu : X"},
        {"G=2*(P+K2)/P", " Erreur De syntaxe\nNom inconnu : K2"},
        {"G=_NX+1", " Erreur De syntaxe\nNom inconnu : _NX"},
        {"G=P*-P", " Erreur De syntaxe"},  // every name known: the syntax alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const LineOutcome line = ExecuteAssignment(c.line);
        EXPECT_FALSE(line.ok);
        EXPECT_EQ(line.reason, c.reason);
        EXPECT_EQ(line.diagnostic, "");
        const ScriptOutcome script = ExecuteScript({"", c.line});
        EXPECT_EQ(script.failedLine, 2);
        EXPECT_EQ(script.reason, c.reason);
        EXPECT_EQ(gTable.Count, 0);
    }
}

TEST_F(ScriptTest, ScriptStopsAtTheFirstFailingLine) {
    ASSERT_EQ(ExecuteScript({"G=1/p", "", "X=(", "Y=1"}).failedLine, 3);
    EXPECT_EQ(gTable.Count, 1);
    EXPECT_EQ(FindTransfer("Y"), 0);

    // The line's number stays as it was; its reason goes on a second line of the same box.
    EXPECT_EQ(OKSaisieClick({"G=1/p", "", "X=(", "Y=1"}), "Erreur Ligne n 3");
    EXPECT_EQ(sink.errors, std::vector<std::string>{"Erreur Ligne n 3\n Erreur De syntaxe"});
}

// A sum or a difference drops the delays of its terms: the line is stored as it reads, and one
// box after the script names each delayed transfer it dropped, with its line.
TEST_F(ScriptTest, ASumThatDropsADelaySaysSo) {
    ASSERT_EQ(ExecuteScript({"G=1/(p+1)", "D=1/p"}).failedLine, 0);
    gTable.Transfers[1].delay = 0.5;
    gTable.Transfers[2].delay = 2.0;
    const std::vector<std::string> lines = {
        "H=G/(1+G)",  // the closed loop of the delayed plant it is not
        "K=G*G",      // a product keeps the delays: nothing to say
        "M=G*G-1",    // the term carried twice G's delay
        "N=G+D",      // two delays dropped
        "Q=G/G+1",    // the delays cancel before the sum
        "R=1/(1+_NG)",
    };
    EXPECT_EQ(OKSaisieClick(lines), "");
    EXPECT_EQ(sink.errors,
              (std::vector<std::string>{"Attention Ligne n 1 : la somme ignore le retard de G (0.5 s)\n"
                                        "Attention Ligne n 3 : la somme ignore le retard de G (1 s)\n"
                                        "Attention Ligne n 4 : la somme ignore le retard de G (0.5 s) "
                                        "et de D (2 s)\n"
                                        "Attention Ligne n 6 : la somme ignore le retard de G (0.5 s)"}));
    // Stored as the rules define it: G·e^(-0.5p)/(1 + G), the delay of the numerator only.
    EXPECT_EQ(gTable.Transfers[FindTransfer("H")].delay, 0.5);
    EXPECT_EQ(gTable.Transfers[FindTransfer("K")].delay, 1.0);

    // A failing line still reports first; the lines stored before it keep their warning.
    sink.errors.clear();
    EXPECT_EQ(OKSaisieClick({"H=G+1", "X=("}), "Erreur Ligne n 2");
    EXPECT_EQ(sink.errors,
              (std::vector<std::string>{"Erreur Ligne n 2\n Erreur De syntaxe",
                                        "Attention Ligne n 1 : la somme ignore le retard de G (0.5 s)"}));
}

TEST_F(ScriptTest, RedefiningKeepsTheSlotAndTheOrder) {
    ASSERT_EQ(ExecuteScript({"A=1", "B=2", "A=3"}).failedLine, 0);
    EXPECT_EQ(gTable.Count, 2);
    EXPECT_EQ(TransferName(1), "A");
    EXPECT_EQ(gTable.Transfers[1].numerator.coeff[0], 3);
}

TEST_F(ScriptTest, FiftyNamesFillTheTable) {
    std::vector<std::string> lines;
    for (int k = 1; k <= 50; ++k) lines.push_back("T" + std::to_string(k) + "=" + std::to_string(k));
    ASSERT_EQ(ExecuteScript(lines).failedLine, 0);
    const ScriptOutcome full = ExecuteScript({"T51=1"});
    EXPECT_EQ(full.failedLine, 1);
    EXPECT_EQ(full.reason, "Table des transferts pleine (50 noms)");
    EXPECT_EQ(ExecuteScript({"T50=7"}).failedLine, 0);
    EXPECT_EQ(gTable.Count, 50);
}

TEST_F(ScriptTest, LongLinesAreCutAt255) {
    const std::string line = "G=1" + std::string(252, '+') + "1";  // the last "1" is cut off
    EXPECT_EQ(ExecuteScript({line}).failedLine, 1);
    EXPECT_EQ(ExecuteScript({"G=1" + std::string(300, ' ') + "+2"}).failedLine, 0);  // blanks go first
}

TEST_F(ScriptTest, DiscreteResultKeepsTheSlotsPeriod) {
    ASSERT_EQ(ExecuteScript({"A=1", "B=2", "G=1/(1-0.5/z)"}).failedLine, 0);
    gTable.Kinds[3].period = 0.1;
    ASSERT_EQ(ExecuteScript({"H=G*Z"}).failedLine, 0);
    EXPECT_EQ(FindTransfer("H"), 4);
    EXPECT_EQ(gTable.Kinds[4].kind, DiscreteKind);
    EXPECT_EQ(gTable.Kinds[4].period, 1.0);
    EXPECT_EQ(gTable.Transfers[4].delay, 0.0);
}

TEST_F(ScriptTest, DegreeOverflowAndFloatFaultsStoreNothing) {
    std::string tooHigh = "G=P";
    for (int i = 0; i < 50; ++i) tooHigh += "*P";
    EXPECT_EQ(OKSaisieClick({"A=1", tooHigh}), "Erreur Ligne n 2");
    // One box: the line's number, and the diagnostic as its reason under it.
    EXPECT_EQ(sink.errors,
              (std::vector<std::string>{"Erreur Ligne n 2\nErreur dans Multiplication de Polynomes"}));
    EXPECT_EQ(FindTransfer("G"), 0);

    sink.errors.clear();
    EXPECT_EQ(OKSaisieClick({"B=1E300*P*1E300"}), "Erreur Ligne n 1");
    EXPECT_EQ(sink.errors, std::vector<std::string>{"Erreur Ligne n 1\n" +
                                                    Cp("Dépassement de capacité en virgule flottante")});
    EXPECT_EQ(FindTransfer("B"), 0);
    EXPECT_EQ(gTable.Count, 1);

    // Division by the number 0 is not a floating-point fault: the zero denominator is stored.
    EXPECT_EQ(ExecuteScript({"C=1/0"}).failedLine, 0);
    EXPECT_EQ(gTable.Transfers[FindTransfer("C")].denominator.coeff[0], 0.0);
}

TEST_F(ScriptTest, DeleteTransferMovesLaterSlotsDown) {
    ASSERT_EQ(ExecuteScript({"A=1", "B=2", "C=3"}).failedLine, 0);
    DeleteTransfer(0);
    DeleteTransfer(4);
    EXPECT_EQ(gTable.Count, 3);
    DeleteTransfer(1);
    EXPECT_EQ(gTable.Count, 2);
    EXPECT_EQ(TransferName(1), "B");
    EXPECT_EQ(gTable.Transfers[1].numerator.coeff[0], 2);
    EXPECT_EQ(gTable.Transfers[2].numerator.coeff[0], 3);
    EXPECT_EQ(gTable.Transfers[3].numerator.coeff[0], 3);  // the former last slot keeps its copy
    EXPECT_EQ(ListCount(gTable.Names), gTable.Count);
}

TEST_F(ScriptTest, FreshTableHoldsUnitTransfers) {
    EXPECT_EQ(FindTransfer("G"), 0);
    for (int k = 1; k <= MaxTransfers; ++k) {
        EXPECT_EQ(gTable.Transfers[k].numerator.coeff[0], 1.0);
        EXPECT_EQ(gTable.Transfers[k].denominator.degree, 0);
        EXPECT_EQ(gTable.Kinds[k].kind, ContinuousKind);
        EXPECT_EQ(gTable.Kinds[k].transformation, TransformBilinear);
        EXPECT_EQ(gTable.Kinds[k].period, 1.0);
    }
}

}  // namespace
}  // namespace qor
