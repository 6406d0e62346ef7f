// Dot font: glyph orientation, text layouts, whole-glyph clipping, WriteNumber's nudges and text
// magnified by the picture's scale.
#include <bit>
#include <string>
#include <vector>

#include "core/Text.h"
#include "plot/DotFont.h"
#include "tests/plot/PlotTestSupport.h"

namespace qor {
namespace {

using test::Cp;
using test::InkedPixels;
using test::Picture;

// Draws text on raster surfaces and compares the pixels, each step resting on the one before.
// Single glyphs are checked against literal pictures, WriteText against glyphs placed at
// worked-out positions, WriteNumber against WriteText, and magnified text against the enlarged
// pixels of the same text at scale 1. Layout, colour, paint area and scale are read from global
// settings, so a test sets them before it draws, and the fixture sets the paint area at the start
// and resets the settings at the end.
class DotFontTest : public test::PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
        // The right and bottom of the paint area are inclusive, hence 299 for a surface of 300.
        gText.PaintArea = PaintRect{0, 0, Width - 1, Height - 1};
    }
    void TearDown() override {
        ResetTextSettings();
        PlotTest::TearDown();
    }
    static constexpr int Width = 300;
    static constexpr int Height = 300;
    RasterCanvas canvas{Width, Height};
};

TEST_F(DotFontTest, GlyphTurnsWithTheDirection) {
    struct Case {
        std::int32_t direction;
        int width, height;
        const char* picture;
    };
    // The given point is the top left corner of the drawn cell in every direction; a quarter turn
    // swaps the cell from 5 x 7 to 7 x 5 without moving that corner.
    const Case cases[] = {
        {TextRightward, 5, 7, "#####\n#....\n#....\n####.\n#....\n#....\n#....\n"},
        {TextLeftward, 5, 7, "....#\n....#\n....#\n.####\n....#\n....#\n#####\n"},
        {TextDownward, 7, 5, "#######\n...#..#\n...#..#\n...#..#\n......#\n"},
        {TextUpward, 7, 5, "#......\n#..#...\n#..#...\n#..#...\n#######\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        RasterCanvas surface(20, 20);
        DrawGlyph(surface, 5, 6, ColorNavy, c.direction, 'F');
        EXPECT_EQ(Picture(surface, 5, 6, c.width, c.height), c.picture);
        EXPECT_EQ(InkedPixels(surface).size(), 14u);  // nothing outside the cell
        // The bounds are inclusive, so this 7 x 7 box holds the upright cell as well as the turned
        // one. Finding the same 14 dots in it as on the whole surface shows that none fell
        // elsewhere.
        EXPECT_EQ(test::CountColor(surface, ColorNavy, 5, 6, 11, 12), 14);
    }
}

TEST_F(DotFontTest, CharactersOutsideTheTableDrawTheDegreeSign) {
    RasterCanvas reference(20, 10);
    DrawGlyph(reference, 2, 2, ColorBlue, TextRightward, '@');
    EXPECT_EQ(Picture(reference, 2, 2, 5, 7), "..##.\n.#..#\n.#..#\n..##.\n.....\n.....\n.....\n");
    // These characters lie on both sides of the table: \x01 is below the printable range, and the
    // others are above ASCII, where a signed char is negative. The glyph lookup has to handle both
    // without indexing outside the table.
    for (const char* utf8 : {"°", "é", "ø", "\x01"}) {
        SCOPED_TRACE(utf8);
        const std::string text = Cp(utf8);
        ASSERT_EQ(text.size(), 1u);
        RasterCanvas surface(20, 10);
        DrawGlyph(surface, 2, 2, ColorBlue, TextRightward, text[0]);
        EXPECT_EQ(surface.Pixels(), reference.Pixels());
    }
    // One glyph per character: "1°2" is three glyphs, seven pixels apart.
    SetTextLayout(TextLeft, TextTop, TextRightward);
    WriteText(canvas, 10, 10, Cp("1°2"));
    RasterCanvas expected(Width, Height);
    DrawGlyph(expected, 10, 10, ColorBlue, TextRightward, '1');
    DrawGlyph(expected, 17, 10, ColorBlue, TextRightward, '@');
    DrawGlyph(expected, 24, 10, ColorBlue, TextRightward, '2');
    EXPECT_EQ(canvas.Pixels(), expected.Pixels());
}

TEST_F(DotFontTest, LayoutsPlaceTheGlyphs) {
    struct Case {
        std::int32_t h, v, d;
        int x, y;    // reference point
        int gx, gy;  // first glyph
        int stepX, stepY;
    };
    // The alignment names the side of the whole text that rests on the reference point, not where
    // reading starts. With TextRight, "AB" covers columns 89 to 100 whether it runs rightward from
    // 89 or leftward from 96. With TextTop, upward text starts at row 107 so that its second glyph
    // has its top at row 100. Centred text is not exactly symmetric: it covers columns 96 to 107
    // around 100.
    const Case cases[] = {
        {TextCentre, TextBottom, TextRightward, 100, 50, 96, 44, 7, 0},  // «AB» at (100, 50)
        {TextLeft, TextBottom, TextRightward, 100, 100, 100, 94, 7, 0},
        {TextRight, TextBottom, TextRightward, 100, 100, 89, 94, 7, 0},
        {TextCentre, TextTop, TextRightward, 100, 100, 96, 100, 7, 0},
        {TextLeft, TextCentre, TextRightward, 100, 100, 100, 97, 7, 0},
        {TextRight, TextBottom, TextLeftward, 100, 100, 96, 94, -7, 0},
        {TextLeft, TextBottom, TextDownward, 100, 100, 100, 89, 0, 7},
        {TextLeft, TextTop, TextUpward, 100, 100, 100, 107, 0, -7},
        {TextLeft, TextBottom, 9, 100, 100, 100, 94, 7, 0},  // unknown direction: rightward
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << " " << c.v << " " << c.d);
        RasterCanvas surface(Width, Height);
        SetTextLayout(c.h, c.v, c.d);
        WriteText(surface, c.x, c.y, "AB");
        // The unknown direction is drawn here with an explicit TextRightward, so the case checks
        // the glyph's orientation as well as the step between glyphs.
        const std::int32_t drawn = c.d == 9 ? TextRightward : c.d;
        RasterCanvas expected(Width, Height);
        DrawGlyph(expected, c.gx, c.gy, ColorBlue, drawn, 'A');
        DrawGlyph(expected, c.gx + c.stepX, c.gy + c.stepY, ColorBlue, drawn, 'B');
        EXPECT_EQ(surface.Pixels(), expected.Pixels());
    }
}

