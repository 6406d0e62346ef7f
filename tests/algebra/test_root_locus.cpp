// The root locus against closed forms: breakaway points, crossings, asymptotes, departure and
// arrival angles; branches that are roots of D + K·N and continuous in K; the cursor's reading.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "algebra/RootLocus.h"
#include "tests/support/Polynomials.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using std::numbers::pi;
using test::Poly;

// Refined figures: a few round-offs of their size.
constexpr double FigureRelTol = 1e-11;
constexpr double AngleTolDeg = 1e-9;
// |D(s) + K·N(s)| against Σ|d_i||s|^i + |K|·Σ|n_i||s|^i: a root found to working precision.
constexpr double RootResidualTol = 1e-12;

// ∏ of the factors, ascending coefficients each.
Polynomial Times(std::initializer_list<std::initializer_list<double>> factors) {
    Polynomial p = Poly({1});
    for (const auto& f : factors) {
        Polynomial out;
        EXPECT_EQ(PolyMul(p, Poly(f), out), "");
        p = out;
    }
    return p;
}

// The backward error of s as a closed-loop pole at gain k, from the transfer as given: in p, or
// in z^-1 (evaluated at 1/z) for a discrete loop.
double ClosedLoopResidual(const Transfer& t, int kind, double k, Root s) {
    const Root x = kind == DiscreteKind ? 1.0 / s : s;
    const auto eval = [&](const Polynomial& p, Root& value, double& size) {
        value = 0.0;
        size = 0.0;
        for (int i = p.degree; i >= 0; --i) {
            value = value * x + p.coeff[static_cast<std::size_t>(i)];
            size = size * std::abs(x) + std::fabs(p.coeff[static_cast<std::size_t>(i)]);
        }
    };
    Root d;
    Root n;
    double dSize = 0.0;
    double nSize = 0.0;
    eval(t.denominator, d, dSize);
    eval(t.numerator, n, nSize);
    const double size = dSize + std::fabs(k) * nSize;
    const double value = std::abs(d + k * n);
    return size > 0.0 ? value / size : (value == 0.0 ? 0.0 : INFINITY);  // 0 at a pole p = 0, K = 0
}

RootLocusFigures Locus(const Transfer& t, int kind = ContinuousKind, double period = 1.0,
                       LocusSign sign = LocusSign::Positive) {
    RootLocusFigures f;
    EXPECT_EQ(ComputeRootLocus(t, kind, period, sign, f), "");
    return f;
}

void ExpectNear(double got, double want, double relTol, const char* what) {
    EXPECT_NEAR(got, want, relTol * std::max(1.0, std::fabs(want))) << what;
}

void ExpectNear(Root got, Root want, double relTol, const char* what) {
    EXPECT_LE(std::abs(got - want), relTol * std::max(1.0, std::abs(want)))
        << what << ": " << got.real() << (got.imag() < 0 ? "" : "+") << got.imag() << "j";
}

struct ExpectedPoint {
    Root point;
    double gain;
    double w = 0.0;  // crossings only
};
struct ExpectedAngle {
    Root root;
    double angleDeg;
};

// By real part (equal to 1e-9), then imaginary part, decreasing.
bool ByPoint(const ExpectedPoint& a, const ExpectedPoint& b) {
    if (std::fabs(a.point.real() - b.point.real()) > 1e-9) return a.point.real() > b.point.real();
    return a.point.imag() > b.point.imag();
}

struct FigureCase {
    const char* what;
    Transfer t;
    int kind;
    double period;
    LocusSign sign;
    std::optional<double> centroid;
    std::vector<double> angles;            // increasing
    std::vector<ExpectedPoint> breakaway;  // with their conjugates
    std::vector<ExpectedPoint> crossings;  // with their conjugates
    std::vector<ExpectedAngle> departure;  // every complex pole
    std::vector<ExpectedAngle> arrival;    // every complex zero
    bool breakawayKnown = true;            // false: the breakaway points are not compared
};

double Deg(double radians) {
    return radians * 180.0 / pi;
}
double ArgDeg(Root z) {
    return Deg(std::arg(z));
}
double Normalised(double a) {
    a = std::fmod(a, 360.0);
    if (a <= -180.0) a += 360.0;
    if (a > 180.0) a -= 360.0;
    return a;
}

