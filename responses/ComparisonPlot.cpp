// responses/ComparisonPlot.cpp — the overlaid Bode diagram and step responses of the
// discretisations.
#include "responses/ComparisonPlot.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "plot/CurveList.h"
#include "plot/DotFont.h"
#include "responses/FrequencyCurves.h"
#include "responses/FrequencyPlot.h"
#include "responses/PlotMarks.h"

namespace qor {

namespace {

// Turns a computed comparison into pictures: each public function builds a list of curves, works
// out the ranges (or takes them from the zoom), draws the legend, then has the plot engine draw
// the curves in one frame per graph. Colours, decorations, titles and the current graph are shared
// engine state, so the order of calls matters: the surface is set up first, colours and titles are
// set before each graph, and the π/T line follows its own graph before another is begun. The graph
// states handed back are those saved after each frame's last curve.
constexpr std::int32_t Labelled = AxisLinear + AxisGridLabels;
constexpr double GraphRight = 0.7;
constexpr double LegendLeft = 0.755;
// The gain range reaches at most this far below the highest gain: a notch (the matched
// method's zero at z = −1) would otherwise flatten every other curve.
constexpr double GainDepth = 100.0;  // dB
constexpr Rgb NyquistColor = ColorGray;
constexpr Rgb RefusedColor = ColorGray;

// One curve to draw: its points and colour.
struct Curve {
    // Both vectors must have the same length: DrawCurves takes the point count from x alone and
    // hands y over as a bare pointer.
    std::vector<double> x;
    std::vector<double> y;
    Rgb color;
    std::int32_t style = StylePolyline;
};

// The curves in one frame, the first with the frame, grid, labels and titles.
GraphState DrawCurves(Canvas& surface, PlotRequest request, std::vector<Curve>& curves, bool decadeGrid) {
    gPlot.decorations = true;
    bool first = true;
    for (Curve& curve : curves) {
        SetCurveColor(ShownColor(curve.color));
        // Only the first pass fills the ground, since a fill on a later pass would cover the
        // curves already drawn.
        gPlot.fillBackground = first;
        request.lineStyle = curve.style;
        request.first = 1;
        // The count is capped at 65535; points of a longer curve beyond that are not drawn.
        request.last = static_cast<std::int32_t>(std::min<std::size_t>(curve.x.size(), 65535));
        NewDessine(surface, request, curve.x.data(), curve.y.data(), TypeReal64);
        // Drawn once, straight after the first curve, so the later curves lie over the grid lines.
        if (first && decadeGrid) DecadeGrid(surface, true);
        first = false;
        gPlot.decorations = false;
    }
    // The shared flags are put back after the loop so that the next drawing does not inherit the
    // state of the last pass. An empty list would save whatever graph was current before, so
    // callers pass at least one curve.
    gPlot.decorations = true;
    gPlot.fillBackground = false;
    GraphState graph;
    SaveGraphState(graph);
    return graph;
}

// All texts are written before the first item is built, so a growing vector cannot move a string
// an item was made from. The caller owns the vector and keeps it for as long as it uses the items.
std::vector<LegendItem> Legend(const DiscretisationComparison& c, std::vector<std::string>& texts) {
    texts.clear();
    texts.emplace_back("Continu");
    for (const MethodComparison& m : c.methods) {
        const ComparedMethod* method = FindComparedMethod(m.code);
        std::string text(method != nullptr ? method->legend : "?");
        if (!m.converted) text += " (-)";
        texts.push_back(text);
    }
    std::vector<LegendItem> items;
    items.push_back({texts[0], ShownColor(ContinuousCurveColor)});
    for (std::size_t i = 0; i < c.methods.size(); ++i) {
        const MethodComparison& m = c.methods[i];
        // The texts are one ahead of the methods because texts[0] is the continuous curve: method
        // 0 takes texts[1]. A refused method keeps its row, in grey.
        items.push_back({texts[i + 1], ShownColor(m.converted ? ComparisonColor(m.code) : RefusedColor)});
    }
    return items;
}

void DrawLegend(Canvas& surface, const DiscretisationComparison& c) {
    std::vector<std::string> texts;
    const std::vector<LegendItem> items = Legend(c, texts);
    // The column is centred vertically by its computed height: on a surface 400 high, a column of
    // 100 starts at (400 - 100) / 2 = 150. A column nearly as tall as the surface, or taller, is
    // held 6 pixels from the top.
    const int height = LegendSpacing * gText.scale * static_cast<int>(items.size());
    const int left = static_cast<int>(LegendLeft * surface.Width());
    LegendColumn(surface, left, std::max(6, (surface.Height() - height) / 2), items);
}

// Sets shared engine colours, so it is called again after the legend and between the two Bode
// graphs; otherwise a colour left by what was drawn before could reach the next titles and labels.
void UseColours() {
    const bool mono = gPlot.blackAndWhite;
    SetTextColor(mono ? ColorBlack : ColorNavy);
    SetGridColor(mono ? ColorBlack : ColorSilver);
    SetLabelColor(mono ? ColorBlack : ColorNavy);
}

// The line ω = π/T across the current graph.
void NyquistLine(Canvas& surface, double lnNyquist, bool marked) {
    const GraphState& g = gCurrentPlot.graph;
    // Written as a negated test so that a NaN is rejected too. When a zoom leaves π/T outside the
    // frame, neither the line nor its label is drawn.
    if (!(lnNyquist >= g.xMin && lnNyquist <= g.xMax)) return;
    const int x = DataToPixel(lnNyquist, g.yMin).x;
    // Pixel rows grow downwards, so bottom - 1 and top + 1 both lie inside the frame and the
    // dashes leave its border intact.
    DashedLine(surface, x, g.bottom - 1, x, g.top + 1, ShownColor(NyquistColor));
    if (marked) {
        // Inside the frame, at the top, on the side of the line with room for it.
        SetTextColor(ShownColor(NyquistColor));
        // With the right edge at 600, a line at x = 560 leaves 40 pixels and is labelled on its
        // right; at x = 570 only 30 remain, so the label goes to the left, aligned by its right
        // end.
        const bool right = g.right - x > 34;
        SetTextLayout(right ? TextLeft : TextRight, TextTop, TextRightward);
        WriteText(surface, right ? x + 3 * gText.scale : x - 2 * gText.scale, g.top + 3 * gText.scale,
                  "pi/T");
    }
}

}  // namespace

// An unknown code gets grey, the same colour the legend gives a refused method. These are the full
// colours; the drawing code passes them through ShownColor before use.
Rgb ComparisonColor(std::int32_t code) {
    switch (code) {
        case TransformZeroOrderHold: return Rgb{0x0000FF};
        case TransformBilinear: return Rgb{0x800080};
        case TransformTustin: return Rgb{0xFF0000};
        case TransformDelta: return Rgb{0x008000};
        case TransformBackwardEuler: return Rgb{0x008080};
        case TransformForwardEuler: return Rgb{0xFF8000};
        case TransformPrewarpedTustin: return Rgb{0xFF00FF};
        case TransformMatchedPoleZero: return Rgb{0x804000};
        default: return ColorGray;
    }
}

ComparisonGraphs DrawComparisonBode(Canvas& surface, const DiscretisationComparison& c,
                                    const ZoomRequest& zoom) {
    UseWholeSurface(surface);  // the paint area and the picture's scale
    ComparisonGraphs graphs;
    // Two pulsations are the least that make a range. With fewer, both graphs stay empty and no
    // legend is drawn, and the front() and back() reads below are not reached.
    if (c.pulsations.size() < 2) return graphs;
    std::vector<double> lnW;
    for (const double w : c.pulsations) lnW.push_back(std::log(w));

    std::vector<Curve> gains{{lnW, c.gain, ContinuousCurveColor}};
    std::vector<Curve> phases{{lnW, c.phase, ContinuousCurveColor}};
    for (const MethodComparison& m : c.methods) {
        if (!m.converted) continue;
        gains.push_back({lnW, m.gain, ComparisonColor(m.code)});
        phases.push_back({lnW, m.phase, ComparisonColor(m.code)});
    }
    // Methods first, the continuous curve over them.
    std::rotate(gains.begin(), gains.begin() + 1, gains.end());
    // Turns {continuous, A, B} into {A, B, continuous}. The last curve drawn is on top, while the
    // first one carries the frame, so a method's curve brings the frame whenever one converted.
    std::rotate(phases.begin(), phases.begin() + 1, phases.end());
    ValueRange gain;
    ValueRange phase;
    for (const Curve& curve : gains) {
        for (const double v : curve.y) gain.Add(v);
    }
    for (const Curve& curve : phases) {
        for (const double v : curve.y) phase.Add(v);
    }
    // Only raises the lower bound: gains from -250 to 20 dB are shown from -80, while a range from
    // -30 to 20 is left alone.
    gain.low = std::max(gain.low, gain.high - GainDepth);
    double xLow = lnW.front();
    double xHigh = lnW.back();
    if (zoom.zoomed) {
        xLow = zoom.xLow;
        xHigh = zoom.xHigh;
        // Both graphs share the zoomed pulsations, but only the sub-plot that was zoomed takes the
        // vertical range; the other keeps the one found from its curves. Since this comes after
        // the depth limit, a zoom can show more than GainDepth.
        if (zoom.subPlot == 1) gain = ValueRange{zoom.yLow, zoom.yHigh, true};
        if (zoom.subPlot == 2) phase = ValueRange{zoom.yLow, zoom.yHigh, true};
    }

    UseColours();
    DrawLegend(surface, c);
    UseColours();
    // The abscissa is ln ω, so the line's position is a logarithm too: T = 0.1 gives π/T = 31.4
    // and a position of about 3.45.
    const double lnNyquist = std::log(3.141592653589793 / c.period);
    const std::int32_t intervals = gPlot.MaxIntervals;
    SetTitles("MODULE EN dB", "Pulsation", "Module dB");
    // On the ln ω axis a step of ln 10, about 2.303, is one decade.
    graphs.first = DrawCurves(surface,
                              PlotRequest{.xMin = xLow,
                                          .xMax = xHigh,
                                          .yMin = gain.low,
                                          .yMax = gain.high,
                                          .relLeft = 0.1,
                                          .relRight = GraphRight,
                                          .relBottom = 0.05,
                                          .relTop = 0.45,
                                          .xGrid = 0,
                                          .yGrid = 1,
                                          .xStep = std::log(10.0),
                                          .yStep = GainGridStep(gain.low, gain.high, intervals),
                                          .xKind = AxisExp,
                                          .yKind = Labelled},
                              gains, true);
    // Has to come before the phase graph is drawn: the line is placed by the current graph, which
    // the next DrawCurves replaces.
    NyquistLine(surface, lnNyquist, false);
    UseColours();
    SetTitles("ARGUMENT EN DEGRES", "Pulsation", "Argument Degres");
    graphs.second = DrawCurves(surface,
                               PlotRequest{.xMin = xLow,
                                           .xMax = xHigh,
                                           .yMin = phase.low,
                                           .yMax = phase.high,
                                           .relLeft = 0.1,
                                           .relRight = GraphRight,
                                           .relBottom = 0.55,
                                           .relTop = 0.95,
                                           .xGrid = 0,
                                           .yGrid = 1,
                                           .xStep = std::log(10.0),
                                           .yStep = PhaseGridStep(phase.low, phase.high, intervals),
                                           .xKind = AxisExp,
                                           .yKind = Labelled},
                               phases, true);
    NyquistLine(surface, lnNyquist, true);
    return graphs;
}

ComparisonGraphs DrawComparisonStep(Canvas& surface, const DiscretisationComparison& c,
                                    const ZoomRequest& zoom) {
    UseWholeSurface(surface);  // the paint area and the picture's scale
    ComparisonGraphs graphs;
    std::vector<Curve> curves;
    for (const MethodComparison& m : c.methods) {
        // A converted method can still have no samples, when its recurrence would need future
        // inputs; it then has a legend row but no staircase.
        if (!m.converted || m.step.empty()) continue;
        Curve curve{{}, {}, ComparisonColor(m.code), StyleSteps};
        for (std::size_t k = 0; k < m.step.size(); ++k) {
            // Sample k sits at kT plus the method's delay: with T = 0.1 and a delay of 0.05,
            // sample 3 is at 0.35.
            curve.x.push_back(static_cast<double>(k) * c.period + m.discrete.delay);
            curve.y.push_back(m.step[k]);
        }
        // One extra point holds the last value up to the horizon. The maximum keeps time from
        // running backwards when the delay already puts the last sample past it: with a horizon of
        // 1, T = 0.1 and a delay of 0.05, sample 10 is at 1.05 and the extra point stays there.
        curve.x.push_back(std::max(c.horizon, curve.x.back()));
        curve.y.push_back(m.step.back());
        curves.push_back(std::move(curve));
    }
    // Added last so that it is drawn over the staircases.
    if (c.step.size() >= 2) curves.push_back({c.stepTimes, c.step, ContinuousCurveColor});
    if (curves.empty()) return graphs;
    ValueRange x;
    ValueRange y;
    for (const Curve& curve : curves) {
        for (const double v : curve.x) x.Add(v);
        for (const double v : curve.y) y.Add(v);
    }
    // Time starts at zero even when each curve begins later because of a delay.
    x.low = 0.0;
    // Around the continuous response: a method that diverges leaves the frame rather than
    // flatten the others.
    if (c.step.size() >= 2) {
        ValueRange continuous;
        for (const double v : c.step) continuous.Add(v);
        // For a response running from 0 to 1.2 the margin is 0.6, which limits the frame to
        // -0.6..1.8. Taking the highest value into account keeps a margin for a flat response:
        // constant at 1, it has no span but still gets 0.5. The limits only narrow the range found
        // from the curves.
        const double margin = 0.5 * std::max(continuous.high - continuous.low, std::fabs(continuous.high));
        y.low = std::max(y.low, continuous.low - margin);
        y.high = std::min(y.high, continuous.high + margin);
    }
    if (zoom.zoomed) {
        x = ValueRange{zoom.xLow, zoom.xHigh, true};
        y = ValueRange{zoom.yLow, zoom.yHigh, true};
    }
    UseColours();
    DrawLegend(surface, c);
    UseColours();
    SetTitles("Reponses indicielles", "Temps (s)", "");
    graphs.first = DrawCurves(surface,
                              PlotRequest{.xMin = x.low,
                                          .xMax = x.high,
                                          .yMin = y.low,
                                          .yMax = y.high,
                                          .relLeft = 0.1,
                                          .relRight = GraphRight,
                                          .relBottom = 0.1,
                                          .relTop = 0.9,
                                          .xGrid = AutomaticStep,
                                          .yGrid = AutomaticStep,
                                          .xKind = Labelled,
                                          .yKind = Labelled},
                              curves, false);
    return graphs;
}

}  // namespace qor