TEST_F(DotFontTest, UpwardTextReadsFromTheBottom) {
    SetTextColor(ColorNavy);
    SetTextLayout(TextLeft, TextCentre, TextUpward);
    WriteText(canvas, 12, 200, "Sortie ");
    RasterCanvas expected(Width, Height);
    const std::string text = "Sortie ";
    for (int i = 0; i < 7; ++i) DrawGlyph(expected, 12, 221 - 7 * i, ColorNavy, TextUpward, text[i]);
    EXPECT_EQ(canvas.Pixels(), expected.Pixels());
    // First glyph in columns 12..18 and rows 221..225, the seventh (blank) in rows 179..183.
    EXPECT_EQ(test::CountColor(canvas, ColorNavy, 12, 221, 18, 225), 15);  // the dots of 'S'
    EXPECT_EQ(test::CountColor(canvas, ColorNavy, 0, 226, Width - 1, Height - 1), 0);
    // Row 186 is the top of the sixth glyph, 221 - 5 * 7. The trailing space still takes a cell
    // above it, so the visible letters sit lower than the full text's extent.
    EXPECT_EQ(test::CountColor(canvas, ColorNavy, 0, 0, Width - 1, 185), 0);
}

TEST_F(DotFontTest, GlyphsLeavingThePaintAreaAreSkippedWhole) {
    // The surfaces below are larger than this area, so a missing glyph is due to the paint area
    // and not to the surface's edge.
    gText.PaintArea = PaintRect{0, 0, 99, 49};
    struct Case {
        int x, y;
        bool drawn;
    };
    const Case cases[] = {
        {95, 10, true},   // right - 4
        {96, 10, false},  // right - 3: no partial glyph
        {10, 43, true},   // bottom - 6
        {10, 44, false}, {-1, 10, false}, {10, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        RasterCanvas surface(120, 60);
        // The glyph is turned, yet the limits are those of the upright 5 x 7 cell: 95 + 4 = 99 and
        // 43 + 6 = 49 just fit.
        DrawGlyph(surface, c.x, c.y, ColorBlue, TextUpward, 'H');
        EXPECT_EQ(InkedPixels(surface).empty(), !c.drawn);
    }
    // The rest of the text is still drawn.
    SetTextLayout(TextLeft, TextTop, TextRightward);
    RasterCanvas surface(120, 60);
    WriteText(surface, -3, 10, "XYZ");
    RasterCanvas expected(120, 60);
    // 'X' at column -3 is skipped but still takes its step, so 'Y' stays at -3 + 7 = 4.
    DrawGlyph(expected, 4, 10, ColorBlue, TextRightward, 'Y');
    DrawGlyph(expected, 11, 10, ColorBlue, TextRightward, 'Z');
    EXPECT_EQ(surface.Pixels(), expected.Pixels());
}

TEST_F(DotFontTest, TextIsCutAt255Characters) {
    // Wide enough for all 256 characters, the last of which would end at column 1789, so it is the
    // length limit that removes it and not clipping.
    gText.PaintArea = PaintRect{0, 0, 1999, 9};
    RasterCanvas surface(2000, 10);
    SetTextLayout(TextLeft, TextTop, TextRightward);
    WriteText(surface, 0, 0, std::string(256, 'I'));
    EXPECT_EQ(test::CountColor(surface, ColorBlue, 0, 0, 7 * 255 - 1, 9), 255 * 11);  // 11 dots per 'I'
    EXPECT_EQ(test::CountColor(surface, ColorBlue, 7 * 255, 0, 1999, 9), 0);
    WriteText(surface, 0, 0, "");
}

TEST_F(DotFontTest, WriteNumberNudgesByLayout) {
    struct Case {
        std::int32_t h, v;
        int dx, dy;
    };
    // The two corners on the main diagonal move the number 3 pixels both ways, off the reference
    // point. Where just one direction is centred, the shift is a single pixel along the centred
    // direction. The other two corners and the fully centred layout do not move.
    const Case cases[] = {
        {TextLeft, TextTop, 3, 3},      {TextLeft, TextCentre, 0, 1},    {TextRight, TextBottom, -3, -3},
        {TextRight, TextCentre, 0, -1}, {TextCentre, TextBottom, -1, 0}, {TextCentre, TextTop, 1, 0},
        {TextLeft, TextBottom, 0, 0},   {TextCentre, TextCentre, 0, 0},  {TextRight, TextTop, 0, 0},
    };
    // The number of digits is a global setting too; the expected text needs the default, which
    // rounds 1.23456 to 1.2346.
    ResetRealDigits();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << " " << c.v);
        SetTextLayout(c.h, c.v, TextRightward);
        RasterCanvas surface(Width, Height);
        WriteNumber(surface, 100, 100, -123456.0);
        RasterCanvas expected(Width, Height);
        // The same layout is in force for both surfaces, so the nudge is the one difference being
        // measured.
        WriteText(expected, 100 + c.dx, 100 + c.dy, "-1.2346E5");
        EXPECT_EQ(surface.Pixels(), expected.Pixels());
    }
}

