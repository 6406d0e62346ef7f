// Vector surface: figures recorded in drawing order, polylines joined from segments, the SVG
// document read back by a strict XML reader, the Unicode text of dot-font runs, and the PDF.
#include <string>
#include <vector>

#include "plot/DotFont.h"
#include "plot/PdfWriter.h"
#include "plot/VectorCanvas.h"
#include "tests/plot/PlotTestSupport.h"
#include "tests/plot/SvgTestSupport.h"

namespace qor {
namespace {

class VectorCanvasTest : public test::PlotTest {
protected:
    void TearDown() override {
        ResetTextSettings();
        PlotTest::TearDown();
    }
};

std::vector<VectorPoint> PointsOf(const VectorFigure& figure) {
    const auto* line = std::get_if<VectorPolyline>(&figure);
    return line != nullptr ? line->points : std::vector<VectorPoint>{};
}

TEST_F(VectorCanvasTest, SegmentsThatFollowEachOtherWithOnePenAreOnePolyline) {
    VectorCanvas canvas(100, 60);
    ASSERT_EQ(canvas.Figures().size(), 1u);  // the background
    const auto* background = std::get_if<VectorRectangle>(&canvas.Figures()[0]);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->right, 100);
    EXPECT_EQ(background->color, ColorWhite);

    // As DrawClippedSegment draws a curve: each segment moves to the end of the previous one.
    for (const auto& [from, to] : {std::pair{VectorPoint{1, 1}, VectorPoint{5, 1}},
                                   {{5, 1}, {5, 1}},  // nothing drawn, nothing added
                                   {{5, 1}, {5, 7}},
                                   {{5, 7}, {9, 9}}}) {
        canvas.MoveTo(from.x, from.y);
        canvas.LineTo(to.x, to.y);
    }
    canvas.LineTo(20, 9);  // from the pen position
    ASSERT_EQ(canvas.Figures().size(), 2u);
    EXPECT_EQ(PointsOf(canvas.Figures()[1]),
              (std::vector<VectorPoint>{{1, 1}, {5, 1}, {5, 7}, {9, 9}, {20, 9}}));

    canvas.SetPenColor(ColorNavy);  // another pen: another polyline
    canvas.LineTo(20, 30);
    canvas.MoveTo(40, 40);  // a jump: another polyline
    canvas.LineTo(50, 40);
    canvas.SetPen(Pen{ColorNavy, 0, PenStyle::Dot, PenMode::Invert});
    canvas.LineTo(60, 40);
    ASSERT_EQ(canvas.Figures().size(), 5u);
    EXPECT_EQ(PointsOf(canvas.Figures()[2]), (std::vector<VectorPoint>{{20, 9}, {20, 30}}));
    EXPECT_EQ(PointsOf(canvas.Figures()[3]), (std::vector<VectorPoint>{{40, 40}, {50, 40}}));
    const auto& dotted = std::get<VectorPolyline>(canvas.Figures()[4]);
    EXPECT_EQ(dotted.pen, (Pen{ColorNavy, 1, PenStyle::Dot, PenMode::Copy}));  // width 1 at least

