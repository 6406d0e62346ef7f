// tests/ui/test_plot_window.cpp — the curves commands of the two panels, the plot window (read-out,
// drag zoom, full view, copies, PNG) and the pole placement window, on the real widgets.
#include <set>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QColorSpace>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "core/Memory.h"
#include "formula/TransferTable.h"
#include "app/PlotPicture.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/AnalysisDialog.h"
#include "ui/FicheGraphiques.h"
#include "ui/Fich_Calculs.h"
#include "ui/Main_QOR.h"
#include "ui/QtText.h"

using namespace qor;
using namespace qor::ui;

namespace {

// button is the one whose state changes and held is what is down after the event: a move has no
// button but may have one held, and a release no longer holds its own. sendEvent returns once the
// widget has handled the event, so a caller can read the labels straight away.
void SendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Pixel position of the graph's middle, rounded down. It is used directly as a position in
// PaintBox1, whose pixels are those of the picture.
QPoint Centre(const GraphState& g) {
    return {(g.left + g.right) / 2, (g.top + g.bottom) / 2};
}

long long MemoryShown(const QLabel& label) {
    // Takes everything after the first colon: "Mem Allouee : 1234" gives 1234. Text that is not a
    // plain whole number gives 0.
    return label.text().section(QLatin1Char(':'), 1).trimmed().toLongLong();
}

std::set<QRgb> Colours(const QImage& image) {
    std::set<QRgb> colours;
    // The mask drops the alpha byte, so opaque black 0xFF000000 is stored as 0x000000 and can be
    // compared with plain RGB values.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y) & 0xFFFFFFu);
    return colours;
}

}  // namespace

// The plot, pole placement and analysis windows are modal: the click or action that opens one
// returns only after it has closed. Each test therefore arms a callback with WhenModal first, acts
// on the window inside it, copies what it needs into locals and closes the window. Most
// comparisons come afterwards on those locals, because closing the plot window resets gPlotWindow
// and releases the frequency results.
class PlotWindowTest : public QObject {
    Q_OBJECT

private:
    test::CaptureSink sink;
    test::AnsweredDialogs dialogs;
    test::WindowSession session;
    QorForms forms;
    TQOR* w = nullptr;
    // Borrowed from forms and set again by init() for each test; not owned here.
    TFicheGraphiques* plot = nullptr;

    // Runs the frequency panel's command; `inside` runs while the plot window is shown, which
    // it then closes.
    void drawFrequencyCurves(const std::function<void()>& inside) {
        test::Find<QAction>(w, "CourbesFrequentielles")->trigger();
        bool shown = false;
        // Armed before the click, since the click does not return while the window is open.
        // Whatever modal window appears is closed, so an unexpected one makes the check below fail
        // and does not block the test.
        test::WhenModal([&](QWidget* modal) {
            shown = modal == plot;
            if (shown) inside();
            modal->close();
        });
        QTest::mouseClick(test::Find<QPushButton>(w, "OkFreq"), Qt::LeftButton);
        // In a helper this check returns only from the helper. The test is marked as failed, but
        // the caller's next lines still run.
        QVERIFY(shown);
    }

private slots:
    void init() {
        QVERIFY(test::OpenMainWindow(sink, dialogs, forms, w, &session));
        plot = forms.ficheGraphiques;
    }
    void cleanup() {
        const QString left = test::CloseMainWindow(forms, &session);
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left behind: ") + left));
    }

