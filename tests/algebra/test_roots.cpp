// Roots of polynomials: exact zeros, eigenvalues polished to round-off, multiplicity groups.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "algebra/Roots.h"
#include "tests/support/Polynomials.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::Poly;

// ∏ (x − r)^m over the groups, in real arithmetic: a complex root brings its conjugate.
Polynomial FromGroups(std::initializer_list<RootGroup> groups) {
    Polynomial p = Poly({1});
    const auto times = [&p](std::initializer_list<double> factor) {
        Polynomial out;
        ASSERT_EQ(PolyMul(p, Poly(factor), out), "");
        p = out;
    };
    for (const RootGroup& g : groups) {
        for (int k = 0; k < g.multiplicity; ++k) {
            if (g.value.imag() == 0.0) {
                times({-g.value.real(), 1});
            } else {
                times({std::norm(g.value), -2 * g.value.real(), 1});
            }
        }
    }
    return p;
}

// Groups sorted by real part, then imaginary part, for comparison.
std::vector<RootGroup> Sorted(std::vector<RootGroup> groups) {
    std::sort(groups.begin(), groups.end(), [](const RootGroup& a, const RootGroup& b) {
        if (a.value.real() != b.value.real()) return a.value.real() < b.value.real();
        return a.value.imag() < b.value.imag();
    });
    return groups;
}

