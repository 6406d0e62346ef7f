// responses/TimeSimulation.cpp — the time results, the RKF45 integrator and the recurrence.
#include "responses/TimeSimulation.h"

#include <algorithm>
#include <cmath>

#include "algebra/Fehlberg.h"
#include "algebra/DelayedLoop.h"
#include "core/FloatFault.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "formula/TransferTable.h"
#include "formula/U_qor.h"
#include "responses/ResponseBuffers.h"

namespace qor {

TimeResults gTimeResults;

namespace {

// Fehlberg's pair and its step control (algebra/Fehlberg.h).
using namespace fehlberg;
constexpr int StepsPerSpan = 200;  // initial step: span/200
constexpr int LargestStepDivisor = 25;
constexpr double SmallestStepDivisor = 2e7;
constexpr int PointsNeededWhenStopped = 5;

// Multiplies a polynomial by the variable (coefficients up one power). False at degree 50.
bool MultiplyByVariable(Polynomial& p) {
    if (p.degree >= MaxDegree || p.degree < 0) return false;
    for (int i = p.degree; i >= 0; --i) p.coeff[i + 1] = p.coeff[i];
    p.coeff[0] = 0.0;
    ++p.degree;
    return true;
}

void DivideByVariable(Polynomial& p) {
    for (int i = 0; i < p.degree; ++i) p.coeff[i] = p.coeff[i + 1];
    --p.degree;
}

// The order-0 realisation of a pure gain as one dummy state: A = B = C = 0 and its D. Released
// like any realisation of order 1.
StateSpace DummyState(const StateSpace& gain) {
    StateSpace ss;
    ss.n = 1;
    ss.A = AllocMatrix(1, 1, 1, 1);
    ss.B = AllocMatrix(1, 1, 1, 1);
    ss.C = AllocMatrix(1, 1, 1, 1);
    ss.D = AllocMatrix(1, 1, 1, 1);
    ss.D(1, 1) = gain.D(1, 1);
    return ss;
}

// A history of `length` values, newest first, in a counted buffer of twice that length: every
// value is written at p and p + length, so the window starting at p is always contiguous.
class MirroredHistory {
public:
    explicit MirroredHistory(int length) : length_(length), buffer_(0, 2 * length - 1) {}

    // Moves every value one place older; the window's element 0 is then the slot of the newest
    // value, elements 1.. the former 0...
    double* Advance() {
        position_ = position_ == 0 ? length_ - 1 : position_ - 1;
        return &buffer_[position_];
    }
    void SetNewest(double value) {
        buffer_[position_] = value;
        buffer_[position_ + length_] = value;
    }
    const double* Push(double value) {
        double* window = Advance();
        SetNewest(value);
        return window;
    }

private:
    int length_;
    OwnedVector<double> buffer_;
    int position_ = 0;
};

// True when rows 2..n of A hold only the subdiagonal 1 and B is (B1, 0, ..., 0), as in the
// controllable canonical realisation.
bool IsCompanionForm(const StateSpace& ss) {
    for (int i = 2; i <= ss.n; ++i) {
        if (ss.B(i, 1) != 0.0) return false;
        for (int j = 1; j <= ss.n; ++j) {
            if (ss.A(i, j) != (j == i - 1 ? 1.0 : 0.0)) return false;
        }
    }
    return true;
}

// The value of a constant input of the given type.
double ConstantInput(std::int16_t type) {
    return (type == ResponseImpulse || type == ResponseStep || type == ResponseRamp) ? 1.0 : 0.0;
}

// The adaptive Runge-Kutta-Fehlberg scheme over a realisation of order 1..MaxDegree with
// constant inputs: the state (0 at the start), one trial step at a time and the step-size rule.
// The state, the stages and the realisation's first row, B1 and C are kept in plain arrays
// (0-based: element i is state i + 1), so that the loops over the states run over contiguous
// memory without indirections. The sums are those of StateDerivative and StateOutput, term by
// term in the same order.
class Rkf45 {
public:
    Rkf45(const StateSpace& ss, const Vector<std::int16_t>& inputTypes, double hmin, double hmax)
        : ss_(ss),
          n_(ss.n),
          companion_(IsCompanionForm(ss)),
          hmin_(hmin),
          hmax_(hmax),
          u_(ConstantInput(inputTypes[1])) {
        const double* first = ss.A.Row(1);
        const double* c = ss.C.Row(1);
        for (int i = 0; i < n_; ++i) {
            first_[i] = first[i];
            c_[i] = c[i];
            x_[i] = 0.0;
        }
        b1_ = ss.B(1, 1);
        d_ = ss.D(1, 1);
    }

