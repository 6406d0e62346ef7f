// The pictures of the frequency and time results on a vector surface against the raster one:
// every curve point of the SVG on a pixel of its curve and every curve pixel near the SVG's line,
// every character of its texts on the raster's glyph; the scaled raster pictures; black and white.
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "plot/VectorCanvas.h"
#include "responses/FrequencyPlot.h"
#include "app/PlotPicture.h"
#include "responses/ResponseBuffers.h"
#include "tests/plot/SvgTestSupport.h"
#include "tests/responses/PlotResponsesTest.h"

namespace qor {
namespace {

using test::SvgDocument;

// One command and the picture sizes to draw its results at.
struct PictureCase {
    const char* name;
    bool frequency;
    int type;  // plot type index (0 Bode, 1 Black, 2 Nyquist) or response index (0 impulse, 1 step)
    std::vector<std::string> lines;
    bool discrete;  // first defines a discrete F (period 0.2 s) the lines may use
};

const PictureCase Cases[] = {
    {"bode", true, 0, {"1/(p+1)", "1/(p*p+0.2*p+1)", "10/(p+1)/(p+1)/(p+1)", "p/(p+10)"}, false},
    {"black", true, 1, {"4/(p+1)/(p+1)/(p+1)", "1/(p*p+0.2*p+1)"}, false},
    {"nyquist", true, 2, {"2/(p+1)/(p+1)", "F"}, true},
    {"step", false, 1, {"1/(p*p+0.3*p+1)", "1/(p+1)", "2/(p+1)/(p+1)/(p+1)"}, false},
    {"discrete", false, 0, {"F", "F*F"}, true},
};

void PrintTo(const PictureCase& c, std::ostream* out) {
    *out << c.name;
}

class VectorPictureTest : public test::PlotResponsesTest, public ::testing::WithParamInterface<PictureCase> {
protected:
    // The command of the case; its results become the current plot, as while the window shows them.
    void Command(const PictureCase& c) {
        if (c.discrete) Define("F", "0.2/(1-0.8/Z)", DiscreteKind, 0.2);
        if (c.frequency) {
            FrequencyRequest request;
            request.lines = c.lines;
            request.typeIndex = c.type;
            request.pointsText = "400";
            ASSERT_EQ(OkFreqClick(request).message, "");
            gPlotWindow.PlotMode = ShownPlot::Frequency;
        } else {
            TimeRequest request;
            request.lines = c.lines;
            request.typeIndex = c.type;
            request.durationText = "12";
            ASSERT_EQ(OKTempClick(request).message, "");
            gPlotWindow.PlotMode = ShownPlot::Time;
        }
        curves = static_cast<int>(c.lines.size());
    }
    void TearDown() override {
        FreeAll();
        PlotResponsesTest::TearDown();
    }
    // The colour of each curve, 1-based, as the colour picture draws it.
    static Rgb Colour(int curve) {
        return Rgb{CurveColors[static_cast<std::size_t>(CurveColorIndex(curve))]};
    }
    int curves = 0;
};

// Pixels near the polylines of one colour: each pixel whose centre lies within `reach` of a
// segment, the polyline's points taken back to the pixel squares they stand for.
std::set<std::pair<int, int>> NearPixels(const std::vector<test::SvgPolyline>& lines, Rgb colour,
                                         double reach) {
    std::set<std::pair<int, int>> near;
    for (const test::SvgPolyline& line : lines) {
        if (line.stroke != colour) continue;
        for (std::size_t i = 0; i + 1 < line.xs.size(); ++i) {
            const double ax = line.xs[i];
            const double ay = line.ys[i];
            const double bx = line.xs[i + 1];
            const double by = line.ys[i + 1];
            const double length2 = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
            for (int y = static_cast<int>(std::floor(std::min(ay, by) - reach));
                 y <= static_cast<int>(std::ceil(std::max(ay, by) + reach)); ++y) {
                for (int x = static_cast<int>(std::floor(std::min(ax, bx) - reach));
                     x <= static_cast<int>(std::ceil(std::max(ax, bx) + reach)); ++x) {
                    const double cx = x + 0.5;
                    const double cy = y + 0.5;
                    double t = length2 > 0 ? ((cx - ax) * (bx - ax) + (cy - ay) * (by - ay)) / length2 : 0.0;
                    t = std::clamp(t, 0.0, 1.0);
                    const double dx = ax + t * (bx - ax) - cx;
                    const double dy = ay + t * (by - ay) - cy;
                    if (dx * dx + dy * dy <= reach * reach) near.insert({x, y});
                }
            }
        }
    }
    return near;
}

// Draws the current plot on a raster and on a vector surface of width x height at `scale`, and
// checks the SVG's curves against the raster's pixels.
void CheckCurvesOnTheRaster(int width, int height, int requested, int curves, bool bode) {
    const int scale = PictureScale(width, height, requested);
    SCOPED_TRACE(testing::Message() << width << "x" << height << " at scale " << scale);
    RasterCanvas raster(width, height);
    ASSERT_TRUE(DrawCurrentPlot(raster, PictureStyle{.scale = scale}));
    VectorCanvas vector(width, height);
    ASSERT_TRUE(DrawCurrentPlot(vector, PictureStyle{.scale = scale}));
    SvgDocument svg;
    ASSERT_EQ(test::ReadSvg(EncodeSvg(vector, scale), svg), "");

    for (int c = 1; c <= curves; ++c) {
        SCOPED_TRACE(testing::Message() << "curve " << c);
        const Rgb colour = Rgb{CurveColors[static_cast<std::size_t>(CurveColorIndex(c))]};
        // What may cover a pixel of curve c: the curves drawn after it, and on a Bode plot the
        // decade grid drawn over the first curve of each band.
        std::set<std::uint32_t> covering{colour.value};
        for (int later = c + 1; later <= curves; ++later) {
            covering.insert(CurveColors[static_cast<std::size_t>(CurveColorIndex(later))]);
        }
        if (bode && c == 1) covering.insert(ColorSilver.value);

        std::size_t points = 0;
        for (const test::SvgPolyline& line : svg.polylines) {
            if (line.stroke != colour) continue;
            EXPECT_EQ(line.width, scale);
            for (std::size_t i = 0; i < line.xs.size(); ++i) {
                // Each point on the pixel grid: the square of the pen's width from a pixel.
                const double px = line.xs[i] - line.width / 2;
                const double py = line.ys[i] - line.width / 2;
                ASSERT_EQ(px, std::floor(px));
                ASSERT_EQ(py, std::floor(py));
                const Rgb seen = raster.Pixel(static_cast<int>(px), static_cast<int>(py));
                EXPECT_EQ(covering.count(seen.value), 1u)
                    << px << "," << py << " is " << std::hex << seen.value;
                ++points;
            }
        }
        EXPECT_GT(points, 20u);

        // Every pixel of the curve's colour above the legend lies near the SVG's line: the
        // Bresenham pixels of a line within half a pixel of it, a wide pen's within its width.
        const std::set<std::pair<int, int>> near = NearPixels(svg.polylines, colour, 0.71 + (scale - 1));
        std::size_t pixels = 0;
        for (int y = 0; y < height - 13 * scale; ++y) {
            for (int x = 0; x < width; ++x) {
                if (raster.Pixel(x, y) != colour) continue;
                ++pixels;
                EXPECT_EQ(near.count({x, y}), 1u) << x << "," << y;
            }
        }
        EXPECT_GT(pixels, 20u);
    }
}

// Every character of the SVG's texts sits on the raster's glyph: each lit dot of the glyph, drawn
// where the text's transform puts the character's cell, is inked on the raster.
void CheckTextsOnTheRaster(int width, int height, int scale, std::vector<std::string> expectedTexts) {
    SCOPED_TRACE(testing::Message() << width << "x" << height << " at scale " << scale);
    RasterCanvas raster(width, height);
    ASSERT_TRUE(DrawCurrentPlot(raster, PictureStyle{.scale = scale}));
    VectorCanvas vector(width, height);
    ASSERT_TRUE(DrawCurrentPlot(vector, PictureStyle{.scale = scale}));
    SvgDocument svg;
    ASSERT_EQ(test::ReadSvg(EncodeSvg(vector, scale), svg), "");
    ASSERT_FALSE(svg.texts.empty());
    for (const test::SvgText& t : svg.texts) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(t.fontSize, 10 * scale);
        EXPECT_EQ(t.y, 7 * scale);
        std::erase(expectedTexts, t.text);
        // Back to Windows-1252: the degree sign is the glyph of '@'.
        std::string text;
        for (std::size_t i = 0; i < t.text.size(); ++i) {
            if (t.text.compare(i, 2, "\xC2\xB0") == 0) {
                text += '@';
                ++i;
            } else {
                text += t.text[i];
            }
        }
        ASSERT_EQ(t.xs.size(), text.size());
        for (std::size_t k = 0; k < text.size(); ++k) {
            // The cell's corner of smallest x and y, and the glyph's direction, from the transform.
            const int s = scale;
            const int advance = static_cast<int>(t.xs[k]);
            int x = static_cast<int>(t.tx) + advance;
            int y = static_cast<int>(t.ty);
            std::int32_t direction = TextRightward;
            if (t.angle == -90) {
                direction = TextUpward;
                x = static_cast<int>(t.tx);
                y = static_cast<int>(t.ty) - 5 * s - advance;
            } else {
                ASSERT_EQ(t.angle, 0) << "only rightward and upward texts are drawn";
            }
            const auto& columns = GlyphTable[static_cast<std::size_t>(GlyphIndex(text[k]))];
            for (int c = 0; c < 5; ++c) {
                for (int b = 0; b < 7; ++b) {
                    if (((columns[static_cast<std::size_t>(c)] >> b) & 1) == 0) continue;
                    const int dx = direction == TextUpward ? 6 - b : c;
                    const int dy = direction == TextUpward ? 4 - c : 6 - b;
                    for (int i = 0; i < s * s; ++i) {
                        const int px = x + dx * s + i % s;
                        const int py = y + dy * s + i / s;
                        ASSERT_NE(raster.Pixel(px, py), ColorWhite)
                            << "'" << text[k] << "' dot at " << px << "," << py;
                    }
                }
            }
        }
    }
    EXPECT_TRUE(expectedTexts.empty()) << "missing: " << expectedTexts.front();
}

TEST_P(VectorPictureTest, SvgCurvesLieOnTheRastersPixels) {
    const PictureCase& c = GetParam();
    Command(c);
    const bool bode = c.frequency && c.type == 0;
    CheckCurvesOnTheRaster(525, 310, 0, curves, bode);
    CheckCurvesOnTheRaster(1050, 620, 0, curves, bode);  // scale 2 from the size
    CheckCurvesOnTheRaster(1200, 700, 3, curves, bode);  // a scale imposed
    CheckCurvesOnTheRaster(700, 400, 1, curves, bode);
}

TEST_P(VectorPictureTest, SvgTextsLieOnTheRastersGlyphs) {
    const PictureCase& c = GetParam();
    Command(c);
    std::vector<std::string> expected;
    if (c.frequency) {
        for (int k = 1; k <= curves; ++k) expected.push_back("C" + std::to_string(k) + "; ");
    } else {
        expected = {"Reponse du systeme ", "Temps (s)", "Sortie "};
        for (int k = 1; k <= curves; ++k) expected.push_back("Courbe n\xC2\xB0 " + std::to_string(k) + "; ");
    }
    CheckTextsOnTheRaster(525, 310, 1, expected);
    CheckTextsOnTheRaster(1050, 620, 2, expected);
    // The legend on the bottom line, magnified three times, still fits on the picture.
    CheckTextsOnTheRaster(1600, 1000, 3, expected);
}

INSTANTIATE_TEST_SUITE_P(Plots, VectorPictureTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<PictureCase>& param) {
                             return std::string(param.param.name);
                         });

