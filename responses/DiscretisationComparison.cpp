// responses/DiscretisationComparison.cpp — the methods applied, their poles, Bode curves and step
// responses beside the continuous ones.
#include "responses/DiscretisationComparison.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "algebra/Discretisations.h"
#include "algebra/HeldInput.h"
#include "algebra/Transformations.h"
#include "core/FloatFault.h"
#include "core/Memory.h"
#include "responses/FreqEvaluate.h"
#include "responses/FrequencyCurves.h"
#include "responses/TimeSimulation.h"

namespace qor {
namespace {

// Applies each requested discretisation to one continuous transfer and gathers, for it and for
// each result, the poles, the gain and phase on a shared pulsation grid, and the step response.
// CompareDiscretisations checks its input, fixes the grid and the time horizon from the continuous
// transfer, then runs the methods one by one against them. The discrete side works with
// polynomials in q = z^-1, which the pole search reverses into z and the step response runs as a
// recurrence. Everything is built in a local result that replaces the caller's only on success.
constexpr double Pi = std::numbers::pi;
constexpr double PhaseStart = -90.0;  // degrees, the reference of the first point, as in Bode

Polynomial Trimmed(const Polynomial& p) {
    Polynomial out = p;
    // The degree is forced into the array's range before it is used as an index. Zero leading
    // coefficients then go: 3 + 2q + 0q² becomes degree 1, and a zero polynomial ends as degree 0
    // with a zero constant, the form AllZero tests for.
    out.degree = static_cast<std::int16_t>(std::clamp<int>(p.degree, 0, MaxDegree));
    while (out.degree > 0 && out.coeff[out.degree] == 0.0) --out.degree;
    return out;
}

bool AllZero(const Polynomial& p) {
    return p.degree == 0 && p.coeff[0] == 0.0;
}

std::vector<Root> SortedRoots(const Polynomial& p) {
    std::vector<Root> roots;
    if (p.degree > 0 && !AllZero(p)) roots = FlattenRoots(PolyRootGroups(p));
    std::sort(roots.begin(), roots.end(), [](Root a, Root b) {
        // Ascending modulus, with the positive imaginary part first, gives the two members of a
        // conjugate pair a fixed order.
        if (std::abs(a) != std::abs(b)) return std::abs(a) < std::abs(b);
        return a.imag() > b.imag();
    });
    return roots;
}

// Poles in z of N(q)/D(q), q = z^-1: the roots of z^deg D·D(1/z), and z = 0 for each degree
// the numerator has beyond the denominator.
std::vector<Root> DiscretePoles(const Transfer& t) {
    const Polynomial num = Trimmed(t.numerator);
    const Polynomial den = Trimmed(t.denominator);
    Polynomial inZ;
    inZ.degree = den.degree;
    // Reversing the coefficients turns a polynomial in q into one in z: 1 - 0.5q becomes z - 0.5,
    // whose root is the pole 0.5.
    for (int i = 0; i <= den.degree; ++i) inZ.coeff[i] = den.coeff[den.degree - i];
    std::vector<Root> poles = SortedRoots(inZ);
    // For q² / (1 - 0.5q) the numerator is one degree higher, which adds one pole at z = 0.
    for (int i = den.degree; i < num.degree && !AllZero(num); ++i) poles.emplace_back(0.0, 0.0);
    return poles;
}

// Each reference in turn takes the nearest pole not yet taken; the others follow by |z|
// descending.
std::vector<Root> FacingOrder(std::vector<Root> poles, const std::vector<Root>& references) {
    // With references 0.9 and 0.5, poles 0.48 and 0.88 come out as 0.88, 0.48, each facing its
    // counterpart. No pole is lost: the surplus goes at the end, and with too few poles the list
    // is just shorter than the references.
    std::vector<Root> ordered;
    for (const Root& reference : references) {
        if (poles.empty()) break;
        auto nearest = std::min_element(poles.begin(), poles.end(), [&](Root a, Root b) {
            return std::abs(a - reference) < std::abs(b - reference);
        });
        ordered.push_back(*nearest);
        poles.erase(nearest);
    }
    std::stable_sort(poles.begin(), poles.end(), [](Root a, Root b) { return std::abs(a) > std::abs(b); });
    ordered.insert(ordered.end(), poles.begin(), poles.end());
    return ordered;
}

// Gain and continuous phase of each value, the phase chain starting from -90 degrees.
void GainsAndPhases(const std::vector<Complex>& values, std::vector<double>& gain,
                    std::vector<double>& phase) {
    double reference = PhaseStart;
    for (const Complex& v : values) {
        const GainPhaseValue g = GainPhase(v.re, v.im, reference);
        gain.push_back(g.gain);
        phase.push_back(g.phase);
        // Each phase is the reference for the next value, so the values must come in grid order
        // for the curve to stay continuous.
        reference = g.phase;
    }
}

Complex Delayed(Complex value, double w, double delay) {
    if (delay == 0.0) return value;
    // Multiplies by exp(-jω·delay): the modulus is unchanged and the phase drops by ω·delay
    // radians.
    return ComplexMul(value, Complex{std::cos(w * delay), -std::sin(w * delay)});
}

double Horizon(const std::vector<Root>& poles, double period, double delay) {
    double slowest = 0.0;
    bool allStable = true;
    for (const Root& p : poles) {
        if (!(p.real() < 0.0)) {
            allStable = false;
        } else if (slowest == 0.0 || -p.real() < slowest) {
            slowest = -p.real();
        }
    }
    // Six time constants of the slowest pole, after which its mode is down to e^-6, about 0.25 %.
    // Poles -0.5 and -4 give 6 / 0.5 = 12 s, within the limits of 1 and 200 s for T = 0.1. Without
    // poles, or with one that does not decay, 20 periods are taken instead.
    double horizon = allStable && slowest > 0.0 ? 6.0 / slowest : 20.0 * period;
    horizon = std::clamp(horizon, 10.0 * period, 2000.0 * period);
    return horizon + std::max(delay, 0.0);
}

// The continuous step response, exact at each point: the realisation advanced by held steps
// of v = 1, shifted by the delay.
void ContinuousStep(const Transfer& t, double horizon, DiscretisationComparison& out) {
    HeldInputSystem system;
    // When the transfer cannot be realised, the step stays empty and the comparison goes on
    // without it.
    if (!system.Realise(t)) return;
    const double delay = std::max(t.delay, 0.0);
    const double span = horizon - delay;
    const HeldStep step = system.Step(span / ContinuousStepPoints);
    std::vector<double> x(static_cast<std::size_t>(system.Order()), 0.0);
    if (delay > 0.0) {
        // Two points at zero draw the flat wait before the delay ends. The loop's first point is
        // again at t = delay, so a response that starts with a jump shows it as a vertical line.
        out.stepTimes.push_back(0.0);
        out.step.push_back(0.0);
        out.stepTimes.push_back(delay);
        out.step.push_back(0.0);
    }
    for (int i = 0; i <= ContinuousStepPoints; ++i) {
        if (i > 0) system.Advance(step, x, 1.0);
        out.stepTimes.push_back(delay + i * step.h);
        out.step.push_back(system.Output(x, 1.0));
    }
}

// Only valid when the constant coefficient is zero and the degree at least 1; DiscreteStep checks
// both before calling.
void DivideByVariable(Polynomial& p) {
    for (int i = 0; i < p.degree; ++i) p.coeff[i] = p.coeff[i + 1];
    p.coeff[p.degree] = 0.0;
    p.degree = static_cast<std::int16_t>(p.degree - 1);
}

// y(kT) for k = 0..count-1 under a unit step; empty when the transfer needs future inputs.
std::vector<double> DiscreteStep(const Transfer& t, int count) {
    Transfer work = t;
    work.numerator = Trimmed(work.numerator);
    work.denominator = Trimmed(work.denominator);
    // Cancels common factors of q: (q + q²) / (q - 0.5q²) becomes (1 + q) / (1 - 0.5q). If the
    // denominator still has no constant term when the numerator does, y(k) would depend on inputs
    // after k, so nothing is returned.
    while (work.denominator.coeff[0] == 0.0 && work.denominator.degree >= 1) {
        if (work.numerator.coeff[0] != 0.0 || work.numerator.degree == 0) return {};
        DivideByVariable(work.numerator);
        DivideByVariable(work.denominator);
    }
    if (work.denominator.coeff[0] == 0.0) return {};
    // The past inputs and outputs are carried in these two vectors from one RecurrenceStep to the
    // next, so the samples have to be computed in order.
    OwnedVector<double> u(0, work.numerator.degree);
    OwnedVector<double> y(0, work.denominator.degree);
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) out.push_back(RecurrenceStep(work, u.Get(), y.Get(), 1.0));
    return out;
}

}  // namespace

