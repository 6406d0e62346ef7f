// The root locus window without its widgets: its fields, "Tracer" and its refusals, the read-out
// of the cursor along the branches in the plot window (a table of mouse positions), the gain a
// click fixes, "Valider K" and what it stores and computes, against values found independently.
#include <cmath>
#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "app/PlotPicture.h"
#include "app/PlotSession.h"
#include "app/RootLocusWindow.h"
#include "app/ToolPlot.h"
#include "core/Text.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "responses/LocusPlot.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::Cp;

// The loop of the course, its breakaway point and its critical gain (closed forms: N·D' - N'·D =
// 3p² + 14p + 10 has the root (-7 + sqrt(19))/3, and p³ + 7p² + 10p + K = 0 has the roots ±j·sqrt(10)
// for K = 7·10).
constexpr const char* CourseLoop = "1/(p*(p+2)*(p+5))";
const double Breakaway = (-7.0 + std::sqrt(19.0)) / 3.0;  // -0.880367
const double BreakawayGain = -Breakaway * (Breakaway + 2.0) * (Breakaway + 5.0);
constexpr double CriticalGain = 70.0;
const double CriticalPulsation = std::sqrt(10.0);

// The branch's point of imaginary part 3.7 beyond the crossing: the imaginary part of
// D + K·N at σ + jω vanishes for 3σ² + 14σ + 10 - ω² = 0, the real part then gives K.
const std::complex<double> Above{(-14.0 + std::sqrt(196.0 - 12.0 * (10.0 - 3.7 * 3.7))) / 6.0, 3.7};
const double AboveGain = -(std::pow(Above.real(), 3) - 3.0 * Above.real() * 3.7 * 3.7 +
                           7.0 * (Above.real() * Above.real() - 3.7 * 3.7) + 10.0 * Above.real());

// D(p) + K·N(p) of the course's loop.
std::complex<double> Characteristic(std::complex<double> p, double k) {
    return p * (p + 2.0) * (p + 5.0) + k;
}

// The number at the start of a text ("4.060673 rad/s" gives 4.060673), NaN when there is none.
double LeadingNumber(const std::string& text) {
    const std::size_t end = text.find_first_of(" j(");
    double value = std::nan("");
    if (!ReadReal(text.substr(0, end), value)) return std::nan("");
    return value;
}

// The poles a row of the read-out's table names: "a", "a ± bj", "± bj", a multiplicity after.
std::vector<std::complex<double>> RowPoles(const std::string& text) {
    const std::string pm = "\xB1 ";
    const std::size_t at = text.find(pm);
    if (at == std::string::npos) return {{LeadingNumber(text), 0.0}};
    const double re = at == 0 ? 0.0 : LeadingNumber(text);
    const double im = LeadingNumber(text.substr(at + pm.size()));
    return {{re, im}, {re, -im}};
}

class RootLocusWindowTest : public test::QorTest {
protected:
    void TearDown() override {
        EndToolPlot(plot);
        ResetPlotSettings();  // the views set the titles and the paint area of what they draw
        ResetTextSettings();
        ResetCompilationState();
        ResetPlotWindowState();
        test::QorTest::TearDown();
    }

    // The window's view shown in the plot window at its design size; its graph.
    GraphState Show(const ToolPlot& view) {
        BeginToolPlot(plot, view);
        EXPECT_TRUE(RenderPlotWindow(plot, PictureOptions{}));
        EXPECT_TRUE(gPlotWindow.firstGraph.has_value());
        return gPlotWindow.firstGraph.value_or(GraphState{});
    }
    static RootLocusWindow Drawn(const char* formula) {
        RootLocusWindow window;
        RootLocusFields fields = RootLocusWindow::InitialFields(formula);
        EXPECT_EQ(window.Draw(fields), "") << formula;
        return window;
    }
    static PixelPoint PixelOf(const GraphState& g, std::complex<double> z) {
        return LocusPlaneToPixel(LocusView{g, true}, z);
    }
    static std::complex<double> PlaneOf(const GraphState& g, PixelPoint p) {
        return LocusPixelToPlane(LocusView{g, true}, p.x, p.y);
    }