class PictureStyleTest : public test::PlotResponsesTest {
protected:
    void TearDown() override {
        FreeAll();
        PlotResponsesTest::TearDown();
    }
};

// The curves' polylines of the SVG of the picture, in black and white or in colour, by pattern:
// dash lengths divided by the pen width, an empty list for solid lines.
std::map<std::vector<double>, int> PatternsOfLongLines(const SvgDocument& svg, std::size_t minPoints) {
    std::map<std::vector<double>, int> patterns;
    for (const test::SvgPolyline& line : svg.polylines) {
        if (line.xs.size() < minPoints) continue;
        std::vector<double> unit;
        for (const double d : line.dashes) unit.push_back(d / line.width);
        ++patterns[unit];
    }
    return patterns;
}

TEST_F(PictureStyleTest, BlackAndWhiteCurvesAndLegendSamplesTellTheCurvesApart) {
    const std::vector<double> solid{};
    const std::vector<double> dash{6, 3};
    const std::vector<double> dot{1, 2};
    const std::vector<double> dashDot{6, 2, 1, 2};
    for (const bool frequency : {true, false}) {
        SCOPED_TRACE(frequency ? "Bode" : "step");
        const std::vector<std::string> lines = {"1/(p+1)", "1/(p*p+0.2*p+1)", "10/(p+1)/(p+1)/(p+1)",
                                                "1/(p+2)"};
        if (frequency) {
            FrequencyRequest request;
            request.lines = lines;
            ASSERT_EQ(OkFreqClick(request).message, "");
            gPlotWindow.PlotMode = ShownPlot::Frequency;
        } else {
            TimeRequest request;
            request.lines = lines;
            request.durationText = "10";
            ASSERT_EQ(OKTempClick(request).message, "");
            gPlotWindow.PlotMode = ShownPlot::Time;
        }
        SvgDocument colour;
        ASSERT_EQ(test::ReadSvg(CurrentPlotSvg(525, 310, PictureStyle{}), colour), "");
        for (const test::SvgPolyline& line : colour.polylines) EXPECT_TRUE(line.dashes.empty());

        SvgDocument mono;
        ASSERT_EQ(test::ReadSvg(CurrentPlotSvg(525, 310, PictureStyle{.blackAndWhite = true}), mono), "");
        // The curves: each of the four patterns on long polylines, every one black.
        const std::map<std::vector<double>, int> patterns = PatternsOfLongLines(mono, 30);
        for (const auto& pattern : {solid, dash, dot, dashDot}) EXPECT_GE(patterns.count(pattern), 1u);
        EXPECT_EQ(patterns.size(), 4u);
        for (const test::SvgPolyline& line : mono.polylines) {
            if (line.xs.size() >= 30) {
                EXPECT_EQ(line.stroke, ColorBlack);
            }
        }
        // The legend: a sample of each curve's line on the bottom line, before its item's text,
        // in curve order.
        std::vector<std::vector<double>> samples;
        std::vector<double> sampleEnds;
        const double bottom = 310 * VectorGridFactor;
        for (const test::SvgPolyline& line : mono.polylines) {
            if (line.xs.size() != 2 || line.ys[0] != line.ys[1] ||
                line.ys[0] < bottom - 12 * VectorGridFactor) {
                continue;
            }
            std::vector<double> unit;
            for (const double d : line.dashes) unit.push_back(d / line.width);
            samples.push_back(unit);
            sampleEnds.push_back(line.xs[1]);
        }
        EXPECT_EQ(samples, (std::vector<std::vector<double>>{solid, dash, dot, dashDot}));
        std::vector<double> itemStarts;
        for (const test::SvgText& t : mono.texts) {
            if (t.text.find(';') == std::string::npos) continue;
            itemStarts.push_back(t.tx);
            EXPECT_EQ(t.fill, ColorBlack);
        }
        ASSERT_EQ(itemStarts.size(), 4u);
        for (std::size_t k = 0; k < 4 && k < sampleEnds.size(); ++k) {
            EXPECT_LT(sampleEnds[k], itemStarts[k]);
            EXPECT_GT(sampleEnds[k], itemStarts[k] - 8 * VectorGridFactor);
        }
        EXPECT_FALSE(gPlot.blackAndWhite);
        FreeAll();
    }
}

