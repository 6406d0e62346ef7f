// Answers checked against the expected values, and answer files graded in batch into CSV.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "exercise/Grading.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

namespace fs = std::filesystem;
using test::Cp;

// Four questions: a margin (16.90196 dB), a yes/no, a set of poles, a value without tolerance.
constexpr const char* ExerciseText =
    "TITRE : Marges\n"
    "SCRIPT : G=10/(p*(p+2)*(p+5))\n"
    "QUESTION : Marge de gain\n"
    "ATTENDU : marge_gain(G)\n"
    "TOLERANCE : 0.1\n"
    "INDICE : -180\xC2\xB0\n"
    "QUESTION : Stable ?\n"
    "ATTENDU : stable(G)\n"
    "QUESTION : P\xC3\xB4les\n"
    "ATTENDU : poles(G)\n"
    "TOLERANCE : 1 %\n"
    "QUESTION : Classe\n"
    "ATTENDU : 1\n";

// Each test starts from the parsed four-question exercise, its computed values and an empty
// directory of its own. questions[i] and values[i] belong to the same question, and the tests
// index both alike.
class GradingTest : public test::QorTest {
protected:
    void SetUp() override {
        test::QorTest::SetUp();
        ASSERT_EQ(ParseExercise(ExerciseText, exercise), "");
        evaluation = EvaluateExercise(exercise);
        // An expected value with a problem marks its answers Unavailable, so the marks below would
        // mean nothing.
        ASSERT_FALSE(evaluation.HasProblems());
        // The test's name in the path keeps tests that run at the same time out of each other's
        // files.
        dir = fs::temp_directory_path() /
              (std::string("qor-grading-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run of the same test may have left; a missing directory is no
        // error.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        test::QorTest::TearDown();
    }
    // Binary mode keeps line ends as given, so the "\r\n" of d.Qrep reaches the reader intact. The
    // temporary stream closes at the end of its statement, so the file is complete when the path
    // is returned.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    Exercise exercise;
    ExerciseEvaluation evaluation;
    fs::path dir;
};

TEST_F(GradingTest, AnswersAreMarkedWithinTheirTolerance) {
    struct Case {
        std::size_t question;
        std::string answer;
        Mark mark;
    };
    // 20·log10(7) = 16.90196 with ± 0.1 accepts up to 17.00196: 17 passes, 17.1 fails. Poles match
    // in any order: at 1 %, -4.96 is 0.04 from -5 where 0.05 is allowed, but -0.01 fails for the
    // pole at 0, where a relative tolerance has no width. "1,0" is one number with a decimal
    // comma, not a list.
    const Case cases[] = {
        {0, "16.9", Mark::Right},
        {0, "16,85", Mark::Right},
        {0, " 17 ", Mark::Right},
        {0, "17.1", Mark::Wrong},
        {0, "", Mark::Unanswered},
        {0, "  ", Mark::Unanswered},
        {0, "seize", Mark::Unreadable},
        {0, "oui", Mark::Wrong},
        {1, "non", Mark::Right},
        {1, "Oui", Mark::Wrong},
        {1, "0", Mark::Wrong},
        {2, "-5, 0, -2", Mark::Right},
        {2, "{-2,01 ; -4,96 ; 0}", Mark::Right},
        {2, "0, -2", Mark::Wrong},
        {2, "-5, -0.01, -2", Mark::Wrong},
        {3, "1", Mark::Right},
        {3, "1,0", Mark::Right},
        {3, "1.0000001", Mark::Wrong},
    };
    for (const Case& c : cases) {
        const AnswerCheck check =
            CheckAnswer(exercise.questions[c.question], evaluation.values[c.question], Cp(c.answer));
        EXPECT_EQ(check.mark, c.mark) << c.question << ": " << c.answer;
    }
    EXPECT_EQ(CheckAnswer(exercise.questions[0], evaluation.values[0], "seize").note,
              "nombre illisible : seize");
    // Built by hand with a problem and no value: even the right answer 16.9 is then Unavailable,
    // not Wrong.
    const ExpectedValue missing{"Erreur Ligne n 4\nprobl\xE8me", {}};
    EXPECT_EQ(CheckAnswer(exercise.questions[0], missing, "16.9").mark, Mark::Unavailable);
}

TEST_F(GradingTest, AFolderOfAnswerFilesGradesIntoCsvAndBadFilesAreSkipped) {
    const std::string head = "EXERCICE : Marges\nETUDIANT : ";
    // a, b and e are graded; the others each fail differently: another exercise, a missing file, a
    // question 9 out of 4, a directory.
    const std::vector<std::string> paths{
        Write("a.Qrep",
              head + "Alice\nREPONSE 1 : 16,9\nREPONSE 2 : non\nREPONSE 3 : 0, -2, -5\nREPONSE 4 : 1\n"),
        Write("b.Qrep", head + "Dupont, Bob\nREPONSE 2 : oui\nREPONSE 4 : 1\n"),
        Write("c.Qrep", "EXERCICE : Autre\nETUDIANT : Carl\n"),
        (dir / "absent.Qrep").string(),
        Write("d.Qrep", head + "Dan \"D\"\r\nREPONSE 9 : 1\r\n"),
        Write("e.Qrep", head + "\xC3\x89milie\nREPONSE 1 : 18\n"),
        dir.string(),
    };
    const GradeBatch batch = GradeAnswerFiles(exercise, evaluation, paths);
    ASSERT_EQ(batch.rows.size(), 3u);
    EXPECT_EQ(batch.rows[0].points, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(batch.rows[0].total, 4);
    // Bob left questions 1 and 3 out, which gives 0 points, and "oui" is wrong for a loop that is
    // not stable.
    EXPECT_EQ(batch.rows[1].points, (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(batch.rows[2].total, 0);
    const std::string skipped = Cp("Fichier de réponses écarté : ");
    // Skipped files keep the order of the paths, and each message stays on a single line.
    EXPECT_EQ(batch.skipped,
              (std::vector<std::string>{
                  skipped + paths[2] + Cp(" : réponses à un autre exercice : Autre"),
                  skipped + paths[3] + " : Lecture impossible du fichier " + paths[3],
                  skipped + paths[4] +
                      Cp(" : Erreur Ligne n 3 réponse à une question que l'exercice n'a pas : REPONSE 9 "
                         "(4 questions)"),
                  skipped + paths[6] + " : Lecture impossible du fichier " + paths[6] +
                      " : la source est un dossier",
              }));
    // The comma in a name forces quotes around the field.
    EXPECT_EQ(GradesCsv(batch, 4),
              "etudiant,q1,q2,q3,q4,total\n"
              "Alice,1,1,1,1,4\n"
              "\"Dupont, Bob\",0,0,0,1,1\n"
              "\xC3\x89milie,0,0,0,0,0\n");
    // Dan's file was skipped above, so the doubling of quotes needs a row made by hand.
    GradeBatch quoted;
    quoted.rows.push_back(GradeRow{"Dan \"D\"", {1}, 1});
    EXPECT_EQ(GradesCsv(quoted, 1), "etudiant,q1,total\n\"Dan \"\"D\"\"\",1,1\n");
}

TEST_F(GradingTest, TheReportShowsEveryExpectedValueWithItsToleranceAndHints) {
    // A number without tolerance reads "réponse exacte", while a yes/no value says nothing about
    // tolerance. The literal 1 is not repeated as "1 = 1".
    EXPECT_EQ(ExpectedReport(exercise, evaluation),
              (std::vector<std::string>{
                  "Exercice : Marges",
                  "Question 1 : Marge de gain",
                  Cp("  Attendu : marge_gain(G) = 16.90196 dB, tolérance ± 0.1"),
                  Cp("  Indice : -180°"),
                  "Question 2 : Stable ?",
                  "  Attendu : stable(G) = non",
                  Cp("Question 3 : Pôles"),
                  Cp("  Attendu : poles(G) = {0, -2, -5}, tolérance ± 1 %"),
                  "Question 4 : Classe",
                  Cp("  Attendu : 1, réponse exacte"),
              }));
}

}  // namespace
}  // namespace qor
