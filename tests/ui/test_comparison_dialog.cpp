// tests/ui/test_comparison_dialog.cpp — "Outils, Comparer les discrétisations" on the real
// widgets: the fields and method boxes it opens with, "Comparer" filling the table of poles and
// the coefficients, the Bode and step views in the plot window, and the refusals.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "tests/ui/UiTestSupport.h"
#include "ui/ComparisonDialog.h"
#include "ui/FicheGraphiques.h"
#include "ui/Main_QOR.h"
#include "ui/QtText.h"

using namespace qor;
using namespace qor::ui;

namespace {

// Exercises the comparison dialog through the main window's own action: its opening state, the
// table it fills, the two plot views and the refusals. Each test passes a callback to inDialog,
// which runs it while the dialog is modal and then dismisses the dialog; results are mostly copied
// into locals and checked after it has closed. The views open a second modal window above the
// first, which needs a wait of its own. The names listed here are the object names of the eight
// method boxes, used to check or clear them all.
const char* const MethodChecks[] = {"zohCheck",     "bilinearCheck",      "tustinCheck",
                                    "deltaCheck",   "backwardEulerCheck", "forwardEulerCheck",
                                    "prewarpCheck", "matchedCheck"};

// Differs from test::WhenModal in waiting for one given window. The comparison dialog is already
// modal when this is armed, so a wait for just any modal would fire on it at once. The timer is
// stopped before the action runs, so events processed inside the action cannot start it a second
// time.
QTimer* WhenModalIs(QWidget* target, std::function<void()> action) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, target, action]() {
        if (QApplication::activeModalWidget() == target) {
            timer->stop();
            timer->deleteLater();
            action();
        }
    });
    timer->start();
    return timer;
}

}  // namespace

class ComparisonDialogTest : public QObject {
    Q_OBJECT

private:
    test::CaptureSink sink;
    test::AnsweredDialogs dialogs;
    test::WindowSession session;
    QorForms forms;
    TQOR* w = nullptr;

    // The callback runs from a timer inside the dialog's own event loop, so the wait is armed
    // before the action is triggered. A failed check inside `act` returns from `act` alone, and
    // the dialog is still rejected. `acted` stays false when no dialog came up or when it was of
    // another type.
    void inDialog(const std::function<void(ComparisonDialog&)>& act) {
        bool acted = false;
        test::WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<ComparisonDialog*>(modal);
            QVERIFY(dialog != nullptr);
            act(*dialog);
            acted = true;
            dialog->reject();
        });
        test::Find<QAction>(w, "comparisonAction")->trigger();
        QVERIFY(acted);
    }

