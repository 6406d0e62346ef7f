// algebra/DelayedLoop.cpp — the closed loop of a delayed loop, integrated by the method of steps.
#include "algebra/DelayedLoop.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <optional>

#include "algebra/Fehlberg.h"
#include "algebra/Bracketing.h"
#include "algebra/LoopResponse.h"
#include "algebra/Transformations.h"

namespace qor {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// Fehlberg's pair and its step control (algebra/Fehlberg.h).
using namespace fehlberg;
constexpr double ToleranceFloor = 1e-9;
// A failed pass starts again with its step times a factor within these bounds.
constexpr double LeastFactor = 0.1;
constexpr double MostFactor = 0.9;
// The history holds the steps of one delay: at most this many.
constexpr long long MaxHistorySteps = 2'000'000;

// Step figures: the response is settled once it has stayed this close to its final value.
constexpr double SettledFraction = 1e-9;
constexpr double PeakThreshold = 1e-9;
constexpr double TimeTolerance = 1e-13;
constexpr std::size_t MaxFigureSteps = 500'000;
// The smallest step of the figures' integration, as a fraction of the delay.
constexpr double SmallestStepFraction = 1e-7;

// What the history keeps of one step: the loop's output y at each stage, and y with its first
// two derivatives just after the start and just before the end.
struct History {
    double stage[Stages] = {};
    double y0 = 0.0, d0 = 0.0, s0 = 0.0;
    double y1 = 0.0, d1 = 0.0, s1 = 0.0;
};

double Horner(const Polynomial& p, double x) {
    double v = p.coeff[static_cast<std::size_t>(p.degree)];
    for (int i = p.degree - 1; i >= 0; --i) v = v * x + p.coeff[static_cast<std::size_t>(i)];
    return v;
}

}  // namespace

HermiteValue QuinticHermite(double y0, double d0, double s0, double y1, double d1, double s1, double h,
                            double theta) {
    const double t = theta;
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    const double t5 = t4 * t;
    const double hd0 = h * d0;
    const double hd1 = h * d1;
    const double hs0 = h * h * s0;
    const double hs1 = h * h * s1;
    HermiteValue v;
    v.value = y0 * (1 - 10 * t3 + 15 * t4 - 6 * t5) + hd0 * (t - 6 * t3 + 8 * t4 - 3 * t5) +
              hs0 * 0.5 * (t2 - 3 * t3 + 3 * t4 - t5) + y1 * (10 * t3 - 15 * t4 + 6 * t5) +
              hd1 * (-4 * t3 + 7 * t4 - 3 * t5) + hs1 * 0.5 * (t3 - 2 * t4 + t5);
    v.slope = y0 * (-30 * t2 + 60 * t3 - 30 * t4) + hd0 * (1 - 18 * t2 + 32 * t3 - 15 * t4) +
              hs0 * 0.5 * (2 * t - 9 * t2 + 12 * t3 - 5 * t4) + y1 * (30 * t2 - 60 * t3 + 30 * t4) +
              hd1 * (-12 * t2 + 28 * t3 - 15 * t4) + hs1 * 0.5 * (3 * t2 - 8 * t3 + 5 * t4);
    return v;
}

DelayedLoop::DelayedLoop(const Transfer& loop, std::int16_t response)
    : response_(response), tau_(loop.delay) {
    if (!(tau_ > 0.0) || !std::isfinite(tau_)) return;
    if (response != LoopImpulse && response != LoopStep && response != LoopRamp) return;
    const Transfer rational{TrimmedPolynomial(loop.numerator), TrimmedPolynomial(loop.denominator), 0.0};
    StateSpace ss;
    if (!StateSpaceRealise(rational, ss)) return;
    n_ = ss.n;
    const auto size = static_cast<std::size_t>(n_);
    a_.resize(size * size);
    b_.resize(size);
    c_.resize(size);
    for (int i = 1; i <= n_; ++i) {
        for (int j = 1; j <= n_; ++j) a_[static_cast<std::size_t>((i - 1) * n_ + j - 1)] = ss.A(i, j);
        b_[static_cast<std::size_t>(i - 1)] = ss.B(i, 1);
        c_[static_cast<std::size_t>(i - 1)] = ss.C(1, i);
    }
    d_ = ss.D(1, 1);
    FreeStateSpace(ss);
    // The impulse response is the derivative of the step response, which jumps with a direct term.
    realised_ = !(response == LoopImpulse && d_ != 0.0);
}

// One pass of the integration at the step τ/m.
struct DelayedLoop::Pass {
    enum class Outcome { Completed, Stopped, Retry, Overflow };