    // C·x + D·u.
    [[nodiscard]] double Output() const {
        double sum = 0.0;
        for (int j = 0; j < n_; ++j) sum += c_[j] * x_[j];
        return sum + d_ * u_;
    }

    // Tries a step of length h from the current state and, when its error is within the
    // tolerance, advances the state. True when the step was accepted.
    bool Step(double h) {
        const int n = n_;
        Derivative(x_, k_[0]);
        StageState<1>(h);
        Derivative(stage_, k_[1]);
        StageState<2>(h);
        Derivative(stage_, k_[2]);
        StageState<3>(h);
        Derivative(stage_, k_[3]);
        StageState<4>(h);
        Derivative(stage_, k_[4]);
        StageState<5>(h);
        Derivative(stage_, k_[5]);

        // Error-to-tolerance ratios, then the state with the largest one (the first on ties).
        double errors[MaxDegree];
        double ratios[MaxDegree];
        for (int i = 0; i < n; ++i) {
            double sum = 0.0;
            for (int j = 0; j < Stages; ++j) sum += ErrorWeights[j] * k_[j][i];
            const double error = h * std::fabs(sum);
            double tolerance = x_[i] != 0.0 ? RelativeTolerance * std::fabs(x_[i])
                                            : RelativeTolerance / (std::fabs(c_[i]) + 1e-9);
            if (tolerance < MinTolerance) tolerance = MinTolerance;
            errors[i] = error;
            ratios[i] = error / tolerance;
        }
        double largestRatio = 0.0;
        largestError_ = 0.0;
        for (int i = 0; i < n; ++i) {
            if (i == 0 || ratios[i] > largestRatio) {
                largestRatio = ratios[i];
                largestError_ = errors[i];
            }
        }
        // The tolerance that goes with the largest ratio; 1e9 stands for it only when there is
        // no error at all, so that states beyond 2e15 keep their own relative tolerance.
        matching_ = largestRatio > 0.0 ? largestError_ / largestRatio : 1e9;

        accepted_ = largestRatio <= 1.0;
        if (!accepted_) return false;
        for (int i = 0; i < n; ++i) {
            double sum = 0.0;
            for (int j = 0; j < Stages; ++j) sum += SolutionWeights[j] * k_[j][i];
            x_[i] += h * sum;
        }
        return true;
    }

    // The step to try after the step of length h just tried.
    [[nodiscard]] double NextStep(double h) const {
        const double next = ProposedStep(h);
        // The control can propose less than the smallest step while the smallest would do: a
        // rejected step cut far below it at once (the first step of span/200 over a long span,
        // 1e6 s for a pole at -1), or an accepted step of about hmin shrunk by the safety
        // factor. The step is raised to hmin then, so that an integration stops early only when
        // a step of hmin itself is rejected.
        if (next < hmin_ && (accepted_ || h > hmin_)) return hmin_;
        return next;
    }

private:
    [[nodiscard]] double ProposedStep(double h) const {
        if (largestError_ == 0.0) return h;
        // (T/E)^0.2 would exceed 1e60: the step is the largest one, and T/E is not formed,
        // since it would overflow.
        if (largestError_ < matching_ * 1e-300) return hmax_;
        const double proposed = Safety * h * std::pow(matching_ / largestError_, StepExponent);
        // Written so that a NaN step stays NaN and ends the loop.
        return proposed > hmax_ ? hmax_ : proposed;
    }

