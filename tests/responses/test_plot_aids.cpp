// The plot aids of the curves commands: their figures against textbook values and the
// transfers' own responses, their refusals, and where the drawings put them on the picture.
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "app/FrequencyPanel.h"
#include "app/TimePanel.h"
#include "core/Text.h"
#include "responses/AidDrawing.h"
#include "responses/CurveCsv.h"
#include "responses/FrequencyPlot.h"
#include "responses/PoleZeroPlot.h"
#include "responses/ResponseBuffers.h"
#include "responses/TimePlot.h"
#include "tests/responses/PlotResponsesTest.h"

namespace qor {
namespace {

using test::CountColor;

constexpr double Pi = std::numbers::pi;
// The loop of the course's examples: 10/(p(p + 2)(p + 5)).
const std::string Textbook = "10/(p*(p+2)*(p+5))";

std::complex<double> TextbookLoop(double w) {
    const std::complex<double> p{0.0, w};
    return 10.0 / (p * (p + 2.0) * (p + 5.0));
}

class PlotAidsTest : public test::PlotResponsesTest {
protected:
    RasterCanvas box{525, 310};

    FrequencyOutcome Frequency(std::vector<std::string> lines, int type, FrequencyAidFlags aids,
                               const char* points = "250") {
        FrequencyRequest request;
        request.lines = std::move(lines);
        request.typeIndex = type;
        request.pointsText = points;
        request.aids = aids;
        return OkFreqClick(request);
    }
    // The plot window's repaint of the last frequency command.
    void Repaint() {
        const FrequencyResults& r = gFrequencyResults;
        box.Clear(ColorWhite);
        gPlotWindow.zoomRequest.zoomed = false;
        RepaintFrequencyPlot(box, r.plotType, r.pointCount, false, r.curveCount);
    }
    // The pixel of a data point of a hit-test graph.
    static PixelPoint At(const std::optional<GraphState>& graph, double x, double y) {
        RestoreGraphState(*graph);
        return DataPixel(x, y);
    }
    // Pixels of `color` within `radius` of a column between two rows (inclusive, any order).
    int ColumnInk(int x, int y0, int y1, Rgb color, int radius = 1) const {
        return CountColor(box, color, x - radius, std::min(y0, y1), x + radius, std::max(y0, y1));
    }
    int RowInk(int y, int x0, int x1, Rgb color, int radius = 1) const {
        return CountColor(box, color, std::min(x0, x1), y - radius, std::max(x0, x1), y + radius);
    }
};

TEST_F(PlotAidsTest, MarginsAndClosedLoopOfTheTextbookLoop) {
    FrequencyAids aids;
    ASSERT_EQ(ComputeFrequencyAids({Textbook}, FrequencyAidFlags{.margins = true}, false, aids), "");
    ASSERT_EQ(aids.curves.size(), 1u);
    const CurveAids& c = aids.curves[0];
    const LoopAnalysis& a = c.analysis;
    ASSERT_TRUE(a.gainMarginAt && a.phaseMarginAt);
    // The phase crossover at ω² = 10, where |L| = 10/√(10·14·35) = 1/7.
    const Crossover& gm = a.crossovers[*a.gainMarginAt];
    EXPECT_NEAR(gm.w, std::sqrt(10.0), 1e-9);
    EXPECT_NEAR(gm.margin, 20.0 * std::log10(7.0), 1e-9);
    EXPECT_NEAR(gm.margin, 16.90196, 1e-5);
    const Crossover& pm = a.crossovers[*a.phaseMarginAt];
    EXPECT_NEAR(pm.w, 0.8979134, 1e-7);
    EXPECT_NEAR(pm.margin, 55.64117, 1e-5);
    EXPECT_NEAR(std::abs(TextbookLoop(pm.w)), 1.0, 1e-12);
    // L at each crossover as the drawing places it: the loop's own value there.
    ASSERT_EQ(c.crossoverValues.size(), a.crossovers.size());
    for (std::size_t i = 0; i < a.crossovers.size(); ++i) {
        const std::complex<double> exact = TextbookLoop(a.crossovers[i].w);
        EXPECT_NEAR(std::abs(c.crossoverValues[i] - exact), 0.0, 1e-12 * std::abs(exact));
    }
    // The closed loop: Mr ≈ 0.6289 dB at ωr ≈ 0.8166 rad/s, the largest |T| of a dense scan of
    // T = L/(1 + L); |T| = 1/√2 at the bandwidth.
    const ClosedLoopFigures& cl = a.closedLoop;
    ASSERT_TRUE(cl.resonancePeakDb && cl.resonanceW && cl.bandwidthW && c.bandwidthValue);
    double peak = 0.0;
    double peakW = 0.0;
    for (int i = 0; i <= 200000; ++i) {
        const double w = 0.7 + 0.2 * i / 200000.0;
        const std::complex<double> l = TextbookLoop(w);
        if (std::abs(l / (1.0 + l)) > peak) {
            peak = std::abs(l / (1.0 + l));
            peakW = w;
        }
    }
    EXPECT_NEAR(*cl.resonancePeakDb, 20.0 * std::log10(peak), 1e-9);
    EXPECT_NEAR(*cl.resonanceW, peakW, 2e-6);
    EXPECT_NEAR(*cl.resonancePeakDb, 0.6289, 5e-5);
    EXPECT_NEAR(*cl.resonanceW, 0.8166, 2e-4);
    const std::complex<double> l = TextbookLoop(*cl.bandwidthW);
    EXPECT_NEAR(std::abs(l / (1.0 + l)), std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(std::abs(*c.bandwidthValue - l), 0.0, 1e-12);
}

TEST_F(PlotAidsTest, NyquistStatementSaysPNAndZ) {
    struct Case {
        std::string formula;
        std::vector<std::string> lines;
        const char* oneLine;
    };
    const Case cases[] = {
        {"2/(p-1)",
         {"P = 1 pole instable en BO", "N = -1 tour autour de -1", "Z = N + P = 0 pole instable en BF"},
         "P = 1, N = -1, Z = N + P = 0"},
        {Textbook,
         {"P = 0 pole instable en BO", "N = 0 tour autour de -1", "Z = N + P = 0 pole instable en BF"},
         "P = 0, N = 0, Z = N + P = 0"},
        {"100/(p*(p+2)*(p+5))",
         {"P = 0 pole instable en BO", "N = 2 tours autour de -1", "Z = N + P = 2 poles instables en BF"},
         "P = 0, N = 2, Z = N + P = 2"},
        {"10*(p+3)/((p-1)*(p-2))",
         {"P = 2 poles instables en BO", "N = -2 tours autour de -1", "Z = N + P = 0 pole instable en BF"},
         "P = 2, N = -2, Z = N + P = 0"},
        // L = 1/(p+1) - 2 passes through -1 at ω = 0.
        {"-(2*p+1)/(p+1)",
         {"P = 0 pole instable en BO", "N indefini (L passe par -1)", "Z indefini"},
         "P = 0, N = ?, Z = N + P = ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        FrequencyAids aids;
        ASSERT_EQ(ComputeFrequencyAids({c.formula}, FrequencyAidFlags{.criterion = true}, false, aids), "");
        EXPECT_EQ(NyquistStatement(aids.curves[0].analysis), c.lines);
        EXPECT_EQ(NyquistStatementLine(aids.curves[0].analysis), c.oneLine);
    }
}

TEST_F(PlotAidsTest, CommandsRefuseWhatTheAidsCannotShow) {
    Define("H", "1/(1-0.5/Z)", DiscreteKind, 0.1);
    struct Case {
        std::vector<std::string> lines;
        int type;
        FrequencyAidFlags aids;
        std::string message;
    };
    const Case cases[] = {
        {{"H"},
         BodeItem,
         {.asymptotes = true},
         "Diagramme asymptotique impossible : transfert discret (transferts continus seulement)"},
        {{"1/(p+1)", "H"},
         BodeItem,
         {.asymptotes = true},
         " Courbe n\xB0"
         "2:Diagramme asymptotique impossible : transfert discret (transferts continus "
         "seulement)"},
        {{"H", "1/(p+1)"},
         PoleZeroItem,
         {},
         "P\xF4les et z\xE9ros : courbes continues et discr\xE8tes m\xE9lang\xE9"
         "es (\xE0 tracer s\xE9par\xE9ment)"},
        // A formula the frequency command draws but the analysis cannot take: kinds mixed.
        {{"1/(p+1)", "H*P"},
         BlackItem,
         {.margins = true},
         " Courbe n\xB0"
         "2:Melange entre transferts discrets et continus "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        sink.errors.clear();
        const FrequencyOutcome outcome = Frequency(c.lines, c.type, c.aids);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(sink.errors, std::vector<std::string>{c.message});
        EXPECT_TRUE(gFrequencyResults.pulsations.IsNull());  // nothing is kept
        EXPECT_TRUE(gFrequencyResults.aids.curves.empty());
    }
    // An aid the plot type does not draw is dropped, and the discrete transfer is drawn.
    EXPECT_EQ(Frequency({"H"}, NyquistItem, {.nichols = true, .asymptotes = true}).message, "");
    EXPECT_EQ(gFrequencyResults.aids.flags, FrequencyAidFlags{});
    EXPECT_TRUE(gFrequencyResults.aids.curves.empty());
}

TEST_F(PlotAidsTest, BodeMarginsAreDrawnAtTheirCrossovers) {
    ASSERT_EQ(Frequency({Textbook}, BodeItem, {.margins = true}).message, "");
    Repaint();
    const std::optional<GraphState> magnitude = gPlotWindow.firstGraph;
    const std::optional<GraphState> phase = gPlotWindow.secondGraph;
    ASSERT_TRUE(magnitude && phase);
    // The gain-margin segment at ω = √10 from -16.9 dB up to 0 dB, the 0 dB line across.
    const double lnPc = std::log(std::sqrt(10.0));
    const PixelPoint gmLow = At(magnitude, lnPc, -20.0 * std::log10(7.0));
    const PixelPoint gmHigh = At(magnitude, lnPc, 0.0);
    EXPECT_GE(ColumnInk(gmLow.x, gmLow.y + 1, gmHigh.y - 1, AidRed), 2 * (gmLow.y - gmHigh.y - 1));
    EXPECT_GT(RowInk(gmHigh.y, magnitude->left, magnitude->right, AidRed, 0),
              (magnitude->right - magnitude->left) / 2);
    // The phase-margin segment at ω = 0.898 from -180° up to -124.36°.
    const double lnGc = std::log(0.8979134);
    const PixelPoint pmLow = At(phase, lnGc, -180.0);
    const PixelPoint pmHigh = At(phase, lnGc, -180.0 + 55.64117);
    EXPECT_GE(ColumnInk(pmLow.x, pmLow.y - 1, pmHigh.y + 1, AidRed), 2 * (pmLow.y - pmHigh.y - 1));
    // Nothing red elsewhere in those columns' far parts: the segments stop at the curve.
    EXPECT_EQ(ColumnInk(gmLow.x, gmLow.y + 8, magnitude->bottom - 1, AidRed, 0), 0);
}

TEST_F(PlotAidsTest, BlackAndNyquistMarginsAndTheCriterionAreDrawnWhereTheyBelong) {
    ASSERT_EQ(Frequency({Textbook}, BlackItem, {.margins = true}).message, "");
    Repaint();
    const std::optional<GraphState> black = gPlotWindow.firstGraph;
    ASSERT_TRUE(black);
    const PixelPoint critical = At(black, -180.0, 0.0);
    const PixelPoint gm = At(black, -180.0, -20.0 * std::log10(7.0));
    const PixelPoint pm = At(black, -180.0 + 55.64117, 0.0);
    EXPECT_GE(ColumnInk(critical.x, gm.y - 1, critical.y + 1, AidRed), 2 * (gm.y - critical.y - 1));
    EXPECT_GE(RowInk(critical.y, critical.x + 1, pm.x - 1, AidRed), 2 * (pm.x - critical.x - 1));

    ASSERT_EQ(Frequency({"2/(p-1)"}, NyquistItem, {.criterion = true}).message, "");
    Repaint();
    const std::optional<GraphState> plane = gPlotWindow.firstGraph;
    ASSERT_TRUE(plane);
    EXPECT_LE(plane->xMin, -1.1);                 // the critical point is in view
    EXPECT_DOUBLE_EQ(plane->yMin, -plane->yMax);  // and the mirror branch
    const PixelPoint minusOne = At(plane, -1.0, 0.0);
    EXPECT_EQ(box.Pixel(minusOne.x, minusOne.y), AidRed);
    EXPECT_EQ(box.Pixel(minusOne.x + 3, minusOne.y + 3), AidRed);  // a cross ×
    // The mirror branch of ω < 0: L(-jω) = conj L(jω), in the curve's colour.
    for (const double w : {0.5, 1.0, 2.0}) {
        const std::complex<double> l = 2.0 / (std::complex<double>{0.0, -w} - 1.0);
        const double scale = std::abs(l) > 1.0 ? (std::log10(std::abs(l)) + 1.0) / std::abs(l) : 1.0;
        const PixelPoint p = At(plane, l.real() * scale, l.imag() * scale);
        EXPECT_GT(CountColor(box, ColorBlack, p.x - 3, p.y - 3, p.x + 3, p.y + 3), 0) << w;
    }
}

TEST_F(PlotAidsTest, AsymptotesAreDrawnAndWrittenInTheCsv) {
    const std::string formula = "10*(p+1)/(p*(p*p+0.4*p+4)*(p+20))";
    ASSERT_EQ(Frequency({formula}, BodeItem, {.asymptotes = true}).message, "");
    Repaint();
    const std::optional<GraphState> magnitude = gPlotWindow.firstGraph;
    const std::optional<GraphState> phase = gPlotWindow.secondGraph;
    // Between the pair at 2 rad/s and the pole at 20 rad/s the straight-line phase is -180°
    // where the exact one is near -200°: a dashed line of the curve's colour there.
    const PixelPoint step = At(phase, std::log(6.0), -180.0);
    const PixelPoint exact = At(phase, std::log(6.0), -201.9);
    ASSERT_GT(exact.y - step.y, 4);
    EXPECT_GT(RowInk(step.y, step.x - 15, step.x + 15, ColorBlack, 0), 10);
    // The low-frequency straight line 20·log10(0.125/ω) at 0.05 rad/s.
    const PixelPoint low = At(magnitude, std::log(0.05), 20.0 * std::log10(0.125 / 0.05));
    EXPECT_GT(CountColor(box, ColorBlack, low.x - 1, low.y - 1, low.x + 1, low.y + 1), 0);

    // The CSV: asym_gain1 and asym_phase1 after the exact gain and phase.
    const std::string csv = FrequencyCsv(gFrequencyResults);
    const std::string header = csv.substr(0, csv.find('\n'));
    EXPECT_EQ(header, "w,re1,im1,gain1,phase1,asym_gain1,asym_phase1");
    const std::string first =
        csv.substr(header.size() + 1, csv.find('\n', header.size() + 1) - header.size() - 1);
    std::vector<double> fields;
    for (std::size_t at = 0; at <= first.size();) {
        std::size_t comma = first.find(',', at);
        if (comma == std::string::npos) comma = first.size();
        double v = 0.0;
        EXPECT_TRUE(ReadReal(first.substr(at, comma - at), v));
        fields.push_back(v);
        at = comma + 1;
    }
    ASSERT_EQ(fields.size(), 7u);
    EXPECT_DOUBLE_EQ(fields[0], 0.01);
    EXPECT_NEAR(fields[5], 20.0 * std::log10(0.125 / 0.01), 1e-12);
    EXPECT_DOUBLE_EQ(fields[6], -90.0);
}

TEST_F(PlotAidsTest, StepCharacteristicsOnTheTimePlot) {
    TimeRequest request;
    request.lines = {"4/(p*p+1.2*p+4)"};  // ωn = 2, ζ = 0.3
    request.durationText = "10";
    request.aids = StepAidFlags{.figures = true};
    ASSERT_EQ(OKTempClick(request).message, "");
    ASSERT_EQ(gTimeResults.aids.curves.size(), 1u);
    const StepFigures& f = gTimeResults.aids.curves[0];
    // The overshoot of a second order: e^(-πζ/√(1 - ζ²)), at t = π/(ωn√(1 - ζ²)).
    const double zeta = 0.3;
    const double wd = 2.0 * std::sqrt(1.0 - zeta * zeta);
    ASSERT_TRUE(f.finalValue && f.peakValue && f.peakTime && f.settlingTime5);
    EXPECT_NEAR(*f.finalValue, 1.0, 1e-12);
    EXPECT_NEAR(*f.peakValue, 1.0 + std::exp(-Pi * zeta / std::sqrt(1.0 - zeta * zeta)), 1e-6);
    EXPECT_NEAR(*f.peakTime, Pi / wd, 1e-6);

    const TimeResults& r = gTimeResults;
    const std::optional<GraphState> graph =
        DrawTimePlot(box, r.curves, r.counts, false, r.kinds, r.curveCount, &r.aids);
    ASSERT_TRUE(graph);
    // The final value dashed across, the settling time dotted down from it.
    const PixelPoint final = At(graph, 0.0, 1.0);
    EXPECT_GT(RowInk(final.y, graph->left, graph->right, ColorBlack, 0), (graph->right - graph->left) / 2);
    const PixelPoint settling = At(graph, *f.settlingTime5, 1.0);
    EXPECT_GT(ColumnInk(settling.x, settling.y + 4, graph->bottom - 4, ColorBlack, 0),
              (graph->bottom - settling.y) / 4);
    // The peak's mark, a filled square.
    const PixelPoint peak = At(graph, *f.peakTime, *f.peakValue);
    EXPECT_EQ(CountColor(box, ColorBlack, peak.x - 2, peak.y - 2, peak.x + 2, peak.y + 2), 25);

    // Without the figures, the same command draws the picture it always drew.
    RasterCanvas plain(525, 310);
    const std::optional<GraphState> without =
        DrawTimePlot(plain, r.curves, r.counts, false, r.kinds, r.curveCount);
    RasterCanvas off(525, 310);
    TimeAids none;
    const std::optional<GraphState> offGraph =
        DrawTimePlot(off, r.curves, r.counts, false, r.kinds, r.curveCount, &none);
    EXPECT_EQ(plain.Pixels(), off.Pixels());
    EXPECT_NE(plain.Pixels(), box.Pixels());
    (void)without;
    (void)offGraph;
}

TEST_F(PlotAidsTest, PoleZeroMapAndItsNearestRoot) {
    Define("H", "1/(1-0.5/Z)/(1-0.5/Z)", DiscreteKind, 0.1);
    struct Root {
        double re;
        double im;
        const char* text;
    };
    struct Case {
        std::vector<std::string> lines;
        std::vector<Root> roots;
    };
    const Case cases[] = {
        {{"(p+3)/((p+1)*(p*p+2*p+5))"},
         {{-3, 0, "Z\u00E9ro -3 : \u03B6 = 1, \u03C9n = 3 rad/s"},
          {-1, 0, "P\u00F4le -1 : \u03B6 = 1, \u03C9n = 1 rad/s"},
          {-1, 2, "P\u00F4le -1 + 2j : \u03B6 = 0.4472, \u03C9n = 2.236 rad/s"},
          {-1, -2, "P\u00F4le -1 - 2j : \u03B6 = 0.4472, \u03C9n = 2.236 rad/s"}}},
        {{"1/p", "(p-1)/((p+2)*(p+2))"},
         {{0, 0, "P\u00F4le 0 : \u03B6 ind\u00E9fini, \u03C9n = 0 rad/s (C1)"},
          {1, 0, "Z\u00E9ro 1 : \u03B6 = -1, \u03C9n = 1 rad/s (C2)"},
          {-2, 0, "P\u00F4le double -2 : \u03B6 = 1, \u03C9n = 2 rad/s (C2)"}}},
        // z = 0.5 twice: p = ln(0.5)/0.1 = -6.931 rad/s.
        {{"H"}, {{0.5, 0, "P\u00F4le double z = 0.5 : \u03B6 = 1, \u03C9n = 6.931 rad/s"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        ASSERT_EQ(Frequency(c.lines, PoleZeroItem, {}).message, "");
        Repaint();
        const std::optional<GraphState> graph = gPlotWindow.firstGraph;
        ASSERT_TRUE(graph);
        EXPECT_FALSE(gPlotWindow.secondGraph.has_value());
        for (const Root& root : c.roots) {
            const PixelPoint at = At(graph, root.re, root.im);
            // A cross or a circle of ink around the root, the read-out naming it from 2 pixels off.
            EXPECT_GT(CountColor(box, ColorBlack, at.x - 3, at.y - 3, at.x + 3, at.y + 3) +
                          CountColor(box, test::Green, at.x - 3, at.y - 3, at.x + 3, at.y + 3),
                      4)
                << root.text;
            EXPECT_EQ(
                NearestRootText(gFrequencyResults.aids, gFrequencyResults.curveCount, at.x + 2, at.y - 1),
                root.text);
        }
    }
    // The CSV of the last map: H's double zero at z = 0 (of no finite pulsation), its double pole.
    const std::string csv = PoleZeroCsv(gFrequencyResults);
    const std::string header = "curve,root,re,im,multiplicity,damping,natural_pulsation\n";
    ASSERT_EQ(csv.substr(0, header.size()), header);
    EXPECT_EQ(csv.substr(header.size(), 17), "1,zero,0,0,2,1,\n1");
    std::vector<double> pole;
    const std::string row = csv.substr(header.size() + 16);
    std::size_t at = row.find(",pole,");
    ASSERT_NE(at, std::string::npos);
    for (at += 6; at < row.size();) {
        std::size_t comma = row.find_first_of(",\n", at);
        double v = 0.0;
        EXPECT_TRUE(ReadReal(row.substr(at, comma - at), v));
        pole.push_back(v);
        at = comma + 1;
    }
    ASSERT_EQ(pole.size(), 5u);
    EXPECT_NEAR(pole[0], 0.5, 1e-9);
    EXPECT_EQ(pole[1], 0.0);
    EXPECT_EQ(pole[2], 2.0);
    EXPECT_NEAR(pole[3], 1.0, 1e-12);
    EXPECT_NEAR(pole[4], std::log(2.0) / 0.1, 1e-8);
}

}  // namespace
}  // namespace qor
