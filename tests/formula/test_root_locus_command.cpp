// The root-locus command of a formula: compiled as a script line, its report in French, its
// refusals shown and returned, the table left as it was.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/Text.h"
#include "formula/RootLocusCommand.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::Cp;

// Fixture of the root-locus tests. They store transfers with Define, adjust in gTable what the
// script left at its default, such as a delay or a period, then call RootLocus and compare its
// message, lines and figures. The boxes it would show are collected in sink.
class RootLocusCommandTest : public test::QorTest {
protected:
    // Its tests compile formulas, which leaves the kind and period of the last one.
    void TearDown() override {
        ResetCompilationState();
        test::QorTest::TearDown();
    }
    // ASSERT_EQ needs a function returning void, and a failure leaves Define alone: the calling
    // test goes on, marked as failed. A failedLine of 0 means that no line failed.
    void Define(const std::vector<std::string>& lines) { ASSERT_EQ(ExecuteScript(lines).failedLine, 0); }
};

// Everything but the last line, which says how the branches were sampled.
std::vector<std::string> Figures(std::vector<std::string> lines) {
    if (!lines.empty()) lines.pop_back();
    return lines;
}

// The figures can be worked by hand. The poles 0, -2 and -5 centre the asymptotes at -7/3.
// Separation points solve 3p² + 14p + 10 = 0, giving -0.880367 and -3.7863. On the axis p³ + 7p² +
// 10p + K = 0 needs w² = 10 and K = 7·10 = 70.
TEST_F(RootLocusCommandTest, ReportOfTheThirdOrderLoop) {
    const LocusOutcome outcome = RootLocus("1/(p*(p+2)*(p+5))");
    ASSERT_EQ(outcome.message, "");
    EXPECT_EQ(Figures(outcome.lines), (std::vector<std::string>{
                                          "Lieu des racines de 1 + K.L = 0 pour K > 0",
                                          "Type : CONTINU",
                                          Cp("Pôles (3) :"),
                                          "  0",
                                          "  -2",
                                          "  -5",
                                          Cp("Zéros : aucun"),
                                          Cp("Asymptotes : centre -2.333333, angles -60°, 60°, 180°"),
                                          Cp("Points de séparation et de rencontre :"),
                                          "  -0.880367 : K = 4.060673",
                                          Cp("Croisements de l'axe imaginaire :"),
                                          Cp("  ±3.162278j : Kc = 70, wc = 3.162278 rad/s"),
                                          Cp("Angles de départ : aucun"),
                                          Cp("Angles d'arrivée : aucun"),
                                      }));
    // rfind from position 0 tests a prefix: the number of branches is fixed, the sampling details
    // after the bracket are left free.
    EXPECT_EQ(outcome.lines.back().rfind("Branches : 3 (", 0), 0u) << outcome.lines.back();
    EXPECT_TRUE(sink.errors.empty());

    // The same loop with K < 0 takes the other root, -3.7863, where K = -8.208821, and its
    // asymptotes turn by 60°. K = 7w² on the axis cannot be negative, so no crossing remains.
    const std::vector<std::string> negative = RootLocus("1/(p*(p+2)*(p+5))", LocusSign::Negative).lines;
    ASSERT_GE(negative.size(), 11u);
    EXPECT_EQ(negative[0], "Lieu des racines de 1 + K.L = 0 pour K < 0");
    EXPECT_EQ(negative[7], Cp("Asymptotes : centre -2.333333, angles -120°, 0°, 120°"));
    EXPECT_EQ(negative[9], "  -3.7863 : K = -8.208821");
    EXPECT_EQ(negative[10], Cp("Croisements de l'axe imaginaire : aucun"));
}

