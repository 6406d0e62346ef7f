// algebra/StepResponse.cpp — exact step responses and their figures.
#include "algebra/StepResponse.h"

#include <Eigen/Dense>
#include <unsupported/Eigen/MatrixFunctions>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "algebra/Balance.h"
#include "algebra/Bracketing.h"

namespace qor {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
// The response has a peak when it exceeds its final value by this fraction.
constexpr double PeakThreshold = 1e-9;
// Grid step: this fraction of the time scale 1/|p| of the fastest pole still alive (a dozen
// samples per period of an oscillation).
constexpr double StepFraction = 0.5;
// A pole is dead, and the horizon ends, once e^(Re p·t) is below e^-28 (4 more per extra
// multiplicity).
constexpr double DecayExponent = 28.0;
constexpr double MultiplicityExponent = 4.0;
// The most products of the realisation's size squared the grid may take, and the most samples.
constexpr double MaxWork = 4e7;
constexpr std::size_t MaxSamples = 200000;
constexpr std::size_t CheckpointSpacing = 64;
// The exponential of h·M is taken as exact only while |h·M| stays below this: further, the
// time scales of the poles are too far apart for the working precision.
constexpr double MaxStepNorm = 1e10;
// Times are refined to this relative precision.
constexpr double TimeTolerance = 1e-13;
constexpr int DiscreteHorizonExponent = 20;
constexpr int MaxDiscreteSamples = 200000;

// x/y·2^e without overflow in between.
double ScaledRatio(double x, double y, int e) {
    if (x == 0.0) return 0.0;
    int ex = 0;
    int ey = 0;
    const double mx = std::frexp(x, &ex);
    const double my = std::frexp(y, &ey);
    return std::ldexp(mx / my, ex - ey + e);
}

// The extremum of the cubic Hermite interpolant of (y0, v0) and (y1, v1) over a step h, strictly
// inside the step: the largest value (maximum) or the least. Absent when there is none inside.
std::optional<double> HermiteExtremum(double y0, double v0, double y1, double v1, double h, bool maximum) {
    const double a = 6.0 * y0 + 3.0 * h * v0 - 6.0 * y1 + 3.0 * h * v1;
    const double b = -6.0 * y0 - 4.0 * h * v0 + 6.0 * y1 - 2.0 * h * v1;
    const double c = h * v0;
    double roots[2];
    int count = 0;
    if (std::fabs(a) <= 1e-14 * (std::fabs(b) + std::fabs(c))) {
        if (b != 0.0) roots[count++] = -c / b;
    } else {
        const double disc = b * b - 4.0 * a * c;
        if (disc >= 0.0) {
            const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
            if (q != 0.0) roots[count++] = c / q;
            roots[count++] = q / a;
        }
    }
    std::optional<double> best;
    for (int i = 0; i < count; ++i) {
        const double s = roots[i];
        if (!(s > 0.0 && s < 1.0)) continue;
        const double s2 = s * s;
        const double s3 = s2 * s;
        const double value = (2 * s3 - 3 * s2 + 1) * y0 + (s3 - 2 * s2 + s) * h * v0 +
                             (-2 * s3 + 3 * s2) * y1 + (s3 - s2) * h * v1;
        if (!best || (maximum ? value > *best : value < *best)) best = value;
    }
    return best;
}

// The exact response of the balanced augmented realisation z' = M·z, z = [x; 1], normalised by
// the final value, in the scaled time u.
class ExactStep {
public:
    ExactStep(Eigen::MatrixXd m, Eigen::RowVectorXd output, Eigen::VectorXd start)
        : m_(std::move(m)), output_(std::move(output)), slope_(output_ * m_), start_(std::move(start)) {}

