// The time command: the integrator against exact responses, its stored points and refusals,
// the discrete recurrence, the command's checks and floating-point faults.
#include <cmath>
#include <functional>
#include <limits>

#include "core/Memory.h"
#include "plot/PlotWindowState.h"
#include "responses/ResponseBuffers.h"
#include "tests/responses/ResponsesTest.h"
#include "app/TimePanel.h"

namespace qor {
namespace {

using test::Cp;

// The accuracy the integrator must keep against an exact response, relative to the largest
// magnitude of that response over the stored points.
constexpr double ResponseRelTol = 1e-5;

// The refusal for a response that would contain an impulse. The line number is the 1-based place
// of the formula in the memo, and the tests compare the whole message, so any change of wording
// shows up here.
std::string Dirac(int line) {
    return Cp("Simulation transfert n° " + std::to_string(line) +
              " impossible, la sortie contient des impulsions de Dirac");
}

// The refusal when even the smallest step, the duration divided by 2E7, fails the error test. For
// a duration of 1 s that step is 5e-8 s.
std::string StepTooLarge(int line) {
    return Cp("Simulation transfert n° " + std::to_string(line) +
              " impossible, le pas minimal (duree / 2E7) est trop grand pour la precision : "
              "reduire la duree");
}

// Runs the whole command rather than the integrator alone, then reads the curves back from the
// shared gTimeResults. Each run overwrites the results of the one before, so a test must copy what
// it wants to compare later.
class TimeTest : public test::ResponsesTest {
protected:
    // The type is 0 for an impulse, 1 for a step and 2 for a ramp. The duration stays text because
    // the command itself parses, clamps and rewrites it.
    TimeOutcome Run(std::vector<std::string> lines, int type = 1, const std::string& duration = "1") {
        TimeRequest request;
        request.lines = std::move(lines);
        request.typeIndex = type;
        request.durationText = duration;
        return OKTempClick(request);
    }
    // Row 0 of a curve table holds the times and row 1 the outputs. Columns count from 1, so i
    // runs from 1 to Count(curve).
    static double Time(int curve, int i) { return gTimeResults.curves[CurveSlot(curve)](0, i); }
    static double Output(int curve, int i) { return gTimeResults.curves[CurveSlot(curve)](1, i); }
    static int Count(int curve) { return gTimeResults.counts[CurveSlot(curve)]; }
};

// Checks the three kinds of input on first and second order transfers, a stiff one and two with a
// direct term, over three durations.
TEST_F(TimeTest, ContinuousResponsesMatchExactSolutions) {
    const double z = 0.2;  // 1/(p²+2ζp+1), ζ = 0.2
    const double wd = std::sqrt(1 - z * z);
    using Exact = std::function<double(double)>;
    struct Case {
        const char* formula;
        int type;
        Exact exact;
    };
    const Case cases[] = {
        {"1/(p+1)", 0, [](double t) { return std::exp(-t); }},
        {"1/(p+1)", 1, [](double t) { return 1 - std::exp(-t); }},
        {"1/(p+1)", 2, [](double t) { return t - 1 + std::exp(-t); }},
        {"p/(p+1)", 1, [](double t) { return std::exp(-t); }},
        {"(p+2)/(p+1)", 1, [](double t) { return 2 - std::exp(-t); }},
        {"1/(p*p+2*0.2*p+1)", 0, [=](double t) { return std::exp(-z * t) * std::sin(wd * t) / wd; }},
        {"1/(p*p+2*0.2*p+1)", 1,
         [=](double t) { return 1 - std::exp(-z * t) * (std::cos(wd * t) + z / wd * std::sin(wd * t)); }},
        {"1/(p*p+2*0.2*p+1)", 2,
         [=](double t) {
             // The constants make the response start at rest: at t = 0 the value is -2ζ + 2ζ = 0
             // and the slope is 1 - 2ζ² + (2ζ² - 1) = 0.
             return t - 2 * z +
                    std::exp(-z * t) * (2 * z * std::cos(wd * t) + (2 * z * z - 1) / wd * std::sin(wd * t));
         }},
        {"1e4/(p+1e4)", 1, [](double t) { return 1 - std::exp(-1e4 * t); }},  // stiff: many steps
        {"2/(p+4)/(p+0.5)", 1,
         [](double t) { return 1 - (4 * std::exp(-0.5 * t) - 0.5 * std::exp(-4 * t)) / 3.5; }},
    };
    for (const char* duration : {"1", "10", "60"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.formula << " type " << c.type << " over " << duration);
            ASSERT_EQ(Run({c.formula}, c.type, duration).message, "");
            const int n = Count(1);
            // Without enough points the accuracy check below could pass on a nearly empty curve.
            ASSERT_GT(n, 20);
            ASSERT_LE(n, MaxPoints);
            // The error is measured against the peak, not point by point: exp(-t) at 60 s is about
            // 1e-26, and a relative error there would mean nothing. With a peak of 1 the allowed
            // error is 1e-5 everywhere.
            double largest = 0.0;
            for (int i = 1; i <= n; ++i) largest = std::max(largest, std::fabs(c.exact(Time(1, i))));
            double worst = 0.0;
            for (int i = 1; i <= n; ++i)
                worst = std::max(worst, std::fabs(Output(1, i) - c.exact(Time(1, i))));
            EXPECT_LE(worst, ResponseRelTol * largest);
            EXPECT_EQ(Time(1, 1), 0.0);
            const double span = std::stod(duration);
            // The curve may stop a little before the end, but never past it.
            EXPECT_GT(Time(1, n), 0.95 * span);
            EXPECT_LE(Time(1, n), span);
            // A spacing of at least span / MaxPoints is what lets the whole duration fit in a
            // table of MaxPoints columns.
            for (int i = 2; i <= n; ++i) ASSERT_GE(Time(1, i) - Time(1, i - 1), span / MaxPoints);
        }
    }
}

// A continuous result with a delay τ: the undelayed response shifted by τ (0 before it), on
// the times the undelayed response is stored at.
TEST_F(TimeTest, DelayedContinuousResponsesAreShifted) {
    const double z = 0.2;
    const double wd = std::sqrt(1 - z * z);
    using Exact = std::function<double(double)>;
    struct Case {
        const char* formula;
        double delay;
        int type;
        const char* duration;
        Exact undelayed;
    };
    const Case cases[] = {
        {"1/(p+1)", 0.5, 1, "1", [](double t) { return 1 - std::exp(-t); }},
        {"1/(p+1)", 0.5, 0, "1", [](double t) { return std::exp(-t); }},  // jumps to 1 at τ
        {"1/(p+1)", 0.5, 2, "1", [](double t) { return t - 1 + std::exp(-t); }},
        {"p/(p+1)", 0.25, 1, "1", [](double t) { return std::exp(-t); }},
        {"1/(p*p+2*0.2*p+1)", 2.5, 1, "10",
         [=](double t) { return 1 - std::exp(-z * t) * (std::cos(wd * t) + z / wd * std::sin(wd * t)); }},
        {"1e4/(p+1e4)", 0.3, 1, "1", [](double t) { return 1 - std::exp(-1e4 * t); }},
        {"3", 0.5, 1, "1", [](double) { return 3.0; }},
        {"1/(p+1)", 2.0, 1, "1", [](double t) { return 1 - std::exp(-t); }},  // beyond: flat 0
    };
    // Each formula runs twice: typed directly, to record the times without a delay, then as the
    // transfer G with the same formula and a delay.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.formula << " delay " << c.delay << " type " << c.type);
        ASSERT_EQ(Run({c.formula}, c.type, c.duration).message, "");
        std::vector<double> times;
        for (int i = 1; i <= Count(1); ++i) times.push_back(Time(1, i));

        Define("G", c.formula, ContinuousKind, 1.0, c.delay);
        ASSERT_EQ(Run({"G"}, c.type, c.duration).message, "");
        ASSERT_EQ(Count(1), static_cast<int>(times.size()));
        double largest = 0.0;
        double worst = 0.0;
        for (int i = 1; i <= Count(1); ++i) {
            // The times must be identical, not just close: the delay may shift the output but must
            // not influence the choice of steps.
            ASSERT_EQ(Time(1, i), times[static_cast<std::size_t>(i - 1)]);
            const double shifted = Time(1, i) - c.delay;
            // The instant t = τ already belongs to the response, so an impulse into 1/(p+1) has
            // the value 1 there and not 0.
            const double exact = shifted < 0.0 ? 0.0 : c.undelayed(shifted);
            largest = std::max(largest, std::fabs(exact));
            worst = std::max(worst, std::fabs(Output(1, i) - exact));
        }
        // For the delay of 2 s on a 1 s duration, largest is 0, so the bound is 0 too and every
        // output must be exactly 0.
        EXPECT_LE(worst, ResponseRelTol * largest);
    }
}

