// qor-cli locus: the figures in French or as JSON, a chosen gain, the PNG picture, and the
// usage errors and refusals.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/Text.h"
#include "formula/TransferTable.h"
#include "tests/plot/PngTestSupport.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::CliRun;
using test::RunTool;

// Runs the locus verb mostly on one loop, 1/(p(p+2)(p+5)), whose root locus can be worked out by
// hand, and checks the report, the JSON, the pictures and the refusals. NumberAfter picks single
// values out of the JSON so that they can be compared within a tolerance, while the fixed text is
// searched as it stands. The picture tests write to the temporary folder, read the files back and
// remove them. The fixture resets the compilation state after each test, before the base class
// tear-down.
class LocusVerbTest : public test::QorTest {
protected:
    void TearDown() override {
        ResetCompilationState();
        test::QorTest::TearDown();
    }
};

// The number that follows `key` in the JSON text (after its colon), NaN when it is not there.
double NumberAfter(const std::string& json, const std::string& key, std::size_t from = 0) {
    // A failed search passed in as from is npos too, so a missing section also ends in NaN, which
    // fails the caller's EXPECT_NEAR.
    const std::size_t at = json.find(key, from);
    if (at == std::string::npos) return std::nan("");
    double value = std::nan("");
    const std::string rest = json.substr(at + key.size());
    // Skips the spaces and brackets between the key and its number, so the key must be one that
    // holds a number. For a gain written as 70 followed by a brace, the text read is 70.
    const std::size_t start = rest.find_first_of("-0123456789");
    if (start == std::string::npos ||
        !ReadReal(rest.substr(start, rest.find_first_of(",]}", start) - start), value)) {
        return std::nan("");
    }
    return value;
}

