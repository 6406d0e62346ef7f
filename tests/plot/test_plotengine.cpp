// Plot engine: plot rectangle, bound rounding and steps, grids, labels, titles, line styles,
// clamped points, geometry save/restore, DataToPixel, PixelToData and PlaceRect.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <limits>
#include <vector>

#include "core/Text.h"
#include "plot/PlotEngine.h"
#include "tests/plot/PlotTestSupport.h"

namespace qor {
namespace {

using test::InkedPixels;
using test::Px;
using test::Sorted;

// The non-finite inputs of the tests below. They stand in for bounds, steps, relative edges and
// data values, to show that the engine clamps them, skips them or draws nothing.
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The request and data of one NewDessine call, with defaults that map data units onto pixels on a
// 101 x 101 paint area: X = px and Y = 100 - py, no grid, no labels.
struct Call {
    // 1 takes X from the x vector; 0 makes X from the point's index, in which case x can stay
    // empty. With no index scale set, points 1, 2, 3 land on X = 1, 2, 3.
    std::int32_t xDataFlag = 1;
    std::int32_t autoScale = 0;
    double xmin = 0, xmax = 100, ymin = 0, ymax = 100;
    // Fractions of the paint area. relBottom and relTop count upward from the bottom edge, so
    // relTop is the larger one in a normal plot. Designated initializers must follow the order of
    // these declarations, so moving a member breaks the calls that name it.
    double relLeft = 0, relRight = 1, relBottom = 0, relTop = 1;
    std::vector<double> x{};
    std::vector<double> y{};
    std::int32_t lineStyle = StylePolyline;
    std::int32_t xGrid = 0, yGrid = 0;
    double xStep = 0, yStep = 0;
    std::int32_t xKind = 0, yKind = 0;
};

// Fixture that gives each test a small canvas, a paint area covering it and a plain plot without
// frame or titles. The engine works through the globals gText, gPlot and gCurrentPlot, so a test
// that changes them relies on SetUp and TearDown to keep the change from reaching the next one.
class PlotEngineTest : public test::PlotTest {
protected:
    // Resizes the canvas and the paint area together. The corners of PaintRect are inclusive, so
    // an extent of 101 gives 0..100: 100 pixel steps for 100 data units, which is why the default
    // Call maps one unit to one pixel.
    void UseArea(int width, int height) {
        canvas.Resize(width, height);
        gText.PaintArea = PaintRect{0, 0, width - 1, height - 1};
    }
    // The base class sets up first, so that the area and the switched-off decorations chosen here
    // have the last word. Tests that need the frame, titles, grid lines or labels turn decorations
    // on themselves.
    void SetUp() override {
        PlotTest::SetUp();
        UseArea(101, 101);
        gPlot.decorations = false;
    }
    // Undoes the setup in reverse: the text and plot globals go back to their defaults before the
    // base class finishes.
    void TearDown() override {
        ResetTextSettings();
        ResetPlotSettings();
        PlotTest::TearDown();
    }
    // Takes the Call by non-const reference because an automatically scaled draw writes clamped
    // values back into its vectors; NonFiniteDataIsClampedOrSkipped reads them afterwards.
    void Draw(Call& c) { Draw(canvas, c); }
    static void Draw(Canvas& surface, Call& c) {
        // Points are numbered from 1, so last equals the size of y. An empty y gives last = 0,
        // below first, which is the case where the engine leaves even the stored rectangle alone.
        const PlotRequest request{.xDataFlag = c.xDataFlag,
                                  .autoScale = c.autoScale,
                                  .xMin = c.xmin,
                                  .xMax = c.xmax,
                                  .yMin = c.ymin,
                                  .yMax = c.ymax,
                                  .relLeft = c.relLeft,
                                  .relRight = c.relRight,
                                  .relBottom = c.relBottom,
                                  .relTop = c.relTop,
                                  .first = 1,
                                  .last = static_cast<std::int32_t>(c.y.size()),
                                  .lineStyle = c.lineStyle,
                                  .xGrid = c.xGrid,
                                  .yGrid = c.yGrid,
                                  .xStep = c.xStep,
                                  .yStep = c.yStep,
                                  .xKind = c.xKind,
                                  .yKind = c.yKind};
        // An empty x is passed as a null pointer, which goes with xDataFlag = 0. When x is given
        // it must be at least as long as y, since the one count in the request covers both.
        NewDessine(surface, request, c.x.empty() ? nullptr : c.x.data(), c.y.data(), TypeReal64);
    }
    // The pixels of a polyline drawn with a one-pixel pen, end pixel excluded.
    static std::vector<Px> Polyline(std::initializer_list<Px> points) {
        // The reference uses the same RasterCanvas line drawing as the plot, so the expected
        // pixels of slanted lines need not be listed by hand. The list must hold at least one
        // point, because its first element is dereferenced; the first LineTo goes to the starting
        // point and adds no pixel.
        RasterCanvas reference(101, 101);
        reference.MoveTo(points.begin()->x, points.begin()->y);
        for (const Px& p : points) reference.LineTo(p.x, p.y);
        return InkedPixels(reference);
    }
    // Gives the geometry stored by the latest draw. It is a reference into the global, so a test
    // that wants to compare two draws must copy it before the second.
    const GraphState& Current() const { return gCurrentPlot.graph; }
    RasterCanvas canvas;
};

TEST_F(PlotEngineTest, PlotRectangleCountsFromTheBottomOfThePaintArea) {
    UseArea(500, 400);
    gPlot.fillBackground = true;
    gPlot.backgroundColor = ColorNavy;
    canvas.SetBrush(Brush{ColorBlue, BrushStyle::Clear});
    // On an area of 0..499 by 0..399, the left edge is 0.1 x 499 = 49.9, rounded to 50, and the
    // right 449.1, rounded to 449. The bottom is 399 - 0.05 x 399 = 379.05, so 379, and the top
    // 399 - 0.45 x 399 = 219.45, so 219. The single point at -1 lies below ymin and leaves the
    // fill undisturbed.
    Call c{.relLeft = 0.1, .relRight = 0.9, .relBottom = 0.05, .relTop = 0.45, .y = {-1}};
    Draw(c);
    EXPECT_EQ(Current().left, 50);
    EXPECT_EQ(Current().right, 449);
    EXPECT_EQ(Current().bottom, 379);
    EXPECT_EQ(Current().top, 219);
    // The fill leaves the right column and the bottom row; the brush comes back.
    const std::vector<Px> filled = InkedPixels(canvas);
    ASSERT_FALSE(filled.empty());
    EXPECT_EQ(filled.front(), (Px{50, 219}));
    EXPECT_EQ(filled.back(), (Px{448, 378}));
    // Columns 50 to 448 make 399 and rows 219 to 378 make 160, as both far edges are excluded.
    EXPECT_EQ(filled.size(), 399u * 160u);
    EXPECT_EQ(canvas.GetBrush(), (Brush{ColorBlue, BrushStyle::Clear}));
}

TEST_F(PlotEngineTest, EmptyOrMisplacedRectanglesDrawNothing) {
    // Background and decorations are both on, so that an unwanted draw would leave ink; with them
    // off an empty canvas would prove little.
    gPlot.fillBackground = true;
    gPlot.backgroundColor = ColorNavy;
    gPlot.decorations = true;
    struct Case {
        const char* what;
        double relLeft, relRight, relBottom, relTop;
        PaintRect area;
    };
    // The last case has an area whose inclusive corners coincide: every fraction of its zero
    // extent gives the same pixel, so the rectangle is empty although the fractions themselves are
    // sensible.
    const Case cases[] = {
        {"relBottom = relTop", 0.1, 0.9, 0.5, 0.5, {0, 0, 100, 100}},
        {"relLeft = relRight", 0.3, 0.3, 0.1, 0.9, {0, 0, 100, 100}},
        {"beyond the paint area", 0.1, 1.2, 0.1, 0.9, {0, 0, 100, 100}},
        {"not a number", NaN, 0.9, 0.1, 0.9, {0, 0, 100, 100}},
        {"zero-size paint area", 0.1, 0.9, 0.1, 0.9, {0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        gText.PaintArea = k.area;
        // A new surface for each case, so that ink from one cannot be blamed on another.
        RasterCanvas surface(101, 101);
        Call c{.relLeft = k.relLeft,
               .relRight = k.relRight,
               .relBottom = k.relBottom,
               .relTop = k.relTop,
               .y = {1, 2, 3}};
        Draw(surface, c);
        EXPECT_TRUE(InkedPixels(surface).empty());
    }
    // last < first: not even the rectangle changes.
    gText.PaintArea = PaintRect{0, 0, 100, 100};
    // A marker value no earlier draw here would leave: if it survives, the engine returned before
    // it computed a rectangle.
    gCurrentPlot.graph.left = 7;
    Call none{.y = {}};
    Draw(none);
    EXPECT_EQ(Current().left, 7);
    EXPECT_TRUE(InkedPixels(canvas).empty());
}

TEST_F(PlotEngineTest, AutomaticStepsRoundTheBoundsOntoTheGrid) {
    // The frame is 400 pixels wide, which gives the expected columns. Bounds 0..10 with step 1 put
    // a line every 40 pixels; bounds -10..20 with step 10 make three parts of 133.3 pixels, hence
    // lines at 50 + 133.3 = 183 and 50 + 266.7 = 317.
    UseArea(501, 301);  // rectangle x 50..450, y 30..270
    struct Case {
        double lo, hi;
        double step, roundedLo, roundedHi;
        std::vector<int> gridColumns;
    };
    // The lower bound is rounded down and the upper one up to multiples of the step: 0.37..9.2
    // becomes 0..10 with step 1, and -3.7..12.1 becomes -10..20 with step 10. The third case shows
    // that the multiples need not include zero.
    const Case cases[] = {
        {0.37, 9.2, 1, 0, 10, {410, 370, 330, 290, 250, 210, 170, 130, 90}},
        {-3.7, 12.1, 10, -10, 20, {317, 183}},
        {123.4, 125.6, 1, 123, 126, {317, 183}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lo);
        canvas.Clear(ColorWhite);
        gPlot.decorations = true;
        // The one data point has y = -5, below ymin, so no curve pixel can cover a grid line on
        // the scanned row.
        Call c{.xmin = k.lo,
               .xmax = k.hi,
               .ymin = 0,
               .ymax = 1,
               .relLeft = 0.1,
               .relRight = 0.9,
               .relBottom = 0.1,
               .relTop = 0.9,
               .x = {k.lo},
               .y = {-5},
               .xGrid = AutomaticStep};
        Draw(c);
        EXPECT_DOUBLE_EQ(Current().xStep, k.step);
        EXPECT_DOUBLE_EQ(Current().xMin, k.roundedLo);
        EXPECT_DOUBLE_EQ(Current().xMax, k.roundedHi);
        // The request for an automatic step is kept as given, apart from the step computed for it,
        // which is stored in the graph state.
        EXPECT_EQ(gCurrentPlot.xGrid, AutomaticStep);
        std::vector<int> columns;
        // Runs from right to left, as the expected lists do, and starts and stops inside the
        // frame. The frame is two pixels wide and drawn in the same gray, so columns 50, 51, 450
        // and 451 would otherwise count as grid lines.
        for (int x = 450 - 2; x >= 52; --x) {
            if (canvas.Pixel(x, 150) == ColorGray) columns.push_back(x);
        }
        EXPECT_EQ(columns, k.gridColumns);
    }
}

TEST_F(PlotEngineTest, StepTooSmallForTheRangeSwitchesTheGridOff) {
    UseArea(501, 301);
    gPlot.decorations = true;
    // A step of 0.1 over a range of 8.83 asks for about 88 lines on 240 pixels, under 3 pixels
    // apart. Kind 51 requests labels at the grid lines too, so the test can see them vanish with
    // the grid while the two end labels stay.
    Call c{.ymin = 0.37,
           .ymax = 9.2,
           .relLeft = 0.1,
           .relRight = 0.9,
           .relBottom = 0.1,
           .relTop = 0.9,
           .y = {-5},
           .yGrid = 1,
           .yStep = 0.1,
           .yKind = 51};
    c.xDataFlag = 0;
    Draw(c);
    EXPECT_EQ(Current().yGrid, 0);
    // With the grid off the bounds are not rounded either: they are the given values, compared
    // exactly and not within a tolerance.
    EXPECT_EQ(Current().yMin, 0.37);
    EXPECT_EQ(Current().yMax, 9.2);
    // Rows 33 to 268 and columns 52 to 448 stay clear of the two-pixel gray frame, so a count of
    // zero speaks for the grid alone.
    EXPECT_EQ(test::CountColor(canvas, ColorGray, 52, 33, 448, 268), 0);  // no grid lines
    EXPECT_EQ(test::CountColor(canvas, ColorNavy, 0, 40, 49, 255), 0);    // no inner labels
    EXPECT_GT(test::CountColor(canvas, ColorNavy, 0, 255, 49, 275), 0);   // the end labels
    EXPECT_GT(test::CountColor(canvas, ColorNavy, 0, 25, 49, 40), 0);
}

TEST_F(PlotEngineTest, DegenerateRangesAreWidened) {
    // Equal bounds would make the scale a division by zero. Widened by 1e-9 on each side, the
    // range has the value 2 in its middle, so the dot lands on row 50 of 0..100.
    Call c{.ymin = 2, .ymax = 2, .x = {50}, .y = {2}, .lineStyle = StyleDots};
    Draw(c);
    EXPECT_DOUBLE_EQ(Current().yMin, 2 - 1e-9);
    EXPECT_DOUBLE_EQ(Current().yMax, 2 + 1e-9);
    EXPECT_TRUE(std::isfinite(Current().yScale));
    EXPECT_EQ(InkedPixels(canvas), (std::vector<Px>{{50, 50}}));

    // At 1e20 a widening by 1e-9 is lost; the range is widened relatively instead, and the
    // bound rounding on it ends.
    Call big{.xmin = 1e20,
             .xmax = 1e20,
             .ymin = 1e20,
             .ymax = 1e20,
             .x = {1e20},
             .y = {1e20},
             .lineStyle = StyleDots,
             .xGrid = AutomaticStep,
             .yGrid = AutomaticStep};
    // Neighbouring doubles near 1e20 are 16384 apart, so adding 1e-9 returns the same number and
    // the range would stay empty. Automatic steps are requested as well, since rounding by a step
    // smaller than that spacing could make no progress.
    Draw(big);
    EXPECT_LT(Current().yMin, Current().yMax);
    EXPECT_TRUE(std::isfinite(Current().xScale));
    EXPECT_TRUE(std::isfinite(Current().yScale));
}

TEST_F(PlotEngineTest, OddBoundsAndStepsEndWithoutFault) {
    gPlot.decorations = true;
    struct Case {
        const char* what;
        double xmin, xmax;
        std::int32_t grid;
        double step;
    };
    // Each case aims at a loop or division that might not end or might overflow: a zero, negative
    // or non-finite step, bounds in the wrong order, and spans such as 1e308 - (-1e308) = 2e308,
    // which exceeds the largest double and becomes infinite.
    const Case cases[] = {
        {"reversed, automatic", 10, 0, AutomaticStep, 0},
        {"reversed, zero step", 10, 0, 1, 0},
        {"negative step", 0, 10, 1, -1},
        {"step not a number", 0, 10, 1, NaN},
        {"infinite step", 0, 10, 1, Inf},
        {"infinite bounds", -Inf, Inf, AutomaticStep, 0},
        {"largest bounds", -1e308, 1e308, AutomaticStep, 0},
        {"reversed at the largest", 1e300, -1e300, AutomaticStep, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        canvas.Clear(ColorWhite);
        Call c{.xmin = k.xmin,
               .xmax = k.xmax,
               .x = {1, 5, 9},
               .y = {1, 50, 99},
               .xGrid = k.grid,
               .yGrid = 1,
               .xStep = k.step,
               .yStep = 10,
               .xKind = 51,
               .yKind = 51};
        Draw(c);
        // The stored bounds and scale must be finite even when the request is not, because later
        // conversions between data and pixels are computed from them. Reaching these lines also
        // shows that the draw ended.
        EXPECT_TRUE(std::isfinite(Current().xMin));
        EXPECT_TRUE(std::isfinite(Current().xMax));
        EXPECT_TRUE(std::isfinite(Current().xScale));
    }
    // A bound that is not a number draws nothing beyond the background.
    canvas.Clear(ColorWhite);
    // Decorations are still on here, so the empty canvas means that the frame was left out too,
    // and not the curve alone.
    Call c{.ymin = NaN, .x = {1, 5}, .y = {1, 2}};
    Draw(c);
    EXPECT_TRUE(InkedPixels(canvas).empty());
}

TEST_F(PlotEngineTest, PixelsRoundHalvesToEven) {
    // The columns 10.5, 11.5, 12.5 and 13.5 go to 10, 12, 12 and 14. The rows come from rounding
    // the negated Y offset and adding it to the bottom edge at 100: -20 gives 80 and -22 gives 78.
    Call c{.x = {10.5, 11.5, 12.5, 13.5}, .y = {20, 20.5, 21.5, 20}, .lineStyle = StyleDots};
    Draw(c);
    // round(-20.5) = -20 and round(-21.5) = -22.
    EXPECT_EQ(InkedPixels(canvas), (std::vector<Px>{{12, 78}, {10, 80}, {12, 80}, {14, 80}}));
}

TEST_F(PlotEngineTest, LineStyles) {
    struct Case {
        const char* what;
        std::int32_t style;
        std::vector<double> x, y;
        std::vector<Px> pixels;
    };
    // Returns to its starting point, so the pixel that LineTo excludes at the end is already
    // covered by the first segment. A closed curve therefore needs no extra last pixel, unlike the
    // open polyline below.
    const std::vector<Px> triangle = Polyline({{10, 90}, {60, 90}, {35, 50}, {10, 90}});
    // With the first point at x = -5 outside the frame, both the segment leaving it and the
    // closing segment returning to it drop out. What remains is the one segment from (60, 90) to
    // (35, 50), without its end pixel.
    std::vector<Px> openTriangle = Polyline({{60, 90}, {35, 50}});
    // A cross covers its centre and one pixel to the left and above; the right and lower arms end
    // on an excluded pixel. InkedPixels reports row by row, so the expected lists are in that
    // order, with higher points first.
    const Case cases[] = {
        {"polyline ends on its last pixel",
         StylePolyline,
         {10, 20, 30},
         {10, 10, 30},
         [] {
             auto p = Polyline({{10, 90}, {20, 90}, {30, 70}});
             p.push_back({30, 70});
             return Sorted(p);
         }()},
        {"steps: across, then down",
         StyleSteps,
         {10, 20},
         {50, 60},
         [] {
             std::vector<Px> p;
             for (int x = 10; x <= 20; ++x) p.push_back({x, 50});
             for (int y = 40; y <= 49; ++y) p.push_back({20, y});
             return Sorted(p);
         }()},
        {"closed polyline", StyleClosed, {10, 60, 35}, {10, 10, 50}, Sorted(triangle)},
        {"closed, first point outside", StyleClosed, {-5, 60, 35}, {10, 10, 50}, Sorted(openTriangle)},
        {"dots", StyleDots, {10, 20, 30}, {10, 10, 30}, {{30, 70}, {10, 90}, {20, 90}}},
        {"crosses of three pixels",
         StyleCrosses,
         {50, 70},
         {50, 50},
         {{50, 49}, {70, 49}, {49, 50}, {50, 50}, {69, 50}, {70, 50}}},
        {"other styles skip the last cross", 5, {50, 70}, {50, 50}, {{50, 49}, {49, 50}, {50, 50}}},
        {"a cross on the frame loses its arm outside", StyleCrosses, {0}, {50}, {{0, 49}, {0, 50}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        canvas.Clear(ColorWhite);
        Call c{.x = k.x, .y = k.y, .lineStyle = k.style};
        Draw(c);
        EXPECT_EQ(InkedPixels(canvas), k.pixels);
    }
}

// The pixels of the rectangles [x0, x1] x [y0, y1], sorted.
std::vector<Px> Blocks(std::initializer_list<std::array<int, 4>> blocks) {
    std::vector<Px> pixels;
    for (const auto& [x0, y0, x1, y1] : blocks) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) pixels.push_back({x, y});
        }
    }
    // Sorting by row and then by column matches the order of InkedPixels and puts equal pixels
    // side by side, which std::unique needs. Duplicates do arise: the two arms of a cross overlap
    // at its centre.
    std::sort(pixels.begin(), pixels.end(),
              [](const Px& a, const Px& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
    return pixels;
}

TEST_F(PlotEngineTest, ScaleWidensCurvesDotsAndCrosses) {
    // At scale 2 the pen grows to the right and downward from the computed pixel. A line on row 90
    // from 10 to 30 thus covers rows 90 and 91 and columns 10 to 31.
    gText.scale = 2;
    struct Case {
        const char* what;
        std::int32_t style;
        std::vector<double> x, y;
        std::vector<Px> pixels;
    };
    const Case cases[] = {
        {"a polyline two pixels wide, its last point a 2 x 2 square",
         StylePolyline,
         {10, 20, 30},
         {10, 10, 10},
         Blocks({{10, 90, 31, 91}})},
        {"dots as 2 x 2 squares",
         StyleDots,
         {10, 20},
         {10, 30},
         Blocks({{10, 90, 11, 91}, {20, 70, 21, 71}})},
        {"crosses reaching two pixels",
         StyleCrosses,
         {50},
         {50},
         Blocks({{48, 50, 51, 51}, {50, 48, 51, 51}})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        canvas.Clear(ColorWhite);
        Call c{.x = k.x, .y = k.y, .lineStyle = k.style};
        Draw(c);
        EXPECT_EQ(InkedPixels(canvas), k.pixels);
    }

    // The curve's pattern, as long again at scale 2, runs on from one point to the next.
    gPlot.curveStyle = PenStyle::Dash;
    canvas.Clear(ColorWhite);
    // The points are unevenly spaced on a level line, so a pattern that restarted at each point
    // would show. Instead the row repeats 12 dark and 6 light pixels: 12 + 6 + 12 + 6 + 5 fill the
    // 41 columns.
    Call dashed{.x = {0, 7, 13, 30, 41}, .y = {50, 50, 50, 50, 50}};
    Draw(dashed);
    std::string row;
    // Row 51 is the lower of the two rows the wide line covers. Column 41 is left out, as the
    // square for the last point begins there.
    for (int x = 0; x < 41; ++x) row += canvas.Pixel(x, 51) == ColorWhite ? '.' : '#';
    EXPECT_EQ(row, "############......############......#####");
    EXPECT_EQ(canvas.GetPen().style, PenStyle::Solid);  // the pen is given back solid
}

TEST_F(PlotEngineTest, PictureScaleCountsHowOftenTheDesignSizeFits) {
    struct Case {
        int width, height, requested, scale;
    };
    // The design size is 525 x 310, and the smaller of the two whole quotients counts. For 1600 x
    // 1000 they are 3 and 3, for 4096 x 4096 they are 7 and 13, giving 7. A surface below the
    // design size still gets 1; a nonzero request overrides the computation but stops at 64.
    const Case cases[] = {
        {525, 310, 0, 1},   {5, 5, 0, 1},       {1049, 620, 0, 1}, {1050, 619, 0, 1},  {1050, 620, 0, 2},
        {1600, 1000, 0, 3}, {4096, 4096, 0, 7}, {525, 310, 3, 3},  {4096, 4096, 1, 1}, {10, 10, 500, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.requested);
        EXPECT_EQ(PictureScale(c.width, c.height, c.requested), c.scale);
    }
    gPlot.pictureScale = 0;
    // 1575 x 930 is three times the design size in both directions, so a pictureScale of 0,
    // meaning computed, yields 3. The later value of 2 wins over a surface where the design size
    // fits once.
    UseWholeSurface(RasterCanvas(1575, 930));
    EXPECT_EQ(gText.PaintArea, (PaintRect{0, 0, 1574, 929}));
    EXPECT_EQ(gText.scale, 3);
    gPlot.pictureScale = 2;
    UseWholeSurface(RasterCanvas(525, 310));
    EXPECT_EQ(gText.scale, 2);
}

TEST_F(PlotEngineTest, ScaledFrameAndTitlesKeepTheirProportions) {
    UseArea(1001, 601);
    gText.scale = 2;
    gPlot.decorations = true;
    SetTitles("MODULE EN dB", "Pulsation", "Module dB");
    // The data point (2, 2) is beyond both upper bounds, so frame and titles are tested without a
    // curve.
    Call c{.xmin = 0,
           .xmax = 1,
           .ymin = 0,
           .ymax = 1,
           .relLeft = 0.1,
           .relRight = 0.9,
           .relBottom = 0.1,
           .relTop = 0.9,
           .x = {2},
           .y = {2}};
    Draw(c);
    // The frame (100..900 x 60..540) is four pixels wide, below and right of its edges.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(canvas.Pixel(500, 540 + k), ColorGray) << k;
        EXPECT_EQ(canvas.Pixel(900 + k, 300), ColorGray) << k;
        EXPECT_EQ(canvas.Pixel(100 + k, 300), ColorGray) << k;
        EXPECT_EQ(canvas.Pixel(500, 60 + k), ColorGray) << k;
    }
    EXPECT_EQ(canvas.Pixel(500, 544), ColorWhite);
    EXPECT_EQ(canvas.Pixel(104, 300), ColorWhite);
    // The main title's lowest dots end on row 56, 2 x 2 pixels above the frame, and its glyphs are
    // 14 pixels apart from column 422 (twice the 39 pixels that 12 glyphs centred on column 500
    // start left of it at scale 1): 'M' there, each dot a 2 x 2 square.
    const int left = 422;
    // A glyph has 7 rows of dots, 14 pixels at scale 2. Ending on row 56 it begins on row 43.
    const int top = 56 - 13;
    const auto& columns = GlyphTable[static_cast<std::size_t>(GlyphIndex('M'))];
    for (int col = 0; col < 5; ++col) {
        for (int bit = 0; bit < 7; ++bit) {
            // Each byte of the glyph is one column, with bit 0 as the lowest dot; hence the 6 -
            // bit when the row is computed. Unlit dots are checked as well, so stray ink inside
            // the letter also fails.
            const bool lit = ((columns[static_cast<std::size_t>(col)] >> bit) & 1) != 0;
            for (const Px& d : {Px{0, 0}, Px{1, 0}, Px{0, 1}, Px{1, 1}}) {
                const Px p{left + 2 * col + d.x, top + 2 * (6 - bit) + d.y};
                EXPECT_EQ(canvas.Pixel(p.x, p.y) != ColorWhite, lit) << p;
            }
        }
    }
}

TEST_F(PlotEngineTest, PointsBeyondTheBoundsAreNotDrawn) {
    // Point 3 lies above ymax + 0.1 % of the range: it lands at top - 1, and the segments to and
    // from it are left out. Point 6 is within the 0.1 % and is drawn on the frame.
    Call c{.x = {10, 20, 30, 40, 50, 60}, .y = {10, 20, 100.2, 30, 40, 100.05}};
    Draw(c);
    std::vector<Px> expected = Polyline({{10, 90}, {20, 80}});
    for (const Px& p : Polyline({{40, 70}, {50, 60}, {60, 0}})) expected.push_back(p);
    expected.push_back({60, 0});
    EXPECT_EQ(InkedPixels(canvas), Sorted(expected));

    canvas.Clear(ColorWhite);
    // The same limit holds at the bottom: -0.2 is below -0.1, so of the three dots just the first
    // appears.
    Call dots{.x = {10, 20, 30}, .y = {10, 100.2, -0.2}, .lineStyle = StyleDots};
    Draw(dots);
    EXPECT_EQ(InkedPixels(canvas), (std::vector<Px>{{10, 90}}));
}

TEST_F(PlotEngineTest, NonFiniteDataIsClampedOrSkipped) {
    // Given bounds: a point that is not a number lands outside and breaks the line.
    Call given{.x = {10, 20, NaN, 40, 50, 60}, .y = {10, NaN, 30, 40, 50, Inf}};
    Draw(given);
    EXPECT_EQ(InkedPixels(canvas), Polyline({{40, 60}, {50, 50}}));
    canvas.Clear(ColorWhite);

    // Bounds from the data: the arrays are clamped in place.
    Call automatic{.autoScale = 1,
                   .x = {1, 2, 3, 4, 5},
                   .y = {1, NaN, 3, Inf, -Inf},
                   .xGrid = AutomaticStep,
                   .yGrid = AutomaticStep};
    gPlot.decorations = true;
    Draw(automatic);
    // NaN and positive infinity both become 1e300, negative infinity becomes -1e300. The clamp is
    // far enough below the largest double for the span of 2e300 to stay finite, even after the
    // bounds are rounded outward.
    EXPECT_EQ(automatic.y, (std::vector<double>{1, 1e300, 3, 1e300, -1e300}));
    EXPECT_LE(Current().yMin, -1e300);
    EXPECT_GE(Current().yMax, 1e300);
    EXPECT_TRUE(std::isfinite(Current().yMax - Current().yMin));
}

TEST_F(PlotEngineTest, OnlyPointsPresentInTheListsAreRead) {
    double y[] = {10, 20, 30};
    CurveList xList;
    CurveList yList;
    // The block refers to the local array y, which must outlive the list. Three values are present
    // while the request goes up to point 40.
    ListAppend(yList, CurveBlock{y, 3, TypeReal64});
    const PlotRequest request{.xDataFlag = 0,
                              .xMax = 100,
                              .yMax = 100,
                              .relLeft = 0,
                              .relRight = 1,
                              .relBottom = 0,
                              .relTop = 1,
                              .last = 40,
                              .lineStyle = StyleDots,
                              .xKind = 0,
                              .yKind = 0};
    DessineListe(canvas, request, xList, yList);
    // X is the index, so the dots stand in columns 1 to 3. The stored last keeps the requested 40
    // and is not cut to the number of points found.
    EXPECT_EQ(InkedPixels(canvas), (std::vector<Px>{{3, 70}, {2, 80}, {1, 90}}));
    EXPECT_EQ(Current().last, 40);
    ListFree(yList);
}

TEST_F(PlotEngineTest, EndLabelsFollowTheKindsAndLabelPlacement) {
    UseArea(501, 301);  // rectangle x 50..450, y 30..270
    struct Case {
        std::uint8_t placement;
        bool xLabels;
        int yLabels;  // 0 none, 2 left of the frame, 1 inside
    };
    // An unknown placement such as 7 still writes the X labels but no Y labels, whereas NoLabels
    // suppresses both.
    const Case cases[] = {{LabelsLeft, true, 2}, {LabelsInside, true, 1}, {NoLabels, false, 0}, {7, true, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.placement));
        gPlot.LabelPlacement = k.placement;
        gPlot.decorations = true;
        // The X bounds are natural logarithms, and AxisExp labels show their exponentials:
        // log(0.1) is printed as 0.1 and log(100) as 100. On the linear Y axis the bounds are
        // printed as they are.
        Call c{.xmin = std::log(0.1),
               .xmax = std::log(100.0),
               .ymin = -2.5,
               .ymax = 7,
               .relLeft = 0.1,
               .relRight = 0.9,
               .relBottom = 0.1,
               .relTop = 0.9,
               .x = {0},
               .y = {99},
               .xKind = AxisExp,
               .yKind = AxisLinear};
        RasterCanvas labelled(501, 301);
        Draw(labelled, c);

        // The expected picture is the same plot with both kinds set to 0, which removes the
        // labels, plus labels written by hand. Comparing whole canvases then also catches a label
        // in the wrong place.
        Call bare = c;
        bare.xKind = 0;
        bare.yKind = 0;
        RasterCanvas expected(501, 301);
        Draw(expected, bare);
        // Set after the bare plot is drawn, as colour and layout are global state used by the
        // WriteNumber calls that follow.
        SetTextColor(ColorNavy);
        if (k.xLabels) {
            SetTextLayout(TextCentre, TextTop, TextRightward);
            WriteNumber(expected, 50, 272, 0.1);
            WriteNumber(expected, 450, 272, 100);
        }
        if (k.yLabels == 2) {
            SetTextLayout(TextRight, TextBottom, TextRightward);
            WriteNumber(expected, 48, 269, -2.5);
            SetTextLayout(TextRight, TextTop, TextRightward);
            WriteNumber(expected, 48, 31, 7);
        } else if (k.yLabels == 1) {
            SetTextLayout(TextLeft, TextBottom, TextRightward);
            WriteNumber(expected, 52, 271, -2.5);
            SetTextLayout(TextLeft, TextTop, TextRightward);
            WriteNumber(expected, 52, 29, 7);
        }
        EXPECT_EQ(labelled.Pixels(), expected.Pixels());
    }
}

TEST_F(PlotEngineTest, GridLabelsSnapToZero) {
    UseArea(501, 301);
    gPlot.decorations = true;
    // From -0.6 by 0.1 the sixth grid value computes as 1.1e-16; it prints as 0.
    Call c{.xmin = -0.6,
           .xmax = 0.6,
           .ymin = 0,
           .ymax = 1,
           .relLeft = 0.1,
           .relRight = 0.9,
           .relBottom = 0.1,
           .relTop = 0.9,
           .x = {0},
           .y = {9},
           .xGrid = AutomaticStep,
           .xKind = AxisLinear + AxisGridLabels};
    Draw(c);
    ASSERT_DOUBLE_EQ(Current().xStep, 0.1);
    ASSERT_NE(6 * Current().xStep + Current().xMin, 0.0);
    // The label's column is computed as offset times scale, rounded, plus the left edge: 6 x 0.1 x
    // 400 / 1.2 = 200, and 200 + 50 = 250.
    const int x = static_cast<int>(std::nearbyint(6 * Current().xScale * Current().xStep)) + 50;
    EXPECT_EQ(x, 250);
    RasterCanvas expected(501, 301);
    SetTextColor(ColorNavy);
    SetTextLayout(TextCentre, TextTop, TextRightward);
    WriteNumber(expected, x, 272, 0.0);
    // Compares a window of 21 x 12 pixels around this label, since the expected canvas holds no
    // frame or other labels.
    EXPECT_EQ(test::Picture(canvas, x - 10, 272, 21, 12), test::Picture(expected, x - 10, 272, 21, 12));
}

TEST_F(PlotEngineTest, GridLinesAndTheirLabels) {
    UseArea(501, 301);
    gPlot.decorations = true;
    Call c{.xmin = 0,
           .xmax = 1,
           .ymin = 0,
           .ymax = 10,
           .relLeft = 0.1,
           .relRight = 0.9,
           .relBottom = 0.1,
           .relTop = 0.9,
           .x = {5},
           .y = {99},
           .yGrid = AutomaticStep,
           .yKind = AxisLinear + AxisGridLabels};
    Draw(c);
    Call bare = c;
    bare.yKind = AxisLinear;
    RasterCanvas expected(501, 301);
    Draw(expected, bare);
    SetTextColor(ColorNavy);
    SetTextLayout(TextRight, TextCentre, TextRightward);
    for (int n = 9; n >= 1; --n) {
        const int y = 270 - 24 * n;  // 24 pixels per unit
        EXPECT_EQ(canvas.Pixel(200, y), ColorGray);
        WriteNumber(expected, 48, y, n);
    }
    EXPECT_EQ(canvas.Pixels(), expected.Pixels());
}

TEST_F(PlotEngineTest, FrameAndTitles) {
    UseArea(501, 301);
    gPlot.decorations = true;
    SetTextColor(MakeRgb(255, 0, 0));
    // A title longer than 255 characters is cut to 255.
    SetTitles("MODULE EN dB", "Pulsation", std::string(300, 'x'));
    EXPECT_EQ(gPlot.yTitle.size(), 255u);
    SetTitles("MODULE EN dB", "Pulsation", "Module dB");
    Call c{.xmin = 0,
           .xmax = 1,
           .ymin = 0,
           .ymax = 1,
           .relLeft = 0.1,
           .relRight = 0.9,
           .relBottom = 0.1,
           .relTop = 0.9,
           .x = {2},
           .y = {2}};
    Draw(c);
    // Frame of width 2: the extra line below the bottom edge and right of the vertical ones.
    for (const Px& p : {Px{50, 270}, Px{449, 271}, Px{50, 31}, Px{51, 100}, Px{450, 30}, Px{451, 269},
                        Px{51, 30}, Px{51, 31}}) {
        EXPECT_EQ(canvas.Pixel(p.x, p.y), ColorGray) << p;
    }
    EXPECT_EQ(canvas.Pixel(52, 100), ColorWhite);
    EXPECT_EQ(canvas.Pixel(450, 270), ColorWhite);  // the end pixels of both edges

    // The titles are cleared so that the second plot has a bare frame; the three texts are then
    // written by hand at their expected anchors: two pixels above the top edge, and inside the
    // frame at the left and bottom.
    SetTitles("", "", "");
    RasterCanvas expected(501, 301);
    Draw(expected, c);
    SetTextLayout(TextCentre, TextBottom, TextRightward);
    WriteText(expected, 250, 28, "MODULE EN dB");
    SetTextLayout(TextLeft, TextCentre, TextUpward);
    WriteText(expected, 52, 150, "Module dB");
    SetTextLayout(TextCentre, TextBottom, TextRightward);
    WriteText(expected, 250, 268, "Pulsation");
    EXPECT_EQ(canvas.Pixels(), expected.Pixels());
    // The wide gray frame pen must not leak out: whoever draws next finds a black, solid pen of
    // width 1.
    EXPECT_EQ(canvas.GetPen(), (Pen{ColorBlack, 1, PenStyle::Solid, PenMode::Copy}));
}

TEST_F(PlotEngineTest, SeveralCurvesShareOneFrame) {
    UseArea(501, 301);
    Call first{.xmin = 0.37,
               .xmax = 9.2,
               .ymin = 0,
               .ymax = 1,
               .relLeft = 0.1,
               .relRight = 0.9,
               .relBottom = 0.1,
               .relTop = 0.9,
               .x = {1, 9},
               .y = {0.5, 0.5},
               .xGrid = AutomaticStep};
    Call second = first;
    second.y = {0.25, 0.25};
    gPlot.decorations = true;
    gPlot.fillBackground = true;
    SetCurveColor(ColorBlack);
    Draw(first);
    // A copy, because the second draw overwrites the global state.
    const GraphState afterFirst = Current();
    gPlot.fillBackground = false;
    // Turning decorations off stops the second draw from repainting the frame, but the automatic
    // step still rounds its bounds to 0..10. That is what keeps both curves on one scale.
    gPlot.decorations = false;
    SetCurveColor(MakeRgb(0, 128, 0));
    Draw(second);
    EXPECT_EQ(Current().xScale, afterFirst.xScale);
    EXPECT_EQ(Current().xMin, afterFirst.xMin);
    // Column 200 lies between the grid lines at 170 and 210, so the colour there is the curve's. Y
    // = 0.5 falls on row 150, and 0.25 on row 270 - 60 = 210.
    EXPECT_EQ(canvas.Pixel(200, 150), ColorBlack);          // the first curve stays
    EXPECT_EQ(canvas.Pixel(200, 210), MakeRgb(0, 128, 0));  // the second shares its scale
}

TEST_F(PlotEngineTest, DataToPixelClampsAndPixelToDataInverts) {
    UseArea(501, 301);  // rectangle x 50..450, y 30..270; 40 pixels per X unit, 24 per Y unit
    Call c{.xmin = 0,
           .xmax = 10,
           .ymin = 0,
           .ymax = 10,
           .relLeft = 0.1,
           .relRight = 0.9,
           .relBottom = 0.1,
           .relTop = 0.9,
           .x = {0},
           .y = {0}};
    Draw(c);
    struct Case {
        double x, y;
        PixelPoint pixel;
    };
    // Values beyond the right, top and bottom land one pixel outside the frame, at 451, 29 and
    // 271, but values beyond the left land on the edge itself, at 50. NaN goes to the outside
    // pixel at the right and bottom.
    const Case cases[] = {
        {5, 5, {250, 150}},     {-3, 5, {50, 150}},    {11, 5, {451, 150}},
        {5, 11, {250, 29}},     {5, -1, {250, 271}},   {0.3125, 0, {62, 270}},  // 62.5 -> 62
        {NaN, NaN, {451, 271}}, {-Inf, Inf, {50, 29}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << ", " << k.y);
        EXPECT_EQ(DataToPixel(k.x, k.y), k.pixel);
    }
    const DataPoint p = PixelToData(250, 150);
    EXPECT_DOUBLE_EQ(p.x, 5);
    EXPECT_DOUBLE_EQ(p.y, 5);
    const DataPoint outside = PixelToData(10, 290);  // unclamped
    // (10 - 50) / 40 = -1 and (270 - 290) / 24 = -20 / 24: the inverse extrapolates outside the
    // frame, so callers must do their own bounds check if they need one.
    EXPECT_DOUBLE_EQ(outside.x, -1);
    EXPECT_DOUBLE_EQ(outside.y, -20.0 / 24);
}

TEST_F(PlotEngineTest, SavedGeometryComesBack) {
    UseArea(501, 301);
    Call a{.xmin = 0,
           .xmax = 10,
           .relLeft = 0.1,
           .relRight = 0.9,
           .relBottom = 0.1,
           .relTop = 0.9,
           .x = {0},
           .y = {0},
           .lineStyle = StyleSteps,
           .yKind = 51};
    Draw(a);
    GraphState saved;
    SaveGraphState(saved);
    EXPECT_EQ(saved.lineStyle, StyleSteps);
    EXPECT_EQ(saved.yKind, 51);
    EXPECT_EQ(saved.yType, TypeReal64);
    EXPECT_EQ(saved.xDataFlag, 1);
    // A plot with another rectangle and another X range. Without the restore, X = 5 would be far
    // beyond its upper bound of 1.
    Call b{.xmin = 0, .xmax = 1, .x = {0}, .y = {0}, .xGrid = AutomaticStep};
    Draw(b);
    EXPECT_EQ(gCurrentPlot.xGrid, AutomaticStep);
    RestoreGraphState(saved);
    EXPECT_EQ(DataToPixel(5, 0), (PixelPoint{250, 270}));
    // The automatic-step request is kept outside GraphState, so restoring a's geometry leaves the
    // value set by b, although a had no grid.
    EXPECT_EQ(gCurrentPlot.xGrid, AutomaticStep);
}

TEST_F(PlotEngineTest, IndexScaleWithoutXData) {
    // The offset is added to the index before scaling, which gives X = 0, 10, 20, 30 for the four
    // points. On 100 pixels for 30 units these fall in columns 0, 33, 67 and 100.
    gPlot.xIndexScale = 10;
    gPlot.xIndexOffset = -1;
    Call c{.xDataFlag = 0, .autoScale = 1, .y = {0, 50, 100, 25}, .lineStyle = StyleDots};
    Draw(c);
    // X of point k is (k - 1) x 10: bounds 0..30 over 100 pixels.
    EXPECT_EQ(Current().xMin, 0);
    EXPECT_EQ(Current().xMax, 30);
    EXPECT_EQ(Current().xIndexScale, 10);
    EXPECT_EQ(InkedPixels(canvas), (std::vector<Px>{{67, 0}, {33, 50}, {100, 75}, {0, 100}}));
}

TEST_F(PlotEngineTest, PlaceRectKeepsTheRectangleSensible) {
    struct Case {
        const char* what;
        int originX, originY, width, height;
        // Here relTop comes before relBottom and both count downward from the top, unlike the
        // fractions in a plot request.
        double relLeft, relRight, relTop, relBottom;
        PlacedRect expected;  // top, left, width, height
    };
    // In the first case the left is 5.36, rounded to 5, the width 0.98 x 536 = 525.28, so 525, and
    // the height 0.89 x 348 = 309.72, so 310. Reversed pairs are swapped. A width of 4 is raised
    // to 10, and near the right edge the rectangle moves left to 190 so that it still fits in 200.
    // Unusable fractions fall back to the full client area.
    const Case cases[] = {
        {"plot window", 0, 0, 536, 348, 0.01, 0.99, 0.1, 0.99, {35, 5, 525, 310}},
        {"with an origin", 10, 20, 536, 348, 0.01, 0.99, 0.1, 0.99, {55, 15, 525, 310}},
        {"reversed", 0, 0, 536, 348, 0.99, 0.01, 0.99, 0.1, {35, 5, 525, 310}},
        {"narrow", 0, 0, 200, 100, 0.5, 0.52, 0.2, 0.8, {20, 100, 10, 60}},
        {"narrow at the edge", 0, 0, 200, 100, 0.98, 0.99, 0.2, 0.8, {20, 190, 10, 60}},
        {"out of range", 0, 0, 200, 100, NaN, 2, -1, NaN, {0, 0, 200, 100}},
        {"tiny client", 0, 0, 20, 10, 0.1, 0.2, 0.1, 0.2, {1, 2, 5, 5}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(
            PlaceRect(k.originX, k.originY, k.width, k.height, k.relLeft, k.relRight, k.relTop, k.relBottom),
            k.expected);
    }
}

TEST_F(PlotEngineTest, InconsistentTypesAreFatal) {
    double values[] = {1, 2};
    const PlotRequest request{
        .relLeft = 0, .relRight = 1, .relBottom = 0, .relTop = 1, .last = 2, .xKind = 0, .yKind = 0};
    // The same bad type is reported from different places: with X data the message names
    // DessineListe, and with X from the index it names NewDessine.
    EXPECT_FATAL(NewDessine(canvas, request, values, values, 13),
                 "TypeData inconnu dans DessineListe (Devovida),Arret Prog");
    PlotRequest indexed = request;
    indexed.xDataFlag = 0;
    EXPECT_FATAL(NewDessine(canvas, indexed, nullptr, values, 13),
                 "TypeData inconnu dans NewDessine (Devovida),Arret Prog");
    EXPECT_TRUE(InkedPixels(canvas).empty());

    struct Case {
        int xType, yType;
        const char* message;
    };
    // Types 14 are unknown altogether, while TypeText for X and TypeInt64 for Y reach a later
    // check that has its own message for each axis.
    const Case cases[] = {
        {TypeReal64, 14, "TypeData inconnu dans DessineListe (Devovida),Arret Prog"},
        {14, TypeReal64, "TypeData inconnu dans DessineListe (Devovida),Arret Prog"},
        {TypeText, TypeReal64, "type de Data X inconnu dans DessineListe"},
        {TypeReal64, TypeInt64, "type de Data Y inconnu dans DessineListe"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        CurveList xList;
        CurveList yList;
        ListAppend(xList, CurveBlock{values, 2, static_cast<std::uint16_t>(k.xType)});
        ListAppend(yList, CurveBlock{values, 2, static_cast<std::uint16_t>(k.yType)});
        EXPECT_FATAL(DessineListe(canvas, request, xList, yList), k.message);
        // The lists are rebuilt for each case and freed after the expected failure. Their blocks
        // point at the local values array, which stays in use for the next case.
        ListFree(xList);
        ListFree(yList);
    }
}

}  // namespace
}  // namespace qor
