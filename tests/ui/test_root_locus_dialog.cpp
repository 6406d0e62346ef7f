// tests/ui/test_root_locus_dialog.cpp — "Outils, Lieu des racines" on the real widgets: opened from
// the menu with the inspector's name, "Tracer" showing the locus in the plot window with the
// read-out beside it, the mouse on a branch, a click fixing the gain, "Valider K" storing it
// (asking before replacing a transfer) and showing the closed loop's step response, the refusals.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "responses/LocusPlot.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/FicheGraphiques.h"
#include "ui/Main_QOR.h"
#include "ui/QtText.h"
#include "ui/RootLocusDialog.h"

using namespace qor;
using namespace qor::ui;

namespace {

// Runs `action` once `target` is the active modal window.
QTimer* WhenModalIs(QWidget* target, std::function<void()> action) {
    // The click or trigger that opens a modal window does not return until the window closes, so
    // the caller arms this polling timer beforehand and the timer acts from the window's own event
    // loop. The timer has no parent: if `target` never shows, it keeps ticking until the caller
    // deletes it through the returned pointer. Once `action` has run, that pointer must not be
    // used again.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, target, action]() {
        // The exact window is compared, so ticks while the dialog itself is still in front do
        // nothing.
        if (QApplication::activeModalWidget() == target) {
            // Stopped before `action` runs, because `action` can let more events through and
            // another tick would run it twice. The deletion is deferred since the lambda being
            // executed belongs to this timer's connection.
            timer->stop();
            timer->deleteLater();
            action();
        }
    });
    timer->start();
    return timer;
}

// Runs `action` on the first message box shown.
QTimer* WhenQuestion(std::function<void(QMessageBox&)> action) {
    // Same polling as WhenModalIs, but by type: the message box does not exist yet when the caller
    // arms the timer, so there is no pointer to compare.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action]() {
        // qobject_cast gives null both for no modal window and for one of another class, so the
        // timer keeps waiting through either.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(*box);
        }
    });
    timer->start();
    return timer;
}

// The mouse moved to `at` over the plot window's paint box.
void MoveOver(QWidget* box, QPoint at) {
    // A plain hover: no button is held. sendEvent delivers it synchronously, so the read-out can
    // be read on the next line without spinning the event loop.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), box->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
}

// The paint box pixel of a plane point of the locus shown.
QPoint PixelOf(std::complex<double> z) {
    // The graph is dereferenced unchecked, so this may be called only while the plot window shows
    // the locus. The result is rounded to whole pixels, which is why gains and poles read there
    // are compared with a tolerance.
    const PixelPoint p = LocusPlaneToPixel(LocusView{*gPlotWindow.firstGraph, true}, z);
    return {p.x, p.y};
}

QStringList ComboItems(const QComboBox& combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
    return items;
}

// Every row must have an item in `column`, as a cell without one gives a null pointer here.
QStringList Column(const QTableWidget& table, int column) {
    QStringList items;
    for (int r = 0; r < table.rowCount(); ++r) items << table.item(r, column)->text();
    return items;
}

}  // namespace

// The main window is reopened for each test function and each data row by init and closed by
// cleanup. Work on the dialog goes through inDialog, which nests the plot window's event loop
// inside the dialog's, itself inside the menu action's.
class RootLocusDialogTest : public QObject {
    Q_OBJECT

private:
    test::CaptureSink sink;
    test::AnsweredDialogs dialogs;
    test::WindowSession session;
    QorForms forms;
    // Null until init has run; inDialog and runScript look up their actions from it.
    TQOR* w = nullptr;

