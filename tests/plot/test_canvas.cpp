// Raster surface: lines without their end pixel, pen widths, patterns, invert mode, fills and
// clipping.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "plot/Canvas.h"
#include "tests/plot/PlotTestSupport.h"

namespace qor {
namespace {

using test::InkedPixels;
using test::Px;
using test::Sorted;

class CanvasTest : public test::PlotTest {};

TEST_F(CanvasTest, LinesCoverTheStartAndStopBeforeTheEnd) {
    struct Case {
        int x0, y0, x1, y1;
        std::vector<Px> pixels;
    };
    const Case cases[] = {
        {1, 1, 5, 1, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {5, 1, 1, 1, {{5, 1}, {4, 1}, {3, 1}, {2, 1}}},
        {2, 6, 2, 3, {{2, 6}, {2, 5}, {2, 4}}},
        // The minor coordinate is the nearest on the ideal line, halves away from the start.
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
        {4, 2, 0, 0, {{4, 2}, {3, 1}, {2, 1}, {1, 0}}},
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}}},
        {3, 3, 6, 6, {{3, 3}, {4, 4}, {5, 5}}},
        {3, 3, 3, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
        RasterCanvas canvas(8, 8);
        canvas.MoveTo(c.x0, c.y0);
        canvas.LineTo(c.x1, c.y1);
        EXPECT_EQ(InkedPixels(canvas), Sorted(c.pixels));
        EXPECT_EQ(canvas.PenX(), c.x1);
        EXPECT_EQ(canvas.PenY(), c.y1);
    }
}

TEST_F(CanvasTest, PolylineJointsAreDrawnOnce) {
    RasterCanvas canvas(8, 8);
    canvas.SetPenMode(PenMode::Invert);
    canvas.MoveTo(1, 1);
    canvas.LineTo(5, 1);
    canvas.LineTo(5, 5);
    canvas.LineTo(1, 5);
    canvas.LineTo(1, 1);
    // Inverted twice a pixel would be white again: the closed square is complete.
    EXPECT_EQ(InkedPixels(canvas).size(), 16u);
    EXPECT_EQ(canvas.Pixel(5, 1), ColorBlack);
    EXPECT_EQ(canvas.Pixel(1, 1), ColorBlack);
}

TEST_F(CanvasTest, WidePensAddLinesBelowOrToTheRight) {
    RasterCanvas canvas(10, 10);
    canvas.SetPen(Pen{ColorBlue, 3, PenStyle::Solid, PenMode::Copy});
    canvas.MoveTo(1, 1);
    canvas.LineTo(4, 1);  // major axis x: rows 1, 2, 3
    canvas.MoveTo(7, 8);
    canvas.LineTo(7, 6);  // major axis y: columns 7, 8, 9
    std::vector<Px> expected;
    for (int y = 1; y <= 3; ++y) {
        for (int x = 1; x <= 3; ++x) expected.push_back({x, y});
    }
    for (int x = 7; x <= 9; ++x) {
        expected.push_back({x, 8});
        expected.push_back({x, 7});
    }
    EXPECT_EQ(InkedPixels(canvas), Sorted(expected));
    EXPECT_EQ(canvas.Pixel(2, 2), ColorBlue);
}

// Row y (or column x) of the surface from 0 to length - 1, '#' where it is not white.
std::string Row(const RasterCanvas& c, int y, int length) {
    std::string text;
    for (int x = 0; x < length; ++x) text += c.Pixel(x, y) == ColorWhite ? '.' : '#';
    return text;
}
std::string Column(const RasterCanvas& c, int x, int length) {
    std::string text;
    for (int y = 0; y < length; ++y) text += c.Pixel(x, y) == ColorWhite ? '.' : '#';
    return text;
}

TEST_F(CanvasTest, PatternedPensDrawTheirPatternAlongTheMajorAxis) {
    struct Case {
        PenStyle style;
        int width;
        const char* row;  // the 33 pixels of a line from x = 0 to 33
    };
    const Case cases[] = {
        {PenStyle::Solid, 1, "#################################"},
        {PenStyle::Dash, 1, "######...######...######...######"},
        {PenStyle::Dot, 1, "#..#..#..#..#..#..#..#..#..#..#.."},
        {PenStyle::DashDot, 1, "######..#..######..#..######..#.."},
        // A wide pen's pattern is as many times longer; each of its lines follows it.
        {PenStyle::Dash, 2, "############......############..."},
        {PenStyle::Dot, 3, "###......###......###......###..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.style) << " x" << c.width);
        RasterCanvas canvas(40, 40);
        canvas.SetPen(Pen{ColorNavy, c.width, c.style, PenMode::Copy});
        canvas.MoveTo(0, 1);
        canvas.LineTo(33, 1);
        for (int k = 0; k < c.width; ++k) EXPECT_EQ(Row(canvas, 1 + k, 33), c.row);
        EXPECT_EQ(Row(canvas, 1 + c.width, 40), std::string(40, '.'));

        RasterCanvas vertical(40, 40);
        vertical.SetPen(Pen{ColorNavy, c.width, c.style, PenMode::Copy});
        vertical.MoveTo(5, 0);
        vertical.LineTo(7, 33);  // major axis y, the pattern counted along it
        std::string seen;
        for (int y = 0; y < 33; ++y) {
            bool inked = false;
            for (int x = 0; x < 40; ++x) inked = inked || vertical.Pixel(x, y) != ColorWhite;
            seen += inked ? '#' : '.';
        }
        EXPECT_EQ(seen, c.row);
    }
}

TEST_F(CanvasTest, PatternsRunOnAcrossSegmentsAndRestartAfterAMove) {
    RasterCanvas whole(40, 10);
    whole.SetPenStyle(PenStyle::DashDot);
    whole.MoveTo(0, 2);
    whole.LineTo(33, 2);

    // The same line as segments that each move to the end of the previous one, as a curve is drawn.
    RasterCanvas pieces(40, 10);
    pieces.SetPenStyle(PenStyle::DashDot);
    for (const auto& [from, to] : {std::pair{0, 4}, {4, 5}, {5, 5}, {5, 17}, {17, 33}}) {
        pieces.MoveTo(from, 2);
        pieces.LineTo(to, 2);
    }
    EXPECT_EQ(Row(pieces, 2, 40), Row(whole, 2, 40));

    // A move elsewhere starts the pattern again; so does a line that starts off the surface,
    // whose pattern is counted from its own start.
    RasterCanvas restarted(40, 10);
    restarted.SetPenStyle(PenStyle::Dash);
    restarted.MoveTo(0, 2);
    restarted.LineTo(4, 2);
    restarted.MoveTo(10, 2);
    restarted.LineTo(25, 2);
    restarted.MoveTo(-5, 4);
    restarted.LineTo(13, 4);
    restarted.MoveTo(30, 7);
    restarted.LineTo(30, 30);
    EXPECT_EQ(Row(restarted, 2, 26), "####......######...######.");
    EXPECT_EQ(Row(restarted, 4, 14), "#...######....");
    EXPECT_EQ(Column(restarted, 30, 10), ".......###");

    // Invert mode complements the pattern's pixels only.
    RasterCanvas inverted(40, 10);
    inverted.SetPen(Pen{ColorBlue, 1, PenStyle::Dot, PenMode::Invert});
    inverted.MoveTo(0, 0);
    inverted.LineTo(7, 0);
    EXPECT_EQ(Row(inverted, 0, 8), "#..#..#.");
    EXPECT_EQ(inverted.Pixel(3, 0), ColorBlack);
}

// A pen of width w draws what w one-pixel lines side by side draw, shifted 0..w-1 pixels along the
// minor axis, clipped at the edges, in both modes.
TEST_F(CanvasTest, WidePenIsItsLinesSideBySide) {
    struct Case {
        int x0, y0, x1, y1;
    };
    const Case cases[] = {{1, 1, 17, 6}, {3, 18, 5, -2}, {-4, 17, 21, 19}, {18, -3, 19, 20}, {0, 0, 19, 19}};
    for (const PenMode mode : {PenMode::Copy, PenMode::Invert}) {
        for (const int width : {2, 3, 5}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1 << " x" << width
                             << (mode == PenMode::Invert ? " inverted" : ""));
                RasterCanvas wide(20, 20);
                wide.SetPen(Pen{ColorBlue, width, PenStyle::Solid, mode});
                wide.MoveTo(c.x0, c.y0);
                wide.LineTo(c.x1, c.y1);
                const bool majorIsX = std::abs(c.x1 - c.x0) >= std::abs(c.y1 - c.y0);
                RasterCanvas thin(20, 20);
                thin.SetPen(Pen{ColorBlue, 1, PenStyle::Solid, mode});
                for (int k = 0; k < width; ++k) {
                    thin.MoveTo(c.x0 + (majorIsX ? 0 : k), c.y0 + (majorIsX ? k : 0));
                    thin.LineTo(c.x1 + (majorIsX ? 0 : k), c.y1 + (majorIsX ? k : 0));
                }
                EXPECT_EQ(wide.Pixels(), thin.Pixels());
            }
        }
    }
}

