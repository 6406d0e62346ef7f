// The frequency command: its checks in order, the grid, gain and continuous phase, Nyquist
// radii, grid steps and floating-point faults.
#include <cmath>
#include <functional>

#include "core/Memory.h"
#include "plot/PlotWindowState.h"
#include "responses/ResponseBuffers.h"
#include "tests/responses/ResponsesTest.h"
#include "app/FrequencyPanel.h"

namespace qor {
namespace {

using test::Cp;

// Drives the frequency command end to end, then tests the curve and grid-step functions it relies
// on. A test builds a FrequencyRequest, directly or through Run, passes it to OkFreqClick and
// checks the returned outcome, the messages in sink.errors and the vectors left in
// gFrequencyResults. BodeOf reads that shared global back, so it needs a successful command before
// it. Several tests compare AllocatedBytes before and after, so whatever is allocated between the
// two readings must be released or the balance fails.
class FrequencyTest : public test::ResponsesTest {
protected:
    // Gains (dB) and phases (degrees) of curve c over the whole grid, as the Bode plot makes them.
    void BodeOf(int curve, std::vector<double>& gain, std::vector<double>& phase) {
        const FrequencyResults& r = gFrequencyResults;
        const int n = r.pointCount;
        Vector<double> x = AllocVector<double>(1, n);
        Vector<double> y = AllocVector<double>(1, n);
        CurveBounds bounds;
        // The results are indexed from 0 and the output vectors from 1, so range 0..n-1 lands in
        // x[1]..x[n]. For Bode, x receives the phase and y the gain, which is why phase is copied
        // from x below.
        CurvePoints(PlotBode, r.re[CurveSlot(curve)], r.im[CurveSlot(curve)], 0, n - 1, false, false, x, y,
                    bounds);
        phase.assign(x.first, x.first + n);
        gain.assign(y.first, y.first + n);
        // Freed with the same bounds as the allocation, and only after both vectors have been
        // copied out.
        FreeVector(x, 1, n);
        FreeVector(y, 1, n);
    }