// A discrete loop takes the period of its transfers; its crossings are of the unit circle, at
// wc = arg(z)/T. A complex pole pair has one departure angle each.
TEST_F(RootLocusCommandTest, DiscreteLoopFromTheTable) {
    Define({"L=0.5/((Z-1)*(Z-0.5))", "G=(P+1)/(P*(P*P+2*P+5))"});
    // Slots count from 1 in order of definition, so this is L. The period has to be set after
    // Define and before RootLocus, which reads it from the table.
    gTable.Kinds[1].period = 0.1;
    const LocusOutcome outcome = RootLocus("L");
    ASSERT_EQ(outcome.message, "");
    EXPECT_EQ(outcome.figures.kind, DiscreteKind);
    EXPECT_EQ(outcome.figures.period, 0.1);
    const std::vector<std::string> lines = Figures(outcome.lines);
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[1], "Type : DISCRET");
    EXPECT_EQ(lines[2], Cp("Période d'échantillonnage (s) : 0.1"));
    EXPECT_EQ(lines[4], "  1 (p = 0)");
    // Halfway between the poles 1 and 0.5: K = 0.25·0.25/0.5 = 0.125.
    EXPECT_EQ(lines[9], "  0.75 : K = 0.125");
    EXPECT_EQ(lines[10], Cp("Croisements du cercle unité :"));
    // The closed loop is z² - 1.5z + 0.5 + 0.5K. Complex roots reach the unit circle when their
    // product is 1, so K = 1, with real part 0.75 and imaginary part sqrt(1 - 0.5625).
    EXPECT_EQ(lines[11], Cp("  0.75 ± 0.6614378j : Kc = 1, wc = ") +
                             FormatRealDigits(7, std::acos(0.75) / 0.1) + " rad/s");

    const std::vector<std::string> pair = RootLocus("G").lines;
    const auto at = std::find(pair.begin(), pair.end(), Cp("Angles de départ :"));
    ASSERT_NE(at, pair.end());
    // 180° + 90° from the zero -1, less 116.565° from the pole 0 and 90° from the conjugate pole,
    // leaves 63.435°. The conjugate has the opposite angle.
    EXPECT_EQ(*(at + 1), Cp("  -1 + 2j : 63.43495°"));
    EXPECT_EQ(*(at + 2), Cp("  -1 - 2j : -63.43495°"));
}

TEST_F(RootLocusCommandTest, ClosedLoopAtAGain) {
    const LocusOutcome outcome = RootLocus("4/(p*(p+2))");
    ASSERT_EQ(outcome.message, "");
    // 4·K/(p² + 2p + 4K) at K = 1: wn = 2, zeta = 0.5.
    const std::vector<std::string> lines =
        LocusGainReport(outcome.figures, LocusAtGain(outcome.figures, 1.0));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], Cp("Boucle fermée pour K = 1 :"));
    EXPECT_EQ(lines[1], Cp("Pôles en boucle fermée (2) :"));
    EXPECT_EQ(lines[2], "  -1 + 1.732051j : zeta = 0.5, wn = 2 rad/s");
    EXPECT_EQ(lines[3], "  -1 - 1.732051j : zeta = 0.5, wn = 2 rad/s");
    EXPECT_EQ(lines[4], Cp("Réponse indicielle de la boucle fermée :"));
}

TEST_F(RootLocusCommandTest, FailuresAreShownAndReturned) {
    Define({"G=1/(P+1)", "D=1/(1-0.5/Z)"});
    // G now carries a delay, which the case "G" needs. "G*D" still reports the mixture of kinds,
    // so that refusal comes ahead of the one for the delay.
    gTable.Transfers[1].delay = 0.5;
    struct Case {
        const char* formula;
        const char* message;
    };
    // The first three and the last fail while the formula is compiled; the others compile and are
    // refused as loops. In the last, 1E300·1E300 exceeds the range of a double.
    const Case cases[] = {
        {"(p+1", "Mauvais Parenthesage"},
        {"", "Instruction Vide"},
        {"G*D", "Melange entre transferts discrets et continus "},
        {"G", "Lieu des racines impossible : la boucle a un retard, son lieu a une infinit\xE9 de branches"},
        {"1/0", "Lieu des racines impossible : d\xE9nominateur nul"},
        {"0*P/(P+1)", "Lieu des racines impossible : num\xE9rateur nul"},
        {"5", "Lieu des racines impossible : la boucle n'a pas de p\xF4le"},
        {"(P+1)*(P+2)/P", "Lieu des racines impossible : plus de z\xE9ros que de p\xF4les"},
        {"1E300*P*1E300", "D\xE9passement de capacit\xE9 en virgule flottante"},
    };
    const int countBefore = gTable.Count;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        // Emptied per case, so the comparison below also proves that one box was shown, not
        // several.
        sink.errors.clear();
        const LocusOutcome outcome = RootLocus(c.formula);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(sink.errors, std::vector<std::string>{c.message});
        EXPECT_TRUE(outcome.lines.empty());
        EXPECT_TRUE(outcome.figures.branches.empty());
    }
    EXPECT_EQ(gTable.Count, countBefore);
    EXPECT_EQ(gTable.Transfers[1].delay, 0.5);
    EXPECT_FALSE(gCompilation.StrictKinds);
}

}  // namespace
}  // namespace qor
