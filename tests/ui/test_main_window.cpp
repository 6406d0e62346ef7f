// tests/ui/test_main_window.cpp — the main window: start-up, panels, the script from the context
// menu, the inspector's edits and deletion, the file commands and the fonts.
#include <QAction>
#include <QColorSpace>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "core/Memory.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/FicheDiscCont.h"
#include "ui/FicheGraphiques.h"
#include "ui/Fich_Calculs.h"
#include "ui/Main_QOR.h"
#include "ui/QtText.h"

using namespace qor;
using namespace qor::ui;

namespace {

// The lines come in row order, so a test can address one by its 0-based row: .at(3) is the fourth
// line of the inspector.
QStringList ListLines(const QListWidget& list) {
    QStringList lines;
    for (int i = 0; i < list.count(); ++i) lines << list.item(i)->text();
    return lines;
}

QStringList ComboItems(const QComboBox& combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
    return items;
}

// The panels the user would see.
QStringList VisiblePanels(TQOR& w) {
    // The names come in the fixed order entry, frequency, time, so a result can be compared with a
    // literal list. More than one name would mean that two panels are up together.
    QStringList names;
    for (QFrame* panel : {test::Find<QFrame>(&w, "PanelSaisie"), test::Find<QFrame>(&w, "PanelFreq"),
                          test::Find<QFrame>(&w, "PanelTemp")}) {
        // isVisibleTo(&w) asks whether the panel would show if the window itself did, so the
        // answer depends on the panels' own state and not on whether the window is on screen.
        if (panel->isVisibleTo(&w)) names << panel->objectName();
    }
    return names;
}

}  // namespace