std::vector<FigureCase> FigureCases() {
    std::vector<FigureCase> cases;
    // 1/(p(p+2)(p+5)): N·D' - N'·D = -(3p² + 14p + 10); K = -D on the real axis; Routh: p³ + 7p²
    // + 10p + K crosses at w² = 10 with K = 7·10.
    const Polynomial third = Times({{0, 1}, {2, 1}, {5, 1}});
    const auto d3 = [](double p) { return p * (p + 2) * (p + 5); };
    const double b1 = (-14.0 + std::sqrt(76.0)) / 6.0;
    const double b2 = (-14.0 - std::sqrt(76.0)) / 6.0;
    cases.push_back(
        {"1/(p(p+2)(p+5))",
         Transfer{Poly({1}), third, 0.0},
         ContinuousKind,
         1.0,
         LocusSign::Positive,
         -7.0 / 3.0,
         {-60, 60, 180},
         {{{b1, 0}, -d3(b1)}},
         {{{0, std::sqrt(10.0)}, 70.0, std::sqrt(10.0)}, {{0, -std::sqrt(10.0)}, 70.0, std::sqrt(10.0)}},
         {},
         {}});
    cases.push_back({"1/(p(p+2)(p+5)), K < 0",
                     Transfer{Poly({1}), third, 0.0},
                     ContinuousKind,
                     1.0,
                     LocusSign::Negative,
                     -7.0 / 3.0,
                     {-120, 0, 120},
                     {{{b2, 0}, -d3(b2)}},
                     {},
                     {},
                     {}});
    // 1/(p(p+4)(p²+4p+20)): D' = 4(p+2)(p²+4p+10); K = 64 at -2 and 100 at -2 ± j√6; Routh: w² = 10
    // and K = 10·26. Departure at -2+4j: 180 - (arg(-2+4j) + arg(2+4j) + 90).
    const Root up{-2, 4};
    const double dep = Normalised(180.0 - ArgDeg(up) - ArgDeg(up + 4.0) - 90.0);
    cases.push_back(
        {"1/(p(p+4)(p²+4p+20))",
         Transfer{Poly({1}), Times({{0, 1}, {4, 1}, {20, 4, 1}}), 0.0},
         ContinuousKind,
         1.0,
         LocusSign::Positive,
         -2.0,
         {-135, -45, 45, 135},
         {{{-2, 0}, 64}, {{-2, std::sqrt(6.0)}, 100}, {{-2, -std::sqrt(6.0)}, 100}},
         {{{0, std::sqrt(10.0)}, 260, std::sqrt(10.0)}, {{0, -std::sqrt(10.0)}, 260, std::sqrt(10.0)}},
         {{up, dep}, {std::conj(up), -dep}},
         {}});
    // (p+3)/(p(p+1)): p² + 6p + 3 = 0 at -3 ± √6, K = -p(p+1)/(p+3); the centre (0 - 1 + 3)/1.
    const auto kZero = [](double p) { return -p * (p + 1) / (p + 3); };
    const double z1 = -3 + std::sqrt(6.0);
    const double z2 = -3 - std::sqrt(6.0);
    cases.push_back({"(p+3)/(p(p+1))",
                     Transfer{Poly({3, 1}), Times({{0, 1}, {1, 1}}), 0.0},
                     ContinuousKind,
                     1.0,
                     LocusSign::Positive,
                     2.0,
                     {180},
                     {{{z1, 0}, kZero(z1)}, {{z2, 0}, kZero(z2)}},
                     {},
                     {},
                     {}});
    // (p+1)/(p(p²+2p+5)): departure at -1+2j is 180 + 90 - arg(-1+2j) - 90; the real root of
    // N·D' - N'·D has K < 0 and the Routh limit is K = -10: neither belongs to K > 0.
    const Root cp{-1, 2};
    const double dep2 = Normalised(180.0 + ArgDeg(cp + 1.0) - ArgDeg(cp) - 90.0);
    cases.push_back({"(p+1)/(p(p²+2p+5))",
                     Transfer{Poly({1, 1}), Times({{0, 1}, {5, 2, 1}}), 0.0},
                     ContinuousKind,
                     1.0,
                     LocusSign::Positive,
                     -0.5,
                     {-90, 90},
                     {},
                     {},
                     {{cp, dep2}, {std::conj(cp), -dep2}},
                     {}});
    // A complex zero pair: arrival at -1+2j is 180 - 90 + arg(-1+2j) + arg(2+2j) + arg(3+2j).
    const double arr = Normalised(180.0 - 90.0 + ArgDeg(cp) + ArgDeg(cp + 3.0) + ArgDeg(cp + 4.0));
    FigureCase arrival{"(p²+2p+5)/(p(p+3)(p+4))",
                       Transfer{Poly({5, 2, 1}), Times({{0, 1}, {3, 1}, {4, 1}}), 0.0},
                       ContinuousKind,
                       1.0,
                       LocusSign::Positive,
                       -5.0,
                       {180},
                       {},
                       {},
                       {},
                       {{cp, arr}, {std::conj(cp), -arr}},
                       false};
    cases.push_back(arrival);
    // Lightly damped, zeta = 0.01: crossing at w = 1 with K = 0.02; departure 180 - arg(p) - 90.
    const Root light{-0.01, std::sqrt(1.0 - 1e-4)};
    const double dep3 = Normalised(180.0 - ArgDeg(light) - 90.0);
    cases.push_back({"1/(p(p²+0.02p+1))",
                     Transfer{Poly({1}), Times({{0, 1}, {1, 0.02, 1}}), 0.0},
                     ContinuousKind,
                     1.0,
                     LocusSign::Positive,
                     -0.02 / 3.0,
                     {-60, 60, 180},
                     {},
                     {{{0, 1}, 0.02, 1.0}, {{0, -1}, 0.02, 1.0}},
                     {{light, dep3}, {std::conj(light), -dep3}},
                     {}});
    // Poles six decades apart: the breakaway at their middle, K = (half the gap)².
    const double gap = (1e3 - 1e-3) / 2.0;
    cases.push_back({"1/((p+1e-3)(p+1e3))",
                     Transfer{Poly({1}), Times({{1e-3, 1}, {1e3, 1}}), 0.0},
                     ContinuousKind,
                     1.0,
                     LocusSign::Positive,
                     -(1e3 + 1e-3) / 2.0,
                     {-90, 90},
                     {{{-(1e3 + 1e-3) / 2.0, 0}, gap * gap}},
                     {},
                     {},
                     {}});
    // Discrete, T = 0.1: 0.5/((z-1)(z-0.5)) = 0.5z^-2/(1 - 1.5z^-1 + 0.5z^-2). z² - 1.5z + 0.5 +
    // 0.5K has |z|² = 0.5 + 0.5K: on the circle at K = 1, where 2cos(wT) = 1.5; breakaway z = 0.75.
    const double theta = std::acos(0.75);
    cases.push_back(
        {"0.5/((z-1)(z-0.5))",
         Transfer{Poly({0, 0, 0.5}), Poly({1, -1.5, 0.5}), 0.0},
         DiscreteKind,
         0.1,
         LocusSign::Positive,
         0.75,
         {-90, 90},
         {{{0.75, 0}, 0.125}},
         {{std::polar(1.0, theta), 1.0, theta / 0.1}, {std::polar(1.0, -theta), 1.0, theta / 0.1}},
         {},
         {}});
    // z/((z-1)(z-0.5)): the circle crossed at z = -1 (w = pi/T) with K = D(-1)/1 = 3; N·D' - N'·D
    // = z² - 0.5, K = -D/N at ±√0.5.
    const auto kDisc = [](double z) { return -(z * z - 1.5 * z + 0.5) / z; };
    cases.push_back(
        {"z/((z-1)(z-0.5))",
         Transfer{Poly({0, 1}), Poly({1, -1.5, 0.5}), 0.0},
         DiscreteKind,
         0.1,
         LocusSign::Positive,
         1.5,
         {180},
         {{{std::sqrt(0.5), 0}, kDisc(std::sqrt(0.5))}, {{-std::sqrt(0.5), 0}, kDisc(-std::sqrt(0.5))}},
         {{{-1, 0}, 3.0, pi / 0.1}},
         {},
         {}});
    return cases;
}

