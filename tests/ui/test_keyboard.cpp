// tests/ui/test_keyboard.cpp — the windows driven by the keyboard: Tab leaves every editor, the
// transfer list takes exactly the name typed, Return and Ctrl+Entrée launch the commands, the
// menus' shortcuts, F1's guide, one box for a failed line, and the value entry dialog's prompt.
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTextBrowser>
#include <QtTest>

#include "formula/TransferTable.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DesktopDialogs.h"
#include "ui/FicheGraphiques.h"
#include "ui/Fich_Calculs.h"
#include "ui/Main_QOR.h"
#include "ui/QtText.h"

using namespace qor;
using namespace qor::ui;

namespace {

// Copies the texts so that a failed comparison prints the lines themselves.
QStringList ListLines(const QListWidget& list) {
    QStringList lines;
    for (int i = 0; i < list.count(); ++i) lines << list.item(i)->text();
    return lines;
}

}  // namespace

// Sends key events to the controls of the main window and the calculation window, then looks at
// focus, text, gTable, the caught messages or the window that opened. Plot windows and value
// dialogs are modal, so a watcher from WhenModal is set before the key and acts while the key
// click is still waiting. The table begins at index 1, and FindTransfer returns 0 for a name it
// does not hold. Each test and data row gets a newly opened main window.
class KeyboardTest : public QObject {
    Q_OBJECT

private:
    test::CaptureSink sink;
    test::AnsweredDialogs dialogs;
    test::WindowSession session;
    QorForms forms;
    TQOR* w = nullptr;

    // A name other than these three shows nothing and gives no error, so a mistyped name in a data
    // row would surface later, when the focus check fails.
    void showPanel(const QString& panel) {
        if (panel == QLatin1String("PanelSaisie")) test::Find<QAction>(w, "Saisie")->trigger();
        if (panel == QLatin1String("PanelFreq")) test::Find<QAction>(w, "CourbesFrequentielles")->trigger();
        if (panel == QLatin1String("PanelTemp")) test::Find<QAction>(w, "CourbesTemporelles1")->trigger();
    }
    void runScript(const QString& text) {
        // The entry panel is shown first, as a user would do before running its formulas.
        test::Find<QAction>(w, "Saisie")->trigger();
        test::Find<QPlainTextEdit>(w, "FormulesSaisie")->setPlainText(text);
        test::Find<QAction>(w, "executeAction")->trigger();
    }

private slots:
    void init() { QVERIFY(test::OpenMainWindow(sink, dialogs, forms, w, &session)); }
    void cleanup() {
        const QString left = test::CloseMainWindow(forms, &session);
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left behind: ") + left));
    }

