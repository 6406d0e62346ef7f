// qor-cli with a closed loop of a delayed plant: the table's JSON, the analysis and the time verb.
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

// Drives the run, analyse and time verbs over one small transfer table that is written to the
// temporary folder before the test and deleted after it. The verbs load that table, close a loop
// on the delayed G with BF, and have their printed text or CSV searched for exact fragments. The
// tear-down also resets the compilation and current file states, before the base class finishes
// its own.
class ClosedLoopCliTest : public test::QorTest {
protected:
    // G = 1/(p+1) delayed by 0.5 s, in a file the verbs load.
    void SetUp() override {
        test::QorTest::SetUp();
        // Binary mode keeps the \r\n line ends as written on every platform. The temporary stream
        // closes at the end of the statement, so the file is complete before a verb opens it.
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
    }
    void TearDown() override {
        std::filesystem::remove(path);
        std::filesystem::remove(csv);
        ResetCompilationState();
        ResetConfigFileState();  // --load names the current file
        test::QorTest::TearDown();
    }
    const std::string path = (std::filesystem::temp_directory_path() / "qor_closed_loop_cli.Qo3").string();
    const std::string csv = (std::filesystem::temp_directory_path() / "qor_closed_loop_cli.csv").string();
};

TEST_F(ClosedLoopCliTest, TheVerbsSeeTheLoop) {
    // A delayed loop has no closed form as a ratio of polynomials, so H keeps the open loop
    // 2/(p+1) with its 0.5 s delay, and the flag says that the loop is closed on it.
    const CliRun run = RunTool({"run", "--load", path, "--line", "H=BF(2*G)", "--json"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(
        run.out.find("{\"name\": \"H\", \"kind\": 1, \"transformation\": 1, \"period\": 1, \"delay\": 0.5, "
                     "\"num\": [2], \"den\": [1, 1], \"closed_loop\": true}"),
        std::string::npos)
        << run.out;
    // G itself is an open loop: its entry must not go on to the flag after den.
    EXPECT_EQ(
        run.out.find("\"name\": \"G\", \"kind\": 1, \"transformation\": 1, \"period\": 1, \"delay\": 0.5, "
                     "\"num\": [1], \"den\": [1, 1], \"closed_loop\""),
        std::string::npos);

    const CliRun analysis = RunTool({"analyse", "--load", path, "--json", "--", "BF(G)"});
    EXPECT_EQ(analysis.status, 0);
    // The static gain of G is 1, so the loop settles at 1/(1+1) = 0.5 whatever the delay.
    for (const char* piece :
         {"\"delay\": 0.5,", "\"closed_loop_formula\": true", "\"step\": {\"final_value\": 0.5,"}) {
        EXPECT_NE(analysis.out.find(piece), std::string::npos) << piece << "\n" << analysis.out;
    }
    EXPECT_NE(RunTool({"analyse", "--json", "--", "1/(p+1)"}).out.find("\"closed_loop_formula\": false"),
              std::string::npos);

    // The time verb: y(1) = 1 - e^-0.5 among the points of the CSV.
    const CliRun time = RunTool({"time", "--load", path, "--duration", "20", "--csv", csv, "--", "BF(G)"});
    EXPECT_EQ(time.status, 0) << time.err;
    std::ifstream in(csv);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The leading newline ties the match to the start of a row, so a row at t = 11 cannot match.
    EXPECT_NE(text.find("\n1,1,0.39346934"), std::string::npos) << text.substr(0, 200);
}

}  // namespace
}  // namespace qor
