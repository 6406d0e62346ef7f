// Dot font: glyph orientation, text layouts, whole-glyph clipping and WriteNumber's nudges.
#include <string>

#include "core/Text.h"
#include "plot/DotFont.h"
#include "tests/plot/PlotTestSupport.h"

namespace qor {
namespace {

using test::Cp;
using test::InkedPixels;
using test::Picture;

class DotFontTest : public test::PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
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
        EXPECT_EQ(test::CountColor(surface, ColorNavy, 5, 6, 11, 12), 14);
    }
}

TEST_F(DotFontTest, CharactersOutsideTheTableDrawTheDegreeSign) {
    RasterCanvas reference(20, 10);
    DrawGlyph(reference, 2, 2, ColorBlue, TextRightward, '@');
    EXPECT_EQ(Picture(reference, 2, 2, 5, 7), "..##.\n.#..#\n.#..#\n..##.\n.....\n.....\n.....\n");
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
    EXPECT_EQ(test::CountColor(canvas, ColorNavy, 0, 0, Width - 1, 185), 0);
}

TEST_F(DotFontTest, GlyphsLeavingThePaintAreaAreSkippedWhole) {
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
        DrawGlyph(surface, c.x, c.y, ColorBlue, TextUpward, 'H');
        EXPECT_EQ(InkedPixels(surface).empty(), !c.drawn);
    }
    // The rest of the text is still drawn.
    SetTextLayout(TextLeft, TextTop, TextRightward);
    RasterCanvas surface(120, 60);
    WriteText(surface, -3, 10, "XYZ");
    RasterCanvas expected(120, 60);
    DrawGlyph(expected, 4, 10, ColorBlue, TextRightward, 'Y');
    DrawGlyph(expected, 11, 10, ColorBlue, TextRightward, 'Z');
    EXPECT_EQ(surface.Pixels(), expected.Pixels());
}

TEST_F(DotFontTest, TextIsCutAt255Characters) {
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
    const Case cases[] = {
        {TextLeft, TextTop, 3, 3},      {TextLeft, TextCentre, 0, 1},    {TextRight, TextBottom, -3, -3},
        {TextRight, TextCentre, 0, -1}, {TextCentre, TextBottom, -1, 0}, {TextCentre, TextTop, 1, 0},
        {TextLeft, TextBottom, 0, 0},   {TextCentre, TextCentre, 0, 0},  {TextRight, TextTop, 0, 0},
    };
    ResetRealDigits();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << " " << c.v);
        SetTextLayout(c.h, c.v, TextRightward);
        RasterCanvas surface(Width, Height);
        WriteNumber(surface, 100, 100, -123456.0);
        RasterCanvas expected(Width, Height);
        WriteText(expected, 100 + c.dx, 100 + c.dy, "-1.2346E5");
        EXPECT_EQ(surface.Pixels(), expected.Pixels());
    }
}

}  // namespace
}  // namespace qor
