// responses/FrequencyPlot.cpp — Bode bands, Black and Nyquist planes, decade grid and legend.
#include "responses/FrequencyPlot.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Text.h"
#include "plot/CurveList.h"
#include "plot/DotFont.h"
#include "algebra/NicholsChart.h"
#include "responses/AidDrawing.h"
#include "responses/AidPlot.h"
#include "responses/PoleZeroPlot.h"

namespace qor {

namespace {

const double Ln10 = std::log(10.0);
constexpr double Unbounded = 1e300;  // start of a free range: min +1e300, max -1e300
constexpr double DecadeMultipliers[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr double SubDecadeLineLimit = 50;  // from this many lines on, decades only

// Relative place of a graph in the paint area: from its left, and from its bottom.
struct Band {
    double left;
    double right;
    double bottom;
    double top;
};
constexpr Band MagnitudeBand{0.1, 0.9, 0.05, 0.45};
constexpr Band PhaseBand{0.1, 0.9, 0.55, 0.95};
constexpr Band PlaneBand{0.1, 0.9, 0.1, 0.9};

// Elements 0.. of v that exist, as a count.
int Available(const Vector<double>& v) {
    return v.IsNull() || v.lower != 0 ? 0 : v.Size();
}

// The coordinates of one drawing, counted vectors 1..points released however the drawing ends:
// x and y of each curve (phase and gain, or the Nyquist plane) and ln(pulsation) for Bode.
struct PlotBuffers {
    std::array<OwnedVector<double>, MaxCurves> x;
    std::array<OwnedVector<double>, MaxCurves> y;
    OwnedVector<double> lnW;
    int curves = 0;
    int points = 0;

    PlotBuffers(int curveCount, int pointCount, bool withPulsations)
        : curves(curveCount), points(pointCount) {
        for (int c = 1; c <= curves; ++c) {
            x[CurveSlot(c)] = OwnedVector<double>(1, points);
            y[CurveSlot(c)] = OwnedVector<double>(1, points);
        }
        if (withPulsations) lnW = OwnedVector<double>(1, points);
    }
    // Released in the order they were requested rather than the reverse: the large blocks are kept
    // for reuse, and in this order the next drawing's buffers land where a repaint runs fastest
    // (about 3 % faster than with the reverse order).
    ~PlotBuffers() {
        for (int c = 1; c <= curves; ++c) {
            x[CurveSlot(c)].Reset();
            y[CurveSlot(c)].Reset();
        }
        lnW.Reset();
    }
};

// What one graph of a frequency drawing passes to NewDessine for each of its curves.
struct GraphLayout {
    const char* mainTitle;
    const char* xTitle;
    const char* yTitle;
    Band band;
    double xMin;
    double xMax;
    double yMin;
    double yMax;
    std::int32_t xGrid;
    std::int32_t yGrid;
    double xStep;
    double yStep;
    std::int32_t xKind;
    std::int32_t yKind;
    bool decadeGrid;  // DecadeGrid after the first curve (the Bode bands)
};

// All curves in one frame: the first erases the rectangle and draws frame, grid, labels and
// titles, the others only their curve. Returns the graph as drawn.
// The aids of one graph: drawn between its decorations and its curves, and over its curves.
struct GraphAids {
    const FrequencyAids* aids = nullptr;
    AidGraph graph = AidGraph::Black;
    const double* pulsations = nullptr;  // of the points drawn
};

// With aids, a first call draws the background, frame, grid and titles for one point of the first
// curve, the aids go on that, then every curve is drawn whole over them and the aids' marks and
// labels over the curves.
GraphState DrawGraph(Canvas& surface, const GraphLayout& layout,
                     const std::array<Vector<double>*, MaxCurves>& xData,
                     const std::array<Vector<double>*, MaxCurves>& yData, int curves, int points,
                     const GraphAids* withAids = nullptr) {
    const PlotRequest request{
        .xMin = layout.xMin,
        .xMax = layout.xMax,
        .yMin = layout.yMin,
        .yMax = layout.yMax,
        .relLeft = layout.band.left,
        .relRight = layout.band.right,
        .relBottom = layout.band.bottom,
        .relTop = layout.band.top,
        .first = 1,
        .last = points,
        .lineStyle = StylePolyline,
        .xGrid = layout.xGrid,
        .yGrid = layout.yGrid,
        .xStep = layout.xStep,
        .yStep = layout.yStep,
        .xKind = layout.xKind,
        .yKind = layout.yKind,
    };
    SetTitles(layout.mainTitle, layout.xTitle, layout.yTitle);
    gPlot.decorations = true;
    DrawnCurves drawn;
    AidContours traced;
    if (withAids != nullptr) {
        drawn.curves = curves;
        drawn.w = withAids->pulsations;
        for (int c = 1; c <= curves; ++c) {
            const std::size_t slot = CurveSlot(c);
            drawn.count[slot] = points;
            drawn.x[slot] = xData[slot]->first;
            drawn.y[slot] = yData[slot]->first;
        }
        PlotRequest decorations = request;
        decorations.last = std::min(points, 1);
        SetCurveColor(CurveColor(1));
        gPlot.curveStyle = CurvePenStyle(1);
        gPlot.fillBackground = true;
        NewDessine(surface, decorations, xData[CurveSlot(1)]->first, yData[CurveSlot(1)]->first, TypeReal64);
        if (layout.decadeGrid) DecadeGrid(surface, true);
        gPlot.decorations = false;
        gPlot.fillBackground = false;
        DrawAidsUnderCurves(surface, withAids->graph, *withAids->aids, drawn, traced);
    }
    for (int c = 1; c <= curves; ++c) {
        const std::size_t slot = CurveSlot(c);
        SetCurveColor(CurveColor(c));
        gPlot.curveStyle = CurvePenStyle(c);
        gPlot.fillBackground = c == 1 && withAids == nullptr;
        NewDessine(surface, request, xData[slot]->first, yData[slot]->first, TypeReal64);
        if (c == 1 && withAids == nullptr) {
            if (layout.decadeGrid) DecadeGrid(surface, true);
            gPlot.decorations = false;
        }
    }
    if (withAids != nullptr) DrawAidsOverCurves(surface, withAids->graph, *withAids->aids, drawn, traced);
    gPlot.decorations = true;
    gPlot.fillBackground = false;
    gPlot.curveStyle = PenStyle::Solid;
    GraphState graph;
    SaveGraphState(graph);
    return graph;
}

// Glyph advances of a legend item's line sample in black-and-white mode.
constexpr int SampleAdvances = 4;

// "C1; C2; ..." on the bottom line, each item in its curve's colour; in black and white each
// after a sample of its line, the whole legend still centred.
void DrawLegend(Canvas& surface, int curves) {
    const PaintRect& area = gText.PaintArea;
    const int s = DotScale();
    const bool samples = gPlot.blackAndWhite;
    SetTextLayout(TextLeft, TextBottom, TextRightward);
    const int itemAdvances = samples ? 4 + SampleAdvances : 4;
    int x = area.right / 2 - (7 * s * itemAdvances * curves) / 2;
    const int y = area.bottom - 3 * s;
    for (int c = 1; c <= curves; ++c) {
        std::string item = "C";
        item += FormatInt(c);
        item += "; ";
        if (samples) x = DrawLegendSample(surface, x, y - 6 * s, c);
        SetTextColor(CurveColor(c));
        WriteText(surface, x, y, item);
        x += 7 * s * static_cast<int>(item.size());
    }
}

// The result indexes a drawing reads, 0-based and inclusive.
struct IndexRange {
    int first;
    int last;
};

// Which ranges the zoom fixes: the first coordinate (phase, or Nyquist x) and the second (gain,
// or Nyquist y).
struct FixedRanges {
    bool x = false;
    bool y = false;
};

// Points every vector of the drawing holds, pointCount at most.
int UsablePoints(const Vector<double>& pulsations, const std::array<Vector<double>, MaxCurves>& re,
                 const std::array<Vector<double>, MaxCurves>& im, std::int32_t pointCount, int curves) {
    int n = std::min(pointCount, Available(pulsations));
    for (int c = 1; c <= curves; ++c) {
        n = std::min({n, Available(re[CurveSlot(c)]), Available(im[CurveSlot(c)])});
    }
    return n;
}

// Placement: everything, or for a zoomed Bode the visible pulsations and one more on each side.
IndexRange VisibleIndexes(bool bode, const ZoomRequest& zoom, const Vector<double>& pulsations, int n) {
    IndexRange range{0, n - 1};
    if (bode && zoom.zoomed) {
        const double wLow = std::exp(zoom.xLow);
        const double wHigh = std::exp(zoom.xHigh);
        for (int j = 0; j < n; ++j) {
            if (pulsations[j] <= wLow) range.first = j;
        }
        for (int j = n - 1; j >= 0; --j) {
            if (pulsations[j] >= wHigh) range.last = j;
        }
        if (range.first > range.last) std::swap(range.first, range.last);
    }
    return range;
}

// Scaling, first half: the ranges the zoom fixes, with their bounds; the free ones start empty.
CurveBounds ZoomedBounds(bool bode, const ZoomRequest& zoom, FixedRanges& fixed) {
    fixed = FixedRanges{};
    if (zoom.zoomed) {
        fixed.x = bode ? zoom.subPlot == 2 : true;
        fixed.y = bode ? zoom.subPlot == 1 : true;
    }
    CurveBounds all{Unbounded, -Unbounded, Unbounded, -Unbounded};
    if (fixed.x) {
        all.xMin = bode ? zoom.yLow : zoom.xLow;
        all.xMax = bode ? zoom.yHigh : zoom.xHigh;
    }
    if (fixed.y) {
        all.yMin = zoom.yLow;
        all.yMax = zoom.yHigh;
    }
    return all;
}

// Curves and scaling, second half: the coordinates of every curve into the buffers (from
// `stored` when given), the free ranges of `all` widened to the union of the curves' bounds.
void CollectCurvePoints(FreqPlotType plotType, const std::array<Vector<double>, MaxCurves>& re,
                        const std::array<Vector<double>, MaxCurves>& im, const StoredPoints* stored,
                        IndexRange range, FixedRanges fixed, PlotBuffers& buffers, CurveBounds& all) {
    for (int c = 1; c <= buffers.curves; ++c) {
        const std::size_t slot = CurveSlot(c);
        CurveBounds bounds = all;
        if (stored != nullptr) {
            StoredCurvePoints(*stored, c, range.first, range.last, fixed.x, fixed.y, buffers.x[slot].Get(),
                              buffers.y[slot].Get(), bounds);
        } else {
            CurvePoints(plotType, re[slot], im[slot], range.first, range.last, fixed.x, fixed.y,
                        buffers.x[slot].Get(), buffers.y[slot].Get(), bounds);
        }
        if (!fixed.x) {
            all.xMin = std::min(all.xMin, bounds.xMin);
            all.xMax = std::max(all.xMax, bounds.xMax);
        }
        if (!fixed.y) {
            all.yMin = std::min(all.yMin, bounds.yMin);
            all.yMax = std::max(all.yMax, bounds.yMax);
        }
    }
}

// Titles and labels navy, grid silver, curves blue; all black in black-and-white mode.
void UseFrequencyColours() {
    const bool mono = gPlot.blackAndWhite;
    SetTextColor(mono ? ColorBlack : ColorNavy);
    SetGridColor(mono ? ColorBlack : ColorSilver);
    SetLabelColor(mono ? ColorBlack : ColorNavy);
    SetCurveColor(mono ? ColorBlack : ColorBlue);
}

// The magnitude band, then the phase band, against ln(pulsation) of the indexes drawn.
FrequencyGraphs DrawBodeGraphs(Canvas& surface, PlotBuffers& buffers, const Vector<double>& pulsations,
                               const StoredPoints* stored, int first, const CurveBounds& all,
                               double phaseStep, double gainStep, const FrequencyAids* aids) {
    const int curves = buffers.curves;
    const int points = buffers.points;
    for (int k = 1; k <= points; ++k) {
        buffers.lnW[k] = stored != nullptr ? stored->lnW[first + k - 1] : std::log(pulsations[first + k - 1]);
    }
    std::array<Vector<double>*, MaxCurves> xs{};
    std::array<Vector<double>*, MaxCurves> ys{};
    xs.fill(&buffers.lnW.Get());
    const double lnLow = buffers.lnW[1];
    const double lnHigh = buffers.lnW[points];
    FrequencyGraphs graphs;
    const GraphAids magnitudeAids{aids, AidGraph::BodeMagnitude, pulsations.first + first};
    const GraphAids phaseAids{aids, AidGraph::BodePhase, pulsations.first + first};
    for (int c = 1; c <= curves; ++c) ys[CurveSlot(c)] = &buffers.y[CurveSlot(c)].Get();
    graphs.first = DrawGraph(
        surface,
        GraphLayout{"MODULE EN dB", "Pulsation", "Module dB", MagnitudeBand, lnLow, lnHigh, all.yMin,
                    all.yMax, 0, 1, Ln10, gainStep, AxisExp, AxisLinear + AxisGridLabels, true},
        xs, ys, curves, points, aids != nullptr ? &magnitudeAids : nullptr);
    for (int c = 1; c <= curves; ++c) ys[CurveSlot(c)] = &buffers.x[CurveSlot(c)].Get();
    graphs.second = DrawGraph(
        surface,
        GraphLayout{"ARGUMENT EN DEGRES", "Pulsation", "Argument Degres", PhaseBand, lnLow, lnHigh, all.xMin,
                    all.xMax, 0, 1, Ln10, phaseStep, AxisExp, AxisLinear + AxisGridLabels, true},
        xs, ys, curves, points, aids != nullptr ? &phaseAids : nullptr);
    return graphs;
}

// The one graph of the Black or Nyquist plane.
GraphState DrawPlaneGraph(Canvas& surface, FreqPlotType plotType, PlotBuffers& buffers,
                          const CurveBounds& all, double phaseStep, double gainStep,
                          const FrequencyAids* aids, const double* pulsations) {
    std::array<Vector<double>*, MaxCurves> xs{};
    std::array<Vector<double>*, MaxCurves> ys{};
    for (int c = 1; c <= buffers.curves; ++c) {
        xs[CurveSlot(c)] = &buffers.x[CurveSlot(c)].Get();
        ys[CurveSlot(c)] = &buffers.y[CurveSlot(c)].Get();
    }
    constexpr std::int32_t Labelled = AxisLinear + AxisGridLabels;
    const GraphLayout layout =
        plotType == PlotBlack
            ? GraphLayout{"",        "Argument Degres", "Module dB", PlaneBand, all.xMin,
                          all.xMax,  all.yMin,          all.yMax,    1,         1,
                          phaseStep, gainStep,          Labelled,    Labelled,  false}
            : GraphLayout{
                  "",       "Partie Reelle", "PartieImaginaire", PlaneBand, all.xMin, all.xMax, all.yMin,
                  all.yMax, AutomaticStep,   AutomaticStep,      0,         0,        Labelled, Labelled,
                  false};
    const GraphAids planeAids{aids, plotType == PlotBlack ? AidGraph::Black : AidGraph::Nyquist, pulsations};
    return DrawGraph(surface, layout, xs, ys, buffers.curves, buffers.points,
                     aids != nullptr ? &planeAids : nullptr);
}

}  // namespace

Rgb CurveColor(int curve) {
    if (gPlot.blackAndWhite) return ColorBlack;
    return Rgb{CurveColors[static_cast<std::size_t>(CurveColorIndex(curve))]};
}

PenStyle CurvePenStyle(int curve) {
    if (!gPlot.blackAndWhite) return PenStyle::Solid;
    constexpr PenStyle Styles[] = {PenStyle::Solid, PenStyle::Dash, PenStyle::Dot, PenStyle::DashDot};
    return Styles[static_cast<std::size_t>((std::max(curve, 1) - 1) % 4)];
}

int DrawLegendSample(Canvas& surface, int x, int cellTop, int curve) {
    const int s = DotScale();
    const int length = 7 * s * SampleAdvances;
    const Pen saved = surface.GetPen();
    surface.SetPen(Pen{CurveColor(curve), s, CurvePenStyle(curve), PenMode::Copy});
    // On the text's middle row of dots: the pen's s lines go downwards from its top pixel row.
    const int row = cellTop + 3 * s;
    surface.MoveTo(x, row);
    surface.LineTo(x + length - 4 * s, row);
    surface.SetPen(saved);
    return x + length;
}

FrequencyGraphs DrawFrequencyPlot(Canvas& surface, FreqPlotType plotType, const Vector<double>& pulsations,
                                  const std::array<Vector<double>, MaxCurves>& re,
                                  const std::array<Vector<double>, MaxCurves>& im, std::int32_t pointCount,
                                  std::int32_t curveCount, const ZoomRequest& zoom, StoredPoints* stored,
                                  const FrequencyAids* aids) {
    UseWholeSurface(surface);
    if (plotType == PlotPoleZero) {
        FrequencyGraphs graphs;
        if (aids == nullptr) return graphs;
        const int roots =
            std::clamp<int>(curveCount, 0, std::min<int>(MaxCurves, static_cast<int>(aids->curves.size())));
        if (roots > 1) DrawLegend(surface, roots);
        UseFrequencyColours();
        graphs.first = DrawPoleZeroPlot(surface, *aids, roots, zoom);
        return graphs;
    }
    // Aids that are off, or have no figures, leave the drawing exactly as it is without them.
    if (aids != nullptr && (!AnyAid(aids->flags) || aids->curves.empty())) aids = nullptr;
    const int curves = std::clamp<std::int32_t>(curveCount, 0, MaxCurves);
    const int n = UsablePoints(pulsations, re, im, pointCount, curves);
    const bool bode = plotType == PlotBode;
    if (curves == 0 || n < 1 || (!bode && plotType != PlotBlack && plotType != PlotNyquist)) {
        return {};
    }

    const IndexRange range = VisibleIndexes(bode, zoom, pulsations, n);
    FixedRanges fixed;
    CurveBounds all = ZoomedBounds(bode, zoom, fixed);
    if (stored != nullptr && plotType == PlotNyquist) stored = nullptr;
    if (stored != nullptr && (stored->count < n || stored->curves < curves)) {
        stored->Compute(pulsations, re, im, n, curves);
    }
    PlotBuffers buffers(curves, range.last - range.first + 1, bode);
    CollectCurvePoints(plotType, re, im, stored, range, fixed, buffers, all);
    if (aids != nullptr) {
        DrawnCurves drawn;
        drawn.curves = curves;
        drawn.w = pulsations.first + range.first;
        for (int c = 1; c <= curves; ++c) {
            const std::size_t slot = CurveSlot(c);
            drawn.count[slot] = buffers.points;
            drawn.x[slot] = buffers.x[slot].Get().first;
            drawn.y[slot] = buffers.y[slot].Get().first;
        }
        WidenRangesForAids(plotType, *aids, !fixed.x, !fixed.y, all, drawn);
    }
    const std::int32_t intervals = gPlot.MaxIntervals;
    const double phaseStep = PhaseGridStep(all.xMin, all.xMax, intervals);
    const double gainStep = GainGridStep(all.yMin, all.yMax, intervals);

    if (curves > 1) DrawLegend(surface, curves);
    UseFrequencyColours();
    if (bode) {
        return DrawBodeGraphs(surface, buffers, pulsations, stored, range.first, all, phaseStep, gainStep,
                              aids);
    }
    FrequencyGraphs graphs;
    graphs.first = DrawPlaneGraph(surface, plotType, buffers, all, phaseStep, gainStep, aids,
                                  pulsations.first + range.first);
    return graphs;
}

void RepaintFrequencyPlot(Canvas& paintBox, FreqPlotType plotType, std::int32_t pointCount, bool zoomed,
                          std::int32_t curveCount) {
    ZoomRequest zoom = gPlotWindow.zoomRequest;
    zoom.zoomed = zoomed;
    FrequencyResults& r = gFrequencyResults;
    FrequencyGraphs graphs = DrawFrequencyPlot(paintBox, plotType, r.pulsations, r.re, r.im, pointCount,
                                               curveCount, zoom, &r.stored, &r.aids);
    gPlotWindow.firstGraph = graphs.first;
    gPlotWindow.secondGraph = graphs.second;
}

std::string FrequencyAidReadout(int x, int y) {
    FrequencyResults& r = gFrequencyResults;
    const FrequencyAids& aids = r.aids;
    if (r.plotType == PlotPoleZero) return NearestRootText(aids, r.curveCount, x, y);
    if (r.plotType != PlotBlack || !aids.flags.nichols) return {};
    const int curves = std::clamp<std::int32_t>(r.curveCount, 0, MaxCurves);
    const int n = UsablePoints(r.pulsations, r.re, r.im, r.pointCount, curves);
    if (curves == 0 || n < 1) return {};
    const bool stored = r.stored.count >= n && r.stored.curves >= curves;
    OwnedVector<double> phase(1, n);
    OwnedVector<double> gain(1, n);
    int bestCurve = 0;
    int bestIndex = 0;
    double bestDistance = 0.0;
    for (int c = 1; c <= curves; ++c) {
        CurveBounds bounds;
        if (stored) {
            StoredCurvePoints(r.stored, c, 0, n - 1, false, false, phase.Get(), gain.Get(), bounds);
        } else {
            CurvePoints(PlotBlack, r.re[CurveSlot(c)], r.im[CurveSlot(c)], 0, n - 1, false, false,
                        phase.Get(), gain.Get(), bounds);
        }
        for (int k = 1; k <= n; ++k) {
            if (!DataInView(phase[k], gain[k])) continue;
            const PixelPoint p = DataPixel(phase[k], gain[k]);
            const double d = std::hypot(static_cast<double>(p.x - x), static_cast<double>(p.y - y));
            if (bestCurve == 0 || d < bestDistance) {
                bestCurve = c;
                bestIndex = k - 1;
                bestDistance = d;
            }
        }
    }
    if (bestCurve == 0) return {};
    const std::size_t slot = CurveSlot(bestCurve);
    const ClosedLoopValue t = ClosedLoopOf(Root{r.re[slot][bestIndex], r.im[slot][bestIndex]});
    std::string text = "BF : M = " + FormatRealDigits(4, t.moduleDb) +
                       " dB, \u03C6 = " + FormatRealDigits(4, t.phaseDeg) + "\u00B0";
    if (curves > 1) text += " (C" + FormatInt(bestCurve) + ")";
    return text;
}

void DecadeGrid(Canvas& surface, bool labelled) {
    const GraphState g = gCurrentPlot.graph;
    if (!std::isfinite(g.xMin) || !std::isfinite(g.xMax) || !(g.xMax > g.xMin)) return;
    const bool subDecades = 10.0 * std::nearbyint((g.xMax - g.xMin) / Ln10) + 1.0 < SubDecadeLineLimit;
    double b = std::pow(10.0, std::nearbyint(g.xMin / Ln10 - 0.5));
    const double u = std::exp(g.xMax);
    if (!(b > 0.0)) return;  // below the smallest double: no line could be placed
    const int margin = DotScale() * (7 * RealDigits + 6);
    int i = 0;
    while (b < u) {
        const double v = b * DecadeMultipliers[i];
        if (std::log(v) >= g.xMin && v <= u) {
            bool label = labelled && i == 0;
            if (label) {
                const int x = DataToPixel(std::log(v), g.yMin).x;
                label = x - g.left > margin && g.right - x > margin;
            }
            DecadeLine(surface, label, v);
        }
        if (subDecades) i = (i + 1) % 10;
        if (i == 0) b *= 10.0;
    }
}

void DecadeLine(Canvas& surface, bool labelled, double v) {
    const GraphState& g = gCurrentPlot.graph;
    const int s = DotScale();
    SetTextLayout(TextCentre, TextTop, TextRightward);
    const int x = DataToPixel(std::log(v), g.yMin).x;
    if (labelled) WriteNumber(surface, x, g.bottom + 3 * s, v);
    const Pen saved = surface.GetPen();
    surface.SetPenColor(gPlot.gridColor);
    surface.SetPenStyle(PenStyle::Solid);
    surface.SetPenWidth(s);
    DrawClippedSegment(surface, x, g.bottom, x, g.top);
    surface.SetPen(saved);
}

}  // namespace qor
