// tests/ui/test_conversion_dialog.cpp — the conversion dialog opened from the inspector's first
// line: its title and choices, a conversion applied, and its refusals.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "tests/ui/UiTestSupport.h"
#include "ui/FicheDiscCont.h"
#include "ui/Main_QOR.h"

using namespace qor;
using namespace qor::ui;

class ConversionDialogTest : public QObject {
    Q_OBJECT

private:
    test::CaptureSink sink;
    test::AnsweredDialogs dialogs;
    QorForms forms;
    TQOR* w = nullptr;

    // Runs the script, opens the dialog on the first line of `name`'s description, lets `act`
    // work in it and waits for it to close.
    void convert(const QString& script, const QString& name, std::function<void(TFormDisCont&)> act) {
        w->EntryPanelAction()->trigger();
        w->FormulesSaisie()->setPlainText(script);
        w->ExecuteAction()->trigger();
        w->BoxTransfert()->setEditText(name);
        w->ListCoeffsTransfert()->setCurrentRow(0);
        bool acted = false;
        test::WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<TFormDisCont*>(modal);
            QVERIFY(dialog != nullptr);
            act(*dialog);
            acted = true;
            if (dialog->isVisible()) dialog->reject();
        });
        QTest::keyClick(w->ListCoeffsTransfert(), Qt::Key_Return);
        QVERIFY(acted);
    }
    QStringList listLines() const {
        QStringList lines;
        for (int i = 0; i < w->ListCoeffsTransfert()->count(); ++i)
            lines << w->ListCoeffsTransfert()->item(i)->text();
        return lines;
    }

private slots:
    void init() {
        QVERIFY(test::OpenMainWindow(sink, dialogs, forms, w));
    }
    void cleanup() { test::CloseMainWindow(forms); }

    void bilinearMakesTheTransferDiscrete() {
        convert(QStringLiteral("G=1/(p+1)"), QStringLiteral("G"), [](TFormDisCont& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("TRANSFORMATION CONTINU -> DISCRET"));
            QCOMPARE(d.BoxDisCont()->count(), 4);
            QCOMPARE(d.BoxDisCont()->currentText(), QStringLiteral("G(Z) <- Transformée Bilineaire de G(W)"));
            QCOMPARE(d.EditTEch()->text(), QStringLiteral("1"));
            QCOMPARE(d.focusWidget(), d.BoxDisCont());
            QTest::mouseClick(d.ButtAppliqueTransform(), Qt::LeftButton);
        });
        QVERIFY(sink.errors.empty());
        QCOMPARE(gTable.Kinds[1].kind, DiscreteKind);
        QCOMPARE(gTable.Kinds[1].transformation, TransformBilinear);
        QCOMPARE(listLines(),
                 (QStringList{"Type du Transfert : DISCRET", " Periode Ech. (S):1", "Numerateur de degré 1",
                              " 0.5", "+0.5.z^-1", "Dénominateur de degré 1", " 1", "+0.z^-1"}));
    }

    void discreteTransferOffersThreeChoices() {
        convert(QStringLiteral("D=1-0.5/Z"), QStringLiteral("D"), [](TFormDisCont& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("TRANSFORMATION DISCRET -> CONTINU"));
            QCOMPARE(d.BoxDisCont()->count(), 3);
            QTest::mouseClick(d.ButtNoTransform(), Qt::LeftButton);
        });
        QCOMPARE(gTable.Kinds[1].kind, DiscreteKind);
        QVERIFY(sink.errors.empty());
    }

    void refusalsChangeNothing() {
        struct Case {
            const char* script;
            int choice;  // item of BoxDisCont; -1 types a text that is no item
            const char* period;
            const char* message;
        };
        const Case cases[] = {
            {"G=1/(p+1)", 3, "0,1", "PERIODE D'ECHANTILLONNAGE INCORRECTE"},
            {"G=1/(p+1)", -1, "0.1", "TRANSFORMATION INCONNUE"},
            {"G=p*p/(p+1)", 3, "0.1", "IMPOSSIBLE D'APPLIQUER LA TRANSFORMATION"},
        };
        for (const Case& c : cases) {
            sink = test::CaptureSink{};
            InitTransferTable();
            convert(QString::fromLatin1(c.script), QStringLiteral("G"), [&](TFormDisCont& d) {
                if (c.choice >= 0) {
                    d.BoxDisCont()->setCurrentIndex(c.choice);
                } else {
                    d.BoxDisCont()->setEditText(QStringLiteral("n'importe quoi"));
                }
                d.EditTEch()->setText(QString::fromLatin1(c.period));
                QTest::mouseClick(d.ButtAppliqueTransform(), Qt::LeftButton);
            });
            QCOMPARE(sink.errors, std::vector<std::string>{c.message});
            QCOMPARE(gTable.Kinds[1].kind, ContinuousKind);
            QCOMPARE(gTable.Kinds[1].transformation, TransformBilinear);
            QCOMPARE(gTable.Kinds[1].period, 1.0);
        }
    }

    void periodIsClampedInTheEdit() {
        QString shown;
        convert(QStringLiteral("G=1/(p+1)"), QStringLiteral("G"), [&](TFormDisCont& d) {
            d.EditTEch()->setText(QStringLiteral("0"));
            QTest::mouseClick(d.ButtAppliqueTransform(), Qt::LeftButton);
            shown = d.EditTEch()->text();
        });
        QCOMPARE(shown, QStringLiteral("1E-9"));
        QCOMPARE(gTable.Kinds[1].period, 1e-9);
    }
};

QTEST_MAIN(ConversionDialogTest)
#include "test_conversion_dialog.moc"
