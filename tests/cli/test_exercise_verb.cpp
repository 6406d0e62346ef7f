// qor-cli exercise: check prints the documented example's expected values, grade writes the CSV
// of a folder of answer files, skipping the files it cannot grade.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "exercise/ExpectedValues.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::RunTool;

// Checks the exercise verb against its own documentation: the fenced text blocks of
// docs/exercises.md serve both as input files and as expected output. The fixture reads the page
// through Bytes and TextBlocks, writes the first block as the exercise in a fresh temporary
// folder, and leaves the other blocks for the tests to compare with or to write as answers. The
// tests then run check and grade and compare status, output and errors, mostly as whole strings.
// The last test compares the function names in the page with the table in the code.
std::string Bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The fenced "text" blocks of a Markdown file, in order.
std::vector<std::string> TextBlocks(const std::string& markdown) {
    std::vector<std::string> blocks;
    const std::string open = "```text\n";
    for (std::size_t at = markdown.find(open); at != std::string::npos; at = markdown.find(open, at)) {
        // A block inside a list item is indented as its fence is.
        const std::size_t indent = at - markdown.rfind('\n', at) - 1;
        at += open.size();
        // Without a closing fence, end is npos: the block takes the rest of the text and the next
        // search finds nothing, which ends the loop.
        const std::size_t end = markdown.find("```", at);
        const std::string block = markdown.substr(at, end - at);
        std::string plain;
        std::size_t i = 0;
        // Only lines ended by a newline are copied, so the spaces that indent the closing fence
        // are left out of the block.
        for (std::size_t eol = block.find('\n'); eol != std::string::npos; eol = block.find('\n', i)) {
            // The min stops at the end of a line shorter than the indent. With indent 3, a blank
            // line stays blank instead of eating into the next line.
            plain += block.substr(std::min(i + indent, eol), eol - std::min(i + indent, eol)) + "\n";
            i = eol + 1;
        }
        blocks.push_back(plain);
        // The search resumes on the closing fence, which does not match the opening one since it
        // lacks the word text.
        at = end;
    }
    return blocks;
}

class ExerciseVerbTest : public test::QorTest {
protected:
    void SetUp() override {
        test::QorTest::SetUp();
        // The test's name in the folder keeps tests that run at the same time out of each other's
        // files.
        dir = fs::temp_directory_path() / (std::string("qor-exercise-verb-") +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left, since an extra answer file would add a row
        // to the CSV.
        fs::remove_all(dir);
        fs::create_directories(dir / "reponses");
        // The path is relative, so the tests must run from the folder that holds docs.
        blocks = TextBlocks(Bytes("docs/exercises.md"));
        // A fatal check: with fewer blocks, SetUp stops here and the test body is not run, so the
        // indexes 0 to 3 used below stay in range.
        ASSERT_GE(blocks.size(), 4u);
        exercise = Write("marges.Qex", blocks[0]);
    }
    void TearDown() override {
        fs::remove_all(dir);
        test::QorTest::TearDown();
    }
    // Writes the bytes unchanged and returns the full path for the command line. A subfolder in
    // the name must already exist, as reponses does after SetUp.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    fs::path dir;
    std::vector<std::string> blocks;  // the exercise, its check, a CSV, an answer file
    std::string exercise;
};

TEST_F(ExerciseVerbTest, CheckPrintsTheDocumentedExpectedValues) {
    const CliRun r = RunTool({"exercise", "check", exercise});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, blocks[1]);
}

TEST_F(ExerciseVerbTest, GradeWritesOneRowPerStudentAndSkipsWhatItCannotGrade) {
    // The head stops right after the student label, so each answer text starts with the name.
    const std::string head = "EXERCICE : Marges d'une boucle\nETUDIANT : ";
    // The answers the documentation says get every mark.
    Write("reponses/a.Qrep", head +
                                 "Alice\nREPONSE 1 : 16,9\nREPONSE 2 : 55\nREPONSE 3 : -5.52, -0.74+1.12j, "
                                 "-0.74-1.12j\nREPONSE 4 : 12\nREPONSE 5 : non\n");
    Write("reponses/b.Qrep", blocks[3]);  // the documented answer file
    // Carl's file names another exercise, so it gives no row but one line on the error output, and
    // the status stays 0.
    Write("reponses/c.Qrep", "EXERCICE : Un autre\nETUDIANT : Carl\n");
    Write("reponses/notes.txt", "not an answer file, not taken");
    // The total adds up the marks of the row: for the documented answers, 1+1+0+0+1 = 3. The
    // notes.txt file gives neither a row nor a message.
    const std::string csv = "etudiant,q1,q2,q3,q4,q5,total\nAlice,1,1,1,1,1,5\nMarie Dupont,1,1,0,0,1,3\n";
    const std::string skipped = "Fichier de réponses écarté : " + (dir / "reponses/c.Qrep").string() +
                                " : réponses à un autre exercice : Un autre\n";
    const CliRun toOutput = RunTool({"exercise", "grade", exercise, (dir / "reponses").string()});
    EXPECT_EQ(toOutput.status, 0);
    EXPECT_EQ(toOutput.out, csv);
    EXPECT_EQ(toOutput.err, skipped);

    const std::string table = (dir / "notes.csv").string();
    // A missing file is skipped like an unsuitable one, and the other file is still graded. With
    // --csv the table goes to the file and the standard output stays empty.
    const CliRun toFile = RunTool({"exercise", "grade", exercise, (dir / "reponses/b.Qrep").string(),
                                   (dir / "absent.Qrep").string(), "--csv", table});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(toFile.err, "Fichier de réponses écarté : " + (dir / "absent.Qrep").string() +
                              " : Lecture impossible du fichier " + (dir / "absent.Qrep").string() + "\n");
    EXPECT_EQ(Bytes(table), blocks[2]);

    // A folder as the CSV destination is a failure, status 1, unlike a skipped answer file.
    const CliRun refused =
        RunTool({"exercise", "grade", exercise, (dir / "reponses").string(), "--csv", dir.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Ecriture impossible du fichier " + dir.string() +
                               " : la destination est un dossier, rien n'est ecrit"),
              std::string::npos)
        << refused.err;
    // A folder without answer files still gives the header row, and status 0 with a message.
    fs::create_directory(dir / "vide");
    const CliRun empty = RunTool({"exercise", "grade", exercise, (dir / "vide").string()});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "etudiant,q1,q2,q3,q4,q5,total\n");
    EXPECT_EQ(empty.err, "Aucun fichier de réponses (.Qrep) dans " + (dir / "vide").string() + "\n");
}