    // Five editors times four key combinations make twenty rows.
    void tabLeavesEveryEditor_data() {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const std::pair<const char*, int> keys[] = {
            {"Tab", Qt::NoModifier},
            {"Shift+Tab", Qt::ShiftModifier},
            {"Ctrl+Tab", Qt::ControlModifier},
            {"Ctrl+Shift+Tab", Qt::ControlModifier | Qt::ShiftModifier}};
        for (const char* editor :
             {"FormulesSaisie", "FormulesFreq", "FormulesTemp", "MemoPlacementDePoles", "MemoResultats"}) {
            for (const auto& [name, modifiers] : keys) {
                // Qt reports Tab with Shift as Key_Backtab; sending Key_Tab with the modifier
                // would test an event the keyboard does not produce.
                const int key = modifiers & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab;
                QTest::addRow("%s %s", editor, name) << editor << key << modifiers;
            }
        }
    }
    void tabLeavesEveryEditor() {
        QFETCH(QString, editor);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QPlainTextEdit* memo = nullptr;
        // The two Memo editors belong to the calculation window, the three Formules editors to
        // panels of the main window.
        if (editor.startsWith(QLatin1String("Memo"))) {
            forms.formCalculs->show();  // not modal here, so that the test goes on
            QVERIFY(QTest::qWaitForWindowActive(forms.formCalculs));
            memo = test::Find<QPlainTextEdit>(forms.formCalculs, qPrintable(editor));
        } else {
            showPanel(editor == QLatin1String("FormulesSaisie") ? QStringLiteral("PanelSaisie")
                      : editor == QLatin1String("FormulesFreq") ? QStringLiteral("PanelFreq")
                                                                : QStringLiteral("PanelTemp"));
            memo = test::Find<QPlainTextEdit>(w, qPrintable(editor));
        }
        memo->setFocus();
        // Focus arrives with the window's activation, which may take a few turns of the event
        // loop.
        QTRY_VERIFY(memo->hasFocus());
        const QString before = memo->toPlainText();
        QTest::keyClick(memo, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(!memo->hasFocus());
        // Losing the focus is not enough: a tab character could have been inserted first.
        QCOMPARE(memo->toPlainText(), before);
        forms.formCalculs->hide();
    }

    // The Tab key cannot put a tab into the text, but pasting can, and setPlainText takes the same
    // path around the key. The formula must read as 1/(p+1), whose coefficient of degree 1 is 1.
    void aPastedTabReadsAsABlank() {
        runScript(QStringLiteral("G\t=\t1/(p\t+\t1)"));
        QVERIFY(sink.errors.empty());
        QCOMPARE(FindTransfer("G"), 1);
        QCOMPARE(gTable.Transfers[1].denominator.coeff[1], 1.0);
    }

    // After a pole placement the table holds RF and SF; typing R or S must not complete them.
    void transferListTakesExactlyTheNameTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("firstLines");
        // RF is 1/p and R is 2, so the fourth line tells them apart: 2 for R, 1 if the text had
        // been completed to RF.
        QTest::newRow("R, with RF stored before it")
            << "R"
            << QStringList{"Type du Transfert : CONTINU", "RETARD (S):0", "Numerateur de degré 0", " 2"};
        // SF is stored but S is not, so the list must report an unknown transfer and not show SF.
        QTest::newRow("S, with SF stored") << "S" << QStringList{"Type du Transfert : INCONNU"};
        // Typing passes through R, itself a stored name, so the list has to follow the second
        // letter and leave R behind.
        QTest::newRow("RF") << "RF"
                            << QStringList{"Type du Transfert : CONTINU", "RETARD (S):0",
                                           "Numerateur de degré 0", " 1"};
    }
    void transferListTakesExactlyTheNameTyped() {
        QFETCH(QString, typed);
        QFETCH(QStringList, firstLines);
        // RF and SF are stored before R, so a search by prefix would meet RF first.
        runScript(QStringLiteral("RF=1/p\nSF=p\nR=2"));
        QComboBox* box = test::Find<QComboBox>(w, "BoxTransfert");
        // An editable QComboBox has a completer by default; it would extend a typed R to RF.
        QVERIFY(box->completer() == nullptr);
        box->setFocus();
        box->lineEdit()->clear();
        QTest::keyClicks(box, typed);  // the combo has the focus and hands the keys to its edit
        QCOMPARE(box->currentText(), typed);
        // Only the leading lines are compared; the denominator follows them in the list.
        QCOMPARE(ListLines(*test::Find<QListWidget>(w, "ListCoeffsTransfert")).mid(0, firstLines.size()),
                 firstLines);
    }

