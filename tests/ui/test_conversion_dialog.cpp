// tests/ui/test_conversion_dialog.cpp — the conversion dialog opened from the inspector's first
// line: its title and choices, a conversion applied (the methods with a pulsation too), and its
// refusals.
#include <cmath>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "tests/ui/UiTestSupport.h"
#include "ui/FicheDiscCont.h"
#include "ui/Main_QOR.h"
#include "ui/QtText.h"

using namespace qor;
using namespace qor::ui;

// Drives the conversion dialog through the real main window: a script is run, a transfer is chosen
// by name, and Return on the first line of its description opens the dialog. The tests hand their
// work to convert as a lambda that runs while the dialog is open, then read the outcome from
// sink.errors and from gTable, where the script's first transfer stands at index 1. QtTest calls
// init and cleanup around every test and every data row, so a row starts with a newly opened
// window.
class ConversionDialogTest : public QObject {
    Q_OBJECT

private:
    test::CaptureSink sink;
    test::AnsweredDialogs dialogs;
    test::WindowSession session;
    QorForms forms;
    // Null until init, where OpenMainWindow sets it; the helpers below use it without a check.
    TQOR* w = nullptr;

    // Runs the script, opens the dialog on the first line of `name`'s description, lets `act`
    // work in it and waits for it to close.
    void convert(const QString& script, const QString& name, std::function<void(TFormDisCont&)> act) {
        test::Find<QAction>(w, "Saisie")->trigger();
        test::Find<QPlainTextEdit>(w, "FormulesSaisie")->setPlainText(script);
        test::Find<QAction>(w, "executeAction")->trigger();
        test::Find<QComboBox>(w, "BoxTransfert")->setEditText(name);
        // The row decides what Return opens: row 0 is the line with the transfer's type, which
        // leads to the conversion dialog.
        test::Find<QListWidget>(w, "ListCoeffsTransfert")->setCurrentRow(0);
        // Shows that a dialog came at all. Without it, a key that opened nothing would skip the
        // checks inside act and the test could still pass.
        bool acted = false;
        // Set before the key is sent: the dialog is modal, so keyClick does not come back until it
        // has closed, and nothing placed after it could work in the dialog.
        test::WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<TFormDisCont*>(modal);
            QVERIFY(dialog != nullptr);
            act(*dialog);
            acted = true;
            // A refused conversion can leave the dialog open, and an act may end without pressing
            // a button; rejecting it here lets the key click below return.
            if (dialog->isVisible()) dialog->reject();
        });
        QTest::keyClick(test::Find<QListWidget>(w, "ListCoeffsTransfert"), Qt::Key_Return);
        QVERIFY(acted);
    }
    QStringList listLines() const {
        QStringList lines;
        for (int i = 0; i < test::Find<QListWidget>(w, "ListCoeffsTransfert")->count(); ++i)
            lines << test::Find<QListWidget>(w, "ListCoeffsTransfert")->item(i)->text();
        return lines;
    }