    // Samples from u = 0 over the segments (end, step) in turn; false when an exponential is not
    // finite or the work budget ends first (the samples then stop there).
    bool Sample(const std::vector<std::pair<double, double>>& segments, std::size_t maxSamples) {
        Eigen::VectorXd z = start_;
        Record(0.0, z, 0);
        double u = 0.0;
        for (std::size_t s = 0; s < segments.size(); ++s) {
            const auto [end, step] = segments[s];
            if (!(end > u)) continue;
            const double count = std::ceil((end - u) / step);
            const double h = (end - u) / count;
            if (!(h * NormOfM() <= MaxStepNorm)) return false;
            exponentials_.push_back((h * m_).exp());
            const Eigen::MatrixXd& e = exponentials_.back();
            if (!e.allFinite()) return false;
            const std::size_t segment = exponentials_.size() - 1;
            checkpoints_.push_back({u_.size() - 1, z});
            for (double k = 1; k <= count; ++k) {
                if (u_.size() >= maxSamples) return true;
                z = e * z;
                z(z.size() - 1) = 1.0;
                const double t = k == count ? end : u + k * h;
                Record(t, z, segment);
                if ((u_.size() - 1) % CheckpointSpacing == 0) checkpoints_.push_back({u_.size() - 1, z});
            }
            u = end;
        }
        return true;
    }

    [[nodiscard]] std::size_t Count() const { return u_.size(); }
    [[nodiscard]] double T(std::size_t k) const { return u_[k]; }
    [[nodiscard]] double Y(std::size_t k) const { return y_[k]; }
    [[nodiscard]] double V(std::size_t k) const { return v_[k]; }

    [[nodiscard]] double ValueAt(double u) { return output_.dot(StateAt(u)); }
    [[nodiscard]] double SlopeAt(double u) { return slope_.dot(StateAt(u)); }

private:
    double NormOfM() const { return m_.cwiseAbs().colwise().sum().maxCoeff(); }

    void Record(double u, const Eigen::VectorXd& z, std::size_t segment) {
        u_.push_back(u);
        y_.push_back(output_.dot(z));
        v_.push_back(slope_.dot(z));
        segment_.push_back(segment);
    }

    // The state at sample k, advanced from the checkpoint before it.
    const Eigen::VectorXd& SampleState(std::size_t k) {
        if (cachedSample_ == k) return cachedState_;
        // Checkpoints are in increasing sample order, one at least at each segment's start.
        const auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), k,
                                            [](std::size_t value, const auto& c) { return value < c.first; });
        const auto& checkpoint = *(after - 1);
        cachedState_ = checkpoint.second;
        for (std::size_t j = checkpoint.first; j < k; ++j) {
            cachedState_ = exponentials_[segment_[j + 1]] * cachedState_;
            cachedState_(cachedState_.size() - 1) = 1.0;
        }
        cachedSample_ = k;
        return cachedState_;
    }

    Eigen::VectorXd StateAt(double u) {
        const std::size_t k = static_cast<std::size_t>(
            std::max<std::ptrdiff_t>(0, std::upper_bound(u_.begin(), u_.end(), u) - u_.begin() - 1));
        const Eigen::VectorXd& z = SampleState(k);
        const double delta = u - u_[k];
        if (delta == 0.0) return z;
        Eigen::VectorXd out = (delta * m_).exp() * z;
        out(out.size() - 1) = 1.0;
        return out;
    }

    Eigen::MatrixXd m_;
    Eigen::RowVectorXd output_;
    Eigen::RowVectorXd slope_;
    Eigen::VectorXd start_;
    std::vector<Eigen::MatrixXd> exponentials_;
    std::vector<std::pair<std::size_t, Eigen::VectorXd>> checkpoints_;
    std::vector<double> u_;
    std::vector<double> y_;
    std::vector<double> v_;
    std::vector<std::size_t> segment_;
    std::size_t cachedSample_ = static_cast<std::size_t>(-1);
    Eigen::VectorXd cachedState_;
};

// The figures of a response normalised to settle on 1, from its samples and its exact values.
// Times are in the response's own (scaled) time.
struct RawFigures {
    std::optional<double> t10, t90, peakTime, peakValue, settle2, settle5;
};