// The result points into the ComparedMethods table and is not the caller's to free; null means an
// unknown code.
const ComparedMethod* FindComparedMethod(std::int32_t code) {
    for (const ComparedMethod& m : ComparedMethods) {
        if (m.code == code) return &m;
    }
    return nullptr;
}

const ComparedMethod* FindComparedMethod(std::string_view name) {
    for (const ComparedMethod& m : ComparedMethods) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

std::string CompareDiscretisations(const Transfer& t, double period, const std::vector<std::int32_t>& codes,
                                   std::optional<double> pulsation, DiscretisationComparison& out) {
    // The negated comparison also rejects NaN, and the second test rejects infinity.
    if (!(period > 0.0) || !std::isfinite(period)) {
        // The literal is split because a hexadecimal escape takes in every hex digit that follows:
        // the c of the next word would become part of \xE9.
        return "P\xE9riode d'\xE9"
               "chantillonnage incorrecte";
    }
    if (pulsation && !PulsationInRange(*pulsation, period)) return "Pulsation incorrecte (0 < W < PI/T)";
    if (codes.empty()) return "Aucune m\xE9thode";
    for (const std::int32_t code : codes) {
        if (FindComparedMethod(code) == nullptr) return "Aucune m\xE9thode";
    }

    DiscretisationComparison result;
    result.period = period;
    result.continuous = t;
    result.continuous.numerator = Trimmed(t.numerator);
    result.continuous.denominator = Trimmed(t.denominator);
    const Transfer& c = result.continuous;
    result.prewarp = pulsation.value_or(DefaultPrewarpPulsation(c, period));
    result.matchedPulsation = pulsation;
    result.continuousPoles = SortedRoots(c.denominator);
    // Each continuous pole p maps to exp(pT), in the same order: p = -2 with T = 0.1 gives about
    // 0.819. FacingOrder lines each method's poles up with these.
    for (const Root& p : result.continuousPoles) result.expPoles.push_back(std::exp(p * period));

    // The pulsation grid, from the slowest pole or zero off the origin.
    const double nyquist = Pi / period;
    double slowest = nyquist;
    for (const Polynomial* p : {&c.numerator, &c.denominator}) {
        for (const Root& r : SortedRoots(*p)) {
            // Roots at the origin are skipped, since a geometric grid cannot start from zero. With
            // T = 0.1 and the slowest root at 1 rad/s, the grid runs from 0.01 to about 62.8.
            if (std::abs(r) > 0.0) slowest = std::min(slowest, std::abs(r));
        }
    }
    const double low = slowest / 100.0;
    const double high = 2.0 * nyquist;
    for (int i = 0; i < ComparisonPulsations; ++i) {
        // Points in constant ratio, evenly spaced in ln ω: the first is `low` and the last `high`.
        result.pulsations.push_back(
            low * std::pow(high / low, static_cast<double>(i) / (ComparisonPulsations - 1)));
    }
    std::vector<Complex> values;
    for (const double w : result.pulsations) values.push_back(ContinuousFreqValue(c, w));
    GainsAndPhases(values, result.gain, result.phase);

    result.horizon = Horizon(result.continuousPoles, period, c.delay);
    if (c.numerator.degree <= c.denominator.degree) ContinuousStep(c, result.horizon, result);
    // The small addition makes up for rounding: 0.3 / 0.1 comes out just under 3 and would lose a
    // sample, whereas now it gives 3 + 1 = 4, counting the one at k = 0.
    const int samples = static_cast<int>(std::floor(result.horizon / period + 1e-9)) + 1;

    for (const std::int32_t code : codes) {
        MethodComparison m;
        m.code = code;
        // A fresh copy for each method, because the transformation rewrites the transfer in place.
        Transfer discrete = c;
        TransferKind kind{ContinuousKind, code, period};
        std::optional<double> w = pulsation;
        // Only this method falls back on the default pulsation; the others get one only when the
        // caller gave it.
        if (code == TransformPrewarpedTustin) w = result.prewarp;
        m.converted = ApplyTransformationAt(discrete, kind, w);
        if (m.converted) {
            m.discrete = discrete;
            m.poles = FacingOrder(DiscretePoles(discrete), result.expPoles);
            values.clear();
            for (const double x : result.pulsations) {
                // The two arguments are the real and imaginary parts of q = exp(-jωT). The
                // transfer's delay is not in them and is applied to the value afterwards.
                const Complex v = DiscreteFreqValue(discrete, std::cos(x * period), -std::sin(x * period));
                values.push_back(Delayed(v, x, discrete.delay));
            }
            GainsAndPhases(values, m.gain, m.phase);
            m.step = DiscreteStep(discrete, samples);
        }
        // A refused method is added too, with its curves empty, so the results match the requested
        // codes one for one.
        result.methods.push_back(std::move(m));
    }
    // Infinities at a pole on the grid are figures of the curves, not faults of a command.
    ClearFloatFaults();
    out = std::move(result);
    return {};
}

}  // namespace qor