    // Return on a focused button or in a field, Ctrl+Entrée in the formulas: the plot window
    // opens; Return alone in the formulas starts a new line.
    void returnLaunchesThePlot_data() {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("launches");
        // The key columns are int because QFETCH needs exactly the declared type, hence the casts.
        // Key_Return is the main key and Key_Enter the keypad's; the rows mix the two since both
        // must work.
        QTest::newRow("Lancer leTracé") << "PanelFreq"
                                        << "OkFreq" << int(Qt::Key_Return) << 0 << true;
        QTest::newRow("W0Freq") << "PanelFreq"
                                << "W0Freq" << int(Qt::Key_Return) << 0 << true;
        QTest::newRow("W1Freq, keypad") << "PanelFreq"
                                        << "W1Freq" << int(Qt::Key_Enter) << 0 << true;
        QTest::newRow("EdNbPointsFreq") << "PanelFreq"
                                        << "EdNbPointsFreq" << int(Qt::Key_Return) << 0 << true;
        QTest::newRow("TypeTraceFreq") << "PanelFreq"
                                       << "TypeTraceFreq" << int(Qt::Key_Return) << 0 << true;
        QTest::newRow("FormulesFreq, Ctrl+Entrée")
            << "PanelFreq"
            << "FormulesFreq" << int(Qt::Key_Return) << int(Qt::ControlModifier) << true;
        // The one row where nothing may open, which keeps Return usable for writing several lines.
        QTest::newRow("FormulesFreq, Return alone") << "PanelFreq"
                                                    << "FormulesFreq" << int(Qt::Key_Return) << 0 << false;
        QTest::newRow("Lancer le tracé") << "PanelTemp"
                                         << "OKTemp" << int(Qt::Key_Enter) << 0 << true;
        QTest::newRow("DureeTemp") << "PanelTemp"
                                   << "DureeTemp" << int(Qt::Key_Return) << 0 << true;
        QTest::newRow("TypeTraceTemp") << "PanelTemp"
                                       << "TypeTraceTemp" << int(Qt::Key_Return) << 0 << true;
        QTest::newRow("FormulesTemp, Ctrl+Entrée (keypad)")
            << "PanelTemp"
            << "FormulesTemp" << int(Qt::Key_Enter) << int(Qt::ControlModifier) << true;
    }
    void returnLaunchesThePlot() {
        QFETCH(QString, panel);
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, launches);
        showPanel(panel);
        QWidget* target = test::Find<QWidget>(w, qPrintable(control));
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        bool shown = false;
        // Notes which window came and closes it at once; the plot window is modal, and the key
        // click below would otherwise not return.
        QTimer* watch = test::WhenModal([&](QWidget* modal) {
            shown = modal == forms.ficheGraphiques;
            modal->close();
        });
        QTest::keyClick(target, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
        // Gives a window opened a little late time to appear; without the wait, the row that
        // expects none could pass too early.
        QTest::qWait(20);
        // No window came, so the watcher is still waiting and its lambda refers to locals of this
        // method. It must be gone before they are.
        if (!launches) delete watch;
        QCOMPARE(shown, launches);
        // The condition keeps errors[0] from being read when the vector is empty, as the message
        // may be evaluated even when the check passes.
        QVERIFY2(sink.errors.empty(), sink.errors.empty() ? "" : sink.errors[0].c_str());
    }

    void returnOnTheOtherButtons() {
        // "Annuler" on a curves panel.
        showPanel(QStringLiteral("PanelTemp"));
        QPushButton* quit = test::Find<QPushButton>(w, "QuitTemp");
        quit->setFocus();
        QTest::keyClick(quit, Qt::Key_Return);
        // isVisibleTo looks at the panel's own state inside w, whether or not w itself is on
        // screen.
        QVERIFY(!test::Find<QFrame>(w, "PanelTemp")->isVisibleTo(w));
        // The entry panel's run button, then its delete button.
        showPanel(QStringLiteral("PanelSaisie"));
        QPushButton* run = test::Find<QPushButton>(w, "runButton");
        QCOMPARE(run->text(), QStringLiteral("&Exécuter (Ctrl+Entrée)"));
        run->setFocus();
        QTest::keyClick(run, Qt::Key_Return);
        // No script is typed here: the text the entry panel starts with fills three entries, G
        // among them.
        QCOMPARE(gTable.Count, 3);
        QPushButton* remove = test::Find<QPushButton>(w, "OKSupprimeTransfert");
        remove->setFocus();
        QTest::keyClick(remove, Qt::Key_Enter);
        // Exactly one entry goes, and it is G, the transfer selected when the button is pressed.
        QCOMPARE(gTable.Count, 2);
        QCOMPARE(FindTransfer("G"), 0);
    }