    // The state at stage S: x + h·Σ_(j<S) a[S][j]·k_j, the sum from 0 with j ascending.
    template <int S>
    void StageState(double h) {
        for (int i = 0; i < n_; ++i) {
            double sum = 0.0;
            for (int j = 0; j < S; ++j) sum += StageCoefficients[S][j] * k_[j][i];
            stage_[i] = x_[i] + h * sum;
        }
    }

    // dx := A·x + B·u. For a companion form the products by the zeros of rows 2..n are left
    // out: for finite states the value is the same to the bit, the sum of such a row being
    // +0 + x(i-1) plus zeros, which is x(i-1) with -0 turned into +0, as `+ 0.0` does.
    void Derivative(const double* x, double* dx) const {
        const int n = n_;
        if (companion_) {
            double sum = 0.0;
            for (int j = 0; j < n; ++j) sum += first_[j] * x[j];
            dx[0] = sum + b1_ * u_;
            const double zeroInput = 0.0 * u_;
            for (int i = 1; i < n; ++i) dx[i] = (0.0 + x[i - 1]) + zeroInput;
            return;
        }
        for (int i = 0; i < n; ++i) {
            const double* row = ss_.A.Row(i + 1);
            double sum = 0.0;
            for (int j = 0; j < n; ++j) sum += row[j] * x[j];
            dx[i] = sum + ss_.B(i + 1, 1) * u_;
        }
    }