RawFigures Figures(ExactStep& s) {
    RawFigures out;
    const std::size_t n = s.Count();
    double amplitude = 1.0;
    for (std::size_t k = 0; k < n; ++k) amplitude = std::max(amplitude, std::fabs(s.Y(k) - 1.0) + 1.0);
    // A Hermite estimate of an extremum is this close to the truth for the grid's step.
    const double margin = 1e-3 * amplitude;
    const auto valueRoot = [&](double level, double a, double b, double ya, double yb) {
        return BrentRoot([&](double u) { return s.ValueAt(u) - level; }, a, b, ya - level, yb - level,
                         TimeTolerance);
    };
    // The exact extremum inside step k (its slope changing sign there): time and value.
    const auto extremum = [&](std::size_t k) {
        const double time = BrentRoot([&](double u) { return s.SlopeAt(u); }, s.T(k), s.T(k + 1), s.V(k),
                                      s.V(k + 1), TimeTolerance);
        return std::pair{time, s.ValueAt(time)};
    };
    const auto estimate = [&](std::size_t k, bool maximum) {
        return HermiteExtremum(s.Y(k), s.V(k), s.Y(k + 1), s.V(k + 1), s.T(k + 1) - s.T(k), maximum);
    };
    const auto turnsDown = [&](std::size_t k) { return s.V(k) > 0.0 && s.V(k + 1) <= 0.0; };
    const auto turnsUp = [&](std::size_t k) { return s.V(k) < 0.0 && s.V(k + 1) >= 0.0; };

    const auto firstReaching = [&](double level) -> std::optional<double> {
        if (s.Y(0) >= level) return s.T(0);
        for (std::size_t k = 0; k + 1 < n; ++k) {
            if (s.Y(k + 1) >= level) return valueRoot(level, s.T(k), s.T(k + 1), s.Y(k), s.Y(k + 1));
            if (!turnsDown(k)) continue;
            const std::optional<double> top = estimate(k, true);
            if (!top || *top < level - margin) continue;
            const auto [time, value] = extremum(k);
            if (value >= level) return valueRoot(level, s.T(k), time, s.Y(k), value);
        }
        return std::nullopt;
    };
    out.t10 = firstReaching(0.1);
    out.t90 = firstReaching(0.9);

    // The peak: every maximum whose estimate comes near the best one is refined.
    double best = -Infinity;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (turnsDown(k)) best = std::max(best, estimate(k, true).value_or(std::max(s.Y(k), s.Y(k + 1))));
    }
    if (best > 1.0 - margin) {
        double peak = -Infinity;
        double peakTime = 0.0;
        for (std::size_t k = 0; k + 1 < n; ++k) {
            if (!turnsDown(k)) continue;
            if (estimate(k, true).value_or(std::max(s.Y(k), s.Y(k + 1))) < best - margin) continue;
            const auto [time, value] = extremum(k);
            if (value > peak) {
                peak = value;
                peakTime = time;
            }
        }
        if (peak > 1.0 + PeakThreshold) {
            out.peakTime = peakTime;
            out.peakValue = peak;
        }
    }

    // The last exit from each band, sought backwards from the horizon.
    const auto settling = [&](double band) -> std::optional<double> {
        const auto outside = [&](double y) { return std::fabs(y - 1.0) > band; };
        if (outside(s.Y(n - 1))) return std::nullopt;
        for (std::size_t k = n - 1; k-- > 0;) {
            if (outside(s.Y(k))) {
                const double level = s.Y(k) > 1.0 ? 1.0 + band : 1.0 - band;
                return valueRoot(level, s.T(k), s.T(k + 1), s.Y(k), s.Y(k + 1));
            }
            const bool down = turnsDown(k);
            if (!down && !turnsUp(k)) continue;
            const std::optional<double> top = estimate(k, down);
            if (!top || std::fabs(*top - 1.0) < band - margin) continue;
            const auto [time, value] = extremum(k);
            if (outside(value)) {
                const double level = value > 1.0 ? 1.0 + band : 1.0 - band;
                return valueRoot(level, time, s.T(k + 1), value, s.Y(k + 1));
            }
        }
        return s.T(0);
    };
    out.settle2 = settling(0.02);
    out.settle5 = settling(0.05);
    return out;
}

