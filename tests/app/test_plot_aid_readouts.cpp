// The plot window's third read-out, of the aids under the cursor: the closed loop at the point of
// the curve nearest the cursor on the Black–Nichols chart, the nearest root on the pole-zero map.
#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "app/FrequencyPanel.h"
#include "app/PlotPicture.h"
#include "app/PlotSession.h"
#include "core/Text.h"
#include "responses/ResponseBuffers.h"
#include "tests/responses/PlotResponsesTest.h"

namespace qor {
namespace {

constexpr double Pi = std::numbers::pi;

class AidReadoutTest : public test::PlotResponsesTest {
protected:
    void TearDown() override {
        EndPlotWindow();
        PlotResponsesTest::TearDown();
    }
    // The command, then the window shown at its design size as the main window shows it.
    void Show(std::vector<std::string> lines, int type, FrequencyAidFlags aids, const char* points = "250") {
        FrequencyRequest request;
        request.lines = std::move(lines);
        request.typeIndex = type;
        request.pointsText = points;
        request.aids = aids;
        const FrequencyOutcome outcome = OkFreqClick(request);
        ASSERT_EQ(outcome.message, "");
        BeginPlotWindow(outcome);
        InstallPlotRepaints(window);
        window.SetClientArea(0, 0, PlotWindowClientWidth, PlotWindowClientHeight);
        ASSERT_FALSE(window.FormShow());
        ASSERT_TRUE(gPlotWindow.firstGraph.has_value());
    }
    PixelPoint PixelOf(double x, double y) {
        RestoreGraphState(*gPlotWindow.firstGraph);
        return DataToPixel(x, y);
    }
    PlotWindow window;
};

TEST_F(AidReadoutTest, ClosedLoopFollowsTheCursorOnTheBlackChart) {
    // 20 points of 10/(p(p + 2)(p + 5)): far enough apart for the cursor to sit on one.
    Show({"10/(p*(p+2)*(p+5))"}, BlackItem, FrequencyAidFlags{.nichols = true}, "20");
    for (const int k : {2, 7, 9, 11, 14, 17}) {
        const double w = gFrequencyResults.pulsations[k];
        const std::complex<double> p{0.0, w};
        const std::complex<double> l = 10.0 / (p * (p + 2.0) * (p + 5.0));
        const double phase = -90.0 - (std::atan(w / 2.0) + std::atan(w / 5.0)) * 180.0 / Pi;
        const PixelPoint at = PixelOf(phase, 20.0 * std::log10(std::abs(l)));
        window.PaintBox1MouseMove(false, at.x, at.y);
        const std::complex<double> t = l / (1.0 + l);
        EXPECT_EQ(window.AidReadout(), "BF : M = " + FormatRealDigits(4, 20.0 * std::log10(std::abs(t))) +
                                           " dB, \u03C6 = " + FormatRealDigits(4, std::arg(t) * 180.0 / Pi) +
                                           "\u00B0")
            << "point " << k << " at " << w << " rad/s";
    }
    // Off every graph, nothing; a Black plot without the chart has no such read-out.
    window.PaintBox1MouseMove(false, 1, 1);
    EXPECT_EQ(window.AidReadout(), "");
    EXPECT_EQ(window.ValeurX(), "X=?");
    EndPlotWindow();
    Show({"10/(p*(p+2)*(p+5))"}, BlackItem, FrequencyAidFlags{.margins = true}, "20");
    const GraphState g = *gPlotWindow.firstGraph;
    window.PaintBox1MouseMove(false, (g.left + g.right) / 2, (g.top + g.bottom) / 2);
    EXPECT_EQ(window.AidReadout(), "");
}

TEST_F(AidReadoutTest, PoleZeroReadOutNamesTheNearestRoot) {
    Show({"(p+3)/((p+1)*(p*p+2*p+5))", "4/(p+4)"}, PoleZeroItem, {});
    struct Case {
        double x;
        double y;
        const char* text;
    };
    const Case cases[] = {
        {-3.1, 0.1, "Z\u00E9ro -3 : \u03B6 = 1, \u03C9n = 3 rad/s (C1)"},
        {-1.0, 1.7, "P\u00F4le -1 + 2j : \u03B6 = 0.4472, \u03C9n = 2.236 rad/s (C1)"},
        {-0.8, -2.4, "P\u00F4le -1 - 2j : \u03B6 = 0.4472, \u03C9n = 2.236 rad/s (C1)"},
        {-1.2, 0.3, "P\u00F4le -1 : \u03B6 = 1, \u03C9n = 1 rad/s (C1)"},
        {-3.8, -0.2, "P\u00F4le -4 : \u03B6 = 1, \u03C9n = 4 rad/s (C2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PixelPoint at = PixelOf(c.x, c.y);
        window.PaintBox1MouseMove(false, at.x, at.y);
        EXPECT_EQ(window.AidReadout(), c.text);
    }
}

}  // namespace
}  // namespace qor
