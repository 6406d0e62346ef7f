// The exercise window without its widgets: what it shows, the marks of "Vérifier" (never the
// expected value), the answers saved beside the exercise, the exercise's transfers loaded.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/ExerciseWindow.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "tests/support/Polynomials.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

namespace fs = std::filesystem;
using test::Cp;

// Five questions, each with a different expected value: two margins, a pole list, a percentage and
// a yes/no. The tests below index them by position, so their order matters. Only questions 1 and 3
// carry an INDICE, and the yes/no question has no TOLERANCE. Gain margin by hand: the phase of G
// reaches -180° at w² = 10, where |G| = 10/70, so the margin is 20*log10(7) = 16.9 dB.
constexpr const char* Marges =
    "TITRE : Marges d'une boucle\n"
    "ENONCE : Le procédé G est commandé par un gain C.\n"
    "SCRIPT : G=10/(p*(p+2)*(p+5))\n"
    "SCRIPT : C=1\n"
    "QUESTION : Marge de gain de C*G, en dB\n"
    "ATTENDU : marge_gain(C*G)\n"
    "TOLERANCE : 0.1\n"
    "INDICE : Cherchez la pulsation où la phase vaut -180°.\n"
    "QUESTION : Marge de phase\n"
    "ATTENDU : marge_phase(C*G)\n"
    "TOLERANCE : 2 %\n"
    "QUESTION : Pôles de la boucle fermée\n"
    "ATTENDU : poles(BF(C*G))\n"
    "TOLERANCE : 0.01\n"
    "INDICE : Trois pôles.\n"
    "QUESTION : Dépassement, en %\n"
    "ATTENDU : depassement(BF(C*G))\n"
    "TOLERANCE : 0.5\n"
    "QUESTION : Stable avec 10*C*G ?\n"
    "ATTENDU : stable(BF(10*C*G))\n";

