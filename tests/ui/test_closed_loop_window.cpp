// tests/ui/test_closed_loop_window.cpp — what a student does with a delayed plant: H=BF(C*G) in
// the entry panel, its step response in the time panel and its margins in the analysis window.
#include <cmath>
#include <numbers>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "tests/support/DelayedLoopReference.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/AnalysisDialog.h"
#include "ui/FicheGraphiques.h"
#include "ui/Main_QOR.h"

using namespace qor;
using namespace qor::ui;

// Plays one scenario on the real main window and checks the figures it shows against independently
// computed references. The formulas are typed into the entry panel, G is given a delay through a
// scripted prompt, and H closes the loop on that delayed G, so the steps cannot be reordered. The
// plotted step response is compared with the closed-form series, and the analysis report with a
// bisection and a scanned reference. An action on a modal window is queued before the click or
// trigger that opens it. Each test starts from a reset library and fails in cleanup if it leaves
// state or counted bytes behind.
class ClosedLoopWindowTest : public QObject {
    Q_OBJECT

private:
    test::CaptureSink sink;
    test::AnsweredDialogs dialogs;
    test::WindowSession session;
    QorForms forms;
    TQOR* w = nullptr;

    void runScript(const QString& text) {
        test::Find<QAction>(w, "Saisie")->trigger();
        test::Find<QPlainTextEdit>(w, "FormulesSaisie")->setPlainText(text);
        test::Find<QAction>(w, "executeAction")->trigger();
    }
    void doubleClickLine(int line) {
        QListWidget* list = test::Find<QListWidget>(w, "ListCoeffsTransfert");
        list->setCurrentRow(line - 1);
        const QRect r = list->visualItemRect(list->item(line - 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }

private slots:
    void init() { QVERIFY(test::OpenMainWindow(sink, dialogs, forms, w, &session)); }
    void cleanup() {
        const QString left = test::CloseMainWindow(forms, &session);
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left behind: ") + left));
    }

    void delayedPlantClosedStepAndMargins() {
        // G = 1/(p+1), its delay of 0.5 s set in the inspector, then the closed loop.
        runScript(QStringLiteral("G=1/(p+1)\nC=1"));
        test::Find<QComboBox>(w, "BoxTransfert")->setCurrentText(QStringLiteral("G"));
        {
            // Lives only for this block: the constructor installs it as the value prompt and the
            // destructor puts the previous one back. It holds a single answer, so a second request
            // would be cancelled.
            test::ScriptedPrompt prompt({"0.5"});
            doubleClickLine(2);
        }
        runScript(QStringLiteral("H=BF(C*G)"));
        QVERIFY(sink.errors.empty());
        QComboBox* names = test::Find<QComboBox>(w, "BoxTransfert");
        names->setCurrentText(QStringLiteral("H"));
        // Row 1 is the line the delay was entered on for G; here it must show the delay carried
        // into the closed loop.
        QCOMPARE(test::Find<QListWidget>(w, "ListCoeffsTransfert")->item(1)->text(),
                 QStringLiteral("Boucle fermée de : (1)/(1 + p), retard 0.5"));

        // The step response over 20 s, in the plot window.
        test::Find<QAction>(w, "CourbesTemporelles1")->trigger();
        test::Find<QPlainTextEdit>(w, "FormulesTemp")->setPlainText(QStringLiteral("H"));
        test::Find<QComboBox>(w, "TypeTraceTemp")->setCurrentIndex(1);  // "Indicielle"
        test::Find<QLineEdit>(w, "DureeTemp")->setText(QStringLiteral("20"));
        bool shown = false;
        test::WhenModal([&](QWidget* modal) {
            shown = modal == forms.ficheGraphiques;
            modal->close();
        });
        QTest::mouseClick(test::Find<QPushButton>(w, "OKTemp"), Qt::LeftButton);
        QVERIFY(shown);
        QVERIFY(sink.errors.empty());
        // The curve drawn: the method of steps on the delay-differential equation.
        const int n = gTimeResults.counts[0];
        QVERIFY(n > 100);
        double worst = 0.0;
        bool atOne = false;
        for (int i = 1; i <= n; ++i) {
            const double t = gTimeResults.curves[0](0, i);
            const double y = gTimeResults.curves[0](1, i);
            worst = std::max(worst, std::fabs(y - test::FirstOrderLoopStep(1, 1, 0.5, t)));
            // At t = 1 the second term of the series is only starting (x = 0) and adds nothing,
            // which leaves 1 - e^-(1 - 0.5). The flag stays false when no sample falls on t = 1,
            // so the time grid is checked too.
            if (std::fabs(t - 1.0) < 1e-12) atOne = std::fabs(y - (1.0 - std::exp(-0.5))) < 1e-8;
        }
        QVERIFY(atOne);  // y(1) = 1 - e^-0.5 = 0.393469
        QVERIFY2(worst < 2e-6, qPrintable(QString::number(worst)));
        // The loop has a static gain of 1, so the response settles on 1/(1 + 1) = 0.5.
        QVERIFY(std::fabs(gTimeResults.curves[0](1, n) - 0.5) < 1e-7);

        // The analysis window on the inspector's H: the loop's margins, the closed loop's step.
        test::Find<QAction>(w, "Saisie")->trigger();
        names->setCurrentText(QStringLiteral("H"));
        QString prefilled, report;
        test::WhenModal([&](QWidget* modal) {
            auto* form = qobject_cast<AnalysisDialog*>(modal);
            QVERIFY(form != nullptr);
            prefilled = test::Find<QLineEdit>(form, "formulaEdit")->text();
            QTest::mouseClick(test::Find<QPushButton>(form, "analyseButton"), Qt::LeftButton);
            report = test::Find<QPlainTextEdit>(form, "reportText")->toPlainText();
            modal->close();
        });
        test::Find<QAction>(w, "analysisAction")->trigger();
        QCOMPARE(prefilled, QStringLiteral("H"));
        // The phase crossover of e^(-0.5p)/(p+1): atan ω + 0.5·ω = π, and 20·log10 √(1 + ω²).
        double lo = 1.0, hi = 6.0;
        // atan ω + 0.5·ω rises with ω, from about 1.29 at ω = 1 to about 4.41 at ω = 6, so π is
        // bracketed and the halving closes on ω of about 3.67.
        for (int i = 0; i < 200; ++i) {
            const double mid = 0.5 * (lo + hi);
            (std::atan(mid) + 0.5 * mid < std::numbers::pi ? lo : hi) = mid;
        }
        // The factor 10 replaces 20 because the square root is left out: 1 + 3.67² is about 14.5,
        // which gives about 11.6 dB.
        const double gainMargin = 10.0 * std::log10(1.0 + lo * lo);
        // The figures the report shows, at 7 digits.
        const auto figure = [&report](const QString& pattern, int group) {
            // A pattern that is not found gives NaN, and every comparison with NaN is false, so
            // the check fails and prints the report.
            const QRegularExpressionMatch m = QRegularExpression(pattern).match(report);
            return m.hasMatch() ? m.captured(group).toDouble() : std::nan("");
        };
        const QString margin = QStringLiteral("Marge de gain : ([-0-9.]+) dB \\x{e0} w = ([0-9.]+) rad/s");
        QVERIFY2(std::fabs(figure(margin, 1) - gainMargin) < 1e-5, qPrintable(report));
        QVERIFY2(std::fabs(figure(margin, 2) - lo) < 1e-6, qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("Boucle fermée : stable")), qPrintable(report));
        QVERIFY2(report.contains(
                     QStringLiteral("Réponse indicielle de la boucle fermée :\n  Valeur finale : 0.5")),
                 qPrintable(report));
        // Peak 0.5455 near t = 1.62.
        const test::ReferenceFigures r =
            test::FiguresOf([](double t) { return test::FirstOrderLoopStep(1, 1, 0.5, t); }, 0.5, 12.0, 1e-3);
        const QString peak = QStringLiteral("\\(pic ([0-9.]+) \\x{e0} t = ([0-9.]+) s\\)");
        QVERIFY2(std::fabs(figure(peak, 1) - *r.peakValue) < 1e-6, qPrintable(report));
        // The time tolerance is wider than the value's because the curve is flat at its peak:
        // moving t by 1e-4 there changes y by less than 1e-8.
        QVERIFY2(std::fabs(figure(peak, 2) - *r.peakTime) < 1e-4, qPrintable(report));
        QVERIFY(sink.errors.empty());
    }
};

QTEST_MAIN(ClosedLoopWindowTest)
#include "test_closed_loop_window.moc"