// The delay is the compiled result's: a product adds those of its factors.
TEST_F(TimeTest, DelayOfAProductIsTheSumOfItsFactors) {
    // The product is 1/(p+1)² with a delay of 0.2 + 0.3 = 0.5 s. Its undelayed step response is 1
    // - exp(-t)(1 + t).
    Define("G", "1/(p+1)", ContinuousKind, 1.0, 0.2);
    Define("H", "1/(p+1)", ContinuousKind, 1.0, 0.3);
    ASSERT_EQ(Run({"G*H"}, 1, "2").message, "");
    ASSERT_GT(Count(1), 20);
    for (int i = 1; i <= Count(1); ++i) {
        const double t = Time(1, i) - 0.5;
        const double exact = t < 0.0 ? 0.0 : 1 - std::exp(-t) * (1 + t);
        EXPECT_NEAR(Output(1, i), exact, ResponseRelTol) << Time(1, i);
    }
}

// A discrete transfer's delay field is not in seconds and is not applied.
TEST_F(TimeTest, DiscreteDelayFieldIsIgnored) {
    // The field holds 0.35, three and a half periods of 0.1 s. Had it been applied, the first
    // samples would be 0; instead they are 1 and 1 + 0.5 x 1 = 1.5.
    Define("H", "1/(1-0.5/Z)", DiscreteKind, 0.1, 0.35);
    ASSERT_EQ(Run({"H"}).message, "");
    EXPECT_EQ(Output(1, 1), 1.0);
    EXPECT_EQ(Output(1, 2), 1.5);
}

