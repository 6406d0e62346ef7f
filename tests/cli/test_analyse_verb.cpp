// qor-cli analyse: the report in French, the same figures as one JSON object, and its failures.
#include <filesystem>
#include <fstream>

#include "app/FileCommands.h"
#include "formula/TransferTable.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::CliRun;
using test::RunTool;

// Runs the analyse verb through RunTool and compares its exit status, stdout and stderr. The
// French report is checked whole; the JSON is checked by pieces, whose last digits are cut so that
// rounding does not matter. Formulas are given directly or name a transfer that earlier options,
// --line or --load, put in the table. Compiling them changes shared state, which the fixture
// clears after each test before the base class cleans up.
class AnalyseVerbTest : public test::QorTest {
protected:
    // Its tests compile formulas, which leaves the kind and period of the last one.
    void TearDown() override {
        ResetCompilationState();
        test::QorTest::TearDown();
    }
};

TEST_F(AnalyseVerbTest, ReportOfTheDefaultLoop) {
    // The loop has unit gain where w * sqrt(w^2 + 4) = 10, so w^2 = sqrt(104) - 2 and w =
    // 2.863222. The phase there is -90° - atan(w / 2) = -145.065°, which leaves a margin of
    // 34.935°, and 0.60973 rad / 2.863222 gives the delay margin of 0.21295 s. The phase reaches
    // -180° only at infinity, hence an infinite gain margin.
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
              "Boucle fermée : stable\n"
              "Marge de gain : infini\n"
              "Marge de phase : 34.93483° à w = 2.863222 rad/s\n"
              "Marge de retard : 0.2129517 s à w = 2.863222 rad/s\n"
              "Réponse indicielle : sans valeur finale (pôles à la limite de stabilité)\n");
}

