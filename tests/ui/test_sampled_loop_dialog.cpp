// tests/ui/test_sampled_loop_dialog.cpp — "Outils, Boucle échantillonnée" on the real widgets: the
// fields it opens with, "Tracer" filling the figures and showing the plot window over the loop's
// view, and the refusals.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "tests/ui/UiTestSupport.h"
#include "ui/FicheGraphiques.h"
#include "ui/Main_QOR.h"
#include "ui/QtText.h"
#include "ui/SampledLoopDialog.h"

using namespace qor;
using namespace qor::ui;

namespace {

// Runs `action` once `target` is the active modal window (another modal window may be shown
// first, under it). The timer is returned so that a test expecting no such window can delete it.
QTimer* WhenModalIs(QWidget* target, std::function<void()> action) {
    // Parentless, so it lives until it fires or the caller deletes it. It has to be started before
    // the click that shows `target`, because that click returns only when the window is closed.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, target, action]() {
        if (QApplication::activeModalWidget() == target) {
            // Stopping first prevents a second run if `action` lets further timer events through.
            // Deletion waits for the event loop, since the lambda now running is held by the
            // timer's connection.
            timer->stop();
            timer->deleteLater();
            action();
        }
    });
    timer->start();
    return timer;
}

}  // namespace

// init and cleanup give each test function and each data row its own main window. The tests fill
// the dialog inside inDialog, copy out what the widgets show and mostly compare after it has
// closed.
class SampledLoopDialogTest : public QObject {
    Q_OBJECT

private:
    test::CaptureSink sink;
    test::AnsweredDialogs dialogs;
    test::WindowSession session;
    QorForms forms;
    // Null until init has opened the main window.
    TQOR* w = nullptr;

    // Opens the dialog from the menu, lets `act` work in it and closes it.
    void inDialog(const std::function<void(SampledLoopDialog&)>& act) {
        // Proves that the lambda ran to its end. A failed QVERIFY in there returns from the lambda
        // only, and an action that opens nothing would otherwise pass unnoticed.
        bool acted = false;
        test::WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<SampledLoopDialog*>(modal);
            QVERIFY(dialog != nullptr);
            act(*dialog);
            acted = true;
            // Ends the dialog's event loop, which lets the trigger below return.
            dialog->reject();
        });
        test::Find<QAction>(w, "sampledLoopAction")->trigger();
        QVERIFY(acted);
    }
    // Sets all four fields, so no value the dialog opened with remains; an empty `duration`
    // selects the default length.
    static void fill(SampledLoopDialog& d, const QString& plant, const QString& controller,
                     const QString& period, const QString& duration) {
        test::Find<QLineEdit>(&d, "plantEdit")->setText(plant);
        test::Find<QLineEdit>(&d, "controllerEdit")->setText(controller);
        test::Find<QLineEdit>(&d, "periodEdit")->setText(period);
        test::Find<QLineEdit>(&d, "durationEdit")->setText(duration);
    }

