// The closed loop of a delayed loop in the time domain, against the method of steps worked out
// independently: closed forms piece by piece, or a fixed-step integration of the loop's
// delay-differential equation.
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "algebra/DelayedLoop.h"
#include "tests/support/DelayedLoopReference.h"
#include "tests/support/Polynomials.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::Tf;

// The integrator holds 5e-7 per state and step; over a few hundred steps that leaves this.
constexpr double ResponseTol = 2e-6;
// Figures are refined on the interpolant, which follows the integration.
constexpr double FigureTol = 2e-6;

struct Recorder final : LoopStepObserver {
    std::vector<LoopStepEnd> steps;
    int passes = 0;
    void Restart() override {
        steps.clear();
        ++passes;
    }
    bool Step(const LoopStepEnd& step) override {
        steps.push_back(step);
        return true;
    }
};

// The loop's response as the time panel asks for it: up to `end`, steps at most end/25.
Recorder Simulate(const Transfer& loop, std::int16_t response, double end) {
    const DelayedLoop delayed(loop, response);
    EXPECT_TRUE(delayed.Realised());
    Recorder r;
    EXPECT_EQ(delayed.Run(end, end / 25, end / 2e7, r), LoopRun::Completed);
    return r;
}

// y'' + y' = u(t - τ), u = 1 - y: the loop 1/(p(p + 1))·e^(-τp) closed, by the classical
// fourth-order Runge-Kutta scheme with 2000 steps per delay, each stage's delayed input taken
// at the same stage 2000 steps back (the method of steps as one system of equations).
std::vector<double> SecondOrderReference(double tau, double end, double& h) {
    const int perDelay = 2000;
    h = tau / perDelay;
    const int n = static_cast<int>(std::lround(end / h));
    std::vector<double> y(static_cast<std::size_t>(n) + 1, 0.0);
    std::vector<std::array<double, 4>> stageOutputs(static_cast<std::size_t>(n));
    double x1 = 0.0;
    double x2 = 0.0;
    for (int j = 0; j < n; ++j) {
        double u[4] = {};
        if (j >= perDelay) {
            for (int s = 0; s < 4; ++s) u[s] = 1.0 - stageOutputs[static_cast<std::size_t>(j - perDelay)][s];
        }
        const double c[4] = {0.0, 0.5, 0.5, 1.0};
        double k1[4], k2[4], s1 = x1, s2 = x2;
        for (int s = 0; s < 4; ++s) {
            if (s > 0) {
                s1 = x1 + c[s] * h * k1[s - 1];
                s2 = x2 + c[s] * h * k2[s - 1];
            }
            stageOutputs[static_cast<std::size_t>(j)][static_cast<std::size_t>(s)] = s1;
            k1[s] = s2;
            k2[s] = -s2 + u[s];
        }
        x1 += h / 6 * (k1[0] + 2 * k1[1] + 2 * k1[2] + k1[3]);
        x2 += h / 6 * (k2[0] + 2 * k2[1] + 2 * k2[2] + k2[3]);
        y[static_cast<std::size_t>(j) + 1] = x1;
    }
    return y;
}

class DelayedLoopTest : public test::QorTest {};