    PlotWindow plot;
};

TEST_F(RootLocusWindowTest, FieldsAndRefusals) {
    EXPECT_EQ(RootLocusWindow::InitialFields("").formulaText, CourseLoop);
    const RootLocusFields fields = RootLocusWindow::InitialFields("G");
    EXPECT_EQ(fields.formulaText, "G");
    EXPECT_FALSE(fields.negative);
    EXPECT_EQ(fields.gainText, "");
    EXPECT_EQ(fields.nameText, "K");

    ASSERT_EQ(ExecuteScript({"G=1/(p+1)", "R=1/(p+1)"}).failedLine, 0);
    gTable.Transfers[FindTransfer("R")].delay = 0.5;
    struct Case {
        const char* formula;
        const char* gain;
        const char* message;  // UTF-8
    };
    const Case cases[] = {
        {"1/(p+", "", "Mauvais Parenthesage"},
        {"R", "", "Lieu des racines impossible : la boucle a un retard, son lieu a une infinité de branches"},
        {"(p+1)*(p+2)/p", "", "Lieu des racines impossible : plus de zéros que de pôles"},
        {"G", "4,06", "Gain incorrect \"4,06\" : attendu un nombre (par exemple 4.06)"},
        {"G", "K", "Gain incorrect \"K\" : attendu un nombre (par exemple 4.06)"},
    };
    RootLocusWindow window = Drawn(CourseLoop);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        sink = test::CaptureSink{};
        RootLocusFields f = RootLocusWindow::InitialFields(c.formula);
        f.gainText = c.gain;
        EXPECT_EQ(window.Draw(f), Cp(c.message));
        EXPECT_EQ(sink.errors, std::vector<std::string>{Cp(c.message)});
        EXPECT_EQ(window.Figures().poles.size(), 3u);  // the course's locus still shown
    }
    // A gain typed before "Tracer" is fixed, its poles marked.
    RootLocusFields typed = RootLocusWindow::InitialFields(CourseLoop);
    typed.gainText = " 10 ";
    ASSERT_EQ(window.Draw(typed), "");
    EXPECT_EQ(window.FixedGain(), 10.0);
    EXPECT_EQ(window.GainReport().front(), Cp("Boucle fermée pour K = 10 :"));
}

