// The pole placement solver: the Bezout equation, its refusals and its guards.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <sstream>
#include <string>

#include "algebra/PolePlacement.h"
#include "core/Text.h"
#include "tests/support/Polynomials.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

// Checks PlacePoles, which looks for R and S that make A·SF·S + B·RF·R a multiple of DBF, together
// with BezoutResidual and IsPolynomial. The solving tests pass R and S to ClosedLoop, which
// multiplies the loop out again, and compare the result with the scaled DBF, so a correct answer
// need not be known beforehand. The two refusal tests seed R and S with marker values, because one
// group of refusals must leave them alone and the other must overwrite them with 1. Coefficients
// run from the constant term upwards.
class PolePlacementTest : public test::QorTest {};

using test::Poly;

// Degree `degree`, every coefficient 1.
Polynomial Ones(int degree) {
    // The loop indexes coeff directly, so `degree` must not exceed MaxDegree. Ones(3) fills c0 to
    // c3, four coefficients.
    Polynomial p;
    for (int i = 0; i <= degree; ++i) p.coeff[i] = 1.0;
    p.degree = static_cast<std::int16_t>(degree);
    return p;
}

// The polynomials of a workload file of lines "NAME c0 c1 ...", read from the source tree.
std::map<std::string, Polynomial> ReadDesign(const std::string& path) {
    std::map<std::string, Polynomial> design;
    std::ifstream file(path);
    // This failure does not stop the test: an unreadable file gives an empty map, and the caller
    // has to notice. The path is relative, so it depends on the working directory of the test run.
    EXPECT_TRUE(file.good()) << path;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string name, word;
        // Blank lines have no name and are skipped before the map gets an entry for them.
        if (!(words >> name)) continue;
        Polynomial& p = design[name];
        int i = 0;
        // The bound keeps the writes inside coeff; words after the coefficient of power MaxDegree
        // are dropped without a failure.
        while (words >> word && i <= MaxDegree) {
            EXPECT_TRUE(ReadReal(word, p.coeff[i])) << word;
            ++i;
        }
        // After the loop `i` is the number of coefficients read, so "B 4 -3" ends with i = 2 and
        // degree 1.
        p.degree = static_cast<std::int16_t>(i - 1);
    }
    return design;
}

// A·SF·S + B·RF·R.
Polynomial ClosedLoop(const Polynomial& a, const Polynomial& b, const Polynomial& rf, const Polynomial& sf,
                      const Polynomial& r, const Polynomial& s) {
    Polynomial left, right;
    EXPECT_EQ(PolyMul(a, sf, left), "");
    // The result overwrites the first operand, here and in the two calls below that reuse `left`
    // or `right`, so PolyMul and PolyAdd must accept an output that is also an input. An empty
    // string is their sign of success.
    EXPECT_EQ(PolyMul(left, s, left), "");
    EXPECT_EQ(PolyMul(b, rf, right), "");
    EXPECT_EQ(PolyMul(right, r, right), "");
    EXPECT_EQ(PolyAdd(left, right, left), "");
    return left;
}

// The closed loop equals (lead A · lead SF / lead DBF)·DBF, every coefficient within
// `relTol` of the largest one.
void ExpectClosedLoopReachesDbf(const Polynomial& a, const Polynomial& b, const Polynomial& rf,
                                const Polynomial& sf, const Polynomial& dbf, const Polynomial& r,
                                const Polynomial& s, double relTol) {
    const Polynomial loop = ClosedLoop(a, b, rf, sf, r, s);
    // A mismatch leaves only this helper, and the calling test goes on. Without the check the loop
    // below would compare coefficients of different powers.
    ASSERT_EQ(loop.degree, dbf.degree);
    // S is monic, so the closed loop's leading coefficient is lead A · lead SF, whatever DBF's is.
    // The default design gives 1 · 1 / 6, the scaled one 2 · 4 / -2.5 = -3.2. DBF's leading
    // coefficient must not be zero.
    const double factor = a.coeff[a.degree] * sf.coeff[sf.degree] / dbf.coeff[dbf.degree];
    double largest = 0.0;
    // One absolute tolerance serves all powers, since a small coefficient may be the difference of
    // large terms and carry their rounding error. For the default design the largest is 77760 / 6
    // = 12960.
    for (int i = 0; i <= dbf.degree; ++i) largest = std::max(largest, std::fabs(factor * dbf.coeff[i]));
    for (int i = 0; i <= dbf.degree; ++i) {
        EXPECT_NEAR(loop.coeff[i], factor * dbf.coeff[i], relTol * largest) << "power " << i;
    }
}