TEST(RootLocusTest, FiguresAsTheClosedFormsGiveThem) {
    for (const FigureCase& c : FigureCases()) {
        SCOPED_TRACE(c.what);
        const RootLocusFigures f = Locus(c.t, c.kind, c.period, c.sign);
        ASSERT_EQ(f.centroid.has_value(), c.centroid.has_value());
        if (c.centroid) ExpectNear(*f.centroid, *c.centroid, FigureRelTol, "centroid");
        ASSERT_EQ(f.asymptoteAnglesDeg.size(), c.angles.size());
        for (std::size_t i = 0; i < c.angles.size(); ++i) {
            EXPECT_NEAR(f.asymptoteAnglesDeg[i], c.angles[i], AngleTolDeg) << "asymptote " << i;
        }

        std::vector<ExpectedPoint> want = c.breakaway;
        std::vector<ExpectedPoint> got;
        if (c.breakawayKnown) {
            for (const BreakawayPoint& b : f.breakaway) got.push_back({b.point, b.gain});
        }
        std::sort(want.begin(), want.end(), ByPoint);
        std::sort(got.begin(), got.end(), ByPoint);
        ASSERT_EQ(got.size(), want.size()) << "breakaway points";
        for (std::size_t i = 0; i < want.size(); ++i) {
            ExpectNear(got[i].point, want[i].point, FigureRelTol, "breakaway point");
            ExpectNear(got[i].gain, want[i].gain, FigureRelTol, "breakaway gain");
        }

        want = c.crossings;
        got.clear();
        for (const LocusCrossing& x : f.crossings) got.push_back({x.point, x.gain, x.w});
        std::sort(want.begin(), want.end(), ByPoint);
        std::sort(got.begin(), got.end(), ByPoint);
        ASSERT_EQ(got.size(), want.size()) << "crossings";
        for (std::size_t i = 0; i < want.size(); ++i) {
            ExpectNear(got[i].point, want[i].point, FigureRelTol, "crossing point");
            ExpectNear(got[i].gain, want[i].gain, FigureRelTol, "critical gain");
            ExpectNear(got[i].w, want[i].w, FigureRelTol, "critical pulsation");
        }

        const auto angles = [](const std::vector<LocusAngle>& got2, const std::vector<ExpectedAngle>& want2,
                               const char* what) {
            ASSERT_EQ(got2.size(), want2.size()) << what;
            for (const ExpectedAngle& w : want2) {
                const auto at = std::find_if(got2.begin(), got2.end(), [&](const LocusAngle& a) {
                    return std::abs(a.root - w.root) < 1e-12 * std::abs(w.root);
                });
                ASSERT_NE(at, got2.end()) << what << " at " << w.root.real() << "+" << w.root.imag() << "j";
                EXPECT_NEAR(at->angleDeg, w.angleDeg, AngleTolDeg) << what;
            }
        };
        angles(f.departure, c.departure, "departure");
        angles(f.arrival, c.arrival, "arrival");
    }
}