// The cursor's read-out: near a branch the gain at its nearest point and every closed-loop pole
// at that gain, each a root of D + K·N and marked; elsewhere what to do.
TEST_F(RootLocusWindowTest, ReadOutAlongTheBranches) {
    const RootLocusWindow window = Drawn(CourseLoop);
    const GraphState g = Show(window.Plot());
    EXPECT_EQ(plot.ToolText().lines.front().rfind("Approchez le curseur d'une branche", 0), 0u);
    struct Case {
        const char* what;
        std::complex<double> at;  // plane point
        int dy;                   // pixels below it
        bool onBranch;
        double gain;             // NaN: K = -D(x)/N(x) at the cursor's real part x (a point of the real axis)
        double tolerance;        // for a point of the real axis, in pixels along it
        const char* closedLoop;  // UTF-8; nullptr: not checked
    };
    const double axis = std::nan("");
    const Case cases[] = {
        {"breakaway point", {Breakaway, 0.0}, 0, true, BreakawayGain, 2e-3, "Boucle fermée : stable"},
        {"crossing", {0.0, CriticalPulsation}, 0, true, CriticalGain, 1.5, nullptr},
        {"crossing below", {0.0, -CriticalPulsation}, 0, true, CriticalGain, 1.5, nullptr},
        {"above the crossing", Above, 0, true, AboveGain, 2.0,
         "Boucle fermée : instable (2 pôles instables)"},
        {"real axis between -2 and 0", {-1.5, 0.0}, 0, true, axis, 0.05, "Boucle fermée : stable"},
        {"5 pixels above it", {-1.5, 0.0}, -5, true, axis, 0.05, nullptr},
        {"11 pixels below it", {-1.5, 0.0}, 11, true, axis, 0.05, nullptr},
        {"real axis left of -5", {-7.0, 0.0}, 0, true, axis, 0.05, nullptr},
        {"20 pixels off the axis", {-3.5, 0.0}, 20, false, 0.0, 0.0, nullptr},
        {"between -5 and -2, off every branch", {-3.5, 0.0}, 0, false, 0.0, 0.0, nullptr},
        {"far right", {4.0, 3.0}, 0, false, 0.0, 0.0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PixelPoint p = PixelOf(g, c.at);
        p.y += c.dy;
        plot.PaintBox1MouseMove(false, p.x, p.y);
        const ToolReading& r = plot.ToolText();
        if (!c.onBranch) {
            EXPECT_EQ(r.lines.front().rfind("Approchez le curseur d'une branche", 0), 0u) << r.lines.front();
            EXPECT_TRUE(r.rows.empty());
            EXPECT_TRUE(r.marks.empty());
            continue;
        }
        ASSERT_GE(r.lines.size(), 2u);
        ASSERT_EQ(r.lines[0].rfind("K = ", 0), 0u) << r.lines[0];
        const double k = LeadingNumber(r.lines[0].substr(4));
        // On the real axis, the gain of the cursor's abscissa x to a fraction of a pixel (the
        // slope of K = -D/N there times that fraction).
        const double x = PlaneOf(g, p).real();
        const double slope = std::fabs(3.0 * x * x + 14.0 * x + 10.0);
        const double expected = std::isnan(c.gain) ? -x * (x + 2.0) * (x + 5.0) : c.gain;
        EXPECT_NEAR(k, expected, std::isnan(c.gain) ? slope * c.tolerance / g.xScale : c.tolerance);
        if (c.closedLoop != nullptr) {
            EXPECT_EQ(r.lines[2], Cp(c.closedLoop));
        }
        EXPECT_EQ(r.columns, (std::vector<std::string>{Cp("Pôle"), "zeta", "wn (rad/s)"}));
        // Every pole listed is a root of D + K·N at the gain shown (7 digits each), three in all.
        int poles = 0;
        for (const std::vector<std::string>& row : r.rows) {
            for (const std::complex<double> z : RowPoles(row[0])) {
                ++poles;
                EXPECT_LT(std::abs(Characteristic(z, k)), 2e-5 * (1.0 + k)) << row[0];
                const double wn = LeadingNumber(row[2]);
                EXPECT_NEAR(wn, std::abs(z), 1e-6 * (1.0 + std::abs(z))) << row[0];
                if (std::abs(z) > 0.0) {
                    EXPECT_NEAR(LeadingNumber(row[1]), -z.real() / std::abs(z), 1e-6);
                }
            }
        }
        EXPECT_EQ(poles, 3);
        EXPECT_EQ(r.marks.size(), 3u);  // every pole is inside the default view
        EXPECT_EQ(plot.ValeurX().rfind("X=", 0), 0u);
    }
    // Outside the frame: the X/Y read-out says nothing, the tool's says what to do.
    plot.PaintBox1MouseMove(false, 1, 1);
    EXPECT_EQ(plot.ValeurX(), "X=?");
    EXPECT_TRUE(plot.ToolText().marks.empty());
}

// The marks of a reading are drawn with the cross-hair and go with it.
TEST_F(RootLocusWindowTest, MarksComeAndGoWithTheCursor) {
    const RootLocusWindow window = Drawn(CourseLoop);
    const GraphState g = Show(window.Plot());
    const std::vector<std::uint32_t> clean = plot.PaintBox1().Pixels();
    const PixelPoint p = PixelOf(g, {-1.5, 0.0});
    plot.PaintBox1MouseMove(false, p.x, p.y);
    const ToolReading r = plot.ToolText();
    ASSERT_EQ(r.marks.size(), 3u);
    for (const PixelPoint& m : r.marks) {
        // The square's corner, in the complement of what was there.
        const std::size_t corner = static_cast<std::size_t>((m.y - 5) * plot.PaintBox1().Width() + m.x - 5);
        EXPECT_EQ(plot.PaintBox1().Pixels()[corner], clean[corner] ^ 0xFFFFFFu);
    }
    plot.PaintBox1MouseMove(false, 1, 1);
    EXPECT_TRUE(plot.PaintBox1().Pixels() == clean);
}

// A click near a branch fixes the gain there and marks its poles; off a branch it does nothing,
// and neither is a zoom, which a drag still is.
TEST_F(RootLocusWindowTest, ClickFixesTheGain) {
    RootLocusWindow window = Drawn(CourseLoop);
    const GraphState g = Show(window.Plot());
    const PixelPoint off = PixelOf(g, {-3.5, 2.5});
    plot.PaintBox1MouseDown(MouseButton::Left, off.x, off.y);
    plot.PaintBox1MouseUp(MouseButton::Left, off.x + 1, off.y);
    EXPECT_FALSE(window.FixedGain().has_value());
    EXPECT_FALSE(plot.Zoomed());

    // Pressed at the crossing, released two pixels lower: the gain read where it was released.
    const PixelPoint on = PixelOf(g, {0.0, CriticalPulsation});
    plot.PaintBox1MouseMove(false, on.x, on.y + 2);
    const std::string shown = plot.ToolText().lines.front();
    plot.PaintBox1MouseDown(MouseButton::Left, on.x, on.y);
    plot.PaintBox1MouseUp(MouseButton::Left, on.x, on.y + 2);
    EXPECT_FALSE(plot.Zoomed());
    ASSERT_TRUE(window.FixedGain().has_value());
    EXPECT_EQ("K = " + FormatRealDigits(7, *window.FixedGain()), shown);
    EXPECT_NEAR(*window.FixedGain(), CriticalGain, 5.0);
    // The poles of that gain drawn as filled squares (one on each side of the real axis, one at
    // about -7), and the gain in the legend.
    for (const std::complex<double> z : {std::complex<double>{-7.0, 0.0}, {0.0, CriticalPulsation}}) {
        const PixelPoint q = PixelOf(g, z);
        int marked = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                marked += plot.PaintBox1().Pixel(q.x + dx, q.y + dy) == ColorBlue;
        EXPECT_GE(marked, 30) << z.real() << " " << z.imag();
    }
    // Away from the branches the read-out holds the fixed gain and its poles.
    plot.PaintBox1MouseMove(false, off.x, off.y);
    EXPECT_EQ(plot.ToolText().lines.front().rfind(Cp("Gain fixé : K = "), 0), 0u);
    EXPECT_EQ(plot.ToolText().rows.size(), 2u);  // -7.000... and the pair
    const std::vector<std::string> report = window.GainReport();
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.front().rfind(Cp("Boucle fermée pour K = "), 0), 0u);

    // A release within 3 pixels of the press is a click; 4 pixels away, a drag, which zooms.
    plot.PaintBox1MouseDown(MouseButton::Left, off.x, off.y);
    plot.PaintBox1MouseUp(MouseButton::Left, off.x + 3, off.y - 3);
    EXPECT_FALSE(plot.Zoomed());
    plot.PaintBox1MouseDown(MouseButton::Left, off.x, off.y);
    plot.PaintBox1MouseMove(true, off.x + 4, off.y);
    plot.PaintBox1MouseUp(MouseButton::Left, off.x + 4, off.y);
    EXPECT_TRUE(plot.Zoomed());
}