TEST_F(CanvasTest, InvertModeComplementsAndDrawingTwiceRestores) {
    RasterCanvas canvas(12, 12);
    canvas.SetPixel(3, 3, ColorBlue);
    const std::vector<std::uint32_t> before = canvas.Pixels();
    canvas.SetPen(Pen{ColorBlue, 2, PenStyle::Solid, PenMode::Invert});
    const auto figure = [&] {
        canvas.MoveTo(0, 3);
        canvas.LineTo(11, 3);
        canvas.MoveTo(3, 0);
        canvas.LineTo(9, 11);
    };
    figure();
    EXPECT_EQ(canvas.Pixel(0, 3), ColorBlack);            // white inverted
    EXPECT_EQ(canvas.Pixel(3, 3), MakeRgb(255, 255, 0));  // blue inverted, whatever the pen colour
    figure();
    EXPECT_EQ(canvas.Pixels(), before);
}

TEST_F(CanvasTest, FillLeavesTheRightColumnAndBottomRow) {
    RasterCanvas canvas(6, 6);
    canvas.SetBrush(Brush{ColorNavy, BrushStyle::Solid});
    canvas.FillRect(1, 2, 4, 4);
    EXPECT_EQ(InkedPixels(canvas, ColorWhite),
              (std::vector<Px>{{1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(canvas.Pixel(2, 3), ColorNavy);

    RasterCanvas untouched(6, 6);
    untouched.FillRect(4, 4, 1, 1);  // inverted
    untouched.FillRect(2, 2, 2, 5);  // empty
    untouched.SetBrush(Brush{ColorNavy, BrushStyle::Clear});
    untouched.FillRect(0, 0, 6, 6);
    EXPECT_TRUE(InkedPixels(untouched).empty());

    RasterCanvas clipped(4, 4);
    clipped.SetBrush(Brush{ColorNavy, BrushStyle::Solid});
    clipped.FillRect(-100, -100, 100, 100);
    EXPECT_EQ(InkedPixels(clipped).size(), 16u);
}

// A white fill over a cleared white surface changes nothing, but one over pixels drawn since
// (a line, a wide pen's extra lines, a dot, an inverted line, a fill) must still cover them.
TEST_F(CanvasTest, WhiteFillsCoverWhatWasDrawnSinceTheClear) {
    const auto drawings = {
        +[](RasterCanvas& c) {
            c.MoveTo(0, 3);
            c.LineTo(9, 3);
        },
        +[](RasterCanvas& c) {
            c.SetPenWidth(3);
            c.MoveTo(0, 0);
            c.LineTo(9, 0);
        },
        +[](RasterCanvas& c) {
            c.SetPenWidth(3);
            c.MoveTo(1, 1);
            c.LineTo(1, 9);
        },
        +[](RasterCanvas& c) { c.SetPixel(5, 5, ColorNavy); },
        +[](RasterCanvas& c) {
            c.SetPenMode(PenMode::Invert);
            c.MoveTo(9, 9);
            c.LineTo(2, 2);
        },
        +[](RasterCanvas& c) {
            c.SetBrush(Brush{ColorNavy, BrushStyle::Solid});
            c.FillRect(0, 0, 10, 10);
        },
    };
    for (const auto draw : drawings) {
        RasterCanvas canvas(12, 12);
        canvas.Clear(ColorWhite);
        draw(canvas);
        ASSERT_FALSE(InkedPixels(canvas).empty());
        canvas.SetBrush(Brush{ColorWhite, BrushStyle::Solid});
        canvas.FillRect(1, 1, 11, 11);
        for (const Px& p : InkedPixels(canvas)) EXPECT_TRUE(p.x == 0 || p.y == 0 || p.x == 11 || p.y == 11);
        canvas.Clear(ColorSilver);  // a surface cleared to another colour is filled
        canvas.FillRect(1, 1, 3, 3);
        EXPECT_EQ(canvas.Pixel(2, 2), ColorWhite);
    }
}

TEST_F(CanvasTest, DrawingOutsideIsClippedAndFarLinesStayCheap) {
    RasterCanvas canvas(16, 10);
    canvas.SetPixel(-1, 0, ColorBlue);
    canvas.SetPixel(16, 0, ColorBlue);
    canvas.SetPixel(0, 10, ColorBlue);
    EXPECT_TRUE(InkedPixels(canvas).empty());
    EXPECT_EQ(canvas.Pixel(-1, -1), ColorBlack);

    // Ends a billion pixels away: only the visible stretch is walked.
    canvas.MoveTo(-1'000'000'000, 4);
    canvas.LineTo(1'000'000'000, 4);
    canvas.MoveTo(-1'000'000'000, -1'000'000'000);
    canvas.LineTo(1'000'000'000, 1'000'000'000);
    std::vector<Px> expected;
    expected.reserve(16);
    for (int x = 0; x < 16; ++x) expected.push_back({x, 4});
    for (int i = 0; i < 10; ++i) {
        if (i != 4) expected.push_back({i, i});
    }
    EXPECT_EQ(InkedPixels(canvas), Sorted(expected));
}

TEST_F(CanvasTest, ResizeAndZeroSizeSurfaces) {
    RasterCanvas canvas(0, 0);
    canvas.MoveTo(0, 0);
    canvas.LineTo(5, 5);
    canvas.FillRect(0, 0, 5, 5);
    canvas.SetPixel(0, 0, ColorBlue);
    EXPECT_TRUE(canvas.Pixels().empty());

    canvas.SetPen(Pen{ColorNavy, 2, PenStyle::Solid, PenMode::Invert});
    canvas.Resize(3, 2, ColorBlue);
    EXPECT_EQ(canvas.Pixels(), std::vector<std::uint32_t>(6, 0x0000FF));
    EXPECT_EQ(canvas.GetPen(), (Pen{ColorNavy, 2, PenStyle::Solid, PenMode::Invert}));
    RasterCanvas negative(-4, 7);
    EXPECT_EQ(negative.Width(), 0);
    EXPECT_TRUE(negative.Pixels().empty());
}

}  // namespace
}  // namespace qor
