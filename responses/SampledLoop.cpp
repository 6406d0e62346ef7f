// responses/SampledLoop.cpp — the hybrid simulation of the sampled loop and its step figures.
#include "responses/SampledLoop.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "algebra/Bracketing.h"
#include "algebra/HeldInput.h"
#include "algebra/Roots.h"
#include "algebra/Transformations.h"
#include "core/Memory.h"
#include "responses/TimeSimulation.h"

namespace qor {
namespace {

constexpr double Epsilon = std::numeric_limits<double>::epsilon();
// A delay whose fraction of a period is within this of 0 or 1 is a whole number of periods
// (0.3 s / 0.1 s is 2.9999999999999996).
constexpr double WholeTolerance = 1e-9;
// Sub-steps per period: 4 per unit of ω_max·T, between these bounds, within the trace budget.
constexpr int FewestSubSteps = 16;
constexpr int MostSubSteps = 512;
constexpr double SubStepsPerRadian = 4.0;
constexpr std::size_t MostTracePoints = 200000;
constexpr double MostTraceDoubles = 4e6;  // the states kept for the refinements, all points
constexpr double DivergedOutput = 1e100;
// The response is taken to have passed its final value when it exceeds it by this fraction.
constexpr double PeakThreshold = 1e-9;

const char* const UnstableNote = "divergente (syst\xE8me instable)";
const char* const LimitNote = "sans valeur finale (p\xF4les \xE0 la limite de stabilit\xE9)";
const char* const ZeroFinalNote =
    "Valeur finale nulle : ni temps de mont\xE9"
    "e ni d\xE9passement";

Polynomial Trimmed(const Polynomial& p) {
    Polynomial out = p;
    while (out.degree > 0 && out.coeff[out.degree] == 0.0) --out.degree;
    return out;
}

double Horner(const Polynomial& p, double x) {
    double sum = 0.0;
    for (int i = p.degree; i >= 0; --i) sum = sum * x + p.coeff[i];
    return sum;
}

bool DegreesInRange(const Transfer& t) {
    const auto inRange = [](int d) { return d >= 0 && d <= MaxDegree; };
    return inRange(t.numerator.degree) && inRange(t.denominator.degree);
}

void DivideByVariable(Polynomial& p) {
    for (int i = 0; i < p.degree; ++i) p.coeff[i] = p.coeff[i + 1];
    p.coeff[p.degree] = 0.0;
    p.degree = static_cast<std::int16_t>(p.degree - 1);
}

// Brent's method on [a, b] where f(a) and f(b) differ in sign (or one is 0).
double Bracketed(const std::function<double(double)>& f, double a, double b, double fa, double fb) {
    return BrentRoot(f, a, b, fa, fb);
}

// The trace with what the figures need beyond it: at each point the state, the output just
// before it (it differs from y where the held input jumps and the plant has a direct term), the
// slopes on both sides, and the input held until the next point.
struct PointWork {
    double yLeft;
    double slopeLeft;
    double slopeRight;
    double input;
};

struct Work {
    int n = 0;
    std::vector<double> states;  // n per point
    std::vector<PointWork> points;
};

struct Simulation {
    const HeldInputSystem& plant;
    SampledLoop& loop;
    Work& work;