// A double complex pole leaves in two directions 180° apart: q·theta = 180 + Σ(zeros) - Σ(others).
TEST(RootLocusTest, MultiplePoleHasOneDepartureAnglePerBranch) {
    const Root p{-1, 1};
    // ((p+1)² + 1)² · p
    const RootLocusFigures f = Locus(Transfer{Poly({1}), Times({{2, 2, 1}, {2, 2, 1}, {0, 1}}), 0.0});
    const double base = 180.0 - 2.0 * ArgDeg(p - std::conj(p)) - ArgDeg(p);
    std::vector<double> want{Normalised(base / 2.0), Normalised((base + 360.0) / 2.0)};
    std::vector<double> got;
    for (const LocusAngle& a : f.departure) {
        if (std::abs(a.root - p) < 1e-6) got.push_back(a.angleDeg);
    }
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0], want[0], 1e-6);
    EXPECT_NEAR(got[1], want[1], 1e-6);
}

// The order-20 workload of the benchmarks, continuous num/den.
Transfer Order20() {
    std::ifstream in("bench/data/tf20.txt");
    Transfer t;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        Polynomial p;
        int i = 0;
        double c = 0.0;
        while (fields >> c) p.coeff[static_cast<std::size_t>(i++)] = c;
        p.degree = static_cast<std::int16_t>(i - 1);
        (name == "num" ? t.numerator : t.denominator) = p;
    }
    EXPECT_EQ(t.denominator.degree, 20);
    return t;
}

struct LoopCase {
    const char* what;
    Transfer t;
    int kind;
    LocusSign sign;
};