TEST_F(LocusVerbTest, FiguresInFrench) {
    const CliRun r = RunTool({"locus", "--", "1/(p*(p+2)*(p+5))"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // By hand: the centre is (0-2-5)/3 = -2.333333. The separation point solves 3p²+14p+10 = 0,
    // and K = -p(p+2)(p+5) is 4.060673 there. On the imaginary axis p³+7p²+10p+K = 0 gives w² = 10
    // and K = 7·10 = 70.
    const std::string figures =
        "Lieu des racines de 1 + K.L = 0 pour K > 0\n"
        "Type : CONTINU\n"
        "Pôles (3) :\n"
        "  0\n"
        "  -2\n"
        "  -5\n"
        "Zéros : aucun\n"
        "Asymptotes : centre -2.333333, angles -60°, 60°, 180°\n"
        "Points de séparation et de rencontre :\n"
        "  -0.880367 : K = 4.060673\n"
        "Croisements de l'axe imaginaire :\n"
        "  ±3.162278j : Kc = 70, wc = 3.162278 rad/s\n"
        "Angles de départ : aucun\n"
        "Angles d'arrivée : aucun\n"
        "Branches : 3 (";
    // Tests that the output starts with the figures. The text stops at the open parenthesis, so
    // what follows the number of branches is left free.
    EXPECT_EQ(r.out.rfind(figures, 0), 0u) << r.out;
}

// The same figures as JSON, every key of the list; --gain adds the closed loop there.
TEST_F(LocusVerbTest, JsonWithAChosenGain) {
    // L is defined by --line and then named as the loop. The gain 70 is the critical one, which
    // puts two closed loop poles on the imaginary axis.
    const CliRun r = RunTool({"locus", "--line", "L=1/(p*(p+2)*(p+5))", "--json", "--gain", "70", "L"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string& j = r.out;
    EXPECT_EQ(j.rfind("{\"kind\": 1, \"period\": null,\n \"poles\": [[0, 0], [-2", 0), 0u)
        << j.substr(0, 200);
    // At K = 70 the closed loop poles are -7 and ±3.162278j, so the step response does not settle
    // and its final value is null.
    for (const char* piece :
         {"\"zeros\": []", "\"asymptotes\": {\"centroid\": -2.3333333333333",
          "\"angles_deg\": [-60, 60, 180]}", "\"breakaway\": [{\"point\": [-0.88036701881977",
          "\"crossings\": [{\"point\": [0, 3.16227766016", "\"departure\": []", "\"arrival\": []",
          "\"branches\": [\n  [[0, 0, 0], ", "\"at_gain\": {\"gain\": 70, \"poles\": [", "\"damping\": [",
          "\"natural_pulsation\": [", "\"step\": {\"final_value\": null,"}) {
        EXPECT_NE(j.find(piece), std::string::npos) << piece;
    }
    // Several objects have a gain key, so the search starts at breakaway to reach the right one.
    // The tolerance matches the six decimals of the expected value.
    EXPECT_NEAR(NumberAfter(j, "\"gain\":", j.find("\"breakaway\"")), 4.060673, 1e-6);
    EXPECT_NEAR(NumberAfter(j, "\"w\":"), std::sqrt(10.0), 1e-14);
    // The gain read here is the one after the pulsation in the same crossing.
    EXPECT_NEAR(NumberAfter(j, "\"gain\":", j.find("\"w\":")), 70.0, 1e-12);
    EXPECT_EQ(j.find("\"name\""), std::string::npos);  // no table
    EXPECT_EQ(j.back(), '\n');
    EXPECT_EQ(j[j.size() - 2], '}');

    // K < 0 has the other root of N·D' - N'·D.
    const CliRun n = RunTool({"locus", "--negative", "--json", "--", "1/(p*(p+2)*(p+5))"});
    EXPECT_EQ(n.status, 0);
    EXPECT_NE(n.out.find("\"angles_deg\": [-120, 0, 120]"), std::string::npos);
    EXPECT_NEAR(NumberAfter(n.out, "\"point\": ["), -3.786300, 1e-6);
}

// The picture of --png at --size, as the window would draw it; the former file is replaced.
TEST_F(LocusVerbTest, PictureAtTheGivenSize) {
    // The process number keeps runs at the same time from sharing the file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("qor_locus_" + std::to_string(::getpid()) + ".png"))
            .string();
    // The former content is not a PNG, so reading the picture back below also proves that it was
    // replaced.
    std::FILE* former = std::fopen(path.c_str(), "wb");
    ASSERT_NE(former, nullptr);
    std::fputs("former", former);
    std::fclose(former);
    const CliRun r =
        RunTool({"locus", "--png", path, "--size", "400x300", "--gain", "10", "--", "1/(p*(p+2)*(p+5))"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Boucle fermée pour K = 10 :"), std::string::npos);
    test::PngPicture picture;
    // Stops the test when the file cannot be read, since the sizes would then mean nothing.
    ASSERT_TRUE(test::ReadPng(path, picture));
    EXPECT_EQ(picture.width, 400);
    EXPECT_EQ(picture.height, 300);
    std::filesystem::remove(path);
}

// The default picture is the reviewed one of the window's view; the same view in SVG and PDF, the
// SVG with its gains as text; a picture on the standard output is the whole output.
TEST_F(LocusVerbTest, PicturesInEveryFormat) {
    const std::string base =
        (std::filesystem::temp_directory_path() / ("qor_locus_" + std::to_string(::getpid()))).string();
    // One run writes the three formats, each to its own file.
    const CliRun r = RunTool({"locus", "--png", base + ".png", "--svg", base + ".svg", "--pdf", base + ".pdf",
                              "--", "1/(p*(p+2)*(p+5))"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    test::PngPicture drawn;
    test::PngPicture golden;
    ASSERT_TRUE(test::ReadPng(base + ".png", drawn));
    // The reference is found from the working folder, which must be the one that holds tests.
    ASSERT_TRUE(test::ReadPng("tests/data/golden_locus.png", golden));
    EXPECT_EQ(drawn.width, golden.width);
    // A plain comparison inside EXPECT_TRUE keeps a failure from printing the pixel data.
    EXPECT_TRUE(drawn.pixels == golden.pixels);
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string svg = read(base + ".svg");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("width=\"525\" height=\"310\""), std::string::npos);
    // The angle brackets make the label the whole text of its element: 4.060673 must be drawn as
    // 4.06, not with more digits.
    EXPECT_NE(svg.find(">Kc = 70<"), std::string::npos);
    EXPECT_NE(svg.find(">K = 4.06<"), std::string::npos);
    EXPECT_EQ(read(base + ".pdf").rfind("%PDF-", 0), 0u);
    for (const char* extension : {".png", ".svg", ".pdf"}) std::filesystem::remove(base + extension);

    // The SVG is half the requested size each way, 1050/2 = 525 and 620/2 = 310, and matches the
    // one drawn above without --size.
    const CliRun piped = RunTool({"locus", "--svg", "-", "--size", "1050x620", "--", "1/(p*(p+2)*(p+5))"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out.rfind("<?xml", 0), 0u);                                    // no report before it
    EXPECT_NE(piped.out.find("width=\"525\" height=\"310\""), std::string::npos);  // the figure at scale 1
    EXPECT_EQ(piped.out.find("Lieu des racines"), std::string::npos);
}

TEST_F(LocusVerbTest, UsageErrorsAndRefusals) {
    // One command line with its outcome. The arguments must not be empty, as the loop takes the
    // last one for its trace.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;  // the whole error output, or its start when it ends with "..."
    };
    // Status 1 is for a command that is well formed but cannot be carried out: a bad formula, a
    // loop without poles, two zeros for one pole, a folder that does not exist. Status 2 is for
    // wrong options or a missing formula.
    const Case cases[] = {
        {{"locus", "--", "1/(p+1"}, 1, "Mauvais Parenthesage\n"},
        {{"locus", "--", "5"}, 1, "Lieu des racines impossible : la boucle n'a pas de pôle\n"},
        {{"locus", "--", "(p+1)*(p+2)/p"}, 1, "Lieu des racines impossible : plus de zéros que de pôles\n"},
        {{"locus", "--size", "400x300", "--", "1/p"},
         2,
         "Erreur d'utilisation : --size ne sert qu'avec --png, --svg ou --pdf\n"},
        {{"locus", "--svg", "-", "--pdf", "-", "--", "1/p"},
         2,
         "Erreur d'utilisation : --svg et --pdf vont toutes deux sur la sortie standard (-)..."},
        {{"locus", "--gain", "abc", "--", "1/p"},
         2,
         "Erreur d'utilisation : --gain : Gain incorrect \"abc\"..."},
        {{"locus", "--png", "x.png", "--size", "3x3", "--", "1/p"},
         2,
         "Erreur d'utilisation : --size : Taille incorrecte..."},
        {{"locus", "--png", "/nonexistent/dir/x.png", "--", "1/p"},
         1,
         "Ecriture impossible du fichier /nonexistent/dir/x.png\n"},
        {{"locus"}, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CliRun r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status);
        // A null text leaves the message unchecked, and only the status counts.
        if (c.err == nullptr) continue;
        const std::string err = c.err;
        // Three dots at the end are a mark of the table, not part of the message: they are cut off
        // and the rest must begin the error output. Any other text must match in full, newline
        // included.
        if (err.size() > 3 && err.compare(err.size() - 3, 3, "...") == 0) {
            EXPECT_EQ(r.err.rfind(err.substr(0, err.size() - 3), 0), 0u) << r.err;
        } else {
            EXPECT_EQ(r.err, err);
        }
    }
}

}  // namespace
}  // namespace qor