    const DelayedLoop& loop;
    long long m;
    double h;
    std::vector<History> ring;
    double ratio = 0.0;  // the error ratio of the step that failed

    Pass(const DelayedLoop& l, long long steps, double end)
        : loop(l), m(steps), h(l.tau_ / static_cast<double>(steps)) {
        long long total = m;
        if (std::isfinite(end)) total = std::min(m, static_cast<long long>(std::ceil(end / h)) + 1);
        ring.resize(static_cast<std::size_t>(total + 1));
    }

    History& At(long long j) {
        return ring[static_cast<std::size_t>(j % static_cast<long long>(ring.size()))];
    }

    // dx := A·x + B·u.
    void Derivative(const double* x, double u, double* dx) const {
        const int n = loop.n_;
        for (int i = 0; i < n; ++i) {
            const double* row = loop.a_.data() + static_cast<std::ptrdiff_t>(i) * n;
            double sum = 0.0;
            for (int j = 0; j < n; ++j) sum += row[j] * x[j];
            dx[i] = sum + loop.b_[static_cast<std::size_t>(i)] * u;
        }
    }
    [[nodiscard]] double Output(const double* x, double u) const {
        double sum = 0.0;
        for (int j = 0; j < loop.n_; ++j) sum += loop.c_[static_cast<std::size_t>(j)] * x[j];
        return sum + loop.d_ * u;
    }

    // y, ẏ and ÿ at a state x with the input u and its first two derivatives.
    void Derivatives(const double* x, double u, double du, double ddu, double& y, double& dy,
                     double& ddy) const {
        double xdot[MaxDegree];
        double xddot[MaxDegree];
        Derivative(x, u, xdot);
        Derivative(xdot, du, xddot);
        y = Output(x, u);
        dy = Output(xdot, du);
        ddy = Output(xddot, ddu);
    }