std::vector<LoopCase> LoopCases() {
    return {
        {"1/(p(p+2)(p+5))", Transfer{Poly({1}), Times({{0, 1}, {2, 1}, {5, 1}}), 0.0}, ContinuousKind,
         LocusSign::Positive},
        {"1/(p(p+2)(p+5)), K < 0", Transfer{Poly({1}), Times({{0, 1}, {2, 1}, {5, 1}}), 0.0}, ContinuousKind,
         LocusSign::Negative},
        {"1/(p(p+4)(p²+4p+20))", Transfer{Poly({1}), Times({{0, 1}, {4, 1}, {20, 4, 1}}), 0.0},
         ContinuousKind, LocusSign::Positive},
        {"(p+3)/(p(p+1))", Transfer{Poly({3, 1}), Times({{0, 1}, {1, 1}}), 0.0}, ContinuousKind,
         LocusSign::Positive},
        {"1/(p(p²+0.02p+1))", Transfer{Poly({1}), Times({{0, 1}, {1, 0.02, 1}}), 0.0}, ContinuousKind,
         LocusSign::Positive},
        {"(1-p)/(1+p), through infinity at K = 1", Transfer{Poly({1, -1}), Poly({1, 1}), 0.0}, ContinuousKind,
         LocusSign::Positive},
        {"0.5/((z-1)(z-0.5))", Transfer{Poly({0, 0, 0.5}), Poly({1, -1.5, 0.5}), 0.0}, DiscreteKind,
         LocusSign::Positive},
        {"0.1(z+0.5)/((z-1)(z-0.6)(z-0.2))",
         Transfer{Poly({0, 0, 0.1, 0.05}), Times({{1, -1}, {1, -0.6}, {1, -0.2}}), 0.0}, DiscreteKind,
         LocusSign::Positive},
        {"order 20", Order20(), ContinuousKind, LocusSign::Positive},
    };
}

// Every figure's gain puts a closed-loop pole at the figure's point, to round-off; a crossing's
// point is on the imaginary axis or the unit circle; the closed-loop poles found afresh at its
// gain include it.
TEST(RootLocusTest, EveryReportedGainSolvesTheClosedLoopThere) {
    for (const LoopCase& c : LoopCases()) {
        SCOPED_TRACE(c.what);
        const RootLocusFigures f = Locus(c.t, c.kind, 0.1, c.sign);
        for (const BreakawayPoint& b : f.breakaway) {
            EXPECT_LE(ClosedLoopResidual(c.t, c.kind, b.gain, b.point), RootResidualTol) << "breakaway";
            EXPECT_GT(b.gain * (c.sign == LocusSign::Positive ? 1 : -1), 0.0);
        }
        for (const LocusCrossing& x : f.crossings) {
            EXPECT_LE(ClosedLoopResidual(c.t, c.kind, x.gain, x.point), RootResidualTol) << "crossing";
            if (c.kind == DiscreteKind) {
                EXPECT_NEAR(std::abs(x.point), 1.0, 1e-15);
                EXPECT_NEAR(x.w, std::fabs(std::arg(x.point)) / 0.1, 1e-12 * x.w);
            } else {
                EXPECT_EQ(x.point.real(), 0.0);
                EXPECT_EQ(x.w, std::fabs(x.point.imag()));
            }
            const std::vector<AnalysedRoot> poles = ClosedLoopPoles(f, x.gain);
            const bool found = std::any_of(poles.begin(), poles.end(), [&](const AnalysedRoot& r) {
                return std::abs(r.value - x.point) < 1e-7 * std::max(1.0, std::abs(x.point));
            });
            EXPECT_TRUE(found) << "no closed-loop pole at the crossing, K = " << x.gain;
        }
    }
}

