// tests/support/DelayedLoopReference.h — the step response of the unity feedback loop of
// K/(p + a)·e^(-τp), in closed form piece by piece, and step figures found on any response by
// scanning and bisection: the references the closed-loop tests compare with.
#pragma once

#include <cmath>
#include <functional>
#include <optional>

namespace qor::test {

// The method of steps on y' = -a·y + K·(1 - y(t - τ)), y = 0 until τ, is the alternating series
// T = L - L² + L³ - ..., each L^k = (K/(p + a))^k·e^(-kτp): the step response of L^k is
// (K/a)^k·P(k, a(t - kτ)) from t = kτ on, P(k, x) = 1 - e^(-x)·Σ_{i<k} x^i/i!, whose slope is
// a·x^(k-1)·e^(-x)/(k-1)! and whose integral over t is (x·P(k, x) - k·P(k+1, x))/a. Finite at each
// t (the slope just after a multiple of τ); long double keeps the cancellation of the terms (up
// to (K/a)^k) harmless while they stay small.
struct LoopResponses {
    double step = 0.0;
    double impulse = 0.0;  // the slope of the step response
    double ramp = 0.0;     // its integral from 0
};

inline LoopResponses FirstOrderLoop(double gain, double pole, double delay, double t) {
    long double step = 0.0L;
    long double impulse = 0.0L;
    long double ramp = 0.0L;
    const long double ratio = static_cast<long double>(gain) / pole;
    long double power = 1.0L;
    for (int k = 1; k * delay <= t; ++k) {
        power *= ratio;
        const long double x = pole * (t - k * delay);
        // Σ_{i<k} x^i/i! and the next term x^k/k!; the density x^(k-1)/(k-1)!.
        long double term = 1.0L;
        long double sum = 0.0L;
        long double density = 1.0L;
        for (int i = 0; i < k; ++i) {
            sum += term;
            density = term;
            term *= x / (i + 1);
        }
        const long double e = std::exp(-x);
        const long double p = 1.0L - e * sum;
        const long double next = 1.0L - e * (sum + term);
        const long double sign = k % 2 == 1 ? 1.0L : -1.0L;
        step += sign * power * p;
        impulse += sign * power * pole * density * e;
        ramp += sign * power * (x * p - k * next) / pole;
    }
    return {static_cast<double>(step), static_cast<double>(impulse), static_cast<double>(ramp)};
}

inline double FirstOrderLoopStep(double gain, double pole, double delay, double t) {
    return FirstOrderLoop(gain, pole, delay, t).step;
}

// Step figures of a response y(t) settling on `finalValue`, from samples `dt` apart up to
// `horizon`, each crossing bisected and the peak refined by golden-section search on y itself.
struct ReferenceFigures {
    std::optional<double> riseStart, riseEnd, peakTime, peakValue, settle2, settle5;
};

inline ReferenceFigures FiguresOf(const std::function<double(double)>& y, double finalValue, double horizon,
                                  double dt) {
    const auto u = [&](double t) { return y(t) / finalValue; };
    const auto bisect = [&](double a, double b, const std::function<double(double)>& f) {
        const bool rising = f(b) > 0.0;
        for (int i = 0; i < 200 && b - a > 1e-15 * b; ++i) {
            const double m = 0.5 * (a + b);
            ((f(m) > 0.0) == rising ? b : a) = m;
        }
        return 0.5 * (a + b);
    };
    ReferenceFigures r;
    const int n = static_cast<int>(std::ceil(horizon / dt));
    double best = -1e300;
    double bestT = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t0 = i * dt;
        const double t1 = (i + 1) * dt;
        for (const double level : {0.1, 0.9}) {
            std::optional<double>& slot = level == 0.1 ? r.riseStart : r.riseEnd;
            if (!slot && u(t0) < level && u(t1) >= level) {
                slot = bisect(t0, t1, [&](double t) { return u(t) - level; });
            }
        }
        if (u(t1) > best) {
            best = u(t1);
            bestT = t1;
        }
    }
    // Golden-section search for the maximum in the two samples around the best one.
    double a = bestT - dt;
    double b = bestT + dt;
    for (int i = 0; i < 200 && b - a > 1e-14; ++i) {
        const double m1 = b - 0.618033988749895 * (b - a);
        const double m2 = a + 0.618033988749895 * (b - a);
        (u(m1) < u(m2) ? a : b) = u(m1) < u(m2) ? m1 : m2;
    }
    if (best > 1.0 + 1e-9) {
        r.peakTime = 0.5 * (a + b);
        r.peakValue = y(*r.peakTime);
    }
    for (const double band : {0.02, 0.05}) {
        std::optional<double>& slot = band == 0.02 ? r.settle2 : r.settle5;
        for (int i = n - 1; i >= 0 && !slot; --i) {
            const double t0 = i * dt;
            const double t1 = (i + 1) * dt;
            if (std::fabs(u(t0) - 1.0) > band && std::fabs(u(t1) - 1.0) <= band) {
                const double level = u(t0) > 1.0 ? 1.0 + band : 1.0 - band;
                slot = bisect(t0, t1, [&](double t) { return u(t) - level; });
            }
        }
    }
    return r;
}

}  // namespace qor::test