    const StateSpace& ss_;
    int n_;
    bool companion_;
    double hmin_;
    double hmax_;
    bool accepted_ = false;
    double u_;
    double b1_ = 0.0;
    double d_ = 0.0;
    double largestError_ = 0.0;
    double matching_ = 1e9;
    double first_[MaxDegree];
    double c_[MaxDegree];
    double x_[MaxDegree];
    double stage_[MaxDegree];
    double k_[Stages][MaxDegree];
};

// The integration proper over a realisation of order >= 1. Returns the success flag.
bool Integrate(const StateSpace& ss, std::int32_t& count, const Vector<std::int16_t>& inputTypes, double t0,
               double tf, Matrix& curve) {
    const int budget = count;
    const double span = tf - t0;
    const double hmin = span / SmallestStepDivisor;
    const double interval = span / budget;
    Rkf45 rkf(ss, inputTypes, hmin, span / LargestStepDivisor);

    double t = t0;
    double h = span / StepsPerSpan;
    curve(0, 1) = t0;
    curve(1, 1) = rkf.Output();
    int stored = 1;

    while (t < tf && h >= hmin && stored < budget) {
        if (t + h > tf) h = tf - t;
        if (rkf.Step(h)) {
            t += h;
            if (t - curve(0, stored) >= interval) {
                ++stored;
                curve(0, stored) = t;
                curve(1, stored) = rkf.Output();
            }
        }
        h = rkf.NextStep(h);
    }

    count = stored;
    if (t < tf && stored < PointsNeededWhenStopped && stored < budget) return false;
    return true;
}

// Turns the `count` stored points of an undelayed response from t0 to tf into those of the
// same response delayed by `delay` > 0 s, keeping their times: a point at time t gets 0 when
// t - delay < t0, else the undelayed output at t - delay. Those outputs come from a second
// integration from t0 under the same step rules, each step that would pass the next such
// time being shortened to end on it, so they are exact to the integrator's tolerance. When
// that integration stops early (the step under the smallest one), the curve ends at the last
// point it reached.
void DelayOutputs(const StateSpace& ss, std::int32_t& count, const Vector<std::int16_t>& inputTypes,
                  double t0, double tf, double delay, Matrix& curve) {
    int i = 1;
    for (; i <= count && curve(0, i) - delay < t0; ++i) curve(1, i) = 0.0;
    if (i > count) return;

    const double span = tf - t0;
    const double hmin = span / SmallestStepDivisor;
    Rkf45 rkf(ss, inputTypes, hmin, span / LargestStepDivisor);
    double t = t0;
    double h = span / StepsPerSpan;
    while (i <= count) {
        const double target = curve(0, i) - delay;
        if (target <= t) {
            curve(1, i) = rkf.Output();
            ++i;
            continue;
        }
        if (!(h >= hmin)) break;
        const bool shortened = t + h >= target;
        const double step = shortened ? target - t : h;
        const bool accepted = rkf.Step(step);
        if (accepted) t = shortened ? target : t + step;
        // A shortened step that was accepted leaves the step size as it was: its own error
        // says nothing about the step the response allows.
        if (!(shortened && accepted)) h = rkf.NextStep(step);
    }
    count = i - 1;
}

}  // namespace

void AllocTimeCurves() {
    for (Matrix& curve : gTimeResults.curves) {
        if (curve.IsNull()) curve = AllocMatrix(0, 1, 1, MaxPoints);
    }
}

void FreeTimeCurves() {
    for (Matrix& curve : gTimeResults.curves) FreeMatrix(curve, 0, 1, 1, MaxPoints);
    gTimeResults.aids.Forget();
}

void ResetTimeResults() {
    FreeTimeCurves();
    gTimeResults = TimeResults{};
}

void ConstantInputs(Vector<double>& u, const Vector<std::int16_t>& inputTypes) {
    for (int k = inputTypes.lower; k <= inputTypes.upper; ++k) u[k] = ConstantInput(inputTypes[k]);
}

void StateDerivative(const StateSpace& ss, const Vector<double>& x, const Vector<double>& u,
                     Vector<double>& dx) {
    for (int i = 1; i <= ss.n; ++i) {
        const double* row = ss.A.Row(i);
        double sum = 0.0;
        for (int j = 1; j <= ss.n; ++j) sum += row[j - 1] * x[j];
        dx[i] = sum + ss.B(i, 1) * u[1];
    }
}

double StateOutput(const StateSpace& ss, const Vector<double>& x, const Vector<double>& u) {
    const double* row = ss.C.Row(1);
    double sum = 0.0;
    for (int j = 1; j <= ss.n; ++j) sum += row[j - 1] * x[j];
    return sum + ss.D(1, 1) * u[1];
}

bool SimulateContinuous(const Transfer& t, std::int32_t& count, const Vector<std::int16_t>& inputTypes,
                        double t0, double tf, Matrix& curve, bool* stepTooLarge) {
    if (stepTooLarge != nullptr) *stepTooLarge = false;
    Transfer work = t;
    const std::int16_t type = inputTypes[1];
    if (type == ResponseImpulse && !MultiplyByVariable(work.numerator)) return false;
    if (type == ResponseRamp && !MultiplyByVariable(work.denominator)) return false;

    StateSpace ss;
    if (!StateSpaceRealise(work, ss)) return false;
    if (count > curve.colHigh) count = curve.colHigh;
    if (count < 1) count = 1;

    bool success = false;
    const auto simulate = [&](const StateSpace& realisation) {
        success = Integrate(realisation, count, inputTypes, t0, tf, curve);
        if (success && t.delay > 0.0) DelayOutputs(realisation, count, inputTypes, t0, tf, t.delay, curve);
    };
    if (ss.n == 0) {
        const StateSpace dummy = DummyState(ss);
        simulate(dummy);
    } else {
        simulate(ss);
    }
    if (!success && stepTooLarge != nullptr) *stepTooLarge = true;
    return success;
}

namespace {

// The recorded points of a closed loop: the first at t0, then the end of each step at least
// (tf - t0)/count after the last one stored, until the budget is used up.
class LoopCurveRecorder final : public LoopStepObserver {
public:
    LoopCurveRecorder(Matrix& curve, std::int32_t budget, double t0, double interval)
        : curve_(curve), budget_(budget), t0_(t0), interval_(interval) {}

    void Restart() override {
        stored = 1;
        curve_(0, 1) = t0_;
        curve_(1, 1) = 0.0;  // the loop's output starts at 0 whatever the response
    }
    bool Step(const LoopStepEnd& step) override {
        const double t = t0_ + step.t1;
        if (t - curve_(0, stored) >= interval_) {
            ++stored;
            curve_(0, stored) = t;
            curve_(1, stored) = step.output;
        }
        return stored < budget_;
    }