    void runButtonSitsUnderTheFormulas() {
        w->resize(700, 500);
        QWidget* memo = test::Find<QPlainTextEdit>(w, "FormulesSaisie");
        QWidget* run = test::Find<QPushButton>(w, "runButton");
        // bottom() is the last row inside the rectangle, so +3 leaves two free rows between editor
        // and button. The layout follows the resize through events, hence the retry.
        QTRY_COMPARE(run->y(), memo->geometry().bottom() + 3);
        QCOMPARE(run->geometry().center().x(), memo->geometry().center().x());
        // At this window size the caption must still fit uncut.
        QVERIFY(run->width() >= run->sizeHint().width());
        // The panel's last row is height - 1, so seven rows stay free below the button.
        QCOMPARE(run->geometry().bottom(), test::Find<QFrame>(w, "PanelSaisie")->height() - 8);
        QTest::mouseClick(run, Qt::LeftButton);
        QCOMPARE(gTable.Count, 3);
    }

    // Every menu and button of a panel has its own Alt letter: two alike would make both dead.
    void mnemonicsAreOnePerControl() {
        QStringList menus;
        for (QAction* action : w->menuBar()->actions()) menus << action->text();
        for (const char* panel : {"PanelSaisie", "PanelFreq", "PanelTemp"}) {
            // The menu letters are counted again for every panel, as menus and panel are on screen
            // together. Two panels may share a letter, since they are checked separately.
            QStringList captions = menus;
            for (QPushButton* button : test::Find<QFrame>(w, panel)->findChildren<QPushButton*>()) {
                captions << button->text();
            }
            QSet<QChar> letters;
            for (const QString& caption : captions) {
                const qsizetype at = caption.indexOf(QLatin1Char('&'));
                // A caption must have an ampersand with a letter after it: "&Exécuter
                // (Ctrl+Entrée)" gives e.
                QVERIFY2(at >= 0 && at + 1 < caption.size(), qPrintable(caption));
                // Alt letters ignore case, so both are compared in lower case.
                const QChar letter = caption.at(at + 1).toLower();
                QVERIFY2(!letters.contains(letter), qPrintable(panel + QStringLiteral(": ") + caption));
                letters.insert(letter);
            }
        }
        // Alt+L on the frequency panel launches the plot.
        showPanel(QStringLiteral("PanelFreq"));
        bool shown = false;
        test::WhenModal([&](QWidget* modal) {
            shown = modal == forms.ficheGraphiques;
            modal->close();
        });
        QTest::keyClick(w, Qt::Key_L, Qt::AltModifier);
        // A button's shortcut presses it with a short animation and the click follows later, so
        // the key click returns before the plot window has opened.
        QTRY_VERIFY(shown);
    }

