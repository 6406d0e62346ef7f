// algebra/RootLocus.h — the root locus of an open loop K·N/D in p or in z: its construction
// figures, its branches sampled in K, and the closed-loop poles at any gain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "algebra/LoopAnalysis.h"
#include "algebra/Polynomial.h"
#include "algebra/Roots.h"

namespace qor {

// Which half of the locus: the closed-loop poles of D + K·N = 0 for K from 0 to +infinity, or
// from 0 to -infinity (positive feedback).
enum class LocusSign : std::uint8_t { Positive, Negative };

// A breakaway or break-in point: a root of N·D' - N'·D where K = -D/N is real, of the locus's
// sign and neither 0 nor infinite (so neither a pole nor a zero), with that gain. Two or more
// closed-loop poles meet there at that gain.
struct BreakawayPoint {
    Root point;
    double gain = 0.0;
};

// A closed-loop pole on the limit of stability: on the imaginary axis (continuous; w is its
// |imaginary part|) or on the unit circle (discrete; w = |arg z| / T), in rad/s, at gain Kc.
struct LocusCrossing {
    Root point;
    double w = 0.0;
    double gain = 0.0;
};

// The angle in degrees, in (-180, 180], at which a branch leaves a complex pole or reaches a
// complex zero; a root of multiplicity q has q of them, one entry each.
struct LocusAngle {
    Root root;
    double angleDeg = 0.0;
};

// One point of a branch: the closed-loop pole at `gain`, and the sample it belongs to.
struct LocusPoint {
    double gain = 0.0;
    Root value;
    std::size_t sample = 0;
};

// A plane rectangle, in the plane's own units (the real and imaginary parts of p or z).
struct PlaneBox {
    double xMin = -1.0;
    double xMax = 1.0;
    double yMin = -1.0;
    double yMax = 1.0;
};

// What a figure of the locus is computed from, and every figure.
struct RootLocusFigures {
    std::int32_t kind = ContinuousKind;  // ContinuousKind or DiscreteKind
    double period = 1.0;                 // s, discrete only
    LocusSign sign = LocusSign::Positive;
    Transfer openLoop;       // as given (polynomials in z^-1 for a discrete loop), delay 0
    Polynomial numerator;    // N and D in the plane's variable p or z, ascending powers, leading
    Polynomial denominator;  // zero coefficients dropped: degree m of N <= degree n of D

    // Distinct roots with their multiplicity, by real part then imaginary part, decreasing.
    std::vector<RootGroup> poles;
    std::vector<RootGroup> zeros;

    // n > m: the centre (sum of the poles - sum of the zeros) / (n - m) on the real axis, and the
    // n - m angles (2k+1)·180°/(n - m) (K > 0) or k·360°/(n - m) (K < 0), in (-180, 180],
    // increasing. n = m: no centre and no angle.
    std::optional<double> centroid;
    std::vector<double> asymptoteAnglesDeg;

    // Refined to full precision; by real part then imaginary part, decreasing.
    std::vector<BreakawayPoint> breakaway;
    // Each crossing point (a conjugate pair gives two), by gain, then imaginary part decreasing.
    std::vector<LocusCrossing> crossings;
    std::vector<LocusAngle> departure;  // at every complex pole
    std::vector<LocusAngle> arrival;    // at every complex zero

    // The closed-loop poles at increasing |K|, one list per branch, each point a root of
    // D + K·N; a branch starts at a pole (K = 0), and the samples go on until every pole has
    // reached a zero or left for infinity well beyond `frame`. Consecutive points of a branch are
    // closer than stepBound · max(1, (d / scale)²), d the distance of the first one from the
    // centre of the frame, while d < 4 · scale (beyond, a quarter of d), and a branch turns by
    // at most 12° between segments longer than stepBound / 16, but at the gains of the
    // breakaway points and crossings, which are samples. Exceptions: the first segment from a multiple pole is
    // straight, to where its poles can be told apart at working precision; a pole that the
    // polynomial determines only loosely (in a close cluster) may move by 16 times its own
    // uncertainty. With n = m a branch may pass through infinity at the gain -D/N of the
    // leading coefficients: it ends there and the samples after it form another list.
    std::vector<std::vector<LocusPoint>> branches;
    std::vector<std::size_t> branchRoot;  // per branch: which of the n poles of a sample it is
    // The branches cut into runs of consecutive points (each run sharing its last point with the
    // next) with their bounding boxes, for the cursor's question.
    struct Run {
        std::size_t branch = 0;
        std::size_t first = 0;  // points first..last of the branch
        std::size_t last = 0;
        PlaneBox box;
    };
    std::vector<Run> runs;
    // All the closed-loop poles of each sample: gain k first, sampleRoots[k·n .. k·n + n - 1].
    std::vector<double> sampleGains;
    std::vector<Root> sampleRoots;