// K < 0: the branch from the pole at 0 along the positive real axis, where K = -D/N < 0 and a pole
// is unstable; "Valider K" keeps the negative gain.
TEST_F(RootLocusWindowTest, NegativeGains) {
    RootLocusWindow window;
    RootLocusFields fields = RootLocusWindow::InitialFields(CourseLoop);
    fields.negative = true;
    ASSERT_EQ(window.Draw(fields), "");
    const GraphState g = Show(window.Plot());
    const PixelPoint p = PixelOf(g, {1.0, 0.0});
    plot.PaintBox1MouseMove(false, p.x, p.y);
    const ToolReading& r = plot.ToolText();
    ASSERT_EQ(r.lines[0].rfind("K = ", 0), 0u);
    const double x = PlaneOf(g, p).real();
    EXPECT_NEAR(LeadingNumber(r.lines[0].substr(4)), -x * (x + 2.0) * (x + 5.0),
                0.05 * std::fabs(3.0 * x * x + 14.0 * x + 10.0) / g.xScale);
    EXPECT_EQ(r.lines[2], Cp("Boucle fermée : instable (1 pôle instable)"));
    fields.gainText = "-18";
    ASSERT_EQ(window.KeepGain(fields), "");
    EXPECT_EQ(gTable.Transfers[FindTransfer("K")].numerator.coeff[0], -18.0);
    EXPECT_TRUE(window.HasKeptStep());  // a diverging response, drawn all the same
}