    Outcome Run(double end, LoopStepObserver& observer) {
        const int n = loop.n_;
        const bool ramp = loop.response_ == LoopRamp;
        double x[MaxDegree] = {};
        double w = 0.0;  // the integral of y, for the ramp response
        double k[Stages][MaxDegree];
        double stageState[MaxDegree];
        double u[Stages];
        double y[Stages];
        for (long long j = 0;; ++j) {
            const double t0 = static_cast<double>(j) * h;
            double t1 = static_cast<double>(j + 1) * h;
            double step = h;
            bool last = false;
            bool partial = false;
            if (std::isfinite(end) && t1 >= end - 1e-9 * h) {
                last = true;
                if (std::fabs(t1 - end) > 1e-9 * h) {
                    partial = true;
                    step = end - t0;
                }
                t1 = end;
            }
            const History* past = j >= m ? &At(j - m) : nullptr;
            // The delayed input of each stage: 1 - y at the same stage one delay back (at the
            // matching point of that step for a shortened last step), 0 before the delay.
            for (int s = 0; s < Stages; ++s) {
                if (past == nullptr) {
                    u[s] = 0.0;
                } else if (!partial) {
                    u[s] = 1.0 - past->stage[s];
                } else {
                    u[s] = 1.0 - QuinticHermite(past->y0, past->d0, past->s0, past->y1, past->d1, past->s1, h,
                                                Nodes[s] * step / h)
                                     .value;
                }
            }
            for (int s = 0; s < Stages; ++s) {
                for (int i = 0; i < n; ++i) {
                    double sum = 0.0;
                    for (int l = 0; l < s; ++l) sum += StageCoefficients[s][l] * k[l][i];
                    stageState[i] = x[i] + step * sum;
                }
                Derivative(stageState, u[s], k[s]);
                y[s] = Output(stageState, u[s]);
            }

            // The error of each state (and of the integral), against its tolerance.
            ratio = 0.0;
            const auto check = [this](double error, double value, double weight) {
                double tolerance = value != 0.0 ? RelativeTolerance * std::fabs(value)
                                                : RelativeTolerance / (std::fabs(weight) + 1e-9);
                if (tolerance < ToleranceFloor) tolerance = ToleranceFloor;
                const double r = error / tolerance;
                if (std::isnan(r) || r > ratio) ratio = r;  // a NaN is kept
            };
            for (int i = 0; i < n; ++i) {
                double sum = 0.0;
                for (int s = 0; s < Stages; ++s) sum += ErrorWeights[s] * k[s][i];
                check(step * std::fabs(sum), x[i], loop.c_[static_cast<std::size_t>(i)]);
            }
            if (ramp) {
                double sum = 0.0;
                for (int s = 0; s < Stages; ++s) sum += ErrorWeights[s] * y[s];
                check(step * std::fabs(sum), w, 1.0);
            }
            if (!(ratio <= 1.0)) {
                for (int i = 0; i < n; ++i) {
                    if (!std::isfinite(x[i])) return Outcome::Overflow;
                }
                return Outcome::Retry;
            }
            for (int i = 0; i < n; ++i) {
                double sum = 0.0;
                for (int s = 0; s < Stages; ++s) sum += SolutionWeights[s] * k[s][i];
                x[i] += step * sum;
            }
            if (ramp) {
                double sum = 0.0;
                for (int s = 0; s < Stages; ++s) sum += SolutionWeights[s] * y[s];
                w += step * sum;
            }

            LoopStepEnd end1;
            end1.t0 = t0;
            end1.t1 = t1;
            if (!partial) {
                History& entry = At(j);
                for (int s = 0; s < Stages; ++s) entry.stage[s] = y[s];
                // Just after t0 the input and its derivatives are those just after t0 - τ.
                const double du0 = past != nullptr ? -past->d0 : 0.0;
                const double ddu0 = past != nullptr ? -past->s0 : 0.0;
                entry.y0 = entry.stage[0];
                {
                    // ẋ just after t0 is the first stage's derivative.
                    double xddot[MaxDegree];
                    Derivative(k[0], du0, xddot);
                    entry.d0 = Output(k[0], du0);
                    entry.s0 = Output(xddot, ddu0);
                }
                // Just before t1, those just before t1 - τ.
                const double u1 = past != nullptr ? 1.0 - past->y1 : 0.0;
                const double du1 = past != nullptr ? -past->d1 : 0.0;
                const double ddu1 = past != nullptr ? -past->s1 : 0.0;
                Derivatives(x, u1, du1, ddu1, entry.y1, entry.d1, entry.s1);
                end1.y0 = entry.y0;
                end1.d0 = entry.d0;
                end1.s0 = entry.s0;
                end1.y1 = entry.y1;
                end1.d1 = entry.d1;
                end1.s1 = entry.s1;
            }
            // The input just after t1: 1 - y just after t1 - τ (0 before the delay).
            double after = 0.0;
            if (!partial) {
                if (j + 1 >= m) after = 1.0 - At(j + 1 - m).y0;
            } else if (past != nullptr) {
                after = 1.0 - QuinticHermite(past->y0, past->d0, past->s0, past->y1, past->d1, past->s1, h,
                                             step / h)
                                  .value;
            }
            if (partial) end1.y1 = Output(x, after);
            if (loop.response_ == LoopImpulse) {
                double xdot[MaxDegree];
                Derivative(x, after, xdot);
                end1.output = Output(xdot, 0.0);
            } else if (ramp) {
                end1.output = w;
            } else {
                end1.output = Output(x, after);
            }
            for (int i = 0; i < n; ++i) {
                if (!std::isfinite(x[i])) return Outcome::Overflow;
            }
            if (!observer.Step(end1)) return Outcome::Stopped;
            if (last) return Outcome::Completed;
        }
    }
};

LoopRun DelayedLoop::Run(double end, double largest, double smallest, LoopStepObserver& observer) const {
    if (!realised_) return LoopRun::StepTooSmall;
    const double first = std::min(largest, tau_);
    if (!(first > 0.0) || !(end > 0.0)) return LoopRun::StepTooSmall;
    if (std::isfinite(end) && end <= tau_) {
        // Nothing reaches the output before the delay.
        const double count = std::ceil(end / first - 1e-9);
        observer.Restart();
        for (double j = 0; j < count; ++j) {
            LoopStepEnd step;
            step.t0 = end * (j / count);
            step.t1 = j + 1 == count ? end : end * ((j + 1) / count);
            if (!observer.Step(step)) return LoopRun::Stopped;
        }
        return LoopRun::Completed;
    }
    double steps = std::max(1.0, std::ceil(tau_ / first - 1e-9));
    std::fexcept_t flags;
    std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
    for (;;) {
        if (steps > static_cast<double>(MaxHistorySteps) || tau_ / steps < smallest)
            return LoopRun::StepTooSmall;
        observer.Restart();
        Pass pass(*this, static_cast<long long>(steps), end);
        switch (pass.Run(end, observer)) {
            case Pass::Outcome::Completed: return LoopRun::Completed;
            case Pass::Outcome::Stopped: return LoopRun::Stopped;
            case Pass::Outcome::Overflow: return LoopRun::Overflow;
            case Pass::Outcome::Retry: break;
        }
        std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
        double factor = LeastFactor;
        if (std::isfinite(pass.ratio) && pass.ratio > 0.0) {
            factor = std::clamp(Safety * std::pow(pass.ratio, -StepExponent), LeastFactor, MostFactor);
        }
        steps = std::ceil(steps / factor);
    }
}

