// tests/ui/test_exercise_window.cpp — the exercise window opened from "Fichiers": its questions,
// the marks of "Vérifier", the answers saved, the transfers loaded, while the main window stays
// usable.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/ui/UiTestSupport.h"
#include "ui/ExerciseWindowWidget.h"
#include "ui/Main_QOR.h"
#include "ui/QtText.h"

using namespace qor;
using namespace qor::ui;

namespace {

// One question of each kind: a number with its tolerance, a set of poles, and a yes or no without
// tolerance. TOLERANCE and INDICE belong to the QUESTION above them, and the second question has
// no hint. The margin is 16.90 dB: the phase reaches -180° at the square root of 10, where the
// critical gain is 7, and 20.log10(7) = 16.90. A gain of 10 exceeds 7, so the answer to the third
// is no.
const char* const Marges =
    "TITRE : Marges d'une boucle\n"
    "ENONCE : Le procédé G est commandé par un gain C.\n"
    "SCRIPT : G=10/(p*(p+2)*(p+5))\n"
    "SCRIPT : C=1\n"
    "QUESTION : Marge de gain de C*G, en dB\n"
    "ATTENDU : marge_gain(C*G)\n"
    "TOLERANCE : 0.1\n"
    "INDICE : Cherchez la pulsation où la phase vaut -180°.\n"
    "QUESTION : Pôles de la boucle fermée\n"
    "ATTENDU : poles(BF(C*G))\n"
    "TOLERANCE : 0.01\n"
    "QUESTION : Stable avec 10*C*G ?\n"
    "ATTENDU : stable(BF(10*C*G))\n"
    "INDICE : Comparez 10 au gain critique.\n";

}  // namespace

// Opens an exercise file through the main window's menu and works in the resulting window as a
// student would: typing answers, verifying, saving, loading the transfers. The tests write their
// exercise into a temporary folder, answer the file dialog with its path, then read numbered
// labels, the messages caught by sink and the file saved beside the exercise. The main window is
// opened afresh for each test and data row, while the folder stays for the whole run, so the same
// file is written again several times.
class ExerciseWindowTest : public QObject {
    Q_OBJECT

private:
    test::CaptureSink sink;
    test::AnsweredDialogs dialogs;
    test::WindowSession session;
    QorForms forms;
    TQOR* w = nullptr;
    // Deleted with its contents when the test object goes; the saved answers land here too, next
    // to the exercise.
    QTemporaryDir dir;

    // Opened without the Text flag, so the bytes of the literal reach the disk unchanged on every
    // platform. A file that cannot be opened is not reported here; the test fails when it opens
    // the exercise.
    QString write(const QString& name, const char* text) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(text);
        return path;
    }
    // "Fichiers", "Ouvrir un exercice", the dialog answered with `path`.
    ExerciseWindowWidget* open(const QString& path) {
        // Set before the action is triggered, because the file dialog is answered while the
        // trigger runs.
        dialogs.fileAnswer = path;
        test::Find<QAction>(w, "exerciseAction")->trigger();
        // Null when no window has been created, which callers must check. A window found here is
        // not necessarily shown: a refused file may leave a hidden one.
        return w->findChild<ExerciseWindowWidget*>(QStringLiteral("ExerciseWindow"));
    }
    // Fields are numbered from 1, so texts[0] goes to answerEdit1. A list shorter than the
    // questions leaves the remaining fields as they were.
    void answer(ExerciseWindowWidget* e, const QStringList& texts) {
        for (int i = 0; i < texts.size(); ++i) {
            QLineEdit* edit = test::Find<QLineEdit>(e, qPrintable(QStringLiteral("answerEdit%1").arg(i + 1)));
            edit->clear();
            QTest::keyClicks(edit, texts[i]);
        }
    }
    // Builds the object name from role and number: "markLabel" and 2 give markLabel2.
    static QString text(ExerciseWindowWidget* e, const char* role, int question) {
        return test::Find<QLabel>(e,
                                  qPrintable(QStringLiteral("%1%2").arg(QLatin1String(role)).arg(question)))
            ->text();
    }