private slots:
    void init() { QVERIFY(test::OpenMainWindow(sink, dialogs, forms, w, &session)); }
    // CloseMainWindow returns a text naming what remained, empty when nothing did, so a leftover
    // fails the test that caused it and not a later one.
    void cleanup() {
        const QString left = test::CloseMainWindow(forms, &session);
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left behind: ") + left));
    }

    void bilinearMakesTheTransferDiscrete() {
        convert(QStringLiteral("G=1/(p+1)"), QStringLiteral("G"), [](TFormDisCont& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("TRANSFORMATION CONTINU -> DISCRET"));
            QCOMPARE(test::Find<QComboBox>(&d, "BoxDisCont")->count(), 8);
            QCOMPARE(test::Find<QComboBox>(&d, "BoxDisCont")->currentText(),
                     QStringLiteral("G(Z) <- Transformée Bilineaire de G(W)"));
            // Nothing has been typed yet: 1 is the period a continuous transfer shows when the
            // dialog opens, and the checks of refused conversions rely on the same 1.0.
            QCOMPARE(test::Find<QLineEdit>(&d, "EditTEch")->text(), QStringLiteral("1"));
            QCOMPARE(d.focusWidget(), test::Find<QComboBox>(&d, "BoxDisCont"));
            QTest::mouseClick(test::Find<QPushButton>(&d, "ButtAppliqueTransform"), Qt::LeftButton);
        });
        QVERIFY(sink.errors.empty());
        QCOMPARE(gTable.Kinds[1].kind, DiscreteKind);
        QCOMPARE(gTable.Kinds[1].transformation, TransformBilinear);
        // Worked by hand: W = (1-z^-1)/(1+z^-1) put into 1/(W+1) gives (1+z^-1)/2, hence 0.5 and
        // 0.5 over 1 and 0. The period plays no part in these coefficients; with the factor 2/T
        // and T = 1 the result would be (1+z^-1)/(3-z^-1).
        QCOMPARE(listLines(),
                 (QStringList{"Type du Transfert : DISCRET", " Periode Ech. (S):1", "Numerateur de degré 1",
                              " 0.5", "+0.5.z^-1", "Dénominateur de degré 1", " 1", "+0.z^-1"}));
    }

    // The Z in the script makes D discrete, which turns the dialog round: the other title, and
    // three choices where a continuous transfer has eight. Leaving by ButtNoTransform must keep
    // the kind and report nothing.
    void discreteTransferOffersThreeChoices() {
        convert(QStringLiteral("D=1-0.5/Z"), QStringLiteral("D"), [](TFormDisCont& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("TRANSFORMATION DISCRET -> CONTINU"));
            QCOMPARE(test::Find<QComboBox>(&d, "BoxDisCont")->count(), 3);
            QTest::mouseClick(test::Find<QPushButton>(&d, "ButtNoTransform"), Qt::LeftButton);
        });
        QCOMPARE(gTable.Kinds[1].kind, DiscreteKind);
        QVERIFY(sink.errors.empty());
    }

    // Each row breaks one thing and leaves the rest acceptable, so the message points to that one
    // cause. The columns must have the same names and types as the QFETCH lines of the test.
    void refusalsChangeNothing_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("choice");  // item of BoxDisCont; -1 types a text that is no item
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("pulsation");
        QTest::addColumn<QString>("message");
        // The decimal sign is the point; a comma makes the period unreadable, which is refused and
        // not cut down to 0.
        QTest::newRow("comma") << "G=1/(p+1)" << 3 << "0,1"
                               << ""
                               << "PERIODE D'ECHANTILLONNAGE INCORRECTE";
        QTest::newRow("typed method") << "G=1/(p+1)" << -1 << "0.1"
                                      << ""
                                      << "TRANSFORMATION INCONNUE";
        // The numerator has degree 2 and the denominator degree 1; the period is valid, so the
        // refusal comes from the transfer itself.
        QTest::newRow("improper") << "G=p*p/(p+1)" << 3 << "0.1"
                                  << ""
                                  << "IMPOSSIBLE D'APPLIQUER LA TRANSFORMATION";
        // With T = 0.1 the upper bound PI/T is about 31.4, so 40 is a readable number that lies
        // out of range.
        QTest::newRow("prewarp beyond pi/T") << "G=1/(p+1)" << 6 << "0.1"
                                             << "40"
                                             << "PULSATION INCORRECTE (0 < W < PI/T)";
        // Read as 1.5 the pulsation would lie inside 0 to 31.4, so it is the comma that is
        // refused. The row uses 1/p, whose gain at zero frequency is not finite.
        QTest::newRow("matched, pulsation not a number") << "G=1/p" << 7 << "0.1"
                                                         << "1,5"
                                                         << "PULSATION INCORRECTE (0 < W < PI/T)";
        // The same improper transfer through item 7: the blank pulsation raises no complaint of
        // its own, and the message is the one about the transformation.
        QTest::newRow("matched improper") << "G=p*p/(p+1)" << 7 << "0.1"
                                          << ""
                                          << "IMPOSSIBLE D'APPLIQUER LA TRANSFORMATION";
    }
    void refusalsChangeNothing() {
        QFETCH(QString, script);
        QFETCH(int, choice);
        QFETCH(QString, period);
        QFETCH(QString, pulsation);
        QFETCH(QString, message);
        convert(script, QStringLiteral("G"), [&](TFormDisCont& d) {
            if (choice >= 0) {
                test::Find<QComboBox>(&d, "BoxDisCont")->setCurrentIndex(choice);
            } else {
                test::Find<QComboBox>(&d, "BoxDisCont")->setEditText(QStringLiteral("n'importe quoi"));
            }
            // Both fields are filled after the method is chosen, just before the click, so the
            // click reads exactly the row's texts.
            test::Find<QLineEdit>(&d, "EditTEch")->setText(period);
            test::Find<QLineEdit>(&d, "pulsationEdit")->setText(pulsation);
            QTest::mouseClick(test::Find<QPushButton>(&d, "ButtAppliqueTransform"), Qt::LeftButton);
        });
        // The whole vector is compared, so a second message for the same refusal would fail as
        // well.
        QCOMPARE(sink.errors, std::vector<std::string>{FromQt(message)});
        QCOMPARE(gTable.Kinds[1].kind, ContinuousKind);
        // These are the values a continuous transfer has before a conversion. Most rows type 0.1
        // as the period, so a period still at 1.0 shows that nothing was stored before the
        // refusal.
        QCOMPARE(gTable.Kinds[1].transformation, TransformBilinear);
        QCOMPARE(gTable.Kinds[1].period, 1.0);
    }

    // The new methods after the four there have always been, their code stored with the result;
    // the pulsation field only where it is read (continuous to discrete).
    void newMethodsWithThePulsation_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("pulsation");
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("num1");  // coefficient of z^-1 in the numerator
        QTest::addColumn<double>("den1");
        // The expected values are for G = 1/(p+1) with T = 0.1, scaled so that the denominator
        // begins with 1.
        const double T = 0.1;
        // The factor that replaces 2/T so that the response is exact at 5 rad/s: 5/tan(0.25),
        // about 19.58, against 20 without prewarping.
        const double s = 5.0 / std::tan(5.0 * T / 2.0);
        const double e = std::exp(-T);
        // p = (1-z^-1)/T gives T/(1+T-z^-1); divided by 1.1 the denominator is 1 - z^-1/1.1, and
        // the numerator has no z^-1 term.
        QTest::newRow("backward Euler")
            << "G=1/(p+1)" << 4 << "" << int{TransformBackwardEuler} << 0.0 << -1.0 / 1.1;
        // p = (1-z^-1)/(T.z^-1) gives T.z^-1/(1+(T-1).z^-1), that is 0.1 over 1 and -0.9.
        QTest::newRow("forward Euler")
            << "G=1/(p+1)" << 5 << "" << int{TransformForwardEuler} << T << T - 1.0;
        // p = s(1-z^-1)/(1+z^-1) gives (1+z^-1)/((s+1)+(1-s).z^-1); dividing by s+1 leaves about
        // 0.0486 and -0.903.
        QTest::newRow("prewarp at 5") << "G=1/(p+1)" << 6 << "5" << int{TransformPrewarpedTustin}
                                      << 1.0 / (s + 1.0) << (1.0 - s) / (1.0 + s);
        // The pole -1 becomes exp(-T), about 0.905, and the numerator 1-e keeps the static gain at
        // 1: (1-e)/(1-e).
        QTest::newRow("matched") << "G=1/(p+1)" << 7 << "" << int{TransformMatchedPoleZero} << 1.0 - e << -e;
    }
    void newMethodsWithThePulsation() {
        QFETCH(QString, script);
        QFETCH(int, choice);
        QFETCH(QString, pulsation);
        QFETCH(int, code);
        QFETCH(double, num1);
        QFETCH(double, den1);
        bool fieldShown = false;
        convert(script, QStringLiteral("G"), [&](TFormDisCont& d) {
            // Read before a method is chosen, so the field has to be offered as soon as a
            // continuous transfer opens the dialog.
            fieldShown = test::Find<QLineEdit>(&d, "pulsationEdit")->isVisibleTo(&d);
            test::Find<QComboBox>(&d, "BoxDisCont")->setCurrentIndex(choice);
            test::Find<QLineEdit>(&d, "EditTEch")->setText(QStringLiteral("0.1"));
            test::Find<QLineEdit>(&d, "pulsationEdit")->setText(pulsation);
            QTest::mouseClick(test::Find<QPushButton>(&d, "ButtAppliqueTransform"), Qt::LeftButton);
        });
        QVERIFY(fieldShown);
        QVERIFY(sink.errors.empty());
        QCOMPARE(gTable.Kinds[1].kind, DiscreteKind);
        QCOMPARE(gTable.Kinds[1].transformation, code);
        // Index 1 is the coefficient of z^-1. The program may order its operations differently
        // from the formulas above, so rounding is allowed for.
        QVERIFY(std::fabs(gTable.Transfers[1].numerator.coeff[1] - num1) < 1e-12);
        QVERIFY(std::fabs(gTable.Transfers[1].denominator.coeff[1] - den1) < 1e-12);
        // Converted, G is discrete: no pulsation to offer on the way back.
        convert(QStringLiteral("H=1"), QStringLiteral("G"), [&](TFormDisCont& d) {
            // The script H=1 leaves G as converted; running G=1/(p+1) again would make it
            // continuous and bring the field back.
            fieldShown = test::Find<QLineEdit>(&d, "pulsationEdit")->isVisibleTo(&d);
        });
        QVERIFY(!fieldShown);
    }

    // A readable period that is too small is raised, not refused: 0 becomes 1E-9, shown in the
    // field and stored with the transfer.
    void periodIsClampedInTheEdit() {
        QString shown;
        convert(QStringLiteral("G=1/(p+1)"), QStringLiteral("G"), [&](TFormDisCont& d) {
            test::Find<QLineEdit>(&d, "EditTEch")->setText(QStringLiteral("0"));
            QTest::mouseClick(test::Find<QPushButton>(&d, "ButtAppliqueTransform"), Qt::LeftButton);
            // Read inside the lambda, while the dialog is certain to exist.
            shown = test::Find<QLineEdit>(&d, "EditTEch")->text();
        });
        QCOMPARE(shown, QStringLiteral("1E-9"));
        QCOMPARE(gTable.Kinds[1].period, 1e-9);
    }
};

QTEST_MAIN(ConversionDialogTest)
#include "test_conversion_dialog.moc"