namespace {

// The steps of the figures' integration, kept until the response has settled.
class SettlingRecorder final : public LoopStepObserver {
public:
    // Settled once within SettledFraction of the final value for `window` s and for the last
    // quarter of the time integrated.
    SettlingRecorder(double finalValue, double window) : final_(finalValue), window_(window) {}

    void Restart() override {
        steps.clear();
        lastOutside_ = 0.0;
    }
    bool Step(const LoopStepEnd& step) override {
        steps.push_back(step);
        const double band = SettledFraction * std::fabs(final_);
        if (std::fabs(step.y0 - final_) > band || std::fabs(step.y1 - final_) > band) lastOutside_ = step.t1;
        if (step.t1 - lastOutside_ >= std::max(window_, 0.25 * step.t1)) {
            settled = true;
            return false;
        }
        return steps.size() < MaxFigureSteps;
    }

    std::vector<LoopStepEnd> steps;
    bool settled = false;

private:
    double final_;
    double window_;
    double lastOutside_ = 0.0;
};

// The normalised response (settling on 1) inside each step.
class Pieces {
public:
    Pieces(const std::vector<LoopStepEnd>& steps, double finalValue)
        : steps_(steps), scale_(1.0 / finalValue) {}

    [[nodiscard]] std::size_t Count() const { return steps_.size(); }
    [[nodiscard]] double T0(std::size_t k) const { return steps_[k].t0; }
    [[nodiscard]] double T1(std::size_t k) const { return steps_[k].t1; }
    [[nodiscard]] double Y0(std::size_t k) const { return steps_[k].y0 * scale_; }
    [[nodiscard]] double Y1(std::size_t k) const { return steps_[k].y1 * scale_; }
    [[nodiscard]] double D0(std::size_t k) const { return steps_[k].d0 * scale_; }
    [[nodiscard]] double D1(std::size_t k) const { return steps_[k].d1 * scale_; }
    [[nodiscard]] HermiteValue At(std::size_t k, double theta) const {
        const LoopStepEnd& s = steps_[k];
        HermiteValue v = QuinticHermite(s.y0, s.d0, s.s0, s.y1, s.d1, s.s1, s.t1 - s.t0, theta);
        v.value *= scale_;
        v.slope *= scale_;
        return v;
    }
    [[nodiscard]] double Time(std::size_t k, double theta) const { return T0(k) + theta * (T1(k) - T0(k)); }

    // θ in (a, b) where the response crosses `level`, from the values at a and b.
    [[nodiscard]] double Crossing(std::size_t k, double level, double a, double b, double fa,
                                  double fb) const {
        return BrentRoot([&](double theta) { return At(k, theta).value - level; }, a, b, fa - level,
                         fb - level, TimeTolerance);
    }

    // The extremum inside step k, where the slope changes sign: θ and the value; a maximum
    // when the slope goes from positive to negative, a minimum the other way.
    [[nodiscard]] std::optional<std::pair<double, double>> Extremum(std::size_t k, bool maximum) const {
        const double h = T1(k) - T0(k);
        const double a = h * D0(k);
        const double b = h * D1(k);
        if (maximum ? !(a > 0.0 && b < 0.0) : !(a < 0.0 && b > 0.0)) return std::nullopt;
        const double theta =
            BrentRoot([&](double x) { return At(k, x).slope; }, 0.0, 1.0, a, b, TimeTolerance);
        return std::pair{theta, At(k, theta).value};
    }

private:
    const std::vector<LoopStepEnd>& steps_;
    double scale_;
};

std::optional<double> FirstReaching(const Pieces& p, double level) {
    for (std::size_t k = 0; k < p.Count(); ++k) {
        if (p.Y0(k) >= level) return p.T0(k);
        if (p.Y1(k) >= level) return p.Time(k, p.Crossing(k, level, 0.0, 1.0, p.Y0(k), p.Y1(k)));
        if (const auto top = p.Extremum(k, true); top && top->second >= level) {
            return p.Time(k, p.Crossing(k, level, 0.0, top->first, p.Y0(k), top->second));
        }
    }
    return std::nullopt;
}

// The last exit from the band |y - 1| <= band, sought backwards from the horizon; absent when the
// response is still outside it there.
std::optional<double> LastExit(const Pieces& p, double band) {
    const auto outside = [band](double y) { return std::fabs(y - 1.0) > band; };
    const auto edge = [band](double y) { return y > 1.0 ? 1.0 + band : 1.0 - band; };
    const std::size_t n = p.Count();
    if (outside(p.Y1(n - 1))) return std::nullopt;
    for (std::size_t k = n; k-- > 0;) {
        if (outside(p.Y1(k))) return p.T1(k);  // a jump into the band at the end of the step
        for (const bool maximum : {true, false}) {
            const auto e = p.Extremum(k, maximum);
            if (e && outside(e->second)) {
                return p.Time(k, p.Crossing(k, edge(e->second), e->first, 1.0, e->second, p.Y1(k)));
            }
        }
        if (outside(p.Y0(k))) return p.Time(k, p.Crossing(k, edge(p.Y0(k)), 0.0, 1.0, p.Y0(k), p.Y1(k)));
    }
    return p.T0(0);
}

}  // namespace