private slots:
    void init() { QVERIFY(test::OpenMainWindow(sink, dialogs, forms, w, &session)); }
    // Runs after a failed test as well, and reports whatever the closing left behind.
    void cleanup() {
        const QString left = test::CloseMainWindow(forms, &session);
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left behind: ") + left));
    }

    void opensWithTheInspectorsName() {
        test::Find<QAction>(w, "Saisie")->trigger();
        test::Find<QPlainTextEdit>(w, "FormulesSaisie")->setPlainText(QStringLiteral("G=1/(p*(p+2))"));
        test::Find<QAction>(w, "executeAction")->trigger();
        // The name is put in the inspector before the dialog opens, because the dialog takes its
        // plant from there at opening.
        test::Find<QComboBox>(w, "BoxTransfert")->setEditText(QStringLiteral("G"));
        inDialog([](SampledLoopDialog& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Boucle échantillonnée"));
            QCOMPARE(test::Find<QLineEdit>(&d, "plantEdit")->text(), QStringLiteral("G"));
            QCOMPARE(test::Find<QLineEdit>(&d, "controllerEdit")->text(), QStringLiteral("1"));
            QCOMPARE(test::Find<QLineEdit>(&d, "periodEdit")->text(), QStringLiteral("1"));
            QCOMPARE(test::Find<QLineEdit>(&d, "durationEdit")->text(), QString());
            // The field itself is empty; the default is only announced as a placeholder.
            QCOMPARE(test::Find<QLineEdit>(&d, "durationEdit")->placeholderText(),
                     QStringLiteral("20 périodes"));
            QCOMPARE(d.focusWidget(), test::Find<QLineEdit>(&d, "plantEdit"));
            // No figures before the first "Tracer".
            QCOMPARE(test::Find<QTableWidget>(&d, "figuresTable")->rowCount(), 0);
        });
    }

    // "Tracer" lists the figures, then shows the plot window over the loop: two graphs, the red
    // rings of the samples, the read-out of the time under the mouse.
    void drawShowsFiguresAndThePlotWindow() {
        TFicheGraphiques* plot = forms.ficheGraphiques;
        bool shown = false;
        QString readout;
        QString caption;
        bool twoGraphs = false;
        bool rings = false;
        QStringList continuous;
        QStringList sampled;
        QStringList labels;
        QString summary;
        QString duration;
        inDialog([&](SampledLoopDialog& d) {
            // With the period at 1 s and no duration, the default of 20 periods gives 20 s, the
            // value the duration field is expected to hold afterwards.
            fill(d, QStringLiteral("1/(p*(p+1))"), QStringLiteral("1"), QStringLiteral("1"), QString());
            // Everything about the plot window is read in here, while it is open, since closing it
            // resets the plot state.
            WhenModalIs(plot, [&] {
                shown = true;
                caption = plot->windowTitle();
                twoGraphs = gPlotWindow.firstGraph.has_value() && gPlotWindow.secondGraph.has_value();
                const QImage picture = plot->Picture();
                // Searches for one pure red pixel, ignoring the alpha byte. Both loop conditions
                // test `rings`, so the scan ends at the first one found.
                for (int y = 0; y < picture.height() && !rings; ++y)
                    for (int x = 0; x < picture.width() && !rings; ++x)
                        rings = (picture.pixel(x, y) & 0xFFFFFFu) == 0xFF0000u;
                const GraphState& g = *gPlotWindow.firstGraph;
                QWidget* box = test::Find<QWidget>(plot, "PaintBox1");
                // The centre of the first graph's frame: halfway along a time axis of 0 to 20 s
                // the read-out should be about 10 s.
                QMouseEvent move(QEvent::MouseMove, QPointF((g.left + g.right) / 2, (g.top + g.bottom) / 2),
                                 box->mapToGlobal(QPointF((g.left + g.right) / 2, (g.top + g.bottom) / 2)),
                                 Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(box, &move);
                // Already up to date, because sendEvent handles the mouse move before returning.
                readout = test::Find<QLabel>(plot, "ValeurX")->text();
                plot->close();
            });
            QTest::mouseClick(test::Find<QPushButton>(&d, "drawButton"), Qt::LeftButton);
            // Reached only once the plot window is closed; the figures stay in the dialog.
            auto* table = test::Find<QTableWidget>(&d, "figuresTable");
            for (int r = 0; r < table->rowCount(); ++r) {
                labels << table->verticalHeaderItem(r)->text();
                continuous << table->item(r, 0)->text();
                sampled << table->item(r, 1)->text();
            }
            summary = test::Find<QLabel>(&d, "summaryLabel")->text();
            duration = test::Find<QLineEdit>(&d, "durationEdit")->text();
        });
        QVERIFY(shown);
        QVERIFY(sink.errors.empty());
        QCOMPARE(caption, QStringLiteral("Boucle échantillonnée : réponse indicielle"));
        QVERIFY(twoGraphs);
        QVERIFY(rings);
        // "X=?" also starts with "X=", so it is excluded by name: a real time must be shown.
        QVERIFY2(readout.startsWith(QStringLiteral("X=")) && readout != QStringLiteral("X=?"),
                 qPrintable(readout));
        // Skips the two characters of "X=".
        const double t = readout.mid(2).toDouble();
        QVERIFY2(t > 8.0 && t < 12.0, qPrintable(readout));  // the middle of 0..20 s
        QCOMPARE(labels.size(), 7);
        QCOMPARE(labels.at(3), QStringLiteral("Pic"));
        // The first column follows the output at every instant, the second only at the samples.
        // The samples at 3 s and 4 s are both 1.399576, and the output climbs to 1.448845 between
        // them, so the first peak is the higher.
        QCOMPARE(continuous.at(3), QStringLiteral("1.448845"));
        QCOMPARE(sampled.at(3), QStringLiteral("1.399576"));
        // The overshoot matching that peak: the plant's integrator brings the output to 1, and
        // 1.448845 is 44.88 % above it.
        QCOMPARE(continuous.at(2), QStringLiteral("44.88448 %"));
        QVERIFY2(summary.contains(QStringLiteral("Boucle fermée : stable")), qPrintable(summary));
        QCOMPARE(duration, QStringLiteral("20"));
        QCOMPARE(gPlotWindow.PlotMode, ShownPlot::None);  // the view forgotten once closed
    }

    void refusalsShowTheirMessage_data() {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<QString>("controller");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("message");
        QTest::newRow("continuous controller") << "1/(p+1)"
                                               << "p"
                                               << "1"
                                               << "Correcteur C : il doit être discret (en z) ou constant";
        // A plant written in z, the reverse of the row above.
        QTest::newRow("discrete plant") << "1/(1-0.5/z)"
                                        << "1"
                                        << "1"
                                        << "Procédé G : il doit être continu (en p)";
        // The decimal separator is a point; a comma is refused rather than read as 0 or 5.
        QTest::newRow("comma") << "1/(p+1)"
                               << "1"
                               << "0,5"
                               << "Période d'échantillonnage incorrecte";
        // Numerator of degree 2 over degree 1: a step through the hold would give impulses.
        QTest::newRow("improper plant") << "p*p/(p+1)"
                                        << "1"
                                        << "1"
                                        << "Procédé impropre : la sortie contient des impulsions de Dirac";
    }
    void refusalsShowTheirMessage() {
        QFETCH(QString, plant);
        QFETCH(QString, controller);
        QFETCH(QString, period);
        QFETCH(QString, message);
        // Starts at -1 so that a lambda that never ran cannot pass for an empty table.
        int rows = -1;
        bool plotShown = false;
        // Armed before the dialog opens. The dialog is modal too, but it is not `target`, so the
        // watch ignores it and only an unexpected plot window sets the flag, and is then closed so
        // the test does not hang.
        QTimer* watch = WhenModalIs(forms.ficheGraphiques, [&] {
            plotShown = true;
            forms.ficheGraphiques->close();
        });
        inDialog([&](SampledLoopDialog& d) {
            fill(d, plant, controller, period, QString());
            QTest::mouseClick(test::Find<QPushButton>(&d, "drawButton"), Qt::LeftButton);
            rows = test::Find<QTableWidget>(&d, "figuresTable")->rowCount();
        });
        // An unfired watch would go on ticking with references to locals that are gone after this
        // function; a fired one has already arranged its own deletion.
        if (!plotShown) delete watch;
        QVERIFY(!plotShown);
        // Exactly one message, compared in the encoding of the sink.
        QCOMPARE(sink.errors, std::vector<std::string>{FromQt(message)});
        QCOMPARE(rows, 0);  // nothing drawn, no plot window
    }
};

// Creates the QApplication and runs the private slots as tests. The class is declared in a source
// file, so its moc output has to be included here.
QTEST_MAIN(SampledLoopDialogTest)
#include "test_sampled_loop_dialog.moc"