TEST_F(TimeTest, SmoothResponseRunsAtTheLargestStep) {
    // After the first step of span/200, a slow response is capped at span/25: points at 0,
    // 0.005, 0.045, ..., 0.965 and the last, shortened step ending at 1.
    ASSERT_EQ(Run({"1/(p+1)"}).message, "");
    // One point at 0, one after the first step, 24 after full steps of 0.04 (0.005 + 24 x 0.04 =
    // 0.965) and one after the last step of 0.035 make 27.
    ASSERT_EQ(Count(1), 27);
    EXPECT_EQ(Time(1, 2), 0.005);
    for (int i = 3; i <= 26; ++i) EXPECT_NEAR(Time(1, i), 0.005 + 0.04 * (i - 2), 1e-12);
    EXPECT_EQ(Time(1, 27), 1.0);
}

TEST_F(TimeTest, PureGainAndEndpoints) {
    ASSERT_EQ(Run({"3"}).message, "");
    // A pure gain keeps the first step of span/200 throughout instead of growing to span/25: 200
    // steps and the starting point.
    ASSERT_EQ(Count(1), 201);
    for (int i = 1; i <= 201; ++i) {
        ASSERT_EQ(Output(1, i), 3.0);
        ASSERT_NEAR(Time(1, i), (i - 1) / 200.0, 1e-12);
    }
    ASSERT_EQ(Run({"1/(p+1)"}, 0).message, "");
    // The impulse response is computed as the step response of p·G, and p/(p+1) = 1 - 1/(p+1)
    // starts at its direct term.
    EXPECT_EQ(Output(1, 1), 1.0);  // the direct term of p/(p+1)
    ASSERT_EQ(Run({"1/(p+1)"}, 1).message, "");
    EXPECT_EQ(Output(1, 1), 0.0);
    EXPECT_NEAR(Output(1, Count(1)), 1 - std::exp(-Time(1, Count(1))), 1e-7);
}

