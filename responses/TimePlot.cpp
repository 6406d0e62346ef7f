// responses/TimePlot.cpp — the time responses in one frame, discrete curves as steps.
#include "responses/TimePlot.h"

#include <algorithm>
#include <string>

#include "algebra/TransferKind.h"
#include "core/Text.h"
#include "plot/CurveList.h"
#include "plot/DotFont.h"
#include "plot/PlotWindowState.h"
#include "responses/AidPlot.h"
#include "responses/FrequencyPlot.h"

namespace qor {

namespace {

// Curve b's colour; black for every curve in black-and-white mode, where only the grid stays grey.
Rgb TimeCurveColor(int b) {
    if (gPlot.blackAndWhite) return ColorBlack;
    return Rgb{CurveColors[static_cast<std::size_t>(CurveColorIndex(b))]};
}

constexpr std::int32_t Labelled = AxisLinear + AxisGridLabels;

// The stored points of one curve that can be read: columns 1..count of rows 0 and 1.
int ReadableCount(const Matrix& curve, std::int32_t count) {
    if (curve.IsNull() || curve.rows.lower > 0 || curve.rows.upper < 1 || curve.colLow != 1) return 0;
    return std::clamp(count, 0, curve.colHigh);
}

// Point range of one curve within the time range, and whether it is drawn.
struct TimeRange {
    int first = 1;
    int last = 1;
    bool drawn = false;
};

// "Courbe n\xF8 1; Courbe n\xF8 2; ..." on the bottom line, listed curves only, each in its curve's
// colour from the middle of the line on. In black and white each item follows a sample of its
// line, and the longer legend is centred so that four items still fit.
void DrawTimeLegend(Canvas& surface, int lines, const std::array<TimeRange, MaxCurves>& ranges) {
    const int s = DotScale();
    const PaintRect& area = gText.PaintArea;
    const bool samples = gPlot.blackAndWhite;
    SetTextLayout(TextLeft, TextBottom, TextRightward);
    int x = area.right / 2 - 7 * s * lines;
    if (samples) {
        int width = 0;
        for (int b = 1; b <= lines; ++b) {
            const std::string item = "Courbe n\xF8 " + FormatInt(b) + "; ";
            if (ranges[CurveSlot(b)].drawn) width += 7 * s * (static_cast<int>(item.size()) + 4);
        }
        x = std::max(0, area.right / 2 - width / 2);
    }
    for (int b = 1; b <= lines; ++b) {
        if (!ranges[CurveSlot(b)].drawn) continue;
        const std::string item = "Courbe n\xF8 " + FormatInt(b) + "; ";
        if (samples) x = DrawLegendSample(surface, x, area.bottom - 6 * s, b);
        SetTextColor(TimeCurveColor(b));
        WriteText(surface, x, area.bottom, item);
        x += 7 * s * static_cast<int>(item.size());
    }
}

}  // namespace

std::optional<GraphState> DrawTimePlot(Canvas& paintBox, const std::array<Matrix, MaxCurves>& curves,
                                       const std::array<std::int32_t, MaxCurves>& counts, bool zoomed,
                                       const std::array<std::int32_t, MaxCurves>& kinds,
                                       std::int32_t curveCount, const TimeAids* aids) {
    UseWholeSurface(paintBox);
    gPlotWindow.firstGraph.reset();
    gPlotWindow.secondGraph.reset();
    const int lines = std::clamp<std::int32_t>(curveCount, 0, MaxCurves);

    std::array<int, MaxCurves> readable{};
    double tMin = 0.0;
    double tMax = 0.0;
    bool anyPoint = false;
    for (int b = 1; b <= lines; ++b) {
        const std::size_t slot = CurveSlot(b);
        readable[slot] = ReadableCount(curves[slot], counts[slot]);
        if (readable[slot] < 1) continue;
        const double lastTime = curves[slot](0, readable[slot]);
        tMax = anyPoint ? std::max(tMax, lastTime) : lastTime;
        anyPoint = true;
    }

    std::array<TimeRange, MaxCurves> ranges{};
    double yMin = 0.0;
    double yMax = 0.0;
    bool anyRange = false;
    for (int b = 1; b <= lines; ++b) {
        const std::size_t slot = CurveSlot(b);
        const int count = readable[slot];
        if (count < 1) continue;
        const Matrix& curve = curves[slot];
        TimeRange& range = ranges[slot];
        while (range.first < count && !(curve(0, range.first) >= tMin)) ++range.first;
        range.last = count;
        while (range.last > 1 && !(curve(0, range.last) <= tMax)) --range.last;
        if (range.last <= range.first) continue;
        range.drawn = true;
        for (int i = range.first; i <= range.last; ++i) {
            const double y = curve(1, i);
            if (!anyRange) {
                yMin = yMax = y;
                anyRange = true;
            } else if (y > yMax) {
                yMax = y;
            } else if (y < yMin) {
                yMin = y;
            }
        }
    }
    if (!anyRange) return std::nullopt;
    if (zoomed) {
        const ZoomRequest& zoom = gPlotWindow.zoomRequest;
        tMin = zoom.xLow;
        tMax = zoom.xHigh;
        yMin = zoom.yLow;
        yMax = zoom.yHigh;
    }

    SetTitles("Reponse du systeme ", "Temps (s)", "Sortie ");
    if (lines > 1) DrawTimeLegend(paintBox, lines, ranges);

    // With the step characteristics, a first call draws the background, frame, grid and titles
    // for the first point of the first curve, the aids go on that and the curves over them.
    const bool withAids = aids != nullptr && aids->flags.figures && !aids->curves.empty();
    DrawnCurves drawn;
    if (withAids) {
        drawn.curves = lines;
        for (int b = 1; b <= lines; ++b) {
            const std::size_t slot = CurveSlot(b);
            const TimeRange& range = ranges[slot];
            if (!range.drawn) continue;
            drawn.count[slot] = range.last - range.first + 1;
            drawn.x[slot] = curves[slot].Row(0) + (range.first - 1);
            drawn.y[slot] = curves[slot].Row(1) + (range.first - 1);
        }
    }
    bool firstDrawn = true;
    gPlot.decorations = true;
    for (int b = 1; b <= lines; ++b) {
        const std::size_t slot = CurveSlot(b);
        const TimeRange& range = ranges[slot];
        if (!range.drawn) continue;
        SetCurveColor(TimeCurveColor(b));
        gPlot.curveStyle = CurvePenStyle(b);
        SetGridColor(ColorSilver);
        SetLabelColor(gPlot.blackAndWhite ? ColorBlack : ColorBlue);
        gPlot.fillBackground = firstDrawn;
        const Matrix& curve = curves[slot];
        const PlotRequest request{
            .xMin = tMin,
            .xMax = tMax,
            .yMin = yMin,
            .yMax = yMax,
            .first = range.first,
            .last = range.last,
            .lineStyle = kinds[slot] == DiscreteKind ? StyleSteps : StylePolyline,
            .xKind = Labelled,
            .yKind = Labelled,
        };
        if (withAids && firstDrawn) {
            PlotRequest decorations = request;
            decorations.last = decorations.first;
            NewDessineSameGrid(paintBox, decorations, AutomaticStep, curve.Row(0), curve.Row(1), TypeReal64);
            gPlot.decorations = false;
            gPlot.fillBackground = false;
            DrawStepAidsUnderCurves(paintBox, *aids, drawn);
            SetCurveColor(TimeCurveColor(b));
        }
        NewDessineSameGrid(paintBox, request, AutomaticStep, curve.Row(0), curve.Row(1), TypeReal64);
        firstDrawn = false;
        gPlot.decorations = false;
    }
    if (withAids) DrawStepAidsOverCurves(paintBox, *aids, drawn);
    gPlot.decorations = true;
    gPlot.fillBackground = false;
    gPlot.curveStyle = PenStyle::Solid;

    GraphState graph;
    SaveGraphState(graph);
    gPlotWindow.firstGraph = graph;
    return graph;
}

}  // namespace qor