    // Pixels and fills are rectangles of the surface; a clear brush, an empty rectangle or one
    // wholly outside adds nothing.
    canvas.SetPixel(3, 4, ColorBlue);
    canvas.SetBrush(Brush{ColorSilver, BrushStyle::Solid});
    canvas.FillRect(10, 20, 30, 25);
    canvas.FillRect(10, 20, 10, 25);
    canvas.FillRect(100, 0, 120, 10);
    canvas.FillRect(-20, -20, 0, 10);
    canvas.SetBrush(Brush{ColorSilver, BrushStyle::Clear});
    canvas.FillRect(0, 0, 50, 50);
    ASSERT_EQ(canvas.Figures().size(), 7u);
    const auto& pixel = std::get<VectorRectangle>(canvas.Figures()[5]);
    EXPECT_EQ((std::vector<int>{pixel.left, pixel.top, pixel.right, pixel.bottom}),
              (std::vector<int>{3, 4, 4, 5}));
    EXPECT_EQ(pixel.color, ColorBlue);
    EXPECT_EQ(std::get<VectorRectangle>(canvas.Figures()[6]).color, ColorSilver);
}

TEST_F(VectorCanvasTest, TextRunsAreKeptAsTextAndReadAsTheirGlyphs) {
    gText.PaintArea = PaintRect{0, 0, 99, 59};
    VectorCanvas canvas(100, 60);
    SetTextColor(ColorNavy);
    SetTextLayout(TextLeft, TextTop, TextRightward);
    WriteText(canvas, -3, 10, "XYZ");  // 'X' would leave the paint area
    ASSERT_EQ(canvas.Figures().size(), 2u);
    const auto& run = std::get<VectorText>(canvas.Figures()[1]);
    EXPECT_EQ(run.text, "YZ");
    EXPECT_EQ(run.x, 4);
    EXPECT_EQ(run.y, 10);
    EXPECT_EQ(run.color, ColorNavy);

    struct Case {
        std::string text;  // Windows-1252
        const char* utf8;
    };
    const Case cases[] = {
        {"Courbe n\xF8 1", "Courbe n\xC2\xB0 1"},  // every glyph of the degree sign reads "°"
        {"90@ \xE9", "90\xC2\xB0 \xC2\xB0"},
        {"~\x7F", "\xE2\x86\x92\xE2\x86\x90"},  // the two arrows
        {"a<b & \"c\"", "a<b & \"c\""},
    };
    for (const Case& c : cases) EXPECT_EQ(GlyphText(c.text), c.utf8) << c.text;
}

TEST_F(VectorCanvasTest, SvgDocumentReadsBackWithEveryFigure) {
    VectorCanvas canvas(525, 310);
    canvas.MoveTo(1, 1);
    canvas.LineTo(5, 1);
    canvas.LineTo(5, 7);
    canvas.SetPen(Pen{ColorNavy, 2, PenStyle::Dash, PenMode::Copy});
    canvas.MoveTo(-3, 0);
    canvas.LineTo(10, 0);
    canvas.SetPen(Pen{ColorBlue, 1, PenStyle::DashDot, PenMode::Copy});
    canvas.MoveTo(0, 300);
    canvas.LineTo(500, 300);
    canvas.SetPixel(7, 8, ColorBlue);
    const std::string escaped = "a<b & c>d \xF8";
    for (const std::int32_t d : {TextRightward, TextLeftward, TextDownward, TextUpward}) {
        canvas.DrawText(TextRun{20, 30, escaped, ColorNavy, d, 2});
    }

    test::SvgDocument svg;
    ASSERT_EQ(test::ReadSvg(EncodeSvg(canvas), svg), "");
    EXPECT_EQ(svg.root.attributes.at("width"), "525");
    EXPECT_EQ(svg.root.attributes.at("height"), "310");
    EXPECT_EQ(svg.root.attributes.at("viewBox"), "0 0 525 310");
    ASSERT_EQ(svg.polylines.size(), 3u);
    // Through the centres of the pen's squares: + 0.5 for a pen of width 1, + 1 for width 2.
    EXPECT_EQ(svg.polylines[0].xs, (std::vector<double>{1.5, 5.5, 5.5}));
    EXPECT_EQ(svg.polylines[0].ys, (std::vector<double>{1.5, 1.5, 7.5}));
    EXPECT_TRUE(svg.polylines[0].dashes.empty());
    EXPECT_EQ(svg.polylines[1].xs, (std::vector<double>{-2, 11}));
    EXPECT_EQ(svg.polylines[1].width, 2);
    EXPECT_EQ(svg.polylines[1].dashes, (std::vector<double>{12, 6}));  // twice the pattern
    EXPECT_EQ(svg.polylines[1].stroke, ColorNavy);
    EXPECT_EQ(svg.polylines[2].dashes, (std::vector<double>{6, 2, 1, 2}));
    ASSERT_EQ(svg.rects.size(), 2u);  // the background and the pixel
    EXPECT_EQ(svg.rects[1].attributes.at("x"), "7");
    EXPECT_EQ(svg.rects[1].attributes.at("width"), "1");

    // Each character on its cell: 14 pixels apart at scale 2, the baseline under the 7 rows of
    // dots, the cell turned about the corner that lands on (20, 30).
    ASSERT_EQ(svg.texts.size(), 4u);
    struct Turn {
        double tx, ty, angle;
    };
    const Turn turns[] = {{20, 30, 0}, {30, 44, 180}, {34, 30, 90}, {20, 40, -90}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const test::SvgText& t = svg.texts[i];
        EXPECT_EQ(t.text, "a<b & c>d \xC2\xB0");
        EXPECT_EQ(t.xs.size(), escaped.size());
        EXPECT_EQ(t.xs[1], 14);
        EXPECT_EQ(t.xs.back(), 14.0 * (static_cast<double>(escaped.size()) - 1));
        EXPECT_EQ(t.y, 14);
        EXPECT_EQ(t.fontSize, 20);
        EXPECT_EQ(t.fill, ColorNavy);
        EXPECT_EQ(t.tx, turns[i].tx);
        EXPECT_EQ(t.ty, turns[i].ty);
        EXPECT_EQ(t.angle, turns[i].angle);
    }

    // Drawn at scale 4 on a grid 4 times finer, the document keeps the size of scale 1.
    test::SvgDocument finer;
    ASSERT_EQ(test::ReadSvg(EncodeSvg(VectorCanvas(2101, 1240), 4), finer), "");
    EXPECT_EQ(finer.root.attributes.at("width"), "525.25");
    EXPECT_EQ(finer.root.attributes.at("height"), "310");
    EXPECT_EQ(finer.root.attributes.at("viewBox"), "0 0 2101 1240");
}

TEST_F(VectorCanvasTest, PdfIsOnePageOfThePicturesSize) {
    VectorCanvas canvas(525, 310);
    canvas.MoveTo(10, 10);
    canvas.LineTo(500, 300);
    canvas.DrawText(TextRun{20, 30, "MODULE EN dB", ColorNavy, TextRightward, 1});
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        VectorCanvas larger(525 * scale, 310 * scale);
        larger.DrawText(TextRun{20, 30, "Pulsation", ColorNavy, TextUpward, scale});
        const std::string pdf = EncodePdf(scale == 1 ? canvas : larger, scale);
        ASSERT_EQ(pdf.rfind("%PDF-1.", 0), 0u);
        EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
        EXPECT_NE(pdf.find("/MediaBox [ 0 0 393.75 232.5 ]"), std::string::npos);  // 0.75 pt a pixel
        EXPECT_NE(pdf.find("/FontFile"), std::string::npos);  // the text's font is embedded
    }
    EXPECT_EQ(EncodePdf(VectorCanvas(0, 10)), "");
}

}  // namespace
}  // namespace qor