    void Add(double time, const std::vector<double>& x, double vBefore, double vAfter, double control,
             bool isSample) {
        const double y = plant.Output(x, vAfter);
        const double slope = plant.Slope(x, vAfter);
        const bool jump = vBefore != vAfter;
        loop.t.push_back(time);
        loop.y.push_back(y);
        loop.u.push_back(control);
        loop.sample.push_back(isSample ? 1 : 0);
        work.states.insert(work.states.end(), x.begin(), x.end());
        work.points.push_back(PointWork{jump ? plant.Output(x, vBefore) : y,
                                        jump ? plant.Slope(x, vBefore) : slope, slope, vAfter});
    }
};

// The figures of a response normalised by its final value (so that it settles on 1), with the
// refinements between its points.
struct Normalised {
    const std::vector<double>& t;
    std::vector<double> right;  // at each point
    std::vector<double> left;   // just before it
};

double Normalise(double value, double finalValue) {
    return value / finalValue;
}

// Rise time, peak and settling times of the samples.
void SampleFigures(const Normalised& s, double finalValue, StepFigures& step) {
    const std::size_t n = s.right.size();
    const auto firstReaching = [&](double level) -> std::optional<double> {
        for (std::size_t k = 0; k < n; ++k) {
            if (s.right[k] >= level) return s.t[k];
        }
        return std::nullopt;
    };
    const std::optional<double> t10 = firstReaching(0.1);
    const std::optional<double> t90 = firstReaching(0.9);
    if (t10 && t90) step.riseTime = *t90 - *t10;
    std::size_t top = 0;
    for (std::size_t k = 1; k < n; ++k) {
        if (s.right[k] > s.right[top]) top = k;
    }
    if (n > 0 && s.right[top] > 1.0 + PeakThreshold) {
        step.peakTime = s.t[top];
        step.peakValue = s.right[top] * finalValue;
        step.overshootPercent = (s.right[top] - 1.0) * 100.0;
    } else {
        step.overshootPercent = 0.0;
    }
    const auto settling = [&](double band) -> std::optional<double> {
        for (std::size_t k = n; k-- > 0;) {
            if (std::fabs(s.right[k] - 1.0) <= band) continue;
            if (k + 1 == n) return std::nullopt;
            return s.t[k + 1];
        }
        return n > 0 ? std::optional<double>(s.t[0]) : std::nullopt;
    };
    step.settlingTime2 = settling(0.02);
    step.settlingTime5 = settling(0.05);
}

// The same figures on the continuous output, between its points on the exact propagation.
void TraceFigures(const HeldInputSystem& plant, const Work& work, const Normalised& s, double finalValue,
                  StepFigures& step) {
    const std::size_t n = s.right.size();
    const auto state = [&](std::size_t i) {
        const auto first =
            work.states.begin() + static_cast<std::ptrdiff_t>(i * static_cast<std::size_t>(work.n));
        return std::vector<double>(first, first + work.n);
    };
    // The normalised output at t[i] + offset, the input of interval i held.
    const auto valueIn = [&](std::size_t i, double offset) {
        std::vector<double> x = state(i);
        plant.AdvanceBy(x, work.points[i].input, offset);
        return Normalise(plant.Output(x, work.points[i].input), finalValue);
    };
    const auto slopeIn = [&](std::size_t i, double offset) {
        std::vector<double> x = state(i);
        plant.AdvanceBy(x, work.points[i].input, offset);
        return Normalise(plant.Slope(x, work.points[i].input), finalValue);
    };
    // Where the output of interval i (from point i to point i + 1) crosses `level`, the value
    // just before point i + 1 being on the other side; at point i + 1 when only its jump does.
    const auto crossing = [&](std::size_t i, double level) {
        const double h = s.t[i + 1] - s.t[i];
        const double f0 = s.right[i] - level;
        const double f1 = s.left[i + 1] - level;
        if ((f0 > 0.0) == (f1 > 0.0) && f1 != 0.0) return s.t[i + 1];
        const auto f = [&](double offset) { return valueIn(i, offset) - level; };
        return s.t[i] + Bracketed(f, 0.0, h, f0, f1);
    };

    const auto firstReaching = [&](double level) -> std::optional<double> {
        if (n > 0 && s.right[0] >= level) return s.t[0];
        for (std::size_t k = 1; k < n; ++k) {
            if (s.left[k] >= level || s.right[k] >= level) return crossing(k - 1, level);
        }
        return std::nullopt;
    };
    const std::optional<double> t10 = firstReaching(0.1);
    const std::optional<double> t90 = firstReaching(0.9);
    if (t10 && t90) step.riseTime = *t90 - *t10;

    // The largest value at a point (either side of it), then every interval whose slope turns
    // from rising to falling and could rise above it: its maximum is where dy/dt = 0.
    double peak = -std::numeric_limits<double>::infinity();
    double peakTime = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        if (s.left[k] > peak) {
            peak = s.left[k];
            peakTime = s.t[k];
        }
        if (s.right[k] > peak) {
            peak = s.right[k];
            peakTime = s.t[k];
        }
    }
    const double pointPeak = peak;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double rising = Normalise(work.points[k].slopeRight, finalValue);
        const double falling = Normalise(work.points[k + 1].slopeLeft, finalValue);
        if (!(rising > 0.0 && falling < 0.0)) continue;
        const double h = s.t[k + 1] - s.t[k];
        const double reach = std::max(s.right[k], s.left[k + 1]) + h * (rising - falling);
        if (reach < pointPeak) continue;
        const auto f = [&](double offset) { return slopeIn(k, offset); };
        const double offset = Bracketed(f, 0.0, h, rising, falling);
        const double value = valueIn(k, offset);
        if (value > peak) {
            peak = value;
            peakTime = s.t[k] + offset;
        }
    }
    if (n > 0 && peak > 1.0 + PeakThreshold) {
        step.peakTime = peakTime;
        step.peakValue = peak * finalValue;
        step.overshootPercent = (peak - 1.0) * 100.0;
    } else {
        step.overshootPercent = 0.0;
    }

