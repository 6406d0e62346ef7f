// responses/PoleZeroPlot.cpp — poles and zeros in the p-plane or the z-plane, with their grids.
#include "responses/PoleZeroPlot.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/Text.h"
#include "plot/DotFont.h"
#include "responses/AidDrawing.h"
#include "responses/FrequencyCurves.h"
#include "responses/FrequencyPlot.h"

namespace qor {
namespace {

// Draws poles and zeros over a damping and pulsation grid, and words the root nearest a pixel.
// DrawPoleZeroPlot chooses the bounds and draws the frame first, because that sets the current
// plot through which DataInView and DataPixel convert coordinates. Root positions are then
// reserved in one LabelPlacer, the grid is drawn with its labels, and the marks go on top.
// NearestRootText relies on the same current plot, so it needs a map drawn beforehand.
constexpr double Pi = std::numbers::pi;
// Each value stays strictly below 1: the grids take sqrt(1 - ζ²), and the z-plane one divides by
// it.
constexpr double Dampings[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
constexpr int ReadoutDigits = 4;

int CurvesOf(const FrequencyAids& aids, std::int32_t curveCount) {
    return std::clamp<int>(curveCount, 0, std::min<int>(MaxCurves, static_cast<int>(aids.curves.size())));
}

// The first curve alone chooses the plane and its grid for the whole map.
bool Discrete(const FrequencyAids& aids) {
    return !aids.curves.empty() && aids.curves.front().analysis.kind == DiscreteKind;
}

// The period the z-plane's pulsations are labelled with: the curves' common one, absent when
// they differ.
std::optional<double> CommonPeriod(const FrequencyAids& aids, int curves) {
    std::optional<double> period;
    for (int c = 0; c < curves; ++c) {
        const double t = aids.curves[static_cast<std::size_t>(c)].analysis.period;
        // The comparison is exact, so periods that differ only by rounding count as different and
        // the labels fall back to multiples of pi/T.
        if (period && *period != t) return std::nullopt;
        period = t;
    }
    return period;
}

// Calls each(curve, root, isPole) with curves numbered from 1, a curve's zeros before its poles.
// The roots are passed by reference into `aids`, which lets NearestRootText keep a pointer to one
// after the walk.
template <class Each>
void ForEachRoot(const FrequencyAids& aids, int curves, Each each) {
    for (int c = 1; c <= curves; ++c) {
        const LoopAnalysis& a = aids.curves[CurveSlot(c)].analysis;
        for (const AnalysedRoot& r : a.zeros) each(c, r, false);
        for (const AnalysedRoot& r : a.poles) each(c, r, true);
    }
}

// The view: every finite root and the origin (and the unit circle in z), a margin round them,
// then the narrower side widened so that a unit takes about as many pixels on both axes.
CurveBounds RootBounds(const FrequencyAids& aids, int curves, bool discrete) {
    // Starting from a box reduced to the origin, and only ever widening it, is what keeps the
    // origin in view.
    CurveBounds b{0.0, 0.0, 0.0, 0.0};
    if (discrete) b = {-1.0, 1.0, -1.0, 1.0};
    ForEachRoot(aids, curves, [&b](int, const AnalysedRoot& r, bool) {
        const Root v = r.value;
        if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) return;
        b.xMin = std::min(b.xMin, v.real());
        b.xMax = std::max(b.xMax, v.real());
        b.yMin = std::min(b.yMin, v.imag());
        b.yMax = std::max(b.yMax, v.imag());
    });
    double span = std::max(b.xMax - b.xMin, b.yMax - b.yMin);
    // With every root at the origin the box has no size. A span of 2 gives a margin of 0.24, hence
    // a view of -0.24..0.24 on both axes.
    if (!(span > 0.0)) span = 2.0;
    const double margin = 0.12 * span;
    b.xMin -= margin;
    b.xMax += margin;
    b.yMin -= margin;
    b.yMax += margin;
    const PaintRect& area = gText.PaintArea;
    // The plot fills 0.1..0.9 of the paint area, hence 0.8 of each side.
    const double width = 0.8 * (area.right - area.left);
    const double height = 0.8 * (area.bottom - area.top);
    if (width > 0.0 && height > 0.0) {
        // The axis needing more units per pixel sets the scale for both, so the view can only grow
        // and no root is lost. A box 2 wide and 4 high on 640 x 320 pixels gives max(0.003125,
        // 0.0125) = 0.0125, so x widens to 8 and y stays at 4.
        const double perPixel = std::max((b.xMax - b.xMin) / width, (b.yMax - b.yMin) / height);
        const double cx = 0.5 * (b.xMin + b.xMax);
        const double cy = 0.5 * (b.yMin + b.yMax);
        b.xMin = cx - 0.5 * perPixel * width;
        b.xMax = cx + 0.5 * perPixel * width;
        b.yMin = cy - 0.5 * perPixel * height;
        b.yMax = cy + 0.5 * perPixel * height;
    }
    return b;
}

// A step of 1, 2 or 5 times a power of ten giving at most 10 intervals over `span`.
double NiceStep(double span) {
    if (!(span > 0.0) || !std::isfinite(span)) return 1.0;
    // The power is taken from a tenth of the span, so the first multiples may be too fine and the
    // loop climbs. For a span of 3 the power is 0.1: steps 0.1 and 0.2 give 30 and 15 intervals,
    // 0.5 gives 6 and is returned.
    const double power = std::pow(10.0, std::floor(std::log10(span / 10.0)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (span / (m * power) <= 10.0) return m * power;
    }
    return 10.0 * power;
}

// The frame, grid, labels and titles with no curve: one point beyond the bounds, never drawn.
// Both axes take the same step, so that the grid's squares stay squares.
GraphState DrawFrame(Canvas& surface, const CurveBounds& b) {
    // Ten ranges past the upper bound, and 1 more so that the point stays outside even when the
    // range is zero.
    double x = b.xMax + 10.0 * (b.xMax - b.xMin) + 1.0;
    double y = b.yMax + 10.0 * (b.yMax - b.yMin) + 1.0;
    constexpr std::int32_t Labelled = AxisLinear + AxisGridLabels;
    PlotRequest request{
        .xMin = b.xMin,
        .xMax = b.xMax,
        .yMin = b.yMin,
        .yMax = b.yMax,
        .first = 1,
        .last = 1,
        .xKind = Labelled,
        .yKind = Labelled,
    };
    SetTitles("POLES (x) ET ZEROS (o)", "Partie Reelle", "Partie Imaginaire");
    gPlot.decorations = true;
    gPlot.fillBackground = true;
    request.xStep = request.yStep = NiceStep(std::max(b.xMax - b.xMin, b.yMax - b.yMin));
    NewDessineSameGrid(surface, request, 1, &x, &y, TypeReal64);
    gPlot.fillBackground = false;
    GraphState graph;
    SaveGraphState(graph);
    return graph;
}

void Axes(Canvas& surface) {
    const GraphState& g = gCurrentPlot.graph;
    SetAidPen(surface, AidGrey, PenStyle::Solid);
    DataSegment(surface, g.xMin, 0.0, g.xMax, 0.0);
    DataSegment(surface, 0.0, g.yMin, 0.0, g.yMax);
}

// Candidate boxes of a label centred on each point of a line in view, from its end backwards.
void LabelLine(Canvas& surface, LabelPlacer& placer, const std::vector<DataPoint>& line,
               const std::string& text) {
    const int s = DotScale();
    // Seven pixels per character less the 2 after the last one: "0.5" takes 19 pixels at scale 1.
    const int width = (7 * static_cast<int>(text.size()) - 2) * s;
    std::vector<PixelBox> boxes;
    for (auto it = line.rbegin(); it != line.rend(); ++it) {
        if (!DataInView(it->x, it->y)) continue;
        const PixelPoint p = DataPixel(it->x, it->y);
        boxes.push_back(TextBox(p.x - width / 2, p.y - 7 * s / 2, text));
    }
    // When the placer finds no acceptable box the line simply stays without a label.
    if (const std::optional<PixelBox> box = placer.Choose(boxes)) {
        WriteOnWhite(surface, box->left + s, box->top + s, text, AidChart);
    }
}

// The grid of the p-plane: rays of constant damping, half circles of constant natural pulsation.
void ContinuousGrid(Canvas& surface, LabelPlacer& placer) {
    const GraphState& g = gCurrentPlot.graph;
    // The farthest corner of the view is at most √2 times its largest coordinate from the origin,
    // so rays twice that long leave the view on every side.
    const double reach =
        2.0 * std::max({std::fabs(g.xMin), std::fabs(g.xMax), std::fabs(g.yMin), std::fabs(g.yMax)});
    std::vector<std::pair<std::vector<DataPoint>, std::string>> labels;
    SetAidPen(surface, AidChart, PenStyle::Dot);
    for (const double zeta : Dampings) {
        // (-ζ, √(1-ζ²)) has length 1, so distance along the ray is the natural pulsation: ζ = 0.6
        // runs along (-0.6, 0.8).
        const double up = std::sqrt(1.0 - zeta * zeta);
        for (const double sign : {1.0, -1.0}) {
            std::vector<DataPoint> ray;
            // A straight ray needs only two points to be drawn; the 65 are there as candidate
            // places for LabelLine.
            for (int k = 0; k <= 64; ++k)
                ray.push_back({-zeta * reach * k / 64.0, sign * up * reach * k / 64.0});
            DataPolyline(surface, ray);
            // Only the upper ray is labelled, its mirror image having the same damping. The points
            // are moved away here, so this must follow the drawing.
            if (sign > 0.0) labels.emplace_back(std::move(ray), PictureNumber(zeta, 1));
        }
    }
    // Natural pulsations at the steps of the grid, a few of them.
    const double step = g.xStep > 0.0 ? g.xStep : (g.xMax - g.xMin) / 5.0;
    const double farthest = std::hypot(std::max(std::fabs(g.xMin), std::fabs(g.xMax)),
                                       std::max(std::fabs(g.yMin), std::fabs(g.yMax)));
    // Skips grid steps until at most 8 half circles remain. With a step of 5 and a farthest corner
    // at 50, 10 circles are too many, so `every` becomes 2 and they fall at 10, 20, 30, 40 and 50.
    int every = 1;
    while (farthest / (step * every) > 8.0) ++every;
    SetAidPen(surface, AidChart, PenStyle::Solid);
    for (int k = every; k * step <= farthest && k <= 64 * every; k += every) {
        const double wn = k * step;
        std::vector<DataPoint> arc;
        for (int i = 0; i <= 96; ++i) {
            // The angle runs from 90° to 270°, the left half plane, where the damping is not
            // negative.
            const double a = Pi / 2.0 + Pi * i / 96.0;
            arc.push_back({wn * std::cos(a), wn * std::sin(a)});
        }
        DataPolyline(surface, arc);
        // Labelled where the half circle meets the negative real axis, under it.
        if (DataInView(-wn, 0.0)) {
            const PixelPoint at = DataPixel(-wn, 0.0);
            placer.Label(surface, at, PictureNumber(wn, 3), AidChart, 2 * DotScale());
        }
    }
    // The pulsation labels have already taken their places in the placer; the damping labels
    // choose among what is left, anywhere along their lines.
    for (const auto& [line, text] : labels) LabelLine(surface, placer, line, text);
}

// The grid of the z-plane: the unit circle, spirals of constant damping and curves of constant
// natural pulsation of z = e^(pT).
void DiscreteGrid(Canvas& surface, LabelPlacer& placer, const std::optional<double>& period) {
    std::vector<DataPoint> circle;
    for (int k = 0; k <= 180; ++k)
        circle.push_back({std::cos(2.0 * Pi * k / 180.0), std::sin(2.0 * Pi * k / 180.0)});
    SetAidPen(surface, AidGrey, PenStyle::Solid);
    DataPolyline(surface, circle);
    std::vector<std::pair<std::vector<DataPoint>, std::string>> labels;
    SetAidPen(surface, AidChart, PenStyle::Dot);
    for (const double zeta : Dampings) {
        const double up = std::sqrt(1.0 - zeta * zeta);
        // At this ωn·T the angle up·ωn·T is exactly π. For ζ = 0.5 it is about 3.63, and the
        // spiral ends at z = -e^(-1.81), about -0.163.
        const double end = Pi / up;  // ωn·T where the spiral reaches the negative real axis
        for (const double sign : {1.0, -1.0}) {
            std::vector<DataPoint> spiral;
            // The angle grows evenly from 0 to 180° over 97 points, so index 32 is at 60° and
            // index 64 at 120°; the slice taken for the label depends on this count.
            for (int k = 0; k <= 96; ++k) {
                const double wt = end * k / 96.0;
                const Root z = std::exp(Root{-zeta * wt, sign * up * wt});
                spiral.push_back({z.real(), z.imag()});
            }
            DataPolyline(surface, spiral);
            if (sign > 0.0) {
                // Labelled between 60° and 120°, where the spirals run apart.
                std::vector<DataPoint> middle(spiral.begin() + 32, spiral.begin() + 65);
                labels.emplace_back(std::move(middle), PictureNumber(zeta, 1));
            }
        }
    }
    SetAidPen(surface, AidChart, PenStyle::Solid);
    for (int k = 1; k <= 10; ++k) {
        const double wt = Pi * k / 10.0;
        for (const double sign : {1.0, -1.0}) {
            std::vector<DataPoint> curve;
            for (int i = 0; i <= 48; ++i) {
                // ψ sweeps the damping cos ψ from 1 down to 0 at constant ωn·T. For k = 5 the
                // curve starts on the real axis at e^(-π/2), about 0.208, and ends on the unit
                // circle at j.
                const double psi = Pi / 2.0 * i / 48.0;
                const Root z = std::exp(wt * Root{-std::cos(psi), sign * std::sin(psi)});
                curve.push_back({z.real(), z.imag()});
            }
            DataPolyline(surface, curve);
        }
        // Labelled at the unit circle, outside it.
        const Root z = std::polar(1.0, wt);
        if (DataInView(z.real(), z.imag())) {
            // With a common period of 0.1 s, k = 5 is labelled with (π/2)/0.1, about 15.7 rad/s;
            // without one it reads as 0.5 times pi/T.
            const std::string text =
                period ? PictureNumber(wt / *period, 3) : PictureNumber(0.1 * k, 1) + "pi/T";
            placer.Label(surface, DataPixel(z.real() * 1.02, z.imag() * 1.02), text, AidChart,
                         2 * DotScale());
        }
    }
    for (const auto& [line, text] : labels) LabelLine(surface, placer, line, text);
}

}  // namespace

std::optional<GraphState> DrawPoleZeroPlot(Canvas& surface, const FrequencyAids& aids,
                                           std::int32_t curveCount, const ZoomRequest& zoom) {
    const int curves = CurvesOf(aids, curveCount);
    if (curves == 0) return std::nullopt;
    const bool discrete = Discrete(aids);
    CurveBounds bounds = RootBounds(aids, curves, discrete);
    // Zoomed bounds are taken as given, without the equal-scale widening, so the unit circle may
    // then look like an ellipse.
    if (zoom.zoomed) bounds = CurveBounds{zoom.xLow, zoom.xHigh, zoom.yLow, zoom.yHigh};
    DrawFrame(surface, bounds);
    const Pen saved = surface.GetPen();
    LabelPlacer placer;
    const int s = DotScale();
    // The roots first, so that the grid's labels keep clear of them.
    std::vector<std::pair<PixelPoint, std::pair<int, int>>> marks;  // pixel, curve and multiplicity
    ForEachRoot(aids, curves, [&](int c, const AnalysedRoot& r, bool pole) {
        const Root v = r.value;
        if (!DataInView(v.real(), v.imag())) return;
        const PixelPoint at = DataPixel(v.real(), v.imag());
        placer.Block(PixelBox{at.x - 4 * s, at.y - 4 * s, at.x + 5 * s, at.y + 5 * s});
        // The sign carries the kind: a pole of curve 2 is stored as 2, a zero as -2. This works
        // only because curves are numbered from 1.
        marks.push_back({at, {pole ? c : -c, r.multiplicity}});
    });
    Axes(surface);
    if (discrete) {
        DiscreteGrid(surface, placer, CommonPeriod(aids, curves));
    } else {
        ContinuousGrid(surface, placer);
    }
    RewriteFrameTitles(surface);
    for (const auto& [at, which] : marks) {
        const int c = std::abs(which.first);
        SetAidPen(surface, CurveColor(c), PenStyle::Solid);
        surface.SetPenColor(CurveColor(c));
        if (which.first > 0) {
            DrawCrossMark(surface, at, 3 * s);
        } else {
            DrawCircleMark(surface, at, 3 * s);
        }
    }
    // A second pass, after all the marks, so that no later mark is painted over a multiplicity.
    // These labels share the placer with the grid's, which were placed before them.
    for (const auto& [at, which] : marks) {
        if (which.second > 1) {
            placer.Label(surface, at, FormatInt(which.second), CurveColor(std::abs(which.first)), 3 * s);
        }
    }
    surface.SetPen(saved);
    GraphState graph;
    SaveGraphState(graph);
    return graph;
}

// Compares distances in pixels rather than in plane units, so the answer matches what the eye sees
// at any zoom. Roots outside the view are not excluded, so the nearest one may be off screen.
std::string NearestRootText(const FrequencyAids& aids, std::int32_t curveCount, int x, int y) {
    const int curves = CurvesOf(aids, curveCount);
    const AnalysedRoot* best = nullptr;
    bool bestPole = false;
    int bestCurve = 0;
    double bestDistance = 0.0;
    ForEachRoot(aids, curves, [&](int c, const AnalysedRoot& r, bool pole) {
        const Root v = r.value;
        if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) return;
        const PixelPoint p = DataPixel(v.real(), v.imag());
        const double d = std::hypot(static_cast<double>(p.x - x), static_cast<double>(p.y - y));
        // The strict comparison keeps the first root met on a tie: the lower curve, and within a
        // curve a zero before a pole.
        if (best == nullptr || d < bestDistance) {
            best = &r;
            bestPole = pole;
            bestCurve = c;
            bestDistance = d;
        }
    });
    if (best == nullptr) return {};
    const auto number = [](double v) { return FormatRealDigits(ReadoutDigits, v); };
    const Root v = best->value;
    std::string text = bestPole ? "P\u00F4le" : "Z\u00E9ro";
    if (best->multiplicity == 2) text += " double";
    if (best->multiplicity == 3) text += " triple";
    if (best->multiplicity > 3) text += " (x" + FormatInt(best->multiplicity) + ")";
    // Decided by the root's own curve, unlike the grid, which follows the first curve.
    text += aids.curves[CurveSlot(bestCurve)].analysis.kind == DiscreteKind ? " z = " : " ";
    text += number(v.real());
    // The sign is written apart with spaces, so the absolute value follows it: an imaginary part
    // of -2 reads " - 2j". A real root shows no imaginary part.
    if (v.imag() != 0.0) text += (v.imag() < 0.0 ? " - " : " + ") + number(std::fabs(v.imag())) + "j";
    text += " : \u03B6 ";
    // Damping and pulsation are optional; an absent one is worded instead of dereferenced.
    text += best->damping ? "= " + number(*best->damping) : std::string("ind\u00E9fini");
    text += ", \u03C9n ";
    text +=
        best->naturalPulsation ? "= " + number(*best->naturalPulsation) + " rad/s" : std::string("infinie");
    if (curves > 1) text += " (C" + FormatInt(bestCurve) + ")";
    return text;
}

}  // namespace qor