private slots:
    void init() {
        // Without a folder every later step would fail with a less telling message.
        QVERIFY(dir.isValid());
        QVERIFY(test::OpenMainWindow(sink, dialogs, forms, w, &session));
    }
    void cleanup() {
        const QString left = test::CloseMainWindow(forms, &session);
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left behind: ") + left));
    }

    void opensBesideTheMainWindowWhichStaysUsable() {
        QStringList files;
        for (QAction* action : test::Find<QMenu>(w, "Fichiers")->actions()) files << action->text();
        QCOMPARE(files, (QStringList{"&Ouvrir", "&Enregistrer la configuration", "Ouvrir un e&xercice",
                                     "&Quitter"}));
        ExerciseWindowWidget* e = open(write(QStringLiteral("marges.Qex"), Marges));
        QVERIFY(e != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(e));
        // One request for one trigger: the dialog was asked for once, with the filter for
        // exercises.
        QCOMPARE(dialogs.openRequests.size(), std::size_t{1});
        QCOMPARE(dialogs.openRequests[0].filter, QStringLiteral("Exercices QOR (*.Qex)"));
        QCOMPARE(e->windowTitle(), QStringLiteral("Exercice : Marges d'une boucle"));
        QVERIFY(e->isWindow());
        QVERIFY(!e->isModal());
        // Neither the exercise window nor a dialog left open may block the main window.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(test::Find<QLabel>(e, "titleLabel")->text(), QStringLiteral("Marges d'une boucle"));
        QCOMPARE(test::Find<QPlainTextEdit>(e, "statementText")->toPlainText(),
                 QStringLiteral("Le procédé G est commandé par un gain C."));
        QCOMPARE(text(e, "questionLabel", 1), QStringLiteral("1. Marge de gain de C*G, en dB"));
        QCOMPARE(text(e, "questionLabel", 3), QStringLiteral("3. Stable avec 10*C*G ?"));
        // The kind of question shows in its field: the expected value is a yes or no, so the hint
        // text says which words are accepted.
        QCOMPARE(test::Find<QLineEdit>(e, "answerEdit3")->placeholderText(), QStringLiteral("oui ou non"));
        // Three questions make three fields, with no spare one after the last.
        QVERIFY(e->findChild<QLineEdit*>(QStringLiteral("answerEdit4")) == nullptr);
        // The main window's panels work while the exercise is open.
        test::Find<QAction>(w, "Saisie")->trigger();
        QVERIFY(test::Find<QPlainTextEdit>(w, "FormulesSaisie")->isVisible());
        QVERIFY(e->isVisible());
        QVERIFY(sink.errors.empty());
    }

    void verifyMarksEachAnswer_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("marks");
        QTest::addColumn<QStringList>("hints");
        // 16,9 is 0.002 from the margin, with a comma as decimal sign. In the set the comma
        // separates the poles, so their decimals take the point; the exact poles are about -5.516
        // and -0.742±1.123j, within 0.01 of those typed.
        QTest::newRow("all right") << QStringList{"16,9", "-5.52, -0.74+1.12j, -0.74-1.12j", "non"}
                                   << QStringList{"Juste", "Juste", "Juste"} << QStringList{"", "", ""};
        // The hint comes with a wrong answer only: the third question has one, but a blank answer
        // does not show it. An unreadable text is quoted back and not counted as wrong.
        QTest::newRow("wrong, unread, blank")
            << QStringList{"15", "deux", ""}
            << QStringList{"Faux", "Illisible : nombre illisible : deux", "Sans réponse"}
            << QStringList{"Indice : Cherchez la pulsation où la phase vaut -180°.", "", ""};
        // Spaces around a number, braces, semicolons and another order of the poles are all
        // accepted. 16.95 is 0.05 away, inside the tolerance of 0.1.
        QTest::newRow("set in another order, wrong yes")
            << QStringList{" 16.95 ", "{-0.74-1.12j ; -5.52 ; -0.74+1.12j}", "oui"}
            << QStringList{"Juste", "Juste", "Faux"}
            << QStringList{"", "", "Indice : Comparez 10 au gain critique."};
    }
    void verifyMarksEachAnswer() {
        QFETCH(QStringList, answers);
        QFETCH(QStringList, marks);
        QFETCH(QStringList, hints);
        ExerciseWindowWidget* e = open(write(QStringLiteral("marges.Qex"), Marges));
        QVERIFY(e != nullptr);
        answer(e, answers);
        QTest::mouseClick(test::Find<QPushButton>(e, "verifyButton"), Qt::LeftButton);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(text(e, "markLabel", i + 1), marks[i]);
            QCOMPARE(text(e, "hintLabel", i + 1), hints[i]);
            // An empty hint must be hidden as well as blank. isVisibleTo asks about the label
            // itself, whether or not the window is on screen.
            QCOMPARE(
                test::Find<QLabel>(e, qPrintable(QStringLiteral("hintLabel%1").arg(i + 1)))->isVisibleTo(e),
                !hints[i].isEmpty());
        }
        // The expected values (16.90196 dB, -5.515691) are nowhere in the window.
        for (const QLabel* label : e->findChildren<QLabel*>()) {
            QVERIFY2(!label->text().contains(QStringLiteral("16.90")) &&
                         !label->text().contains(QStringLiteral("5.515")),
                     qPrintable(label->text()));
        }
        QVERIFY(sink.errors.empty());
    }

    void enterInAnAnswerVerifies() {
        ExerciseWindowWidget* e = open(write(QStringLiteral("marges.Qex"), Marges));
        QVERIFY(e != nullptr);
        // 17 is 0.098 from 16.902, barely inside the tolerance of 0.1.
        answer(e, {"17"});
        QTest::keyClick(test::Find<QLineEdit>(e, "answerEdit1"), Qt::Key_Return);
        QCOMPARE(text(e, "markLabel", 1), QStringLiteral("Juste"));
        // Return in one field verifies the whole exercise, so the questions left blank are marked
        // as well.
        QCOMPARE(text(e, "markLabel", 2), QStringLiteral("Sans réponse"));
    }

    void answersAreSavedUnderTheNameTypedOnce() {
        const QString path = write(QStringLiteral("marges.Qex"), Marges);
        ExerciseWindowWidget* e = open(path);
        QVERIFY(e != nullptr);
        answer(e, {"16,9", "", "non"});
        QTest::mouseClick(test::Find<QPushButton>(e, "saveButton"), Qt::LeftButton);
        // The sink holds messages in code page 1252, so the expected UTF-8 literal is converted
        // before the comparison.
        QCOMPARE(sink.errors,
                 std::vector<std::string>{Utf8ToCp1252("Tapez votre nom avant d'enregistrer vos réponses")});
        QTest::keyClicks(test::Find<QLineEdit>(e, "studentEdit"), QStringLiteral("Marie Dupont"));
        QTest::mouseClick(test::Find<QPushButton>(e, "saveButton"), Qt::LeftButton);
        // The file name is the exercise's base name and the student's name, with the space turned
        // into an underscore.
        QCOMPARE(sink.infos, std::vector<std::string>{
                                 Utf8ToCp1252("Réponses enregistrées dans marges_Marie_Dupont.Qrep")});
        QFile saved(dir.filePath(QStringLiteral("marges_Marie_Dupont.Qrep")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The blank second answer is left out, yet the third keeps its number 3. Answers are
        // written as typed, comma included.
        QCOMPARE(saved.readAll(), QByteArray("EXERCICE : Marges d'une boucle\nETUDIANT : Marie Dupont\n"
                                             "REPONSE 1 : 16,9\nREPONSE 3 : non\n"));
        // The name stays for the next exercise opened.
        ExerciseWindowWidget* again = open(path);
        // The same window is used again, so e is still valid below; its answers are cleared while
        // the name stays.
        QCOMPARE(again, e);
        QCOMPARE(test::Find<QLineEdit>(e, "studentEdit")->text(), QStringLiteral("Marie Dupont"));
        QCOMPARE(test::Find<QLineEdit>(e, "answerEdit1")->text(), QString());
    }

    void theExercisesTransfersLoadIntoTheEntryPanel() {
        ExerciseWindowWidget* e = open(write(QStringLiteral("marges.Qex"), Marges));
        QVERIFY(e != nullptr);
        test::Find<QAction>(w, "Saisie")->trigger();
        // Opening the exercise stores nothing by itself; the transfers arrive with the button.
        QCOMPARE(test::Find<QComboBox>(w, "BoxTransfert")->count(), 0);
        QTest::mouseClick(test::Find<QPushButton>(e, "loadTransfersButton"), Qt::LeftButton);
        QComboBox* names = test::Find<QComboBox>(w, "BoxTransfert");
        QCOMPARE(names->count(), 2);
        // The names come in the order of the SCRIPT lines.
        QCOMPARE(names->itemText(0), QStringLiteral("G"));
        QCOMPARE(names->itemText(1), QStringLiteral("C"));
        // The memory label must follow the table although the load was started from another
        // window.
        QCOMPARE(test::Find<QLabel>(w, "LabelMemory")->text(), ToQt(MemoryLabelText()));
    }

    void aMalformedFileIsRefusedWithItsLine() {
        ExerciseWindowWidget* e =
            open(write(QStringLiteral("faux.Qex"), "TITRE : t\nTOLERANCE : 1\nQUESTION : q\n"));
        QCOMPARE(sink.errors,
                 std::vector<std::string>{"Erreur Ligne n 2\nTOLERANCE avant la premi\xE8re QUESTION"});
        // Either no window was made or it stayed hidden; both count as refused.
        QVERIFY(e == nullptr || !e->isVisible());
        dialogs.fileAnswer.reset();  // a cancelled dialog opens nothing
        test::Find<QAction>(w, "exerciseAction")->trigger();
        // Still the one error from the malformed file: cancelling is not reported as a failure.
        QCOMPARE(sink.errors.size(), std::size_t{1});
    }
};

QTEST_MAIN(ExerciseWindowTest)
#include "test_exercise_window.moc"
