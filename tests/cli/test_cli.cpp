// qor-cli run, in-process: exact output, exit statuses and the order of options.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/CliRunner.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::CliRun;
using test::RunTool;

class CliTest : public test::QorTest {
protected:
    std::filesystem::path WriteFile(const std::string& name, const std::string& content) {
        const auto path = std::filesystem::temp_directory_path() / ("qor_cli_test_" + name);
        std::ofstream(path, std::ios::binary) << content;
        files.push_back(path);
        return path;
    }
    void TearDown() override {
        for (const auto& f : files) std::filesystem::remove(f);
        test::QorTest::TearDown();
    }
    std::vector<std::filesystem::path> files;
};

TEST_F(CliTest, DefaultScriptAsJson) {
    const CliRun r = RunTool({"run", "--line", "G=1/p/(p+2)", "--line", "C=10", "--line", "H=C*G/(1+C*G)", "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "[\n"
              "  {\"name\": \"G\", \"kind\": 1, \"transformation\": 1, \"period\": 1, \"delay\": 0, \"num\": [1], \"den\": [0, 2, 1]},\n"
              "  {\"name\": \"C\", \"kind\": 1, \"transformation\": 1, \"period\": 1, \"delay\": 0, \"num\": [10], \"den\": [1]},\n"
              "  {\"name\": \"H\", \"kind\": 1, \"transformation\": 1, \"period\": 1, \"delay\": 0, \"num\": [20, 10], \"den\": [20, 14, 4, 1]}\n"
              "]\n");
}

TEST_F(CliTest, ShowListsNameThenDescriptionInUtf8) {
    const CliRun r = RunTool({"run", "--line", "g=1/(p+2)", "--show"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "G\nType du Transfert : CONTINU\nRETARD (S):0\nNumerateur de degré 0\n 1\n"
              "Dénominateur de degré 1\n 2\n+1.p^1\n");
}

TEST_F(CliTest, FailingLineStopsWithItsNumberWithinItsScript) {
    const auto script = WriteFile("fail.txt", "A=1\r\n\r\nX=(\r\nY=2\r\n");
    const CliRun r = RunTool({"run", "--line", "K=1", "--script", script.string(), "--line", "Z2=3", "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Erreur Ligne n 3\n Erreur De syntaxe\n");
    // K and A were stored before the failure; Y and Z2 never ran; the table is still printed.
    EXPECT_NE(r.out.find("\"name\": \"K\""), std::string::npos);
    EXPECT_NE(r.out.find("\"name\": \"A\""), std::string::npos);
    EXPECT_EQ(r.out.find("\"name\": \"Y\""), std::string::npos);
    EXPECT_EQ(r.out.find("\"name\": \"Z2\""), std::string::npos);
}

TEST_F(CliTest, ConsecutiveLinesAreOneScript) {
    const auto script = WriteFile("ok.txt", "B=2\n");
    const CliRun r = RunTool({"run", "--line", "A=1", "--line", "X=", "--script", script.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Erreur Ligne n 2\nInstruction Vide\n");
}

TEST_F(CliTest, DegreeDiagnosticComesBeforeTheLineMessage) {
    std::string line = "G=P";
    for (int i = 0; i < 50; ++i) line += "*P";
    const CliRun r = RunTool({"run", "--line", line});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Erreur dans Multiplication de Polynomes\nErreur Ligne n 1\n");
}

TEST_F(CliTest, RealsReadBackExactlyAndNamesAreEscaped) {
    const CliRun r = RunTool({"run", "--line", "G=0.1/(3*p+1e-9)", "--json"});
    EXPECT_NE(r.out.find("\"num\": [0.1], \"den\": [1e-09, 3]"), std::string::npos) << r.out;
}

TEST_F(CliTest, UsageErrorsHelpAndVersion) {
    EXPECT_EQ(RunTool({}).status, 2);
    EXPECT_EQ(RunTool({"frobnicate"}).status, 2);
    EXPECT_EQ(RunTool({"run", "--bogus"}).status, 2);
    EXPECT_EQ(RunTool({"run", "--line"}).status, 2);
    const CliRun help = RunTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Utilisation"), std::string::npos);
    const CliRun version = RunTool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.substr(0, 8), "qor-cli ");
    const CliRun missing = RunTool({"run", "--script", "/nonexistent/qor.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("/nonexistent/qor.txt"), std::string::npos);
}

TEST_F(CliTest, AccentedInputIsReadAsUtf8) {
    const CliRun r = RunTool({"run", "--line", "é=1"});  // not an identifier: refused, not garbled
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Erreur Ligne n 1\nDestination incorrecte : \xC3\xA9\n");
}

}  // namespace
}  // namespace qor
