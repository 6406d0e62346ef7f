// The picture of a root locus: equal scales, every figure framed, its gains written beside it,
// the process-wide settings given back, and the reviewed pictures of tests/data.
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include <unistd.h>

#include "formula/RootLocusCommand.h"
#include "plot/VectorCanvas.h"
#include "responses/LocusPlot.h"
#include "tests/plot/PngTestSupport.h"
#include "tests/responses/PlotResponsesTest.h"

namespace qor {
namespace {

constexpr Rgb Navy = ColorNavy;

class LocusPlotTest : public test::PlotResponsesTest {
protected:
    RootLocusFigures Figures(const std::string& formula, LocusSign sign = LocusSign::Positive) {
        const LocusOutcome outcome = RootLocus(formula, sign);
        EXPECT_EQ(outcome.message, "") << formula;
        return outcome.figures;
    }
};

// The text written left to right anywhere on the surface in `color`.
bool TextOnSurface(const RasterCanvas& s, const std::string& text, Rgb color) {
    for (int y = 0; y + 6 < s.Height(); ++y) {
        for (int x = 0; x + 7 * static_cast<int>(text.size()) < s.Width(); ++x) {
            bool all = true;
            for (std::size_t k = 0; all && k < text.size(); ++k) {
                all = test::GlyphAt(s, x + 7 * static_cast<int>(k), y, text[k], color);
            }
            if (all) return true;
        }
    }
    return false;
}

// Where the text is written left to right at `scale` (each dot a scale x scale square, the glyphs
// 7 x scale apart) in `color`: the corner of its first cell.
std::optional<PixelPoint> TextAt(const RasterCanvas& s, const std::string& text, Rgb color, int scale) {
    const int advance = 7 * scale;
    for (int y = 0; y + 7 * scale <= s.Height(); ++y) {
        for (int x = 0; x + advance * static_cast<int>(text.size()) <= s.Width(); ++x) {
            bool all = true;
            for (std::size_t k = 0; all && k < text.size(); ++k) {
                const auto& columns = GlyphTable[static_cast<std::size_t>(GlyphIndex(text[k]))];
                for (int col = 0; all && col < 5; ++col) {
                    for (int bit = 0; all && bit < 7; ++bit) {
                        const bool lit = (columns[static_cast<std::size_t>(col)] >> bit) & 1;
                        const int px = x + advance * static_cast<int>(k) + col * scale + scale / 2;
                        const int py = y + (6 - bit) * scale + scale / 2;
                        all = lit == (s.Pixel(px, py) == color);
                    }
                }
            }
            if (all) return PixelPoint{x, y};
        }
    }
    return std::nullopt;
}

bool Inside(const LocusView& v, PixelPoint p) {
    return v.graph.left <= p.x && p.x <= v.graph.right && v.graph.top <= p.y && p.y <= v.graph.bottom;
}

// One plane unit is as many pixels across as up; every pole, zero, breakaway point, crossing and
// the centre of the asymptotes lies inside the frame; pixels and plane points convert both ways.
TEST_F(LocusPlotTest, EqualScalesFrameEveryFigure) {
    Define("L20", "(P+1)*(P+2)/(P*(P+10)*(P*P+0.4*P+4)*(P+30))");
    const char* formulas[] = {"1/(p*(p+2)*(p+5))",      "1/(p*(p+4)*(p*p+4*p+20))", "(p+3)/(p*(p+1))",
                              "1/((p+0.001)*(p+1000))", "0.5/((Z-1)*(Z-0.5))",      "L20"};
    for (const char* formula : formulas) {
        for (const auto& [width, height] : {std::pair{525, 310}, std::pair{300, 500}, std::pair{1050, 620}}) {
            SCOPED_TRACE(std::string(formula) + " at " + std::to_string(width) + "x" +
                         std::to_string(height));
            const RootLocusFigures f = Figures(formula);
            RasterCanvas surface(width, height);
            const LocusView view = DrawRootLocus(surface, f, LocusPictureOptions{});
            ASSERT_TRUE(view.drawn);
            EXPECT_NEAR(view.graph.xScale, -view.graph.yScale, 1e-12 * view.graph.xScale);
            std::vector<Root> figures;
            for (const RootGroup& p : f.poles) figures.push_back(p.value);
            for (const RootGroup& z : f.zeros) figures.push_back(z.value);
            for (const BreakawayPoint& b : f.breakaway) figures.push_back(b.point);
            for (const LocusCrossing& c : f.crossings) figures.push_back(c.point);
            if (f.centroid) figures.emplace_back(*f.centroid, 0.0);
            for (const Root z : figures) {
                const PixelPoint p = LocusPlaneToPixel(view, z);
                EXPECT_TRUE(Inside(view, p)) << z.real() << "+" << z.imag() << "j at " << p.x << "," << p.y;
                const Root back = LocusPixelToPlane(view, p.x, p.y);
                EXPECT_LE(std::abs(back - z), 0.75 / view.graph.xScale);
            }
        }
    }
}

// The gains are written by their points, none over another; the settings the drawing uses are
// given back as they were.
TEST_F(LocusPlotTest, GainsAreLabelledAndSettingsGivenBack) {
    const RootLocusFigures f = Figures("1/(p*(p+2)*(p+5))");
    const PlotSettings plot = gPlot;
    const TextSettings text = gText;
    const GraphState graph = gCurrentPlot.graph;
    RasterCanvas surface(DefaultLocusWidth, DefaultLocusHeight);
    const LocusView view = DrawRootLocus(surface, f, LocusPictureOptions{});
    EXPECT_TRUE(gPlot == plot);
    EXPECT_TRUE(gText == text);
    EXPECT_EQ(gCurrentPlot.graph.left, graph.left);
    EXPECT_EQ(gCurrentPlot.graph.xScale, graph.xScale);

    EXPECT_TRUE(TextOnSurface(surface, "K = 4.06", Navy));
    EXPECT_TRUE(TextOnSurface(surface, "Kc = 70", Navy));
    EXPECT_TRUE(TextOnSurface(surface, "LIEU DES RACINES EN p, K > 0", Navy));
    // The poles' crosses in black at their pixels, the crossings' squares in navy.
    for (const RootGroup& p : f.poles) {
        const PixelPoint q = LocusPlaneToPixel(view, p.value);
        EXPECT_EQ(surface.Pixel(q.x + 2, q.y + 2), ColorBlack) << p.value.real();
    }
    for (const LocusCrossing& c : f.crossings) {
        const PixelPoint q = LocusPlaneToPixel(view, c.point);
        EXPECT_EQ(surface.Pixel(q.x, q.y), Navy);
    }
}

// Twice the design size draws the design picture twice as large: the same layout, text at scale 2,
// the poles' crosses and the branches twice as thick; a vector picture (4 times finer, at 4
// times the scale) writes its gains where the raster has them.
TEST_F(LocusPlotTest, ScalesWithThePicture) {
    const RootLocusFigures f = Figures("1/(p*(p+2)*(p+5))");
    RasterCanvas small(DefaultLocusWidth, DefaultLocusHeight);
    RasterCanvas large(2 * DefaultLocusWidth, 2 * DefaultLocusHeight);
    const LocusView one = DrawRootLocus(small, f, LocusPictureOptions{});
    const LocusView two = DrawRootLocus(large, f, LocusPictureOptions{});
    ASSERT_TRUE(one.drawn && two.drawn);
    EXPECT_NEAR(two.graph.left, 2 * one.graph.left, 2);
    EXPECT_NEAR(two.graph.right, 2 * one.graph.right, 4);
    EXPECT_NEAR(two.graph.xScale, 2 * one.graph.xScale, 0.02 * one.graph.xScale);
    EXPECT_EQ(two.graph.xMin, one.graph.xMin);
    EXPECT_EQ(two.graph.yMax, one.graph.yMax);
    for (const char* gain : {"Kc = 70", "K = 4.06"}) {
        SCOPED_TRACE(gain);
        const std::optional<PixelPoint> at1 = TextAt(small, gain, Navy, 1);
        const std::optional<PixelPoint> at2 = TextAt(large, gain, Navy, 2);
        ASSERT_TRUE(at1 && at2);
        EXPECT_NEAR(at2->x, 2 * at1->x, 6);
        EXPECT_NEAR(at2->y, 2 * at1->y, 6);
    }
    // The cross of the pole at -5: along its row, 2 pixels black at scale 1, 4 at scale 2.
    for (const auto& [surface, view, thick] : {std::tuple{&small, &one, 2}, std::tuple{&large, &two, 4}}) {
        const PixelPoint q = LocusPlaneToPixel(*view, Root{-5.0, 0.0});
        const int top = q.y - 2 * thick;  // a row of the upper arms, off the real axis's branch
        int black = 0;
        for (int x = q.x - 4 * thick; x <= q.x + 4 * thick; ++x)
            black += surface->Pixel(x, top) == ColorBlack;
        EXPECT_EQ(black, 2 * thick) << "at scale " << thick / 2;
    }

    // The vector picture: the labels where the raster puts them, times the grid's factor.
    gPlot.pictureScale = 4;
    VectorCanvas vector(4 * DefaultLocusWidth, 4 * DefaultLocusHeight);
    ASSERT_TRUE(DrawRootLocus(vector, f, LocusPictureOptions{}).drawn);
    gPlot.pictureScale = 0;
    for (const char* gain : {"Kc = 70", "K = 4.06"}) {
        SCOPED_TRACE(gain);
        const std::optional<PixelPoint> raster = TextAt(small, gain, Navy, 1);
        ASSERT_TRUE(raster);
        const auto text =
            std::find_if(vector.Figures().begin(), vector.Figures().end(), [&](const VectorFigure& v) {
                const auto* t = std::get_if<VectorText>(&v);
                return t != nullptr && t->text == gain;
            });
        ASSERT_NE(text, vector.Figures().end());
        const VectorText& t = std::get<VectorText>(*text);
        EXPECT_EQ(t.scale, 4);
        EXPECT_NEAR(t.x, 4 * raster->x, 12);
        EXPECT_NEAR(t.y, 4 * raster->y, 12);
    }
}

// In black and white every branch is black; the grid keeps its light grey.
TEST_F(LocusPlotTest, BlackAndWhite) {
    const RootLocusFigures f = Figures("1/(p*(p+4)*(p*p+4*p+20))");
    gPlot.blackAndWhite = true;
    RasterCanvas surface(DefaultLocusWidth, DefaultLocusHeight);
    (void)DrawRootLocus(surface, f, LocusPictureOptions{});
    gPlot.blackAndWhite = false;
    for (const std::uint32_t c : surface.Pixels()) {
        ASSERT_NE(c, test::Green.value);
        ASSERT_NE(c, test::Purple.value);
        ASSERT_NE(c, test::Aqua.value);
        ASSERT_NE(c, Navy.value);
    }
    EXPECT_TRUE(TextOnSurface(surface, "K = 64", ColorBlack));
}

// A zoom shows at least the box asked for, with equal scales; a surface too small for a frame
// draws nothing and exports nothing.
TEST_F(LocusPlotTest, ZoomAndTooSmall) {
    const RootLocusFigures f = Figures("(p+3)/(p*(p+1))");
    LocusPictureOptions zoomed;
    zoomed.zoom = PlaneBox{-1.0, 0.2, -0.3, 0.3};
    RasterCanvas surface(DefaultLocusWidth, DefaultLocusHeight);
    const LocusView view = DrawRootLocus(surface, f, zoomed);
    ASSERT_TRUE(view.drawn);
    const double rounding = 1e-9;  // the bounds are whole steps, summed by the plot engine
    EXPECT_LE(view.graph.xMin, -1.0 + rounding);
    EXPECT_GE(view.graph.xMax, 0.2 - rounding);
    EXPECT_LE(view.graph.yMin, -0.3 + rounding);
    EXPECT_GE(view.graph.yMax, 0.3 - rounding);
    EXPECT_LT(view.graph.xMax - view.graph.xMin, 3.0);
    EXPECT_NEAR(view.graph.xScale, -view.graph.yScale, 1e-12 * view.graph.xScale);

    // A drag from right to left, or upwards, gives the same view.
    LocusPictureOptions reversed;
    reversed.zoom = PlaneBox{0.2, -1.0, 0.3, -0.3};
    RasterCanvas again(DefaultLocusWidth, DefaultLocusHeight);
    const LocusView same = DrawRootLocus(again, f, reversed);
    EXPECT_EQ(same.graph.xMin, view.graph.xMin);
    EXPECT_EQ(same.graph.yMax, view.graph.yMax);
    EXPECT_TRUE(again.Pixels() == surface.Pixels());

    RasterCanvas tiny(10, 10);
    EXPECT_FALSE(DrawRootLocus(tiny, f, LocusPictureOptions{}).drawn);
    EXPECT_EQ(ExportLocusPicture(f, LocusPictureOptions{}, 10, 10, "/nonexistent/never.png"),
              "Pb Ecriture fichier");
}

struct GoldenLocus {
    const char* name;     // tests/data/golden_<name>.png
    const char* formula;  // as qor-cli locus is given it
    double gain;          // --gain when not 0
};

constexpr GoldenLocus GoldenLoci[] = {
    {"locus", "1/(p*(p+2)*(p+5))", 0.0},
    {"locus_z", "0.5/((Z-1)*(Z-0.5))", 0.5},
};

// The loci at the window's design size (525 x 310) as qor-cli locus --png writes them, against
// the reviewed files: a change to the drawing shows up and is looked at before it is kept.
TEST_F(LocusPlotTest, DefaultPicturesAreTheReviewedOnes) {
    for (const GoldenLocus& c : GoldenLoci) {
        SCOPED_TRACE(c.name);
        const std::string golden = std::string("tests/data/golden_") + c.name + ".png";
        const std::string drawnPath = (std::filesystem::temp_directory_path() /
                                       ("qor_golden_" + std::to_string(::getpid()) + "_" + c.name + ".png"))
                                          .string();
        const RootLocusFigures f = Figures(c.formula);
        LocusPictureOptions options;
        if (c.gain != 0.0) {
            options.markedGain = c.gain;
            for (const AnalysedRoot& r : LocusAtGain(f, c.gain).poles) options.marked.push_back(r.value);
        }
        ASSERT_EQ(ExportLocusPicture(f, options, DefaultLocusWidth, DefaultLocusHeight, drawnPath), "");
        test::PngPicture expected;
        test::PngPicture drawn;
        ASSERT_TRUE(test::ReadPng(drawnPath, drawn));
        ASSERT_TRUE(test::ReadPng(golden, expected))
            << golden << " is missing or not a PNG; write it with: bash tests/data/regenerate_golden.sh";
        if (expected.width == drawn.width && expected.height == drawn.height &&
            expected.pixels == drawn.pixels) {
            std::filesystem::remove(drawnPath);
            continue;
        }
        ADD_FAILURE() << "The " << c.name << " picture no longer matches " << golden
                      << ".\nThe new drawing is kept in " << drawnPath
                      << " for comparison. If the change is intended and has been reviewed, regenerate the "
                         "golden pictures with\n    bash tests/data/regenerate_golden.sh [path/to/qor-cli]";
    }
}

}  // namespace
}  // namespace qor
