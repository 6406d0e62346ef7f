// The figures of the plot aids computed in the algebra: the straight-line Bode diagram against
// hand-factored transfers and the exact response far from the corners, and the Black–Nichols
// chart's closed loop and contours against the map T = L/(1 + L).
#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "algebra/BodeAsymptotes.h"
#include "algebra/LoopAnalysis.h"
#include "algebra/NicholsChart.h"
#include "tests/support/Polynomials.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::Tf;

constexpr double Pi = std::numbers::pi;

// |L(jω)| in dB and arg L in degrees from the coefficients themselves.
std::complex<double> Evaluate(const Transfer& t, double w) {
    const auto horner = [](const Polynomial& p, std::complex<double> x) {
        std::complex<double> v = 0.0;
        for (int i = p.degree; i >= 0; --i) v = v * x + p.coeff[static_cast<std::size_t>(i)];
        return v;
    };
    const std::complex<double> jw{0.0, w};
    return horner(t.numerator, jw) / horner(t.denominator, jw) * std::exp(-jw * t.delay);
}

double Db(std::complex<double> v) {
    return 20.0 * std::log10(std::abs(v));
}

// The difference of two phases in degrees, brought to (-180, 180].
double PhaseGap(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    return d;
}

BodeAsymptotes AsymptotesOfTransfer(const Transfer& t) {
    BodeAsymptotes a;
    EXPECT_EQ(AsymptotesOf(AnalyseLoop(t, ContinuousKind, 1.0), a), "");
    return a;
}

struct ExpectedCorner {
    double w;
    int order;
    int count;
    std::optional<double> zeta;
    double before;
    double after;
};

