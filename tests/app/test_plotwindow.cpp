// Plot window logic driven by synthetic mouse events over a two-graph (Bode-like) repaint.
#include <cmath>
#include <vector>

#include "core/Text.h"
#include "app/PlotWindow.h"
#include "tests/plot/PlotTestSupport.h"

namespace qor {
namespace {

// Magnitude in the lower band, phase in the upper band, X = ln w with labels in w, as the
// frequency repaint draws them; honours the zoom request like it.
struct FakeBode {
    // Abscissas are ln w, so one decade is ln 10 wide. The three vectors run in parallel, one
    // entry per point.
    std::vector<double> lnw;
    std::vector<double> gain;
    std::vector<double> phase;
    // Counts the repaints, so a test can tell whether an event painted.
    int calls = 0;
    // The zoom request as it stood at the last repaint.
    ZoomRequest seen{};

    // Fifty points evenly spaced in ln w: i = 0 gives w = 0.01 and i = 49 gives 0.01 * 1e4 = 100.
    // The curves are those of 1/(1 + jw), about 0 to -40 dB and 0 to -90 degrees.
    FakeBode() {
        for (int i = 0; i < 50; ++i) {
            const double w = std::exp(std::log(0.01) + i * std::log(1e4) / 49);
            lnw.push_back(std::log(w));
            gain.push_back(-20 * std::log10(std::sqrt(1 + w * w)));
            phase.push_back(-std::atan(w) * 180 / M_PI);
        }
    }

    // Draws the magnitude and then the phase, saving the graph state straight after each drawing
    // because it describes the plot drawn last. The window's mouse handling relies on the two
    // states stored at the end.
    void Paint(Canvas& surface) {
        ++calls;
        const ZoomRequest& zoom = gPlotWindow.zoomRequest;
        seen = zoom;
        // The area's bounds are inclusive, hence the - 1.
        gText.PaintArea = PaintRect{0, 0, surface.Width() - 1, surface.Height() - 1};
        double x0 = lnw.front(), x1 = lnw.back();
        double g0 = -40, g1 = 0, p0 = -90, p1 = 0;
        // A zoom changes the X range of both graphs but the Y range only of the one it was dragged
        // in, so the two stay aligned in frequency.
        if (zoom.zoomed) {
            x0 = zoom.xLow;
            x1 = zoom.xHigh;
            if (zoom.subPlot == 1) {
                g0 = zoom.yLow;
                g1 = zoom.yHigh;
            } else {
                p0 = zoom.yLow;
                p1 = zoom.yHigh;
            }
        }
        const int n = static_cast<int>(lnw.size());
        gPlot.fillBackground = true;
        // The bands are fractions of the height measured from the bottom. On a 310-pixel surface,
        // 0.05 to 0.45 gives rows 294 up to 170, and the phase's 0.55 to 0.95 gives 139 up to 15.
        PlotRequest request{.xMin = x0,
                            .xMax = x1,
                            .yMin = g0,
                            .yMax = g1,
                            .relBottom = 0.05,
                            .relTop = 0.45,
                            .last = n,
                            .yGrid = 1,
                            .xStep = std::log(10.0),
                            .yStep = 10,
                            .xKind = AxisExp,
                            .yKind = 51};
        NewDessine(surface, request, lnw.data(), gain.data(), TypeReal64);
        GraphState magnitude;
        SaveGraphState(magnitude);
        // Only the Y range and the band change; the rest of the request serves both graphs.
        request.yMin = p0;
        request.yMax = p1;
        request.relBottom = 0.55;
        request.relTop = 0.95;
        NewDessine(surface, request, lnw.data(), phase.data(), TypeReal64);
        GraphState phaseGraph;
        SaveGraphState(phaseGraph);
        gPlot.fillBackground = false;
        // The first graph is sub-plot 1 of a zoom request and the second is sub-plot 2, which is
        // how the range selection above reads them.
        gPlotWindow.firstGraph = magnitude;
        gPlotWindow.secondGraph = phaseGraph;
    }
};

class PlotWindowTest : public test::PlotTest {
protected:
    // The plot mode, the content and the repaint must be in place before FormShow, which decides
    // from them whether to close and what to paint.
    void SetUp() override {
        PlotTest::SetUp();
        gPlotWindow.PlotMode = ShownPlot::Frequency;
        gPlotWindow.contentIndicator = PlotContent::TwoGraphs;
        gPlotWindow.yScaleItemEnabled = false;
        window.SetRepaint(ShownPlot::Frequency, [this](Canvas& c) { bode.Paint(c); });
        ASSERT_FALSE(window.FormShow());
        // The picture without cross-hair or rectangle, the reference for checking that both are
        // erased.
        clean = window.PaintBox1().Pixels();
    }
    void TearDown() override {
        ResetTextSettings();  // the window's repaints set the paint area
        PlotTest::TearDown();
    }
    // Rectangles on the 525 x 310 paint box: magnitude x 52..472, y 170..294; phase y 15..139.
    const GraphState& Magnitude() const { return *gPlotWindow.firstGraph; }
    const GraphState& Phase() const { return *gPlotWindow.secondGraph; }
    Rgb At(int x, int y) const { return window.PaintBox1().Pixel(x, y); }
    // Flips the 24 colour bits; the mask keeps the top byte at 0, so white 0xFFFFFF becomes 0.
    static Rgb Inverse(Rgb c) { return Rgb{~c.value & 0xFFFFFF}; }
    // Reads the reference picture, stored row by row. The width of 525 is fixed, so this is valid
    // only at the design size: (262, 232) is element 232 * 525 + 262 = 122062.
    Rgb Clean(int x, int y) const {
        return Rgb{clean[static_cast<std::size_t>(y) * 525 + static_cast<std::size_t>(x)]};
    }
    // Plays a whole drag as a mouse would: a move that brings the cursor over the graph, the
    // press, two moves with the button down, then the release. The request is returned by value,
    // so later events don't change it.
    ZoomRequest Drag(int fromX, int fromY, int toX, int toY) {
        window.PaintBox1MouseMove(false, fromX, fromY);
        window.PaintBox1MouseDown(MouseButton::Left, fromX, fromY);
        window.PaintBox1MouseMove(true, (fromX + toX) / 2, (fromY + toY) / 2);
        window.PaintBox1MouseMove(true, toX, toY);
        window.PaintBox1MouseUp(MouseButton::Left, toX, toY);
        return gPlotWindow.zoomRequest;
    }