// A surface that keeps the runs it is given, and draws them as the raster does.
class RunRecorder final : public Canvas {
public:
    RunRecorder(int width, int height) : raster(width, height) {}
    [[nodiscard]] int Width() const override { return raster.Width(); }
    [[nodiscard]] int Height() const override { return raster.Height(); }
    void SetPixel(int x, int y, Rgb color) override { raster.SetPixel(x, y, color); }
    // Lines are dropped, so text drawn with lines would leave nothing on the raster.
    void LineTo(int, int) override {}
    void FillRect(int left, int top, int right, int bottom) override {
        // The brush set on this canvas is separate from the raster's own, so it is copied before
        // each fill; otherwise the fill would use whatever brush the raster had.
        raster.SetBrush(brush);
        raster.FillRect(left, top, right, bottom);
    }
    void DrawText(const TextRun& run) override {
        // The run's text is copied into a string so that the record does not depend on the
        // caller's buffer after the call. The base class then draws the run through the overrides
        // above, which is how the ink reaches the raster.
        runs.push_back(std::string(run.text));
        Canvas::DrawText(run);
    }
    RasterCanvas raster;
    std::vector<std::string> runs;
};

// At scale s every dot of the text of scale 1 becomes an s x s square, every distance from the
// reference point s times longer, and the text stays on its side of the reference point: right
// and bottom alignments end on it, centred text straddles it.
TEST_F(DotFontTest, ScaledTextIsTheMagnifiedTextOnTheSameSideOfTheReference) {
    const std::int32_t horizontal[] = {TextLeft, TextRight, TextCentre};
    const std::int32_t vertical[] = {TextTop, TextBottom, TextCentre};
    const std::int32_t directions[] = {TextRightward, TextLeftward, TextDownward, TextUpward};
    constexpr int X = 150;
    constexpr int Y = 100;
    for (const int scale : {2, 3}) {
        for (const std::int32_t h : horizontal) {
            for (const std::int32_t v : vertical) {
                for (const std::int32_t d : directions) {
                    SCOPED_TRACE(testing::Message() << "x" << scale << " " << h << " " << v << " " << d);
                    SetTextLayout(h, v, d);
                    // The previous pass left the scale at 2 or 3, so it must go back to 1 before
                    // the small text is drawn.
                    gText.scale = 1;
                    RasterCanvas small(Width, Height);
                    WriteText(small, X, Y, "Fg7");
                    WriteNumber(small, X - 20, Y + 20, -0.5);
                    gText.scale = scale;
                    RasterCanvas large(Width, Height);
                    WriteText(large, X, Y, "Fg7");
                    // The number's offset from (X, Y) is multiplied as well, so both texts grow
                    // about the same point. At scale 3 it moves from (130, 120) to (90, 160), and
                    // the nudge WriteNumber adds must grow with it.
                    WriteNumber(large, X - 20 * scale, Y + 20 * scale, -0.5);

                    const int grown = scale - 1;
                    // This shifts every square so that the dot on the reference column stays on
                    // the right side of it. At scale 3 that dot covers columns 148 to 150 for
                    // right alignment, 150 to 152 for left and 149 to 151 for centred. At scale 2
                    // the division gives 0, so a centred dot covers 150 and 151.
                    const int cx = h == TextRight ? -grown : h == TextCentre ? -grown / 2 : 0;
                    const int cy = v == TextBottom ? -grown : v == TextCentre ? -grown / 2 : 0;
                    std::vector<test::Px> expected;
                    for (const test::Px& p : InkedPixels(small)) {
                        for (int i = 0; i < scale; ++i) {
                            for (int j = 0; j < scale; ++j) {
                                // Squares of neighbouring dots start exactly scale pixels apart
                                // and cannot overlap, so the list has no duplicates to remove
                                // before the comparison.
                                expected.push_back(
                                    {X + scale * (p.x - X) + cx + j, Y + scale * (p.y - Y) + cy + i});
                            }
                        }
                    }
                    // Without ink in the small text, two empty lists would compare equal and the
                    // case would prove nothing.
                    ASSERT_FALSE(expected.empty());
                    EXPECT_EQ(InkedPixels(large), test::Sorted(expected));
                }
            }
        }
    }
}