void Fill(const RawFigures& raw, double finalValue, double toSeconds, double delay, StepFigures& step) {
    const auto at = [&](const std::optional<double>& u) -> std::optional<double> {
        if (!u) return std::nullopt;
        return *u * toSeconds + delay;
    };
    step.riseStartTime = at(raw.t10);
    step.riseEndTime = at(raw.t90);
    if (raw.t10 && raw.t90) step.riseTime = (*raw.t90 - *raw.t10) * toSeconds;
    if (raw.peakValue) {
        step.peakTime = at(raw.peakTime);
        step.peakValue = *raw.peakValue * finalValue;
        step.overshootPercent = (*raw.peakValue - 1.0) * 100.0;
    } else {
        step.overshootPercent = 0.0;
    }
    step.settlingTime2 = at(raw.settle2);
    step.settlingTime5 = at(raw.settle5);
}

}  // namespace

StepFigures ContinuousStepFigures(const Polynomial& num, const Polynomial& den, double delay,
                                  const std::vector<AnalysedRoot>& poles) {
    StepFigures step;
    const int n = den.degree;
    const double finalValue = num.coeff[0] / den.coeff[0];
    step.finalValue = finalValue;
    if (finalValue == 0.0) return step;
    if (n == 0) {
        step.riseStartTime = step.riseEndTime = delay;
        step.riseTime = 0.0;
        step.overshootPercent = 0.0;
        step.settlingTime2 = step.settlingTime5 = delay;
        step.horizon = delay;
        return step;
    }

    // The variable p = 2^k·q, so that the poles in q have magnitudes about 1; the time of the
    // response in q is u = 2^k·t.
    const int k = VariableScaleExponent(den.coeff.data(), n);
    const double lead = den.coeff[static_cast<std::size_t>(n)];
    const auto monic = [&](const Polynomial& p, int i) {
        return i <= p.degree ? ScaledRatio(p.coeff[static_cast<std::size_t>(i)], lead, k * (i - n)) : 0.0;
    };
    // Controllable canonical realisation of the monic transfer, x_0 the highest derivative, and
    // the augmented M = [A B; 0 0] acting on z = [x; 1].
    const double direct = monic(num, n);
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(n + 1, n + 1);
    Eigen::RowVectorXd output(n + 1);
    for (int j = 0; j < n; ++j) {
        m(0, j) = -monic(den, n - 1 - j);
        if (j > 0) m(j, j - 1) = 1.0;
        output(j) = monic(num, n - 1 - j) - direct * monic(den, n - 1 - j);
    }
    m(0, n) = 1.0;
    output(n) = direct;
    if (!m.allFinite() || !output.allFinite()) {
        step.finalValue.reset();
        step.note =
            "non calcul\xE9"
            "e (coefficients hors de port\xE9"
            "e)";
        return step;
    }
    double scales[MaxDegree + 2];
    BalanceInPlace([&m](int i, int j) -> double& { return m(i, j); }, n + 1, scales);
    for (int j = 0; j <= n; ++j) output(j) *= scales[j];
    output /= finalValue;
    Eigen::VectorXd start = Eigen::VectorXd::Zero(n + 1);
    start(n) = 1.0;

    // Segments of the grid: up to the death of each pole in turn, the step of the fastest pole
    // still alive.
    struct Mode {
        double end;
        double step;
    };
    std::vector<Mode> modes;
    for (const AnalysedRoot& p : poles) {
        const Root q{std::ldexp(p.value.real(), -k), std::ldexp(p.value.imag(), -k)};
        const double decay = -q.real();
        modes.push_back(Mode{(DecayExponent + MultiplicityExponent * (p.multiplicity - 1)) / decay,
                             StepFraction / std::abs(q)});
    }
    std::sort(modes.begin(), modes.end(), [](const Mode& a, const Mode& b) { return a.end < b.end; });
    std::vector<std::pair<double, double>> segments;
    double from = 0.0;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        if (!(modes[i].end > from)) continue;
        double h = Infinity;
        for (std::size_t j = i; j < modes.size(); ++j) h = std::min(h, modes[j].step);
        segments.emplace_back(modes[i].end, h);
        from = modes[i].end;
    }
    const double size = static_cast<double>(n + 1);
    const auto maxSamples = static_cast<std::size_t>(
        std::clamp(MaxWork / (size * size), 2000.0, static_cast<double>(MaxSamples)));
    ExactStep exact(std::move(m), std::move(output), std::move(start));
    if (segments.empty() || !exact.Sample(segments, maxSamples) || exact.Count() < 2) {
        step.finalValue.reset();
        step.note =
            "non calcul\xE9"
            "e (constantes de temps trop \xE9"
            "cart\xE9"
            "es)";
        return step;
    }
    const double toSeconds = std::ldexp(1.0, -k);
    step.horizon = exact.T(exact.Count() - 1) * toSeconds + delay;
    Fill(Figures(exact), finalValue, toSeconds, delay, step);
    return step;
}