// Unlike the closed-loop check, the tolerance scales with each expected value, so an expected 0
// would demand an exact 0.
void ExpectCoefficients(const Polynomial& p, std::initializer_list<double> expected, double relTol) {
    ASSERT_EQ(p.degree, static_cast<int>(expected.size()) - 1);
    int i = 0;
    for (const double c : expected) {
        EXPECT_NEAR(p.coeff[i], c, relTol * std::fabs(c)) << "coefficient " << i;
        ++i;
    }
}

// The window's default design: 18/(p(p+2)), SF = p, RF = 1, DBF as its script builds it.
const Polynomial DefaultA = Poly({0, 2, 1});
const Polynomial DefaultB = Poly({18});
const Polynomial DefaultRf = Poly({1});
const Polynomial DefaultSf = Poly({0, 1});
// Degree 5 fits the rule deg DBF = 2·deg A + deg RF + deg SF = 2·2 + 0 + 1. The leading 6 is
// deliberate input for the scaling: the loop reaches one sixth of these values.
const Polynomial DefaultDbf = Poly({77760, 48816, 14762.4, 2265.84, 180, 6});

TEST_F(PolePlacementTest, DefaultDesign) {
    Polynomial r, s;
    ASSERT_TRUE(PlacePoles(r, s, DefaultA, DefaultB, DefaultRf, DefaultSf, DefaultDbf));
    // By hand, with A·SF = p³ + 2p² and DBF / 6 = p⁵ + 30p⁴ + 377.64p³ + ...: s1 = 30 - 2 = 28 and
    // s0 = 377.64 - 2·28 = 321.64.
    ExpectCoefficients(s, {321.64, 28, 1}, 1e-12);
    // The lower powers give R: r0 = 12960 / 18 = 720, r1 = 8136 / 18 = 452, and r2 = (2460.4 -
    // 2·321.64) / 18 = 1817.12 / 18.
    ExpectCoefficients(r, {720, 452, 1817.12 / 18}, 1e-12);
    EXPECT_EQ(s.coeff[2], 1.0);  // S is monic by construction, not by computation
    ExpectClosedLoopReachesDbf(DefaultA, DefaultB, DefaultRf, DefaultSf, DefaultDbf, r, s, 1e-12);
    const Polynomial loop = ClosedLoop(DefaultA, DefaultB, DefaultRf, DefaultSf, r, s);
    ExpectCoefficients(loop, {12960, 8136, 2460.4, 377.64, 30, 1}, 1e-12);
}

// Non-unit leading coefficients everywhere, so every scale of the normalisation matters.
TEST_F(PolePlacementTest, ScaledInputsKeepTheIdentity) {
    const Polynomial a = Poly({-6, 1, 2});                          // 2p² + p - 6
    const Polynomial b = Poly({4, -3});                             // -3p + 4
    const Polynomial rf = Poly({1.5, 0.5});                         // 0.5(p + 3)
    const Polynomial sf = Poly({0.2, -0.7, 4});                     // 4p² - 0.7p + 0.2
    const Polynomial dbf = Poly({3, 17, 40, 52, 41, 20, 6, -2.5});  // degree 7 = 2·2 + 1 + 2
    Polynomial r, s;
    ASSERT_TRUE(PlacePoles(r, s, a, b, rf, sf, dbf));
    // deg S = deg DBF - deg A - deg SF = 7 - 2 - 2, and deg R = deg A + deg SF - 1 = 3. That
    // leaves 3 unknowns in the monic S and 4 in R, one for each power of DBF below the leading
    // one.
    EXPECT_EQ(s.degree, 3);
    EXPECT_EQ(r.degree, 3);
    EXPECT_EQ(s.coeff[3], 1.0);
    ExpectClosedLoopReachesDbf(a, b, rf, sf, dbf, r, s, 1e-10);
}

// deg A = 25, deg B = 24, RF = SF = 1, deg DBF = 50: the largest system the table allows.
TEST_F(PolePlacementTest, DegreeFiftyDesign) {
    std::map<std::string, Polynomial> in = ReadDesign("bench/data/place50.txt");
    // Stops here if the file was not read, before the solver sees empty polynomials.
    ASSERT_EQ(in["DBF"].degree, 50);
    Polynomial r, s;
    ASSERT_TRUE(PlacePoles(r, s, in["A"], in["B"], in["RF"], in["SF"], in["DBF"]));
    EXPECT_EQ(s.degree, 25);
    EXPECT_EQ(r.degree, 24);
    // The tolerance is far looser than in the small designs, because rounding error grows with a
    // system of 50 unknowns.
    ExpectClosedLoopReachesDbf(in["A"], in["B"], in["RF"], in["SF"], in["DBF"], r, s, 1e-6);
}

