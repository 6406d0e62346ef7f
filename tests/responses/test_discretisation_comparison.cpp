// The comparison of the discretisations: each method's poles against their closed forms beside
// e^(pT), the Bode curves against the transfers evaluated here, the step responses against the
// exact continuous one and the recurrences worked out by hand, the delay, and the refusals.
#include <cmath>
#include <complex>
#include <numbers>

#include "responses/DiscretisationComparison.h"
#include "tests/support/Polynomials.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::Tf;
using Cx = std::complex<double>;
constexpr double Pi = std::numbers::pi;

std::vector<std::int32_t> AllCodes() {
    std::vector<std::int32_t> codes;
    for (const ComparedMethod& m : ComparedMethods) codes.push_back(m.code);
    return codes;
}

const MethodComparison& Method(const DiscretisationComparison& c, std::int32_t code) {
    for (const MethodComparison& m : c.methods) {
        if (m.code == code) return m;
    }
    throw std::logic_error("method not compared");
}

class ComparisonTest : public test::QorTest {};

// 1/(p+1), T = 0.1, W = 5: the pole p = -1 becomes e^-T (hold, matched), (1 + p)/(1 − p) = 0
// (QOR's bilinear, without T), (1 + pT/2)/(1 − pT/2) (Tustin), 1/(1 − pT) (delta and backward
// Euler), 1 + pT (forward Euler), (s + p)/(s − p) with s = W/tan(WT/2) (prewarped).
TEST_F(ComparisonTest, PolesFaceTheirImagesAndMatchTheClosedForms) {
    const double T = 0.1;
    const double w = 5.0;
    DiscretisationComparison c;
    ASSERT_EQ(CompareDiscretisations(Tf({1}, {1, 1}), T, AllCodes(), w, c), "");
    ASSERT_EQ(c.continuousPoles.size(), 1u);
    EXPECT_EQ(c.continuousPoles[0], Cx(-1.0, 0.0));
    EXPECT_NEAR(std::abs(c.expPoles[0] - std::exp(-T)), 0.0, 1e-15);
    EXPECT_EQ(c.prewarp, w);
    const double s = w / std::tan(w * T / 2.0);
    const struct {
        std::int32_t code;
        double pole;
    } expected[] = {
        {TransformZeroOrderHold, std::exp(-T)},        {TransformBilinear, 0.0},
        {TransformTustin, (1 - T / 2) / (1 + T / 2)},  {TransformDelta, 1 / (1 + T)},
        {TransformBackwardEuler, 1 / (1 + T)},         {TransformForwardEuler, 1 - T},
        {TransformPrewarpedTustin, (s - 1) / (s + 1)}, {TransformMatchedPoleZero, std::exp(-T)},
    };
    ASSERT_EQ(c.methods.size(), std::size(expected));
    for (const auto& e : expected) {
        SCOPED_TRACE(FindComparedMethod(e.code)->name);
        const MethodComparison& m = Method(c, e.code);
        ASSERT_TRUE(m.converted);
        ASSERT_EQ(m.poles.size(), 1u);
        EXPECT_NEAR(std::abs(m.poles[0] - e.pole), 0.0, 1e-13);
    }
    // A lightly damped pair: the hold's poles are e^(pT) themselves, each in its column.
    ASSERT_EQ(CompareDiscretisations(Tf({4}, {4, 0.2, 1}), T, {TransformZeroOrderHold, TransformForwardEuler},
                                     std::nullopt, c),
              "");
    ASSERT_EQ(c.expPoles.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(std::abs(c.methods[0].poles[i] - c.expPoles[i]), 0.0, 1e-12);
        EXPECT_NEAR(std::abs(c.methods[1].poles[i] - (1.0 + c.continuousPoles[i] * T)), 0.0, 1e-12);
    }
    EXPECT_GT(c.expPoles[0].imag(), 0.0);  // imaginary part descending
    EXPECT_EQ(c.prewarp, 2.0);             // the default: ωn = 2 rad/s
}

TEST_F(ComparisonTest, BodeCurvesAreTheTransfersOnTheUnitCircle) {
    const double T = 0.1;
    DiscretisationComparison c;
    ASSERT_EQ(CompareDiscretisations(Tf({1}, {1, 1}), T, {TransformZeroOrderHold, TransformForwardEuler},
                                     std::nullopt, c),
              "");
    ASSERT_EQ(c.pulsations.size(), static_cast<std::size_t>(ComparisonPulsations));
    EXPECT_NEAR(c.pulsations.front(), 0.01, 1e-15);  // two decades below the pole
    EXPECT_NEAR(c.pulsations.back(), 2 * Pi / T, 1e-9);
    const double e = std::exp(-T);
    for (std::size_t i = 0; i < c.pulsations.size(); i += 37) {
        const double w = c.pulsations[i];
        SCOPED_TRACE(w);
        const Cx y = std::polar(1.0, -w * T);
        const Cx continuous = 1.0 / Cx(1.0, w);
        const Cx hold = (1.0 - e) * y / (1.0 - e * y);
        const Cx euler = T * y / (1.0 - (1.0 - T) * y);
        EXPECT_NEAR(c.gain[i], 20 * std::log10(std::abs(continuous)), 1e-10);
        EXPECT_NEAR(c.phase[i], std::arg(continuous) * 180 / Pi, 1e-9);
        EXPECT_NEAR(c.methods[0].gain[i], 20 * std::log10(std::abs(hold)), 1e-10);
        EXPECT_NEAR(c.methods[1].gain[i], 20 * std::log10(std::abs(euler)), 1e-10);
        // The phase chain is continuous: the principal argument up to whole turns.
        const double turns = (c.methods[0].phase[i] - std::arg(hold) * 180 / Pi) / 360.0;
        EXPECT_NEAR(turns, std::round(turns), 1e-9);
    }
}