// In z: the crossing of the unit circle at its critical gain, the poles of the table on the
// circle there, with the pulsation of ln(z)/T.
TEST_F(RootLocusWindowTest, DiscreteReadOut) {
    // z² - 1.5z + 0.5 + 0.5K = 0: |z|² = 0.5 + 0.5K is 1 for K = 1, at z = 0.75 ± j·sqrt(7)/4.
    const RootLocusWindow window = Drawn("0.5/((Z-1)*(Z-0.5))");
    const GraphState g = Show(window.Plot());
    const std::complex<double> crossing{0.75, std::sqrt(7.0) / 4.0};
    const PixelPoint p = PixelOf(g, crossing);
    plot.PaintBox1MouseMove(false, p.x, p.y);
    const ToolReading& r = plot.ToolText();
    ASSERT_EQ(r.lines[0].rfind("K = ", 0), 0u);
    const double k = LeadingNumber(r.lines[0].substr(4));
    EXPECT_NEAR(k, 1.0, 0.02);
    ASSERT_EQ(r.rows.size(), 1u);  // the pair
    const std::vector<std::complex<double>> z = RowPoles(r.rows[0][0]);
    EXPECT_NEAR(std::norm(z[0]), 0.5 + 0.5 * k, 1e-6);
    EXPECT_NEAR(LeadingNumber(r.rows[0][2]), std::abs(std::log(z[0])), 1e-6);  // T = 1 s
}

TEST_F(RootLocusWindowTest, PoleRows) {
    const auto pole = [](std::complex<double> z, int m, std::optional<double> zeta,
                         std::optional<double> wn) {
        AnalysedRoot r;
        r.value = z;
        r.multiplicity = m;
        r.damping = zeta;
        r.naturalPulsation = wn;
        return r;
    };
    const std::vector<std::vector<std::string>> rows = LocusPoleRows({
        pole({-0.5, -3.0}, 1, 0.16, 3.04),
        pole({-1.0, 0.0}, 2, 1.0, 1.0),
        pole({0.0, 2.0}, 1, 0.0, 2.0),
        pole({-0.5, 3.0}, 1, 0.16, 3.04),
        pole({0.0, -2.0}, 1, 0.0, 2.0),
        pole({0.0, 0.0}, 1, std::nullopt, std::nullopt),
    });
    const std::vector<std::vector<std::string>> expected = {
        {"-1 (double)", "1", "1"},
        {"\xB1 2j", "0", "2"},
        {"-0.5 \xB1 3j", "0.16", "3.04"},
        {"0", "-", "infini"},
    };
    EXPECT_EQ(rows, expected);
}