    // The last time the output leaves the band; absent when it is outside at the end.
    const auto settling = [&](double band) -> std::optional<double> {
        const auto outside = [band](double value) { return std::fabs(value - 1.0) > band; };
        for (std::size_t k = n; k-- > 0;) {
            if (!outside(s.left[k]) && !outside(s.right[k])) continue;
            if (k + 1 == n) return std::nullopt;
            if (!outside(s.right[k])) return s.t[k];  // the held input's jump brought it in
            const double gap = s.right[k] - 1.0;
            return crossing(k, gap > 0.0 ? 1.0 + band : 1.0 - band);
        }
        return n > 0 ? std::optional<double>(s.t[0]) : std::nullopt;
    };
    step.settlingTime2 = settling(0.02);
    step.settlingTime5 = settling(0.05);
}

// Stability of the discrete closed loop C·Gd/(1 + C·Gd), Gd the hold equivalent of the plant:
// the roots in z of DC·DGd + NC·NGd. False when a polynomial goes beyond degree 50.
bool ClosedLoopStability(const Transfer& plant, const Transfer& controller, double period,
                         Stability& stability) {
    Transfer held = plant;
    if (!ZohDiscretise(held, period)) return false;
    Polynomial first;
    Polynomial second;
    Polynomial characteristic;
    if (!PolyMul(controller.denominator, held.denominator, first).empty() ||
        !PolyMul(controller.numerator, held.numerator, second).empty() ||
        !PolyAdd(first, second, characteristic).empty()) {
        return false;
    }
    const Polynomial inQ = Trimmed(characteristic);
    Polynomial inZ;
    inZ.degree = inQ.degree;
    for (int i = 0; i <= inQ.degree; ++i) inZ.coeff[i] = inQ.coeff[inQ.degree - i];
    double radius = 0.0;
    for (const RootGroup& g : PolyRootGroups(inZ)) {
        const double distance = std::abs(g.value) - 1.0;
        if (distance > StabilityLimitTolerance ||
            (distance >= -StabilityLimitTolerance && g.multiplicity > 1)) {
            stability = Stability::Unstable;
            return true;
        }
        radius = std::max(radius, std::abs(g.value));
    }
    stability = radius - 1.0 >= -StabilityLimitTolerance ? Stability::Limit : Stability::Stable;
    return true;
}

// Sub-steps per period: from the plant's fastest pole, within the budget of trace points.
int SubStepsPerPeriod(const Transfer& plant, double period, int periods, int order) {
    double fastest = 0.0;
    const Polynomial den = Trimmed(plant.denominator);
    if (den.degree > 0) {
        for (const RootGroup& g : PolyRootGroups(den)) fastest = std::max(fastest, std::abs(g.value));
    }
    const double wanted = std::ceil(SubStepsPerRadian * fastest * period);
    int steps = static_cast<int>(
        std::clamp(wanted, static_cast<double>(FewestSubSteps), static_cast<double>(MostSubSteps)));
    const double budget =
        std::min(static_cast<double>(MostTracePoints), MostTraceDoubles / (order + 6)) / (periods + 1);
    steps = std::min(steps, static_cast<int>(budget));
    return std::max(steps, 2);
}

}  // namespace