    std::int32_t stored = 1;

private:
    Matrix& curve_;
    std::int32_t budget_;
    double t0_;
    double interval_;
};

}  // namespace

bool SimulateClosedLoop(const Transfer& loop, std::int32_t& count, const Vector<std::int16_t>& inputTypes,
                        double t0, double tf, Matrix& curve, bool* stepTooLarge) {
    if (stepTooLarge != nullptr) *stepTooLarge = false;
    const DelayedLoop delayed(loop, inputTypes[1]);
    if (!delayed.Realised()) return false;
    if (count > curve.colHigh) count = curve.colHigh;
    if (count < 1) count = 1;
    const double span = tf - t0;
    double largest = span / LargestStepDivisor;
    if (delayed.Direct()) largest = std::min(largest, span / count);
    LoopCurveRecorder recorder(curve, count, t0, span / count);
    const LoopRun run = delayed.Run(span, largest, span / SmallestStepDivisor, recorder);
    count = recorder.stored;
    if (run == LoopRun::StepTooSmall) {
        if (stepTooLarge != nullptr) *stepTooLarge = true;
        return false;
    }
    return true;
}

double RecurrenceStep(const Transfer& t, Vector<double>& u, Vector<double>& y, double input) {
    const Polynomial& num = t.numerator;
    const Polynomial& den = t.denominator;
    for (int k = num.degree; k >= 1; --k) u[k] = u[k - 1];
    u[0] = input;
    double s1 = 0.0;
    for (int k = 0; k <= num.degree; ++k) s1 += num.coeff[static_cast<std::size_t>(k)] * u[k];
    for (int k = den.degree; k >= 1; --k) y[k] = y[k - 1];
    double s2 = 0.0;
    for (int k = 1; k <= den.degree; ++k) s2 += den.coeff[static_cast<std::size_t>(k)] * y[k];
    const double output = (s1 - s2) / den.coeff[0];
    y[0] = output;
    return output;
}

bool SimuleTransfert(const Transfer& t, std::int32_t& count, const Vector<std::int16_t>& inputTypes,
                     double te, Matrix& curve) {
    Transfer work = t;
    Polynomial& num = work.numerator;
    Polynomial& den = work.denominator;
    if (num.degree < 0 || num.degree > MaxDegree || den.degree < 0 || den.degree > MaxDegree) return false;
    while (den.coeff[0] == 0.0 && den.degree >= 1) {
        if (num.coeff[0] != 0.0 || num.degree == 0) return false;  // y(i) would need u(i+1)
        DivideByVariable(num);
        DivideByVariable(den);
    }
    if (count > curve.colHigh) count = curve.colHigh;
    if (count < 1) count = 1;

    // The same sums as RecurrenceStep, in the same order, over histories kept in mirrored ring
    // buffers instead of being shifted at every sample.
    MirroredHistory u(num.degree + 1);
    MirroredHistory y(den.degree + 1);
    const std::int16_t type = inputTypes[1];
    // A division by exactly 1 changes nothing, and it is the longest step of each sample.
    const double lead = den.coeff[0];
    const bool unitLead = lead == 1.0;
    for (int i = 0; i < count; ++i) {
        double input = 0.0;
        if (type == ResponseImpulse) input = i == 0 ? 1.0 : 0.0;
        if (type == ResponseStep) input = 1.0;
        if (type == ResponseRamp) input = i;
        const double* inputs = u.Push(input);
        double s1 = 0.0;
        for (int k = 0; k <= num.degree; ++k) s1 += num.coeff[static_cast<std::size_t>(k)] * inputs[k];
        double* outputs = y.Advance();
        double s2 = 0.0;
        for (int k = 1; k <= den.degree; ++k) s2 += den.coeff[static_cast<std::size_t>(k)] * outputs[k];
        const double output = unitLead ? s1 - s2 : (s1 - s2) / lead;
        y.SetNewest(output);
        curve(0, i + 1) = i * te;
        curve(1, i + 1) = output;
    }
    return true;
}

}  // namespace qor