StepFigures DelayedClosedLoopStepFigures(const Transfer& loop) {
    StepFigures step;
    const DelayedLoop delayed(loop, LoopStep);
    if (!delayed.Realised()) {
        step.note = "impossible, transfert impropre : la sortie contient des impulsions de Dirac";
        return step;
    }
    const Polynomial num = TrimmedPolynomial(loop.numerator);
    const Polynomial den = TrimmedPolynomial(loop.denominator);
    const double n0 = Horner(num, 0.0);
    const double finalValue = n0 / (Horner(den, 0.0) + n0);
    if (!std::isfinite(finalValue)) {
        step.note = "sans valeur finale";
        return step;
    }
    step.finalValue = finalValue;
    if (finalValue == 0.0) return step;

    // The response has settled once it stays at its final value for a few delays (and a quarter
    // of the time integrated, so that no slow mode is cut short).
    const double tau = delayed.Delay();
    const double window = 4.0 * tau;
    SettlingRecorder recorder(finalValue, window);
    const LoopRun run = delayed.Run(Infinity, tau, SmallestStepFraction * tau, recorder);
    if (run == LoopRun::StepTooSmall || run == LoopRun::Overflow || recorder.steps.size() < 2) {
        step.finalValue.reset();
        step.note =
            "non calcul\xE9"
            "e (constantes de temps trop \xE9"
            "cart\xE9"
            "es)";
        return step;
    }
    const Pieces p(recorder.steps, finalValue);
    step.horizon = p.T1(p.Count() - 1);
    step.riseStartTime = FirstReaching(p, 0.1);
    step.riseEndTime = FirstReaching(p, 0.9);
    if (step.riseStartTime && step.riseEndTime) step.riseTime = *step.riseEndTime - *step.riseStartTime;

    double peak = -Infinity;
    double peakTime = 0.0;
    const auto consider = [&](double value, double time) {
        if (value > peak) {
            peak = value;
            peakTime = time;
        }
    };
    for (std::size_t k = 0; k < p.Count(); ++k) {
        consider(p.Y0(k), p.T0(k));
        if (const auto top = p.Extremum(k, true)) consider(top->second, p.Time(k, top->first));
        consider(p.Y1(k), p.T1(k));
    }
    if (peak > 1.0 + PeakThreshold) {
        step.peakTime = peakTime;
        step.peakValue = peak * finalValue;
        step.overshootPercent = (peak - 1.0) * 100.0;
    } else {
        step.overshootPercent = 0.0;
    }
    step.settlingTime2 = LastExit(p, 0.02);
    step.settlingTime5 = LastExit(p, 0.05);
    return step;
}

LoopAnalysis AnalyseDelayedClosedLoop(const Transfer& loop) {
    LoopAnalysis a = AnalyseLoop(loop, ContinuousKind, 1.0);
    a.closedLoopFormula = true;
    a.step = StepFigures{};
    const std::optional<Stability>& closed = a.closedLoop.stability;
    if (!closed) {
        a.step.note =
            "non calcul\xE9"
            "e (stabilit\xE9 de la boucle ferm\xE9"
            "e ind\xE9termin\xE9"
            "e)";
    } else if (*closed == Stability::Unstable) {
        a.step.note =
            "divergente (boucle ferm\xE9"
            "e instable)";
    } else if (*closed == Stability::Limit) {
        a.step.note =
            "sans valeur finale (boucle ferm\xE9"
            "e \xE0 la limite de stabilit\xE9)";
    } else {
        a.step = DelayedClosedLoopStepFigures(loop);
        if (a.step.finalValue && *a.step.finalValue == 0.0 && a.step.note.empty()) {
            a.step.note =
                "Valeur finale nulle : ni temps de mont\xE9"
                "e ni d\xE9passement";
        }
    }
    return a;
}

}  // namespace qor
