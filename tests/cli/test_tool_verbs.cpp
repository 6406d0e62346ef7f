// qor-cli sampled, compare and the new methods of convert, in-process: their text and JSON, the
// CSV and PNG files, the period of a discrete controller, refusals and usage errors, and a
// configuration file holding a new transformation code.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/FileCommands.h"
#include "core/Text.h"
#include "formula/TransferTable.h"
#include "plot/DotFont.h"
#include "plot/PlotEngine.h"

#include "tests/plot/PngTestSupport.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::CliRun;
using test::RunTool;

// The tool runs inside the test process, so what one command sets would still be there for the
// next test. The fixture resets that state after each test and removes the files registered
// through TempPath.
class ToolVerbTest : public test::QorTest {
protected:
    std::string TempPath(const std::string& name) {
        // The process number keeps test processes running at the same time apart. The path is only
        // registered here: the tool creates the file, and a test that fails before that leaves
        // nothing to remove, which remove() accepts.
        const auto path =
            std::filesystem::temp_directory_path() / ("qor_tool_verb_" + std::to_string(::getpid()) + name);
        files.push_back(path);
        return path.string();
    }
    static std::string Read(const std::string& path) {
        // Binary mode keeps line ends as written, which the check of the saved configuration's
        // \r\n relies on.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void TearDown() override {
        // The files go first, then the state the commands left, and the base fixture's own
        // clean-up comes last.
        for (const auto& f : files) std::filesystem::remove(f);
        ResetCompilationState();
        ResetConfigFileState();  // --save and --load remember the file
        ResetPlotSettings();
        ResetTextSettings();
        test::QorTest::TearDown();
    }
    std::vector<std::filesystem::path> files;
};