    void menuShortcuts() {
        QTest::keyClick(w, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(dialogs.openRequests.size(), std::size_t{1});
        QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dialogs.saveRequests.size(), std::size_t{1});
        // Quitting comes last because it closes the window that the other shortcuts are sent to.
        QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!w->isVisible());
    }

    void f1ShowsTheFormulaGuide() {
        QTest::keyClick(w, Qt::Key_F1);
        auto* help = w->findChild<QDialog*>(QStringLiteral("helpWindow"));
        QVERIFY(help != nullptr);
        QTRY_VERIFY(help->isVisible());
        QCOMPARE(help->windowTitle(), QStringLiteral("Guide des formules"));
        // Not modal, so formulas can be typed with the guide open.
        QVERIFY(!help->isModal());
        auto* text = test::Find<QTextBrowser>(help, "helpText");
        // Rendered, not shown as its Markdown source: the heading is a heading, the tables tables.
        QVERIFY(text->toPlainText().startsWith(QStringLiteral("The formula language")));
        QVERIFY(!text->toPlainText().contains(QStringLiteral("| Write |")));
        QVERIFY(text->toHtml().contains(QStringLiteral("<table")));
        QVERIFY(sink.errors.empty());
    }

    // A line beyond degree 50: one box, the line's number and the reason under it.
    void aFailedLineIsOneBox() {
        QString line = QStringLiteral("G=P");
        // One P and fifty more factors make P^51, one degree past the limit of 50.
        for (int i = 0; i < 50; ++i) line += QStringLiteral("*P");
        runScript(line);
        QCOMPARE(sink.errors,
                 std::vector<std::string>{"Erreur Ligne n 1\nErreur dans Multiplication de Polynomes"});
    }

    // The value entry dialog the program shows: the title as before, the prompt inside, the
    // reason a text was refused when it asks again.
    void valueEntryDialogSaysWhatAndWhy() {
        runScript(QStringLiteral("G=1/p/(p+2)"));
        QtValuePrompt qtPrompt;
        // Puts the program's own dialog in place of the prompt installed before. qtPrompt is a
        // local, so the former one has to come back before this method ends.
        ValuePrompt* former = SetValuePrompt(&qtPrompt);
        struct Shown {
            QString title, prompt, message;
            bool messageVisible = false;
        };
        std::vector<Shown> shown;
        // A std::function and not auto, because the lambda calls itself for the second dialog.
        const std::function<void(QWidget*, const QString&, bool)> answer =
            [&](QWidget* modal, const QString& text, bool again) {
                // Recorded before typing, so each entry shows the dialog as the user first sees
                // it.
                shown.push_back({modal->windowTitle(), test::Find<QLabel>(modal, "promptLabel")->text(),
                                 test::Find<QLabel>(modal, "messageLabel")->text(),
                                 test::Find<QLabel>(modal, "messageLabel")->isVisible()});
                QLineEdit* edit = test::Find<QLineEdit>(modal, "valueEdit");
                edit->setFocus();
                // The field may already hold a value; selecting it lets the typed text replace it.
                edit->selectAll();
                QTest::keyClicks(edit, text);
                if (again)
                    test::WhenModal([&](QWidget* next) { answer(next, QStringLiteral("7.5"), false); });
                QTest::keyClick(edit, Qt::Key_Return);
            };
        test::WhenModal([&](QWidget* modal) { answer(modal, QStringLiteral("7,5"), true); });
        QListWidget* list = test::Find<QListWidget>(w, "ListCoeffsTransfert");
        // Rows 0 to 2 hold the type, the delay and the degree of the numerator.
        list->setCurrentRow(3);  // the numerator's coefficient 0
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
        // Restored ahead of the first check in this method: a failed check returns at once and
        // would leave the pointer to the destroyed qtPrompt in use.
        SetValuePrompt(former);
        // Two dialogs: 7,5 refused, then 7.5 accepted.
        QCOMPARE(shown.size(), std::size_t{2});
        QCOMPARE(shown[0].title, QStringLiteral("-1E10 <=  Coefficient 0 du numerateur <= 1E10"));
        QCOMPARE(shown[0].prompt, QStringLiteral("Coefficient 0 du numerateur : nombre de -1E10 à 1E10"));
        // The first dialog has nothing to explain yet, so its message label is hidden.
        QVERIFY(!shown[0].messageVisible);
        QCOMPARE(shown[1].message, QStringLiteral("Le séparateur décimal est le point : 7.5"));
        QVERIFY(shown[1].messageVisible);
        // The coefficient was 1, so 7.5 can only come from the second entry.
        QCOMPARE(gTable.Transfers[1].numerator.coeff[0], 7.5);
        QVERIFY(sink.errors.empty());
    }
};

QTEST_MAIN(KeyboardTest)
#include "test_keyboard.moc"