// "Valider K": the question before replacing another transfer, the constant stored, the closed
// loop's poles at the breakaway and critical gains, and the margins of K·L.
TEST_F(RootLocusWindowTest, KeepGainStoresItAndAnalysesTheClosedLoop) {
    RootLocusWindow window = Drawn(CourseLoop);
    RootLocusFields fields = RootLocusWindow::InitialFields(CourseLoop);
    fields.gainText = "4.060673";
    fields.nameText = " k ";
    EXPECT_EQ(window.KeepGainQuestion(fields), "");  // no K yet
    ASSERT_EQ(window.KeepGain(fields), "");
    EXPECT_TRUE(sink.errors.empty());
    EXPECT_EQ(fields.nameText, "K");
    const int slot = FindTransfer("K");
    ASSERT_GT(slot, 0);
    const Transfer& k = gTable.Transfers[slot];
    EXPECT_EQ(k.numerator.degree, 0);
    EXPECT_EQ(k.numerator.coeff[0], 4.060673);
    EXPECT_EQ(k.denominator.coeff[0], 1.0);
    EXPECT_EQ(gTable.Kinds[slot].kind, ContinuousKind);
    EXPECT_EQ(window.FixedGain(), 4.060673);
    EXPECT_EQ(window.KeepGainQuestion(fields), "");  // the same constant: nothing to ask

    // The double pole at the breakaway point (split by the gain's last digit), and -7 - 2·that.
    const LocusStep* step = window.KeptStep();
    ASSERT_NE(step, nullptr);
    int near = 0;
    for (const AnalysedRoot& p : step->at.poles) {
        if (std::abs(p.value - Breakaway) < 1e-3) near += p.multiplicity;
        if (std::abs(p.value.real() - (-7.0 - 2.0 * Breakaway)) < 1e-5) {
            EXPECT_EQ(p.value.imag(), 0.0);
        }
    }
    EXPECT_EQ(near, 2);
    // The gain margin of K·L is that of L at its critical gain: 20·log10(70 / K) dB at sqrt(10).
    const std::vector<std::string> report = window.KeptReport();
    EXPECT_EQ(report.front(), Cp("K = 4.060673 rangé dans la table sous le nom K"));
    bool margin = false;
    for (const std::string& line : report) {
        const std::string title = "Marge de gain : ";
        if (line.rfind(title, 0) != 0) continue;
        margin = true;
        EXPECT_NEAR(LeadingNumber(line.substr(title.size())), 20.0 * std::log10(CriticalGain / 4.060673),
                    1e-5);
        const std::size_t w = line.find("w = ");
        ASSERT_NE(w, std::string::npos);
        EXPECT_NEAR(LeadingNumber(line.substr(w + 4)), CriticalPulsation, 1e-6);
    }
    EXPECT_TRUE(margin);

    // Another gain under the same name asks first; K = 70 puts a pair on the imaginary axis.
    fields.gainText = "70";
    EXPECT_EQ(window.KeepGainQuestion(fields),
              Cp("Le transfert K existe déjà : le remplacer par la constante 70 ?"));
    ASSERT_EQ(window.KeepGain(fields), "");
    EXPECT_EQ(gTable.Transfers[slot].numerator.coeff[0], 70.0);
    EXPECT_EQ(gTable.Count, 1);
    int onAxis = 0;
    for (const AnalysedRoot& p : window.KeptStep()->at.poles) {
        if (std::fabs(p.value.real()) < 1e-9 &&
            std::fabs(std::fabs(p.value.imag()) - CriticalPulsation) < 1e-9)
            ++onAxis;
    }
    EXPECT_EQ(onAxis, 2);
}