TEST_F(ToolVerbTest, SampledReportAndJson) {
    CliRun r = RunTool({"sampled", "--plant", "1/(p*(p+1))", "--controller", "1", "--duration", "6"});
    EXPECT_EQ(r.status, 0) << r.err;
    // With T = 1 the samples follow y(k+2) = y(k+1) - 0.632 y(k) + 0.632, from y(0) = 0 and y(1) =
    // 0.368, so y(2) = 1. They pass 10 % at 1 s and 90 % at 2 s, a rise time of 1 s. On paper y(3)
    // and y(4) are both 1.3996, so the printed instant of 4 s hangs on the last bits or on how a
    // tie is settled.
    EXPECT_EQ(r.out,
              "Période T = 1 s, retard du procédé 0 s, durée 6 s (16 points par période)\n"
              "Boucle fermée : stable\n"
              "Valeur finale : y(t) 1 ; y(kT) 1\n"
              "Temps de montée (10-90 %) : y(t) 1.358619 s ; y(kT) 1 s\n"
              "Dépassement : y(t) 44.88448 % ; y(kT) 39.95764 %\n"
              "Pic : y(t) 1.448845 ; y(kT) 1.399576\n"
              "Instant du pic : y(t) 3.458675 s ; y(kT) 4 s\n"
              "Temps de réponse à 5 % : y(t) non atteint ; y(kT) non atteint\n"
              "Temps de réponse à 2 % : y(t) non atteint ; y(kT) non atteint\n");

    r = RunTool({"sampled", "--plant", "1/(p*(p+1))", "--controller", "1", "--duration", "6", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.out.rfind("{\"period\": 1, \"duration\": 6, \"delay\": 0, \"sub_steps\": 16, \"stable\": true,\n"
                    " \"samples\": [[0, 0], [1, 0.36787944117144",
                    0),
        0u)
        << r.out;
    for (const char* key :
         {"\"control\": [[0, 1], [1, 0.63212055882855", "\"continuous_step\": {\"final_value\": 1, ",
          "\"peak_value\": 1.4488447950", "\"sampled_step\": {\"final_value\": 1, \"rise_time\": 1, ",
          "\"settling_time_2\": null, \"settling_time_5\": null, \"note\": null}}\n"}) {
        EXPECT_NE(r.out.find(key), std::string::npos) << key;
    }
    // --json is the loop's, not the table's; an unstable loop says why its figures are missing.
    r = RunTool({"sampled", "--line", "G=1/(p*(p+1))", "--plant", "G", "--controller", "3", "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("\"name\""), std::string::npos);
    EXPECT_NE(r.out.find("\"stable\": false"), std::string::npos);
    EXPECT_NE(r.out.find("\"final_value\": null, \"rise_time\": null"), std::string::npos);
    EXPECT_NE(r.out.find("\"note\": \"divergente (système instable)\""), std::string::npos);
}

TEST_F(ToolVerbTest, SampledCsvAndPng) {
    const std::string csv = TempPath("loop.csv");
    const std::string png = TempPath("loop.png");
    // A duration of 2 s at 0.5 s a period is four periods, the base of the row counts below.
    const CliRun r = RunTool({"sampled", "--plant", "1/(p+1)", "--controller", "0.5", "--period", "0.5",
                              "--duration", "2", "--csv", csv, "--png", png, "--size", "300x200"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = Read(csv);
    // At t = 0 the output is 0 and the error 1, so the controller 0.5 gives u = 0.5, and the row
    // is flagged as a sample.
    ASSERT_EQ(text.rfind("t,y,u,sample\n0,0,0.5,1\n", 0), 0u) << text.substr(0, 80);
    std::istringstream lines(text);
    std::string line;
    std::string last;
    int rows = 0;
    int samples = 0;
    // The header is read and dropped, so that rows counts data only.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        ++rows;
        // The sample flag is the last column, so the last character of the line is enough. The
        // five flagged rows are those at 0, 0.5, 1, 1.5 and 2 s: both ends count.
        if (line.back() == '1') ++samples;
        last = line;
    }
    EXPECT_EQ(rows, 4 * 16 + 1);  // 16 points a period, the last sample
    EXPECT_EQ(samples, 5);
    EXPECT_EQ(last.substr(0, 2), "2,");  // ends at the duration
    test::PngPicture picture;
    ASSERT_TRUE(test::ReadPng(png, picture));
    EXPECT_EQ(picture.width, 300);
    EXPECT_EQ(picture.height, 200);
}

TEST_F(ToolVerbTest, SampledPeriodAndRefusals) {
    // A controller of stored discrete transfers brings their period; --period may repeat it, not
    // contradict it.
    const std::vector<std::string> script = {"--line",  "C=0.5/(1-0.5/Z)", "--plant",
                                             "1/(p+1)", "--controller",    "C"};
    // Runs sampled with the stored controller C and the options given. The verb must come first,
    // and the --line that defines C is part of each run.
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args{"sampled"};
        args.insert(args.end(), script.begin(), script.end());
        args.insert(args.end(), more.begin(), more.end());
        return RunTool(args);
    };
    // Without --period the stored controller's own period applies; the next call repeats that same
    // period, 1 s, and is accepted.
    EXPECT_EQ(with({"--json"}).status, 0);
    EXPECT_EQ(with({"--period", "1", "--json"}).status, 0);
    const CliRun contradicted = with({"--period", "0.1"});
    EXPECT_EQ(contradicted.status, 1);
    EXPECT_EQ(
        contradicted.err,
        "Le correcteur a sa periode, 1 s, celle de ses transferts discrets : --period ne s'y applique pas\n");
    // A controller of z alone has no period of its own: --period gives it one.
    const CliRun own = RunTool({"sampled", "--plant", "1/(p+1)", "--controller", "(0.5-0.2/z)/(1-1/z)",
                                "--period", "0.1", "--duration", "1", "--json"});
    EXPECT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(own.out.rfind("{\"period\": 0.1, \"duration\": 1,", 0), 0u) << own.out;

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Status 1 is a request understood but refused, status 2 a misuse of the options. The duration
    // of 1e9 s is counted in periods: with no --period given T is 1 s, so it asks for 1e9 of them
    // against a limit of 20000.
    const Case cases[] = {
        {{"sampled", "--plant", "1/(1-0.5/Z)", "--controller", "1"},
         1,
         "Procédé G : il doit être continu (en p)\n"},
        {{"sampled", "--plant", "1/(p+1)", "--controller", "p"},
         1,
         "Correcteur C : il doit être discret (en z) ou constant\n"},
        {{"sampled", "--plant", "1/(p+1)", "--controller", "1", "--duration", "1e9"},
         1,
         "Durée trop longue : au plus 20000 périodes\n"},
        {{"sampled", "--plant", "1/(p+1)", "--controller", "1", "--size", "10x10"},
         2,
         "Erreur d'utilisation : --size et --zoom ne servent qu'avec --png, --svg ou --pdf\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        const CliRun r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(RunTool({"sampled", "--plant", "1/(p+1)"}).status, 2);  // --controller is required
}

TEST_F(ToolVerbTest, CompareJsonTextAndCurves) {
    CliRun r = RunTool(
        {"compare", "--period", "0.1", "--methods", "zoh,forward-euler,matched", "--json", "--", "1/(p+1)"});
    ASSERT_EQ(r.status, 0) << r.err;
    // e^-0.1 = 0.9048374180359595, 1 - e^-0.1 = 0.09516258196404048; the hold reaches them through
    // a matrix exponential, to its last bits.
    EXPECT_EQ(r.out.rfind("{\"period\": 0.1, \"prewarp\": 1, \"matched_pulsation\": null,\n"
                          " \"continuous_poles\": [[-1, 0]],\n"
                          " \"exp_poles\": [[0.9048374180359595, 0]],\n"
                          " \"methods\": [\n"
                          "  {\"method\": \"zoh\", \"num\": [0, 0.0951625819640",
                          0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find("\"den\": [1, -0.904837418035959"), std::string::npos);
    // Forward Euler replaces p by (1 - z^-1)/(T z^-1), so 1/(p+1) becomes 0.1 z^-1/(1 - 0.9 z^-1).
    // The matched coefficients are compared in full, to the last digit, unlike those of the hold
    // above.
    EXPECT_NE(
        r.out.find("  {\"method\": \"forward-euler\", \"num\": [0, 0.1], \"den\": [1, -0.9], \"delay\": 0, "
                   "\"poles\": [[0.9, 0]]},\n"
                   "  {\"method\": \"matched\", \"num\": [0, 0.09516258196404048], \"den\": [1, "
                   "-0.9048374180359595], \"delay\": 0, \"poles\": [[0.9048374180359595, 0]]}]}\n"),
        std::string::npos)
        << r.out;

    r = RunTool({"compare", "--period", "0.1", "--methods", "tustin", "--", "1/(p+1)"});
    // Tustin replaces p by 20 (1 - z^-1)/(1 + z^-1), 20 being 2/T: the numerator is 1/21 =
    // 0.04761905 and the pole 19/21 = 0.9047619, close to the exact e^-0.1 = 0.9048374 on the line
    // above it.
    EXPECT_EQ(r.out,
              "Période T = 0.1 s, pi/T = 31.41593 rad/s, Tustin prédistordu à 1 rad/s\n"
              "Tustin : num = 0.04761905 + 0.04761905.z^-1, den = 1 - 0.9047619.z^-1\n"
              "Méthode : Pôle 1\n"
              "p : -1\n"
              "e^(pT) : 0.9048374\n"
              "Tustin : 0.9047619\n");

    const std::string bode = TempPath("bode.csv");
    const std::string step = TempPath("step.csv");
    // With no --plot the CSV holds the frequency curves, one pair of columns for each method;
    // --plot step gives rows that name their curve instead.
    ASSERT_EQ(
        RunTool({"compare", "--period", "0.1", "--methods", "zoh,delta", "--csv", bode, "--", "1/(p+1)"})
            .status,
        0);
    ASSERT_EQ(RunTool({"compare", "--period", "0.1", "--methods", "zoh", "--plot", "step", "--csv", step,
                       "--", "1/(p+1)"})
                  .status,
              0);
    const std::string bodeText = Read(bode);
    EXPECT_EQ(bodeText.substr(0, bodeText.find('\n')),
              "w,gain_continuous,phase_continuous,gain_zoh,phase_zoh,gain_delta,phase_delta");
    // One header and 400 frequencies, each line ended by a newline.
    EXPECT_EQ(std::count(bodeText.begin(), bodeText.end(), '\n'), 401);
    const std::string stepText = Read(step);
    EXPECT_EQ(stepText.rfind("curve,t,y\ncontinuous,0,0\n", 0), 0u);
    // The leading newline ties the match to the start of a row. After one period the hold gives
    // the exact response 1 - e^-0.1, left here without its last digits.
    EXPECT_NE(stepText.find("\nzoh,0.1,0.09516258196404"), std::string::npos);
}

// A file on the standard output is the whole output: no report before it.
TEST_F(ToolVerbTest, AFileOnTheStandardOutputIsAllThatIsWritten) {
    const CliRun svg = RunTool({"sampled", "--plant", "1/(p*(p+1))", "--controller", "1", "--svg", "-"});
    ASSERT_EQ(svg.status, 0) << svg.err;
    EXPECT_EQ(svg.out.rfind("<?xml", 0), 0u);
    // The closing tag shows that the picture was written to its end, not only begun.
    EXPECT_NE(svg.out.find("</svg>"), std::string::npos);
    const CliRun csv = RunTool({"compare", "--period", "0.5", "--csv", "-", "--", "1/(p+1)"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out.rfind("w,gain_continuous,", 0), 0u);
}

TEST_F(ToolVerbTest, CompareRefusalsAndUsage) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // An unknown method is a usage error, status 2, and the message lists the accepted names. The
    // others are refused with status 1: for T = 0.1 the limit PI/T is 31.4 rad/s, which a prewarp
    // of 50 exceeds.
    const Case cases[] = {
        {{"compare", "--period", "0.1", "--methods", "zoh,euler", "--", "1/(p+1)"},
         2,
         "Erreur d'utilisation : methode inconnue \"euler\" (zoh, bilinear, tustin, delta, backward-euler, "
         "forward-euler, prewarp, matched)\n"},
        {{"compare", "--period", "0.1", "--prewarp", "50", "--", "1/(p+1)"},
         1,
         "Pulsation incorrecte (0 < W < PI/T)\n"},
        {{"compare", "--period", "0", "--", "1/(p+1)"}, 1, "Période d'échantillonnage incorrecte\n"},
        {{"compare", "--period", "0.1", "--", "1/(1-0.5/Z)"}, 1, "Le transfert doit être continu (en p)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const CliRun r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(RunTool({"compare", "--", "1/(p+1)"}).status, 2);  // --period is required
}

// The new methods through the conversion dialog, and the code kept in a configuration file.
TEST_F(ToolVerbTest, ConvertWithTheNewMethodsAndSaveTheirCodes) {
    const double T = 0.1;
    // The factor that makes the Tustin transform exact at 5 rad/s: 5/tan(0.25) = 19.58, where
    // plain Tustin would use 2/T = 20.
    const double s = 5.0 / std::tan(5.0 * T / 2.0);
    CliRun r = RunTool({"convert", "G", "--line", "G=1/(p+1)", "--method", "prewarp", "--prewarp", "5",
                        "--period", "0.1", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Replacing p by s (1 - z^-1)/(1 + z^-1) in 1/(p+1) gives (1 + z^-1)/((s + 1) + (1 - s) z^-1),
    // then all is divided by s + 1: 0.0486 twice and -0.9028. The comparison is textual with no
    // tolerance, so these expressions must round exactly as the tool's do.
    const std::string expected =
        "\"kind\": 2, \"transformation\": 7, \"period\": 0.1, \"delay\": 0, \"num\": [" +
        FormatRoundTrip(1.0 / (s + 1.0)) + ", " + FormatRoundTrip(1.0 / (s + 1.0)) + "], \"den\": [1, " +
        FormatRoundTrip((1.0 - s) / (s + 1.0)) + "]}";
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out << "\n" << expected;

    // 40 rad/s is beyond PI/T = 31.4 for this period.
    r = RunTool(
        {"convert", "G", "--line", "G=1/(p+1)", "--method", "prewarp", "--prewarp", "40", "--period", "0.1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "PULSATION INCORRECTE (0 < W < PI/T)\n");

    const std::string file = TempPath("matched.Qo3");
    r = RunTool({"convert", "G", "--line", "G=1/(p*(p+1))", "--method", "matched", "--period", "0.5",
                 "--save", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Read(file).find("TRF(1).TYPE DE TRANSFORMATION : 8\r\n"), std::string::npos);
    // Loading the file in a second command checks that code 8 is read back as well as written, and
    // that the period of 0.5 s comes with it.
    r = RunTool({"run", "--load", file, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const double e = std::exp(-0.5);
    // The value is 0.5 * 0.39347/2 = 0.09837. The division by 2 offsets a factor (1 + z^-1) in the
    // numerator, which is worth 2 at z = 1, where the integrator's behaviour is matched.
    const double k = 0.5 * (1.0 - e) / 2.0;  // the asymptotes of the integrator
    EXPECT_NE(r.out.find("\"kind\": 2, \"transformation\": 8, \"period\": 0.5"), std::string::npos) << r.out;
    const std::size_t at = r.out.find("\"num\": [0, ");
    ASSERT_NE(at, std::string::npos);
    // 11 is the length of the text searched for, so start is the first character of the second
    // coefficient; the number runs up to the next comma.
    const std::size_t start = at + 11;
    double read = 0.0;
    ASSERT_TRUE(ReadReal(r.out.substr(start, r.out.find(',', start) - start), read));
    EXPECT_NEAR(read, k, 1e-15);
    r = RunTool(
        {"convert", "G", "--line", "G=1/(p+1)", "--method", "backward-euler", "--period", "0.1", "--json"});
    EXPECT_NE(r.out.find("\"transformation\": 5"), std::string::npos);
}

}  // namespace
}  // namespace qor