StepFigures DiscreteStepFigures(const Polynomial& num, const Polynomial& den, double period,
                                const std::vector<AnalysedRoot>& poles) {
    StepFigures step;
    const auto sum = [](const Polynomial& p) {
        double s = 0.0;
        for (int i = 0; i <= p.degree; ++i) s += p.coeff[static_cast<std::size_t>(i)];
        return s;
    };
    const double finalValue = sum(num) / sum(den);
    step.finalValue = finalValue;
    if (finalValue == 0.0) return step;

    double radius = 0.0;
    int multiplicity = 1;
    for (const AnalysedRoot& p : poles) {
        radius = std::max(radius, std::abs(p.value));
        multiplicity = std::max(multiplicity, p.multiplicity);
    }
    const int least = num.degree + den.degree + 2;
    int samples = least;
    if (radius > 0.0) {
        const double needed = std::ceil(
            (DiscreteHorizonExponent + MultiplicityExponent * (multiplicity - 1)) / -std::log(radius));
        samples = static_cast<int>(
            std::clamp(needed, static_cast<double>(least), static_cast<double>(MaxDiscreteSamples)));
    }
    // D[0]·y(k) = Σ N[i]·u(k-i) - Σ_{i>=1} D[i]·y(k-i), u = 1 from k = 0.
    std::vector<double> y;
    std::vector<double> u;
    for (int k = 0; k <= samples; ++k) {
        double s = 0.0;
        for (int i = 0; i <= num.degree && i <= k; ++i) s += num.coeff[static_cast<std::size_t>(i)];
        for (int i = 1; i <= den.degree && i <= k; ++i) {
            s -= den.coeff[static_cast<std::size_t>(i)] * y[static_cast<std::size_t>(k - i)];
        }
        y.push_back(s / den.coeff[0]);
        u.push_back(y.back() / finalValue);
    }
    const std::size_t n = u.size();
    step.horizon = static_cast<double>(n - 1) * period;
    const auto time = [&](std::size_t k) { return static_cast<double>(k) * period; };
    const auto firstReaching = [&](double level) -> std::optional<double> {
        for (std::size_t k = 0; k < n; ++k) {
            if (u[k] >= level) return time(k);
        }
        return std::nullopt;
    };
    step.riseStartTime = firstReaching(0.1);
    step.riseEndTime = firstReaching(0.9);
    if (step.riseStartTime && step.riseEndTime) step.riseTime = *step.riseEndTime - *step.riseStartTime;
    std::size_t top = 0;
    for (std::size_t k = 1; k < n; ++k) {
        if (u[k] > u[top]) top = k;
    }
    if (u[top] > 1.0 + PeakThreshold) {
        step.peakTime = time(top);
        step.peakValue = y[top];
        step.overshootPercent = (u[top] - 1.0) * 100.0;
    } else {
        step.overshootPercent = 0.0;
    }
    const auto settling = [&](double band) -> std::optional<double> {
        for (std::size_t k = n; k-- > 0;) {
            if (std::fabs(u[k] - 1.0) <= band) continue;
            if (k + 1 == n) return std::nullopt;
            return time(k + 1);
        }
        return time(0);
    };
    step.settlingTime2 = settling(0.02);
    step.settlingTime5 = settling(0.05);
    return step;
}

}  // namespace qor