// An impulse multiplies the transfer by p and a ramp divides it by p, so whether a formula is
// refused depends on the input. (p+2)/(p+1) passes with a step but not with an impulse; P*P is
// still refused with a ramp, since P*P/p leaves a bare p.
TEST_F(TimeTest, DiracRefusals) {
    struct Case {
        std::vector<std::string> lines;
        int type;
        int line;
    };
    const Case cases[] = {
        {{"(p+2)/(p+1)"}, 0, 1},                    // p·G improper
        {{"p*p/(p+1)"}, 1, 1},      {{"Z"}, 1, 1},  // not causal
        {{"1/(p+1)", "p*p"}, 1, 2}, {{"1/(p+1)", "1/p", "P*P"}, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        // The sink collects messages over successive runs; clearing it lets the comparison below
        // prove that this run reported exactly one.
        sink.errors.clear();
        const TimeOutcome out = Run(c.lines, c.type);
        EXPECT_EQ(out.message, Dirac(c.line));
        EXPECT_EQ(sink.errors, std::vector<std::string>{out.message});
        EXPECT_EQ(out.contentIndicator, PlotContent::Nothing);
        if (c.line > 1) {
            EXPECT_GT(Count(1), 20);  // curves before the refused one stay
        }
    }
    ASSERT_EQ(Run({"Z"}).message, Dirac(1));
    // A refusal leaves the tables allocated, unlike a floating-point fault, which releases them
    // all.
    EXPECT_FALSE(gTimeResults.curves[0].IsNull());  // kept until the next FreeAll
}

TEST_F(TimeTest, AResponseTooFastForTheSmallestStepSaysSo) {
    struct Case {
        std::vector<std::string> lines;
        std::string duration;
        int line;
    };
    const Case cases[] = {
        {{"1/(p+1e9)"}, "1", 1},  // a step of 5e-8 s is far too long for a pole at -1e9
        {{"1/(p+1)", "1/(p*p+2*0.2*p+1)"}, "5000000", 1},
        {{"1/(p+1)", "1/(p*p+2*0.2*p+1)"}, "2000000", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back() + " over " + c.duration);
        sink.errors.clear();
        const TimeOutcome out = Run(c.lines, 1, c.duration);
        EXPECT_EQ(out.message, StepTooLarge(c.line));
        EXPECT_EQ(sink.errors, std::vector<std::string>{out.message});
        // The refusal comes at the start of the curve, before more than a few points are stored.
        EXPECT_LT(Count(c.line), 5);
    }
}

TEST_F(TimeTest, ALongSpanIsComputedThoughItsFirstStepIsCutBelowTheSmallest) {
    // Over 1e6 s the first step of 5000 s is rejected and cut under the smallest step of
    // 0.05 s at once; steps of 0.05 s and more do for these transfers. The panel's two initial
    // formulas, as one memo, with every response type; each settles long before 1000 s.
    struct Case {
        int type;
        double settled;
    };  // settled: y(t)/t for the ramp, y(t) otherwise
    // The impulse responses die out to 0 and the step responses reach 1. A ramp response trails
    // its input by a constant, 1 s for 1/(p+1), so y/t is 0.999 at 1000 s and tends to 1.
    for (const Case c : {Case{0, 0.0}, Case{1, 1.0}, Case{2, 1.0}}) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(Run({"1/(p+1)", "1/(p*p+2*0.2*p+1)"}, c.type, "1000000").message, "");
        for (int curve = 1; curve <= 2; ++curve) {
            const int n = Count(curve);
            ASSERT_GT(n, 1000);
            EXPECT_GT(Time(curve, n), 0.99e6);  // the points may be used up just before the end
            for (int i = 2; i <= n; ++i) {
                ASSERT_GE(Time(curve, i) - Time(curve, i - 1), 1e6 / MaxPoints);
                // Skips the transient, and also keeps the ramp's division below away from t = 0.
                if (Time(curve, i) < 1000) continue;
                const double y = c.type == 2 ? Output(curve, i) / Time(curve, i) : Output(curve, i);
                ASSERT_NEAR(y, c.settled, 1e-2) << curve << " at " << Time(curve, i);
            }
        }
    }
}