    // Opens the dialog from the menu, lets `act` work in it and closes it.
    void inDialog(const std::function<void(RootLocusDialog&)>& act) {
        // Stays false if the menu action opens no modal window or one of another class, and the
        // check after the trigger then fails. It is needed because a QVERIFY failing inside the
        // lambda leaves only the lambda.
        bool acted = false;
        test::WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<RootLocusDialog*>(modal);
            QVERIFY(dialog != nullptr);
            act(*dialog);
            acted = true;
            dialog->reject();
        });
        // Blocks until the lambda above has rejected the dialog, so the lambda's references to
        // locals stay valid throughout.
        test::Find<QAction>(w, "rootLocusAction")->trigger();
        QVERIFY(acted);
    }
    // "Tracer", the plot window closed at once.
    void draw(RootLocusDialog& d) {
        // Armed before the click, which returns only after the plot window has closed. Without it
        // the test would hang there.
        WhenModalIs(forms.ficheGraphiques, [this] { forms.ficheGraphiques->close(); });
        QTest::mouseClick(test::Find<QPushButton>(&d, "drawButton"), Qt::LeftButton);
    }
    // Stores transfers through the real script editor, so that a test can start with a name such
    // as G or K already in the table.
    void runScript(const QString& script) {
        test::Find<QAction>(w, "Saisie")->trigger();
        test::Find<QPlainTextEdit>(w, "FormulesSaisie")->setPlainText(script);
        test::Find<QAction>(w, "executeAction")->trigger();
    }