    // Every pole, zero, breakaway point, crossing and the centre (and the unit circle for a
    // discrete loop, the origin for a continuous one), with a margin: the view that shows them.
    PlaneBox frame;
    double scale = 1.0;      // half the diagonal of the frame
    double stepBound = 0.0;  // see `branches`
};

// The locus of N/D·e^(-delay·p) (ContinuousKind) or N(z^-1)/D(z^-1) with sampling period
// `period` (DiscreteKind). Returns an empty text on success and fills `out`; otherwise the
// French message of the refusal, `out` then unspecified:
//   "Lieu des racines impossible : la boucle a un retard, son lieu a une infinit\xE9 de branches"
//   "Lieu des racines impossible : d\xE9nominateur nul"
//   "Lieu des racines impossible : num\xE9rateur nul"
//   "Lieu des racines impossible : la boucle n'a pas de p\xF4le"
//   "Lieu des racines impossible : plus de z\xE9ros que de p\xF4les"
//   "Lieu des racines impossible : la boucle est un gain constant" (N proportional to D)
//   "Lieu des racines impossible : coefficients non finis"
[[nodiscard]] std::string ComputeRootLocus(const Transfer& openLoop, std::int32_t kind, double period,
                                           LocusSign sign, RootLocusFigures& out);

// The closed loop K·N/(D + K·N) of the open loop, in its own form (z^-1 for a discrete loop).
[[nodiscard]] Transfer ClosedLoopAtGain(const RootLocusFigures& figures, double gain);

// The closed-loop poles at `gain`, the distinct roots of D + K·N with their multiplicity, each
// with its damping and natural pulsation as AnalyseLoop describes a pole (for z, those of
// ln(z)/T), sorted by natural pulsation, then imaginary part decreasing.
[[nodiscard]] std::vector<AnalysedRoot> ClosedLoopPoles(const RootLocusFigures& figures, double gain);

// The closed-loop poles at one gain and the step figures of K·N/(D + K·N). `closedLoop` is
// empty when D + K·N is all zero; the step figures then say nothing.
struct LocusGainFigures {
    double gain = 0.0;
    std::vector<AnalysedRoot> poles;
    StepFigures step;
    bool closedLoop = true;
};
[[nodiscard]] LocusGainFigures LocusAtGain(const RootLocusFigures& figures, double gain);

// The cursor's question: the point of a branch nearest to `position` in the plane, the gain
// there (interpolated between the samples, then the poles solved at that gain), and every
// closed-loop pole at that gain (not sorted: pole i follows branch sample root i). `found` is
// false when there is no branch point at all.
struct LocusReading {
    bool found = false;
    std::size_t branch = 0;  // index into figures.branches
    double gain = 0.0;
    Root point;             // the closed-loop pole of that branch at that gain
    double distance = 0.0;  // from `position` to the nearest point of the branch's polyline
    std::vector<AnalysedRoot> poles;
};
[[nodiscard]] LocusReading ReadLocusAt(const RootLocusFigures& figures, Root position);

// How AnalyseLoop describes a root of the plane's variable: for a continuous loop the root
// itself, for a discrete one ln(z)/T (z = 0: no pulsation, damping 1); then |.| and -Re/|.|.
[[nodiscard]] AnalysedRoot DescribeLocusRoot(Root value, std::int32_t kind, double period);

}  // namespace qor
