// The Nyquist criterion: turns of L around -1 along the indented contour, against the poles of
// the closed loop found from D + N, and against the delays at which a delayed loop's closed-loop
// poles cross the imaginary axis.
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "algebra/Nyquist.h"
#include "algebra/Roots.h"
#include "algebra/TransferKind.h"
#include "tests/support/Polynomials.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using std::numbers::pi;
using test::Poly;
using test::Tf;

// Roots of D + N outside the stable region, counted with multiplicity: the closed loop's
// unstable poles (in z = 1/q for a discrete loop, whose polynomials are in q = z^-1).
int UnstableClosedLoopPoles(const Transfer& t, int kind) {
    Polynomial sum;
    EXPECT_EQ(PolyAdd(t.denominator, t.numerator, sum), "");
    int count = 0;
    for (const RootGroup& g : PolyRootGroups(sum)) {
        const bool unstable = kind == DiscreteKind ? std::abs(g.value) < 1.0 : g.value.real() > 0.0;
        if (unstable) count += g.multiplicity;
    }
    // In q, a root at q = 0 of D + N is a closed-loop pole at z = ∞.
    if (kind == DiscreteKind) {
        for (int i = 0; i <= sum.degree && sum.coeff[static_cast<std::size_t>(i)] == 0.0; ++i) ++count;
    }
    return count;
}

TEST(NyquistTest, TurnsAgreeWithTheClosedLoopRoots) {
    struct Case {
        const char* what;
        Transfer loop;
        int kind;
        int openLoopUnstable;
        int encirclements;
    };
    const Case cases[] = {
        {"2/(p - 1): one counter-clockwise turn", Tf({2}, {-1, 1}), ContinuousKind, 1, -1},
        {"10/(p(p+2)(p+5)), an integrator", Tf({10}, {0, 10, 7, 1}), ContinuousKind, 0, 0},
        {"100/(p(p+2)(p+5))", Tf({100}, {0, 10, 7, 1}), ContinuousKind, 0, 2},
        {"1/p³", Tf({1}, {0, 0, 0, 1}), ContinuousKind, 0, 2},
        {"1/((p² + 1)(p + 1)), poles ±j", Tf({1}, {1, 1, 1, 1}), ContinuousKind, 0, 2},
        {"(p + 2)²/(p + 1), improper", Tf({4, 4, 1}, {1, 1}), ContinuousKind, 0, 0},
        {"3(p - 1)/(p + 2), biproper", Tf({-3, 3}, {2, 1}), ContinuousKind, 0, 1},
        {"(p + 3)/((p - 1)(p - 2)): two unstable poles", Tf({30, 10}, {2, -3, 1}), ContinuousKind, 2, -2},
        {"0.5z^-1/(1 - z^-1), an integrator", Tf({0, 0.5}, {1, -1}), DiscreteKind, 0, 0},
        {"3z^-1/(1 - z^-1)", Tf({0, 3}, {1, -1}), DiscreteKind, 0, 1},
        {"-0.5z^-1/(1 + z^-1), a pole at z = -1", Tf({0, -0.5}, {1, 1}), DiscreteKind, 0, 0},
        {"0.5z^-1/(1 + z^-1)", Tf({0, 0.5}, {1, 1}), DiscreteKind, 0, 1},
        {"1.5z^-1/(1 - 2z^-1), unstable open loop", Tf({0, 1.5}, {1, -2}), DiscreteKind, 1, -1},
        // 1 + 3q + q²: one root inside |q| = 1, a closed-loop pole outside the circle.
        {"5z^-1/(1 - z^-1)², discrete double integrator", Tf({0, 5}, {1, -2, 1}), DiscreteKind, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NyquistFigures n = NyquistCriterion(c.loop, c.kind, 0.1);
        EXPECT_FALSE(n.throughCriticalPoint);
        ASSERT_TRUE(n.openLoopUnstablePoles && n.encirclements && n.closedLoopUnstablePoles);
        EXPECT_EQ(*n.openLoopUnstablePoles, c.openLoopUnstable);
        EXPECT_EQ(*n.encirclements, c.encirclements);
        EXPECT_EQ(*n.closedLoopUnstablePoles, *n.encirclements + *n.openLoopUnstablePoles);
        EXPECT_EQ(*n.closedLoopUnstablePoles, UnstableClosedLoopPoles(c.loop, c.kind));
    }
}

// K·e^(-τp)/(p + 1) with K = 2: the closed-loop poles cross the imaginary axis in pairs at
// ω = √3 for τ = (2π/3 + 2πk)/√3 (1.2092 s, then 3.6276 s later); e^(-τp)/p loses its
// stability at τ = π/2.
TEST(NyquistTest, DelayedLoopsLoseAPairOfPolesAtEachCrossing) {
    const double first = (2 * pi / 3) / std::sqrt(3.0);
    const double period = 2 * pi / std::sqrt(3.0);
    struct Case {
        Transfer loop;
        int unstable;
    };
    const Case cases[] = {
        {Tf({2}, {1, 1}, 0.0), 0},
        {Tf({2}, {1, 1}, first - 0.01), 0},
        {Tf({2}, {1, 1}, first + 0.01), 2},
        {Tf({2}, {1, 1}, first + period - 0.01), 2},
        {Tf({2}, {1, 1}, first + period + 0.01), 4},
        {Tf({1}, {0, 1}, pi / 2 - 0.01), 0},
        {Tf({1}, {0, 1}, pi / 2 + 0.01), 2},
        // Biproper, |L(∞)| = 0.5 < 1: the circles of the delay's phase stay clear of -1 at high ω.
        {Tf({1, 0.5}, {1, 1}, 3.0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop.delay);
        const NyquistFigures n = NyquistCriterion(c.loop, ContinuousKind, 1.0);
        ASSERT_TRUE(n.closedLoopUnstablePoles);
        EXPECT_EQ(*n.closedLoopUnstablePoles, c.unstable);
        EXPECT_EQ(*n.openLoopUnstablePoles, 0);
    }
}

// Where the count does not exist, it is absent rather than guessed.
TEST(NyquistTest, NoCountThroughMinusOneOrOnAnOpenContour) {
    struct Case {
        const char* what;
        Transfer loop;
        int kind;
        bool through;
    };
    const Case cases[] = {
        // (p + 1)³ + 8 has the roots ±j√3: L passes through -1 there.
        {"8/(p + 1)³", Tf({8}, {1, 3, 3, 1}), ContinuousKind, true},
        {"1/p²: the closed loop p² + 1", Tf({1}, {0, 0, 1}), ContinuousKind, true},
        {"2e^(-τp)/(p + 1) at its delay margin", Tf({2}, {1, 1}, (2 * pi / 3) / std::sqrt(3.0)),
         ContinuousKind, true},
        {"(p + 1)e^(-p): improper and delayed", Tf({1, 1}, {1}, 1.0), ContinuousKind, false},
        {"2e^(-p)(p + 1)/(p + 3): |L(∞)| = 2", Tf({2, 2}, {3, 1}, 1.0), ContinuousKind, false},
        {"(1 - p)/(1 + p): 1 + L vanishes at infinity", Tf({1, -1}, {1, 1}), ContinuousKind, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NyquistFigures n = NyquistCriterion(c.loop, c.kind, 1.0);
        EXPECT_EQ(n.throughCriticalPoint, c.through);
        EXPECT_FALSE(n.encirclements.has_value());
        EXPECT_FALSE(n.closedLoopUnstablePoles.has_value());
        EXPECT_EQ(n.openLoopUnstablePoles, std::optional<int>(0));
    }
}

}  // namespace
}  // namespace qor
