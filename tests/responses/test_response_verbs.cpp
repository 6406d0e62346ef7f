// qor-cli freq and qor-cli time, in-process: CSV output, defaults, messages and exit statuses.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/CliRunner.h"
#include "core/Text.h"
#include "app/FileCommands.h"
#include "tests/responses/ResponsesTest.h"

namespace qor {
namespace {

using test::CliRun;
using test::RunTool;

// The final newline adds no empty element, so a table of a header and n rows gives n + 1 entries,
// and empty output gives none. The size checks below count on this: 250 points make 251 lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// A field that ReadReal refuses fails the test but is still pushed, so the later columns keep
// their indexes. The expectation is non-fatal, and callers that index the result go on after it.
std::vector<double> Fields(const std::string& row) {
    std::vector<double> values;
    std::istringstream stream(row);
    for (std::string field; std::getline(stream, field, ',');) {
        double value = 0.0;
        EXPECT_TRUE(ReadReal(field, value)) << field;
        values.push_back(value);
    }
    return values;
}

using VerbTest = test::ResponsesTest;

TEST_F(VerbTest, FreqDefaultsAreThePanelsInitialState) {
    const CliRun r = RunTool({"freq"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 251u);
    EXPECT_EQ(lines[0], "w,re1,im1,gain1,phase1,re2,im2,gain2,phase2");
    const std::vector<double> first = Fields(lines[1]);
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(first[0], 0.01);
    EXPECT_NEAR(first[1], 1 / 1.0001, 1e-15);  // 1/(1 + 0.01j)
    // Row i of the table is lines[i], because the header takes index 0; the 250th point is
    // therefore lines[250].
    const std::vector<double> last = Fields(lines[250]);
    EXPECT_NEAR(last[0], 100, 1e-9);
    EXPECT_NEAR(last[8], -180, 0.5);          // the phase chain of the whole grid
    EXPECT_EQ(AllocatedBytes, bytesAtStart);  // the results are released after writing
}

// With p = jw, 1/p is -j/w: at w = 1 the real part is 0, the imaginary part -1, the gain 0 dB and
// the phase -90. Doubling it adds 20·log10(2) = 6.0206 dB and leaves the phase alone.
TEST_F(VerbTest, FreqValuesOfAnIntegratorFromTheTable) {
    const CliRun r = RunTool({"freq", "--line", "G=1/p", "--w0", "1", "--w1", "100", "--points", "3",
                              "--type", "nyquist", "G", "2*G"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "w,re1,im1,gain1,phase1,re2,im2,gain2,phase2");
    EXPECT_EQ(lines[1], "1,0,-1,0,-90,0,-2,6.020599913279623,-90");
    const std::vector<double> middle = Fields(lines[2]);
    // Three points from 1 to 100 put the middle one at 10, not 50.5, so the grid is logarithmic;
    // the gain there is 20·log10(1/10) = -20 dB.
    EXPECT_NEAR(middle[0], 10, 1e-12);
    EXPECT_NEAR(middle[2], -0.1, 1e-15);
    EXPECT_NEAR(middle[3], -20, 1e-12);
}

TEST_F(VerbTest, FreqRefusalsAndUsage) {
    CliRun r = RunTool({"freq", "--w0", "abc"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "W0 n'est pas une valeur numerique\n");
    EXPECT_EQ(r.out, "");
    // At w0 = 1, p*p is -1, so the denominator vanishes exactly at the first point of the grid.
    r = RunTool({"freq", "--w0", "1", "1/(p*p+1)"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Division par zéro en virgule flottante\n");
    // An option value outside the accepted set exits with 2, whereas a bad number or a failed
    // calculation exits with 1.
    r = RunTool({"freq", "--type", "polar"});
    EXPECT_EQ(r.status, 2);
    r = RunTool({"freq", "--points", "3", "--", "-1/(p+1)"});  // a line beginning with "-"
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Lines(r.out).size(), 4u);
    r = RunTool({"freq", "--line", "G=(", "G"});  // a failing script stops before the command
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Erreur Ligne n 1\n Erreur De syntaxe\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(VerbTest, FreqCsvFileAndSessionOutput) {
    const auto path = std::filesystem::temp_directory_path() / "qor_resp_freq.csv";
    const CliRun r =
        RunTool({"freq", "--line", "G=1/(p+1)", "--points", "2", "--csv", path.string(), "--json", "G"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, 12), "[\n  {\"name\":");  // --json still prints the table
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    // The header and two points; a single expression leaves out the second group of four columns.
    EXPECT_EQ(Lines(content.str()).size(), 3u);
    EXPECT_EQ(Lines(content.str())[0], "w,re1,im1,gain1,phase1");
    std::filesystem::remove(path);
    const CliRun bad = RunTool({"freq", "--csv", "/nonexistent-dir/x.csv"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "Ecriture impossible du fichier /nonexistent-dir/x.csv\n");
}

TEST_F(VerbTest, TimeDefaultsAndDiscreteRows) {
    CliRun r = RunTool({"time"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_GT(lines.size(), 40u);
    EXPECT_EQ(lines[0], "curve,t,y");
    EXPECT_EQ(lines[1], "1,0,0");
    // The last row belongs to curve 2, so the curves follow one another in the table instead of
    // sharing rows.
    EXPECT_EQ(lines.back().substr(0, 2), "2,");

    // The recurrence is y(k) = e(k) + 0.5·y(k-1). The ramp 0, 1, 2 gives 0, then 1, then 2 + 0.5 =
    // 2.5, and a duration of 3 yields the instants 0 to 2.
    r = RunTool({"time", "--line", "H=1/(1-0.5/Z)", "--duration", "3", "--type", "ramp", "H"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "curve,t,y\n1,0,0\n1,1,1\n1,2,2.5\n");

    // The impulse response is e^-t, which starts at 1 where the step response would start at 0.
    r = RunTool({"time", "--type", "impulse", "1/(p+1)"});
    EXPECT_EQ(r.status, 0);
    lines = Lines(r.out);
    EXPECT_EQ(lines[1], "1,0,1");
    EXPECT_EQ(r.err, "");
}

// A delay loaded from a file: e^(-0.5p)/(p+1) stays 0 until 0.5 s, then follows 1 - e^-(t-0.5).
TEST_F(VerbTest, TimeOfALoadedDelayedTransfer) {
    const auto path = std::filesystem::temp_directory_path() / "qor_resp_delay.Qo3";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool loads it.
    std::ofstream(path, std::ios::binary)
        << "VERSION QOR :1\r\nNOMBRE DE TRANSFERTS :1\r\nTRF(1).NOM : G\r\nTRF(1).TYPE DE TRANSFERT : 1\r\n"
           "TRF(1).TYPE DE TRANSFORMATION : 1\r\nTRF(1).TECH : 1.0E+0000\r\nTRF(1).RETARD : 5.0E-01\r\n"
           "TRF(1).ORDRE NUM : 0\r\nTRF(1).Num(0) :  1.0E+0000\r\nTRF(1).ORDRE DEN : 1\r\n"
           "TRF(1).Den(0) :  1.0E+0000\r\nTRF(1).Den(1) :  1.0E+0000\r\n";
    const CliRun r = RunTool({"time", "--load", path.string(), "G"});
    // Removed before the first assertion, since a failing ASSERT returns at once and would leave
    // the file behind.
    std::filesystem::remove(path);
    ResetConfigFileState();  // the loaded file's name stays the current one
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 28u);  // the 27 points of the undelayed response
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<double> row = Fields(lines[i]);
        // The columns are curve, t, y. At t = 1.5 the expected value is 1 - e^-1 = 0.632; at t =
        // 0.5 both branches give 0, so the strict comparison does not matter.
        const double expected = row[1] < 0.5 ? 0.0 : 1 - std::exp(-(row[1] - 0.5));
        EXPECT_NEAR(row[2], expected, 1e-9) << lines[i];
    }
}

TEST_F(VerbTest, TimeRefusalsOnStderr) {
    // Z alone has a numerator of higher degree than its denominator. The first transfer could be
    // simulated, yet nothing is printed: one refusal stops the whole table.
    CliRun r = RunTool({"time", "1/(p+1)", "Z"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Simulation transfert n° 2 impossible, la sortie contient des impulsions de Dirac\n");
    EXPECT_EQ(r.out, "");
    // The pole at +10 makes the response grow as e^(10t), about e^1000 at t = 100, while a double
    // overflows past roughly e^709.
    r = RunTool({"time", "--duration", "100", "1/(p-10)"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Dépassement de capacité en virgule flottante\n");
    r = RunTool({"time", "--type", "square"});
    EXPECT_EQ(r.status, 2);
    // Checked after the three failing runs, so the error paths must also give back what they
    // allocated.
    EXPECT_EQ(AllocatedBytes, bytesAtStart);
}

}  // namespace
}  // namespace qor