private slots:
    void init() { QVERIFY(test::OpenMainWindow(sink, dialogs, forms, w, &session)); }
    // QtTest calls this even after a failed test, so one failure does not leave its windows open
    // for the next test.
    void cleanup() {
        const QString left = test::CloseMainWindow(forms, &session);
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left behind: ") + left));
    }

    void opensWithTheInspectorsName() {
        runScript(QStringLiteral("G=1/(p*(p+2)*(p+5))"));
        test::Find<QComboBox>(w, "BoxTransfert")->setEditText(QStringLiteral("G"));
        inDialog([](RootLocusDialog& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Lieu des racines"));
            QCOMPARE(test::Find<QLineEdit>(&d, "formulaEdit")->text(), QStringLiteral("G"));
            QCOMPARE(test::Find<QLineEdit>(&d, "nameEdit")->text(), QStringLiteral("K"));
            QCOMPARE(test::Find<QLineEdit>(&d, "gainEdit")->text(), QString());
            QVERIFY(!test::Find<QCheckBox>(&d, "negativeCheck")->isChecked());
            // Nothing has been drawn yet, so there is no locus for a gain to apply to, and both
            // buttons that use one are off.
            QVERIFY(!test::Find<QPushButton>(&d, "keepButton")->isEnabled());
            QVERIFY(!test::Find<QPushButton>(&d, "stepButton")->isEnabled());
            QCOMPARE(d.focusWidget(), test::Find<QLineEdit>(&d, "formulaEdit"));
        });
    }

    // What was drawn no longer applies once the loop or the sign changes, nor at the next showing:
    // "Valider K" waits for "Tracer".
    void editingTheLoopWaitsForTracer() {
        QList<bool> enabled;
        QStringList reports;
        // Records one entry in each list per call. Only the first line of the report is kept,
        // which names the equation and the sign of K; an empty report gives an empty string.
        const auto state = [&](RootLocusDialog& d) {
            enabled << test::Find<QPushButton>(&d, "keepButton")->isEnabled();
            reports << test::Find<QPlainTextEdit>(&d, "reportText")
                           ->toPlainText()
                           .section(QLatin1Char('\n'), 0, 0);
        };
        inDialog([&](RootLocusDialog& d) {
            draw(d);
            state(d);
            // Typed key by key after the text already there, as a user would edit the field.
            QTest::keyClicks(test::Find<QLineEdit>(&d, "formulaEdit"), QStringLiteral("*2"));
            state(d);
            draw(d);
            state(d);
            test::Find<QCheckBox>(&d, "negativeCheck")->click();
            state(d);
            // Drawn once more and deliberately not recorded: the dialog closes with a valid locus,
            // so the next showing proves that it was dropped.
            draw(d);
        });
        inDialog(state);
        // In order: drawn, formula edited, drawn again, sign changed, dialog reopened.
        QCOMPARE(enabled, (QList<bool>{true, false, true, false, false}));
        const QString positive = QStringLiteral("Lieu des racines de 1 + K.L = 0 pour K > 0");
        QCOMPARE(reports, (QStringList{positive, QString(), positive, QString(), QString()}));
    }

    // The whole path of the course: draw, read the gain along a branch, click, keep it.
    void drawReadClickAndKeep() {
        TFicheGraphiques* plot = forms.ficheGraphiques;
        // The lambdas copy what they see into these locals and the comparisons wait until both
        // windows are closed, since the widgets' texts change as the test goes on.
        QString caption;
        QString lines;
        QStringList headers;
        QStringList poles;
        bool panelBeside = false;
        int marked = 0;
        QString fixedLines;
        QString gainText;
        QString gainReport;
        QString stepCaption;
        QString summary;
        QString keptReport;
        inDialog([&](RootLocusDialog& d) {
            // The closed loop's poles solve p^3 + 7p^2 + 10p + K = 0. For K = 70 this factors as
            // (p + 7)(p^2 + 10), giving -7 and ±j sqrt(10), the point where the branches cross the
            // imaginary axis. The figures below follow from this.
            test::Find<QLineEdit>(&d, "formulaEdit")->setText(QStringLiteral("1/(p*(p+2)*(p+5))"));
            WhenModalIs(plot, [&] {
                caption = plot->windowTitle();
                QWidget* box = test::Find<QWidget>(plot, "PaintBox1");
                auto* text = test::Find<QPlainTextEdit>(plot, "toolReadoutText");
                auto* table = test::Find<QTableWidget>(plot, "toolReadoutTable");
                const QPoint crossing = PixelOf({0.0, std::sqrt(10.0)});
                MoveOver(box, crossing);
                // The panel must start to the right of the paint box, not cover part of the curve.
                panelBeside = text->isVisible() && table->isVisible() &&
                              text->geometry().left() > box->geometry().right();

                lines = text->toPlainText();
                for (int c = 0; c < table->columnCount(); ++c)
                    headers << table->horizontalHeaderItem(c)->text();
                poles = Column(*table, 0);
                // Same pixel as the hover above, so the gain fixed is the one just read.
                QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, crossing);
                // The poles of the fixed gain, blue squares, about -7 and at the crossings.
                const QImage picture = plot->Picture();
                // Looks at a 7 by 7 square, 49 pixels, around each expected pole and counts the
                // pure blue ones, with the alpha byte masked off. Twenty are enough to count as a
                // marker, which leaves room for a pixel of rounding and for curves drawn across
                // it. Each marker found adds one to `marked`.
                for (const QPoint at : {PixelOf({-7.0, 0.0}), crossing, PixelOf({0.0, -std::sqrt(10.0)})}) {
                    int blue = 0;
                    for (int dy = -3; dy <= 3; ++dy)
                        for (int dx = -3; dx <= 3; ++dx)
                            blue += (picture.pixel(at.x() + dx, at.y() + dy) & 0xFFFFFFu) == 0x0000FFu;
                    marked += blue >= 20;
                }
                // The mouse goes to the corner, away from the crossing, so the text read next must
                // come from the fixed gain rather than from the branch under the mouse.
                MoveOver(box, QPoint(2, 2));
                fixedLines = text->toPlainText();
                plot->close();
            });
            QTest::mouseClick(test::Find<QPushButton>(&d, "drawButton"), Qt::LeftButton);
            // The click in the plot window has filled this field; it is read only now, when
            // "Tracer" has returned.
            gainText = test::Find<QLineEdit>(&d, "gainEdit")->text();
            gainReport = test::Find<QPlainTextEdit>(&d, "gainText")->toPlainText();

            // A second watch on the same window, armed only after the first showing is over. Armed
            // earlier, it would fire on the locus instead of the step response.
            WhenModalIs(plot, [&] {
                stepCaption = plot->windowTitle();
                summary = test::Find<QPlainTextEdit>(plot, "toolReadoutText")->toPlainText();
                plot->close();
            });
            QTest::mouseClick(test::Find<QPushButton>(&d, "keepButton"), Qt::LeftButton);
            keptReport = test::Find<QPlainTextEdit>(&d, "gainText")->toPlainText();
        });
        // front() is undefined on an empty vector, hence the test before it.
        QVERIFY2(sink.errors.empty(), sink.errors.empty() ? "" : sink.errors.front().c_str());
        QCOMPARE(caption, QStringLiteral("Lieu des racines : 1/(p*(p+2)*(p+5))"));
        QVERIFY(panelBeside);
        QVERIFY2(lines.startsWith(QStringLiteral("K = ")), qPrintable(lines));
        // Takes the number between "K = " and the end of the first line: in "K = 70.1" followed by
        // a line break at index 8, it reads 4 characters from index 4.
        const double shownGain = lines.mid(4, lines.indexOf(QLatin1Char('\n')) - 4).toDouble();
        QVERIFY2(std::fabs(shownGain - 70.0) < 1.5, qPrintable(lines));  // the critical gain
        QCOMPARE(headers,
                 (QStringList{QStringLiteral("Pôle"), QStringLiteral("zeta"), QStringLiteral("wn (rad/s)")}));
        // Three poles but two rows, as the conjugate pair shares one.
        QCOMPARE(poles.size(), 2);
        // The pair near ±3.162278j, the real pole near -7, to the pixel the mouse is on.
        QVERIFY2(poles.at(0).contains(QStringLiteral(" ± 3.1")), qPrintable(poles.join(QLatin1Char('|'))));
        QVERIFY2(std::fabs(poles.at(1).toDouble() + 7.0) < 0.05, qPrintable(poles.at(1)));
        QCOMPARE(marked, 3);
        QVERIFY2(fixedLines.startsWith(QStringLiteral("Gain fixé : K = ") + gainText),
                 qPrintable(fixedLines));
        // Hover and click at one pixel must agree, so the dialog's field matches the read-out.
        QCOMPARE(gainText.toDouble(), shownGain);
        QVERIFY2(gainReport.startsWith(QStringLiteral("Boucle fermée pour K = ") + gainText),
                 qPrintable(gainReport));

        // "Valider K": the constant in the table, listed by the inspector, and the step response.
        const int slot = FindTransfer("K");
        // FindTransfer gives 0 when the name is not in the table, so a stored transfer has a
        // positive slot.
        QVERIFY(slot > 0);
        QCOMPARE(gTable.Transfers[slot].numerator.coeff[0], gainText.toDouble());
        QVERIFY(ComboItems(*test::Find<QComboBox>(w, "BoxTransfert")).contains(QStringLiteral("K")));
        QVERIFY2(stepCaption.startsWith(QStringLiteral("Boucle fermée pour K = ")), qPrintable(stepCaption));
        QVERIFY2(summary.contains(QStringLiteral("Marge de gain : ")), qPrintable(summary));
        QVERIFY2(keptReport.contains(QStringLiteral("rangé dans la table sous le nom K")),
                 qPrintable(keptReport));
        // Closing the window has also cleared what it was showing.
        QCOMPARE(gPlotWindow.PlotMode, ShownPlot::None);
    }

    // Another transfer of that name: "Valider K" asks; No keeps it, Yes replaces it.
    void replacingAsksFirst_data() {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<double>("stored");
        // The stored value of this row is not compared: the old transfer stays, and the test looks
        // at its denominator instead.
        QTest::newRow("no") << false << 0.0;
        QTest::newRow("yes") << true << 10.0;
    }
    void replacingAsksFirst() {
        QFETCH(bool, yes);
        QFETCH(double, stored);
        // An integrator, of denominator degree 1, so that it can be told from a constant gain, of
        // degree 0.
        runScript(QStringLiteral("K=1/p"));
        QString question;
        bool stepShown = false;
        inDialog([&](RootLocusDialog& d) {
            // "Valider K" is disabled until a locus has been drawn.
            draw(d);
            test::Find<QLineEdit>(&d, "gainEdit")->setText(QStringLiteral("10"));
            WhenQuestion([&](QMessageBox& box) {
                question = box.text();
                // Armed before the Yes click, because the step response shows once the question is
                // answered. After No there is no plot window to wait for.
                if (yes)
                    WhenModalIs(forms.ficheGraphiques, [&] {
                        stepShown = true;
                        forms.ficheGraphiques->close();
                    });
                box.button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            QTest::mouseClick(test::Find<QPushButton>(&d, "keepButton"), Qt::LeftButton);
        });
        QCOMPARE(question, QStringLiteral("Le transfert K existe déjà : le remplacer par la constante 10 ?"));
        const Transfer& k = gTable.Transfers[FindTransfer("K")];
        QCOMPARE(k.denominator.degree == 0, yes);
        if (yes) QCOMPARE(k.numerator.coeff[0], stored);
        QCOMPARE(stepShown, yes);
    }

    void refusalsShowTheirMessage_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("gain");
        QTest::addColumn<QString>("name");
        // It also tells whether the locus must be drawn first, and whether "Valider K" is still
        // enabled at the end.
        QTest::addColumn<bool>("keep");  // the message comes from "Valider K", not "Tracer"
        QTest::addColumn<QString>("message");
        // Plain literals are enough here: QtTest converts them to QString for columns of that
        // type.
        QTest::newRow("formula") << "1/(p+"
                                 << ""
                                 << "K" << false << "Mauvais Parenthesage";
        // Two zeros against one pole.
        QTest::newRow("zeros") << "(p+1)*(p+2)/p"
                               << ""
                               << "K" << false << "Lieu des racines impossible : plus de zéros que de pôles";
        QTest::newRow("gain") << "1/(p*(p+1))"
                              << "4,5"
                              << "K" << true
                              << "Gain incorrect \"4,5\" : attendu un nombre (par exemple 4.06)";
        // The locus and the gain are valid, so only the name can be refused; the message gives it
        // in capitals.
        QTest::newRow("name") << "1/(p*(p+1))"
                              << "2"
                              << "pi" << true << "Nom du gain : Nom réservé : PI";
    }
    void refusalsShowTheirMessage() {
        QFETCH(QString, formula);
        QFETCH(QString, gain);
        QFETCH(QString, name);
        QFETCH(bool, keep);
        QFETCH(QString, message);
        bool keepEnabled = false;
        bool plotShown = false;
        inDialog([&](RootLocusDialog& d) {
            test::Find<QLineEdit>(&d, "formulaEdit")->setText(formula);
            if (keep) {
                draw(d);
                // Starts from an empty sink after the drawing, so that the errors compared below
                // come from "Valider K" alone.
                sink = test::CaptureSink{};
                test::Find<QLineEdit>(&d, "gainEdit")->setText(gain);
                test::Find<QLineEdit>(&d, "nameEdit")->setText(name);
                QTest::mouseClick(test::Find<QPushButton>(&d, "keepButton"), Qt::LeftButton);
            } else {
                QTimer* watch = WhenModalIs(forms.ficheGraphiques, [&] {
                    plotShown = true;
                    forms.ficheGraphiques->close();
                });
                QTest::mouseClick(test::Find<QPushButton>(&d, "drawButton"), Qt::LeftButton);
                // Once fired, the timer deletes itself and must not be deleted twice. If it never
                // fired, it must go now, as it holds references to this function's locals.
                if (!plotShown) delete watch;
            }
            // A refused gain or name leaves the drawn locus usable, whereas a refused formula
            // leaves nothing to keep.
            keepEnabled = test::Find<QPushButton>(&d, "keepButton")->isEnabled();
        });
        // The whole list is compared, so a second message would fail too.
        QCOMPARE(sink.errors, std::vector<std::string>{FromQt(message)});
        QCOMPARE(keepEnabled, keep);
        QVERIFY(!plotShown);  // no plot window for a refused locus
        // No refusal may store anything: 0 means that K is not in the table.
        QCOMPARE(FindTransfer("K"), 0);
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(RootLocusDialogTest)
#include "test_root_locus_dialog.moc"
