// responses/LocusStep.cpp — the closed loop's step response at a gain of the locus, and its graph.
#include "responses/LocusStep.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "algebra/HeldInput.h"
#include "algebra/LoopResponse.h"
#include "core/Memory.h"
#include "core/Text.h"
#include "plot/DotFont.h"
#include "responses/PlotMarks.h"
#include "responses/TimeSimulation.h"

namespace qor {
namespace {

// Samples the closed loop's unit-step response at one gain and draws the samples. ComputeLocusStep
// takes the poles at that gain, LocusStepHorizon turns them into a duration, and the samples then
// come from a recurrence for a discrete loop or from equal held steps of a realisation for a
// continuous one. DrawLocusStep works from the filled LocusStep alone, so the computation has to
// come first. Drawing goes through the shared gPlot and gText settings, which is why
// UseWholeSurface runs before any scale is read.
constexpr std::int32_t Labelled = AxisLinear + AxisGridLabels;
constexpr Rgb ResponseColor = ColorBlue;
constexpr Rgb FinalColor = ColorGray;
// Grid lines at least this many pixels apart (times the picture's scale).
constexpr int GridSpacing = 18;
constexpr double PointsPerOscillation = 40.0;

Rgb Shown(Rgb color) {
    return gPlot.blackAndWhite ? ColorBlack : color;
}

// Shifts the coefficients down one place and drops the constant term: 0 + 3v + 2v² becomes 3 + 2v.
// The caller must have checked that the constant is zero and the degree at least 1, since at
// degree 0 the degree would become -1.
void DivideByVariable(Polynomial& p) {
    for (int i = 0; i < p.degree; ++i)
        p.coeff[static_cast<std::size_t>(i)] = p.coeff[static_cast<std::size_t>(i) + 1];
    p.coeff[static_cast<std::size_t>(p.degree)] = 0.0;
    p.degree = static_cast<std::int16_t>(p.degree - 1);
}

// y(kT), k = 0..count-1, of N(z^-1)/D(z^-1) under a unit step; false when it needs future inputs.
bool DiscreteSamples(const Transfer& t, std::size_t count, std::vector<double>& out) {
    Transfer work = t;
    work.numerator = TrimmedPolynomial(work.numerator);
    work.denominator = TrimmedPolynomial(work.denominator);
    // Common powers of z^-1 first: the response starts later by as many samples, which the
    // recurrence then gives.
    while (work.denominator.coeff[0] == 0.0 && work.denominator.degree >= 1) {
        // A numerator constant with no denominator constant to match would make y(k) depend on a
        // later input. The degree test also stops the shift before it could take the numerator
        // below degree 0.
        if (work.numerator.coeff[0] != 0.0 || work.numerator.degree == 0) return false;
        DivideByVariable(work.numerator);
        DivideByVariable(work.denominator);
    }
    // The loop leaves a zero constant only when the degree has reached 0, that is, when nothing is
    // left of the denominator.
    if (work.denominator.coeff[0] == 0.0) return false;
    OwnedVector<double> u(0, work.numerator.degree);
    OwnedVector<double> y(0, work.denominator.degree);
    out.clear();
    out.reserve(count);
    // The same two history buffers go into each call, so the samples must be produced in order of
    // k, with none skipped.
    for (std::size_t k = 0; k < count; ++k) out.push_back(RecurrenceStep(work, u.Get(), y.Get(), 1.0));
    return true;
}

// The fastest oscillation among the poles, rad/s (0 without one).
double FastestOscillation(const std::vector<AnalysedRoot>& poles) {
    double w = 0.0;
    for (const AnalysedRoot& p : poles) {
        // The absolute value lets both members of a conjugate pair count alike: -1 ± 5j gives 5.
        if (std::isfinite(p.equivalent.imag())) w = std::max(w, std::fabs(p.equivalent.imag()));
    }
    return w;
}

}  // namespace

// One pass keeps the slowest decay and the fastest growth. Poles at -2 and -0.5 give 6 / 0.5 = 12
// s, by when the slower mode is down to e^-6, about 0.25 %. Adding a pole at +3 shortens this to 2
// s, because growth takes precedence.
double LocusStepHorizon(const std::vector<AnalysedRoot>& poles, std::int32_t kind, double period) {
    double slowest = std::numeric_limits<double>::infinity();  // decay rate, 1/s
    double growth = 0.0;
    for (const AnalysedRoot& p : poles) {
        const Root e = p.equivalent;
        if (!std::isfinite(e.real()) || !std::isfinite(e.imag())) continue;  // z = 0: at once
        const double size = std::abs(e);
        // A pole at the origin would otherwise reach the last branch with size 0, set the slowest
        // rate to 0 and make the horizon infinite.
        if (size == 0.0) continue;
        const double rate = -e.real();
        // The threshold is relative to |e|, so a rounding residue in the real part does not pass
        // for a very slow decay. With e = -1e-12 + 2j the last branch gives a rate of 12 / 62.8 =
        // 0.191, hence 31.4 s, ten periods of 3.14 s.
        if (rate > 1e-9 * size) {
            slowest = std::min(slowest, rate);
        } else if (rate < -1e-9 * size) {
            growth = std::max(growth, -rate);
        } else {
            // On the limit: 10 oscillations, 20·pi/|e| s, are as long as 6 / rate.
            slowest = std::min(slowest, 6.0 * size / (20.0 * std::numbers::pi));
        }
    }
    double horizon = growth > 0.0 ? 6.0 / growth : (std::isfinite(slowest) ? 6.0 / slowest : 10.0);
    if (kind == DiscreteKind) horizon = std::clamp(horizon, 20.0 * period, 2000.0 * period);
    return horizon;
}

// The `at` figures are filled before the first refusal. On a refusal `t` stays empty, which makes
// DrawLocusStep return without a graph; on success `t` and `y` have the same length.
std::string ComputeLocusStep(const RootLocusFigures& figures, double gain, LocusStep& out) {
    const std::string impossible = "R\xE9ponse indicielle impossible : ";
    out = LocusStep{};
    LocusStep& step = out;
    step.at = LocusAtGain(figures, gain);
    step.kind = figures.kind;
    step.period = figures.period;
    if (!step.at.closedLoop) return impossible + "d\xE9nominateur nul";
    const Transfer closed = ClosedLoopAtGain(figures, gain);
    step.horizon = LocusStepHorizon(step.at.poles, figures.kind, figures.period);
    if (figures.kind == DiscreteKind) {
        // The 1e-9 keeps a quotient that rounds to just under a whole number from losing a period,
        // and the 1 counts k = 0: a 2 s horizon at T = 0.1 s gives 21 samples.
        const auto count = static_cast<std::size_t>(std::floor(step.horizon / figures.period + 1e-9)) + 1;
        if (!DiscreteSamples(closed, count, step.y)) {
            return impossible +
                   "boucle ferm\xE9"
                   "e non causale";
        }
        for (std::size_t k = 0; k < count; ++k) step.t.push_back(static_cast<double>(k) * figures.period);
    } else {
        HeldInputSystem system;
        if (!system.Realise(closed)) {
            return impossible +
                   "boucle ferm\xE9"
                   "e impropre";
        }
        // Over 6 s with a fastest pole at 50 rad/s there are 47.7 oscillations, hence 1910
        // intervals at 40 each; a loop that does not oscillate gets the minimum of 500.
        const double oscillations =
            step.horizon * FastestOscillation(step.at.poles) / (2.0 * std::numbers::pi);
        const int points = static_cast<int>(std::clamp(std::ceil(oscillations * PointsPerOscillation),
                                                       static_cast<double>(LocusStepPoints),
                                                       static_cast<double>(MaxLocusStepPoints)));
        // The held step is computed once for this interval and serves every Advance, so the
        // spacing must stay uniform.
        const HeldStep held = system.Step(step.horizon / points);
        std::vector<double> x(static_cast<std::size_t>(system.Order()), 0.0);
        step.t.reserve(static_cast<std::size_t>(points) + 1);
        step.y.reserve(static_cast<std::size_t>(points) + 1);
        for (int i = 0; i <= points; ++i) {
            // The first sample is read before any advance, from the zero state with the input
            // already at 1.
            if (i > 0) system.Advance(held, x, 1.0);
            step.t.push_back(i * held.h);
            step.y.push_back(system.Output(x, 1.0));
        }
    }
    return {};
}

std::optional<GraphState> DrawLocusStep(Canvas& surface, const LocusStep& step, const ZoomRequest& zoom) {
    UseWholeSurface(surface);  // the paint area and the picture's scale
    if (step.t.size() < 2) return std::nullopt;
    double tLow = 0.0;
    double tHigh = step.horizon;
    // Starting both bounds at 0 keeps the zero line in view: a response between 0.2 and 1.3 is
    // framed from 0 to 1.3.
    double yLow = 0.0;
    double yHigh = 0.0;
    for (const double v : step.y) {
        if (!std::isfinite(v)) continue;
        yLow = std::min(yLow, v);
        yHigh = std::max(yHigh, v);
    }
    const std::optional<double>& final = step.at.step.finalValue;
    // The final value widens the range too, so its dashed line fits in the frame even if the
    // samples have not reached it.
    if (final && std::isfinite(*final)) {
        yLow = std::min(yLow, *final);
        yHigh = std::max(yHigh, *final);
    }
    // A zoom replaces both ranges outright. The final value may then lie outside the frame, where
    // DashedLine skips its dashes.
    if (zoom.zoomed) {
        tLow = zoom.xLow;
        tHigh = zoom.xHigh;
        yLow = zoom.yLow;
        yHigh = zoom.yHigh;
    }
    const bool mono = gPlot.blackAndWhite;
    SetGridColor(ColorSilver);
    SetLabelColor(mono ? ColorBlack : ColorBlue);
    SetTextColor(mono ? ColorBlack : ColorNavy);
    SetTitles("REPONSE INDICIELLE EN BOUCLE FERMEE, K = " + FormatRealDigits(3, step.at.gain), "", "");
    SetCurveColor(Shown(ResponseColor));
    gPlot.fillBackground = true;
    gPlot.decorations = true;

    std::vector<double> x;
    std::vector<double> y;
    // The frame spans 0.1 to 0.9 of the width, so this is about one column per pixel of the frame.
    const int columns = std::max(1, surface.Width() * 8 / 10);
    if (step.kind == DiscreteKind) {
        x = step.t;
        y = step.y;
    } else {
        ThinToColumns(step.t, step.y, tLow, tHigh, columns, x, y);
    }
    const int s = DotScale();
    const double width = 0.8 * surface.Width();
    const double height = 0.8 * surface.Height();
    // Points are numbered from 1, hence `last` equals the count. With s = 1 and a width of 525,
    // the time axis gets at most 420 / 54 = 7 intervals, so a 12 s horizon is ruled every 2 s.
    PlotRequest request{
        .xMin = tLow,
        .xMax = tHigh,
        .yMin = yLow,
        .yMax = yHigh,
        .relLeft = 0.1,
        .relRight = 0.9,
        .relBottom = 0.1,
        .relTop = 0.9,
        .first = 1,
        .last = static_cast<std::int32_t>(std::min<std::size_t>(x.size(), 65535)),
        .lineStyle = step.kind == DiscreteKind ? StyleSteps : StylePolyline,
        .xGrid = 1,
        .yGrid = 1,
        .xStep = NiceStep(tLow, tHigh, std::max(1, static_cast<int>(width / (3 * GridSpacing * s)))),
        .yStep = NiceStep(yLow, yHigh, std::max(1, static_cast<int>(height / (GridSpacing * s)))),
        .xKind = Labelled,
        .yKind = Labelled};
    NewDessine(surface, request, x.data(), y.data(), TypeReal64);
    gPlot.fillBackground = false;
    GraphState graph;
    // Taken after NewDessine has set the frame, since the dashed line and the caption are placed
    // from its edges.
    SaveGraphState(graph);
    if (final && std::isfinite(*final)) {
        const int row = DataToPixel(tLow, *final).y;
        DashedLine(surface, graph.left + 1, row, graph.right, row, Shown(FinalColor));
    }
    SetTextColor(mono ? ColorBlack : ColorNavy);
    SetTextLayout(TextRight, TextBottom, TextRightward);
    WriteText(surface, graph.right, gText.PaintArea.bottom, "Temps (s)");
    return graph;
}

}  // namespace qor