    // The fields are passed as text because the command parses, clamps and rewrites them itself.
    // Type 0 is Bode, 1 Black and 2 Nyquist. The default range covers four decades.
    FrequencyOutcome Run(std::vector<std::string> lines, const std::string& w0 = "1e-2",
                         const std::string& w1 = "1e2", const std::string& points = "250", int type = 0) {
        FrequencyRequest request;
        request.lines = std::move(lines);
        request.w0Text = w0;
        request.w1Text = w1;
        request.pointsText = points;
        request.typeIndex = type;
        return OkFreqClick(request);
    }
};

// A formula of exactly 230 characters that compiles (48 products and their sum).
std::string Formula230() {
    // The length adds up as 3 for "P*1", 8 terms of 4 characters for k = 2..9 and 39 terms of 5
    // for k = 10..48: 3 + 32 + 195 = 230. Changing the last k breaks the boundary test.
    std::string text = "P*1";
    for (int k = 2; k <= 48; ++k) text += "+P*" + std::to_string(k);
    return text;
}

TEST_F(FrequencyTest, CompileCurveFormulasRefusals) {
    const std::string tooLong = "1+" + std::string(229, '1');  // 231 characters
    ASSERT_EQ(Formula230().size(), 230u);
    struct Case {
        std::vector<std::string> lines;
        std::string message;
    };
    // A lone line gives the bare message; with several lines the message starts with the number of
    // the faulty curve, counted from 1. Five lines are refused for their count although each would
    // compile.
    const Case cases[] = {
        {{"1", "1", "1", "1", "1"}, "Vous pouvez tracer 4 Courbes au maximum"},
        {{tooLong}, "Ligne Trop Longue"},
        {{std::string(300, '1')}, "Ligne Trop Longue"},
        {{std::string(120'000, '1') + "/(p+1)"}, "Ligne Trop Longue"},  // never cut into a number
        {{""}, "Instruction Vide"},
        {{"1/(p+1)", "(p"}, Cp(" Courbe n°2:Mauvais Parenthesage")},
        {{"1", tooLong, "1"}, Cp(" Courbe n°2:Ligne Trop Longue")},
        {{"", "1"}, Cp(" Courbe n°1:Instruction Vide")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CurveLists lists;
        EXPECT_EQ(CompileCurveFormulas(c.lines, lists), c.message);
        // Released after a refusal too, since lines before the faulty one may already have been
        // compiled.
        FreeCurveLists(lists);
    }
    // Exactly 230 characters pass where 231 were refused above. The two lines fill slots 0 and 1.
    CurveLists lists;
    EXPECT_EQ(CompileCurveFormulas({Formula230(), "P"}, lists), "");
    EXPECT_NE(ListFirst(lists[0]), nullptr);
    EXPECT_NE(ListFirst(lists[1]), nullptr);
    EXPECT_EQ(CompileCurveFormulas({}, lists), "");  // releases what the slots held
    EXPECT_EQ(ListFirst(lists[0]), nullptr);
}

TEST_F(FrequencyTest, DefaultPanelGivesTwoCurvesOnTheGrid) {
    // Set beforehand so that the check below proves the command itself switches it off.
    gCompilation.StrictKinds = true;
    const FrequencyOutcome out = OkFreqClick(FrequencyRequest{});
    EXPECT_EQ(out.message, "");
    EXPECT_TRUE(sink.errors.empty());
    EXPECT_FALSE(gCompilation.StrictKinds);
    EXPECT_EQ(out.w0Text, "0.01");
    EXPECT_EQ(out.w1Text, "100");
    EXPECT_EQ(out.pointsText, "250");
    EXPECT_EQ(out.contentIndicator, PlotContent::TwoGraphs);
    EXPECT_TRUE(out.xScaleEnabled);
    EXPECT_FALSE(out.yScaleEnabled);
    const FrequencyResults& r = gFrequencyResults;
    ASSERT_EQ(r.pointCount, 250);
    EXPECT_EQ(r.curveCount, 2);
    EXPECT_EQ(r.plotType, PlotBode);
    EXPECT_EQ(r.pulsations[0], 0.01);
    EXPECT_NEAR(r.pulsations[249], 100.0, 1e-9);
    // The grid is geometric: 250 points make 249 equal ratios over 1e4, so each pulsation is about
    // 1.0377 times the one before.
    EXPECT_NEAR(r.pulsations[1] / r.pulsations[0], std::pow(1e4, 1.0 / 249), 1e-13);
    for (const Vector<double>& v : r.re) EXPECT_EQ(v.Size(), 250);  // all four are allocated

    // The second curve's phase runs continuously from about 0 down to about -180 degrees.
    std::vector<double> gain, phase;
    BodeOf(2, gain, phase);
    EXPECT_NEAR(phase.front(), 0.0, 0.5);
    EXPECT_NEAR(phase.back(), -180.0, 0.5);
    // A phase wrapped into ±180 would jump by 360 somewhere; a strict fall of less than 20 degrees
    // per step rules that out.
    for (std::size_t j = 1; j < phase.size(); ++j) {
        ASSERT_LT(phase[j], phase[j - 1]);
        ASSERT_GT(phase[j], phase[j - 1] - 20.0);
    }
    EXPECT_NEAR(gain[0], 0.0, 1e-3);
}

TEST_F(FrequencyTest, ChecksInOrderWithTheirMessages) {
    using Edit = std::function<void(FrequencyRequest&)>;
    struct Case {
        Edit edit;
        const char* message;
        PlotContent contentIndicator;
    };
    constexpr PlotContent Nothing = PlotContent::Nothing;
    constexpr PlotContent Bode = PlotContent::TwoGraphs;
    constexpr PlotContent Single = PlotContent::OneGraph;
    // Several requests hold two faults, and the message expected is that of the earlier check. The
    // order is curve count, trace type, W0, W1, pulsation range, number of points. The content
    // indicator stays at Nothing until the type is accepted, then follows the type even when a
    // later check fails.
    const Case cases[] = {
        {[](FrequencyRequest& q) {
             q.lines.assign(5, "1");
             q.typeIndex = -1;
         },
         "Vous pouvez tracer 4 Courbes au maximum", Nothing},
        {[](FrequencyRequest& q) {
             q.typeIndex = -1;
             q.w0Text = "x";
         },
         "Type de Trace INCONNU", Nothing},
        {[](FrequencyRequest& q) { q.typeIndex = 4; }, "Type de Trace INCONNU", Nothing},
        {[](FrequencyRequest& q) {
             q.w0Text = "abc";
             q.w1Text = "x";
         },
         "W0 n'est pas une valeur numerique", Bode},
        {[](FrequencyRequest& q) {
             q.typeIndex = 2;
             // A trailing space is refused, while a leading one is accepted, as " 2" shows in the
             // next test.
             q.w1Text = "1e2 ";
         },
         "W1 n'est pas une valeur numerique", Single},
        {[](FrequencyRequest& q) {
             q.w0Text = "10";
             q.w1Text = "1";
             q.pointsText = "x";
         },
         "Mauvais Choix de Pulsation", Bode},
        {[](FrequencyRequest& q) {
             // Both values are clamped to 1e9, which leaves an empty range although the typed
             // values were in order.
             q.w0Text = "1e10";
             q.w1Text = "2e10";
         },
         "Mauvais Choix de Pulsation", Bode},
        {[](FrequencyRequest& q) { q.pointsText = "1"; }, "Nombre de points Incorrect", Bode},
        {[](FrequencyRequest& q) { q.pointsText = "-5"; }, "Nombre de points Incorrect", Bode},
        {[](FrequencyRequest& q) { q.pointsText = "2.5"; }, "Nombre de points Incorrect", Bode},
        {[](FrequencyRequest& q) { q.pointsText = ""; }, "Nombre de points Incorrect", Bode},
        {[](FrequencyRequest& q) { q.pointsText = "10 "; }, "Nombre de points Incorrect", Bode},
        {[](FrequencyRequest& q) { q.pointsText = "99999999999"; }, "Nombre de points Incorrect", Bode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FrequencyRequest request;
        c.edit(request);
        // The sink accumulates messages, so it is emptied for each case to let the comparison
        // below demand exactly one.
        sink.errors.clear();
        const std::int64_t before = AllocatedBytes;
        const FrequencyOutcome out = OkFreqClick(request);
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(sink.errors, std::vector<std::string>{c.message});
        EXPECT_EQ(out.contentIndicator, c.contentIndicator);
        EXPECT_TRUE(gFrequencyResults.pulsations.IsNull());
        EXPECT_EQ(AllocatedBytes, before);  // the compiled lists are released
    }
}

TEST_F(FrequencyTest, FieldsAreClampedAndRewritten) {
    // 1e-12 is raised to the lower limit 1e-9, the leading space is accepted, and 9000 points are
    // cut to MaxPoints in the results only.
    FrequencyOutcome out = Run({"1/(p+1)"}, "1e-12", " 2", "9000");
    EXPECT_EQ(out.message, "");
    EXPECT_EQ(out.w0Text, "1E-9");
    EXPECT_EQ(out.w1Text, "2");
    EXPECT_EQ(out.pointsText, "9000");  // the field keeps the typed text
    EXPECT_EQ(gFrequencyResults.pointCount, MaxPoints);
    EXPECT_EQ(gFrequencyResults.pulsations[0], 1e-9);

    out = Run({"1/(p+1)"}, "1e10", "2e10");
    EXPECT_EQ(out.message, "Mauvais Choix de Pulsation");
    EXPECT_EQ(out.w0Text, "1000000000");  // 10 digits
    EXPECT_EQ(out.w1Text, "1000000000");
    EXPECT_EQ(gFrequencyResults.pointCount, MaxPoints);  // a failed command leaves N alone

    // Two is the smallest count accepted; the grid is then just its two ends.
    out = Run({"1/(p+1)"}, "1", "100", " +2");
    EXPECT_EQ(out.message, "");
    ASSERT_EQ(gFrequencyResults.pointCount, 2);
    EXPECT_EQ(gFrequencyResults.pulsations[0], 1.0);
    EXPECT_NEAR(gFrequencyResults.pulsations[1], 100.0, 1e-12);
}

TEST_F(FrequencyTest, EmptyMemoAndMixedKindsAreAccepted) {
    // With no formulas the command still succeeds and builds the pulsation grid, only without
    // curves.
    EXPECT_EQ(Run({}).message, "");
    EXPECT_EQ(gFrequencyResults.curveCount, 0);
    EXPECT_FALSE(gFrequencyResults.pulsations.IsNull());

    Define("G", "1/(p+1)");
    Define("H", "1/(1-0.5/Z)", DiscreteKind, 0.1);
    // G is continuous and H discrete. The sum is accepted even with strict kinds requested,
    // because the command clears the flag.
    gCompilation.StrictKinds = true;
    EXPECT_EQ(Run({"G+H"}, "1e-2", "1e2", "250", 1).message, "");
    EXPECT_EQ(gFrequencyResults.plotType, PlotBlack);
}

TEST_F(FrequencyTest, IntegratorsKeepTheirPhaseAndZerosGiveMinus200dB) {
    ASSERT_EQ(Run({"1/p", "1/p/p", "p*p+1", "1/((p+1)*(p+1)*(p+1))"}, "1", "10", "50").message, "");
    std::vector<double> gain, phase;
    BodeOf(1, gain, phase);
    for (double value : phase) ASSERT_NEAR(value, -90.0, 1e-9);
    EXPECT_NEAR(gain[0], 0.0, 1e-12);
    BodeOf(2, gain, phase);
    for (double value : phase) ASSERT_NEAR(value, -180.0, 1e-9);  // of ±180, the one nearest -90
    BodeOf(3, gain, phase);  // exactly 0 at ω = 1, then a negative real value
    // A zero value has no logarithm and no angle: the gain is set to -200 dB and the phase keeps
    // its reference, which is -90 at the first point.
    EXPECT_EQ(gain[0], -200.0);
    EXPECT_EQ(phase[0], -90.0);
    EXPECT_NEAR(phase[1], -180.0, 1e-9);
    BodeOf(4, gain, phase);  // continuous past -180
    // Each of the three poles contributes -atan(10), about -84.29 degrees, so the total is about
    // -252.87. The principal angle would be 107.13.
    EXPECT_NEAR(phase.back(), -3 * std::atan(10.0) * 180 / std::numbers::pi, 1e-9);
    EXPECT_LT(phase.back(), -250.0);
}

TEST_F(FrequencyTest, GainPhaseRepresentatives) {
    struct Case {
        double re, im, reference, gain, phase;
    };
    // The gain is 20·log10 of the modulus, and the phase is the angle, shifted by whole turns,
    // nearest the reference. For 1 + i and reference -400, the angle 45 becomes -315, which is 85
    // away, rather than -675, which is 275 away.
    const Case cases[] = {
        {1, 0, -90, 0, 0},
        {0, 1, -90, 0, -270},  // 90 and -270 are as near: the lower one
        {0, -1, -90, 0, -90},
        {-1, 0, -90, 0, -180},
        {-1, 0, 0, 0, -180},  // 180 and -180 are as near: the lower one
        {-1, 0, 10, 0, 180},
        {1, 0, 720, 0, 720},
        {1, 1, -400, 3.0102999566398120, -315},
        {100, 0, 0, 40, 0},
        {0, 0, 37, -200, 37},
        {1e-170, 0, -90, -3400, 0},  // a square below the double range still has a modulus
        {1e200, 1e200, -90, 4003.0102999566398, 45},
        {1, 0, 1e300, 0, 0},  // a reference beyond reach keeps the principal angle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.re << " " << c.im << " " << c.reference);
        const GainPhaseValue v = GainPhase(c.re, c.im, c.reference);
        EXPECT_NEAR(v.gain, c.gain, 1e-9);
        // The tolerance grows with the size of the phase but never falls below 1e-9, so an
        // expected phase of 0 can still be compared.
        EXPECT_NEAR(v.phase, c.phase, 1e-9 * std::max(1.0, std::fabs(c.phase)));
    }
    // A reference that is not a number also falls back to the principal angle.
    const GainPhaseValue v = GainPhase(0, -1, NAN);
    EXPECT_EQ(v.phase, -90.0);
}

TEST_F(FrequencyTest, CurvePointsNyquistRadiiAndBounds) {
    Vector<double> re = AllocVector<double>(0, 3);
    Vector<double> im = AllocVector<double>(0, 3);
    Vector<double> x = AllocVector<double>(1, 4);
    Vector<double> y = AllocVector<double>(1, 4);
    const double values[4][2] = {{100, 0}, {-60, 80}, {0.3, 0.4}, {0, -1}};
    for (int k = 0; k < 4; ++k) {
        re[k] = values[k][0];
        im[k] = values[k][1];
    }
    CurveBounds bounds{-7, 7, -8, 8};
    // The two flags say which ranges the caller fixes: here x is recomputed from the points and y
    // is kept.
    CurvePoints(PlotNyquist, re, im, 0, 3, false, true, x, y, bounds);
    // A modulus above 1 is drawn at radius 1 + log10(modulus) in the same direction. (-60, 80) has
    // modulus 100, so radius 3 along (-0.6, 0.8) gives (-1.8, 2.4). Moduli up to 1 are unchanged.
    const double expected[4][2] = {{3, 0}, {-1.8, 2.4}, {0.3, 0.4}, {0, -1}};
    for (int j = 1; j <= 4; ++j) {
        EXPECT_NEAR(x[j], expected[j - 1][0], 1e-12);
        EXPECT_NEAR(y[j], expected[j - 1][1], 1e-12);
    }
    EXPECT_NEAR(bounds.xMin, -1.8, 1e-12);
    EXPECT_NEAR(bounds.xMax, 3, 1e-12);
    EXPECT_EQ(bounds.yMin, -8);  // fixed by the caller
    EXPECT_EQ(bounds.yMax, 8);

    // A sub-range starts its phase chain at -90 again: the second point alone.
    CurvePoints(PlotBlack, re, im, 1, 2, false, false, x, y, bounds);
    // The angle 126.87 becomes -233.13, which is nearer to -90. Chained after point 0, whose phase
    // is 0, it would have stayed at 126.87, so this value proves the restart.
    EXPECT_NEAR(x[1], std::atan2(80, -60) * 180 / std::numbers::pi - 360, 1e-9);
    EXPECT_NEAR(y[1], 40, 1e-12);
    EXPECT_NEAR(y[2], 20 * std::log10(0.5), 1e-12);
    // With neither range fixed, the -8..8 left from the first call is replaced by the gains of
    // these two points.
    EXPECT_EQ(bounds.yMin, y[2]);
    EXPECT_EQ(bounds.yMax, y[1]);
    for (Vector<double>* v : {&x, &y}) FreeVector(*v, 1, 4);
    for (Vector<double>* v : {&re, &im}) FreeVector(*v, 0, 3);
}

TEST_F(FrequencyTest, ZoomedRangeRestartsThePhaseNearMinus90) {
    ASSERT_EQ(Run({"1/((p+1)*(p+1)*(p+1)*(p+1)*(p+1))"}, "1e-2", "1e2", "100").message, "");
    std::vector<double> gain, phase;
    BodeOf(1, gain, phase);
    ASSERT_LT(phase.back(), -400.0);
    const FrequencyResults& r = gFrequencyResults;
    Vector<double> x = AllocVector<double>(1, 10);
    Vector<double> y = AllocVector<double>(1, 10);
    CurveBounds bounds;
    // Ten points at the end of the grid, where the full chain is near -443 degrees. Restarted from
    // -90, the same angle comes out one turn higher, near -83.
    CurvePoints(PlotBode, r.re[0], r.im[0], 90, 99, false, false, x, y, bounds);
    EXPECT_NEAR(x[1], phase[90] + 360, 1e-9);
    EXPECT_NEAR(x[1], -90, 180);
    FreeVector(x, 1, 10);
    FreeVector(y, 1, 10);
}

TEST_F(FrequencyTest, GridSteps) {
    struct Case {
        double min, max, gain, phase;
    };
    // The step depends on the span. Spans 1.4 and 1.6 lie on either side of a change from 0.1 to
    // 0.5 in the gain step. For wide spans the gain step stays at 50, while the phase step moves
    // to 45, 90 and then a full turn.
    const Case cases[] = {
        {0, 1.4, 0.1, 0.5}, {0, 1.6, 0.5, 0.5}, {-10, 0, 1, 1},    {0, 100, 10, 10},
        {-80, 0, 10, 10},   {0, 400, 50, 45},   {0, 1000, 50, 90}, {0, 1e5, 50, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max - c.min);
        EXPECT_EQ(GainGridStep(c.min, c.max), c.gain);
        EXPECT_EQ(PhaseGridStep(c.min, c.max), c.phase);
    }
}

TEST_F(FrequencyTest, FloatingPointFaultAbandonsTheCommand) {
    const std::int64_t before = AllocatedBytes;
    // At ω = 1, p*p + 1 is exactly 0. The fault comes from the second curve, so the checks below
    // also show that nothing of the valid first curve is kept.
    const FrequencyOutcome out = Run({"1/(p+1)", "1/(p*p+1)"}, "1", "1e2");  // a pole on the first point
    EXPECT_EQ(out.message, Cp("Division par zéro en virgule flottante"));
    EXPECT_EQ(sink.errors, std::vector<std::string>{out.message});
    EXPECT_TRUE(gFrequencyResults.pulsations.IsNull());
    EXPECT_TRUE(gFrequencyResults.re[0].IsNull());
    EXPECT_EQ(gFrequencyResults.curveCount, 0);
    EXPECT_EQ(AllocatedBytes, before);

    const int g = Define("G", "1/(p+1)");  // a denominator that vanishes inside FreqEvaluate
    // The coefficients are zeroed directly in the table after the definition, so the denominator
    // is 0 at every pulsation and the formula itself still compiles.
    gTable.Transfers[g].denominator.coeff[1] = 0.0;
    gTable.Transfers[g].denominator.coeff[0] = 0.0;
    EXPECT_EQ(Run({"G"}).message, Cp("Division par zéro en virgule flottante"));

    // The next command runs normally.
    EXPECT_EQ(Run({"1/(p+1)"}).message, "");
    EXPECT_EQ(gFrequencyResults.curveCount, 1);
}

TEST_F(FrequencyTest, FreeAllReleasesAndCanRunTwice) {
    const std::int64_t before = AllocatedBytes;
    ASSERT_EQ(Run({"1/(p+1)"}).message, "");
    // Nine vectors of 250 doubles of 8 bytes, 18000 bytes in all: the pulsations plus four real
    // and four imaginary parts, allocated even for a single curve.
    EXPECT_GT(AllocatedBytes, before + std::int64_t{9} * 250 * 8);
    FreeAll();
    EXPECT_EQ(AllocatedBytes, before);
    // The second call finds everything already released and must leave the byte count unchanged.
    FreeAll();
    EXPECT_EQ(AllocatedBytes, before);
    EXPECT_EQ(gFrequencyResults.pointCount, 250);  // N survives
}

}  // namespace
}  // namespace qor