TEST_F(DotFontTest, ScaledGlyphsLeavingThePaintAreaAreSkippedWholeAndTheRestIsOneRun) {
    gText.PaintArea = PaintRect{0, 0, 99, 49};
    gText.scale = 2;
    SetTextLayout(TextLeft, TextTop, TextRightward);
    RunRecorder surface(120, 60);
    // Cells of 10 x 14 pixels, 14 apart: of those at x = 49, 63, 77 and 91 the last would end at
    // column 100.
    WriteText(surface, 49, 36, "ABCD");    // rows 36..49: the last row of the area
    WriteText(surface, 48, 37, "EFGH");    // one row lower: nothing
    WriteText(surface, -20, 0, "IJKLMN");  // cells at -20 and -6 are left out
    // The text that lies entirely outside makes no DrawText call at all, not even one with an
    // empty run.
    EXPECT_EQ(surface.runs, (std::vector<std::string>{"ABC", "KLMN"}));
    int dots = 0;
    for (const char c : std::string("ABCKLMN")) {
        for (const std::uint8_t column : GlyphTable[static_cast<std::size_t>(GlyphIndex(c))]) {
            // A glyph is stored as columns with one bit per dot, so the set bits give its number
            // of dots.
            dots += std::popcount(column);
        }
    }
    // Each dot becomes a 2 x 2 square, hence the factor 4. The two runs lie in rows 36 to 49 and 0
    // to 13, so they share no pixels and their counts add up. Counting over the whole surface also
    // catches ink outside the paint area.
    EXPECT_EQ(test::CountColor(surface.raster, ColorBlue, 0, 0, 119, 59), 4 * dots);
}

}  // namespace
}  // namespace qor