// |L(e^(jwT))| at the pulsations where the phase of L is -180°, found by a dense scan of
// (0, pi/T] and bisection: 1/|L| there is the gain margin as a ratio, 10^(GM/20).
std::vector<double> GainMarginRatios(const Transfer& t, double period) {
    const auto l = [&](double w) {
        const Root x = std::polar(1.0, -w * period);  // z^-1
        Root n;
        Root d;
        for (int i = t.numerator.degree; i >= 0; --i)
            n = n * x + t.numerator.coeff[static_cast<std::size_t>(i)];
        for (int i = t.denominator.degree; i >= 0; --i)
            d = d * x + t.denominator.coeff[static_cast<std::size_t>(i)];
        return n / d;
    };
    std::vector<double> ratios;
    const int steps = 200000;
    const double top = pi / period;
    for (int i = 1; i + 1 < steps; ++i) {
        double a = top * i / steps;
        double b = top * (i + 1) / steps;
        if ((l(a).imag() > 0) == (l(b).imag() > 0)) continue;
        for (int k = 0; k < 200 && b - a > 1e-15 * b; ++k) {
            const double m = 0.5 * (a + b);
            ((l(m).imag() > 0) == (l(a).imag() > 0) ? a : b) = m;
        }
        const Root at = l(0.5 * (a + b));
        if (at.real() < 0) ratios.push_back(1.0 / std::abs(at));
    }
    const Root nyquist = l(top);  // -180° at w = pi/T, where the scan cannot see a change of sign
    if (std::fabs(nyquist.imag()) < 1e-12 * std::abs(nyquist) && nyquist.real() < 0) {
        ratios.push_back(1.0 / std::abs(nyquist));
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios;
}

TEST(RootLocusTest, DiscreteCriticalGainsAreTheGainMargins) {
    const Transfer loops[] = {
        Transfer{Poly({0, 0, 0.5}), Poly({1, -1.5, 0.5}), 0.0},
        Transfer{Poly({0, 0, 0.1, 0.05}), Times({{1, -1}, {1, -0.6}, {1, -0.2}}), 0.0},
        Transfer{Poly({0, 1}), Poly({1, -1.5, 0.5}), 0.0},
    };
    for (const Transfer& t : loops) {
        const RootLocusFigures f = Locus(t, DiscreteKind, 0.05);
        std::vector<double> gains;
        for (const LocusCrossing& c : f.crossings) {
            if (c.point.imag() >= 0.0) gains.push_back(c.gain);
        }
        std::sort(gains.begin(), gains.end());
        const std::vector<double> ratios = GainMarginRatios(t, 0.05);
        ASSERT_EQ(gains.size(), ratios.size());
        for (std::size_t i = 0; i < gains.size(); ++i) EXPECT_NEAR(gains[i], ratios[i], 1e-9 * ratios[i]);
    }
}

// The analysis of 10·L finds the same limit by the frequency response: Kc = 10·10^(GM/20).
TEST(RootLocusTest, CriticalGainAgreesWithTheAnalysisOfTheLoop) {
    const Transfer loops[] = {
        Transfer{Poly({10}), Times({{0, 1}, {2, 1}, {5, 1}}), 0.0},
        Transfer{Poly({10}), Times({{0, 1}, {4, 1}, {20, 4, 1}}), 0.0},
    };
    for (const Transfer& t : loops) {
        const RootLocusFigures f = Locus(Transfer{Poly({1}), t.denominator, 0.0});
        ASSERT_FALSE(f.crossings.empty());
        const LoopAnalysis a = AnalyseLoop(t, ContinuousKind, 1.0);
        ASSERT_TRUE(a.gainMarginAt.has_value());
        const double margin = a.crossovers[*a.gainMarginAt].margin;
        EXPECT_NEAR(f.crossings.front().gain, 10.0 * std::pow(10.0, margin / 20.0),
                    1e-8 * f.crossings.front().gain);
        EXPECT_NEAR(f.crossings.front().w, a.crossovers[*a.gainMarginAt].w, 1e-9);
    }
}

// The bound the sampling promises between consecutive points of a branch.
double StepLimit(const RootLocusFigures& f, Root from) {
    const Root centre{0.5 * (f.frame.xMin + f.frame.xMax), 0.5 * (f.frame.yMin + f.frame.yMax)};
    const double d = std::abs(from - centre);
    if (d >= 4.0 * f.scale) return 0.25 * d;
    return f.stepBound * std::max(1.0, (d / f.scale) * (d / f.scale));
}

// Each point is a closed-loop pole at its gain; consecutive points are within the sampling's
// bound; halfway between two samples (by gain) a closed-loop pole solved afresh lies within that
// bound of the segment's middle, so the branch follows one pole and does not jump to another.
TEST(RootLocusTest, BranchesAreRootsAndContinuousInK) {
    for (const LoopCase& c : LoopCases()) {
        SCOPED_TRACE(c.what);
        const RootLocusFigures f = Locus(c.t, c.kind, 0.1, c.sign);
        const int n = f.denominator.degree;
        std::size_t starts = 0;
        // Poles solved afresh at some 120 segments of each loop, spread over all its branches.
        std::size_t segments = 0;
        for (const std::vector<LocusPoint>& branch : f.branches) segments += branch.size();
        const std::size_t stride = std::max<std::size_t>(1, segments / 120);
        std::size_t counted = 0;
        for (const std::vector<LocusPoint>& branch : f.branches) {
            ASSERT_FALSE(branch.empty());
            if (branch.front().gain == 0.0) ++starts;
            for (std::size_t k = 0; k < branch.size(); ++k) {
                const LocusPoint& p = branch[k];
                ASSERT_LE(ClosedLoopResidual(c.t, c.kind, p.gain, p.value), RootResidualTol)
                    << "K = " << p.gain;
                if (k == 0) continue;
                const LocusPoint& q = branch[k - 1];
                EXPECT_GT(std::fabs(p.gain), std::fabs(q.gain));
                const double limit = StepLimit(f, q.value);
                ASSERT_LE(std::abs(p.value - q.value), limit * (1 + 1e-9)) << "jump at K = " << p.gain;
                if (++counted % stride != 0) continue;
                const double middle = 0.5 * (p.gain + q.gain);
                const Root chord = 0.5 * (p.value + q.value);
                const std::vector<AnalysedRoot> poles = ClosedLoopPoles(f, middle);
                double nearest = INFINITY;
                for (const AnalysedRoot& r : poles) nearest = std::min(nearest, std::abs(r.value - chord));
                ASSERT_LE(nearest, limit) << "no pole near the branch at K = " << middle;
            }
        }
        EXPECT_EQ(starts, static_cast<std::size_t>(n)) << "one branch from each pole";
        EXPECT_EQ(f.sampleRoots.size(), f.sampleGains.size() * static_cast<std::size_t>(n));
    }
}

// (p+3)/(p(p+1)): off the real axis the locus is the circle of centre -3 and radius √6, and the
// branches that leave for infinity go beyond the frame.
TEST(RootLocusTest, BranchesFollowTheCircleOfAZeroAndLeaveTheFrame) {
    const RootLocusFigures f = Locus(Transfer{Poly({3, 1}), Times({{0, 1}, {1, 1}}), 0.0});
    int onCircle = 0;
    for (const std::vector<LocusPoint>& branch : f.branches) {
        for (const LocusPoint& p : branch) {
            if (std::fabs(p.value.imag()) < 1e-6) continue;
            EXPECT_NEAR(std::abs(p.value + 3.0), std::sqrt(6.0), 1e-12) << "K = " << p.gain;
            ++onCircle;
        }
    }
    EXPECT_GT(onCircle, 50);
    // One pole reaches the zero, the other goes to -infinity along the real axis.
    std::vector<Root> ends;
    for (const std::vector<LocusPoint>& branch : f.branches) ends.push_back(branch.back().value);
    std::sort(ends.begin(), ends.end(), [](Root a, Root b) { return a.real() > b.real(); });
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_NEAR(ends[0].real(), -3.0, 0.25 * f.stepBound);
    EXPECT_LT(ends[1].real(), f.frame.xMin - 2.0 * f.scale);
}

TEST(RootLocusTest, CursorReadsTheGainAndThePolesAtTheNearestBranchPoint) {
    const Transfer t{Poly({1}), Times({{0, 1}, {2, 1}, {5, 1}}), 0.0};
    const RootLocusFigures f = Locus(t);
    struct Case {
        const char* what;
        Root position;
        double gain;  // expected, to gainRelTol
        double gainRelTol;
        double distance;  // at most
    };
    const double bound = 2.0 * f.stepBound;
    const Case cases[] = {
        // On the imaginary axis at the crossing: the interpolation between samples is within a
        // step of the exact point, so K is near 70 to the square of the relative step.
        {"the crossing", Root{0, std::sqrt(10.0)}, 70.0, 1e-3, bound},
        {"a little off the crossing", Root{0.01, std::sqrt(10.0)}, 70.0, 5e-3, 0.02},
        {"the breakaway point", Root{-0.880367, 0.0}, 4.060673, 1e-4, bound},
        {"beside a pole", Root{-5.0, 0.3}, 0.0, 0.0, 0.31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LocusReading r = ReadLocusAt(f, c.position);
        ASSERT_TRUE(r.found);
        EXPECT_LE(r.distance, c.distance);
        if (c.gain == 0.0) {
            EXPECT_LT(r.gain, 0.05);
        } else {
            EXPECT_NEAR(r.gain, c.gain, c.gainRelTol * c.gain);
        }
        ASSERT_EQ(r.poles.size(), 3u);
        for (const AnalysedRoot& p : r.poles) {
            EXPECT_LE(ClosedLoopResidual(t, ContinuousKind, r.gain, p.value), RootResidualTol);
            const double w = std::abs(p.value);
            EXPECT_NEAR(*p.naturalPulsation, w, 1e-15 * w);
            if (w > 0) {
                EXPECT_NEAR(*p.damping, -p.value.real() / w, 1e-15);
            }
        }
        EXPECT_TRUE(std::any_of(r.poles.begin(), r.poles.end(),
                                [&](const AnalysedRoot& p) { return p.value == r.point; }));
        EXPECT_LE(std::abs(r.point - c.position), r.distance + bound);
    }
    EXPECT_FALSE(ReadLocusAt(RootLocusFigures{}, Root{}).found);
}

// 4/(p² + 2p + 4): wn = 2, zeta = 0.5, overshoot e^(-pi·zeta/sqrt(1 - zeta²)), peak at
// pi/(wn·sqrt(1 - zeta²)); a discrete pole z is described by ln(z)/T.
TEST(RootLocusTest, ClosedLoopAtAGain) {
    const RootLocusFigures f = Locus(Transfer{Poly({1}), Poly({0, 2, 1}), 0.0});
    const LocusGainFigures g = LocusAtGain(f, 4.0);
    ASSERT_EQ(g.poles.size(), 2u);
    for (const AnalysedRoot& p : g.poles) {
        EXPECT_NEAR(*p.naturalPulsation, 2.0, 1e-14);
        EXPECT_NEAR(*p.damping, 0.5, 1e-14);
    }
    ASSERT_TRUE(g.step.overshootPercent && g.step.peakTime && g.step.finalValue);
    const double zeta = 0.5;
    EXPECT_NEAR(*g.step.finalValue, 1.0, 1e-12);
    EXPECT_NEAR(*g.step.overshootPercent, 100.0 * std::exp(-pi * zeta / std::sqrt(1 - zeta * zeta)), 1e-5);
    EXPECT_NEAR(*g.step.peakTime, pi / (2.0 * std::sqrt(1 - zeta * zeta)), 1e-5);

    // z² - 1.5z + 0.5 + 0.5·0.5: z = 0.75 ± j·sqrt(0.1875), T = 0.1.
    const RootLocusFigures d =
        Locus(Transfer{Poly({0, 0, 0.5}), Poly({1, -1.5, 0.5}), 0.0}, DiscreteKind, 0.1);
    const LocusGainFigures h = LocusAtGain(d, 0.5);
    ASSERT_EQ(h.poles.size(), 2u);
    const Root s = std::log(Root{0.75, std::sqrt(0.1875)}) / 0.1;
    for (const AnalysedRoot& p : h.poles) {
        EXPECT_NEAR(std::fabs(p.value.imag()), std::sqrt(0.1875), 1e-15);
        EXPECT_NEAR(*p.naturalPulsation, std::abs(s), 1e-12);
        EXPECT_NEAR(*p.damping, -s.real() / std::abs(s), 1e-14);
    }
}

TEST(RootLocusTest, RefusesWhatHasNoLocus) {
    struct Case {
        const char* what;
        Transfer t;
        int kind;
        const char* message;
    };
    const std::string refused = "Lieu des racines impossible : ";
    const Case cases[] = {
        {"a delay", Transfer{Poly({1}), Poly({1, 1}), 0.5}, ContinuousKind,
         "la boucle a un retard, son lieu a une infinit\xE9 de branches"},
        {"zero denominator", Transfer{Poly({1}), Poly({0, 0}), 0.0}, ContinuousKind, "d\xE9nominateur nul"},
        {"zero numerator", Transfer{Poly({0}), Poly({1, 1}), 0.0}, ContinuousKind, "num\xE9rateur nul"},
        {"a constant", Transfer{Poly({5}), Poly({2}), 0.0}, ContinuousKind, "la boucle n'a pas de p\xF4le"},
        {"a constant in z", Transfer{Poly({0, 5}), Poly({0, 2}), 0.0}, DiscreteKind,
         "la boucle n'a pas de p\xF4le"},
        {"improper", Transfer{Poly({1, 2, 1}), Poly({0, 1}), 0.0}, ContinuousKind,
         "plus de z\xE9ros que de p\xF4les"},
        {"non-causal in z", Transfer{Poly({1}), Poly({0, 1, -0.5}), 0.0}, DiscreteKind,
         "plus de z\xE9ros que de p\xF4les"},
        {"N proportional to D", Transfer{Poly({2, 2}), Poly({1, 1}), 0.0}, ContinuousKind,
         "la boucle est un gain constant"},
        {"not finite", Transfer{Poly({1}), Poly({INFINITY, 1}), 0.0}, ContinuousKind,
         "coefficients non finis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RootLocusFigures f;
        EXPECT_EQ(ComputeRootLocus(c.t, c.kind, 1.0, LocusSign::Positive, f), refused + c.message);
    }
    // A discrete loop keeps no delay: the field is not read.
    RootLocusFigures f;
    EXPECT_EQ(ComputeRootLocus(Transfer{Poly({0, 1}), Poly({1, -0.5}), 0.3}, DiscreteKind, 1.0,
                               LocusSign::Positive, f),
              "");
}

}  // namespace
}  // namespace qor