    // Declared before the window, whose repaint refers to it: members are destroyed in reverse
    // order, so it outlives the window.
    FakeBode bode;
    PlotWindow window;
    std::vector<std::uint32_t> clean;
};

TEST_F(PlotWindowTest, ShowingPlacesThePaintBoxAndPaints) {
    // The place is a share of the 536 x 348 client area, rounded: 1 % and 10 % for the corner, 98
    // % and 89 % for the size.
    EXPECT_EQ(window.PaintBox1Place(), (ControlPlace{5, 35, 525, 310}));
    EXPECT_EQ(window.PaintBox1().Width(), 525);
    EXPECT_EQ(window.PaintBox1().Height(), 310);
    EXPECT_TRUE(window.PaintBox1Visible());
    EXPECT_FALSE(window.PopupItemEnabled(2));
    EXPECT_TRUE(window.PopupItemEnabled(3));
    // Showing the window paints exactly once; later tests count from this 1.
    EXPECT_EQ(bode.calls, 1);
    // The sides lie at 0.1 and 0.9 of the last column, 524: 52.4 rounds to 52 and 471.6 to 472.
    EXPECT_EQ(Magnitude().left, 52);
    EXPECT_EQ(Magnitude().right, 472);
    EXPECT_EQ(Magnitude().top, 170);
    EXPECT_EQ(Magnitude().bottom, 294);
    EXPECT_EQ(Phase().top, 15);
    EXPECT_EQ(Phase().bottom, 139);
    EXPECT_EQ(window.ValeurX(), "X=?");
    EXPECT_EQ(window.ValeurY(), "Y=?");
}

// Each showing starts from "X=?" and "Y=?", not from the last plot's read-out.
TEST_F(PlotWindowTest, EveryShowingResetsTheReadOut) {
    window.PaintBox1MouseMove(false, 262, 232);
    ASSERT_EQ(window.ValeurX(), "X=1");
    // The same window is shown again, without being closed in between.
    ASSERT_FALSE(window.FormShow());
    EXPECT_EQ(window.ValeurX(), "X=?");
    EXPECT_EQ(window.ValeurY(), "Y=?");
}

// The read-out has a strip of its own: at the design size the paint box is where it was; in a
// low window it starts under the strip instead of under the labels, and keeps its bottom.
TEST_F(PlotWindowTest, PaintBoxStaysUnderTheReadOutStrip) {
    const ReadoutPlaces r = PlaceReadout(100, 16);
    EXPECT_EQ(r.valeurX, (ControlPlace{38, 6, 100, 16}));
    EXPECT_EQ(r.valeurY, (ControlPlace{38 + 100 + 8, 6, 100, 16}));
    EXPECT_EQ(r.stripHeight, 24);
    window.SetReadoutHeight(r.stripHeight);
    window.Resize(PlotWindowClientWidth, PlotWindowClientHeight);
    EXPECT_EQ(window.PaintBox1Place(), (ControlPlace{5, 35, 525, 310}));
    EXPECT_EQ(window.PaintBox1().Pixels(), clean);  // the same picture, pixel for pixel
    window.Resize(400, 160);                        // 10 % of 160 is 16, within the 24 of the strip
    // The bottom stays where 10 % and 89 % of 160 put it, 16 + 142 = 158. Starting at 24 instead
    // of 16 therefore leaves 134 rows.
    EXPECT_EQ(window.PaintBox1Place(), (ControlPlace{4, 24, 392, 16 + 142 - 24}));
    EXPECT_EQ(window.PaintBox1().Height(), 134);
    EXPECT_GE(window.PaintBox1Place().top, r.valeurY.top + r.valeurY.height);
}

TEST_F(PlotWindowTest, NothingToShowClosesAndKeepsThePlace) {
    gPlotWindow.contentIndicator = PlotContent::Nothing;
    PlotWindow fresh;
    int calls = 0;
    fresh.SetRepaint(ShownPlot::Frequency, [&](Canvas&) { ++calls; });
    // A return of true tells the caller to close the window.
    EXPECT_TRUE(fresh.FormShow());
    fresh.ResizeChart();
    // Neither FormShow nor ResizeChart moved the paint box: this is the place a new window starts
    // with.
    EXPECT_EQ(fresh.PaintBox1Place(), (ControlPlace{82, 11, 244, 206}));
    EXPECT_EQ(calls, 0);
}

TEST_F(PlotWindowTest, PaintRunsTheRepaintOfThePlotMode) {
    int time = 0;
    // Repaints are held per plot mode, so adding this one leaves the frequency repaint installed.
    window.SetRepaint(ShownPlot::Time, [&](Canvas&) { ++time; });
    gPlotWindow.PlotMode = ShownPlot::Time;
    window.PaintBox1Paint();
    EXPECT_EQ(time, 1);
    gPlotWindow.PlotMode = ShownPlot::None;
    window.PaintBox1Paint();
    EXPECT_EQ(time, 1);
    // The only frequency repaint is still the one from SetUp.
    EXPECT_EQ(bode.calls, 1);
    EXPECT_TRUE(test::InkedPixels(window.PaintBox1()).empty());  // erased, nothing drawn
}

TEST_F(PlotWindowTest, ReadOutShowsThePulsationAndTheMagnitude) {
    window.PaintBox1MouseMove(false, 262, 232);
    EXPECT_EQ(window.CurrentGraph(), 1);
    EXPECT_EQ(window.ValeurX(), "X=1");  // the middle of 1e-2 .. 1e2 on a log axis
    // Row 232 is the middle of 170..294, hence the middle of 0..-40 dB.
    EXPECT_EQ(window.ValeurY(), "Y=-20");
    window.PaintBox1MouseMove(false, 52, 170);
    EXPECT_EQ(window.ValeurX(), "X=0.01");
    EXPECT_EQ(window.ValeurY(), "Y=0");
    window.PaintBox1MouseMove(false, 100, 77);
    EXPECT_EQ(window.CurrentGraph(), 2);
    const DataPoint p = PixelToData(100, 77);  // the phase graph is now the current plot
    EXPECT_EQ(window.ValeurY(), "Y=" + FormatRealDigits(7, p.y));
    // The graph's abscissa is ln w, so the read-out takes its exponential to show w.
    EXPECT_EQ(window.ValeurX(), "X=" + FormatRealDigits(7, std::exp(p.x)));
    window.PaintBox1MouseMove(false, 262, 150);  // the gap between the graphs
    EXPECT_EQ(window.CurrentGraph(), 0);
    EXPECT_EQ(window.ValeurX(), "X=?");
    EXPECT_EQ(window.ValeurY(), "Y=?");
}

TEST_F(PlotWindowTest, CrossHairIsInvertedAndErasedByTheNextMove) {
    window.PaintBox1MouseMove(false, 262, 232);
    EXPECT_EQ(At(262, 294), Inverse(Clean(262, 294)));  // from the bottom ...
    EXPECT_EQ(At(262, 171), Inverse(Clean(262, 171)));
    EXPECT_EQ(At(262, 170), Clean(262, 170));  // ... up to the top, excluded
    EXPECT_EQ(At(52, 232), Inverse(Clean(52, 232)));
    EXPECT_EQ(At(472, 232), Clean(472, 232));
    // Both lines pass through this pixel, and inverting it twice restores its colour.
    EXPECT_EQ(At(262, 232), Clean(262, 232));  // crossed twice
    // The inverting pen mode must not outlast the cross-hair, or the next drawing on this canvas
    // would be inverted too.
    EXPECT_EQ(window.PaintBox1().GetPen().mode, PenMode::Copy);
    window.PaintBox1MouseMove(false, 300, 250);
    // Drawing the same line a second time in inverse mode brings back what was under it.
    EXPECT_EQ(At(262, 200), Clean(262, 200));
    EXPECT_EQ(At(300, 200), Inverse(Clean(300, 200)));
    window.PaintBox1MouseMove(false, 262, 150);
    EXPECT_EQ(window.PaintBox1().Pixels(), clean);
    // A press erases the cross-hair before the drag starts.
    window.PaintBox1MouseMove(false, 200, 200);
    window.PaintBox1MouseDown(MouseButton::Left, 200, 200);
    EXPECT_TRUE(window.Dragging());
    EXPECT_EQ(window.PaintBox1().Pixels(), clean);
}

TEST_F(PlotWindowTest, DragDirectionDoesNotMatter) {
    const GraphState magnitude = Magnitude();
    // PixelToData works on the current plot, and the last one painted was the phase, so the
    // magnitude is made current first.
    RestoreGraphState(magnitude);
    const DataPoint a = PixelToData(150, 200);
    const DataPoint b = PixelToData(300, 260);
    struct Case {
        int x0, y0, x1, y1;
    };
    const Case cases[] = {
        {150, 200, 300, 260}, {300, 260, 150, 200}, {150, 260, 300, 200}, {300, 200, 150, 260}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
        // The right button cancels the previous case's zoom. It repaints, which is why the calls
        // are counted after it.
        window.PaintBox1MouseUp(MouseButton::Right, 0, 0);
        const int callsBefore = bode.calls;
        const ZoomRequest zoom = Drag(c.x0, c.y0, c.x1, c.y1);
        EXPECT_TRUE(zoom.zoomed);
        EXPECT_EQ(zoom.subPlot, 1);
        EXPECT_DOUBLE_EQ(zoom.xLow, a.x);
        EXPECT_DOUBLE_EQ(zoom.xHigh, b.x);
        // Rows grow downwards, so the lower corner b, at row 260, gives the low bound of about -29
        // dB, and a, at row 200, gives about -9.7 dB.
        EXPECT_DOUBLE_EQ(zoom.yLow, b.y);
        EXPECT_DOUBLE_EQ(zoom.yHigh, a.y);
        // One repaint in all, at the release; the moves only redraw the rectangle.
        EXPECT_EQ(bode.calls, callsBefore + 1);
        EXPECT_TRUE(bode.seen.zoomed);
        EXPECT_FALSE(window.Dragging());
        EXPECT_EQ(window.CurrentGraph(), 0);
    }
}

TEST_F(PlotWindowTest, RectangleIsShownWhileDraggingAndKeptOnTheBorder) {
    window.PaintBox1MouseMove(false, 150, 200);
    window.PaintBox1MouseDown(MouseButton::Left, 150, 200);
    window.PaintBox1MouseMove(true, 600, 400);  // far outside: the corner stays at (472, 294)
    EXPECT_EQ(window.CurrentGraph(), 1);
    EXPECT_EQ(At(300, 200), Inverse(Clean(300, 200)));  // top side
    EXPECT_EQ(At(472, 250), Inverse(Clean(472, 250)));  // right side on the border
    EXPECT_EQ(At(150, 250), Inverse(Clean(150, 250)));  // left side
    EXPECT_EQ(At(300, 250), Clean(300, 250));           // inside untouched
    // Converted before the release, because the zoom repaint changes the mapping between pixels
    // and data.
    const DataPoint low = PixelToData(150, 200);
    window.PaintBox1MouseUp(MouseButton::Left, 600, 400);
    const ZoomRequest& zoom = gPlotWindow.zoomRequest;
    EXPECT_DOUBLE_EQ(zoom.xLow, low.x);
    EXPECT_DOUBLE_EQ(zoom.yHigh, low.y);
    // The release outside the graph counts as its bottom right corner, w = 100 and -40 dB.
    EXPECT_DOUBLE_EQ(zoom.xHigh, std::log(100.0));
    EXPECT_DOUBLE_EQ(zoom.yLow, -40);
}

TEST_F(PlotWindowTest, PhaseGraphZoomIsSubPlotTwoAndRightButtonRestores) {
    const ZoomRequest zoom = Drag(150, 50, 200, 100);
    EXPECT_EQ(zoom.subPlot, 2);
    // Rows 50 and 100 of 15..139 are about -25 and -62 degrees, both inside the full range.
    EXPECT_GT(zoom.yLow, -90);
    EXPECT_LT(zoom.yHigh, 0);
    EXPECT_NE(window.PaintBox1().Pixels(), clean);  // the zoomed view
    // Inequalities, since the axis may extend beyond the dragged interval.
    EXPECT_LE(Phase().yMin, zoom.yLow);             // the phase graph now spans the dragged interval
    EXPECT_GE(Phase().yMax, zoom.yHigh);
    EXPECT_LT(Phase().yMax - Phase().yMin, 90);

    const int calls = bode.calls;
    // The middle button neither repaints nor cancels the zoom.
    window.PaintBox1MouseUp(MouseButton::Middle, 10, 10);
    EXPECT_EQ(bode.calls, calls);
    EXPECT_TRUE(gPlotWindow.zoomRequest.zoomed);

    window.PaintBox1MouseUp(MouseButton::Right, 10, 10);
    EXPECT_EQ(bode.calls, calls + 1);
    EXPECT_FALSE(gPlotWindow.zoomRequest.zoomed);
    EXPECT_FALSE(bode.seen.zoomed);
    EXPECT_EQ(window.PaintBox1().Pixels(), clean);
}

TEST_F(PlotWindowTest, PressesOutsideStartNoDragAndClicksZoomToAPoint) {
    window.PaintBox1MouseMove(false, 262, 150);
    window.PaintBox1MouseDown(MouseButton::Left, 262, 150);
    EXPECT_FALSE(window.Dragging());
    window.PaintBox1MouseMove(true, 262, 200);  // into a graph: a cross-hair, no rectangle
    window.PaintBox1MouseUp(MouseButton::Left, 262, 200);
    EXPECT_FALSE(gPlotWindow.zoomRequest.zoomed);
    // Still only the first showing's repaint: a press outside the graphs makes the later release
    // do nothing.
    EXPECT_EQ(bode.calls, 1);
    window.PaintBox1MouseDown(MouseButton::Right, 262, 200);
    EXPECT_FALSE(window.Dragging());

    // A click in a graph zooms on a single point; the repaint widens the degenerate range.
    window.PaintBox1MouseMove(false, 300, 250);
    window.PaintBox1MouseDown(MouseButton::Left, 300, 250);
    window.PaintBox1MouseUp(MouseButton::Left, 300, 250);
    const ZoomRequest& zoom = gPlotWindow.zoomRequest;
    EXPECT_TRUE(zoom.zoomed);
    // Press and release fall on the same pixel, so the bounds are exactly equal.
    EXPECT_EQ(zoom.xLow, zoom.xHigh);
    EXPECT_EQ(zoom.yLow, zoom.yHigh);
    EXPECT_EQ(bode.calls, 2);
    // The request has zero width, but the graph drawn from it spans 2e-9 in ln w, so its scale
    // remains finite.
    EXPECT_NEAR(Magnitude().xMax - Magnitude().xMin, 2e-9, 1e-15);
}

TEST_F(PlotWindowTest, ResizeUnzoomsAndPlacesAgain) {
    Drag(150, 200, 300, 260);
    window.SetClientArea(0, 0, 1060, 700);
    window.FormResize();
    EXPECT_FALSE(gPlotWindow.zoomRequest.zoomed);
    EXPECT_EQ(window.PaintBox1Place(), (ControlPlace{11, 70, 1039, 623}));
    EXPECT_EQ(window.PaintBox1().Width(), 1039);
    // The last column is 1038, and 0.9 * 1038 = 934.2 rounds to 934.
    EXPECT_EQ(Magnitude().right, static_cast<int>(std::nearbyint(0.9 * 1038)));
    // A repaint between two moves removes the cross-hair: the next move does not "erase" it.
    window.PaintBox1MouseMove(false, 500, 500);
    // Repaints first and copies afterwards, so the reference has no cross-hair although the move
    // above drew one.
    const std::vector<std::uint32_t> fresh = [&] {
        window.PaintBox1Paint();
        return window.PaintBox1().Pixels();
    }();
    window.PaintBox1MouseMove(false, 500, 310);  // into the gap
    // Had the window still remembered the old cross-hair, erasing it would have drawn inverted
    // lines over the fresh picture.
    EXPECT_EQ(window.PaintBox1().Pixels(), fresh);
}

}  // namespace
}  // namespace qor