TEST_F(ExerciseVerbTest, ProblemsOfTheFileAreReportedAndStopTheGrading) {
    // The closing parenthesis is missing on the third line, and lines are counted from 1.
    const std::string broken = Write("broken.Qex", "TITRE : t\nQUESTION : q\nATTENDU : marge_gain(C*G\n");
    const CliRun malformed = RunTool({"exercise", "check", broken});
    EXPECT_EQ(malformed.status, 1);
    EXPECT_EQ(malformed.out, "");
    EXPECT_EQ(malformed.err, "Erreur Ligne n 3\nmarge_gain : parenthèse fermante manquante\n");
    const std::string missing = (dir / "absent.Qex").string();
    EXPECT_EQ(RunTool({"exercise", "check", missing}).err, "Lecture impossible du fichier " + missing + "\n");

    // Only the last line, the sixth, fails: G(0) = 1 is computed for the first question, and check
    // still prints it before it reports the other.
    const std::string partial =
        Write("partial.Qex",
              "TITRE : t\nSCRIPT : G=1/(p+1)\nQUESTION : a\nATTENDU : gain_statique(G)\n"
              "QUESTION : b\nATTENDU : gain_cassure(G)\n");
    const CliRun check = RunTool({"exercise", "check", partial});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(
        check.out,
        "Exercice : t\nQuestion 1 : a\n  Attendu : gain_statique(G) = 1, réponse exacte\nQuestion 2 : b\n"
        "  Attendu : gain_cassure(G) non calculable\n");
    EXPECT_EQ(check.err, "Erreur Ligne n 6\nfonction non disponible : gain_cassure\n");
    // The reponses folder is empty in this test, yet the error output speaks only of the exercise:
    // its problems stop the grading before the lack of answers is reported.
    const CliRun grade = RunTool({"exercise", "grade", partial, (dir / "reponses").string()});
    EXPECT_EQ(grade.status, 1);
    EXPECT_EQ(grade.out, "");
    EXPECT_EQ(grade.err,
              "Erreur Ligne n 6\nfonction non disponible : gain_cassure\n"
              "Notation impossible : l'exercice a des problèmes (qor-cli exercise check " +
                  partial + ")\n");
    // An incomplete command is a usage error, status 2, where a faulty exercise gives 1.
    EXPECT_EQ(RunTool({"exercise"}).status, 2);
    EXPECT_EQ(RunTool({"exercise", "grade", partial}).status, 2);
}

// The documentation lists every function of the table, and no other.
TEST_F(ExerciseVerbTest, TheDocumentationListsEveryFunction) {
    const std::string doc = Bytes("docs/exercises.md");
    std::set<std::string> documented;
    // Takes the table rows whose first cell starts with a backquote.
    for (std::size_t at = doc.find("\n| `"); at != std::string::npos; at = doc.find("\n| `", at + 1)) {
        // Skips the four characters of the search text: newline, bar, space and backquote.
        const std::size_t start = at + 4;
        const std::size_t end = doc.find_first_of("(`", start);
        // A name counts as a function only when a parenthesis comes before the closing backquote,
        // so rows on other things are left out.
        if (doc[end] == '(') documented.insert(doc.substr(start, end - start));
    }
    std::set<std::string> table;
    for (const ExpectedFunction& f : ExpectedFunctions()) table.insert(std::string(f.name));
    // Comparing sets makes the order of the rows irrelevant and fails on a name missing from
    // either side.
    EXPECT_EQ(documented, table);
}

}  // namespace
}  // namespace qor