TEST_F(RootLocusWindowTest, KeepGainRefusalsLeaveTheTable) {
    RootLocusWindow none;
    RootLocusFields fields = RootLocusWindow::InitialFields(CourseLoop);
    fields.gainText = "2";
    EXPECT_EQ(none.KeepGain(fields), "Tracez d'abord le lieu des racines");

    ASSERT_EQ(ExecuteScript({"G=1/p"}).failedLine, 0);
    RootLocusWindow window = Drawn(CourseLoop);
    struct Case {
        const char* gain;
        const char* name;
        const char* message;  // UTF-8
    };
    const Case cases[] = {
        {"deux", "K", "Gain incorrect \"deux\" : attendu un nombre (par exemple 4.06)"},
        {"", "K", "Gain incorrect \"\" : attendu un nombre (par exemple 4.06)"},
        {"2", "", "Nom du gain vide"},
        {"2", "p", "Nom du gain : Nom réservé : P"},
        {"2", "2K", "Nom du gain : Destination incorrecte : 2K"},
        {"2", "K=3", "Nom du gain : Destination incorrecte : K=3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        sink = test::CaptureSink{};
        fields.gainText = c.gain;
        fields.nameText = c.name;
        EXPECT_EQ(window.KeepGain(fields), Cp(c.message));
        EXPECT_EQ(sink.errors, std::vector<std::string>{Cp(c.message)});
        EXPECT_EQ(gTable.Count, 1);
        EXPECT_FALSE(window.HasKeptGain());
    }
}

// The step response of the closed loop at the kept gain, against closed forms: K = 5 on
// 1/(p(p+2)) gives 5/(p² + 2p + 5), y = 1 - e^-t·(cos 2t + sin(2t)/2); K = 0.5 on
// 0.5/((z-1)(z-0.5)) gives 0.25/(z² - 1.5z + 0.75), y(k) = 1.5y(k-1) - 0.75y(k-2) + 0.25.
TEST_F(RootLocusWindowTest, StepOfTheClosedLoop) {
    {
        RootLocusWindow window = Drawn("1/(p*(p+2))");
        RootLocusFields fields = RootLocusWindow::InitialFields("");
        fields.gainText = "5";
        ASSERT_EQ(window.KeepGain(fields), "");
        ASSERT_TRUE(window.HasKeptStep());
        const LocusStep& s = *window.KeptStep();
        ASSERT_GE(s.t.size(), 501u);
        EXPECT_NEAR(s.horizon, 6.0, 1e-12);  // 6 / the decay rate 1
        for (std::size_t i = 0; i < s.t.size(); ++i) {
            const double t = s.t[i];
            EXPECT_NEAR(s.y[i], 1.0 - std::exp(-t) * (std::cos(2.0 * t) + 0.5 * std::sin(2.0 * t)), 1e-10)
                << t;
        }
        ASSERT_TRUE(s.at.step.overshootPercent.has_value());
        EXPECT_NEAR(*s.at.step.overshootPercent, 100.0 * std::exp(-std::acos(-1.0) / 2.0), 1e-6);
        const GraphState g = Show(window.StepPlot());
        EXPECT_EQ(PlotWindowTitle(plot), Cp("Boucle fermée pour K = 5 : réponse indicielle"));
        EXPECT_EQ(plot.ToolPictureName(), "Boucle fermee.png");
        // Beside the response: its margins, the closed loop's stability and the step figures.
        const std::vector<std::string> summary = window.KeptSummary();
        EXPECT_EQ(plot.ToolText().lines, summary);
        ASSERT_GE(summary.size(), 6u);
        EXPECT_EQ(summary[1], "Boucle ouverte K.L :");
        EXPECT_EQ(summary[2].rfind("  Marge de gain : infini", 0), 0u);  // a second-order loop
        EXPECT_EQ(summary[5], Cp("Boucle fermée : stable"));
        EXPECT_NEAR(g.xMax, 6.0, 1.0);
        EndToolPlot(plot);
    }
    RootLocusWindow window = Drawn("0.5/((Z-1)*(Z-0.5))");
    RootLocusFields fields = RootLocusWindow::InitialFields("");
    fields.gainText = "0.5";
    ASSERT_EQ(window.KeepGain(fields), "");
    const LocusStep& s = *window.KeptStep();
    std::vector<double> y{0.0, 0.0};
    for (std::size_t k = 2; k < s.y.size(); ++k) y.push_back(1.5 * y[k - 1] - 0.75 * y[k - 2] + 0.25);
    ASSERT_GE(s.y.size(), 20u);
    for (std::size_t k = 0; k < s.y.size(); ++k) {
        EXPECT_NEAR(s.y[k], y[k], 1e-12) << k;
        EXPECT_EQ(s.t[k], static_cast<double>(k));
    }
}

}  // namespace
}  // namespace qor