TEST(RootsTest, GroupsAndMultiplicities) {
    struct Case {
        const char* what;
        Polynomial p;
        std::vector<RootGroup> expected;  // sorted by real, then imaginary part
        double tolerance;
    };
    const Case cases[] = {
        {"p^2+2p: an exact 0", Poly({0, 2, 1}), {{{-2, 0}, 1}, {{0, 0}, 1}}, 1e-15},
        {"p^3: a triple 0", Poly({0, 0, 0, 1}), {{{0, 0}, 3}}, 0},
        {"leading zeros dropped", Poly({2, 1, 0, 0}), {{{-2, 0}, 1}}, 1e-15},
        {"(p+1)^2", FromGroups({{{-1, 0}, 2}}), {{{-1, 0}, 2}}, 1e-15},
        {"(p+1)^3", FromGroups({{{-1, 0}, 3}}), {{{-1, 0}, 3}}, 1e-14},
        {"(p+2)^5", FromGroups({{{-2, 0}, 5}}), {{{-2, 0}, 5}}, 1e-12},
        {"(p^2+1)^2", FromGroups({{{0, 1}, 2}}), {{{0, -1}, 2}, {{0, 1}, 2}}, 1e-14},
        {"(p-2)(p+3)(p^2+2p+5)",
         FromGroups({{{2, 0}, 1}, {{-3, 0}, 1}, {{-1, 2}, 1}}),
         {{{-3, 0}, 1}, {{-1, -2}, 1}, {{-1, 2}, 1}, {{2, 0}, 1}},
         1e-14},
        {"1e-3 apart stay apart",
         FromGroups({{{-1, 0}, 1}, {{-1.001, 0}, 1}}),
         {{{-1.001, 0}, 1}, {{-1, 0}, 1}},
         1e-12},
        {"double root beside simple ones",
         FromGroups({{{-0.5, 0}, 2}, {{-10, 0}, 1}, {{3, 4}, 1}}),
         {{{-10, 0}, 1}, {{-0.5, 0}, 2}, {{3, -4}, 1}, {{3, 4}, 1}},
         1e-13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<RootGroup> groups = Sorted(PolyRootGroups(c.p));
        ASSERT_EQ(groups.size(), c.expected.size());
        for (std::size_t i = 0; i < groups.size(); ++i) {
            EXPECT_EQ(groups[i].multiplicity, c.expected[i].multiplicity) << i;
            EXPECT_LE(std::abs(groups[i].value - c.expected[i].value),
                      c.tolerance * std::abs(c.expected[i].value) + c.tolerance)
                << i;
            if (c.expected[i].value.imag() == 0.0) {
                EXPECT_EQ(groups[i].value.imag(), 0.0) << i;
            }
        }
    }
    EXPECT_TRUE(PolyRootGroups(Poly({0, 0, 0})).empty());
    EXPECT_TRUE(PolyRootGroups(Poly({4})).empty());
}

// Coefficients from 1E-300 to 1E300: found on the scaled polynomial, every root to a few
// round-offs of its closed form, none lost to an overflow of the companion matrix.
TEST(RootsTest, ExtremeCoefficients) {
    const double r3 = std::sqrt(3.0);
    struct Case {
        const char* what;
        Polynomial p;
        std::vector<Root> expected;  // sorted by real, then imaginary part
    };
    const Case cases[] = {
        // 1E-155·p² - p + 1E155 = 1E-155·(p² - 1E155·p + 1E310): (1 ± j√3)/2·1E155.
        {"1E-155p² - p + 1E155",
         Poly({1e155, -1, 1e-155}),
         {{0.5e155, -r3 / 2 * 1e155}, {0.5e155, r3 / 2 * 1e155}}},
        // p² + 1E300·p + 1: -1E300 and -1E-300.
        {"p² + 1E300p + 1", Poly({1, 1e300, 1}), {{-1e300, 0}, {-1e-300, 0}}},
        {"1E-200p² + p + 1E-200", Poly({1e-200, 1, 1e-200}), {{-1e200, 0}, {-1e-200, 0}}},
        {"p + 1E306", Poly({1e306, 1}), {{-1e306, 0}}},
        // (p - 1E100)(p - 2E100)(p + 3E100)
        {"three roots near 1E100", Poly({6e300, -7e200, 0, 1}), {{-3e100, 0}, {1e100, 0}, {2e100, 0}}},
        // (p² + 1E-200)(p + 1E-100): ±1E-100j and -1E-100
        {"three roots near 1E-100",
         Poly({1e-300, 1e-200, 1e-100, 1}),
         {{-1e-100, 0}, {0, -1e-100}, {0, 1e-100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<RootGroup> groups = Sorted(PolyRootGroups(c.p));
        ASSERT_EQ(groups.size(), c.expected.size());
        for (std::size_t i = 0; i < groups.size(); ++i) {
            EXPECT_EQ(groups[i].multiplicity, 1);
            EXPECT_LE(std::abs(groups[i].value - c.expected[i]), 1e-14 * std::abs(c.expected[i])) << i;
        }
    }
}

// The coefficients named `name` in a bench workload file.
Polynomial Workload(const std::string& file, const std::string& name) {
    std::ifstream in("bench/data/" + file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first != name) continue;
        Polynomial p;
        int i = 0;
        for (double c; words >> c;) p.coeff[i++] = c;
        p.degree = static_cast<std::int16_t>(i - 1);
        return p;
    }
    ADD_FAILURE() << file << " " << name;
    return Poly({1});
}

// The degree-50 closed loop of the pole placement workload and the order-40 transfer: every
// root's backward error at round-off level, and as many roots as the degree.
TEST(RootsTest, HighDegreeResidualsAtRoundOff) {
    constexpr double RoundOffResidual = 8e-16;
    for (const auto& [file, name, degree] :
         {std::tuple{"place50.txt", "DBF", 50}, {"tf40.txt", "den", 40}, {"tf40.txt", "num", 19}}) {
        SCOPED_TRACE(std::string(file) + " " + name);
        const Polynomial p = Workload(file, name);
        ASSERT_EQ(p.degree, degree);
        const std::vector<Root> roots = FlattenRoots(PolyRootGroups(p));
        ASSERT_EQ(static_cast<int>(roots.size()), degree);
        double worst = 0.0;
        for (const Root& r : roots) worst = std::max(worst, RootResidual(p, r));
        EXPECT_LE(worst, RoundOffResidual);
    }
}

}  // namespace
}  // namespace qor
