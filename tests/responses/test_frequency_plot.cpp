// The Bode, Black and Nyquist drawings on the plot window's design paint box (525 x 310): bands,
// titles, decade grid and labels, legend and colours, zoomed ranges and hit-test graphs.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "responses/FrequencyPlot.h"
#include "responses/ResponseBuffers.h"
#include "tests/responses/PlotResponsesTest.h"
#include "app/FrequencyPanel.h"

namespace qor {
namespace {

using test::CountColor;
using test::GlyphAt;

// Rows of the magnitude band (lower) and the phase band (upper) and their common columns, on
// the 525 x 310 paint box: PaintArea 0..524 x 0..309.
constexpr int Left = 52;
constexpr int Right = 472;
constexpr int MagnitudeTop = 170;
constexpr int MagnitudeBottom = 294;
constexpr int PhaseTop = 15;
constexpr int PhaseBottom = 139;
// Decade labels of the magnitude band: 3 pixels under the frame.
constexpr int LabelRow = MagnitudeBottom + 3;

class FrequencyPlotTest : public test::PlotResponsesTest {
protected:
    RasterCanvas box{525, 310};

    // OkFreqClick with the given inputs, then the repaint of the plot window.
    void Command(std::vector<std::string> lines, const char* w0, const char* w1, const char* points,
                 int type = 0) {
        FrequencyRequest request;
        request.lines = std::move(lines);
        request.w0Text = w0;
        request.w1Text = w1;
        request.pointsText = points;
        request.typeIndex = type;
        ASSERT_EQ(OkFreqClick(request).message, "");
    }
    FrequencyGraphs Draw(const ZoomRequest& zoom = {}) {
        const FrequencyResults& r = gFrequencyResults;
        box.Clear(ColorWhite);
        return DrawFrequencyPlot(box, r.plotType, r.pulsations, r.re, r.im, r.pointCount, r.curveCount, zoom);
    }
    // A vertical grid line of the magnitude band: silver over most of its height.
    bool GridLineAt(int x) const {
        return test::ColumnCount(box, x, MagnitudeTop + 2, MagnitudeBottom - 2, ColorSilver) >
               (MagnitudeBottom - MagnitudeTop) * 8 / 10;
    }
};

TEST_F(FrequencyPlotTest, BodeBandsTitlesAndHitTestGraphs) {
    Command({"1/(p+1)", "1/(p*p+2*0.2*p+1)"}, "1e-2", "1e2", "250");
    gPlotWindow.zoomRequest.zoomed = false;
    RepaintFrequencyPlot(box, PlotBode, 250, false, 2);
    EXPECT_EQ(gText.PaintArea, (PaintRect{0, 0, 524, 309}));

    ASSERT_TRUE(gPlotWindow.firstGraph.has_value());
    ASSERT_TRUE(gPlotWindow.secondGraph.has_value());
    const GraphState& magnitude = *gPlotWindow.firstGraph;
    const GraphState& phase = *gPlotWindow.secondGraph;
    EXPECT_EQ(magnitude.left, Left);
    EXPECT_EQ(magnitude.right, Right);
    EXPECT_EQ(magnitude.top, MagnitudeTop);
    EXPECT_EQ(magnitude.bottom, MagnitudeBottom);
    EXPECT_EQ(phase.left, Left);
    EXPECT_EQ(phase.right, Right);
    EXPECT_EQ(phase.top, PhaseTop);
    EXPECT_EQ(phase.bottom, PhaseBottom);
    EXPECT_EQ(magnitude.xKind, AxisExp);
    EXPECT_DOUBLE_EQ(magnitude.xMin, std::log(0.01));
    EXPECT_NEAR(magnitude.xMax, std::log(100.0), 1e-9);
    EXPECT_DOUBLE_EQ(magnitude.yStep, 10);  // gain about -80..8 dB
    EXPECT_DOUBLE_EQ(phase.yStep, 45);      // phase about -180..0 degrees
    EXPECT_DOUBLE_EQ(phase.yMin, -180);
    EXPECT_DOUBLE_EQ(phase.yMax, 0);

    // Frames of width 2 in silver, nothing outside them.
    EXPECT_EQ(box.Pixel(Left, 230), ColorSilver);
    EXPECT_EQ(box.Pixel(Right + 1, 230), ColorSilver);
    EXPECT_EQ(box.Pixel(Right + 2, 230), ColorWhite);
    EXPECT_EQ(box.Pixel(300, PhaseBottom + 1), ColorSilver);
    EXPECT_EQ(box.Pixel(300, (PhaseBottom + MagnitudeTop) / 2), ColorWhite);

    // Main titles centred 2 pixels above each frame, in navy.
    EXPECT_TRUE(GlyphAt(box, 223, MagnitudeTop - 8, 'M', ColorNavy));  // "MODULE EN dB"
    EXPECT_TRUE(GlyphAt(box, 202, PhaseTop - 8, 'A', ColorNavy));      // "ARGUMENT EN DEGRES"
}

TEST_F(FrequencyPlotTest, DecadeLabelsOfFourDecades) {
    Command({"1/(p+1)"}, "1e-2", "1e2", "250");
    (void)Draw();
    // 105 pixels a decade: lines at 0.1, 1 and 10 rad/s, each labelled under both bands.
    for (const int x : {157, 262, 367}) EXPECT_TRUE(GridLineAt(x)) << x;
    EXPECT_TRUE(GlyphAt(box, 151, LabelRow, '0', ColorNavy));  // "0.1"
    EXPECT_TRUE(GlyphAt(box, 165, LabelRow, '1', ColorNavy));
    EXPECT_TRUE(GlyphAt(box, 263, LabelRow, '1', ColorNavy));  // "1"
    EXPECT_TRUE(GlyphAt(box, 364, LabelRow, '1', ColorNavy));  // "10"
    EXPECT_TRUE(GlyphAt(box, 371, LabelRow, '0', ColorNavy));
    EXPECT_TRUE(GlyphAt(box, 263, PhaseBottom + 3, '1', ColorNavy));
    // Sub-decade line at 0.02 rad/s, nothing between it and 0.03.
    EXPECT_TRUE(GridLineAt(84));
    EXPECT_FALSE(GridLineAt(94));
}

TEST_F(FrequencyPlotTest, TwoDecadesDrawSubDecadeLines) {
    Command({"1/(p+1)"}, "1", "100", "250");
    (void)Draw();
    // 210 pixels a decade: 2, 5, 10, 20 and 50 rad/s.
    for (const int x : {115, 199, 262, 325, 409}) EXPECT_TRUE(GridLineAt(x)) << x;
    EXPECT_FALSE(GridLineAt(240));
    EXPECT_TRUE(GlyphAt(box, 259, LabelRow, '1', ColorNavy));  // "10"; 1 and 100 are the ends
}

TEST_F(FrequencyPlotTest, SixDecadesDrawDecadeLinesOnly) {
    Command({"1/(p+1)"}, "1e-3", "1e3", "250");
    (void)Draw();
    // 70 pixels a decade.
    for (const int x : {122, 192, 262, 332, 402}) EXPECT_TRUE(GridLineAt(x)) << x;
    for (const int x : {73, 85, 143, 283}) EXPECT_FALSE(GridLineAt(x)) << x;  // 2e-3, 3e-3, 0.02, 2
    EXPECT_TRUE(GlyphAt(box, 112, LabelRow, '0', ColorNavy));  // "0.01", 70 pixels from the left
}

TEST_F(FrequencyPlotTest, DecadeLabelTooNearTheFrameIsLeftOut) {
    Command({"1/(p+1)"}, "0.8", "80", "250");
    (void)Draw();
    EXPECT_TRUE(GridLineAt(72));  // 1 rad/s, 20 pixels from the left: a line without label
    EXPECT_EQ(CountColor(box, ColorNavy, 70, LabelRow, 78, LabelRow + 6), 0);
    EXPECT_TRUE(GridLineAt(282));
    EXPECT_TRUE(GlyphAt(box, 279, LabelRow, '1', ColorNavy));  // "10"
}

TEST_F(FrequencyPlotTest, LegendItemsInTheCurveColours) {
    Command({"1/(p+1)", "2/(p+1)", "3/(p+1)", "4/(p+1)"}, "1e-2", "1e2", "250");
    (void)Draw();
    // "C1; C2; C3; C4; " from 262 - 56, on rows 300..306 (3 pixels above the bottom).
    const Rgb colours[] = {ColorBlack, test::Green, test::Purple, test::Aqua};
    for (int j = 0; j < 4; ++j) {
        const int x = 206 + 28 * j;
        EXPECT_TRUE(GlyphAt(box, x + 7, 300, static_cast<char>('1' + j), colours[j])) << j;
        EXPECT_TRUE(GlyphAt(box, x + 14, 300, ';', colours[j])) << j;
    }

    Command({"1/(p+1)", "2/(p+1)"}, "1e-2", "1e2", "250");
    (void)Draw();
    EXPECT_TRUE(GlyphAt(box, 234, 300, 'C', ColorBlack));
    EXPECT_TRUE(GlyphAt(box, 269, 300, '2', test::Green));

    Command({"1/(p+1)"}, "1e-2", "1e2", "250");
    (void)Draw();
    EXPECT_EQ(CountColor(box, ColorBlack, 150, 300, 380, 309), 0);  // one curve: no legend
}

TEST_F(FrequencyPlotTest, BlackAndWhiteModeUsesOnlyBlack) {
    Command({"1/(p+1)", "1/(p*p+2*0.2*p+1)"}, "1e-2", "1e2", "250");
    gPlot.blackAndWhite = true;
    (void)Draw();
    for (const test::Px& p : test::InkedPixels(box)) {
        ASSERT_EQ(box.Pixel(p.x, p.y), ColorBlack) << p;
    }
}

TEST_F(FrequencyPlotTest, ZoomedBodeKeepsOnePointBeyondEachEdge) {
    Command({"1/(p+1)"}, "1e-2", "1e2", "5");  // 0.01, 0.1, 1, 10, 100 rad/s
    const std::vector<double> lnW = {std::log(gFrequencyResults.pulsations[1]),
                                     std::log(gFrequencyResults.pulsations[3])};
    const ZoomRequest zoom{true, 1, std::log(0.5), std::log(5.0), -30, 5};
    const FrequencyGraphs graphs = Draw(zoom);
    ASSERT_TRUE(graphs.first && graphs.second);
    EXPECT_DOUBLE_EQ(graphs.first->xMin, lnW[0]);  // 0.1 rad/s, the last one under 0.5
    EXPECT_DOUBLE_EQ(graphs.first->xMax, lnW[1]);  // 10 rad/s, the first one over 5
    EXPECT_EQ(graphs.first->last, 3);
    EXPECT_DOUBLE_EQ(graphs.first->yMin, -30);  // sub-plot 1 fixes the gain
    EXPECT_DOUBLE_EQ(graphs.first->yMax, 5);
    EXPECT_DOUBLE_EQ(graphs.second->xMin, lnW[0]);

    // A zoom wider than the grid keeps every point.
    const FrequencyGraphs wide = Draw(ZoomRequest{true, 2, -20, 20, -100, 10});
    ASSERT_TRUE(wide.first && wide.second);
    EXPECT_EQ(wide.first->last, 5);
    EXPECT_DOUBLE_EQ(wide.second->yMin, -100);  // sub-plot 2 fixes the phase
    EXPECT_DOUBLE_EQ(wide.second->yMax, 10);
}

TEST_F(FrequencyPlotTest, ZoomedBodeRestartsThePhaseAtMinus90) {
    Command({"1/(p+1)/(p+1)/(p+1)/(p+1)/(p+1)"}, "1e-2", "1e2", "250");
    const FrequencyGraphs full = Draw();
    ASSERT_TRUE(full.second);
    EXPECT_DOUBLE_EQ(full.second->yMin, -450);  // down to about -447 over the whole grid
    // From about 10 rad/s (phase -421 over the whole grid) the chain starts again near -90:
    // -61 down to -87 degrees.
    const FrequencyGraphs zoomed = Draw(ZoomRequest{true, 1, std::log(10.0), std::log(100.0), -200, -100});
    ASSERT_TRUE(zoomed.second);
    EXPECT_DOUBLE_EQ(zoomed.second->yMin, -90);
    EXPECT_DOUBLE_EQ(zoomed.second->yMax, -60);
}

// Repaints read the gains and angles derived by the first one; a new command of the same size
// (whose vectors may reuse the same blocks) derives them again. Each repaint must give the
// pixels of a drawing from the results themselves, zoomed or not, Bode or Black.
TEST_F(FrequencyPlotTest, RepaintsFromStoredPointsMatchFreshDrawings) {
    const ZoomRequest zooms[] = {{},
                                 {true, 1, std::log(0.1), std::log(10.0), -60, 10},
                                 {true, 2, std::log(0.5), std::log(20.0), -300, 0}};
    const std::vector<std::string> formulas[] = {{"1/(p+1)", "1/(p*p+2*0.2*p+1)"},
                                                 {"(p-2)/(p*p*p+p*p+3*p+1)", "p/(p+3)", "0"}};
    for (const int type : {0, 1}) {
        for (const auto& lines : formulas) {
            Command(lines, "1e-2", "1e2", "400", type);
            for (const ZoomRequest& zoom : zooms) {
                SCOPED_TRACE(testing::Message()
                             << "type " << type << " curves " << lines.size() << " zoom " << zoom.subPlot);
                const FrequencyResults& r = gFrequencyResults;
                (void)Draw(zoom);
                const std::vector<std::uint32_t> fresh = box.Pixels();
                box.Clear(ColorWhite);
                gPlotWindow.zoomRequest = zoom;
                RepaintFrequencyPlot(box, r.plotType, r.pointCount, zoom.zoomed, r.curveCount);
                EXPECT_EQ(r.stored.count, 400);
                EXPECT_TRUE(box.Pixels() == fresh);
            }
        }
    }
    gPlotWindow.zoomRequest = ZoomRequest{};
    FreeAll();
    EXPECT_EQ(gFrequencyResults.stored.count, 0);
}

TEST_F(FrequencyPlotTest, BlackAndNyquistLeaveOneGraph) {
    for (const int type : {1, 2}) {
        SCOPED_TRACE(type);
        Command({"1/(p+1)", "1/(p*p+2*0.2*p+1)"}, "1e-2", "1e2", "250", type);
        gPlotWindow.secondGraph = GraphState{};  // left by an earlier Bode drawing
        RepaintFrequencyPlot(box, gFrequencyResults.plotType, 250, false, 2);
        ASSERT_TRUE(gPlotWindow.firstGraph.has_value());
        EXPECT_FALSE(gPlotWindow.secondGraph.has_value());
        const GraphState& g = *gPlotWindow.firstGraph;
        EXPECT_EQ(g.left, Left);
        EXPECT_EQ(g.right, Right);
        EXPECT_EQ(g.top, 31);
        EXPECT_EQ(g.bottom, 278);
        EXPECT_EQ(g.xKind, AxisLinear + AxisGridLabels);
        EXPECT_TRUE(GlyphAt(box, 234, 300, 'C', ColorBlack));  // the legend as for Bode
    }
    // Black: phase against gain on the phase and gain steps.
    Command({"1/(p+1)"}, "1e-2", "1e2", "250", 1);
    FrequencyGraphs graphs = Draw();
    ASSERT_TRUE(graphs.first);
    EXPECT_DOUBLE_EQ(graphs.first->xStep, 10);  // phase about -89.4..-0.6
    EXPECT_DOUBLE_EQ(graphs.first->xMin, -90);
    EXPECT_DOUBLE_EQ(graphs.first->xMax, 0);
    // Nyquist zoomed: both ranges fixed, then rounded to the automatic step 0.1.
    Command({"1/(p+1)"}, "1e-2", "1e2", "250", 2);
    graphs = Draw(ZoomRequest{true, 1, 0.25, 0.75, -0.5, 0});
    ASSERT_TRUE(graphs.first);
    EXPECT_NEAR(graphs.first->xMin, 0.2, 1e-12);
    EXPECT_NEAR(graphs.first->xMax, 0.8, 1e-12);
    EXPECT_NEAR(graphs.first->yMin, -0.5, 1e-12);
    EXPECT_NEAR(graphs.first->yMax, 0, 1e-12);
}

TEST_F(FrequencyPlotTest, NothingToDrawLeavesNoGraphs) {
    gPlotWindow.firstGraph = GraphState{};
    RepaintFrequencyPlot(box, PlotBode, 250, false, 2);  // no results: the vectors are absent
    EXPECT_FALSE(gPlotWindow.firstGraph.has_value());
    EXPECT_TRUE(test::InkedPixels(box).empty());

    Command({"1/(p+1)"}, "1e-2", "1e2", "10");
    RepaintFrequencyPlot(box, PlotBode, 10, false, 0);  // an empty memo: an empty window
    EXPECT_FALSE(gPlotWindow.firstGraph.has_value());
    EXPECT_TRUE(test::InkedPixels(box).empty());

    // More points or curves than the results hold: only what exists is read.
    RepaintFrequencyPlot(box, PlotBode, 100000, false, 9);
    ASSERT_TRUE(gPlotWindow.firstGraph.has_value());
    EXPECT_EQ(gPlotWindow.firstGraph->last, 10);
}

}  // namespace
}  // namespace qor