class ExerciseWindowTest : public test::QorTest {
protected:
    // The directory carries the running test's name, so tests run in parallel do not share files.
    // Removing it first clears what an interrupted run may have left; remove_all accepts a path
    // that does not exist.
    void SetUp() override {
        QorTest::SetUp();
        dir = fs::temp_directory_path() / (std::string("qor-exercise-window-") +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = Write("marges.Qex", Marges);
    }
    void TearDown() override {
        fs::remove_all(dir);
        ResetCompilationState();  // loading the transfers compiles the script
        QorTest::TearDown();
    }
    // Needs dir to exist. Binary mode keeps each "\n" as one byte on every platform. The temporary
    // stream closes at the end of its statement, so the file is complete before its path is
    // returned.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string file = (dir / name).string();
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    // Reads without newline translation, so the comparisons cover the exact bytes. A file that
    // cannot be opened gives an empty string.
    static std::string Bytes(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    fs::path dir;
    std::string path;
    // GoogleTest builds a new fixture object for each test, so each one starts with no exercise
    // open.
    ExerciseWindow window;
};

TEST_F(ExerciseWindowTest, ShowsTheStatementAndTheQuestionsButNoExpectedValue) {
    ASSERT_TRUE(window.Open(path).opened);
    EXPECT_TRUE(sink.errors.empty());
    const ExerciseView& v = window.View();
    EXPECT_EQ(window.Caption(), "Exercice : Marges d'une boucle");
    EXPECT_EQ(v.statement, std::vector<std::string>{Cp("Le procédé G est commandé par un gain C.")});
    EXPECT_EQ(v.script, (std::vector<std::string>{"G=10/(p*(p+2)*(p+5))", "C=1"}));
    // Stops the test here on a wrong count, since the next checks index up to question 5.
    ASSERT_EQ(v.questions.size(), 5u);
    EXPECT_EQ(v.questions[0].caption, "1. Marge de gain de C*G, en dB");
    // The form shown follows the kind of value expected: a number here, a list for the poles, yes
    // or no for stability.
    EXPECT_EQ(v.questions[0].answerForm, "un nombre : 16,9 ou 16.9");
    EXPECT_EQ(v.questions[2].answerForm, Cp("des valeurs séparées par des virgules : -1, -2+3j, -2-3j"));
    EXPECT_EQ(v.questions[4].answerForm, "oui ou non");
    EXPECT_EQ(gTable.Count, 0) << "opening an exercise does not touch the student's table";
    const FileDialogRequest request = window.OpenRequest();
    EXPECT_EQ(request.caption, "Ouvrir un exercice");
    EXPECT_EQ(request.directory, dir.string());
    EXPECT_EQ(request.filter, "Exercices QOR (*.Qex)");
    EXPECT_EQ(request.defaultSuffix, "Qex");
}

TEST_F(ExerciseWindowTest, VerifyMarksEachAnswerAndGivesTheHintOfAWrongOne) {
    ASSERT_TRUE(window.Open(path).opened);
    // The lists run parallel by question index. answers may be shorter than the exercise; the
    // other three need five entries, because the loop reads them all.
    struct Case {
        std::vector<std::string> answers;
        std::vector<Mark> marks;
        std::vector<std::string> texts;
        std::vector<std::string> hints;
    };
    const std::string hint1 = Cp("Indice : Cherchez la pulsation où la phase vaut -180°.");
    // Row 1 shows a decimal comma read as a point: "16,9" is 16.9. In row 2, question 3 has a hint
    // but was left blank, so none is given: hints go with wrong answers only. In row 3, "-5.52" is
    // one correct pole out of three and still counts as wrong, and the two missing answers are
    // marked like blank ones.
    const Case cases[] = {
        {{"16,9", "55", "-5.52, -0.74+1.12j, -0.74-1.12j", "12", "non"},
         {Mark::Right, Mark::Right, Mark::Right, Mark::Right, Mark::Right},
         {"Juste", "Juste", "Juste", "Juste", "Juste"},
         {"", "", "", "", ""}},
        {{"15", "70", "", "douze", "oui"},
         {Mark::Wrong, Mark::Wrong, Mark::Unanswered, Mark::Unreadable, Mark::Wrong},
         {"Faux", "Faux", Cp("Sans réponse"), "Illisible : nombre illisible : douze", "Faux"},
         {hint1, "", "", "", ""}},
        {{"16.9", "55", "-5.52"},
         {Mark::Right, Mark::Right, Mark::Wrong, Mark::Unanswered, Mark::Unanswered},
         {"Juste", "Juste", "Faux", Cp("Sans réponse"), Cp("Sans réponse")},
         {"", "", Cp("Indice : Trois pôles."), "", ""}},
    };
    for (const Case& c : cases) {
        const std::vector<QuestionMark> marks = window.Verify(c.answers);
        ASSERT_EQ(marks.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(marks[i].mark, c.marks[i]) << i;
            EXPECT_EQ(marks[i].text, c.texts[i]) << i;
            EXPECT_EQ(marks[i].hint, c.hints[i]) << i;
        }
    }
    // Wrong and unreadable answers are told through the marks alone, not as errors.
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(ExerciseWindowTest, AnswersAreSavedBesideTheExerciseUnderTheName) {
    EXPECT_EQ(window.SaveAnswers("Marie", {}), "Aucun exercice ouvert");
    ASSERT_TRUE(window.Open(path).opened);
    const std::vector<std::string> answers{"16,9", "", "-1, -2"};
    // A name made only of spaces counts as empty, and no path is recorded.
    EXPECT_EQ(window.SaveAnswers("   ", answers), Cp("Tapez votre nom avant d'enregistrer vos réponses"));
    EXPECT_TRUE(window.SavedPath().empty());
    // Drops whatever the refused saves reported, so the later check for no errors concerns the
    // successful save.
    sink.errors.clear();
    // The outer spaces of the name are trimmed. The inner one becomes "_" in the file name but
    // stays in Student() and on the ETUDIANT line.
    ASSERT_EQ(window.SaveAnswers(" Marie Dupont ", answers), "");
    const std::string saved = (dir / "marges_Marie_Dupont.Qrep").string();
    EXPECT_EQ(window.SavedPath(), saved);
    EXPECT_EQ(window.Student(), "Marie Dupont");
    // A blank answer gets no line and the others keep their question number, hence 1 then 3.
    EXPECT_EQ(Bytes(saved),
              "EXERCICE : Marges d'une boucle\nETUDIANT : Marie Dupont\nREPONSE 1 : 16,9\n"
              "REPONSE 3 : -1, -2\n");
    EXPECT_EQ(sink.infos,
              std::vector<std::string>{Cp("Réponses enregistrées dans marges_Marie_Dupont.Qrep")});
    EXPECT_TRUE(sink.errors.empty());
    // A second save replaces the file.
    ASSERT_EQ(window.SaveAnswers("Marie Dupont", {"", "55"}), "");
    // Nothing is merged: answers 1 and 3 of the first save are gone.
    EXPECT_EQ(Bytes(saved), "EXERCICE : Marges d'une boucle\nETUDIANT : Marie Dupont\nREPONSE 2 : 55\n");
    // A target that cannot be replaced says so and names the file.
    fs::create_directory(dir / "marges_Bob.Qrep");
    // A directory already holding the target name makes the write fail whatever the user's
    // permissions.
    EXPECT_EQ(window.SaveAnswers("Bob", answers),
              "Pb Ecriture fichier : la destination est un dossier, rien n'est ecrit\n" +
                  (dir / "marges_Bob.Qrep").string());
    // The name is kept even though the save failed.
    EXPECT_EQ(window.Student(), "Bob");
}

TEST_F(ExerciseWindowTest, AFileThatDoesNotReadLeavesTheExerciseShown) {
    ASSERT_TRUE(window.Open(path).opened);
    // The misspelt function stands on the third line, the number the message must give.
    const std::string broken = Write("broken.Qex", "TITRE : t\nQUESTION : q\nATTENDU : marge_gian(G)\n");
    const ExerciseOpening opening = window.Open(broken);
    EXPECT_FALSE(opening.opened);
    EXPECT_EQ(opening.message, "Erreur Ligne n 3\nfonction inconnue : marge_gian");
    EXPECT_EQ(sink.errors, std::vector<std::string>{opening.message});
    EXPECT_EQ(window.View().title, "Marges d'une boucle");
    EXPECT_EQ(window.OpenRequest().directory, dir.string());

    // Questions whose value cannot be computed open all the same, and cannot be checked.
    sink.errors.clear();
    const std::string partial = Write("partial.Qex",
                                      "TITRE : t\nQUESTION : q\nATTENDU : 2\nQUESTION : r\n"
                                      "ATTENDU : gain_cassure(1/p)\n");
    const ExerciseOpening some = window.Open(partial);
    // Here opened is true with a non-empty message, so the message alone does not signal failure.
    // The 2 in it is the question's number, not a count.
    EXPECT_TRUE(some.opened);
    EXPECT_EQ(some.message,
              Cp("Questions non vérifiables : 2\nErreur Ligne n 5 fonction non disponible : gain_cassure"));
    EXPECT_EQ(sink.errors, std::vector<std::string>{some.message});
    const std::vector<QuestionMark> marks = window.Verify({"2", "1"});
    EXPECT_EQ(marks[0].mark, Mark::Right);
    EXPECT_EQ(marks[1].mark, Mark::Unavailable);
    EXPECT_EQ(marks[1].text, Cp("Non vérifiable"));
}

TEST_F(ExerciseWindowTest, LoadTransfersRunsTheScriptIntoTheTable) {
    // H takes slot 1 beforehand, which shows that loading adds to the table instead of replacing
    // it.
    ASSERT_EQ(ExecuteScript({"H=1/(p+1)"}).failedLine, 0);
    ASSERT_TRUE(window.Open(path).opened);
    EXPECT_EQ(window.LoadTransfers(), "");
    ASSERT_EQ(gTable.Count, 3);
    EXPECT_EQ(FindTransfer("H"), 1);
    ASSERT_EQ(FindTransfer("G"), 2);
    // Coefficients go from the lowest power up: p*(p+2)*(p+5) = 10p + 7p² + p³ gives {0, 10, 7,
    // 1}. The gain C = 1 follows in slot 3 as 1/1.
    EXPECT_TRUE(test::SameBits(gTable.Transfers[2], test::Tf({10}, {0, 10, 7, 1})));
    EXPECT_TRUE(test::SameBits(gTable.Transfers[3], test::Tf({1}, {1})));
}

}  // namespace
}  // namespace qor
