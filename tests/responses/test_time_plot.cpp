// The time drawing on the 525 x 310 paint box: ranges, steps for discrete curves, polylines,
// legend items, zoom and the hit-test graph.
#include <utility>
#include <vector>

#include "responses/TimePlot.h"
#include "tests/responses/PlotResponsesTest.h"

namespace qor {
namespace {

using test::CountColor;
using test::GlyphAt;

class TimePlotTest : public test::PlotResponsesTest {
protected:
    RasterCanvas box{525, 310};

    void SetUp() override {
        PlotResponsesTest::SetUp();
        AllocTimeCurves();
    }
    // Curve b: its points (t, y) and its kind.
    void Store(int b, const std::vector<std::pair<double, double>>& points, int kind) {
        const std::size_t slot = CurveSlot(b);
        for (std::size_t i = 0; i < points.size(); ++i) {
            gTimeResults.curves[slot](0, static_cast<int>(i) + 1) = points[i].first;
            gTimeResults.curves[slot](1, static_cast<int>(i) + 1) = points[i].second;
        }
        gTimeResults.counts[slot] = static_cast<std::int32_t>(points.size());
        gTimeResults.kinds[slot] = kind;
        gTimeResults.curveCount = std::max(gTimeResults.curveCount, b);
    }
    std::optional<GraphState> Draw(bool zoomed = false) {
        box.Clear(ColorWhite);
        const TimeResults& r = gTimeResults;
        return DrawTimePlot(box, r.curves, r.counts, zoomed, r.kinds, r.curveCount);
    }
};

// Curve 1 discrete, 0.5, 1.5, 2 at t = 0, 1, 2; curve 2 continuous, a line from (0, -1) to
// (4, 3). The graph runs over 0..4 s and -1..3 with steps of 1: 105 pixels a second from x 52,
// 61.75 pixels a unit up from y 278 at -1.
TEST_F(TimePlotTest, DiscreteCurveIsDrawnAsSteps) {
    Store(1, {{0, 0.5}, {1, 1.5}, {2, 2}}, DiscreteKind);
    Store(2, {{0, -1}, {4, 3}}, ContinuousKind);
    const std::optional<GraphState> graph = Draw();
    ASSERT_TRUE(graph.has_value());
    EXPECT_EQ(graph->left, 52);
    EXPECT_EQ(graph->right, 472);
    EXPECT_EQ(graph->bottom, 278);
    EXPECT_EQ(graph->top, 31);
    EXPECT_DOUBLE_EQ(graph->xMax, 4);
    EXPECT_DOUBLE_EQ(graph->yMin, -1);
    EXPECT_DOUBLE_EQ(graph->yMax, 3);

    // (52, 185) -> (157, 185) -> (157, 124) -> (262, 124) -> (262, 93): no diagonal.
    for (const auto& [x, y] :
         {std::pair{60, 185}, {156, 185}, {157, 170}, {157, 125}, {200, 124}, {262, 110}, {262, 93}}) {
        EXPECT_EQ(box.Pixel(x, y), ColorBlack) << x << ", " << y;
    }
    EXPECT_EQ(CountColor(box, ColorBlack, 100, 130, 150, 180), 0);
    EXPECT_NE(box.Pixel(263, 93), ColorBlack);  // the last sample is not extended

    // The continuous curve is a polyline: through the middle of the frame.
    EXPECT_GE(CountColor(box, test::Green, 261, 153, 263, 156), 1);
    EXPECT_EQ(CountColor(box, test::Green, 52, 31, 200, 120), 0);

    // Titles in the label colour (blue).
    EXPECT_TRUE(GlyphAt(box, 199, 23, 'R', ColorBlue));  // "Reponse du systeme ", above the frame
}

TEST_F(TimePlotTest, LegendListsTheDrawnCurvesOnly) {
    Store(1, {{0, 0}, {1, 1}}, ContinuousKind);
    Store(2, {{0, 0.5}}, DiscreteKind);  // one sample: neither drawn nor listed
    Store(3, {{0, 1}, {2, 0}}, ContinuousKind);
    ASSERT_TRUE(Draw().has_value());
    // "Courbe n\xF8 1; " (13 characters) from 262 - 7 x 3 on the bottom line (rows 303..309).
    EXPECT_TRUE(GlyphAt(box, 241, 303, 'C', ColorBlack));
    EXPECT_TRUE(GlyphAt(box, 241 + 56, 303, '\xF8', ColorBlack));  // one degree-sign glyph
    EXPECT_TRUE(GlyphAt(box, 241 + 63, 303, ' ', ColorBlack));
    EXPECT_TRUE(GlyphAt(box, 241 + 70, 303, '1', ColorBlack));
    EXPECT_TRUE(GlyphAt(box, 332, 303, 'C', test::Purple));  // curve 3 takes the second place
    EXPECT_TRUE(GlyphAt(box, 332 + 70, 303, '3', test::Purple));
    EXPECT_EQ(CountColor(box, test::Green, 0, 0, 524, 309), 0);
}

TEST_F(TimePlotTest, ZoomFixesBothRangesAndHitTestGraphIsFirstOnly) {
    Store(1, {{0, 0}, {1, 1}, {2, 4}}, ContinuousKind);
    gPlotWindow.secondGraph = GraphState{};  // left by a Bode drawing
    gPlotWindow.zoomRequest = ZoomRequest{true, 2, 0.5, 1.5, 0.2, 0.8};
    const std::optional<GraphState> graph = Draw(true);
    ASSERT_TRUE(graph.has_value());
    EXPECT_NEAR(graph->xMin, 0.5, 1e-12);
    EXPECT_NEAR(graph->xMax, 1.5, 1e-12);
    EXPECT_NEAR(graph->yMin, 0.2, 1e-12);
    EXPECT_NEAR(graph->yMax, 0.8, 1e-12);
    ASSERT_TRUE(gPlotWindow.firstGraph.has_value());
    EXPECT_EQ(gPlotWindow.firstGraph->xMin, graph->xMin);
    EXPECT_FALSE(gPlotWindow.secondGraph.has_value());
    // No legend for one curve.
    EXPECT_EQ(CountColor(box, ColorBlack, 150, 303, 400, 309), 0);
}

TEST_F(TimePlotTest, NothingInRangeDrawsNothing) {
    gPlotWindow.firstGraph = GraphState{};
    Store(1, {{0, 3}}, DiscreteKind);
    EXPECT_FALSE(Draw().has_value());
    EXPECT_FALSE(gPlotWindow.firstGraph.has_value());
    EXPECT_TRUE(test::InkedPixels(box).empty());

    // A count beyond the stored columns is cut to them; absent tables are skipped.
    Store(1, {{0, 0}, {1, 1}}, ContinuousKind);
    gTimeResults.counts[0] = 999999;
    gTimeResults.curveCount = 2;
    const std::optional<GraphState> graph = Draw();
    ASSERT_TRUE(graph.has_value());
    EXPECT_EQ(graph->last, MaxPoints);
    FreeTimeCurves();
    EXPECT_FALSE(Draw().has_value());
}

}  // namespace
}  // namespace qor