TEST_F(PictureStyleTest, DrawingThePictureLeavesTheWindowsStateAsItWas) {
    RasterCanvas surface(525, 310);
    EXPECT_FALSE(DrawCurrentPlot(surface, PictureStyle{}));  // no curves command shown
    EXPECT_EQ(CurrentPlotSvg(525, 310, PictureStyle{}), "");
    EXPECT_EQ(CurrentPlotPdf(525, 310, PictureStyle{}), "");
    EXPECT_TRUE(test::InkedPixels(surface).empty());

    ASSERT_EQ(OkFreqClick(FrequencyRequest{}).message, "");
    gPlotWindow.PlotMode = ShownPlot::Frequency;
    GraphState shown;
    shown.left = 7;
    gPlotWindow.firstGraph = shown;
    gPlotWindow.secondGraph.reset();
    gPlot.pictureScale = 0;
    ASSERT_TRUE(DrawCurrentPlot(surface, PictureStyle{.scale = 2, .blackAndWhite = true}));
    EXPECT_EQ(gPlotWindow.firstGraph->left, 7);
    EXPECT_FALSE(gPlotWindow.secondGraph.has_value());
    EXPECT_EQ(gPlot.pictureScale, 0);
    EXPECT_FALSE(gPlot.blackAndWhite);
    // At scale 2 on the design size the black legend's glyphs are twice as large.
    EXPECT_FALSE(test::InkedPixels(surface).empty());
    for (const test::Px& p : test::InkedPixels(surface)) ASSERT_NE(surface.Pixel(p.x, p.y), ColorNavy);
    gPlotWindow.PlotMode = ShownPlot::None;
}

