// qor-cli analyse: the report in French, the same figures as one JSON object, and its failures.
#include "formula/TransferTable.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::CliRun;
using test::RunTool;

class AnalyseVerbTest : public test::QorTest {
protected:
    // Its tests compile formulas, which leaves the kind and period of the last one.
    void TearDown() override {
        ResetCompilationState();
        test::QorTest::TearDown();
    }
};

TEST_F(AnalyseVerbTest, ReportOfTheDefaultLoop) {
    const CliRun r = RunTool({"analyse", "--", "10/(p*(p+2))"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "Type : CONTINU\n"
              "Retard (s) : 0\n"
              "Numérateur : 10\n"
              "Dénominateur : 2.p + p^2\n"
              "Zéros : aucun\n"
              "Pôles (2) :\n"
              "  0 : zeta = -, wn = 0 rad/s\n"
              "  -2 : zeta = 1, wn = 2 rad/s\n"
              "Stabilité : à la limite (pôles sur l'axe imaginaire)\n"
              "Gain statique : infini (1 intégrateur)\n"
              "Classe : 1\n"
              "Croisements de la boucle ouverte (de 0.002 à 2000 rad/s) :\n"
              "  gain à w = 2.863222 rad/s : marge de phase 34.93483°, marge de retard 0.2129517 s\n"
              "Marge de gain : infini\n"
              "Marge de phase : 34.93483° à w = 2.863222 rad/s\n"
              "Marge de retard : 0.2129517 s à w = 2.863222 rad/s\n"
              "Réponse indicielle : sans valeur finale (pôles à la limite de stabilité)\n");
}

// The leading options fill the table first; --json is the analysis, not the table.
TEST_F(AnalyseVerbTest, JsonOfAStoredThirdOrderLoop) {
    const CliRun r = RunTool({"analyse", "--line", "G=2/(p*(p+1)*(p+2))", "--json", "G"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string& j = r.out;
    EXPECT_EQ(
        j.rfind("{\"kind\": 1, \"period\": null, \"delay\": 0,\n \"num\": [2], \"den\": [0, 2, 3, 1],", 0),
        0u)
        << j;
    for (const char* piece :
         {"\"poles\": [[0, 0], [-1, 0], [-2, 0]]", "\"damping\": [null, 1, 1]",
          "\"natural_pulsation\": [0, 1, 2]", "\"stable\": \"limit\"", "\"unstable_poles\": 0",
          "\"static_gain\": null", "\"integrators\": 1", "\"gain_margin_db\": 9.54242509439",
          "\"phase_crossover\": 1.41421356237", "\"crossovers\": [{\"type\": \"gain\", \"w\": 0.749",
          "{\"type\": \"phase\", \"w\": 1.41421356237", "\"step\": {\"final_value\": null,",
          "\"settling_time_5\": null}}\n"}) {
        EXPECT_NE(j.find(piece), std::string::npos) << piece << "\n" << j;
    }
    EXPECT_EQ(j.find("\"name\""), std::string::npos);  // no table
}

TEST_F(AnalyseVerbTest, StepFiguresOfAClosedLoopInJson) {
    const CliRun r = RunTool({"analyse", "--json", "--", "1/(p*p+p+1)"});
    EXPECT_EQ(r.status, 0);
    // ζ = 0.5: overshoot e^(-π/√3) = 16.303 %, peak at 2π/√3 = 3.6276 s.
    for (const char* piece : {"\"stable\": true", "\"static_gain\": 1,", "\"gain_margin_db\": null",
                              "\"step\": {\"final_value\": 1,", "\"overshoot_percent\": 16.303353",
                              "\"peak_time\": 3.62759872"}) {
        EXPECT_NE(r.out.find(piece), std::string::npos) << piece << "\n" << r.out;
    }
}

TEST_F(AnalyseVerbTest, FailuresExitWithTheirMessage) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {{"analyse", "--", "(p+1"}, 1, "Mauvais Parenthesage\n"},
        {{"analyse", "--", "1/0"}, 1, "Dénominateur nul : analyse impossible\n"},
        {{"analyse", "--line", "G=(", "G"}, 1, "Erreur Ligne n 1\n Erreur De syntaxe\n"},
        {{"analyse", "--", "G"}, 1, " Erreur De syntaxe\n"},  // G is not in the table
        {{"analyse"}, 2, nullptr},
        // Longer than 255 characters, blanks included: refused rather than analysed cut.
        {{"analyse", "--", "1/(p+1)" + std::string(249, ' ')},
         1,
         "Formule trop longue (255 caractères au plus)\n"},
        {{"analyse", "--", std::string(120'000, '1') + "/(p+1)"},
         1,
         "Formule trop longue (255 caractères au plus)\n"},
        {{"analyse", "--line", "G=1/(p+1)", "--", "G" + std::string(255, '+')},
         1,
         "Formule trop longue (255 caractères au plus)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back().substr(0, 40));
        const CliRun r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        if (c.err != nullptr) {
            EXPECT_EQ(r.err, c.err);
        }
    }
}

// The longest formula the limit lets through is analysed whole.
TEST_F(AnalyseVerbTest, AFormulaOfExactly255CharactersIsAnalysed) {
    const CliRun r = RunTool({"analyse", "--json", "--", "1/(p+1)" + std::string(248, ' ')});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"poles\": [[-1, 0]]"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qor
