// responses/AidPlot.cpp — margins, the Black–Nichols chart, the Nyquist criterion, the
// straight-line Bode diagram and the step characteristics, drawn on their graphs.
#include "responses/AidPlot.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "algebra/NicholsChart.h"
#include "core/Text.h"
#include "plot/DotFont.h"
#include "responses/AidDrawing.h"
#include "responses/FrequencyPlot.h"

namespace qor {
namespace {

constexpr double Pi = std::numbers::pi;
// Must stay a single byte: text widths are computed from size(), at one character cell per byte.
constexpr const char* Degree = "\xB0";

int Dots() {
    return DotScale();
}

// -180° + k x 360° within [low, high].
std::vector<double> CriticalPhases(double low, double high) {
    std::vector<double> phases;
    // Refusing ranges of more than 64 turns bounds the number of lines. Callers see an empty list,
    // the same as for a range that contains no critical phase.
    if (!std::isfinite(low) || !std::isfinite(high) || high - low > 360.0 * 64) return phases;
    // The ceiling finds the first critical phase at or above `low`: for -600 it is ceil(-420 /
    // 360) = -1, which gives -540. With `high` = 0 the list is then -540 and -180.
    for (double p = -180.0 + 360.0 * std::ceil((low + 180.0) / 360.0); p <= high; p += 360.0) {
        phases.push_back(p);
    }
    return phases;
}

// The -180° nearest a phase.
double NearestCritical(double phase) {
    // Rounds to whole turns from -180: a phase of -300 gives -180, and -400 gives -540, which is
    // 140 away instead of 220.
    return -180.0 + 360.0 * std::nearbyint((phase + 180.0) / 360.0);
}

// The value of `values` (one per drawn point of a curve) at pulsation w, linear in ln ω between
// the drawn points around it; absent outside the drawn pulsations.
std::optional<double> DrawnAt(const DrawnCurves& d, int curve, const double* values, double w) {
    // Needs d.w in ascending order, with `values` holding one entry per drawn point of this curve.
    const std::size_t slot = CurveSlot(curve);
    const int n = d.count[slot];
    // The negated comparisons refuse a NaN pulsation too. They also make sure lower_bound finds a
    // point within the array.
    if (d.w == nullptr || values == nullptr || n < 1 || !(w >= d.w[0]) || !(w <= d.w[n - 1])) {
        return std::nullopt;
    }
    const double* end = d.w + n;
    const double* after = std::lower_bound(d.w, end, w);
    const auto i = static_cast<std::ptrdiff_t>(after - d.w);
    // This happens only when w is the first drawn pulsation, which has no point before it to
    // interpolate from.
    if (i == 0) return values[0];
    const double w0 = d.w[i - 1];
    const double w1 = d.w[i];
    // The weight is taken in ln ω because the drawn frequency axis is logarithmic. Between
    // pulsations 1 and 100, w = 10 gives f = 0.5, so values of -20 and -40 yield -30.
    const double f = w1 > w0 ? (std::log(w) - std::log(w0)) / (std::log(w1) - std::log(w0)) : 1.0;
    return values[i - 1] + f * (values[i] - values[i - 1]);
}

// The same range test as in DrawnAt, for callers that need no value; a curve without points gives
// false.
bool InDrawnRange(const DrawnCurves& d, int curve, double w) {
    const std::size_t slot = CurveSlot(curve);
    const int n = d.count[slot];
    return d.w != nullptr && n >= 1 && w >= d.w[0] && w <= d.w[n - 1];
}

// The LinLog plane of the Nyquist drawing: radii up to 1 as they are, beyond 1 + log10 |L|.
DataPoint LinLog(Root l) {
    // The direction of L is kept and only its length changes: -100 has modulus 100 and moves to
    // -3. Both branches agree at modulus 1, so the unit circle and the point -1 stay where they
    // are.
    const double m = std::abs(l);
    if (m > 1.0) {
        const double scale = (std::log10(m) + 1.0) / m;
        return {l.real() * scale, l.imag() * scale};
    }
    return {l.real(), l.imag()};
}

// Accented letters of the analysis's texts as the dot font can draw them.
std::string PlainLetters(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // The cast matters where char is signed: a byte such as 0xE9 would be negative there and
        // match no case. One byte in gives one byte out, so the width of the text does not change.
        switch (static_cast<unsigned char>(c)) {
            case 0xE0:
            case 0xE2: out += 'a'; break;
            case 0xE7: out += 'c'; break;
            case 0xE8:
            case 0xE9:
            case 0xEA:
            case 0xEB: out += 'e'; break;
            case 0xEE:
            case 0xEF: out += 'i'; break;
            case 0xF4: out += 'o'; break;
            case 0xF9:
            case 0xFB: out += 'u'; break;
            default: out += c; break;
        }
    }
    return out;
}

// "C1 : " before a figure of one curve among several.
std::string CurvePrefix(int curve, int curves) {
    return curves > 1 ? "C" + FormatInt(curve) + " : " : std::string();
}

// The label placer of the current plot with the drawn curves as obstacles.
LabelPlacer PlacerOverCurves(const DrawnCurves& d) {
    // The placer copies the current plot's graph, so this must run while the graph being drawn on
    // is the current one. A curve without coordinates is passed over.
    LabelPlacer placer;
    for (int c = 1; c <= d.curves; ++c) {
        const std::size_t slot = CurveSlot(c);
        if (d.x[slot] != nullptr && d.y[slot] != nullptr)
            placer.AddCurve(d.x[slot], d.y[slot], d.count[slot]);
    }
    return placer;
}

// DataPixel may return positions far outside the frame. These clamped ones serve as obstacles and
// label anchors; the drawing itself is clipped by DataSegment.
PixelPoint Clamped(PixelPoint p) {
    const GraphState& g = gCurrentPlot.graph;
    return {std::clamp(p.x, g.left, g.right), std::clamp(p.y, g.top, g.bottom)};
}

// ------------------------------------------------------------------------------------------
// Margins.

const CurveAids* FirstCurve(const FrequencyAids& aids) {
    // Margins and closed-loop marks are shown for the first curve only, and this null result is
    // how they are skipped when there is none. The pointer lasts as long as `aids` and its vector
    // are unchanged.
    return aids.curves.empty() ? nullptr : &aids.curves.front();
}

void MarginLines(Canvas& surface, AidGraph graph, const CurveAids& c, const DrawnCurves& d) {
    const GraphState& g = gCurrentPlot.graph;
    SetAidPen(surface, AidRed, PenStyle::Dash);
    switch (graph) {
        // The phase is read where the gain is 0 dB, and the gain where the phase is critical. The
        // reference lines are therefore 0 dB on the magnitude, the critical phases on the phase,
        // and both on the Black plane.
        case AidGraph::BodeMagnitude: DataSegment(surface, g.xMin, 0.0, g.xMax, 0.0); break;
        case AidGraph::BodePhase:
            for (const double p : CriticalPhases(g.yMin, g.yMax)) DataSegment(surface, g.xMin, p, g.xMax, p);
            break;
        case AidGraph::Black:
            DataSegment(surface, g.xMin, 0.0, g.xMax, 0.0);
            for (const double p : CriticalPhases(g.xMin, g.xMax)) DataSegment(surface, p, g.yMin, p, g.yMax);
            break;
        case AidGraph::Nyquist: {
            std::vector<DataPoint> circle;
            // One point every 2 degrees; k = 180 repeats the first point and closes the circle.
            // Its radius is 1 on the LinLog plane as well.
            for (int k = 0; k <= 180; ++k) {
                const double a = 2.0 * Pi * k / 180.0;
                circle.push_back({std::cos(a), std::sin(a)});
            }
            DataPolyline(surface, circle);
            SetAidPen(surface, AidRed, PenStyle::Dot);
            // The negative real axis, where the phase is critical. Taking the minimum with -1
            // makes the line reach the critical point, and DataSegment cuts off what lies out of
            // view.
            DataSegment(surface, std::min(g.xMin, -1.0), 0.0, 0.0, 0.0);
            break;
        }
    }
    // A vertical at every crossover of the Bode graphs.
    if (graph == AidGraph::BodeMagnitude || graph == AidGraph::BodePhase) {
        SetAidPen(surface, AidGrey, PenStyle::Dot);
        for (const Crossover& x : c.analysis.crossovers) {
            if (!InDrawnRange(d, 1, x.w)) continue;
            // The Bode graphs have ln ω as their x axis, so a pulsation is converted before it is
            // drawn.
            const double lnW = std::log(x.w);
            DataSegment(surface, lnW, g.yMin, lnW, g.yMax);
        }
    }
}

// A margin segment from (x1, y1) to (x2, y2) in data units, solid and twice as wide, with ticks
// across its ends; returns its middle pixel and adds it to the placer's obstacles.
PixelPoint MarginSegment(Canvas& surface, double x1, double y1, double x2, double y2, LabelPlacer& placer) {
    SetAidPen(surface, AidRed, PenStyle::Solid, 2);
    DataSegment(surface, x1, y1, x2, y2);
    // The ends are clamped so that the middle stays on the visible part of a horizontal or
    // vertical segment. A label anchored at the middle of the full segment could find no place in
    // the frame.
    const PixelPoint a = Clamped(DataPixel(x1, y1));
    const PixelPoint b = Clamped(DataPixel(x2, y2));
    placer.AddSegment(a, b);
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// The point of curve 1 where L is at a crossover, in the graph's units: Black (phase of the
// drawn chain, gain) or Nyquist.
std::optional<DataPoint> PlanePoint(AidGraph graph, const DrawnCurves& d, Root l, double w) {
    // Without a finite value, or outside the drawn pulsations, there is no point on the curve to
    // mark; callers then leave out both figure and label.
    if (!std::isfinite(l.real()) || !std::isfinite(l.imag()) || !InDrawnRange(d, 1, w)) return std::nullopt;
    if (graph == AidGraph::Nyquist) return LinLog(l);
    // On the Black plane d.x holds the drawn phase. It serves as the reference for ContinuePhase,
    // so the point lands on the turn where the curve was drawn and not on the principal phase.
    const std::optional<double> drawn = DrawnAt(d, 1, d.x[0], w);
    if (!drawn) return std::nullopt;
    return DataPoint{ContinuePhase(PrincipalPhase(l.real(), l.imag()), *drawn), Gain(l.real(), l.imag())};
}

void MarginFigures(Canvas& surface, AidGraph graph, const CurveAids& c, const DrawnCurves& d,
                   LabelPlacer& placer) {
    const LoopAnalysis& a = c.analysis;
    const int s = Dots();
    // The crossovers marked on the planes.
    if (graph == AidGraph::Black || graph == AidGraph::Nyquist) {
        SetAidPen(surface, AidRed, PenStyle::Solid);
        // crossoverValues runs parallel to the crossovers; both lengths are tested in case one is
        // shorter.
        for (std::size_t i = 0; i < a.crossovers.size() && i < c.crossoverValues.size(); ++i) {
            const std::optional<DataPoint> p = PlanePoint(graph, d, c.crossoverValues[i], a.crossovers[i].w);
            if (p && DataInView(p->x, p->y)) DrawCircleMark(surface, DataPixel(p->x, p->y), 2 * s);
        }
    }
    // The margin's index refers to both vectors: the crossover gives the figure and its pulsation,
    // and the value at the same index gives L.
    if (a.gainMarginAt && *a.gainMarginAt < c.crossoverValues.size()) {
        const Crossover& x = a.crossovers[*a.gainMarginAt];
        const Root l = c.crossoverValues[*a.gainMarginAt];
        const std::string text = "MG = " + PictureNumber(x.margin) + " dB";
        std::optional<PixelPoint> middle;
        if (graph == AidGraph::BodeMagnitude && InDrawnRange(d, 1, x.w)) {
            // The gain margin is the negated gain at the crossover: a margin of 12 dB belongs to a
            // curve at -12 dB, so the segment runs from -12 to 0.
            middle = MarginSegment(surface, std::log(x.w), -x.margin, std::log(x.w), 0.0, placer);
        } else if (graph == AidGraph::Black) {
            if (const std::optional<DataPoint> p = PlanePoint(graph, d, l, x.w)) {
                middle = MarginSegment(surface, p->x, p->y, p->x, 0.0, placer);
            }
        } else if (graph == AidGraph::Nyquist) {
            if (const std::optional<DataPoint> p = PlanePoint(graph, d, l, x.w)) {
                // The phase is critical here, so L lies on the real axis. The segment joins its
                // LinLog abscissa to -1.
                middle = MarginSegment(surface, p->x, 0.0, -1.0, 0.0, placer);
            }
        }
        // `middle` stays empty when the crossover is not drawn or when this graph does not show
        // the gain margin, and then no label is placed.
        if (middle) placer.Label(surface, *middle, text, AidRed, 3 * s);
    }
    if (a.phaseMarginAt && *a.phaseMarginAt < c.crossoverValues.size()) {
        const Crossover& x = a.crossovers[*a.phaseMarginAt];
        const Root l = c.crossoverValues[*a.phaseMarginAt];
        const std::string text = "MP = " + PictureNumber(x.margin) + Degree;
        std::optional<PixelPoint> middle;
        if (graph == AidGraph::BodePhase) {
            if (const std::optional<double> drawn = DrawnAt(d, 1, d.y[0], x.w)) {
                const double phase = ContinuePhase(PrincipalPhase(l.real(), l.imag()), *drawn);
                const double lnW = std::log(x.w);
                // Subtracting the margin from the phase gives the critical phase it is measured
                // from: at -140 with a margin of 40 the segment starts at -180.
                middle = MarginSegment(surface, lnW, phase - x.margin, lnW, phase, placer);
            }
        } else if (graph == AidGraph::Black) {
            if (const std::optional<DataPoint> p = PlanePoint(graph, d, l, x.w)) {
                middle = MarginSegment(surface, p->x - x.margin, 0.0, p->x, 0.0, placer);
            }
        } else if (graph == AidGraph::Nyquist && PlanePoint(graph, d, l, x.w)) {
            // The arc of the unit circle from -1 to L.
            std::vector<DataPoint> arc;
            const double end = std::arg(l);
            // Going back from L by the margin finds the critical direction: for an angle of -140
            // degrees and a margin of 40 the arc starts at -180. A negative margin makes it run
            // the other way.
            const double start = end - x.margin * Pi / 180.0;
            for (int k = 0; k <= 48; ++k) {
                const double t = start + (end - start) * k / 48.0;
                arc.push_back({std::cos(t), std::sin(t)});
            }
            SetAidPen(surface, AidRed, PenStyle::Solid, 2);
            DataPolyline(surface, arc);
            std::vector<PixelPoint> pixels;
            pixels.reserve(arc.size());
            // The placer works in pixels, so the arc is converted and kept within the frame before
            // it becomes an obstacle.
            for (const DataPoint& p : arc) pixels.push_back(Clamped(DataPixel(p.x, p.y)));
            placer.AddPolyline(pixels);
            // With 49 points the index is 24, halfway along the arc, so the label sits beside its
            // middle.
            middle = pixels[pixels.size() / 2];
        }
        if (middle) placer.Label(surface, *middle, text, AidRed, 3 * s);
    }
}

// The legend of the margins: the delay margin, and what the segments cannot show.
void MarginLegend(const FrequencyAids& aids, const DrawnCurves& d, std::vector<LegendLine>& lines) {
    const CurveAids* c = FirstCurve(aids);
    if (c == nullptr) return;
    const LoopAnalysis& a = c->analysis;
    const std::string prefix = CurvePrefix(1, d.curves);
    const Rgb color = AidRed;
    // False for an absent margin as well, so the index is read only when there is one.
    const auto outside = [&](const std::optional<std::size_t>& i) {
        return i && !InDrawnRange(d, 1, a.crossovers[*i].w);
    };
    // Only a margin that is infinite or lies beyond the drawn pulsations gets a line here; one
    // within them is left to its segment and label.
    if (!a.gainMarginAt) {
        lines.push_back({prefix + "MG infinie (pas de croisement a -180" + Degree + ")", color});
    } else if (outside(a.gainMarginAt)) {
        const Crossover& x = a.crossovers[*a.gainMarginAt];
        lines.push_back({prefix + "MG = " + PictureNumber(x.margin) + " dB a " + PictureNumber(x.w) +
                             " rad/s (hors du trace)",
                         color});
    }
    if (!a.phaseMarginAt) {
        lines.push_back({prefix + "MP infinie (pas de croisement a 0 dB)", color});
    } else if (outside(a.phaseMarginAt)) {
        const Crossover& x = a.crossovers[*a.phaseMarginAt];
        lines.push_back({prefix + "MP = " + PictureNumber(x.margin) + Degree + " a " + PictureNumber(x.w) +
                             " rad/s (hors du trace)",
                         color});
    }
    const std::optional<Stability>& closed = a.closedLoop.stability;
    if (a.delayMarginAt) {
        // Relies on the analysis setting delayMargin on the crossover that delayMarginAt points
        // to; the value is read without a test.
        lines.push_back({prefix + "Marge de retard = " +
                             PictureNumber(*a.crossovers[*a.delayMarginAt].delayMargin) + " s",
                         color});
    } else if (a.phaseMarginAt && closed && *closed != Stability::Stable) {
        // The loop has a phase margin but no delay margin, and its closed loop is known not to be
        // stable, so the line gives that as the reason. When the stability is unknown nothing is
        // written.
        lines.push_back({prefix + "Marge de retard : aucune (BF " +
                             (*closed == Stability::Unstable ? "instable)" : "a la limite)"),
                         color});
    }
}

// ------------------------------------------------------------------------------------------
// The Black–Nichols chart.

struct BlackPoint {
    // Parameter of the traced curve, kept so that Refine can evaluate the point halfway between
    // two others.
    double t = 0.0;
    // In degrees and continued from a neighbouring point, so it may lie outside the principal
    // turn. The window's shift is not included.
    double phase = 0.0;
    double gain = 0.0;
};

// Adaptive tracing of a curve of L(t) in the Black plane: its phase followed continuously from
// `startPhase`, points added until consecutive ones are a few pixels apart.
template <class Loop>
class BlackTracer {
public:
    // `step` is the longest distance allowed between consecutive points, in pixels of the current
    // plot.
    BlackTracer(Loop loop, double step) : loop_(loop), step_(step) {}

    // Walks 48 equal parts of the parameter range and refines each one. The shift is added only
    // when a point is output, so the phase is followed in the same way for each window.
    std::vector<DataPoint> Trace(double t0, double t1, double startPhase, double shift) {
        constexpr int Coarse = 48;
        std::vector<DataPoint> out;
        BlackPoint previous = At(t0, startPhase);
        Push(previous, shift, out);
        for (int k = 1; k <= Coarse; ++k) {
            // The previous point's phase is the reference for the next one, which is why the
            // coarse points must be taken in order.
            const BlackPoint next = At(t0 + (t1 - t0) * k / Coarse, previous.phase);
            // Depth 12 allows at most 4096 points per part. Refine outputs the end of the part but
            // not its start, which is already in `out`, so no point is doubled.
            Refine(previous, next, 12, shift, out);
            previous = next;
        }
        return out;
    }

private:
    BlackPoint At(double t, double reference) const {
        const Root l = loop_(t);
        BlackPoint p;
        p.t = t;
        // Ten times the logarithm of |L| squared equals 20 log10 |L| and needs no square root: |L|
        // = 10 gives 100, hence 20 dB.
        p.gain = 10.0 * std::log10(l.real() * l.real() + l.imag() * l.imag());
        p.phase = ContinuePhase(std::atan2(l.imag(), l.real()) * (180.0 / Pi), reference);
        return p;
    }
    bool Close(const BlackPoint& a, const BlackPoint& b) const {
        const GraphState& g = gCurrentPlot.graph;
        // Distances are measured in pixels through the graph's scales, so the contours get more
        // points when the view is enlarged. Comparing squares avoids a root.
        const double dx = (b.phase - a.phase) * g.xScale;
        const double dy = (b.gain - a.gain) * g.yScale;
        return dx * dx + dy * dy <= step_ * step_;
    }
    static void Push(const BlackPoint& p, double shift, std::vector<DataPoint>& out) {
        out.push_back({p.phase + shift, p.gain});
    }
    // Both points beyond one side of the view: the segment between them cannot enter it.
    static bool BeyondOneSide(const BlackPoint& a, const BlackPoint& b, double shift) {
        // The shift is added here because the view's bounds apply to the phase as drawn. Points
        // beyond different sides are still refined, since the curve between them may cross the
        // view.
        const GraphState& g = gCurrentPlot.graph;
        const double xa = a.phase + shift;
        const double xb = b.phase + shift;
        return (xa < g.xMin && xb < g.xMin) || (xa > g.xMax && xb > g.xMax) ||
               (a.gain < g.yMin && b.gain < g.yMin) || (a.gain > g.yMax && b.gain > g.yMax);
    }
    void Refine(const BlackPoint& a, const BlackPoint& b, int depth, double shift,
                std::vector<DataPoint>& out) {
        // The depth limit ends the recursion where the distance cannot shrink, as near a point at
        // infinity. Skipping hidden stretches saves most of the evaluations when the view is
        // narrow.
        if (depth == 0 || Close(a, b) || BeyondOneSide(a, b, shift)) {
            Push(b, shift, out);
            return;
        }
        const BlackPoint m = At(0.5 * (a.t + b.t), a.phase);
        // The left half is finished before the right one, so the points come out in the order of
        // t, as a polyline needs.
        Refine(a, m, depth - 1, shift, out);
        Refine(m, b, depth - 1, shift, out);
    }

    Loop loop_;
    double step_;
};

// The 360° windows [-360 + 360k, 360k] that meet the phase range, as their shifts 360k.
std::vector<double> WindowShifts(double low, double high) {
    std::vector<double> shifts;
    // The whole chart is traced once per window, so ranges of more than 16 turns are refused to
    // bound the work.
    if (!std::isfinite(low) || !std::isfinite(high) || high - low > 360.0 * 16) return shifts;
    // For phases from -400 to -100 the loop starts at ceil(-1.11) = -1 and gives the shifts -360
    // and 0. The next window would begin at 0, above the range, and ends the loop.
    for (double k = std::ceil(low / 360.0); 360.0 * k - 360.0 <= high; k += 1.0) shifts.push_back(360.0 * k);
    return shifts;
}

std::vector<DataPoint> ModuleContour(double moduleDb, double shift, double step) {
    // Converts decibels to a plain ratio: -6 dB is about 0.5 and 20 dB is 10.
    const double module = std::pow(10.0, moduleDb / 20.0);
    const auto loop = [module](double theta) { return OpenLoopOf(std::polar(module, theta)); };
    // At 0 dB the contour leaves to infinity at both ends.
    const double cut = moduleDb == 0.0 ? 1e-4 : 0.0;
    // The starting phase follows from L = T / (1 - T) where T is real: T = 0.5 gives L = 1, on
    // -360, while T = 2 gives L = -2, on -180. A wrong reference would draw the contour in another
    // window.
    return BlackTracer(loop, step).Trace(-2.0 * Pi + cut, -cut, moduleDb < 0.0 ? -360.0 : -180.0, shift);
}

std::vector<DataPoint> PhaseContour(double phaseDeg, double shift, double step) {
    const GraphState& g = gCurrentPlot.graph;
    // From under the graph (|L| about |T| there) up to the critical point.
    const double low = std::min(-3.0, (g.yMin - 20.0) / 20.0 * std::numbers::ln10);
    const Root direction = std::polar(1.0, phaseDeg * Pi / 180.0);
    const auto loop = [direction](double s) { return OpenLoopOf(std::exp(s) * direction); };
    // For small |T| L is close to T, so the contour's own phase is the right reference at the
    // start. At the other end |T| = 10000 brings L very near -1.
    return BlackTracer(loop, step).Trace(low, std::log(1e4), phaseDeg, shift);
}

// Candidate boxes of a contour's label, centred on the points of the contour in view whose gain
// is at most `highest`.
std::vector<PixelBox> ContourLabelBoxes(const std::vector<DataPoint>& contour, const std::string& text,
                                        bool fromRight, double highest) {
    const int s = Dots();
    const int width = (7 * static_cast<int>(text.size()) - 2) * s;
    std::vector<PixelBox> boxes;
    // Far outside the frame, so that the first point in view passes the distance test.
    PixelPoint last{-100000, -100000};
    const auto add = [&](const DataPoint& p) {
        if (!DataInView(p.x, p.y) || p.y > highest) return;
        const PixelPoint px = DataPixel(p.x, p.y);
        // Points less than 12 dots from the last candidate are skipped, which keeps the number of
        // boxes small on a finely traced contour.
        if (std::abs(px.x - last.x) + std::abs(px.y - last.y) < 12 * s) return;
        last = px;
        boxes.push_back(TextBox(px.x - width / 2, px.y - 7 * s / 2, text));
    };
    // The module contours are traced toward the end of their window at the greater phase, so
    // walking backward lists the right-hand places first. The order only decides between boxes
    // that cover equally many points.
    if (fromRight) {
        for (auto it = contour.rbegin(); it != contour.rend(); ++it) add(*it);
    } else {
        for (const DataPoint& p : contour) add(p);
    }
    return boxes;
}

void LabelContour(Canvas& surface, LabelPlacer& placer, const std::vector<DataPoint>& contour,
                  const std::string& text, bool fromRight, double highest) {
    const std::vector<PixelBox> boxes = ContourLabelBoxes(contour, text, fromRight, highest);
    // A contour without a free place simply stays without its value.
    if (const std::optional<PixelBox> box = placer.Choose(boxes)) {
        WriteOnWhite(surface, box->left + Dots(), box->top + Dots(), text, AidChart);
    }
}

AidContours TraceChart() {
    const GraphState& g = gCurrentPlot.graph;
    // In pixels: consecutive points lie at most three dots apart unless the depth limit stops the
    // refinement first.
    const double step = 3.0 * Dots();
    AidContours chart;
    // The contours repeat from one 360 degree window to the next, so each window gets its own set,
    // with its own labels.
    for (const double shift : WindowShifts(g.xMin, g.xMax)) {
        for (const double m : NicholsModulesDb) {
            chart.modules.emplace_back(ModuleContour(m, shift, step), PictureNumber(m, 2) + " dB");
        }
        // Stops short of -360, which like 0 is an edge of the window and not a contour.
        for (double phi = -NicholsPhaseStepDeg; phi > -360.0; phi -= NicholsPhaseStepDeg) {
            chart.phases.emplace_back(PhaseContour(phi, shift, step), PictureNumber(phi, 3) + Degree);
        }
    }
    return chart;
}

void ChartUnder(Canvas& surface, const FrequencyAids& aids, AidContours& chart) {
    const GraphState& g = gCurrentPlot.graph;
    // The traced points go back to the caller, since ChartOver needs them again for the labels.
    // This pass therefore has to run first, on the same graph.
    chart = TraceChart();
    // In black and white the colour no longer separates the chart from the curves, so the contours
    // are dotted there.
    SetAidPen(surface, AidChart, gPlot.blackAndWhite ? PenStyle::Dot : PenStyle::Solid);
    for (const auto& [points, label] : chart.modules) DataPolyline(surface, points);
    for (const auto& [points, label] : chart.phases) DataPolyline(surface, points);
    // The contour tangent to the first curve at its resonance.
    const CurveAids* c = FirstCurve(aids);
    if (c != nullptr && c->analysis.closedLoop.resonancePeakDb) {
        SetAidPen(surface, AidHighlight, PenStyle::Solid, 2);
        // The peak is seldom one of the chart's listed modules, so its contour is traced
        // separately, over the windows in view.
        for (const double shift : WindowShifts(g.xMin, g.xMax)) {
            DataPolyline(surface,
                         ModuleContour(*c->analysis.closedLoop.resonancePeakDb, shift, 3.0 * Dots()));
        }
    }
}

void ChartLegend(const FrequencyAids& aids, const DrawnCurves& d, std::vector<LegendLine>& legend) {
    const CurveAids* c = FirstCurve(aids);
    if (c == nullptr) return;
    const ClosedLoopFigures& cl = c->analysis.closedLoop;
    const std::string prefix = CurvePrefix(1, d.curves);
    // The peak and its pulsation are optional on their own; the line is written only when both are
    // known.
    if (cl.resonancePeakDb && cl.resonanceW) {
        legend.push_back({prefix + "Mr = " + PictureNumber(*cl.resonancePeakDb) +
                              " dB a wr = " + PictureNumber(*cl.resonanceW) + " rad/s",
                          AidHighlight});
    }
    if (cl.bandwidthW) {
        legend.push_back(
            {prefix + "Bande passante a -3 dB : " + PictureNumber(*cl.bandwidthW) + " rad/s", AidRed});
    }
}

void ChartOver(Canvas& surface, const FrequencyAids& aids, const DrawnCurves& d, LabelPlacer& placer,
               const AidContours& chart) {
    const GraphState& g = gCurrentPlot.graph;
    const int s = Dots();
    // The critical points.
    SetAidPen(surface, AidRed, PenStyle::Solid, 2);
    for (const double p : CriticalPhases(g.xMin, g.xMax)) {
        if (!DataInView(p, 0.0)) continue;
        const PixelPoint at = DataPixel(p, 0.0);
        DrawCrossMark(surface, at, 3 * s);
        // One dot wider than the cross on each side. Blocking comes before the labels are placed,
        // so that none can cover the critical point.
        placer.Block(PixelBox{at.x - 4 * s, at.y - 4 * s, at.x + 5 * s, at.y + 5 * s});
    }
    // The resonance and the bandwidth of the first curve, marked on it.
    const CurveAids* c = FirstCurve(aids);
    if (c != nullptr) {
        const ClosedLoopFigures& cl = c->analysis.closedLoop;
        // Pointers to the optionals let one loop handle both marks. The resonance's pulsation is
        // passed as null when there is no peak, which drops that mark even if a pulsation is set.
        const std::pair<const std::optional<Root>*, const std::optional<double>*> marks[] = {
            {&c->resonanceValue, cl.resonancePeakDb ? &cl.resonanceW : nullptr},
            {&c->bandwidthValue, &cl.bandwidthW}};
        const char* names[] = {"Mr", "BP"};
        const Rgb colors[] = {AidHighlight, AidRed};
        for (std::size_t i = 0; i < 2; ++i) {
            const auto& [value, w] = marks[i];
            // The order matters: the pointer is tested before the optional it points to, and both
            // optionals before they are read below.
            if (w == nullptr || !*w || !*value) continue;
            if (const auto p = PlanePoint(AidGraph::Black, d, **value, **w); p && DataInView(p->x, p->y)) {
                const PixelPoint at = DataPixel(p->x, p->y);
                DrawSquareMark(surface, at, 2 * s, colors[i]);
                // The square is blocked before its own label is chosen, or the label could be
                // written over it.
                placer.Block(PixelBox{at.x - 2 * s, at.y - 2 * s, at.x + 3 * s, at.y + 3 * s});
                placer.Label(surface, at, names[i], colors[i], 4 * s);
            }
        }
    }
    // The contours' values where they cover the fewest curve points and other contours: the
    // modules from the right, the phases low in the graph, where they run apart.
    for (const auto* contours : {&chart.modules, &chart.phases}) {
        for (const auto& [points, label] : *contours) placer.AddCurve(points);
    }
    for (const auto& [points, label] : chart.modules)
        LabelContour(surface, placer, points, label, true, g.yMax);
    // The lowest 30 % of the gain range: a graph from -40 to 40 dB gives -16 dB as the highest
    // place for a phase value.
    const double low = g.yMin + 0.3 * (g.yMax - g.yMin);
    for (const auto& [points, label] : chart.phases) LabelContour(surface, placer, points, label, false, low);
}

// ------------------------------------------------------------------------------------------
// The Nyquist criterion.

// The mirror branch ω < 0 of a curve: its conjugate points.
void MirrorBranch(Canvas& surface, const DrawnCurves& d, int curve) {
    const std::size_t slot = CurveSlot(curve);
    SetAidPen(surface, CurveColor(curve), PenStyle::Dash);
    for (int i = 1; i < d.count[slot]; ++i) {
        // Negating y is enough on the LinLog plane too, because its scaling depends only on the
        // modulus, which a point shares with its conjugate.
        DataSegment(surface, d.x[slot][i - 1], -d.y[slot][i - 1], d.x[slot][i], -d.y[slot][i]);
    }
}

// Arrows a third and two thirds of the way along the part of a branch in view, pointing the way
// the contour goes: ω increasing on the branch ω > 0, and on the mirror branch from -∞ to 0.
void BranchArrows(Canvas& surface, const DrawnCurves& d, int curve, bool mirror) {
    const std::size_t slot = CurveSlot(curve);
    const int n = d.count[slot];
    const double sign = mirror ? -1.0 : 1.0;
    std::vector<DataPoint> px;
    std::vector<double> length;
    for (int k = 0; k < n; ++k) {
        // The mirror branch is walked backward: its pulsations -ω increase from -∞ to 0 while ω
        // falls from the last drawn point to the first.
        const int i = mirror ? n - 1 - k : k;
        const double x = d.x[slot][i];
        const double y = sign * d.y[slot][i];
        // Points out of view are left out, and the length then runs straight from the last one
        // seen to the next.
        if (!DataInView(x, y)) continue;
        const PixelPoint p = DataPixel(x, y);
        const DataPoint q{static_cast<double>(p.x), static_cast<double>(p.y)};
        // Repeated pixels are dropped, so the lengths strictly increase and a direction taken
        // between two points has a chance to be meaningful.
        if (!px.empty() && q.x == px.back().x && q.y == px.back().y) continue;
        length.push_back(px.empty() ? 0.0 : length.back() + std::hypot(q.x - px.back().x, q.y - px.back().y));
        px.push_back(q);
    }
    // A branch shorter than 40 dots gets no arrows, as heads of 5 dots would crowd it.
    if (px.size() < 2 || length.back() < 40.0 * Dots()) return;
    SetAidPen(surface, CurveColor(curve), PenStyle::Solid);
    for (const double fraction : {1.0 / 3.0, 2.0 / 3.0}) {
        const double at = fraction * length.back();
        // Finds the first point at or past the wanted length: on a branch of 120 pixels the arrows
        // go to the points reached at 40 and 80.
        const auto it = std::lower_bound(length.begin(), length.end(), at);
        auto j = static_cast<std::size_t>(it - length.begin());
        if (j == 0) j = 1;
        // The direction over a few pixels, so that one short step does not turn the arrow.
        std::size_t back = j - 1;
        while (back > 0 && length[j] - length[back] < 6.0 * Dots()) --back;
        DrawArrowHead(surface, px[j].x, px[j].y, px[j].x - px[back].x, px[j].y - px[back].y, 5 * Dots());
    }
}

void CriterionLegend(const FrequencyAids& aids, const DrawnCurves& d, std::vector<LegendLine>& legend) {
    // Takes the smaller count, since there may be more drawn curves than analysed ones.
    const int curves = std::min<int>(d.curves, static_cast<int>(aids.curves.size()));
    // A single curve gets the full statement over several lines. With several curves each has one
    // line in its own colour, so that the legend stays small.
    if (curves == 1) {
        for (const std::string& line : NyquistStatement(aids.curves[0].analysis)) {
            legend.push_back({line, AidColor(ColorBlack)});
        }
        return;
    }
    for (int c = 1; c <= curves; ++c) {
        legend.push_back({CurvePrefix(c, curves) + NyquistStatementLine(aids.curves[CurveSlot(c)].analysis),
                          CurveColor(c)});
    }
}

void CriterionOver(Canvas& surface, const DrawnCurves& d, LabelPlacer& placer) {
    const int s = Dots();
    for (int c = 1; c <= d.curves; ++c) {
        BranchArrows(surface, d, c, false);
        BranchArrows(surface, d, c, true);
    }
    // The point -1 has modulus 1, so the LinLog plane leaves it in place and it can be converted
    // directly. The cross comes after the arrows and so lies over them.
    if (DataInView(-1.0, 0.0)) {
        SetAidPen(surface, AidRed, PenStyle::Solid, 2);
        const PixelPoint at = DataPixel(-1.0, 0.0);
        DrawCrossMark(surface, at, 3 * s);
        placer.Block(PixelBox{at.x - 4 * s, at.y - 4 * s, at.x + 5 * s, at.y + 5 * s});
    }
}

// ------------------------------------------------------------------------------------------
// The straight-line Bode diagram.

bool WithSlopes(const FrequencyAids& aids) {
    return aids.flags.phaseSlopes;
}

// The pulsations of the view (ln ω from the graph's bounds) and the corners within it.
std::vector<double> ViewPulsations(const BodeAsymptotes& a) {
    // The result is ascending only if the corners are, because nothing is sorted here. It holds at
    // least the two bounds of the view, so callers can count on one segment.
    const GraphState& g = gCurrentPlot.graph;
    const double low = std::exp(g.xMin);
    const double high = std::exp(g.xMax);
    std::vector<double> w{low};
    for (const AsymptoteCorner& c : a.corners) {
        // A corner exactly on a bound is left out, or it would make a segment of no length.
        if (c.w > low && c.w < high) w.push_back(c.w);
    }
    w.push_back(high);
    return w;
}

void AsymptoticGain(Canvas& surface, const BodeAsymptotes& a, int curve) {
    std::vector<DataPoint> points;
    // The gain is straight between corners on the ln ω axis, so the ends of the view and the
    // corners are all the points it needs.
    for (const double w : ViewPulsations(a)) points.push_back({std::log(w), AsymptoticGainDb(a, w)});
    SetAidPen(surface, CurveColor(curve), PenStyle::Dash);
    DataPolyline(surface, points);
}

// The straight-line phase of one curve on the branch of its drawn phase.
void AsymptoticPhase(Canvas& surface, const BodeAsymptotes& a, int curve, const DrawnCurves& d, bool slopes) {
    const GraphState& g = gCurrentPlot.graph;
    const std::size_t slot = CurveSlot(curve);
    // Has to precede the reads of the first drawn point below.
    if (d.count[slot] < 1) return;
    const double low = std::exp(g.xMin);
    const double high = std::exp(g.xMax);
    // The turn that puts the straight line next to the curve at its first drawn point.
    const double w0 = d.w[0];
    const double shift =
        360.0 * std::nearbyint((d.y[slot][0] - AsymptoticPhaseWithDelayDeg(a, w0, slopes)) / 360.0);
    std::vector<double> w{low, high};
    for (const double b : PhaseBreakpoints(a, slopes)) {
        if (b > low && b < high) w.push_back(b);
    }
    // The delay's phase bends the line between the breakpoints: every drawn pulsation too.
    if (a.delay != 0.0) w.insert(w.end(), d.w, d.w + d.count[slot]);
    // The breakpoints and drawn pulsations were appended without order; unsorted, the polyline
    // would run back and forth.
    std::sort(w.begin(), w.end());
    const std::vector<double> corners = PhaseBreakpoints(a, false);
    std::vector<DataPoint> points;
    for (const double x : w) {
        const double lnW = std::log(x);
        // The exact comparison works because without slopes `w` received its breakpoints from the
        // same function. A value that had been through a logarithm and back could fail to match.
        if (!slopes && std::binary_search(corners.begin(), corners.end(), x)) {
            // A step: the value just under the corner, then just over it.
            const double before = AsymptoticPhaseWithDelayDeg(a, x * (1.0 - 1e-12), slopes);
            const double after = AsymptoticPhaseWithDelayDeg(a, x * (1.0 + 1e-12), slopes);
            // Two points with the same abscissa make the step a vertical line. The shift of 1e-12
            // is relative, so it suits small and large pulsations alike.
            points.push_back({lnW, before + shift});
            points.push_back({lnW, after + shift});
            continue;
        }
        points.push_back({lnW, AsymptoticPhaseWithDelayDeg(a, x, slopes) + shift});
    }
    SetAidPen(surface, CurveColor(curve), PenStyle::Dash);
    DataPolyline(surface, points);
}

std::string SlopeText(double slope) {
    return PictureNumber(slope, 3) + " dB/dec";
}

// 20log(K/w^k) of the low-frequency asymptote.
std::string LowFrequencyText(const BodeAsymptotes& a) {
    // Builds the text from the power of 1/w: with a gain of 5, power 2 gives 20log(5/w^2), power 0
    // gives 20log(5) and power -1 gives 20log(5w). The sign of the gain is dropped because only
    // the modulus matters in decibels.
    std::string k = PictureNumber(std::fabs(a.gain), 3);
    std::string text = "20log(" + k;
    if (a.power == 1) text += "/w";
    if (a.power > 1) text += "/w^" + FormatInt(a.power);
    if (a.power == -1) text += "w";
    if (a.power < -1) text += "w^" + FormatInt(-a.power);
    return text + ")";
}

void AsymptoteLabels(Canvas& surface, AidGraph graph, const BodeAsymptotes& a, const DrawnCurves& d,
                     LabelPlacer& placer) {
    const GraphState& g = gCurrentPlot.graph;
    const int s = Dots();
    const Rgb color = CurveColor(1);
    // Corners and slopes are labelled on the gain graph only.
    if (graph == AidGraph::BodePhase) return;
    // The corners, marked on the straight line; the gap of each second-order factor at ωn.
    SetAidPen(surface, color, PenStyle::Solid);
    for (const AsymptoteCorner& c : a.corners) {
        const double lnW = std::log(c.w);
        const double db = AsymptoticGainDb(a, c.w);
        if (!DataInView(lnW, db)) continue;
        const PixelPoint at = DataPixel(lnW, db);
        surface.MoveTo(at.x, at.y - 3 * s);
        surface.LineTo(at.x, at.y + 3 * s + 1);
        // The tick is blocked before the corner's label is placed, so that the label does not hide
        // the corner it names.
        placer.Block(PixelBox{at.x - s, at.y - 3 * s, at.x + 2 * s, at.y + 3 * s});
        if (c.zeta) {
            // At its natural pulsation a second-order factor differs from its asymptotes by 20
            // log10(2|zeta|), with a minus sign for a denominator factor: a pole pair with zeta =
            // 0.1 gives about +14 dB, and zeta = 0.5 gives 0. Repeated factors multiply the gap.
            const double gap =
                (c.order < 0 ? -1.0 : 1.0) * 20.0 * std::log10(2.0 * std::fabs(*c.zeta)) * c.count;
            const std::optional<double> exact = DrawnAt(d, 1, d.y[0], c.w);
            // With zeta = 0 the gap is infinite, so no segment is drawn. Otherwise it ends on the
            // drawn curve and not at the computed gap, so the two differ when other corners are
            // near.
            if (exact && std::isfinite(gap)) {
                SetAidPen(surface, color, PenStyle::Solid, 2);
                DataSegment(surface, lnW, db, lnW, *exact);
                // Back to the thin pen for the next corner's tick.
                SetAidPen(surface, color, PenStyle::Solid);
            }
            placer.Label(surface, at,
                         "w=" + PictureNumber(c.w) + " zeta=" + PictureNumber(*c.zeta, 2) + " : " +
                             (gap >= 0.0 ? "+" : "") + PictureNumber(gap) + " dB",
                         color, 3 * s);
        } else {
            placer.Label(surface, at, "w=" + PictureNumber(c.w), color, 3 * s);
        }
    }
    // Each segment's slope at its middle; the first one also says its asymptote.
    std::vector<double> w = ViewPulsations(a);
    for (std::size_t i = 0; i + 1 < w.size(); ++i) {
        // The geometric mean is the middle on a logarithmic axis: between 1 and 100 it is 10.
        const double mid = std::sqrt(w[i] * w[i + 1]);
        // The slope before the first corner comes from the low-frequency power. The last corner
        // below the middle then replaces it, which relies on ascending corners.
        double slope = -20.0 * a.power;
        for (const AsymptoteCorner& c : a.corners) {
            if (c.w < mid) slope = c.slopeAfterDb;
        }
        const double lnW = std::log(mid);
        const double db = AsymptoticGainDb(a, mid);
        // A segment narrower than 2 % of the axis gets no slope, since its label would stand for a
        // stretch hardly visible.
        if (!DataInView(lnW, db) || std::log(w[i + 1]) - std::log(w[i]) < 0.02 * (g.xMax - g.xMin)) continue;
        std::string text = SlopeText(slope);
        if (i == 0 && w.size() > 1 && w[0] <= std::exp(g.xMin) * (1.0 + 1e-9)) {
            text = LowFrequencyText(a) + " : " + text;
        }
        placer.Label(surface, DataPixel(lnW, db), text, color, 3 * s);
    }
}

// ------------------------------------------------------------------------------------------
// Step characteristics.

double BandOf(const TimeAids& aids) {
    // A fraction of the final value on each side of it; BandText has to name the same band.
    return aids.flags.narrowBand ? 0.02 : 0.05;
}

std::string BandText(const TimeAids& aids) {
    return aids.flags.narrowBand ? "2%" : "5%";
}

}  // namespace

// Runs on the ranges before a graph is set up, so it works with the bounds and the drawn values
// only. For Bode one set of bounds serves both graphs, with the phase as x and the gain as y. A
// range that is not free is left as given.
void WidenRangesForAids(FreqPlotType type, const FrequencyAids& aids, bool xFree, bool yFree,
                        CurveBounds& all, const DrawnCurves& drawn) {
    const FrequencyAidFlags& f = aids.flags;
    // Bounds that are not finite mean there is no usable range to widen, and min and max would
    // turn them into a misleading one.
    if (aids.curves.empty() || !std::isfinite(all.xMin) || !std::isfinite(all.xMax) ||
        !std::isfinite(all.yMin) || !std::isfinite(all.yMax)) {
        return;
    }
    const auto include = [](double& low, double& high, double v) {
        low = std::min(low, v);
        high = std::max(high, v);
    };
    const bool margins = f.margins;
    if (type == PlotBode && f.asymptotes) {
        // The straight lines at their bends within the drawn pulsations (x: phase, y: gain).
        for (int c = 1; c <= drawn.curves && c <= static_cast<int>(aids.curves.size()); ++c) {
            const std::size_t slot = CurveSlot(c);
            const std::optional<BodeAsymptotes>& a = aids.curves[slot].asymptotes;
            const int n = drawn.count[slot];
            if (!a || n < 1 || drawn.w == nullptr) continue;
            const double low = drawn.w[0];
            const double high = drawn.w[n - 1];
            const bool slopes = f.phaseSlopes;
            // The same whole-turn choice as in AsymptoticPhase, so that the range is widened for
            // the line where it will be drawn.
            const double turn =
                360.0 *
                std::nearbyint((drawn.x[slot][0] - AsymptoticPhaseWithDelayDeg(*a, low, slopes)) / 360.0);
            std::vector<double> w{low, high};
            for (const AsymptoteCorner& corner : a->corners) {
                // Without slopes the phase jumps at a corner, so it is sampled just before and
                // just after. At the corner alone one of the two levels would be missed.
                for (const double x : {corner.w * (1.0 - 1e-9), corner.w * (1.0 + 1e-9)}) {
                    if (x > low && x < high) w.push_back(x);
                }
            }
            for (const double x : w) {
                if (yFree) include(all.yMin, all.yMax, AsymptoticGainDb(*a, x));
                // With a delay the straight-line phase is left out of the range; its gain is still
                // taken into account above.
                if (xFree && a->delay == 0.0)
                    include(all.xMin, all.xMax, AsymptoticPhaseDeg(*a, x, slopes) + turn);
            }
        }
    }
    if (type == PlotBode || type == PlotBlack) {
        if (margins || (type == PlotBlack && f.nichols)) {
            // The phase range (x) meets a -180°, the gain range (y) 0 dB.
            if (xFree && CriticalPhases(all.xMin, all.xMax).empty()) {
                // Takes the critical phase nearest the middle, which widens the range least: -100
                // to 0 has its middle at -50 and becomes -180 to 0.
                include(all.xMin, all.xMax, NearestCritical(0.5 * (all.xMin + all.xMax)));
            }
            if (yFree) include(all.yMin, all.yMax, 0.0);
        }
    } else if (type == PlotNyquist) {
        if (margins) {
            if (xFree) {
                include(all.xMin, all.xMax, -1.1);  // -1 inside the frame, not on its edge
                include(all.xMin, all.xMax, 1.0);
            }
            if (yFree) {
                // Makes room for the whole unit circle that MarginLines draws.
                include(all.yMin, all.yMax, -1.0);
                include(all.yMin, all.yMax, 1.0);
            }
        }
        if (f.criterion) {
            if (xFree) include(all.xMin, all.xMax, -1.1);
            if (yFree) {
                // The mirror branch needs as much room below as above: a range from -3 to 1
                // becomes -3 to 3. This comes after the margins' widening, so the unit circle
                // stays inside.
                const double top = std::max(all.yMax, -all.yMin);
                all.yMin = -top;
                all.yMax = top;
            }
        }
    }
}

// Later figures cover earlier ones: the chart lies lowest, then mirror branches and asymptotes,
// then the margin lines. `traced` is filled only for the Black chart and must be handed on to
// DrawAidsOverCurves.
void DrawAidsUnderCurves(Canvas& surface, AidGraph graph, const FrequencyAids& aids, const DrawnCurves& drawn,
                         AidContours& traced) {
    const Pen saved = surface.GetPen();
    const FrequencyAidFlags& f = aids.flags;
    if (graph == AidGraph::Black && f.nichols) ChartUnder(surface, aids, traced);
    if (graph == AidGraph::Nyquist && f.criterion) {
        for (int c = 1; c <= drawn.curves; ++c) MirrorBranch(surface, drawn, c);
    }
    if (f.asymptotes && (graph == AidGraph::BodeMagnitude || graph == AidGraph::BodePhase)) {
        for (int c = 1; c <= drawn.curves && c <= static_cast<int>(aids.curves.size()); ++c) {
            const CurveAids& curve = aids.curves[CurveSlot(c)];
            if (!curve.asymptotes) continue;
            if (graph == AidGraph::BodeMagnitude) {
                AsymptoticGain(surface, *curve.asymptotes, c);
            } else {
                AsymptoticPhase(surface, *curve.asymptotes, c, drawn, WithSlopes(aids));
            }
        }
    }
    if (f.margins) {
        if (const CurveAids* c = FirstCurve(aids)) MarginLines(surface, graph, *c, drawn);
    }
    // The titles were there before the aids, which may have been drawn across them, so they are
    // written again last.
    RewriteFrameTitles(surface);
    surface.SetPen(saved);
}

void DrawAidsOverCurves(Canvas& surface, AidGraph graph, const FrequencyAids& aids, const DrawnCurves& drawn,
                        const AidContours& traced) {
    const Pen saved = surface.GetPen();
    const Brush savedBrush = surface.GetBrush();
    const FrequencyAidFlags& f = aids.flags;
    // One placer serves the whole pass: what a step places or blocks binds the steps after it, so
    // changing their order changes where labels go.
    LabelPlacer placer = PlacerOverCurves(drawn);
    if (graph == AidGraph::Nyquist && f.criterion) {
        // The mirror branches are curves too.
        std::vector<double> mirror;
        for (int c = 1; c <= drawn.curves; ++c) {
            const std::size_t slot = CurveSlot(c);
            // A negated copy, since the drawn data must not change. The buffer can be reused for
            // the next curve because AddCurve reads the points at once and keeps no pointer.
            mirror.assign(drawn.y[slot], drawn.y[slot] + drawn.count[slot]);
            for (double& y : mirror) y = -y;
            placer.AddCurve(drawn.x[slot], mirror.data(), drawn.count[slot]);
        }
    }
    // The legend first, so that the labels keep clear of it; the margins' goes with the upper
    // graph of Bode, and with the one plane otherwise.
    std::vector<LegendLine> legend;
    if (graph == AidGraph::Nyquist && f.criterion) CriterionLegend(aids, drawn, legend);
    if (graph == AidGraph::Black && f.nichols) ChartLegend(aids, drawn, legend);
    // On Bode the legend is written once, with the phase graph, so the two graphs do not repeat
    // it.
    if (f.margins && graph != AidGraph::BodeMagnitude) MarginLegend(aids, drawn, legend);
    DrawAidLegend(surface, legend, placer);
    if (f.margins) {
        if (const CurveAids* c = FirstCurve(aids)) MarginFigures(surface, graph, *c, drawn, placer);
    }
    // Only the first curve's straight lines get words; those of the other curves are drawn but not
    // labelled, which keeps the graph readable.
    if (f.asymptotes && !aids.curves.empty() && aids.curves[0].asymptotes) {
        AsymptoteLabels(surface, graph, *aids.curves[0].asymptotes, drawn, placer);
    }
    if (graph == AidGraph::Nyquist && f.criterion) CriterionOver(surface, drawn, placer);
    // Needs the contours traced by the pass under the curves; with an empty set the marks are
    // still drawn but no contour values appear.
    if (graph == AidGraph::Black && f.nichols) ChartOver(surface, aids, drawn, placer, traced);
    surface.SetPen(saved);
    surface.SetBrush(savedBrush);
}

void DrawStepAidsUnderCurves(Canvas& surface, const TimeAids& aids, const DrawnCurves& drawn) {
    const Pen saved = surface.GetPen();
    const GraphState& g = gCurrentPlot.graph;
    const double band = BandOf(aids);
    for (int c = 1; c <= drawn.curves && c <= static_cast<int>(aids.curves.size()); ++c) {
        const StepFigures& f = aids.curves[CurveSlot(c)];
        // Without a final value there is no level to draw. Curves with fewer than two points are
        // skipped as well.
        if (!f.finalValue || drawn.count[CurveSlot(c)] < 2) continue;
        const double yf = *f.finalValue;
        SetAidPen(surface, CurveColor(c), PenStyle::Dash);
        DataSegment(surface, g.xMin, yf, g.xMax, yf);
        // The band is relative to the final value, so at zero both its lines would fall on the
        // line just drawn.
        if (yf == 0.0) continue;
        SetAidPen(surface, CurveColor(c), PenStyle::Dot);
        // With a final value of 2 and the 5 % band the lines lie at 2.1 and 1.9. For a negative
        // value they swap sides but enclose the same band.
        DataSegment(surface, g.xMin, yf * (1.0 + band), g.xMax, yf * (1.0 + band));
        DataSegment(surface, g.xMin, yf * (1.0 - band), g.xMax, yf * (1.0 - band));
    }
    RewriteFrameTitles(surface);
    surface.SetPen(saved);
}

void DrawStepAidsOverCurves(Canvas& surface, const TimeAids& aids, const DrawnCurves& drawn) {
    const Pen saved = surface.GetPen();
    const Brush savedBrush = surface.GetBrush();
    const GraphState& g = gCurrentPlot.graph;
    const int s = Dots();
    LabelPlacer placer = PlacerOverCurves(drawn);
    const int curves = std::min<int>(drawn.curves, static_cast<int>(aids.curves.size()));
    const std::string band = BandText(aids);
    // Returns a reference into the figures passed in, so the result is valid only as long as they
    // are.
    const auto settlingOf = [&aids](const StepFigures& f) -> const std::optional<double>& {
        return aids.flags.narrowBand ? f.settlingTime2 : f.settlingTime5;
    };
    // The figures of each curve in the legend, placed first so that the labels keep clear of it.
    std::vector<LegendLine> legend;
    for (int c = 1; c <= curves; ++c) {
        const StepFigures& f = aids.curves[CurveSlot(c)];
        const std::string prefix = CurvePrefix(c, curves);
        if (drawn.count[CurveSlot(c)] < 2) continue;
        if (!f.finalValue) {
            // Without a final value the analysis's note takes the place of the figures, with its
            // accents removed for the dot font.
            legend.push_back({prefix + "Reponse indicielle " + PlainLetters(f.note), CurveColor(c)});
            continue;
        }
        std::string line = prefix + "yf = " + PictureNumber(*f.finalValue);
        std::string more;
        // Rise time, overshoot and settling time are relative to the final value, so a response
        // that ends at zero shows only that value.
        if (*f.finalValue != 0.0) {
            line += ", tm = " + (f.riseTime ? PictureNumber(*f.riseTime) + " s" : std::string("?"));
            more = "D = " + PictureNumber(f.overshootPercent.value_or(0.0)) + " %";
            const std::optional<double>& settling = settlingOf(f);
            // A missing settling time means it was not reached in the computed span, so the
            // horizon is given as a lower bound.
            more += ", tr" + band +
                    (settling ? " = " + PictureNumber(*settling) : " > " + PictureNumber(f.horizon)) + " s";
        }
        // One curve's figures on two short lines, which fit beside the title; one line a curve
        // otherwise.
        if (curves == 1) {
            legend.push_back({line, CurveColor(c)});
            if (!more.empty()) legend.push_back({more, CurveColor(c)});
        } else {
            legend.push_back({more.empty() ? line : line + ", " + more, CurveColor(c)});
        }
    }
    // The legend keeps clear of the first curve's peak and of its label.
    if (curves >= 1) {
        const StepFigures& f = aids.curves[0];
        if (f.peakValue && f.peakTime && DataInView(*f.peakTime, *f.peakValue)) {
            const PixelPoint at = DataPixel(*f.peakTime, *f.peakValue);
            // Reserved and not blocked, because the peak's own label has to go here later. The
            // weight of 8 per cell makes the legend prefer another place without forbidding this
            // one. The box reaches further right, where the label is tried first.
            placer.Reserve(PixelBox{at.x - 20 * s, at.y - 12 * s, at.x + 100 * s, at.y + 14 * s}, 8);
        }
    }
    DrawAidLegend(surface, legend, placer);
    // The marks of every curve, the words of the first.
    for (int c = 1; c <= curves; ++c) {
        const StepFigures& f = aids.curves[CurveSlot(c)];
        // The same conditions as for the lines under the curves, so marks never appear for a curve
        // without its reference level.
        if (drawn.count[CurveSlot(c)] < 2 || !f.finalValue || *f.finalValue == 0.0) continue;
        const double yf = *f.finalValue;
        const Rgb color = CurveColor(c);
        const bool labelled = c == 1;
        // The 10 % and 90 % points, over their times.
        const std::pair<std::optional<double>, double> marks[] = {{f.riseStartTime, 0.1},
                                                                  {f.riseEndTime, 0.9}};
        for (const auto& [t, level] : marks) {
            // The mark sits at the exact level, 0.1 or 0.9 of the final value, and not at a value
            // read from the curve. A final value of 2 puts them at 0.2 and 1.8.
            if (!t || !DataInView(*t, level * yf)) continue;
            const PixelPoint at = DataPixel(*t, level * yf);
            SetAidPen(surface, color, PenStyle::Dot);
            DataSegment(surface, *t, level * yf, *t, g.yMin);
            SetAidPen(surface, color, PenStyle::Solid);
            DrawCircleMark(surface, at, 2 * s);
            placer.Block(PixelBox{at.x - 2 * s, at.y - 2 * s, at.x + 3 * s, at.y + 3 * s});
            // The dotted vertical becomes an obstacle too, before the label is chosen, so the
            // label tends to stay off it.
            placer.AddSegment(at, {at.x, g.bottom});
            if (labelled) placer.Label(surface, at, level < 0.5 ? "10%" : "90%", color, 4 * s);
        }
        if (f.peakValue && f.peakTime && DataInView(*f.peakTime, *f.peakValue)) {
            const PixelPoint at = DataPixel(*f.peakTime, *f.peakValue);
            DrawSquareMark(surface, at, 2 * s, color);
            // Blocked for the unlabelled curves as well, so that words placed later do not hide
            // their peaks.
            placer.Block(PixelBox{at.x - 2 * s, at.y - 2 * s, at.x + 3 * s, at.y + 3 * s});
            if (labelled) {
                placer.Label(surface, at,
                             PictureNumber(*f.peakValue) + " a " + PictureNumber(*f.peakTime) + " s", color,
                             4 * s);
            }
        }
        // The band, at the end of its upper line.
        if (labelled) {
            const double top = yf * (1.0 + BandOf(aids));
            // Set 4 % of the width in from the right edge, which leaves room for the text: on an
            // axis from 0 to 10 the anchor is at 9.6.
            const double x = g.xMax - 0.04 * (g.xMax - g.xMin);
            if (DataInView(x, top)) placer.Label(surface, DataPixel(x, top), "+/-" + band, color, 2 * s);
        }
        if (const std::optional<double>& settling = settlingOf(f)) {
            SetAidPen(surface, color, PenStyle::Dot);
            DataSegment(surface, *settling, g.yMin, *settling, yf);
            // The line above is clipped on its own, so it may be partly visible even when its top
            // is not; the label is placed only when the top is in view.
            if (DataInView(*settling, yf)) {
                const PixelPoint top = DataPixel(*settling, yf);
                // Added before the label, which is anchored halfway down this line and would
                // otherwise be as likely to cover it as to stand beside it.
                placer.AddSegment(top, {top.x, g.bottom});
                if (labelled)
                    placer.Label(surface, {top.x, (top.y + g.bottom) / 2}, "tr" + band, color, 2 * s);
            }
        }
    }
    surface.SetPen(saved);
    surface.SetBrush(savedBrush);
}

}  // namespace qor