TEST_F(PictureStyleTest, VectorDocumentsHaveTheSizeOfTheFigureAtScaleOne) {
    ASSERT_EQ(OKTempClick(TimeRequest{}).message, "");
    gPlotWindow.PlotMode = ShownPlot::Time;
    struct Case {
        int width, height, scale;
        const char* svgWidth;
        const char* viewBox;
        const char* mediaBox;
    };
    const Case cases[] = {
        {525, 310, 0, "525", "0 0 2100 1240", "/MediaBox [ 0 0 393.75 232.5 ]"},
        {1050, 620, 0, "525", "0 0 4200 2480", "/MediaBox [ 0 0 393.75 232.5 ]"},  // scale 2
        {1050, 620, 1, "1050", "0 0 4200 2480", "/MediaBox [ 0 0 787.5 465 ]"},
        {300, 200, 0, "300", "0 0 1200 800", "/MediaBox [ 0 0 225 150 ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.scale);
        SvgDocument svg;
        ASSERT_EQ(test::ReadSvg(CurrentPlotSvg(c.width, c.height, PictureStyle{.scale = c.scale}), svg), "");
        EXPECT_EQ(svg.root.attributes.at("width"), c.svgWidth);
        EXPECT_EQ(svg.root.attributes.at("viewBox"), c.viewBox);
        const std::string pdf = CurrentPlotPdf(c.width, c.height, PictureStyle{.scale = c.scale});
        EXPECT_NE(pdf.find(c.mediaBox), std::string::npos);
    }
    gPlotWindow.PlotMode = ShownPlot::None;
}

}  // namespace
}  // namespace qor
