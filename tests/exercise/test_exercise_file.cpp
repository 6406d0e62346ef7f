// The exercise file and the answer file: what they hold, and the line and reason of every way a
// file can fail to follow the format.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "algebra/TransferKind.h"
#include "exercise/ExerciseFile.h"
#include "exercise/ExpectedValues.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

namespace fs = std::filesystem;
using test::Cp;

// Gives each test its own empty folder under the system's temporary directory, named after the
// test. Two runs of the same test at the same moment would share that folder and disturb each
// other.
class ExerciseFileTest : public test::QorTest {
protected:
    // The base set-up runs first, and TearDown undoes the steps in the opposite order.
    void SetUp() override {
        test::QorTest::SetUp();
        dir = fs::temp_directory_path() / (std::string("qor-exercise-") +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted earlier run may have left, since its TearDown would not have
        // been reached.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        test::QorTest::TearDown();
    }
    // Writes the bytes into the test's folder and returns the full path for the reader under test.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string path = (dir / name).string();
        // Binary mode keeps line endings and the byte-order mark as given. The stream is a
        // temporary, so the file is flushed and closed at the end of this statement, before a
        // caller opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    fs::path dir;
};

// UTF-8 with a byte-order mark, CR LF, comments, blank lines, labels written with "É".
TEST_F(ExerciseFileTest, ReadsEveryItemOfTheFile) {
    const std::string bytes =
        "\xEF\xBB\xBF# Un commentaire\r\n"
        "TITRE : Marges d'une boucle\r\n"
        "ENONCE : Le procédé G est commandé par un gain C.\r\n"
        "ENONCE :\r\n"
        "ÉNONCÉ : Deuxième paragraphe.\r\n"
        "\r\n"
        "SCRIPT : G=10/(p*(p+2)*(p+5))\r\n"
        "SCRIPT:C=1\r\n"
        "QUESTION : Marge de gain de C*G, en dB\r\n"
        "ATTENDU : marge_gain(C*G)\r\n"
        "TOLERANCE : ± 0,1\r\n"
        "INDICE : Cherchez la pulsation où la phase vaut -180°.\r\n"
        "INDICE : Puis lisez le gain.\r\n"
        "QUESTION : Est-elle stable ?\r\n"
        "ATTENDU : non\r\n"
        "QUESTION : Les pôles\r\n"
        "ATTENDU : {-1, -2+3j, -2-3j}\r\n"
        "TOLERANCE : 2 %";  // no final line break
    Exercise e;
    ASSERT_EQ(ParseExercise(bytes, e), "");
    EXPECT_EQ(e.title, "Marges d'une boucle");
    EXPECT_EQ(e.statement, (std::vector<std::string>{Cp("Le procédé G est commandé par un gain C."), "",
                                                     Cp("Deuxième paragraphe.")}));
    ASSERT_EQ(e.script.size(), 2u);
    EXPECT_EQ(e.script[0].line, 7);
    EXPECT_EQ(e.script[0].text, "G=10/(p*(p+2)*(p+5))");
    EXPECT_EQ(e.script[1].line, 8);
    EXPECT_EQ(e.script[1].text, "C=1");
    ASSERT_EQ(e.questions.size(), 3u);
    const Question& q1 = e.questions[0];
    EXPECT_EQ(q1.line, 9);
    EXPECT_EQ(q1.text, "Marge de gain de C*G, en dB");
    EXPECT_EQ(q1.expectedLine, 10);
    EXPECT_EQ(q1.expectedText, "marge_gain(C*G)");
    // An expected value is either a function applied to a transfer or a literal. The function
    // pointer tells them apart: it is null for a literal, as in the second question.
    EXPECT_EQ(q1.expected.function, FindExpectedFunction("marge_gain"));
    EXPECT_EQ(q1.expected.transfer.formula, "C*G");
    EXPECT_TRUE(q1.hasTolerance);
    EXPECT_EQ(q1.tolerance.value, 0.1);
    EXPECT_FALSE(q1.tolerance.relative);
    EXPECT_EQ(q1.hints, (std::vector<std::string>{Cp("Cherchez la pulsation où la phase vaut -180°."),
                                                  "Puis lisez le gain."}));
    EXPECT_EQ(e.questions[1].expected.function, nullptr);
    EXPECT_TRUE(e.questions[1].expected.literal.yesNo);
    // The absence of a TOLERANCE line is recorded by this flag, which keeps it distinct from a
    // written tolerance of 0.
    EXPECT_FALSE(e.questions[1].hasTolerance);
    EXPECT_EQ(e.questions[2].expected.literal.numbers.size(), 3u);
    EXPECT_TRUE(e.questions[2].tolerance.relative);
    // The same file in Windows-1252 reads the same.
    Exercise latin;
    // substr(3) drops the three bytes of the byte-order mark, EF BB BF, which belongs to the UTF-8
    // form only.
    ASSERT_EQ(ParseExercise(Cp(bytes.substr(3)), latin), "");
    EXPECT_EQ(latin.statement, e.statement);
    EXPECT_EQ(latin.questions[0].hints, q1.hints);
}

TEST_F(ExerciseFileTest, TransferArgumentsNestClosedLoopsAndConversions) {
    struct Case {
        const char* expected;
        TransferArgument transfer;
    };
    // A closed-loop step uses only its flag; method and period stay at zero, and the parser must
    // leave them so for the comparison to hold.
    const TransferStep loop{true, 0, 0.0};
    const TransferStep zoh{false, TransformZeroOrderHold, 0.1};
    // Steps are stored in the order they are applied, the reverse of the order in which they are
    // read: bf(Convertir(C*G, ...)) converts first and closes the loop second. Commas inside a
    // nested convertir do not separate the arguments of the outer function. Function names are
    // accepted in any case, and zoh and bloqueur select the same method.
    const Case cases[] = {
        {"poles(C*G)", {"C*G", {}}},
        {"poles( BF(10*C*G) )", {"10*C*G", {loop}}},
        {"coefficient(convertir(G, zoh, 0.1), num, 1)", {"G", {zoh}}},
        {"marge_gain(bf(Convertir(C*G, bloqueur, 0.1)))", {"C*G", {zoh, loop}}},  // innermost first
        {"poles(convertir(BF(C*G), tustin, 2))", {"C*G", {loop, {false, TransformTustin, 2.0}}}},
    };
    for (const Case& c : cases) {
        ExpectedExpression e;
        ASSERT_EQ(ParseExpected(c.expected, e), "") << c.expected;
        EXPECT_EQ(e.transfer, c.transfer) << c.expected;
    }
}

TEST_F(ExerciseFileTest, AMalformedFileGivesItsLineAndTheReason) {
    const std::string head = "TITRE : t\nQUESTION : q\n";
    struct Case {
        std::string bytes;
        int line;
        const char* reason;
    };
    const Case cases[] = {
        {"", 1, "fichier d'exercice vide : il commence par TITRE : son titre"},
        {"# rien\n\n", 1, "fichier d'exercice vide : il commence par TITRE : son titre"},
        {"ENONCE : x\nTITRE : t\n", 1, "le fichier commence par TITRE : son titre"},
        {"TITRE :\n", 1, "valeur manquante apr\xE8s TITRE"},
        {"TITRE : t\nTITRE : u\n", 2, "TITRE en double"},
        {"TITRE : t\n\nQUESTION q\n", 3,
         "ligne sans \xE9tiquette : \xE9tiquette en capitales, \xAB : \xBB et sa valeur"},
        {"TITRE : t\nQUESTIONS : q\n", 2,
         "\xE9tiquette inconnue : QUESTIONS (TITRE, ENONCE, SCRIPT, QUESTION, ATTENDU, TOLERANCE, INDICE)"},
        {"TITRE : t\ntitre : u\n", 2,
         "\xE9tiquette inconnue : titre (TITRE, ENONCE, SCRIPT, QUESTION, ATTENDU, TOLERANCE, INDICE)"},
        {"TITRE : t\n", 1, "aucune QUESTION dans le fichier"},
        {"TITRE : t\nATTENDU : 1\n", 2, "ATTENDU avant la premi\xE8re QUESTION"},
        {head + "ATTENDU : 1\nSCRIPT : G=1\n", 4,
         "SCRIPT apr\xE8s la premi\xE8re QUESTION : l'\xE9nonc\xE9 et le script pr\xE9"
         "c\xE8"
         "dent les questions"},
        {head + "QUESTION : r\nATTENDU : 1\n", 2, "question 1 sans ATTENDU"},
        {head + "ATTENDU : 1\nQUESTION : r\n", 4, "question 2 sans ATTENDU"},
        {head + "ATTENDU : 1\nATTENDU : 2\n", 4, "ATTENDU en double pour la question 1"},
        {head + "ATTENDU : 1\nTOLERANCE : 1\nTOLERANCE : 2\n", 5, "TOLERANCE en double pour la question 1"},
        {head + "ATTENDU : 1\nTOLERANCE : peu\n", 4,
         "tol\xE9rance illisible : peu (un nombre, ou un pourcentage comme \xAB 2 % \xBB)"},
        {head + "ATTENDU : 1\nINDICE :\n", 4, "valeur manquante apr\xE8s INDICE"},
        {head + "ATTENDU : seize\n", 3, "valeur attendue illisible (nombre illisible : seize)"},
        {head + "ATTENDU : marge_gian(C*G)\n", 3, "fonction inconnue : marge_gian"},
        {head + "ATTENDU : marge_gain(C*G\n", 3, "marge_gain : parenth\xE8se fermante manquante"},
        {head + "ATTENDU : marge_gain(C*G) dB\n", 3,
         "marge_gain : texte apr\xE8s la parenth\xE8se fermante : dB"},
        {head + "ATTENDU : marge_gain(C, G)\n", 3, "marge_gain attend 1 argument : marge_gain(F)"},
        {head + "ATTENDU : marge_gain()\n", 3, "transfert manquant"},
        {head + "ATTENDU : coefficient(G, 1)\n", 3,
         "coefficient attend 3 arguments : coefficient(F, num|den, i)"},
        {head + "ATTENDU : coefficient(G, nom, 1)\n", 3,
         "coefficient : deuxi\xE8me argument num ou den, pas nom"},
        {head + "ATTENDU : coefficient(G, num, 1.5)\n", 3,
         "coefficient : troisi\xE8me argument un degr\xE9 entier de 0 \xE0 50, pas 1.5"},
        {head + "ATTENDU : poles(convertir(G, zoh2, 0.1))\n", 3,
         "convertir : m\xE9thode inconnue zoh2 (bilineaire, tustin, delta, zoh)"},
        {head + "ATTENDU : poles(convertir(G, zoh, 0))\n", 3,
         "convertir : p\xE9riode d'\xE9"
         "chantillonnage incorrecte 0 (de 1E-9 \xE0 1E9 s)"},
        {head + "ATTENDU : poles(convertir(G, zoh))\n", 3,
         "convertir attend 3 arguments : convertir(F, methode, periode)"},
        {head + "ATTENDU : poles(BF(G, 1))\n", 3, "BF attend 1 argument : BF(F)"},
        {head + "ATTENDU : poles(BF(BF(BF(BF(BF(BF(BF(BF(BF(G))))))))))\n", 3,
         "trop de BF et de convertir imbriqu\xE9s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        Exercise e;
        // Set beforehand to show that the parser fills the caller's exercise only once the whole
        // file has been accepted.
        e.title = "kept";
        // The reason found by an inner reader, for a value or a tolerance, is carried inside this
        // message, after the line that holds it.
        EXPECT_EQ(ParseExercise(c.bytes, e), "Erreur Ligne n " + std::to_string(c.line) + "\n" + c.reason);
        EXPECT_EQ(e.title, "kept") << "a refused file changes nothing";
    }
}

TEST_F(ExerciseFileTest, FilesThatCannotBeReadSaySo) {
    Exercise e;
    // The path is built but nothing is written there, so opening it must fail.
    const std::string missing = (dir / "absent.Qex").string();
    EXPECT_EQ(ReadExerciseFile(missing, e), "Lecture impossible du fichier " + missing);
    // On Linux a folder can be opened for reading and fails only at the read, so it gets a reason
    // of its own.
    EXPECT_EQ(ReadExerciseFile(dir.string(), e),
              "Lecture impossible du fichier " + dir.string() + " : la source est un dossier");
    // A named pipe nobody writes to is refused at once rather than waited on.
    const std::string fifo = (dir / "tube.Qex").string();
    // Opening a pipe for reading normally blocks until a writer appears. A reader that opened it
    // like a plain file would hang the test here instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadExerciseFile(fifo, e),
              "Lecture impossible du fichier " + fifo + " : la source est un tube nomme (FIFO)");
    // The title line adds 10 bytes to a filler that already has the maximum length, so the file is
    // just over the limit. It has no question either, which shows that the size is checked before
    // the content.
    const std::string large = Write("large.Qex", "TITRE : t\n" + std::string(MaxExerciseFileBytes, '#'));
    EXPECT_EQ(ReadExerciseFile(large, e), "Fichier Trop Volumineux : " + large);
    const std::string good = Write("good.Qex", "TITRE : t\nQUESTION : q\nATTENDU : 1\n");
    // Uses the same object as the refused reads, which must not have left it unusable.
    EXPECT_EQ(ReadExerciseFile(good, e), "");
    EXPECT_EQ(e.title, "t");
}

TEST_F(ExerciseFileTest, AnswerFilesReadBackAndRefuseWhatIsNotTheirs) {
    Exercise e;
    ASSERT_EQ(
        ParseExercise("TITRE : Marges d'une boucle\nQUESTION : a\nATTENDU : 1\nQUESTION : b\nATTENDU : 2\n"
                      "QUESTION : c\nATTENDU : 3\n",
                      e),
        "");
    // Holds one text per question, in question order; an empty text means the question was not
    // answered.
    const AnswerSheet sheet{e.title, Cp("Élodie Dupont"), {"16,9", "", Cp(" a : b ")}};
    const std::string bytes = AnswerSheetBytes(sheet);
    // The unanswered question 2 gets no line, and the numbers keep the others in place. The
    // accented name is written to the file in UTF-8, although the sheet holds it in the internal
    // encoding.
    EXPECT_EQ(
        bytes,
        "EXERCICE : Marges d'une boucle\nETUDIANT : Élodie Dupont\nREPONSE 1 : 16,9\nREPONSE 3 : a : b\n");
    AnswerSheet back;
    ASSERT_EQ(ParseAnswerSheet(bytes, e, back), "");
    // CR and LF each become a blank, hence the two blanks after the 1. Left as they were, the rest
    // of the name would read back as an answer to question 2.
    EXPECT_EQ(AnswerSheetBytes(AnswerSheet{e.title, "X\nREPONSE 2 : 2", {"1\r\nREPONSE 3 : 3"}}),
              "EXERCICE : Marges d'une boucle\nETUDIANT : X REPONSE 2 : 2\nREPONSE 1 : 1  REPONSE 3 : 3\n")
        << "a line break in a text starts no line of its own";
    EXPECT_EQ(back.student, sheet.student);
    // The list is rebuilt at full length, with an empty text for question 2. Outer blanks are
    // lost, but the second colon survives because only the first one ends the label.
    EXPECT_EQ(back.answers, (std::vector<std::string>{"16,9", "", "a : b"}));

    const std::string start = "EXERCICE : Marges d'une boucle\nETUDIANT : X\n";
    struct Case {
        std::string bytes;
        std::string reason;
    };
    // Faults of the file as a whole (another exercise's title, a different kind of file, a missing
    // student name) are given without a line number, the others with one. Question numbers run
    // from 1 to the exercise's count, so both 0 and 4 are refused for three questions. The image
    // header fails as a first line without a label, as does any text that has no colon.
    const Case cases[] = {
        {"EXERCICE : Autre chose\nETUDIANT : X\n", "r\xE9ponses \xE0 un autre exercice : Autre chose"},
        {"TITRE : Marges d'une boucle\n", "ce n'est pas un fichier de r\xE9ponses"},
        {"", "ce n'est pas un fichier de r\xE9ponses"},
        {"\x89PNG\r\n\x1A\n",
         "Erreur Ligne n 1\nligne sans \xE9tiquette : \xE9tiquette en capitales, \xAB : \xBB et sa valeur"},
        {"EXERCICE : Marges d'une boucle\nREPONSE 1 : 2\n",
         "nom de l'\xE9tudiant manquant (ETUDIANT : son nom)"},
        {start + "REPONSE 4 : 2\n",
         "Erreur Ligne n 3\nr\xE9ponse \xE0 une question que l'exercice n'a pas : REPONSE 4 (3 questions)"},
        {start + "REPONSE 0 : 2\n",
         "Erreur Ligne n 3\nr\xE9ponse \xE0 une question que l'exercice n'a pas : REPONSE 0 (3 questions)"},
        {start + "REPONSE 2 : 2\nREPONSE 2 : 3\n", "Erreur Ligne n 4\ndeux r\xE9ponses \xE0 la question 2"},
        {start + "ETUDIANT : Y\n", "Erreur Ligne n 3\nETUDIANT en double"},
        {start + "NOTE : 20\n",
         "Erreur Ligne n 3\n\xE9tiquette inconnue : NOTE (EXERCICE, ETUDIANT, REPONSE n)"},
    };
    for (const Case& c : cases) {
        AnswerSheet s;
        EXPECT_EQ(ParseAnswerSheet(c.bytes, e, s), c.reason) << c.bytes;
    }
}

TEST_F(ExerciseFileTest, AnswerFilesLieBesideTheExerciseUnderTheStudentsName) {
    struct Case {
        const char* exercise;
        std::string student;
        const char* path;
    };
    // The exercise's extension is replaced by an underscore, the student's name and .Qrep.
    // Letters, accented ones included, and hyphens are kept; each run of other characters becomes
    // one underscore, and none is left at either end, so ../../etc/passwd gives etc_passwd. A name
    // with nothing left becomes etudiant, and a very long one is cut. Names that differ only in
    // replaced characters, such as O'Neil and O Neil, lead to the same file.
    const Case cases[] = {
        {"/tp/marges.Qex", "Marie Dupont", "/tp/marges_Marie_Dupont.Qrep"},
        {"/tp/marges.Qex", Cp("  Élodie O'Neil-Durand "), "/tp/marges_Élodie_O_Neil-Durand.Qrep"},
        {"/tp/marges.Qex", "../../etc/passwd", "/tp/marges_etc_passwd.Qrep"},  // never another folder
        {"/tp/marges.Qex", "***", "/tp/marges_etudiant.Qrep"},
        {"marges.Qex", "A", "marges_A.Qrep"},
        {"/tp/marges.Qex", std::string(80, 'a'),
         "/tp/marges_aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.Qrep"},
    };
    for (const Case& c : cases) EXPECT_EQ(AnswerFilePath(c.exercise, c.student), c.path) << c.student;
}

}  // namespace
}  // namespace qor