// Degree 50 is the highest a polynomial can have here. Inputs that raise a degree to 51 are
// refused with the Dirac message, while a step, which leaves both degrees alone, is still
// computed.
TEST_F(TimeTest, DegreeFiftyLimits) {
    const int g = Define("G", "1/(p+1)");
    // A reference into the table, not a copy. It is read again after H is defined, so defining a
    // transfer must not move the entries.
    Polynomial& den = gTable.Transfers[g].denominator;
    den.degree = 50;
    for (int i = 0; i <= 50; ++i) den.coeff[i] = 1.0;
    EXPECT_EQ(Run({"G"}, 2).message, Dirac(1));  // G/p would need degree 51
    const int h = Define("H", "1/(p+1)");
    Polynomial& num = gTable.Transfers[h].numerator;
    gTable.Transfers[h].denominator = den;
    num.degree = 50;
    for (int i = 0; i <= 50; ++i) num.coeff[i] = 1.0;
    // The impulse would multiply the numerator by p and bring it to degree 51.
    EXPECT_EQ(Run({"H"}, 0).message, Dirac(1));
    EXPECT_EQ(Run({"H"}, 1).message, "");
}

TEST_F(TimeTest, DiscreteRecurrence) {
    Define("H", "1/(1-0.5/Z)", DiscreteKind, 0.1);
    struct Case {
        int type;
        std::vector<double> first;
    };
    // The recurrence is y(i) = u(i) + 0.5 y(i-1). For the ramp: 0, then 1 + 0 = 1, 2 + 0.5 = 2.5
    // and 3 + 1.25 = 4.25. These values are exact in binary, so they are compared for equality.
    const Case cases[] = {
        {0, {1, 0.5, 0.25, 0.125}},
        {1, {1, 1.5, 1.75, 1.875}},
        {2, {0, 1, 2.5, 4.25}},  // inputs 0, 1, 2, ...: the sample index
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(Run({"H"}, c.type).message, "");
        EXPECT_EQ(gTimeResults.kinds[0], DiscreteKind);
        EXPECT_EQ(gTimeResults.periods[0], 0.1);
        // 1 s at 0.1 s a sample gives 10 samples, at 0 to 0.9 s; the end of the duration itself
        // has none.
        ASSERT_EQ(Count(1), 10);
        for (int i = 1; i <= 10; ++i) EXPECT_NEAR(Time(1, i), (i - 1) * 0.1, 1e-15);
        for (std::size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(Output(1, static_cast<int>(i) + 1), c.first[i]);
    }
    Define("F", "1/(1-0.5/Z)", DiscreteKind, 0.5);
    struct Span {
        const char* line;
        const char* duration;
        int count;
    };
    // The count is duration / period, rounded, then kept within 1 and 5000. 0.05 / 0.1 = 0.5
    // rounds to 0 and is raised to 1; 1.25 / 0.5 = 2.5 gives 2 while 1.75 / 0.5 = 3.5 gives 4;
    // 499.96 / 0.1 = 4999.6 gives 5000.
    for (const Span s : {Span{"H", "1e-8", 1}, Span{"H", "0.05", 1}, Span{"F", "1.25", 2},
                         Span{"F", "1.75", 4}, Span{"H", "499.96", 5000}, Span{"H", "1000", 5000}}) {
        SCOPED_TRACE(s.duration);
        ASSERT_EQ(Run({s.line}, 1, s.duration).message, "");
        EXPECT_EQ(Count(1), s.count);  // halves go to the even count
    }
    EXPECT_NEAR(Time(1, 5000), 499.9, 1e-9);  // the duration is capped at 5000 periods
}

// SimuleTransfert must give the same bits as one RecurrenceStep after another, so both have to do
// the same operations in the same order; a mere rearrangement of the sums could break the
// equality.
TEST_F(TimeTest, SimuleTransfertFollowsRecurrenceStep) {
    for (const double lead : {1.5, 1.0}) {  // 1.0 takes the path without the division
        SCOPED_TRACE(lead);
        Transfer t;
        t.numerator = Polynomial{{0.1, 0.2, -0.05}, 2};
        t.denominator = Polynomial{{lead, -1.2, 0.5, -0.1}, 3};
        Vector<std::int16_t> types = AllocVector<std::int16_t>(1, 1);
        types[1] = ResponseRamp;
        Matrix curve = AllocMatrix(0, 1, 1, MaxPoints);
        std::int32_t count = 60;
        ASSERT_TRUE(SimuleTransfert(t, count, types, 0.25, curve));
        ASSERT_EQ(count, 60);
        // The histories reach back as far as the degrees: inputs 0..2 for the numerator, outputs
        // 0..3 for the denominator. They carry over from sample to sample, so the loop must run in
        // increasing i.
        Vector<double> u = AllocVector<double>(0, 2);
        Vector<double> y = AllocVector<double>(0, 3);
        for (int i = 0; i < 60; ++i) {
            EXPECT_EQ(curve(1, i + 1), RecurrenceStep(t, u, y, i)) << i;
            EXPECT_EQ(curve(0, i + 1), i * 0.25);
        }
        // The bounds given to the release must be those of the allocation.
        FreeVector(u, 0, 2);
        FreeVector(y, 0, 3);
        FreeMatrix(curve, 0, 1, 1, MaxPoints);
        FreeVector(types, 1, 1);
    }
}

TEST_F(TimeTest, BareZDelayAndDefaultPeriod) {
    ASSERT_EQ(Run({"1/Z"}, 1, "3").message, "");  // z^-1 delays the input by one sample of 1 s
    ASSERT_EQ(Count(1), 3);
    EXPECT_EQ(gTimeResults.periods[0], 1.0);
    // Each row is a time and the output expected there.
    const double expected[3][2] = {{0, 0}, {1, 1}, {2, 1}};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(Time(1, i), expected[i - 1][0]);
        EXPECT_EQ(Output(1, i), expected[i - 1][1]);
    }
    // Common factors z^-1 are divided out before the causality check.
    Define("D", "1/(1-0.5/Z)", DiscreteKind, 0.1);
    const int k = FindTransfer("D");
    Transfer& t = gTable.Transfers[k];
    // Both polynomials are in ascending powers of z^-1: z^-1 over z^-1 - 0.5 z^-2 is again 1/(1 -
    // 0.5 z^-1). Its leading denominator coefficient is 0, so the recurrence could not divide by
    // it before the simplification.
    t.numerator = Polynomial{{0.0, 1.0}, 1};
    t.denominator = Polynomial{{0.0, 1.0, -0.5}, 2};
    ASSERT_EQ(Run({"D"}).message, "");
    EXPECT_EQ(Output(1, 2), 1.5);
}