std::string SimulateSampledLoop(const Transfer& plant, const Transfer& controller, double period,
                                double duration, SampledLoop& loop) {
    if (!(period > 0.0) || !std::isfinite(period)) {
        return "P\xE9riode d'\xE9"
               "chantillonnage incorrecte";
    }
    if (!(duration > 0.0) || !std::isfinite(duration)) {
        return "Dur\xE9"
               "e incorrecte";
    }
    const double ratio = duration / period;
    if (!(ratio < MaxSampledPeriods + 1.0)) {
        return "Dur\xE9"
               "e trop longue : au plus 20000 p\xE9riodes";
    }
    const int periods = static_cast<int>(std::floor(ratio + WholeTolerance));
    // A duration within rounding of a whole number of periods ends on that sample.
    if (std::fabs(ratio - periods) <= WholeTolerance) duration = periods * period;
    if (!(plant.delay >= 0.0) || !std::isfinite(plant.delay)) {
        return "Retard du proc\xE9"
               "d\xE9 n\xE9gatif ou incorrect";
    }
    const char* const improper =
        "Proc\xE9"
        "d\xE9 impropre : la sortie contient des impulsions de Dirac";
    if (!DegreesInRange(plant)) return improper;
    HeldInputSystem system;
    if (!system.Realise(plant)) return improper;

    // The controller in q = z^-1, common factors q divided out; it must not need e(k+1).
    if (!DegreesInRange(controller)) return "Correcteur non causal";
    Transfer control = controller;
    control.numerator = Trimmed(control.numerator);
    control.denominator = Trimmed(control.denominator);
    while (control.denominator.coeff[0] == 0.0 && control.denominator.degree >= 1) {
        if (control.numerator.coeff[0] != 0.0 || control.numerator.degree == 0)
            return "Correcteur non causal";
        DivideByVariable(control.numerator);
        DivideByVariable(control.denominator);
    }
    if (control.denominator.coeff[0] == 0.0) return "Correcteur non causal";

    // The delay as whole periods and a fraction of one.
    double whole = std::floor(plant.delay / period);
    double fraction = plant.delay / period - whole;
    if (fraction > 1.0 - WholeTolerance) {
        whole += 1.0;
        fraction = 0.0;
    } else if (fraction < WholeTolerance) {
        fraction = 0.0;
    }
    const long long wholePeriods = static_cast<long long>(whole);
    const double direct = system.Direct();
    const double lead = control.numerator.coeff[0] / control.denominator.coeff[0];
    // Without delay and with a direct term, y(kT) and u(kT) are found together.
    const bool algebraic = wholePeriods == 0 && fraction == 0.0 && direct != 0.0;
    if (algebraic && 1.0 + direct * lead == 0.0)
        return "Boucle mal pos\xE9"
               "e : 1 + D.c0 = 0";

    SampledLoop result;
    result.period = period;
    result.duration = duration;
    result.delay = plant.delay;
    const char* const tooLarge =
        "Boucle au-del\xE0 du degr\xE9"
        " 50";
    if (!ClosedLoopStability(plant, control, period, result.stability)) return tooLarge;

    const int n = system.Order();
    const int steps = SubStepsPerPeriod(plant, period, periods, n);
    const int early =
        fraction > 0.0 ? std::clamp(static_cast<int>(std::lround(fraction * steps)), 1, steps - 1) : 0;
    const int late = steps - early;
    result.subSteps = steps;
    const HeldStep earlyStep = system.Step(early > 0 ? fraction * period / early : 0.0);
    const HeldStep lateStep = system.Step((1.0 - fraction) * period / late);

    Work work;
    work.n = n;
    // Every point the trace will hold, reserved once: the sub-steps of each period, its sample,
    // the last sample and the duration's point.
    const std::size_t points = static_cast<std::size_t>(periods) * static_cast<std::size_t>(steps) + 2;
    for (std::vector<double>* v : {&result.t, &result.y, &result.u}) v->reserve(points);
    work.points.reserve(points);
    result.sample.reserve(points);
    work.states.reserve(points * static_cast<std::size_t>(n));
    for (std::vector<double>* v : {&result.sampleTimes, &result.samples, &result.controls}) {
        v->reserve(static_cast<std::size_t>(periods) + 1);
    }
    Simulation sim{system, result, work};
    OwnedVector<double> errors(0, control.numerator.degree);
    OwnedVector<double> outputs(0, control.denominator.degree);
    OwnedVector<double> errorsCopy(0, control.numerator.degree);
    OwnedVector<double> outputsCopy(0, control.denominator.degree);
    std::vector<double> x(static_cast<std::size_t>(n), 0.0);
    const auto pastControl = [&](long long j) {
        return j >= 0 ? result.controls[static_cast<std::size_t>(j)] : 0.0;
    };
    double inputBefore = 0.0;  // held on the interval that ends at the sample
    bool diverged = false;
    for (int k = 0; k <= periods && !diverged; ++k) {
        const double sampleTime = k * period;
        const double vEarly = pastControl(k - wholePeriods - 1);
        double uk = 0.0;
        double yk = 0.0;
        if (algebraic) {
            // u_k = a + c0·e_k, a the controller's output for e_k = 0, found on copies of its
            // histories; then y_k = C·x + D·u_k with e_k = 1 − y_k.
            for (int i = 0; i <= control.numerator.degree; ++i) errorsCopy[i] = errors[i];
            for (int i = 0; i <= control.denominator.degree; ++i) outputsCopy[i] = outputs[i];
            const double free = RecurrenceStep(control, errorsCopy.Get(), outputsCopy.Get(), 0.0);
            yk = (system.Output(x, 0.0) + direct * (free + lead)) / (1.0 + direct * lead);
            uk = RecurrenceStep(control, errors.Get(), outputs.Get(), 1.0 - yk);
        } else {
            // Without delay the plant has no direct term here: u_k does not reach y_k.
            const double vNow = fraction > 0.0     ? vEarly
                                : wholePeriods > 0 ? pastControl(k - wholePeriods)
                                                   : 0.0;
            yk = system.Output(x, vNow);
            uk = RecurrenceStep(control, errors.Get(), outputs.Get(), 1.0 - yk);
        }
        result.sampleTimes.push_back(sampleTime);
        result.samples.push_back(yk);
        result.controls.push_back(uk);
        const double vLate = wholePeriods == 0 ? uk : pastControl(k - wholePeriods);
        const double vFirst = fraction > 0.0 ? vEarly : vLate;
        sim.Add(sampleTime, x, k == 0 ? vFirst : inputBefore, vFirst, uk, true);
        if (!std::isfinite(yk) || std::fabs(yk) > DivergedOutput) break;

        // The period's sub-steps, early (the input of an earlier period, until the delay's
        // fraction) then late, up to the next sample (whose point the next period adds), or up
        // to the duration in the last period.
        const double end = k == periods ? duration : (k + 1) * period;
        if (end <= sampleTime) break;
        struct Part {
            const HeldStep& step;
            int count;
            double v;
            double from;
        };
        const Part parts[2] = {{earlyStep, early, vEarly, sampleTime},
                               {lateStep, late, vLate, sampleTime + fraction * period}};
        double time = sampleTime;
        bool finished = false;
        for (int p = 0; p < 2 && !finished && !diverged; ++p) {
            const Part& part = parts[p];
            for (int j = 1; j <= part.count; ++j) {
                const bool periodEnd = p == 1 && j == part.count;
                const double next = periodEnd ? (k + 1) * period : part.from + j * part.step.h;
                if (next > end) {
                    if (end > time) {
                        system.AdvanceBy(x, part.v, end - time);
                        sim.Add(end, x, part.v, part.v, uk, false);
                    }
                    finished = true;
                    break;
                }
                system.Advance(part.step, x, part.v);
                time = next;
                if (periodEnd) break;
                sim.Add(time, x, part.v, p == 0 && j == part.count ? vLate : part.v, uk, false);
                if (!std::isfinite(result.y.back()) || std::fabs(result.y.back()) > DivergedOutput) {
                    diverged = true;
                    break;
                }
            }
        }
        if (finished) break;
        inputBefore = vLate;
    }

    // The figures.
    const Polynomial& nc = control.numerator;
    const Polynomial& dc = control.denominator;
    const double gainC = Horner(nc, 1.0);
    const double loopN = gainC * plant.numerator.coeff[0];
    const double loopD = Horner(dc, 1.0) * plant.denominator.coeff[0] + loopN;
    for (StepFigures* step : {&result.continuousStep, &result.sampledStep}) {
        if (result.stability == Stability::Unstable) {
            step->note = UnstableNote;
        } else if (result.stability == Stability::Limit || loopD == 0.0) {
            step->note = LimitNote;
        } else {
            step->finalValue = loopN / loopD;
            if (*step->finalValue == 0.0) step->note = ZeroFinalNote;
        }
    }
    if (result.continuousStep.finalValue && *result.continuousStep.finalValue != 0.0) {
        const double finalValue = *result.continuousStep.finalValue;
        Normalised trace{result.t, {}, {}};
        trace.right.reserve(result.y.size());
        trace.left.reserve(result.y.size());
        for (std::size_t i = 0; i < result.y.size(); ++i) {
            trace.right.push_back(Normalise(result.y[i], finalValue));
            trace.left.push_back(Normalise(work.points[i].yLeft, finalValue));
        }
        TraceFigures(system, work, trace, finalValue, result.continuousStep);
        Normalised samples{result.sampleTimes, {}, {}};
        for (const double value : result.samples) samples.right.push_back(Normalise(value, finalValue));
        samples.left = samples.right;
        SampleFigures(samples, finalValue, result.sampledStep);
    }
    loop = std::move(result);
    return {};
}

}  // namespace qor