// The continuous response 1 − e^-(t − τ) exactly, the hold's samples on it (the hold is exact
// for a step), forward Euler 1 − (1 − T)^k; a delay of 0.25 s: the hold folds it (z^-2 and a
// fraction, delay 0, poles at z = 0), the others keep it and their curves are shifted and turned by −ωτ.
TEST_F(ComparisonTest, StepResponsesAndTheDelay) {
    const double T = 0.1;
    for (const double tau : {0.0, 0.25}) {
        SCOPED_TRACE(tau);
        DiscretisationComparison c;
        ASSERT_EQ(CompareDiscretisations(Tf({1}, {1, 1}, tau), T,
                                         {TransformZeroOrderHold, TransformForwardEuler}, std::nullopt, c),
                  "");
        EXPECT_NEAR(c.horizon, 6.0 + tau, 1e-12);
        ASSERT_GE(c.step.size(), static_cast<std::size_t>(ContinuousStepPoints));
        for (std::size_t i = 0; i < c.step.size(); ++i) {
            const double t = c.stepTimes[i];
            EXPECT_NEAR(c.step[i], t <= tau ? 0.0 : 1.0 - std::exp(-(t - tau)), 1e-12) << t;
        }
        const MethodComparison& hold = c.methods[0];
        const MethodComparison& euler = c.methods[1];
        EXPECT_EQ(hold.discrete.delay, 0.0);
        EXPECT_EQ(euler.discrete.delay, tau);
        ASSERT_EQ(hold.step.size(), static_cast<std::size_t>(std::floor((6.0 + tau) / T + 1e-9)) + 1);
        for (std::size_t k = 0; k < hold.step.size(); ++k) {
            const double t = static_cast<double>(k) * T;
            EXPECT_NEAR(hold.step[k], t <= tau ? 0.0 : 1.0 - std::exp(-(t - tau)), 1e-12) << k;
            EXPECT_NEAR(euler.step[k], 1.0 - std::pow(1.0 - T, static_cast<double>(k)), 1e-12) << k;
        }
        if (tau > 0.0) {
            // e^-T facing its image, then z = 0 for the fraction's state and the two whole periods.
            ASSERT_EQ(hold.poles.size(), 4u);
            EXPECT_NEAR(hold.poles[0].real(), std::exp(-T), 1e-15);
            for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(std::abs(hold.poles[i]), 0.0);
            const double w = c.pulsations[100];
            const Cx y = std::polar(1.0, -w * T);
            const Cx euler0 = T * y / (1.0 - (1.0 - T) * y);
            const double turns = (euler.phase[100] - (std::arg(euler0) - w * tau) * 180 / Pi) / 360.0;
            EXPECT_NEAR(turns, std::round(turns), 1e-9);
        }
    }
}

TEST_F(ComparisonTest, RefusalsAndMethodsThatCannotConvert) {
    DiscretisationComparison c;
    c.period = 42.0;
    EXPECT_EQ(CompareDiscretisations(Tf({1}, {1, 1}), 0.0, AllCodes(), std::nullopt, c),
              "P\xE9riode d'\xE9"
              "chantillonnage incorrecte");
    EXPECT_EQ(CompareDiscretisations(Tf({1}, {1, 1}), 0.1, AllCodes(), Pi / 0.1, c),
              "Pulsation incorrecte (0 < W < PI/T)");
    EXPECT_EQ(CompareDiscretisations(Tf({1}, {1, 1}), 0.1, {}, std::nullopt, c), "Aucune m\xE9thode");
    EXPECT_EQ(CompareDiscretisations(Tf({1}, {1, 1}), 0.1, {9}, std::nullopt, c), "Aucune m\xE9thode");
    EXPECT_EQ(c.period, 42.0);
    // A PD controller 1 + p: improper, so no continuous step, no hold and no matched method; the
    // substitutions convert it, and forward Euler's (1 − y + Ty)/(Ty) is not causal.
    ASSERT_EQ(CompareDiscretisations(Tf({1, 1}, {1}), 0.1, AllCodes(), std::nullopt, c), "");
    EXPECT_TRUE(c.step.empty());
    EXPECT_FALSE(Method(c, TransformZeroOrderHold).converted);
    EXPECT_FALSE(Method(c, TransformMatchedPoleZero).converted);
    EXPECT_TRUE(Method(c, TransformTustin).converted);
    EXPECT_FALSE(Method(c, TransformTustin).step.empty());
    ASSERT_TRUE(Method(c, TransformForwardEuler).converted);
    EXPECT_TRUE(Method(c, TransformForwardEuler).step.empty());
}

}  // namespace
}  // namespace qor