// Discrete and continuous curves may share a memo on separate lines, each with its own kind, but
// not a single formula. The message names the curve only when the memo has several lines.
TEST_F(TimeTest, MixedMemoAndSharedState) {
    Define("H", "1/(1-0.5/Z)", DiscreteKind, 0.1);
    Define("G", "1/(p+1)");
    ASSERT_EQ(Run({"G", "H"}).message, "");
    EXPECT_TRUE(gCompilation.StrictKinds);
    EXPECT_EQ(gCompilation.ResultKindCode, MixedKind);
    EXPECT_EQ(gTimeResults.curveCount, 2);
    EXPECT_EQ(gTimeResults.kinds[0], ContinuousKind);
    EXPECT_EQ(gTimeResults.kinds[1], DiscreteKind);
    EXPECT_GT(Count(1), 20);
    EXPECT_EQ(Count(2), 10);
    ASSERT_EQ(Run({"H", "H*H"}).message, "");
    EXPECT_EQ(gCompilation.ResultKindCode, DiscreteKind);
    ASSERT_EQ(Run({"G+H"}).message, "Melange entre transferts discrets et continus ");
    ASSERT_EQ(Run({"G", "G+H"}).message, Cp(" Courbe n°2:Melange entre transferts discrets et continus "));
}

TEST_F(TimeTest, ChecksInOrderWithTheirMessages) {
    struct Case {
        std::vector<std::string> lines;
        int type;
        const char* duration;
        std::string message;
    };
    // The first three cases also contain the faults of the later checks, which fixes the order:
    // number of curves, parentheses, response type, duration. The last case shows that spaces
    // around the number are not accepted.
    const Case cases[] = {
        {{"1", "1", "1", "1", "1"}, -1, "x", "Vous pouvez tracer 4 Courbes au maximum"},
        {{"(1"}, -1, "x", "Mauvais Parenthesage"},
        {{"1"}, -1, "x", "Type de Reponse INCONNU"},
        {{"1"}, 3, "1", "Type de Reponse INCONNU"},
        {{"1"}, 1, "x", "Temps n'est pas une valeur numerique"},
        {{"1"}, 1, " 1 ", "Temps n'est pas une valeur numerique"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        sink.errors.clear();
        // Refused input must leave no memory behind, and no curve table allocated.
        const std::int64_t before = AllocatedBytes;
        const TimeOutcome out = Run(c.lines, c.type, c.duration);
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(sink.errors, std::vector<std::string>{c.message});
        EXPECT_EQ(out.durationText, c.duration);
        EXPECT_TRUE(gTimeResults.curves[0].IsNull());
        EXPECT_EQ(AllocatedBytes, before);
    }
}

// The duration is kept within 1e-8 and 1e9 s, and the outcome returns the value used as text for
// the panel. A value within the range comes back as typed.
TEST_F(TimeTest, DurationIsClampedAndRewritten) {
    TimeOutcome out = Run({"3"}, 1, "0");
    EXPECT_EQ(out.message, "");
    EXPECT_EQ(out.durationText, "1E-8");
    EXPECT_EQ(out.contentIndicator, PlotContent::OneGraph);
    EXPECT_FALSE(out.xScaleEnabled);
    EXPECT_FALSE(out.yScaleEnabled);
    EXPECT_NEAR(Time(1, Count(1)), 1e-8, 1e-20);
    out = Run({"3"}, 1, "1e12");
    EXPECT_EQ(out.durationText, "1000000000");
    // A pure gain has 201 points, so this is the last one, and it falls exactly on the clamped
    // end.
    EXPECT_EQ(Time(1, 201), 1e9);
    EXPECT_EQ(Run({"3"}, 1, "2.5").durationText, "2.5");
}

TEST_F(TimeTest, FloatingPointFaultsAbandonTheCommand) {
    Define("U", "1/(1-2/Z)", DiscreteKind, 1.0);
    Define("Q", "1/(1-0.5/Z)", DiscreteKind, 0.0);  // a zero period
    const std::string overflow = Cp("Dépassement de capacité en virgule flottante");
    struct Case {
        std::vector<std::string> lines;
        const char* duration;
        std::string message;
    };
    // The step response of 1/(p-10) is (exp(10t) - 1)/10, which leaves the double range near t =
    // 71, well before 100 s. In the second case the fault comes on curve 2, after curve 1 has been
    // computed.
    const Case cases[] = {
        {{"1/(p-10)"}, "100", overflow},       // an unstable continuous response
        {{"1/(p+1)", "U"}, "5000", overflow},  // 2^i beyond the double range
        {{"Q"}, "1", Cp("Opération en virgule flottante invalide")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        sink.errors.clear();
        const std::int64_t before = AllocatedBytes;
        const TimeOutcome out = Run(c.lines, 1, c.duration);
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(sink.errors, std::vector<std::string>{c.message});
        // Nothing is kept after a fault, not even the curves finished before it, so a partly
        // filled table can't be drawn.
        for (const Matrix& curve : gTimeResults.curves) EXPECT_TRUE(curve.IsNull());
        EXPECT_EQ(gTimeResults.curveCount, 0);
        EXPECT_EQ(AllocatedBytes, before);
    }
    EXPECT_EQ(Run({"1/(p+1)"}).message, "");  // the program goes on
}

TEST_F(TimeTest, NonFiniteCoefficientsEndWithAMessage) {
    const int g = Define("G", "1/(p+1)");
    // The NaN goes straight into the table, past the formula parser. Which message results is left
    // open; what counts is that the command ends and reports once.
    gTable.Transfers[g].denominator.coeff[0] = std::numeric_limits<double>::quiet_NaN();
    const TimeOutcome out = Run({"G"});
    EXPECT_EQ(sink.errors.size(), 1u);
    EXPECT_FALSE(out.message.empty());
}

// The count passed in is the number of points allowed, and comes back as the number stored. It
// also sets the closest spacing, here 1/7 s, so the six gaps between seven points cover at least
// 6/7 s.
TEST_F(TimeTest, SimulateContinuousKeepsToTheBudget) {
    Transfer t = UnitTransfer();
    t.denominator = Polynomial{{1.0, 1.0}, 1};
    Vector<std::int16_t> types = AllocVector<std::int16_t>(1, 1);
    types[1] = ResponseStep;
    Matrix curve = AllocMatrix(0, 1, 1, MaxPoints);
    std::int32_t count = 7;  // a budget used up counts as success
    EXPECT_TRUE(SimulateContinuous(t, count, types, 0.0, 1.0, curve));
    EXPECT_EQ(count, 7);
    for (int i = 2; i <= 7; ++i) EXPECT_GE(curve(0, i) - curve(0, i - 1), 1.0 / 7);
    FreeMatrix(curve, 0, 1, 1, MaxPoints);
    FreeVector(types, 1, 1);
}

TEST_F(TimeTest, FreeAllReleasesTheCurveTables) {
    const std::int64_t before = AllocatedBytes;
    ASSERT_EQ(Run({"1/(p+1)"}).message, "");
    // Four tables of two rows by MaxPoints doubles of 8 bytes, though only one curve is asked for.
    EXPECT_GT(AllocatedBytes, before + std::int64_t{4} * 2 * MaxPoints * 8);  // all four tables
    FreeAll();
    EXPECT_EQ(AllocatedBytes, before);
    // A second call finds nothing to release and must not lower the byte count again.
    FreeAll();
    EXPECT_EQ(AllocatedBytes, before);
    // A positive count therefore does not prove that a table exists; readers must test IsNull
    // first.
    EXPECT_GT(Count(1), 0);  // counts survive
}

}  // namespace
}  // namespace qor