    void bodeWindowReadsZoomsAndComesBack() {
        QImage full, zoomed, back;
        QString gapX, gapY, overX, caption;
        QSize box;
        ZoomRequest zoom;
        GraphState magnitude;
        // The callback runs inside the call, while the locals above are alive, so capturing them
        // by reference is sound.
        drawFrequencyCurves([&] {
            caption = plot->windowTitle();
            box = test::Find<QWidget>(plot, "PaintBox1")->size();
            full = plot->Picture();
            // Copied by value, so the limits can still be used after the zoom has redrawn the
            // graphs.
            magnitude = *gPlotWindow.firstGraph;
            const GraphState phase = *gPlotWindow.secondGraph;
            QWidget* pb = test::Find<QWidget>(plot, "PaintBox1");
            // Between the two graphs nothing is under the cursor.
            const int gap =
                (std::min(magnitude.top, phase.top) + std::max(magnitude.bottom, phase.bottom)) / 2;
            // Pixel rows grow downwards, so the graph with the larger top is the lower one. The
            // row is midway between the upper graph's bottom and the lower one's top: with the
            // magnitude on rows 10 to 200 and the phase on 240 to 430 it is (240 + 200) / 2 = 220.
            const int gapY_ = magnitude.top > phase.bottom ? (magnitude.top + phase.bottom) / 2
                                                           : (phase.top + magnitude.bottom) / 2;
            (void)gap;
            // The column lies inside the magnitude graph and only the row is outside, so the
            // read-out must test both directions.
            SendMouse(pb, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {Centre(magnitude).x(), gapY_});
            gapX = test::Find<QLabel>(plot, "ValeurX")->text();
            gapY = test::Find<QLabel>(plot, "ValeurY")->text();
            SendMouse(pb, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, Centre(magnitude));
            overX = test::Find<QLabel>(plot, "ValeurX")->text();
            // A drag over the left half of the magnitude graph, then a right click.
            const QPoint from{magnitude.left + 10, magnitude.top + 5};
            const QPoint to{Centre(magnitude).x(), magnitude.bottom - 5};
            SendMouse(pb, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
            // The left button is reported as held during the move, which is what makes it a drag
            // and not a simple hover.
            SendMouse(pb, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
            SendMouse(pb, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
            // Copied before the right click, which brings back the full view.
            zoom = gPlotWindow.zoomRequest;
            zoomed = plot->Picture();
            SendMouse(pb, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, to);
            SendMouse(pb, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, to);
            // The right click also opens the context menu, which has to be dismissed before the
            // window is closed.
            test::Find<QMenu>(plot, "PopupMenuGraphiques")->close();
            back = plot->Picture();
        });
        QCOMPARE(caption, QStringLiteral("Bode"));
        QCOMPARE(plot->objectName(), QStringLiteral("FicheGraphiques"));
        QCOMPARE(box, QSize(DefaultPictureWidth, DefaultPictureHeight));
        QCOMPARE(gapX, QStringLiteral("X=?"));
        QCOMPARE(gapY, QStringLiteral("Y=?"));
        // The pulsation at the middle of 1e-2..1e2 on a logarithmic axis is about 1 rad/s.
        QVERIFY2(overX.startsWith(QStringLiteral("X=")), qPrintable(overX));
        // mid(2) removes "X=". Text that is not a number converts to 0, which the lower bound
        // below rejects.
        const double pulsation = overX.mid(2).toDouble();
        QVERIFY2(pulsation > 0.5 && pulsation < 2.0, qPrintable(overX));
        QVERIFY(zoom.zoomed);
        // Sub-plot 1 is the magnitude graph, where the drag took place.
        QCOMPARE(zoom.subPlot, 1);
        QVERIFY(zoom.xLow < zoom.xHigh && zoom.yLow < zoom.yHigh);
        // The horizontal limits are natural logarithms of the pulsation. ln(0.01) is about -4.605,
        // so a margin of 0.5 accepts a start between about 0.006 and 0.016 rad/s.
        QVERIFY(std::fabs(zoom.xLow - std::log(1e-2)) < 0.5);  // the drag began near W0
        QVERIFY(zoomed != full);
        QCOMPARE(back, full);
        QCOMPARE(gPlotWindow.PlotMode, ShownPlot::None);
        QVERIFY(gFrequencyResults.pulsations.IsNull());  // released when the window closed
    }

    // The title says what the window shows; the read-out starts at "X=?" and "Y=?" at every
    // showing, and stays in its strip above the picture at any height of the window.
    void titleAndReadOutOfEveryShowing_data() {
        // The columns are the action that opens the panel, the text chosen in its type box and the
        // title expected. The last two are separate because they differ for some types: "LinLog
        // Nyquist" is titled "Nyquist".
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::newRow("Bode") << "CourbesFrequentielles"
                              << "Bode"
                              << "Bode";
        QTest::newRow("Black") << "CourbesFrequentielles"
                               << "Black"
                               << "Black";
        QTest::newRow("Nyquist") << "CourbesFrequentielles"
                                 << "LinLog Nyquist"
                                 << "Nyquist";
        QTest::newRow("impulse") << "CourbesTemporelles1"
                                 << "Impulsionnelle"
                                 << "Réponse impulsionnelle";
        QTest::newRow("step") << "CourbesTemporelles1"
                              << "Indicielle"
                              << "Réponse indicielle";
        QTest::newRow("ramp") << "CourbesTemporelles1"
                              << "A une rampe"
                              << "Réponse à une rampe";
    }
    void titleAndReadOutOfEveryShowing() {
        QFETCH(QString, panel);
        QFETCH(QString, type);
        QFETCH(QString, title);
        const bool frequency = panel == QLatin1String("CourbesFrequentielles");
        // The second pass has the window only 120 pixels high. It also checks the reset, because
        // the first pass leaves a position in the read-out.
        for (const int height : {PlotWindowClientHeight, 120}) {
            test::Find<QAction>(w, qPrintable(panel))->trigger();
            test::Find<QComboBox>(w, frequency ? "TypeTraceFreq" : "TypeTraceTemp")->setCurrentText(type);
            QString caption, x, y;
            QRect box, labelX, labelY;
            // The timer is kept so that it can be deleted once the window has been seen; its
            // callback refers to locals of this loop turn.
            QTimer* watch = test::WhenModal([&](QWidget* modal) {
                caption = modal->windowTitle();
                x = test::Find<QLabel>(plot, "ValeurX")->text();
                y = test::Find<QLabel>(plot, "ValeurY")->text();
                box = test::Find<QWidget>(plot, "PaintBox1")->geometry();
                labelX = test::Find<QLabel>(plot, "ValeurX")->geometry();
                labelY = test::Find<QLabel>(plot, "ValeurY")->geometry();
                // The read-out of this showing, left for the next one to reset.
                SendMouse(test::Find<QWidget>(plot, "PaintBox1"), QEvent::MouseMove, Qt::NoButton,
                          Qt::NoButton, Centre(*gPlotWindow.firstGraph));
                modal->close();
            });
            // The size is set while the window is hidden, so the callback sees the layout at the
            // height under test.
            plot->resize(PlotWindowClientWidth, height);
            QTest::mouseClick(test::Find<QPushButton>(w, frequency ? "OkFreq" : "OKTemp"), Qt::LeftButton);
            // The caption is filled only by the callback, so an empty one means that no modal
            // window appeared.
            QVERIFY2(!caption.isEmpty(), "the plot window did not open");
            delete watch;
            QCOMPARE(caption, title);
            QCOMPARE(x, QStringLiteral("X=?"));
            QCOMPARE(y, QStringLiteral("Y=?"));
            QVERIFY(!labelX.intersects(box));
            QVERIFY(!labelY.intersects(box));
            QVERIFY(!labelX.intersects(labelY));
            QCOMPARE(labelX.top(), labelY.top());
            if (height == PlotWindowClientHeight) {  // the design size: the picture is where it was
                // The picture starts at row 35, which leaves the strip above it for the two
                // labels.
                QCOMPARE(box, QRect(5, 35, DefaultPictureWidth, DefaultPictureHeight));
            }
        }
        QVERIFY(sink.errors.empty());
    }

    // Each aid's check box, on the plot type it draws on: the picture with it differs from the one
    // without, and the boxes of other plot types are not offered.
    void eachAidCheckBoxRedraws_data() {
        // box is the check box to tick, type the index in the plot type list, and notOffered a box
        // that must be disabled for that type. The last row has an empty box, since its plot type
        // is only checked for what it does not offer.
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("notOffered");
        QTest::newRow("Marges, Bode") << "marginsCheck" << 0 << "nicholsCheck";
        QTest::newRow("Marges, Black") << "marginsCheck" << 1 << "criterionCheck";
        QTest::newRow("Marges, Nyquist") << "marginsCheck" << 2 << "asymptotesCheck";
        QTest::newRow("Abaque") << "nicholsCheck" << 1 << "asymptotesCheck";
        QTest::newRow("Critere") << "criterionCheck" << 2 << "nicholsCheck";
        QTest::newRow("Asymptotes") << "asymptotesCheck" << 0 << "criterionCheck";
        QTest::newRow("Poles et Zeros offers none") << "" << 3 << "marginsCheck";
    }
    void eachAidCheckBoxRedraws() {
        QFETCH(QString, box);
        QFETCH(int, type);
        QFETCH(QString, notOffered);
        test::Find<QAction>(w, "CourbesFrequentielles")->trigger();
        test::Find<QPlainTextEdit>(w, "FormulesFreq")->setPlainText(QStringLiteral("10/(p*(p+2)*(p+5))"));
        test::Find<QComboBox>(w, "TypeTraceFreq")->setCurrentIndex(type);
        QVERIFY(!test::Find<QCheckBox>(w, qPrintable(notOffered))->isEnabled());
        QImage plain, aided;
        // Drawn before any box is ticked, as the reference for the comparison below.
        drawFrequencyCurves([&] { plain = plot->Picture(); });
        if (box.isEmpty()) return;
        // Drawing hides the panels, so the panel is opened again before its box is ticked, as a
        // user would have to do.
        test::Find<QAction>(w, "CourbesFrequentielles")->trigger();
        auto* check = test::Find<QCheckBox>(w, qPrintable(box));
        QVERIFY(check->isEnabled());
        check->setChecked(true);
        drawFrequencyCurves([&] { aided = plot->Picture(); });
        // With equal sizes, the difference checked next has to come from the pixels.
        QCOMPARE(aided.size(), plain.size());
        QVERIFY(aided != plain);
        // The message can be evaluated even when the check passes, so the conditional keeps
        // errors[0] from being read in an empty list.
        QVERIFY2(sink.errors.empty(), sink.errors.empty() ? "" : sink.errors[0].c_str());
    }

    void stepCharacteristicsCheckBoxRedrawsWithItsBand() {
        test::Find<QAction>(w, "CourbesTemporelles1")->trigger();
        // Here the natural pulsation is 2 rad/s and the damping 1.2 / (2*2) = 0.3, so the step
        // response overshoots and oscillates. It settles to 5 % after roughly 3/0.6 = 5 s and to 2
        // % after 4/0.6 = 6.7 s, both within the 10 s drawn, so changing the band has a visible
        // effect.
        test::Find<QPlainTextEdit>(w, "FormulesTemp")->setPlainText(QStringLiteral("4/(p*p+1.2*p+4)"));
        test::Find<QLineEdit>(w, "DureeTemp")->setText(QStringLiteral("10"));
        auto* figures = test::Find<QCheckBox>(w, "figuresCheck");
        auto* band = test::Find<QComboBox>(w, "bandCombo");
        QVERIFY(figures->isEnabled());
        QVERIFY(!band->isEnabled());  // until the characteristics are asked for
        // Each call opens the plot window, copies its picture, closes it and then shows the time
        // panel again, so that the next box can be changed. The picture stays null if no window
        // opened, which the isNull() check below would catch.
        const auto draw = [&] {
            QImage shown;
            test::WhenModal([&](QWidget* modal) {
                shown = plot->Picture();
                modal->close();
            });
            QTest::mouseClick(test::Find<QPushButton>(w, "OKTemp"), Qt::LeftButton);
            test::Find<QAction>(w, "CourbesTemporelles1")->trigger();
            return shown;
        };
        const QImage plain = draw();
        figures->setChecked(true);
        QVERIFY(band->isEnabled());
        const QImage fivePercent = draw();
        // Index 1 is the 2 % band; the drawing before it used the box's initial choice, 5 %.
        band->setCurrentIndex(1);
        const QImage twoPercent = draw();
        QVERIFY(!plain.isNull());
        QVERIFY(fivePercent != plain);
        QVERIFY(twoPercent != fivePercent);
        // Not offered for the impulse response.
        test::Find<QComboBox>(w, "TypeTraceTemp")->setCurrentIndex(0);
        QVERIFY(!figures->isEnabled());
        QVERIFY(!band->isEnabled());
    }

    void closedLoopReadOutFollowsTheCursorOnTheBlackChart() {
        test::Find<QAction>(w, "CourbesFrequentielles")->trigger();
        test::Find<QPlainTextEdit>(w, "FormulesFreq")->setPlainText(QStringLiteral("10/(p*(p+2)*(p+5))"));
        test::Find<QComboBox>(w, "TypeTraceFreq")->setCurrentIndex(1);
        test::Find<QCheckBox>(w, "nicholsCheck")->setChecked(true);
        QStringList seen;
        bool hiddenOff = false;
        drawFrequencyCurves([&] {
            QWidget* pb = test::Find<QWidget>(plot, "PaintBox1");
            auto* label = test::Find<QLabel>(plot, "aidReadout");
            const GraphState g = *gPlotWindow.firstGraph;
            // Three places inside the frame and far apart, so that the closed-loop values differ
            // from one to the next.
            for (const QPoint at :
                 {QPoint{g.left + 20, g.bottom - 20}, QPoint{(g.left + g.right) / 2, g.top + 30},
                  QPoint{g.right - 10, g.top + 10}}) {
                SendMouse(pb, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at);
                // The label must show exactly the text computed by the window's logic, which is
                // UTF-8 because of the φ. A failed check here leaves only the callback, and
                // drawFrequencyCurves still closes the window.
                QCOMPARE(label->text(), QString::fromUtf8(plot->Logic().AidReadout()));
                QVERIFY(label->isVisible());
                seen << label->text();
            }
            // A point in the picture's corner, outside the graph: the label has to be hidden and
            // not keep its last value.
            SendMouse(pb, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {1, 1});
            hiddenOff = !label->isVisible();
        });
        // Fewer than three texts would mean that the loop stopped early. The indexing below relies
        // on this check.
        QCOMPARE(seen.size(), 3);
        for (const QString& text : seen) {
            QVERIFY2(
                text.startsWith(QStringLiteral("BF : M = ")) && text.contains(QStringLiteral(" dB, φ = ")),
                qPrintable(text));
        }
        QVERIFY(seen[0] != seen[1] && seen[1] != seen[2]);  // it follows the cursor
        QVERIFY(hiddenOff);
    }

    void poleZeroReadOutNamesTheNearestRoot() {
        test::Find<QAction>(w, "CourbesFrequentielles")->trigger();
        test::Find<QPlainTextEdit>(w, "FormulesFreq")
            ->setPlainText(QStringLiteral("(p+3)/((p+1)*(p*p+2*p+5))"));
        test::Find<QComboBox>(w, "TypeTraceFreq")->setCurrentIndex(3);
        QCOMPARE(test::Find<QComboBox>(w, "TypeTraceFreq")->currentText(), QStringLiteral("Poles et Zeros"));
        QString nearPole, nearZero;
        drawFrequencyCurves([&] {
            QWidget* pb = test::Find<QWidget>(plot, "PaintBox1");
            // DataToPixel converts with the graph state currently in force, so the shown graph's
            // scales are restored first. Without this the positions could belong to another graph.
            RestoreGraphState(*gPlotWindow.firstGraph);
            // p^2+2p+5 has the roots -1 ± 2j; the numerator's root is -3.
            const PixelPoint pole = DataToPixel(-1.0, 2.0);
            const PixelPoint zero = DataToPixel(-3.0, 0.0);
            // The cursor is put a few pixels off the root on purpose: the read-out has to find the
            // nearest root, not need an exact hit.
            SendMouse(pb, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {pole.x + 3, pole.y + 2});
            nearPole = test::Find<QLabel>(plot, "aidReadout")->text();
            SendMouse(pb, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {zero.x - 2, zero.y - 3});
            nearZero = test::Find<QLabel>(plot, "aidReadout")->text();
        });
        // The distance from the origin is √(1+4) = 2.236, which is ωn, and ζ is 1/2.236 = 0.4472.
        // For the real root -3 the same rule gives ωn = 3 and ζ = 1.
        QCOMPARE(nearPole, QStringLiteral("Pôle -1 + 2j : ζ = 0.4472, ωn = 2.236 rad/s"));
        QCOMPARE(nearZero, QStringLiteral("Zéro -3 : ζ = 1, ωn = 3 rad/s"));
    }

    void copiesPutTheColourAndBlackAndWhitePictureOnTheClipboard() {
        QImage shown, colour, mono;
        drawFrequencyCurves([&] {
            shown = plot->Picture();
            test::Find<QAction>(plot, "CopierleGraphique1")->trigger();
            // Read before the second command, which replaces the clipboard's content.
            colour = QGuiApplication::clipboard()->image();
            test::Find<QAction>(plot, "AffichageenNoiretBlanc1")->trigger();
            mono = QGuiApplication::clipboard()->image();
        });
        // Image equality includes the format, and the clipboard may return another one than the
        // window's picture, so it is converted first.
        QCOMPARE(colour.convertToFormat(QImage::Format_RGB32), shown);
        QCOMPARE(mono.size(), shown.size());
        // The black and white copy may use black, white and two greys, and nothing else.
        std::set<QRgb> allowed{0x000000, 0xFFFFFF, 0xC0C0C0, 0x808080};
        for (QRgb c : Colours(mono.convertToFormat(QImage::Format_RGB32)))
            QVERIFY2(allowed.count(c) == 1, qPrintable(QString::number(c, 16)));
        // The colour picture has more colours than that palette, so the black and white copy
        // really was reduced and not just a picture that was grey already.
        QVERIFY(Colours(colour).size() > allowed.size());
    }

    void savesThePictureAsPngUnderThePlotTypesName() {
        QTemporaryDir dir;
        // The dialog's answer has to be in place before the save command runs inside the modal
        // window. The same path is used below to read the file back.
        dialogs.fileAnswer = dir.filePath(QStringLiteral("Bode.png"));
        QImage shown;
        drawFrequencyCurves([&] {
            shown = plot->Picture();
            test::Find<QAction>(plot, "savePictureAction")->trigger();
        });
        QCOMPARE(dialogs.saveRequests.size(), std::size_t{1});
        // The name proposed to the user is taken from the plot type, here Bode.
        QCOMPARE(dialogs.saveRequests[0].fileName, QStringLiteral("Bode.png"));
        QVERIFY2(sink.errors.empty(), sink.errors.empty() ? "" : sink.errors[0].c_str());
        QImage saved(*dialogs.fileAnswer);
        QCOMPARE(saved.size(), shown.size());
        // A picture loaded from PNG may come with another pixel format and colour space. Both are
        // matched to the original, so that the comparison is about the pixels.
        saved = saved.convertToFormat(QImage::Format_RGB32);
        saved.setColorSpace(shown.colorSpace());
        QCOMPARE(saved, shown);
    }

    void badPulsationShowsItsMessageAndOpensNothing() {
        test::Find<QAction>(w, "CourbesFrequentielles")->trigger();
        test::Find<QLineEdit>(w, "W0Freq")->setText(QStringLiteral("abc"));
        bool opened = false;
        // Here the callback is expected not to run. If a window did open, it would be recorded and
        // closed, so the test fails and does not hang.
        QTimer* watch = test::WhenModal([&](QWidget* modal) {
            opened = true;
            modal->close();
        });
        QTest::mouseClick(test::Find<QPushButton>(w, "OkFreq"), Qt::LeftButton);
        // Lets the event loop run for a moment, so that a window opened late would still be
        // noticed.
        QTest::qWait(50);
        QVERIFY(!opened);
        // The timer is still waiting and its callback refers to the local opened, so it must not
        // survive this test, where it could also close a later test's window.
        delete watch;
        QCOMPARE(sink.errors, std::vector<std::string>{"W0 n'est pas une valeur numerique"});
        QVERIFY(test::Find<QFrame>(w, "PanelFreq")->isVisible());  // the student corrects the field
    }

    void clampedBoundsAreWrittenBack() {
        test::Find<QAction>(w, "CourbesFrequentielles")->trigger();
        test::Find<QLineEdit>(w, "W0Freq")->setText(QStringLiteral("1e-20"));
        // Nothing needs to be done in the window; opening and closing it is enough for the
        // corrected bound to reach the field.
        drawFrequencyCurves([] {});
        // 1e-20 is raised to the lower limit 1E-9, and the field shows the value that was used,
        // not the one typed.
        QCOMPARE(test::Find<QLineEdit>(w, "W0Freq")->text(), QStringLiteral("1E-9"));
        QVERIFY(
            !test::Find<QFrame>(w, "PanelFreq")->isVisible());  // panels stay hidden after the window closes
    }

    void timeCurvesStayUntilCancel() {
        test::Find<QAction>(w, "CourbesTemporelles1")->trigger();
        // Measured before any curve is computed, as the level that cancelling must restore.
        const long long before = MemoryShown(*test::Find<QLabel>(w, "LabelMemory"));
        bool shown = false;
        QString x;
        test::WhenModal([&](QWidget* modal) {
            shown = modal == plot;
            SendMouse(test::Find<QWidget>(plot, "PaintBox1"), QEvent::MouseMove, Qt::NoButton, Qt::NoButton,
                      Centre(*gPlotWindow.firstGraph));
            x = test::Find<QLabel>(plot, "ValeurX")->text();
            modal->close();
        });
        QTest::mouseClick(test::Find<QPushButton>(w, "OKTemp"), Qt::LeftButton);
        QVERIFY(shown);
        QVERIFY(x.startsWith(QStringLiteral("X=0.")));  // half of the 1 s duration
        // Read after the plot window has closed. The time curves are still held then, unlike the
        // frequency results, which go with the window.
        const long long during = MemoryShown(*test::Find<QLabel>(w, "LabelMemory"));
        QVERIFY(during > before);
        QVERIFY(!gTimeResults.curves[0].IsNull());
        // Drawing has hidden the panel, so it is shown again to reach its cancel button.
        test::Find<QAction>(w, "CourbesTemporelles1")->trigger();
        QTest::mouseClick(test::Find<QPushButton>(w, "QuitTemp"), Qt::LeftButton);
        // The figure has to be exactly the earlier one: cancelling gives back all the memory that
        // the drawing had added.
        QCOMPARE(MemoryShown(*test::Find<QLabel>(w, "LabelMemory")), before);
        QVERIFY(gTimeResults.curves[0].IsNull());
    }

    void polePlacementStoresTheControllerAndReportsIt() {
        TFormCalculs* form = forms.formCalculs;
        bool shown = false;
        test::WhenModal([&](QWidget* modal) {
            shown = modal == form;
            // The calculation is started from inside the modal window with the text its editor
            // already holds; the test types nothing.
            test::Find<QAction>(form, "DeterminerCRRfSSfparplacementdepoles1")->trigger();
            modal->close();
        });
        test::Find<QAction>(w, "Placementdepoles1")->trigger();
        QVERIFY(shown);
        QCOMPARE(form->windowTitle(), QStringLiteral("Placement de poles"));
        QCOMPARE(sink.infos,
                 std::vector<std::string>{"Placement de poles effectue, Fermer La fiche pour Retour A QOR"});
        QVERIFY(sink.errors.empty());
        // FindTransfer gives a position counted from 1 and 0 for an unknown name, so each of the
        // four has to be in the table.
        for (const char* name : {"R", "S", "G", "C"}) QVERIFY2(FindTransfer(name) > 0, name);
    }

    void polePlacementRefusalLeavesTheWindowUsable() {
        TFormCalculs* form = forms.formCalculs;
        // The form exists while hidden, so its text can be set before it is shown. A has degree 2
        // and B degree 3, which breaks the rule that B's degree may not exceed A's.
        test::Find<QPlainTextEdit>(form, "MemoPlacementDePoles")
            ->setPlainText(QStringLiteral("A=p*(p+2)\nB=18*p*p*p\nSF=p\nRF=1\nDBF=p"));
        bool stillVisible = false;
        test::WhenModal([&](QWidget* modal) {
            test::Find<QAction>(form, "DeterminerCRRfSSfparplacementdepoles1")->trigger();
            // Read before close(): a refusal must leave the window open so that the text can be
            // corrected.
            stillVisible = modal->isVisible();
            modal->close();
        });
        test::Find<QAction>(w, "Placementdepoles1")->trigger();
        QCOMPARE(sink.errors, std::vector<std::string>{"Le degre de B doit etre <= au degre de A"});
        QVERIFY(stillVisible);
        // Nothing was stored: the refusal comes before any controller reaches the table.
        QCOMPARE(FindTransfer("R"), 0);
        // The editors keep their text for the next showing.
        QVERIFY(test::Find<QPlainTextEdit>(form, "MemoPlacementDePoles")
                    ->toPlainText()
                    .contains(QStringLiteral("B=18*p*p*p")));
    }

    void analysisOfTheInspectorsTransferShowsItsMargins() {
        test::Find<QAction>(w, "Saisie")->trigger();
        test::Find<QAction>(w, "executeAction")->trigger();  // the default script: G, C and H
        // The transfer selected in the inspector is the one the analysis window should start with.
        test::Find<QComboBox>(w, "BoxTransfert")->setCurrentText(QStringLiteral("G"));
        QString prefilled, report, afterRefusal;
        test::WhenModal([&](QWidget* modal) {
            auto* form = qobject_cast<AnalysisDialog*>(modal);
            QVERIFY(form != nullptr);
            prefilled = test::Find<QLineEdit>(form, "formulaEdit")->text();
            // The formula may combine transfers from the table. With the default script C*G is
            // 10/(p^2+2p).
            test::Find<QLineEdit>(form, "formulaEdit")->setText(QStringLiteral("C*G"));
            QTest::mouseClick(test::Find<QPushButton>(form, "analyseButton"), Qt::LeftButton);
            report = test::Find<QPlainTextEdit>(form, "reportText")->toPlainText();
            // The open parenthesis makes this formula invalid. The first report has already been
            // copied, because the refused analysis empties the text.
            test::Find<QLineEdit>(form, "formulaEdit")->setText(QStringLiteral("C*(G"));
            QTest::mouseClick(test::Find<QPushButton>(form, "analyseButton"), Qt::LeftButton);
            afterRefusal = test::Find<QPlainTextEdit>(form, "reportText")->toPlainText();
            modal->close();
        });
        test::Find<QAction>(w, "analysisAction")->trigger();
        QCOMPARE(prefilled, QStringLiteral("G"));
        // 10/(p^2+2p): phase margin 34.93° at 2.863 rad/s.
        QVERIFY2(report.contains(QStringLiteral("34.93")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("2.863")), qPrintable(report));
        QCOMPARE(sink.errors.size(), std::size_t{1});
        // No earlier result stays on display beside a formula that was refused.
        QVERIFY(afterRefusal.isEmpty());
    }
};

// This file has its own main() from QTEST_MAIN, so it builds into a test program separate from the
// main window's.
QTEST_MAIN(PlotWindowTest)
#include "test_plot_window.moc"