private slots:
    void init() { QVERIFY(test::OpenMainWindow(sink, dialogs, forms, w, &session)); }
    void cleanup() {
        const QString left = test::CloseMainWindow(forms, &session);
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left behind: ") + left));
    }

    void opensWithEveryMethod() {
        inDialog([](ComparisonDialog& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Comparer les discrétisations"));
            QCOMPARE(test::Find<QLineEdit>(&d, "formulaEdit")->text(), QStringLiteral("1/(p*p+0.4*p+1)"));
            QCOMPARE(test::Find<QLineEdit>(&d, "periodEdit")->text(), QStringLiteral("0.5"));
            QCOMPARE(test::Find<QLineEdit>(&d, "pulsationEdit")->placeholderText(),
                     QStringLiteral("automatique"));
            for (const char* name : MethodChecks)
                QVERIFY2(test::Find<QCheckBox>(&d, name)->isChecked(), name);
            QCOMPARE(test::Find<QCheckBox>(&d, "matchedCheck")->text(),
                     QStringLiteral("Pôles-zéros adaptés"));
            // The views need a comparison to draw, so both buttons start disabled.
            QVERIFY(!test::Find<QPushButton>(&d, "bodeButton")->isEnabled());
            QVERIFY(!test::Find<QPushButton>(&d, "stepButton")->isEnabled());
            QCOMPARE(d.focusWidget(), test::Find<QLineEdit>(&d, "formulaEdit"));
        });
    }

    void compareFillsTheTable_data() {
        QTest::addColumn<QStringList>("unchecked");
        QTest::addColumn<int>("rows");  // p, e^(pT), then one per method
        QTest::addColumn<QString>("lastRow");
        // Ten rows are the two reference rows, p and e^(pT), plus the eight methods.
        QTest::newRow("all") << QStringList{} << 10 << "Pôles-zéros adaptés";
        // Six of the eight boxes are cleared, which leaves the hold and Tustin: 2 + 2 = 4 rows.
        QTest::newRow("hold and Tustin")
            << QStringList{"bilinearCheck",     "deltaCheck",   "backwardEulerCheck",
                           "forwardEulerCheck", "prewarpCheck", "matchedCheck"}
            << 4 << "Tustin";
    }
    // The pole of 1/(p+1) is -1, so with T = 0.1 its image is e^-0.1 = 0.9048374. Clearing the
    // listed boxes is enough to choose the methods because the dialog opens with all of them
    // checked.
    void compareFillsTheTable() {
        QFETCH(QStringList, unchecked);
        QFETCH(int, rows);
        QFETCH(QString, lastRow);
        QStringList header;
        QStringList labels;
        QString image;
        QString hold;
        QStringList report;
        bool enabled = false;
        inDialog([&](ComparisonDialog& d) {
            test::Find<QLineEdit>(&d, "formulaEdit")->setText(QStringLiteral("1/(p+1)"));
            test::Find<QLineEdit>(&d, "periodEdit")->setText(QStringLiteral("0.1"));
            for (const QString& name : unchecked)
                test::Find<QCheckBox>(&d, qPrintable(name))->setChecked(false);
            QTest::mouseClick(test::Find<QPushButton>(&d, "compareButton"), Qt::LeftButton);
            auto* table = test::Find<QTableWidget>(&d, "polesTable");
            for (int c = 0; c < table->columnCount(); ++c) header << table->horizontalHeaderItem(c)->text();
            for (int r = 0; r < table->rowCount(); ++r) labels << table->verticalHeaderItem(r)->text();
            image = table->item(1, 0)->text();
            // Row 2 is the first method row. It is the hold in both data rows, since neither
            // clears zohCheck.
            hold = table->item(2, 0)->text();
            report = test::Find<QPlainTextEdit>(&d, "reportText")->toPlainText().split(QLatin1Char('\n'));
            enabled = test::Find<QPushButton>(&d, "bodeButton")->isEnabled();
        });
        QVERIFY(sink.errors.empty());
        // A first-order transfer has one pole, hence a single column.
        QCOMPARE(header, QStringList{QStringLiteral("Pôle 1")});
        QCOMPARE(labels.size(), rows);
        QCOMPARE(labels.at(0), QStringLiteral("p"));
        QCOMPARE(labels.at(1), QStringLiteral("e^(pT)"));
        QCOMPARE(labels.last(), lastRow);
        QCOMPARE(image, QStringLiteral("0.9048374"));
        QCOMPARE(hold, QStringLiteral("0.9048374"));  // the hold's pole is e^(pT)
        // The hold's numerator is 1 - e^-0.1 = 0.09516258, which keeps the static gain at 1.
        QCOMPARE(report.at(1),
                 QStringLiteral("Bloqueur d'ordre 0 : num = 0.09516258.z^-1, den = 1 - 0.9048374.z^-1"));
        QVERIFY(enabled);
    }

    // Each view in the plot window, with the name its picture is saved under.
    void viewsOpenThePlotWindow_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("twoGraphs");
        QTest::addColumn<QString>("pictureName");
        QTest::newRow("Bode") << "bodeButton" << true << "Comparaison Bode.png";
        QTest::newRow("step") << "stepButton" << false << "Comparaison indicielle.png";
    }
    // The formula and period are the ones the dialog opens with. Comparing comes first because the
    // view buttons are disabled until then, and the wait for the plot window is armed before the
    // click that opens it.
    void viewsOpenThePlotWindow() {
        QFETCH(QString, button);
        QFETCH(bool, twoGraphs);
        QFETCH(QString, pictureName);
        TFicheGraphiques* plot = forms.ficheGraphiques;
        bool shown = false;
        bool second = false;
        bool first = false;
        inDialog([&](ComparisonDialog& d) {
            QTest::mouseClick(test::Find<QPushButton>(&d, "compareButton"), Qt::LeftButton);
            WhenModalIs(plot, [&] {
                shown = true;
                // The graphs are sampled while the plot window is still up, and checked once both
                // windows have closed.
                first = gPlotWindow.firstGraph.has_value();
                second = gPlotWindow.secondGraph.has_value();
                plot->onSavePicture();  // the dialog answers nothing: only the request is kept
                plot->close();
            });
            QTest::mouseClick(test::Find<QPushButton>(&d, qPrintable(button)), Qt::LeftButton);
        });
        QVERIFY(shown);
        QVERIFY(first);
        QCOMPARE(second, twoGraphs);
        // Checked before front() is used, which needs a request to be there; it also proves the
        // picture was asked for once.
        QCOMPARE(dialogs.saveRequests.size(), std::size_t{1});
        QCOMPARE(dialogs.saveRequests.front().fileName, pictureName);
        QVERIFY(sink.errors.empty());
    }

    void refusalsShowTheirMessage_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("pulsation");
        QTest::addColumn<bool>("noMethod");
        QTest::addColumn<QString>("message");
        // The formula is written in z while the period is valid, so only the kind of transfer can
        // be refused.
        QTest::newRow("discrete") << "1/(1-0.5/z)"
                                  << "0.5"
                                  << "" << false << "Le transfert doit être continu (en p)";
        QTest::newRow("period") << "1/(p+1)"
                                << "abc"
                                << "" << false << "Période d'échantillonnage incorrecte";
        // With T = 0.5 the upper limit PI/T is about 6.28, so 7 lies just outside it.
        QTest::newRow("pulsation") << "1/(p+1)"
                                   << "0.5"
                                   << "7" << false << "Pulsation incorrecte (0 < W < PI/T)";
        QTest::newRow("no method") << "1/(p+1)"
                                   << "0.5"
                                   << "" << true << "Aucune méthode";
    }
    void refusalsShowTheirMessage() {
        QFETCH(QString, formula);
        QFETCH(QString, period);
        QFETCH(QString, pulsation);
        QFETCH(bool, noMethod);
        QFETCH(QString, message);
        // Starts true so that the final check passes only if the callback really read a disabled
        // button.
        bool enabled = true;
        inDialog([&](ComparisonDialog& d) {
            test::Find<QLineEdit>(&d, "formulaEdit")->setText(formula);
            test::Find<QLineEdit>(&d, "periodEdit")->setText(period);
            test::Find<QLineEdit>(&d, "pulsationEdit")->setText(pulsation);
            if (noMethod) {
                for (const char* name : MethodChecks) test::Find<QCheckBox>(&d, name)->setChecked(false);
            }
            QTest::mouseClick(test::Find<QPushButton>(&d, "compareButton"), Qt::LeftButton);
            enabled = test::Find<QPushButton>(&d, "bodeButton")->isEnabled();
        });
        // Comparing the whole list demands exactly one message, so a refusal followed by a second
        // error fails as well. The expected text goes through FromQt because the sink holds the
        // library's strings, not QString.
        QCOMPARE(sink.errors, std::vector<std::string>{FromQt(message)});
        QVERIFY(!enabled);
    }
};

QTEST_MAIN(ComparisonDialogTest)
#include "test_comparison_dialog.moc"