// The leading options fill the table first; --json is the analysis, not the table.
TEST_F(AnalyseVerbTest, JsonOfAStoredThirdOrderLoop) {
    // The denominator expands to 2p + 3p^2 + p^3, listed in ascending powers as [0, 2, 3, 1]. At w
    // = sqrt(2) its imaginary part w * (2 - w^2) vanishes and its real part is -3 * w^2 = -6, so
    // the gain is 2 / 6 and the gain margin 20 * log10(3) = 9.5424 dB.
    const CliRun r = RunTool({"analyse", "--line", "G=2/(p*(p+1)*(p+2))", "--json", "G"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string& j = r.out;
    // rfind with position 0 can match only at the start, so this tests a prefix: the fields must
    // come first and in this order.
    EXPECT_EQ(
        j.rfind("{\"kind\": 1, \"period\": null, \"delay\": 0,\n \"num\": [2], \"den\": [0, 2, 3, 1],", 0),
        0u)
        << j;
    // Each piece is looked for anywhere in the output, so their relative order is not checked. The
    // damping of the pole at 0 is null because its natural pulsation is 0 and the ratio has no
    // value.
    for (const char* piece :
         {"\"poles\": [[0, 0], [-1, 0], [-2, 0]]", "\"damping\": [null, 1, 1]",
          "\"natural_pulsation\": [0, 1, 2]",
          "\"stable\": \"limit\", \"unstable_poles\": 0, \"limit_poles\": 1, \"multiple_limit_poles\": 0,",
          "\"static_gain\": null", "\"integrators\": 1", "\"gain_margin_db\": 9.54242509439",
          "\"phase_crossover\": 1.41421356237", "\"crossovers\": [{\"type\": \"gain\", \"w\": 0.749",
          "\"delay_margin\": 0.759581", "{\"type\": \"phase\", \"w\": 1.41421356237",
          "\"closed_loop_stable\": true, \"closed_loop_unstable_poles\": 0,",
          // T = 2/(p³ + 3p² + 2p + 2): |T| is largest at ω² = 2/3.
          "\"closed_loop\": {\"resonance_peak_db\": 5.2827", "\"resonance_w\": 0.81649658",
          "\"nyquist\": {\"open_loop_unstable_poles\": 0, \"encirclements\": 0, "
          "\"closed_loop_unstable_poles\": 0}",
          "\"step\": {\"final_value\": null,", "\"horizon\": null}}\n"}) {
        EXPECT_NE(j.find(piece), std::string::npos) << piece << "\n" << j;
    }
    EXPECT_EQ(j.find("\"name\""), std::string::npos);  // no table
}

TEST_F(AnalyseVerbTest, StepFiguresOfAClosedLoopInJson) {
    // The step figures describe the transfer as given, with no loop closed around it: closing one
    // would give 1/(p^2 + p + 2) and a final value of 0.5 instead of 1. The gain margin is null
    // because the phase reaches -180° only at infinity.
    const CliRun r = RunTool({"analyse", "--json", "--", "1/(p*p+p+1)"});
    EXPECT_EQ(r.status, 0);
    // ζ = 0.5: overshoot e^(-π/√3) = 16.303 %, peak at 2π/√3 = 3.6276 s.
    for (const char* piece : {"\"stable\": true", "\"static_gain\": 1,", "\"gain_margin_db\": null",
                              "\"step\": {\"final_value\": 1,", "\"overshoot_percent\": 16.303353",
                              "\"peak_time\": 3.62759872"}) {
        EXPECT_NE(r.out.find(piece), std::string::npos) << piece << "\n" << r.out;
    }
}

// The gain raised too far: the closed loop is unstable, and says so; no delay margin; the
// Nyquist criterion counts two turns. 2/(p - 1): one unstable pole, one turn the other way.
TEST_F(AnalyseVerbTest, ClosedLoopFiguresInJson) {
    struct Case {
        const char* formula;
        std::vector<const char*> pieces;
    };
    // In each Nyquist result with numbers, closed-loop unstable poles = open-loop unstable poles +
    // encirclements: 0 + 2 = 2, then 1 - 1 = 0. For 8/(p + 1)^3 the curve passes through -1
    // itself, at w = sqrt(3) where |1 + jw|^3 = 8, so the turns cannot be counted and are null.
    // 1/p^3 has no pole in the right half-plane, yet its triple pole at 0 makes it unstable, not
    // merely at the limit.
    const Case cases[] = {
        {"100/(p*(p+2)*(p+5))",
         {"\"delay_margin\": null,", "\"margin\": -8.89124312960", "\"delay_margin\": null}]",
          "\"closed_loop_stable\": false, \"closed_loop_unstable_poles\": 2,",
          "\"closed_loop\": {\"resonance_peak_db\": null, \"resonance_w\": null, \"bandwidth_w\": null}",
          "\"nyquist\": {\"open_loop_unstable_poles\": 0, \"encirclements\": 2, "
          "\"closed_loop_unstable_poles\": 2}"}},
        {"2/(p-1)",
         {"\"stable\": false, \"unstable_poles\": 1,", "\"closed_loop_stable\": true",
          "\"nyquist\": {\"open_loop_unstable_poles\": 1, \"encirclements\": -1, "
          "\"closed_loop_unstable_poles\": 0}"}},
        {"8/((p+1)*(p+1)*(p+1))",
         {"\"closed_loop_stable\": \"limit\", \"closed_loop_unstable_poles\": 0,",
          "\"nyquist\": {\"open_loop_unstable_poles\": 0, \"encirclements\": null, "
          "\"closed_loop_unstable_poles\": null}"}},
        {"1/(p*p*p)",
         {"\"stable\": false, \"unstable_poles\": 0, \"limit_poles\": 3, \"multiple_limit_poles\": 3,"}},
        // 1/(p + 1): rise from ln(10/9) to ln 10, the horizon beyond the 2 % band at ln 50.
        {"1/(p+1)",
         {"\"rise_start_time\": 0.10536051565", "\"rise_end_time\": 2.30258509299",
          "\"settling_time_2\": 3.91202300"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const CliRun r = RunTool({"analyse", "--json", "--", c.formula});
        EXPECT_EQ(r.status, 0);
        for (const char* piece : c.pieces)
            EXPECT_NE(r.out.find(piece), std::string::npos) << piece << "\n" << r.out;
    }
}

// A delayed transfer loaded from a file, summed by a line: the warning reaches stderr, the run
// goes on and succeeds.
TEST_F(AnalyseVerbTest, ASumThatDropsADelayWarnsOnStderr) {
    const auto path = std::filesystem::temp_directory_path() / "qor_analyse_verb_delay.Qo3";
    // The stream is a temporary that ends with this statement, so the file is flushed and closed
    // before the tool opens it. Binary mode keeps the CR LF breaks exactly as written. The
    // transfer is 1/(1 + p) with a delay of 0.5 s.
    std::ofstream(path, std::ios::binary) << "VERSION QOR :1\r\n"
                                             "NOMBRE DE TRANSFERTS :1\r\n"
                                             "TRF(1).NOM : G\r\n"
                                             "TRF(1).TYPE DE TRANSFERT : 1\r\n"
                                             "TRF(1).TYPE DE TRANSFORMATION : 1\r\n"
                                             "TRF(1).TECH : 1.00000000000000E+0000\r\n"
                                             "TRF(1).RETARD : 5.00000000000000E-0001\r\n"
                                             "TRF(1).ORDRE NUM : 0\r\n"
                                             "TRF(1).Num(0) :  1.00000000000000E+0000\r\n"
                                             "TRF(1).ORDRE DEN : 1\r\n"
                                             "TRF(1).Den(0) :  1.00000000000000E+0000\r\n"
                                             "TRF(1).Den(1) :  1.00000000000000E+0000\r\n";
    // Options act in the order given: --load must come before --line, or G would be unknown when
    // the line is compiled.
    const CliRun r = RunTool({"analyse", "--load", path.string(), "--line", "H=G/(1+G)", "H"});
    // Removed before the checks, so that nothing is left behind whatever they find.
    std::filesystem::remove(path);
    ResetConfigFileState();  // the load remembers its file
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Attention Ligne n 1 : la somme ignore le retard de G (0.5 s)\n");
    // The delay is dropped only in the sum 1+G; the G in the numerator still carries its 0.5 s
    // into H.
    EXPECT_EQ(r.out.rfind("Type : CONTINU\nRetard (s) : 0.5\n", 0), 0u) << r.out;
}

TEST_F(AnalyseVerbTest, FailuresExitWithTheirMessage) {
    struct Case {
        std::vector<std::string> args;
        int status;
        // A null pointer means that only the status and the empty stdout are checked.
        const char* err;
    };
    // 1E-320 is not zero, so the denominator keeps degree 1, but its root, about -1E320, exceeds
    // the largest double (about 1.8E308) and no pole can be given. The length cases sit just over
    // the limit: 7 + 249 and 1 + 255 characters both make 256.
    const Case cases[] = {
        {{"analyse", "--", "(p+1"}, 1, "Mauvais Parenthesage\n"},
        {{"analyse", "--", "1/0"}, 1, "Dénominateur nul : analyse impossible\n"},
        {{"analyse", "--line", "G=(", "G"}, 1, "Erreur Ligne n 1\n Erreur De syntaxe\n"},
        {{"analyse", "--", "G"}, 1, " Erreur De syntaxe\nNom inconnu : G\n"},  // G is not in the table
        {{"analyse", "--", "1/(1E-320*p+1)"},
         1,
         "Pôles ou zéros impossibles à calculer : analyse impossible\n"},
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
        // Cut to 40 characters because one of the formulas is over 120,000 characters long.
        SCOPED_TRACE(c.args.back().substr(0, 40));
        const CliRun r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status);
        // A failed analysis prints nothing on stdout, so a script never receives half a report.
        EXPECT_EQ(r.out, "");
        if (c.err != nullptr) {
            EXPECT_EQ(r.err, c.err);
        }
    }
}

// The longest formula the limit lets through is analysed whole.
TEST_F(AnalyseVerbTest, AFormulaOfExactly255CharactersIsAnalysed) {
    // 7 characters plus 248 blanks make 255, the last length accepted; the blanks do not change
    // the formula, whose pole stays at -1.
    const CliRun r = RunTool({"analyse", "--json", "--", "1/(p+1)" + std::string(248, ' ')});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"poles\": [[-1, 0]]"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qor