// Qt Test runs init() before and cleanup() after each test slot, so each one starts from a newly
// opened main window. The tests act through the widgets and actions a user has, found by object
// name, then check three places: the widgets, the global transfer table gTable, and the messages
// and file requests kept by sink and dialogs. One instance of the class serves all the slots, so
// the members outlive a single test.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Several tests compare sink.errors as a whole, so it has to be empty when they begin.
    test::CaptureSink sink;
    test::AnsweredDialogs dialogs;
    test::WindowSession session;
    QorForms forms;
    // Null until init() has opened the window. It is not deleted here: cleanup() takes the windows
    // down through forms.
    TQOR* w = nullptr;

    // Takes the user's path: open the entry panel, replace its text, run it. Only the text is
    // replaced; transfers stored by an earlier script stay in the table, so a second call can use
    // names defined by the first.
    void runScript(const QString& text) {
        test::Find<QAction>(w, "Saisie")->trigger();
        test::Find<QPlainTextEdit>(w, "FormulesSaisie")->setPlainText(text);
        test::Find<QAction>(w, "executeAction")->trigger();
    }
    // Lines are counted from 1 here and list rows from 0: selectLine(10) makes row 9 current.
    void selectLine(int line) { test::Find<QListWidget>(w, "ListCoeffsTransfert")->setCurrentRow(line - 1); }
    void doubleClickLine(int line) {
        selectLine(line);
        QListWidget* list = test::Find<QListWidget>(w, "ListCoeffsTransfert");
        // visualItemRect is in the viewport's coordinates, and an item view takes its mouse events
        // through the viewport, so the clicks below go there and not to the list widget.
        const QRect r = list->visualItemRect(list->item(line - 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }

private slots:
    // If this check fails, Qt Test skips the test slot, so no test runs with a null w.
    void init() { QVERIFY(test::OpenMainWindow(sink, dialogs, forms, w, &session)); }
    void cleanup() {
        // The returned text describes what the test left behind and is empty when nothing was. It
        // serves as both the verdict and the failure message.
        const QString left = test::CloseMainWindow(forms, &session);
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left behind: ") + left));
    }

    // InitPrg's work, then the entry panel with the default script, ready to run.
    void startsOnTheEntryPanel() {
        QCOMPARE(VisiblePanels(*w), QStringList{"PanelSaisie"});
        QCOMPARE(QApplication::focusWidget(), test::Find<QPlainTextEdit>(w, "FormulesSaisie"));
        QVERIFY(!test::Find<QGroupBox>(w, "GestionTransfert")->isVisibleTo(w));  // nothing stored yet
        QVERIFY(test::Find<QPushButton>(w, "runButton")->isVisible());
        // The label has to agree with the memory figure at this moment, not merely hold some
        // number; the next check fixes its wording.
        QCOMPARE(test::Find<QLabel>(w, "LabelMemory")->text(), ToQt(MemoryLabelText()));
        QVERIFY(test::Find<QLabel>(w, "LabelMemory")->text().startsWith(QStringLiteral("Mem Allouee :")));
        QCOMPARE(w->windowTitle(), QString());
        // The program's icon on every window, drawn from the pictures built into the program.
        QCOMPARE(w->windowIcon().availableSizes().size(), 6);
        const QImage built(QStringLiteral(":/icons/qor-32.png"));
        // A picture that failed to load would be null and measure 0 by 0, so the size is checked
        // before the pixels are compared.
        QCOMPARE(built.size(), QSize(32, 32));
        QImage shown = w->windowIcon().pixmap(QSize(32, 32)).toImage();
        // QImage equality covers the format and the colour space as well as the pixels. The colour
        // space is copied as a tag, which changes no pixel, and the format is matched on the next
        // line, so only the drawing is left to differ.
        shown.setColorSpace(built.colorSpace());
        QCOMPARE(shown, built.convertToFormat(shown.format()));
        // Equal cache keys mean that both windows share one icon, not just two that look alike.
        QCOMPARE(forms.ficheGraphiques->windowIcon().cacheKey(), w->windowIcon().cacheKey());
        QStringList menus;
        for (QAction* action : w->menuBar()->actions()) menus << action->text();
        QCOMPARE(menus, (QStringList{"&Fichiers", "&Graphiques", "&Saisie", "&Outils", "&Aide"}));
        QStringList files;
        for (QAction* action : test::Find<QMenu>(w, "Fichiers")->actions()) {
            // An action without a shortcut adds an empty string after the space, which is why
            // "Ouvrir un e&xercice " is expected with a trailing blank.
            files << action->text() + QLatin1Char(' ') + action->shortcut().toString();
        }
        QCOMPARE(files, (QStringList{"&Ouvrir Ctrl+O", "&Enregistrer la configuration Ctrl+S",
                                     "Ouvrir un e&xercice ", "&Quitter Ctrl+Q"}));
        QCOMPARE(test::Find<QAction>(w, "formulaGuideAction")->shortcut(), QKeySequence(Qt::Key_F1));
        QCOMPARE(test::Find<QComboBox>(w, "TypeTraceFreq")->currentText(), QStringLiteral("Bode"));
        QCOMPARE(test::Find<QComboBox>(w, "TypeTraceTemp")->currentText(), QStringLiteral("Indicielle"));
        QCOMPARE(test::Find<QLineEdit>(w, "EdNbPointsFreq")->text(), QStringLiteral("250"));
        QCOMPARE(test::Find<QLineEdit>(w, "W0Freq")->text(), QStringLiteral("1e-2"));
        QCOMPARE(test::Find<QPlainTextEdit>(w, "FormulesFreq")->toPlainText(),
                 QStringLiteral("1/(p+1)\n1/(p*p+2*0.2*p+1)"));
        // family() returns the name that was asked for, not the font the system found for it, so
        // this holds on a machine that lacks the font.
        QCOMPARE(w->font().family(), QStringLiteral("MS Sans Serif"));
    }

    void panelsReplaceOneAnother() {
        test::Find<QAction>(w, "CourbesFrequentielles")->trigger();
        QCOMPARE(VisiblePanels(*w), QStringList{"PanelFreq"});
        // The panel's geometry is relative to its parent, so equality with the central widget's
        // rect, which starts at 0,0, means that it fills the whole area.
        QCOMPARE(test::Find<QFrame>(w, "PanelFreq")->geometry(), w->centralWidget()->rect());
        test::Find<QAction>(w, "CourbesTemporelles1")->trigger();
        QCOMPARE(VisiblePanels(*w), QStringList{"PanelTemp"});
        QCOMPARE(QApplication::focusWidget(), test::Find<QPlainTextEdit>(w, "FormulesTemp"));
        test::Find<QAction>(w, "Saisie")->trigger();
        QCOMPARE(VisiblePanels(*w), QStringList{"PanelSaisie"});
        // The script is still there after two other panels have been shown: switching panels does
        // not reset the editor.
        QCOMPARE(test::Find<QPlainTextEdit>(w, "FormulesSaisie")->toPlainText(),
                 QStringLiteral("G=1/p/(p+2)\nC=10\nH=C*G/(1+C*G)"));
        // The frequency panel's button also clears the entry panel, which is the one showing here,
        // so no panel is left.
        QTest::mouseClick(test::Find<QPushButton>(w, "QuitFreq"),
                          Qt::LeftButton);  // "Annuler", although its panel is hidden
        QVERIFY(VisiblePanels(*w).isEmpty());
    }

    void entryPanelFollowsTheWindowWidth() {
        test::Find<QAction>(w, "Saisie")->trigger();
        // The window's width less the panel's is what surrounds the panel. Adding it to 401 gives
        // the window width at which the panel measures exactly 401.
        w->resize(401 + (w->width() - test::Find<QFrame>(w, "PanelSaisie")->width()), w->height());
        // The panel's new size may only arrive once events are processed, so this check retries.
        // The fixed comparisons below rely on it having passed.
        QTRY_COMPARE(test::Find<QFrame>(w, "PanelSaisie")->width(), 401);
        // 401 is odd, so the half is rounded down to 200. The editor starts 2 pixels further on,
        // at 202, and ends at 202 + 197 = 399, again 2 pixels short of the edge.
        QCOMPARE(test::Find<QGroupBox>(w, "GestionTransfert")->width(), 200);
        QCOMPARE(test::Find<QPlainTextEdit>(w, "FormulesSaisie")->x(), 202);
        QCOMPARE(test::Find<QPlainTextEdit>(w, "FormulesSaisie")->width(), 197);
    }

    void defaultScriptFromTheContextMenuFillsTheInspector() {
        test::Find<QAction>(w, "Saisie")->trigger();
        test::Find<QAction>(w, "executeAction")->trigger();
        QVERIFY(sink.errors.empty());
        QVERIFY(test::Find<QGroupBox>(w, "GestionTransfert")->isVisible());
        QCOMPARE(ComboItems(*test::Find<QComboBox>(w, "BoxTransfert")), (QStringList{"G", "C", "H"}));
        QCOMPARE(test::Find<QComboBox>(w, "BoxTransfert")->currentText(), QStringLiteral("G"));
        // 1/p/(p+2) is read from left to right as 1/(p^2+2p), so the denominator's coefficients
        // from the constant up are 0, 2 and 1. Rows 0 to 2 hold the type, the delay and the
        // numerator's degree; the constant terms come without a sign or a power.
        QCOMPARE(ListLines(*test::Find<QListWidget>(w, "ListCoeffsTransfert")),
                 (QStringList{"Type du Transfert : CONTINU", "RETARD (S):0", "Numerateur de degré 0", " 1",
                              "Dénominateur de degré 2", " 0", "+2.p^1", "+1.p^2"}));
        QVERIFY(test::Find<QPushButton>(w, "OKSupprimeTransfert")->isEnabled());
        QCOMPARE(test::Find<QAction>(w, "executeAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Enter));
        QCOMPARE(test::Find<QAction>(w, "executeAction")->text(),
                 QStringLiteral("Executer les instructions"));

        // Index 2 is H. With C*G = 10/(p(p+2)), H is 10p(p+2) over p(p+2)(p^2+2p+10). The common p
        // is dropped but not the common p+2, which leaves the numerator 10(p+2) with constant 20.
        // Without any simplification the constant would be 0, and with a full one 10.
        test::Find<QComboBox>(w, "BoxTransfert")->setCurrentIndex(2);
        QCOMPARE(ListLines(*test::Find<QListWidget>(w, "ListCoeffsTransfert")).at(3), QStringLiteral(" 20"));
    }

    void shortcutRunsTheScript() {
        test::Find<QAction>(w, "Saisie")->trigger();
        test::Find<QPlainTextEdit>(w, "FormulesSaisie")->setFocus();
        // Qt has separate codes for the main Return key and the keypad's Enter. The action's own
        // shortcut is Ctrl+Enter, so this checks that Ctrl+Return in the editor runs the script
        // too.
        QTest::keyClick(test::Find<QPlainTextEdit>(w, "FormulesSaisie"), Qt::Key_Return, Qt::ControlModifier);
        // The default script defines three transfers: G, C and H.
        QCOMPARE(gTable.Count, 3);
    }

    void numbersReadAndWrittenWithAPointUnderAnyLocale() {
        runScript(QStringLiteral("G=2.5/(p+0.5)"));
        QVERIFY(sink.errors.empty());
        // Row 3 is the numerator's constant. With a numerator of degree 0, row 4 gives the
        // denominator's degree and row 5 its constant.
        QCOMPARE(ListLines(*test::Find<QListWidget>(w, "ListCoeffsTransfert")).at(3), QStringLiteral(" 2.5"));
        QCOMPARE(ListLines(*test::Find<QListWidget>(w, "ListCoeffsTransfert")).at(5), QStringLiteral(" 0.5"));
    }

    void editThroughTheValuePromptKeepsTheLine() {
        runScript(QStringLiteral("G=1/p/(p+2)"));
        // The answers are used in order: 2 for the degree, then 4 for the coefficient. The prompt
        // has to live through both edits.
        test::ScriptedPrompt prompt({"2", "4"});
        doubleClickLine(3);  // the numerator's degree
        QCOMPARE(prompt.shown.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(prompt.shown[0].title),
                 QStringLiteral(" 0 <=  Degre du numerateur <= 50 "));
        QCOMPARE(ListLines(*test::Find<QListWidget>(w, "ListCoeffsTransfert")).mid(2, 4),
                 (QStringList{"Numerateur de degré 2", " 1", "+0.p^1", "+0.p^2"}));
        QCOMPARE(test::Find<QListWidget>(w, "ListCoeffsTransfert")->currentRow(), 2);
        // Enter on a selected line edits as a double click does: the last line, coefficient 2
        // of the denominator.
        selectLine(10);
        QTest::keyClick(test::Find<QListWidget>(w, "ListCoeffsTransfert"), Qt::Key_Return);
        // Transfers are numbered from 1 in the table, so G, the first one stored, is Transfers[1].
        QCOMPARE(gTable.Transfers[1].denominator.coeff[2], 4.0);
        QCOMPARE(test::Find<QListWidget>(w, "ListCoeffsTransfert")->currentRow(), 9);
        QCOMPARE(test::Find<QListWidget>(w, "ListCoeffsTransfert")->currentItem()->text(),
                 QStringLiteral("+4.p^2"));
        QVERIFY(sink.errors.empty());
    }

    void undefinedNameIsUnknown() {
        runScript(QStringLiteral("G=1/p"));
        // Typing a name into the box is enough to refresh the inspector; X does not have to be
        // among the items.
        test::Find<QComboBox>(w, "BoxTransfert")->setEditText(QStringLiteral("X"));
        QCOMPARE(ListLines(*test::Find<QListWidget>(w, "ListCoeffsTransfert")),
                 QStringList{"Type du Transfert : INCONNU"});
        QVERIFY(!test::Find<QPushButton>(w, "OKSupprimeTransfert")->isEnabled());
        // No answer is prepared, because the edit of an undefined transfer has to end in the
        // message checked below.
        test::ScriptedPrompt prompt;
        doubleClickLine(1);
        QCOMPARE(sink.errors, std::vector<std::string>{"LA FCT DE TRANSFERT X N'EST PAS DEFINIE"});
    }

    void deletionShowsTheFirstRemainingName() {
        runScript(QStringLiteral("G=1/p\nC=10\nH=C*G"));
        // Index 1 is C. H was computed from C and G when the script ran, so it remains in the
        // table after C is deleted.
        test::Find<QComboBox>(w, "BoxTransfert")->setCurrentIndex(1);
        QTest::mouseClick(test::Find<QPushButton>(w, "OKSupprimeTransfert"), Qt::LeftButton);
        QCOMPARE(ComboItems(*test::Find<QComboBox>(w, "BoxTransfert")), (QStringList{"G", "H"}));
        QCOMPARE(test::Find<QComboBox>(w, "BoxTransfert")->currentText(), QStringLiteral("G"));
        // After each deletion the box shows a remaining name, so two more clicks without a new
        // selection remove G and then H. With the table empty the inspector's group disappears.
        QTest::mouseClick(test::Find<QPushButton>(w, "OKSupprimeTransfert"), Qt::LeftButton);
        QTest::mouseClick(test::Find<QPushButton>(w, "OKSupprimeTransfert"), Qt::LeftButton);
        QCOMPARE(gTable.Count, 0);
        QVERIFY(!test::Find<QGroupBox>(w, "GestionTransfert")->isVisible());
    }

    void aRefusedLineShowsOneBoxAndTheWindowStaysUsable() {
        runScript(QStringLiteral("G=1/p\nH=(G"));
        QCOMPARE(sink.errors.size(), std::size_t{1});
        QVERIFY(QString::fromStdString(sink.errors[0]).startsWith(QStringLiteral("Erreur Ligne n 2")));
        QCOMPARE(gTable.Count, 1);
        runScript(QStringLiteral("H=G/(1+G)"));
        // Still one error, the first script's. The second script succeeded, using the G which the
        // refused one had left.
        QCOMPARE(sink.errors.size(), std::size_t{1});
        QCOMPARE(ComboItems(*test::Find<QComboBox>(w, "BoxTransfert")), (QStringList{"G", "H"}));
    }

    void saveThenOpenThroughTheFileDialogs() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("classe.Qo3"));
        runScript(QStringLiteral("G=1/p/(p+2)\nK=0.1"));
        // The same answer serves the save dialog and, further down, the open dialog.
        dialogs.fileAnswer = path;
        test::Find<QAction>(w, "Fermer1")->trigger();
        QCOMPARE(dialogs.saveRequests.size(), std::size_t{1});
        // The reference points into the recorded requests, so it is read before another save can
        // add to them.
        const ui::FileRequest& first = dialogs.saveRequests[0];
        QCOMPARE(first.fileName, QStringLiteral("Test.Qo3"));
        QCOMPARE(first.filter, QStringLiteral("Configurations QOR (*.Qo3)"));
        QCOMPARE(first.defaultSuffix, QStringLiteral("Qo3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The header is compared byte for byte, so the CR LF line ends are part of the file
        // format. The count 2 stands for G and K.
        QVERIFY(file.readAll().startsWith("VERSION QOR :1\r\nNOMBRE DE TRANSFERTS :2\r\n"));

        // A third transfer is added so that the open has something to remove: a count of 2
        // afterwards shows that the file replaces the table and is not merged into it.
        runScript(QStringLiteral("X=p"));
        test::Find<QAction>(w, "Ouvrir1")->trigger();
        // The open dialog starts from the file that was just saved, in its folder.
        QCOMPARE(dialogs.openRequests.back().fileName, path);
        QCOMPARE(dialogs.openRequests.back().directory, folder.path());
        QVERIFY(sink.errors.empty());
        QCOMPARE(gTable.Count, 2);
        // K is the second transfer. QCOMPARE allows doubles a tiny relative difference, so this
        // does not ask for the same bits after the trip through text.
        QCOMPARE(gTable.Transfers[2].numerator.coeff[0], 0.1);
        QVERIFY(VisiblePanels(*w).isEmpty());  // the panels are hidden after an open
        test::Find<QAction>(w, "Saisie")->trigger();
        QCOMPARE(ComboItems(*test::Find<QComboBox>(w, "BoxTransfert")), (QStringList{"G", "K"}));

        // An answer without a value stands for a dialog that the user cancelled.
        dialogs.fileAnswer.reset();  // cancelled: nothing happens
        test::Find<QAction>(w, "Ouvrir1")->trigger();
        QCOMPARE(gTable.Count, 2);
    }

    // A named pipe nobody writes to is refused at once, from the dialog and at start, and the
    // window goes on answering.
    void aNamedPipeIsRefusedWithoutWaiting() {
        QTemporaryDir folder;
        const QString fifo = folder.filePath(QStringLiteral("tube.Qo3"));
        // mkfifo takes a path in the file system's own 8-bit encoding, hence encodeName; it
        // returns 0 on success.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        runScript(QStringLiteral("G=1/p"));
        const std::string refusal =
            "lecture fichier impossible " + FromQt(fifo) + " : la source est un tube nomme (FIFO)";
        dialogs.fileAnswer = fifo;
        QElapsedTimer clock;
        clock.start();
        // An ordinary blocking open of a pipe for reading waits until some process opens it for
        // writing. None does here, so the file's type has to be recognised before such an open.
        test::Find<QAction>(w, "Ouvrir1")->trigger();
        w->OpenAtStart(fifo);
        QVERIFY2(clock.elapsed() < 5000, "the pipe was waited on");
        // The menu command and the start-up path give the same message, once each.
        QCOMPARE(sink.errors, (std::vector<std::string>{refusal, refusal}));
        QCOMPARE(gTable.Count, 1);
        test::Find<QAction>(w, "Saisie")->trigger();
        QVERIFY(test::Find<QFrame>(w, "PanelSaisie")->isVisible());
        QCOMPARE(ComboItems(*test::Find<QComboBox>(w, "BoxTransfert")), QStringList{"G"});
    }

    void aFileThatDoesNotLoadLeavesTheTable() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("abime.Qo3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("VERSION QOR :1\r\nNOMBRE DE TRANSFERTS :1\r\nTRF(1).NOM :G\r\n");
        // Closing writes out the buffered text, so the program reads the complete three lines.
        file.close();
        runScript(QStringLiteral("G=1/p"));
        dialogs.fileAnswer = path;
        test::Find<QAction>(w, "Ouvrir1")->trigger();
        QCOMPARE(sink.errors, std::vector<std::string>{"probleme de lecture / ecriture a la ligne 3"});
        QCOMPARE(gTable.Count, 1);
        // The file's transfer is also called G, so the name alone proves nothing. Degree 1 is that
        // of the script's 1/p.
        QCOMPARE(gTable.Transfers[1].denominator.degree, 1);
    }

    void fileNamedAtStart() {
        w->OpenAtStart(QStringLiteral("/nonexistent/absent.Qo3"));
        QCOMPARE(sink.errors,
                 std::vector<std::string>{"Fichier de configuration introuvable : /nonexistent/absent.Qo3"});
        QCOMPARE(gTable.Count, 0);
        // The entry panel is showing after a start-up open, whether it fails as here or succeeds
        // as below. The menu's open command hides the panels instead.
        QCOMPARE(VisiblePanels(*w), QStringList{"PanelSaisie"});

        // A file that loads: the entry panel shows its transfers.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("td.Qo3"));
        runScript(QStringLiteral("G=1/p\nK=2"));
        dialogs.fileAnswer = path;
        test::Find<QAction>(w, "Fermer1")->trigger();
        // The table is emptied after the save, so the transfers seen later can only come from the
        // file. The first part's error is cleared as well, since the next check wants none.
        InitTransferTable();
        sink.errors.clear();
        w->OpenAtStart(path);
        QVERIFY(sink.errors.empty());
        QCOMPARE(VisiblePanels(*w), QStringList{"PanelSaisie"});
        QVERIFY(test::Find<QGroupBox>(w, "GestionTransfert")->isVisible());
        QCOMPARE(ComboItems(*test::Find<QComboBox>(w, "BoxTransfert")), (QStringList{"G", "K"}));
    }

    void chosenFontGoesToTheWindowsItNames() {
        // Taken before the change, because this is the one window expected to keep its own font.
        const QFont entryFont = forms.formSaisieVal->font();
        QFont chosen(QStringLiteral("DejaVu Serif"));
        chosen.setPointSize(11);
        dialogs.fontAnswer = chosen;
        test::Find<QAction>(w, "Fonts1")->trigger();
        QCOMPARE(w->font(), chosen);
        QCOMPARE(forms.formCalculs->font(), chosen);
        QCOMPARE(forms.formDisCont->font(), chosen);
        QCOMPARE(forms.ficheGraphiques->font(), chosen);
        QCOMPARE(forms.formSaisieVal->font(), entryFont);
        dialogs.fontAnswer.reset();
        test::Find<QAction>(w, "Fonts1")->trigger();  // cancelled
        QCOMPARE(w->font(), chosen);
    }
};

// QTEST_MAIN supplies main() and runs the slots. The moc output is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
