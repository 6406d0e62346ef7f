// responses/SampledLoopPlot.cpp — the output graph over the control graph.
#include "responses/SampledLoopPlot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "plot/CurveList.h"
#include "plot/DotFont.h"
#include "responses/PlotMarks.h"

namespace qor {

namespace {

constexpr std::int32_t Labelled = AxisLinear + AxisGridLabels;
constexpr Rgb OutputColor = ColorBlue;
constexpr Rgb SampleColor{0xFF0000};
constexpr Rgb ControlColor{0x008000};
constexpr Rgb ReferenceColor = ColorGray;
// Samples closer than this (pixels) are dots rather than rings.
constexpr double RingSpacing = 5.0;

// Grid lines at least this many pixels apart.
constexpr int GridSpacing = 18;

// Works on its own copy of the request, so the caller can reuse the original for another graph.
// The engine's state is saved straight after drawing and returned, and the same state stays
// current for the DataToPixel calls that follow.
GraphState Frame(Canvas& surface, const PlotRequest& request, const char* title, std::vector<double>& x,
                 std::vector<double>& y, std::int32_t style, Rgb color) {
    SetTitles(title, "", "");
    SetCurveColor(ShownColor(color));
    gPlot.fillBackground = true;
    gPlot.decorations = true;
    PlotRequest r = request;
    r.lineStyle = style;
    // The cap is applied before narrowing, so a very long vector cannot wrap the count. A
    // staircase of 20000 periods needs at most 20002 points and fits.
    r.last = static_cast<std::int32_t>(std::min<std::size_t>(x.size(), 65535));
    const double height = (r.relTop - r.relBottom) * surface.Height();
    const double width = (r.relRight - r.relLeft) * surface.Width();
    r.xGrid = 1;
    r.yGrid = 1;
    // Vertical lines get three times the spacing, leaving room for the time labels: at scale 1, a
    // plot 540 pixels wide asks for 540 / 54 = 10 intervals. The floor of 1 covers tiny surfaces.
    r.xStep =
        NiceStep(r.xMin, r.xMax, std::max(1, static_cast<int>(width / (3 * GridSpacing * gText.scale))));
    r.yStep = NiceStep(r.yMin, r.yMax, std::max(1, static_cast<int>(height / (GridSpacing * gText.scale))));
    NewDessine(surface, r, x.data(), y.data(), TypeReal64);
    gPlot.fillBackground = false;
    GraphState graph;
    SaveGraphState(graph);
    return graph;
}

}  // namespace

SampledLoopGraphs DrawSampledLoopPlot(Canvas& surface, const SampledLoop& loop, const ZoomRequest& zoom) {
    UseWholeSurface(surface);  // the paint area and the picture's scale
    SampledLoopGraphs graphs;
    // Both graphs stay empty here, and the back() calls below rely on this test.
    if (loop.t.size() < 2) return graphs;

    double tLow = 0.0;
    double tHigh = loop.t.back();
    if (zoom.zoomed) {
        tLow = zoom.xLow;
        tHigh = zoom.xHigh;
    }
    ValueRange output;
    for (const double v : loop.y) output.Add(v);
    // The reference belongs to the range, otherwise its dashed line could fall outside a response
    // that stays below 1.
    output.Add(1.0);
    ValueRange control;
    for (const double v : loop.controls) control.Add(v);
    // Zooming one graph fixes only its own vertical range; the other keeps the range of the whole
    // duration, even though its time axis narrows too.
    if (zoom.zoomed && zoom.subPlot == 1) output = ValueRange{zoom.yLow, zoom.yHigh, true};
    if (zoom.zoomed && zoom.subPlot == 2) control = ValueRange{zoom.yLow, zoom.yHigh, true};

    const bool mono = gPlot.blackAndWhite;
    SetGridColor(ColorSilver);
    SetLabelColor(mono ? ColorBlack : ColorBlue);
    SetTextColor(mono ? ColorBlack : ColorNavy);

    // The output: y(t), then the reference and the samples over it.
    PlotRequest top{.xMin = tLow,
                    .xMax = tHigh,
                    .yMin = output.low,
                    .yMax = output.high,
                    .relLeft = 0.1,
                    .relRight = 0.9,
                    .relBottom = 0.42,
                    .relTop = 0.9,
                    .xKind = Labelled,
                    .yKind = Labelled};
    std::vector<double> x;
    std::vector<double> y;
    // 8/10 matches the relative width 0.1..0.9, so the thinning works on the plot's own pixel
    // columns.
    const int width = std::max(1, surface.Width() * 8 / 10);
    ThinToColumns(loop.t, loop.y, tLow, tHigh, width, x, y);
    graphs.output =
        Frame(surface, top, "Sortie y(t) et echantillons y(kT)", x, y, StylePolyline, OutputColor);
    const GraphState& g = *graphs.output;
    // DataToPixel takes no graph, so the reference and samples must be placed before the control's
    // Frame call replaces the current scale.
    const int referenceY = DataToPixel(tLow, 1.0).y;
    DashedLine(surface, g.left + 1, referenceY, g.right, referenceY, ShownColor(ReferenceColor));
    // Pixels between samples: a period of 0.1 s at 40 pixels per second gives 4, below 5 at scale
    // 1, hence dots.
    const double spacing = loop.period * g.xScale;
    for (std::size_t k = 0; k < loop.samples.size(); ++k) {
        const PixelPoint p = DataToPixel(loop.sampleTimes[k], loop.samples[k]);
        if (spacing >= RingSpacing * gText.scale) {
            Ring(surface, p.x, p.y, ShownColor(SampleColor));
        } else if (InsidePlot(p.x, p.y)) {
            surface.SetPixel(p.x, p.y, ShownColor(SampleColor));
        }
    }

    // The control: u(kT) held to the next sample, the last one to the duration.
    x = loop.sampleTimes;
    y = loop.controls;
    // Repeating the last control at the end time gives its step a width: with T = 1 and a duration
    // of 2.5, u(2) is held from 2 to 2.5.
    x.push_back(loop.t.back());
    y.push_back(loop.controls.back());
    // Copying the upper request keeps the time range and side margins equal, so instants line up
    // vertically.
    PlotRequest bottom = top;
    bottom.yMin = control.low;
    bottom.yMax = control.high;
    bottom.relBottom = 0.08;
    bottom.relTop = 0.3;
    graphs.control = Frame(surface, bottom, "Commande u(kT)", x, y, StyleSteps, ControlColor);
    gPlot.decorations = true;
    // The time axis's title, once, under the control's labels.
    SetTextColor(mono ? ColorBlack : ColorNavy);
    SetTextLayout(TextRight, TextBottom, TextRightward);
    WriteText(surface, graphs.control->right, gText.PaintArea.bottom, "Temps (s)");
    return graphs;
}

}  // namespace qor