// A·SF and B·RF share the root -1: no failure, the least-squares answer.
TEST_F(PolePlacementTest, SingularSystemStillAnswers) {
    // At p = -1 both products vanish, but DBF is 1 - 3 + 3 - 1 + 0.5 = 0.5, so no R and S satisfy
    // the identity. The test asks only for finite numbers and no reported error.
    Polynomial r, s;
    ASSERT_TRUE(
        PlacePoles(r, s, Poly({0, 1, 1}), Poly({1, 1}), Poly({1}), Poly({1}), Poly({1, 3, 3, 1, 0.5})));
    for (int i = 0; i <= r.degree; ++i) EXPECT_TRUE(std::isfinite(r.coeff[i]));
    for (int i = 0; i <= s.degree; ++i) EXPECT_TRUE(std::isfinite(s.coeff[i]));
    EXPECT_TRUE(sink.errors.empty());
}

// The identity check after solving: designs with a solution leave a residual at rounding
// level, whatever their scale or size; a common root of A·SF and B·RF that DBF lacks leaves
// the part of DBF no controller reaches.
TEST_F(PolePlacementTest, BezoutResidualSeparatesSolvableDesigns) {
    std::map<std::string, Polynomial> in = ReadDesign("bench/data/place50.txt");
    const Polynomial p1 = Poly({1, 1});  // p + 1
    Polynomial a12, dbf3456, dbf1456;    // (p+1)(p+2), (p+3)(p+4)(p+5)(p+6), (p+1)(p+4)(p+5)(p+6)
    ASSERT_EQ(PolyMul(p1, Poly({2, 1}), a12), "");
    // At -1 this product is 2·3·4·5 = 120, so a loop sharing the root -1 cannot reach it. The next
    // one has -1 as a root, which makes the system singular yet solvable.
    ASSERT_EQ(PolyMul(Poly({12, 7, 1}), Poly({30, 11, 1}), dbf3456), "");
    ASSERT_EQ(PolyMul(Poly({4, 5, 1}), Poly({30, 11, 1}), dbf1456), "");
    struct Case {
        const char* what;
        Polynomial a, b, rf, sf, dbf;
        bool solvable;
    };
    // In the last case neither A nor B has the common root: RF and SF both bring in -3, where DBF
    // = (p + 1)⁴ is 16.
    const Case cases[] = {
        {"default design", DefaultA, DefaultB, DefaultRf, DefaultSf, DefaultDbf, true},
        {"scaled", Poly({-6, 1, 2}), Poly({4, -3}), Poly({1.5, 0.5}), Poly({0.2, -0.7, 4}),
         Poly({3, 17, 40, 52, 41, 20, 6, -2.5}), true},
        {"degree 50", in["A"], in["B"], in["RF"], in["SF"], in["DBF"], true},
        // In z^-1: A = 1 - 1.5q + 0.7q², B = 0.5q + 0.25q², SF = 1 - q, DBF = (1 - 0.5q)^5.
        {"discrete", Poly({1, -1.5, 0.7}), Poly({0, 0.5, 0.25}), Poly({1}), Poly({1, -1}),
         Poly({1, -2.5, 2.5, -1.25, 0.3125, -0.03125}), true},
        {"common root in DBF", a12, p1, Poly({1}), Poly({1}), dbf1456, true},
        {"common root", a12, p1, Poly({1}), Poly({1}), dbf3456, false},
        {"common root through RF and SF", Poly({2, 1}), Poly({1}), Poly({3, 1}), Poly({3, 1}),
         Poly({1, 4, 6, 4, 1}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Polynomial r, s;
        // PlacePoles returns true for the unsolvable designs as well; only the residual tells them
        // apart.
        ASSERT_TRUE(PlacePoles(r, s, c.a, c.b, c.rf, c.sf, c.dbf));
        const double residual = BezoutResidual(c.a, c.b, c.rf, c.sf, c.dbf, r, s);
        if (c.solvable) {
            EXPECT_LE(residual, 1e-14);
            ExpectClosedLoopReachesDbf(c.a, c.b, c.rf, c.sf, c.dbf, r, s, 1e-6);
        } else {
            EXPECT_GT(residual, 1e-3);
        }
    }
    // The two bounds pin BezoutTolerance between the groups above, so moving it outside this gap
    // fails even if the solver is unchanged.
    EXPECT_LT(1e-14, BezoutTolerance);
    EXPECT_LT(BezoutTolerance, 1e-3);
}

// The refusals here cover wrong degrees, non-finite coefficients and overflow during scaling. A
// NaN leading coefficient belongs here too, not with the zero ones of the next test.
TEST_F(PolePlacementTest, RefusalsLeaveRAndSUntouched) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Polynomial badDegree = DefaultA;
    badDegree.degree = -1;
    struct Case {
        const char* what;
        Polynomial a, b, rf, sf, dbf;
    };
    // Several cases satisfy the degree rule on purpose, so that another check must refuse them.
    // With A and SF constant, deg DBF = 0 + 1 + 0 holds, but R would have degree -1. With Ones(48)
    // as RF, 2·1 + 48 + 0 = 50 holds, but deg B + deg RF is 51.
    const Case cases[] = {
        {"deg DBF 4", DefaultA, DefaultB, DefaultRf, DefaultSf, Poly({1, 2, 3, 4, 5})},
        {"all constants", Poly({2}), Poly({3}), Poly({1}), Poly({1}), Poly({5})},
        {"A and SF constants", Poly({2}), Poly({3}), Poly({1, 1}), Poly({4}), Poly({1, 2})},
        {"degree -1", badDegree, DefaultB, DefaultRf, DefaultSf, DefaultDbf},
        {"deg B + deg RF > 50", Poly({1, 1}), Ones(3), Ones(48), Poly({1}), Ones(50)},
        {"NaN in A", Poly({0, nan, 1}), DefaultB, DefaultRf, DefaultSf, DefaultDbf},
        {"NaN in DBF", DefaultA, DefaultB, DefaultRf, DefaultSf, Poly({nan, 1, 1, 1, 1, 1})},
        {"infinite B", DefaultA, Poly({inf}), DefaultRf, DefaultSf, DefaultDbf},
        {"NaN leading RF", DefaultA, DefaultB, Poly({nan}), DefaultSf, DefaultDbf},
        // 1e300 / 1e-300 overflows while A is made monic.
        {"monic A overflows", Poly({1e300, 1, 1e-300}), DefaultB, DefaultRf, DefaultSf, DefaultDbf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Marker values no refusal would write, so any assignment to R or S shows up below.
        Polynomial r = Poly({7, 7}), s = Poly({9});
        EXPECT_FALSE(PlacePoles(r, s, c.a, c.b, c.rf, c.sf, c.dbf));
        EXPECT_EQ(r.degree, 1);
        EXPECT_EQ(r.coeff[0], 7.0);
        EXPECT_EQ(s.degree, 0);
        EXPECT_EQ(s.coeff[0], 9.0);
    }
}

TEST_F(PolePlacementTest, ZeroLeadingCoefficientSetsRAndSToOne) {
    const Polynomial zeroLeadA = Poly({1, 1, 0});  // 0·p² + p + 1, degree 2
    struct Case {
        const char* what;
        Polynomial a, b, rf, sf, dbf;
    };
    // Each degree field still fits deg DBF = 5, so the zero leading coefficient is the only reason
    // to refuse.
    const Case cases[] = {
        {"A", zeroLeadA, DefaultB, DefaultRf, DefaultSf, DefaultDbf},
        {"B", DefaultA, Poly({1, 0}), DefaultRf, DefaultSf, DefaultDbf},
        {"RF", DefaultA, DefaultB, Poly({0}), DefaultSf, DefaultDbf},
        {"SF", DefaultA, DefaultB, DefaultRf, Poly({1, 0}), DefaultDbf},
        {"DBF", DefaultA, DefaultB, DefaultRf, DefaultSf, Poly({1, 2, 3, 4, 5, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Polynomial r = Poly({7, 7}), s = Poly({9, 9, 9});
        EXPECT_FALSE(PlacePoles(r, s, c.a, c.b, c.rf, c.sf, c.dbf));
        for (const Polynomial* p : {&r, &s}) {
            EXPECT_EQ(p->degree, 0);
            EXPECT_EQ(p->coeff[0], 1.0);
            // The markers had a nonzero value here, so this shows that the old coefficient is
            // cleared and not merely hidden by the lower degree.
            EXPECT_EQ(p->coeff[1], 0.0);
        }
    }
}

TEST_F(PolePlacementTest, IsPolynomial) {
    Transfer lag = UnitTransfer();  // 1/(p+1)
    lag.denominator = Poly({1, 1});
    Transfer three = UnitTransfer();
    three.numerator = Poly({3});
    Transfer delayed = UnitTransfer();  // p·e^(-0.1p)
    delayed.numerator = Poly({0, 1});
    delayed.delay = 0.1;
    Transfer ratio = UnitTransfer();  // 18/5: the denominator's value is not looked at
    ratio.numerator = Poly({18});
    ratio.denominator = Poly({5});
    Transfer noNumerator = UnitTransfer();
    // Degree -1 stands for a numerator with no coefficients, which does not count as a polynomial
    // even over a constant denominator.
    noNumerator.numerator.degree = -1;
    EXPECT_FALSE(IsPolynomial(lag));
    EXPECT_TRUE(IsPolynomial(three));
    EXPECT_FALSE(IsPolynomial(delayed));
    EXPECT_TRUE(IsPolynomial(ratio));
    EXPECT_FALSE(IsPolynomial(noNumerator));
}

}  // namespace
}  // namespace qor