TEST_F(DelayedLoopTest, StepResponseFollowsTheMethodOfSteps) {
    // K·e^(-τp): the closed loop's step is Σ (-1)^(k+1)·K^k from t = kτ on, a staircase.
    const auto staircase = [](double gain, double tau) {
        return [gain, tau](double t) {
            double y = 0.0;
            double power = 1.0;
            for (int k = 1; k * tau <= t * (1 + 1e-12); ++k) {
                power *= gain;
                y += k % 2 == 1 ? power : -power;
            }
            return y;
        };
    };
    const auto firstOrder = [](double gain, double pole, double tau) {
        return [=](double t) { return test::FirstOrderLoopStep(gain, pole, tau, t); };
    };
    struct Case {
        const char* what;
        Transfer loop;
        double end;
        std::function<double(double)> reference;
    };
    const Case cases[] = {
        {"e^(-0.5p)/(p+1)", Tf({1}, {1, 1}, 0.5), 20.0, firstOrder(1, 1, 0.5)},
        {"2/(p+1), oscillating", Tf({2}, {1, 1}, 0.3), 5.0, firstOrder(2, 1, 0.3)},
        {"5/(p+10), a short delay", Tf({5}, {10, 1}, 0.05), 2.0, firstOrder(5, 10, 0.05)},
        {"1000/(p+1000), stiff", Tf({1000}, {1000, 1}, 0.5), 3.0, firstOrder(1000, 1000, 0.5)},
        {"0.5, a direct term", Tf({0.5}, {1}, 0.3), 3.0, staircase(0.5, 0.3)},
        {"2/(2+2p): common factor", Tf({2}, {2, 2}, 0.5), 4.0, firstOrder(1, 1, 0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Recorder r = Simulate(c.loop, LoopStep, c.end);
        ASSERT_FALSE(r.steps.empty());
        EXPECT_DOUBLE_EQ(r.steps.back().t1, c.end);
        double worst = 0.0;
        for (const LoopStepEnd& s : r.steps) worst = std::max(worst, std::fabs(s.output - c.reference(s.t1)));
        EXPECT_LT(worst, ResponseTol);
    }

    // The example of the course: y(1) = 1 - e^(-0.5), settling on 0.5.
    const Recorder r = Simulate(Tf({1}, {1, 1}, 0.5), LoopStep, 20.0);
    bool atOne = false;
    for (const LoopStepEnd& s : r.steps) {
        if (std::fabs(s.t1 - 1.0) > 1e-12) continue;
        atOne = true;
        EXPECT_NEAR(s.output, 1.0 - std::exp(-0.5), 1e-8);
    }
    EXPECT_TRUE(atOne);  // a step ends on every multiple of the delay
    EXPECT_NEAR(r.steps.back().output, 0.5, 1e-7);

    // A loop of order 2 with an integrator, against a fine fixed-step integration.
    double h = 0.0;
    const std::vector<double> reference = SecondOrderReference(0.2, 20.0, h);
    const Recorder second = Simulate(Tf({1}, {0, 1, 1}, 0.2), LoopStep, 20.0);
    double worst = 0.0;
    for (const LoopStepEnd& s : second.steps) {
        const auto i = static_cast<std::size_t>(std::lround(s.t1 / h));
        ASSERT_NEAR(static_cast<double>(i) * h, s.t1, 1e-9);
        worst = std::max(worst, std::fabs(s.output - reference[i]));
    }
    EXPECT_LT(worst, ResponseTol);
}

TEST_F(DelayedLoopTest, ImpulseAndRampAreTheStepsSlopeAndIntegral) {
    const Transfer loop = Tf({2}, {1, 1}, 0.3);
    for (const std::int16_t response : {LoopImpulse, LoopRamp}) {
        SCOPED_TRACE(response);
        const Recorder r = Simulate(loop, response, 4.0);
        double worst = 0.0;
        for (const LoopStepEnd& s : r.steps) {
            const test::LoopResponses expected = test::FirstOrderLoop(2, 1, 0.3, s.t1);
            worst = std::max(
                worst, std::fabs(s.output - (response == LoopImpulse ? expected.impulse : expected.ramp)));
        }
        EXPECT_LT(worst, ResponseTol);
    }
    // The impulse of a loop with a direct term holds Dirac impulses; an improper loop or one
    // without a delay is no delayed loop.
    EXPECT_FALSE(DelayedLoop(Tf({0.5}, {1}, 0.3), LoopImpulse).Realised());
    EXPECT_TRUE(DelayedLoop(Tf({0.5}, {1}, 0.3), LoopRamp).Realised());
    EXPECT_FALSE(DelayedLoop(Tf({1, 1}, {1}, 0.3), LoopStep).Realised());
    EXPECT_FALSE(DelayedLoop(Tf({1}, {1, 1}, 0.0), LoopStep).Realised());
    EXPECT_FALSE(DelayedLoop(Tf({1}, {1, 1}, -0.5), LoopStep).Realised());
}

TEST_F(DelayedLoopTest, ShortRunsAndTheSmallestStep) {
    // Before the delay nothing reaches the output, however long the delay.
    const Recorder early = Simulate(Tf({1}, {1, 1}, 1e6), LoopStep, 1.0);
    ASSERT_FALSE(early.steps.empty());
    EXPECT_DOUBLE_EQ(early.steps.back().t1, 1.0);
    for (const LoopStepEnd& s : early.steps) EXPECT_EQ(s.output, 0.0);
    // An end between two grid points: the last step is shortened onto it.
    const Recorder off = Simulate(Tf({1}, {1, 1}, 0.5), LoopStep, 1.7);
    EXPECT_DOUBLE_EQ(off.steps.back().t1, 1.7);
    EXPECT_NEAR(off.steps.back().output, test::FirstOrderLoopStep(1, 1, 0.5, 1.7), ResponseTol);
    // A step of the tolerance under the smallest one allowed, and a delay shorter than it.
    const DelayedLoop stiff(Tf({1e9}, {1e9, 1}, 0.5), LoopStep);
    Recorder r;
    EXPECT_EQ(stiff.Run(1e3, 40.0, 1e3 / 2e7, r), LoopRun::StepTooSmall);
    const DelayedLoop tiny(Tf({1}, {1, 1}, 1e-9), LoopStep);
    EXPECT_EQ(tiny.Run(1.0, 0.04, 1.0 / 2e7, r), LoopRun::StepTooSmall);
}

TEST_F(DelayedLoopTest, StepFiguresOfTheClosedLoop) {
    // e^(-0.5p)/(p+1): final value 0.5, peak near 0.5455 about t = 1.62.
    const Transfer loop = Tf({1}, {1, 1}, 0.5);
    const StepFigures f = DelayedClosedLoopStepFigures(loop);
    ASSERT_TRUE(f.finalValue);
    EXPECT_EQ(*f.finalValue, 0.5);
    const auto y = [](double t) { return test::FirstOrderLoopStep(1, 1, 0.5, t); };
    const test::ReferenceFigures r = test::FiguresOf(y, 0.5, 12.0, 1e-3);
    ASSERT_TRUE(f.peakValue && f.peakTime && r.peakValue && r.peakTime);
    EXPECT_NEAR(*f.peakValue, *r.peakValue, FigureTol);
    EXPECT_NEAR(*f.peakTime, *r.peakTime, 1e-4);  // a flat top: the time is known less well
    EXPECT_NEAR(*f.peakValue, 0.5455, 5e-5);
    EXPECT_NEAR(*f.peakTime, 1.62, 5e-3);
    EXPECT_NEAR(*f.overshootPercent, (*r.peakValue / 0.5 - 1) * 100, 1e-3);
    EXPECT_NEAR(*f.riseStartTime, *r.riseStart, FigureTol);
    EXPECT_NEAR(*f.riseEndTime, *r.riseEnd, FigureTol);
    EXPECT_NEAR(*f.riseTime, *r.riseEnd - *r.riseStart, 2 * FigureTol);
    EXPECT_NEAR(*f.settlingTime2, *r.settle2, FigureTol);
    EXPECT_NEAR(*f.settlingTime5, *r.settle5, FigureTol);
    EXPECT_GT(f.horizon, *f.settlingTime2);

    // 0.5·e^(-0.3p): the staircase 0.5, 0.25, 0.375, ... on 1/3, jumps at multiples of 0.3 s.
    const StepFigures g = DelayedClosedLoopStepFigures(Tf({0.5}, {1}, 0.3));
    ASSERT_TRUE(g.finalValue && g.peakValue && g.riseTime && g.settlingTime2 && g.settlingTime5);
    EXPECT_NEAR(*g.finalValue, 1.0 / 3, 1e-15);
    EXPECT_NEAR(*g.peakValue, 0.5, 1e-12);
    EXPECT_NEAR(*g.peakTime, 0.3, 1e-12);
    EXPECT_NEAR(*g.riseStartTime, 0.3, 1e-12);
    EXPECT_EQ(*g.riseTime, 0.0);
    EXPECT_NEAR(*g.settlingTime2, 1.8, 1e-12);  // 0.328125 is the first value within 2 %
    EXPECT_NEAR(*g.settlingTime5, 1.5, 1e-12);  // 0.34375 within 5 %, 0.3125 not

    // A zero at the origin closes on 0; an improper loop has no step response.
    EXPECT_EQ(DelayedClosedLoopStepFigures(Tf({0, 1}, {1, 1}, 0.5)).finalValue, 0.0);
    EXPECT_EQ(DelayedClosedLoopStepFigures(Tf({0, 0, 1}, {1, 1}, 0.5)).note,
              "impossible, transfert impropre : la sortie contient des impulsions de Dirac");
}

}  // namespace
}  // namespace qor