TEST(BodeAsymptotesTest, FactorsCornersAndSlopesOfHandFactoredTransfers) {
    struct Case {
        const char* what;
        Transfer t;
        double gain;
        int power;
        std::vector<ExpectedCorner> corners;
    };
    const Case cases[] = {
        // 10(p + 1)/(p(p² + 0.4p + 4)(p + 20)): an integrator, a real zero, a pair with ζ = 0.1.
        {"integrator, zero, lightly damped pair",
         Tf({10, 10}, {0, 80, 12, 20.4, 1}),
         0.125,
         1,
         {{1, 1, 1, std::nullopt, -20, 0}, {2, -2, 1, 0.1, 0, -40}, {20, -1, 1, std::nullopt, -40, -60}}},
        // 5p/(p + 2)²: a zero at the origin, a double pole.
        {"zero at the origin, double pole",
         Tf({0, 5}, {4, 4, 1}),
         1.25,
         -1,
         {{2, -1, 2, std::nullopt, 20, -20}}},
        // (1 - p/3)/((p - 1)(p + 10)): a negative gain, an unstable pole, a zero of positive real part.
        {"unstable pole, right half-plane zero",
         Tf({1, -1.0 / 3.0}, {-10, 9, 1}),
         -0.1,
         0,
         {{1, -1, 1, std::nullopt, 0, -20},
          {3, 1, 1, std::nullopt, -20, 0},
          {10, -1, 1, std::nullopt, 0, -20}}},
        // (p² + 4)/(p + 4)²: an undamped pair of zeros, then a double pole.
        {"undamped zeros",
         Tf({4, 0, 1}, {16, 8, 1}),
         0.25,
         0,
         {{2, 2, 1, 0.0, 0, 40}, {4, -1, 2, std::nullopt, 40, 0}}},
        // 3/p²: no corner at all.
        {"double integrator", Tf({3}, {0, 0, 1}), 3.0, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BodeAsymptotes a = AsymptotesOfTransfer(c.t);
        EXPECT_NEAR(a.gain, c.gain, 1e-12);
        EXPECT_EQ(a.power, c.power);
        ASSERT_EQ(a.corners.size(), c.corners.size());
        for (std::size_t i = 0; i < c.corners.size(); ++i) {
            const AsymptoteCorner& got = a.corners[i];
            const ExpectedCorner& want = c.corners[i];
            EXPECT_NEAR(got.w, want.w, 1e-9 * want.w);
            EXPECT_EQ(got.order, want.order);
            EXPECT_EQ(got.count, want.count);
            ASSERT_EQ(got.zeta.has_value(), want.zeta.has_value());
            if (want.zeta) {
                EXPECT_NEAR(*got.zeta, *want.zeta, 1e-9);
            }
            EXPECT_EQ(got.slopeBeforeDb, want.before);
            EXPECT_EQ(got.slopeAfterDb, want.after);
        }
        // Far from every corner the straight lines are the exact response.
        const double first = a.corners.empty() ? 1.0 : a.corners.front().w;
        const double last = a.corners.empty() ? 1.0 : a.corners.back().w;
        for (const double w : {first * 1e-4, last * 1e4}) {
            SCOPED_TRACE(w);
            const std::complex<double> exact = Evaluate(c.t, w);
            EXPECT_NEAR(AsymptoticGainDb(a, w), Db(exact), 1e-3);
            for (const bool slopes : {false, true}) {
                EXPECT_NEAR(PhaseGap(AsymptoticPhaseDeg(a, w, slopes), std::arg(exact) * 180.0 / Pi), 0.0,
                            0.1);
            }
        }
    }
}

TEST(BodeAsymptotesTest, TheExactCurveLeavesTheAsymptoteByTheTextbookGapAtTheCorner) {
    // A first-order factor alone: 10·log10(2) = 3.0103 dB under its asymptote at its corner.
    const Transfer first = Tf({1}, {1, 0.2});  // 1/(1 + p/5)
    const BodeAsymptotes a = AsymptotesOfTransfer(first);
    EXPECT_NEAR(AsymptoticGainDb(a, 5.0) - Db(Evaluate(first, 5.0)), 3.0103, 1e-4);
    EXPECT_DOUBLE_EQ(AsymptoticGainDb(a, 5.0), 0.0);
    // A second-order one: -20·log10(2ζ) off at ωn (above the asymptote for a pole pair with ζ < 0.5).
    for (const double zeta : {0.02, 0.1, 0.3, 0.5, 0.707, 0.9}) {
        SCOPED_TRACE(zeta);
        const double wn = 3.0;
        const Transfer second = Tf({1}, {1, 2.0 * zeta / wn, 1.0 / (wn * wn)});
        const BodeAsymptotes b = AsymptotesOfTransfer(second);
        EXPECT_NEAR(Db(Evaluate(second, wn)) - AsymptoticGainDb(b, wn), -20.0 * std::log10(2.0 * zeta), 1e-9);
    }
}

TEST(BodeAsymptotesTest, PhaseStepsOrSlopesAndTheDelayKeptApart) {
    const BodeAsymptotes a = AsymptotesOfTransfer(Tf({1}, {1, 1}));  // 1/(1 + p)
    struct Case {
        double w;
        bool slopes;
        double phase;
    };
    const Case cases[] = {
        {0.99, false, 0.0},
        {1.0, false, -45.0},
        {1.01, false, -90.0},  // a step at the corner
        {0.05, true, 0.0},
        {0.1, true, 0.0},
        {1.0, true, -45.0},  // -45° per decade from ωc/10
        {3.1622776601683795, true, -67.5},
        {10.0, true, -90.0},
        {50.0, true, -90.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        EXPECT_NEAR(AsymptoticPhaseDeg(a, c.w, c.slopes), c.phase, 1e-12);
    }
    EXPECT_EQ(PhaseBreakpoints(a, false), std::vector<double>{1.0});
    EXPECT_EQ(PhaseBreakpoints(a, true), (std::vector<double>{0.1, 10.0}));

    // A delay of 0.5 s: out of the factors, its -ωτ added to the model's phase only.
    const BodeAsymptotes delayed = AsymptotesOfTransfer(Tf({1}, {1, 1}, 0.5));
    EXPECT_EQ(delayed.corners.size(), 1u);
    EXPECT_DOUBLE_EQ(AsymptoticPhaseDeg(delayed, 2.0, false), -90.0);
    EXPECT_NEAR(AsymptoticPhaseWithDelayDeg(delayed, 2.0, false), -90.0 - 180.0 / Pi, 1e-12);
}

TEST(BodeAsymptotesTest, DiscreteAndZeroTransfersAreRefused) {
    BodeAsymptotes a;
    a.gain = 7.0;
    EXPECT_EQ(AsymptotesOf(AnalyseLoop(Tf({0, 0.5}, {1, -0.5}), DiscreteKind, 0.1), a),
              "Diagramme asymptotique impossible : transfert discret (transferts continus seulement)");
    EXPECT_EQ(AsymptotesOf(AnalyseLoop(Tf({0}, {1, 1}), ContinuousKind, 1.0), a),
              "Diagramme asymptotique impossible : transfert nul");
    EXPECT_EQ(a.gain, 7.0);  // left as it was
}

TEST(NicholsChartTest, ClosedLoopOfPointsOfTheBlackPlane) {
    struct Case {
        std::complex<double> l;
        double moduleDb;
        double phaseDeg;
    };
    const double threeDb = 10.0 * std::log10(2.0);
    const Case cases[] = {
        {{1.0, 0.0}, -2.0 * threeDb, 0.0},  // T = 1/2
        {{0.0, 1.0}, -threeDb, 45.0},       // T = (1 + j)/2
        {{-2.0, 0.0}, 2.0 * threeDb, 0.0},  // T = 2
        {{-0.5, 0.0}, 0.0, 180.0},          // T = -1
        {{-1.0, 1.0}, threeDb, 45.0},       // T = 1 + j
        {{0.0, -1.0}, -threeDb, -45.0},     // T = (1 - j)/2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.l.real());
        const ClosedLoopValue t = ClosedLoopOf(c.l);
        EXPECT_NEAR(t.moduleDb, c.moduleDb, 1e-12);
        EXPECT_NEAR(t.phaseDeg, c.phaseDeg, 1e-12);
    }
    EXPECT_TRUE(std::isinf(ClosedLoopOf({-1.0, 0.0}).moduleDb));
}

TEST(NicholsChartTest, ContoursAreThoseOfTheClosedLoop) {
    for (const double m : NicholsModulesDb) {
        for (const double theta : {-6.2, -4.0, -3.1, -2.0, -0.5, -0.01}) {
            const std::complex<double> l = IsoModuleLoop(m, theta);
            const std::complex<double> t = l / (1.0 + l);
            EXPECT_NEAR(Db(t), m, 1e-9) << m << " dB at " << theta;
            EXPECT_NEAR(PhaseGap(std::arg(t) * 180.0 / Pi, theta * 180.0 / Pi), 0.0, 1e-9);
        }
    }
    // |T| = 1 is the line Re L = -1/2.
    for (const double theta : {-5.0, -2.0, -0.3}) EXPECT_NEAR(IsoModuleLoop(0.0, theta).real(), -0.5, 1e-12);
    for (double phase = -30.0; phase > -360.0; phase -= NicholsPhaseStepDeg) {
        for (const double s : {-6.0, -1.0, 0.0, 0.7, 5.0}) {
            const std::complex<double> l = IsoPhaseLoop(phase, s);
            const std::complex<double> t = l / (1.0 + l);
            EXPECT_NEAR(PhaseGap(std::arg(t) * 180.0 / Pi, phase), 0.0, 1e-9) << phase << " at " << s;
            EXPECT_NEAR(std::log(std::abs(t)), s, 1e-9);
        }
    }
}

}  // namespace
}  // namespace qor
