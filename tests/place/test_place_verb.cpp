// `qor-cli place`, run in-process.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "formula/TransferTable.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

// Runs the verb in-process and compares its exit code with the text on the two output streams.
// Memo files go to a folder made in SetUp and removed in TearDown. out and err are not emptied
// between runs, so a test calling Run twice would find both texts joined.
class PlaceVerbTest : public test::QorTest {
protected:
    // Writes a UTF-8 memo file in the test's temporary folder and returns its path.
    std::string MemoFile(const std::string& name, const std::string& content) {
        const std::filesystem::path path = folder / name;
        // Binary mode keeps the line ends as written, "\r\n" or "\n", on every platform. The
        // temporary stream closes at the end of the statement, so the file is complete before its
        // path is used.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    int Run(std::vector<std::string> args) {
        // Standard input is empty: a read from it meets the end at once.
        std::istringstream in;
        return RunCli(args, in, out, err);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        ResetCompilationState();  // the runs compile formulas
        test::QorTest::TearDown();
    }
    // Named after the running test, so that tests run in parallel processes do not delete one
    // another's files.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        (std::string("qor_place_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::ostringstream out, err;

    void SetUp() override {
        test::QorTest::SetUp();
        std::filesystem::create_directories(folder);
    }
};

TEST_F(PlaceVerbTest, InitialScriptsSucceed) {
    EXPECT_EQ(Run({"place"}), 0);
    EXPECT_EQ(out.str(), "Placement de poles effectue, Fermer La fiche pour Retour A QOR\n");
    EXPECT_EQ(err.str(), "");
}

TEST_F(PlaceVerbTest, RefusalGoesToStderr) {
    // The degrees agree, 5 = 2·2 + 0 + 1, which leaves the denominator of RF as the reason for
    // refusal. The "\r\n" ends must be read as plain line ends.
    const std::string design =
        MemoFile("design.txt", "A=p*(p+2)\r\nB=18\r\nRF=1/(p+1)\r\nSF=p\r\nDBF=p*p*p*p*p\r\n");
    EXPECT_EQ(Run({"place", "--design", design}), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "Placement de poles impossible : RF NON POLYNOMIAL\n");
}

// A and B share the root -1, which DBF lacks: no controller places these poles.
TEST_F(PlaceVerbTest, CommonFactorIsRefused) {
    // At p = -1 both A·SF and B·RF are 0 while DBF is 2·3·4·5 = 120, so no R and S can satisfy the
    // equation. The degrees agree, 4 = 2·2.
    const std::string design =
        MemoFile("design.txt", "A=(p+1)*(p+2)\nB=p+1\nSF=1\nRF=1\nDBF=(p+3)*(p+4)*(p+5)*(p+6)\n");
    EXPECT_EQ(Run({"place", "--design", design, "--show"}), 1);
    EXPECT_EQ(err.str(), "Placement de poles impossible : A.Sf et B.Rf ont un facteur commun\n");
    // The table shown holds the design and nothing for R and S.
    const std::string text = out.str();
    // Finding DBF in this layout proves the pattern right, without which the two absences below
    // would mean little. The line breaks around the name keep R from matching RF.
    EXPECT_NE(text.find("\nDBF\nType"), std::string::npos) << text;
    EXPECT_EQ(text.find("\nR\nType"), std::string::npos) << text;
    EXPECT_EQ(text.find("\nS\nType"), std::string::npos) << text;
}

// RF = 1 joins a design in z^-1; R and S come back discrete.
TEST_F(PlaceVerbTest, ConstantJoinsADiscreteDesign) {
    const std::string design = MemoFile("design.txt",
                                        "A=1-1.5/Z+0.7/Z/Z\nB=0.5/Z+0.25/Z/Z\nSF=1-1/Z\nRF=1\nDBF=(1-0.5/"
                                        "Z)*(1-0.5/Z)*(1-0.4/Z)*(1-0.3/Z)*(1-0.2/Z)\n");
    EXPECT_EQ(Run({"place", "--design", design, "--json"}), 0);
    EXPECT_EQ(err.str(), "");
    const std::string text = out.str();
    for (const char* name : {"\"RF\"", "\"R\"", "\"S\""}) {
        const std::size_t at = text.find(std::string("{\"name\": ") + name);
        ASSERT_NE(at, std::string::npos) << name;
        const std::size_t kind = text.find("\"kind\": ", at);
        ASSERT_NE(kind, std::string::npos) << name;
        // Ten characters take in the comma, so a kind such as 20 would not pass for 2.
        EXPECT_EQ(text.substr(kind, 10), "\"kind\": 2,") << name;
    }
}

TEST_F(PlaceVerbTest, LineErrorCarriesTheBrokenBar) {
    const std::string design = MemoFile("design.txt", "A=p*(p+2)\nB=18\n3X=1\n");
    EXPECT_EQ(Run({"place", "--design", design}), 1);
    // The literal is split because a hexadecimal escape runs on through following digits: the 3
    // would be taken into \xA6.
    EXPECT_EQ(err.str(),
              "Erreur Ligne n\xC2\xA6"
              "3\nDestination incorrecte : 3X\n");  // ¦ in UTF-8
}

// --line runs before the design, which then only needs what it does not find already.
TEST_F(PlaceVerbTest, LeadingOptionsAndOwnScripts) {
    // B is left out on purpose: the design succeeds if the value given by --line is still in the
    // table.
    const std::string design =
        MemoFile("design.txt", "A=p*(p+2)\nSF=p\nRF=1\nDBF=(p+1)*(p+2)*(p+3)*(p+4)*(p+5)\n");
    const std::string results = MemoFile("results.txt", "K=R/S\n");
    EXPECT_EQ(Run({"place", "--line", "B=18", "--design", design, "--results", results, "--json"}), 0);
    EXPECT_EQ(err.str(), "");
    const std::string text = out.str();
    // With --json the success sentence still comes first, and the array starts on the next line.
    EXPECT_EQ(text.rfind("Placement de poles effectue, Fermer La fiche pour Retour A QOR\n[", 0), 0u) << text;
    for (const char* name : {"\"B\"", "\"R\"", "\"S\"", "\"K\""}) {
        EXPECT_NE(text.find(std::string("{\"name\": ") + name), std::string::npos) << name;
    }
    EXPECT_EQ(text.find("\"name\": \"G\""), std::string::npos);  // the initial result script did not run
}

TEST_F(PlaceVerbTest, FailingLeadingLineStopsBeforeThePlacement) {
    // Despite --show no table is printed here, unlike after a refused placement. The message has a
    // space before the line number, where a failing design line has the broken bar.
    EXPECT_EQ(Run({"place", "--line", "X=(", "--show"}), 1);
    EXPECT_EQ(err.str(), "Erreur Ligne n 1\n Erreur De syntaxe\n");
    EXPECT_EQ(out.str(), "");
}

TEST_F(PlaceVerbTest, UnreadableFileIsRefused) {
    // The initial design would succeed by itself, so the empty output shows that the unreadable
    // result script stopped the run before its success sentence.
    const std::string missing = (folder / "absent.txt").string();
    EXPECT_EQ(Run({"place", "--results", missing}), 1);
    EXPECT_EQ(err.str(), "Lecture impossible du fichier " + missing + "\n");
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace qor
