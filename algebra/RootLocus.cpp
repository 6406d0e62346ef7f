// algebra/RootLocus.cpp — the figures of the root locus from N and D, its branches followed by
// continuation in K, and the closed-loop poles at a gain.
#include "algebra/RootLocus.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <Eigen/Eigenvalues>

#include "algebra/Balance.h"

namespace qor {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr double Epsilon = std::numeric_limits<double>::epsilon();

// The branches: the largest move of a pole between two samples, as a fraction of the scale of
// the frame; the largest turn of a branch between two segments; how far beyond the frame the
// poles that leave for infinity are followed.
constexpr double StepFraction = 1.0 / 120.0;
constexpr double MaxTurnDeg = 12.0;
constexpr double FarRadius = 4.0;  // in scales, from the centre of the frame
// Bounds on the samples kept and the steps tried.
constexpr std::size_t MaxSamples = 20000;
constexpr std::size_t MaxAttempts = 30000;
// Segments per run of the cursor's index.
constexpr std::size_t RunLength = 24;
// A root of N·D' - N'·D or a crossing this close (relative) to a pole or a zero is that pole
// or zero (gain 0 or infinite), not a figure of the locus.
constexpr double SameRootTolerance = 1e-6;
// K = -D/N at a candidate is real when its imaginary part is below this fraction of it.
constexpr double RealGainTolerance = 1e-6;
// A refined crossing must satisfy D + K·N = 0 to this backward error.
constexpr double CrossingResidual = 1e-10;

// Coefficients in ascending powers, the last one non-zero; empty for the zero polynomial.
// Degrees up to 2·MaxDegree occur (N·D', the unit-circle condition).
using Coeffs = std::vector<double>;

int DegreeOf(const Coeffs& c) {
    return static_cast<int>(c.size()) - 1;
}

void TrimZeros(Coeffs& c) {
    while (!c.empty() && c.back() == 0.0) c.pop_back();
}

Coeffs FromPolynomial(const Polynomial& p) {
    const int d = std::clamp<int>(p.degree, 0, MaxDegree);
    Coeffs c(p.coeff.begin(), p.coeff.begin() + d + 1);
    TrimZeros(c);
    return c;
}

// c must have at most MaxDegree + 1 coefficients; the zero polynomial gives degree 0.
Polynomial ToPolynomial(const Coeffs& c) {
    Polynomial p;
    p.degree = static_cast<std::int16_t>(std::max(0, std::min(DegreeOf(c), MaxDegree)));
    for (std::size_t i = 0; i < c.size() && i <= static_cast<std::size_t>(MaxDegree); ++i) p.coeff[i] = c[i];
    return p;
}

// |z| without the care of std::abs for what cannot overflow here (|z| below 1e150).
double Modulus(Root z) {
    const double a = std::fabs(z.real());
    const double b = std::fabs(z.imag());
    if (a < 1e150 && b < 1e150) return std::sqrt(a * a + b * b);
    return std::hypot(a, b);
}

double SquaredDistance(Root a, Root b) {
    const double x = a.real() - b.real();
    const double y = a.imag() - b.imag();
    return x * x + y * y;
}

// a/b in plain arithmetic (the library division also handles infinities, which cannot occur).
Root Quotient(Root a, Root b) {
    const double q = b.real() * b.real() + b.imag() * b.imag();
    return Root{(a.real() * b.real() + a.imag() * b.imag()) / q,
                (a.imag() * b.real() - a.real() * b.imag()) / q};
}

Root Value(const Coeffs& c, Root x) {
    if (c.empty()) return Root{};
    const double xr = x.real();
    const double xi = x.imag();
    double vr = c.back();
    double vi = 0.0;
    for (std::size_t i = c.size() - 1; i-- > 0;) {
        const double r = vr * xr - vi * xi + c[i];
        vi = vr * xi + vi * xr;
        vr = r;
    }
    return Root{vr, vi};
}

// Horner in real arithmetic: the value and the first derivative.
void ValueSlope(const Coeffs& c, Root x, Root& value, Root& slope) {
    if (c.empty()) {
        value = slope = Root{};
        return;
    }
    const double xr = x.real();
    const double xi = x.imag();
    double vr = c.back();
    double vi = 0.0;
    double sr = 0.0;
    double si = 0.0;
    for (std::size_t i = c.size() - 1; i-- > 0;) {
        const double r = sr * xr - si * xi + vr;
        si = sr * xi + si * xr + vi;
        sr = r;
        const double t = vr * xr - vi * xi + c[i];
        vi = vr * xi + vi * xr;
        vr = t;
    }
    value = Root{vr, vi};
    slope = Root{sr, si};
}

void ValueSlopeCurve(const Coeffs& c, Root x, Root& value, Root& slope, Root& curve) {
    value = slope = curve = 0.0;
    if (c.empty()) return;
    value = c.back();
    for (std::size_t i = c.size() - 1; i-- > 0;) {
        curve = curve * x + slope;
        slope = slope * x + value;
        value = value * x + c[i];
    }
    curve *= 2.0;
}

// Σ |c_i|·r^i: what the rounding of an evaluation at |x| = r is measured against.
double SizeAt(const Coeffs& c, double r) {
    double s = 0.0;
    for (std::size_t i = c.size(); i-- > 0;) s = s * r + std::fabs(c[i]);
    return s;
}

// The Taylor coefficient of order q of c at x: c^(q)(x) / q!.
Root TaylorCoefficient(const Coeffs& c, Root x, int q) {
    std::vector<Root> shifted(c.begin(), c.end());
    const int d = DegreeOf(c);
    for (int k = 0; k <= q && k <= d; ++k) {
        for (int i = d - 1; i >= k; --i) {
            shifted[static_cast<std::size_t>(i)] += x * shifted[static_cast<std::size_t>(i) + 1];
        }
    }
    return q <= d ? shifted[static_cast<std::size_t>(q)] : Root{};
}

// The radius within which the q roots of c at its q-fold root x cannot be told apart at working
// precision: the rounding of an evaluation, eps·Σ|c_i||x|^i, against |t_q|·r^q.
double NoiseRadius(const Coeffs& c, Root x, int q) {
    const double t = Modulus(TaylorCoefficient(c, x, q));
    if (!(t > 0.0)) return 0.0;
    return std::pow(Epsilon * SizeAt(c, Modulus(x)) / t, 1.0 / q);
}

Coeffs Product(const Coeffs& a, const Coeffs& b) {
    if (a.empty() || b.empty()) return {};
    Coeffs out(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < b.size(); ++j) out[i + j] += a[i] * b[j];
    }
    TrimZeros(out);
    return out;
}

Coeffs Difference(const Coeffs& a, const Coeffs& b) {
    Coeffs out(std::max(a.size(), b.size()), 0.0);
    for (std::size_t i = 0; i < a.size(); ++i) out[i] += a[i];
    for (std::size_t i = 0; i < b.size(); ++i) out[i] -= b[i];
    TrimZeros(out);
    return out;
}

Coeffs Derivative(const Coeffs& a) {
    Coeffs out;
    for (std::size_t i = 1; i < a.size(); ++i) out.push_back(static_cast<double>(i) * a[i]);
    TrimZeros(out);
    return out;
}

// a(x) as the polynomial of degree `degree` reversed: x^degree · a(1/x).
Coeffs Reversed(const Coeffs& a, int degree) {
    Coeffs out(static_cast<std::size_t>(degree) + 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i) out[static_cast<std::size_t>(degree) - i] = a[i];
    TrimZeros(out);
    return out;
}

// Newton steps on c from x, each kept only when it lowers |c(x)|.
void PolishRoot(const Coeffs& c, Root& x) {
    Root value;
    Root slope;
    ValueSlope(c, x, value, slope);
    for (int step = 0; step < 10 && value != Root{} && slope != Root{}; ++step) {
        const Root next = x - value / slope;
        Root nextValue;
        Root nextSlope;
        ValueSlope(c, next, nextValue, nextSlope);
        if (!(std::abs(nextValue) < std::abs(value))) break;
        x = next;
        value = nextValue;
        slope = nextSlope;
    }
}

// Every root of c, each repeated by its multiplicity: the library's root finder up to its
// degree, the balanced companion matrix with Newton polishing above it.
std::vector<Root> AllRoots(const Coeffs& c) {
    if (DegreeOf(c) <= 0) return {};
    if (DegreeOf(c) <= MaxDegree) return FlattenRoots(PolyRootGroups(ToPolynomial(c)));
    std::size_t low = 0;
    while (c[low] == 0.0) ++low;
    std::vector<Root> roots(low, Root{});
    const Coeffs rest(c.begin() + static_cast<std::ptrdiff_t>(low), c.end());
    const int d = DegreeOf(rest);
    if (d == 1) {
        roots.emplace_back(-rest[0] / rest[1], 0.0);
        return roots;
    }
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(d, d);
    for (int i = 1; i < d; ++i) m(i, i - 1) = 1.0;
    for (int i = 0; i < d; ++i) m(i, d - 1) = -rest[static_cast<std::size_t>(i)] / rest.back();
    std::vector<double> scales(static_cast<std::size_t>(d));
    BalanceInPlace([&m](int i, int j) -> double& { return m(i, j); }, d, scales.data());
    const Eigen::EigenSolver<Eigen::MatrixXd> solver(m, false);
    for (int i = 0; i < d; ++i) {
        Root x = solver.eigenvalues()(i);
        PolishRoot(rest, x);
        roots.push_back(x);
    }
    return roots;
}

// The angle in degrees taken in (-180, 180].
double NormalisedDeg(double a) {
    a = std::fmod(a, 360.0);
    if (a <= -180.0) a += 360.0;
    if (a > 180.0) a -= 360.0;
    return a;
}

double ArgDeg(Root z) {
    return std::atan2(z.imag(), z.real()) * 180.0 / Pi;
}

bool DecreasingOrder(Root a, Root b) {
    if (a.real() != b.real()) return a.real() > b.real();
    return a.imag() > b.imag();
}

// Everything the figures are computed from: N, D in the plane's variable, their roots, the sign.
struct Loop {
    Coeffs num;
    Coeffs den;
    std::vector<RootGroup> poles;
    std::vector<RootGroup> zeros;
    double sigma = 1.0;      // +1 for K > 0, -1 for K < 0
    double rootScale = 1.0;  // the largest modulus of a pole or a zero, 1 when all are 0
    std::int32_t kind = ContinuousKind;
};

bool CloseTo(Root a, Root b, double scale) {
    const double d = std::abs(a - b);
    return d <= SameRootTolerance * (std::abs(a) + std::abs(b)) || d <= 1e-12 * scale;
}

bool IsPoleOrZero(const Loop& loop, Root s) {
    for (const RootGroup& g : loop.poles) {
        if (CloseTo(s, g.value, loop.rootScale)) return true;
    }
    for (const RootGroup& g : loop.zeros) {
        if (CloseTo(s, g.value, loop.rootScale)) return true;
    }
    return false;
}

// D + K·N all zero to rounding level (N proportional to D): every point solves it.
bool VanishesAt(const Loop& loop, double gain) {
    double largest = 0.0;
    double size = 0.0;
    for (std::size_t k = 0; k < loop.den.size(); ++k) {
        const double n = k < loop.num.size() ? loop.num[k] : 0.0;
        largest = std::max(largest, std::fabs(loop.den[k] + gain * n));
        size = std::max(size, std::fabs(loop.den[k]) + std::fabs(gain * n));
    }
    return largest <= 64.0 * Epsilon * size;
}

bool OfSign(const Loop& loop, double gain) {
    return std::isfinite(gain) && gain * loop.sigma > 0.0;
}

// ---------------------------------------------------------------------------------------------
// Breakaway and break-in points.

// Newton on f = N·D' - N'·D, evaluated from N and D (f' = N·D'' - N''·D), each step kept only
// when it lowers |f|.
void RefineBreakaway(const Loop& loop, Root& s) {
    const auto f = [&](Root x, Root& slope) {
        Root n;
        Root n1;
        Root n2;
        Root d;
        Root d1;
        Root d2;
        ValueSlopeCurve(loop.num, x, n, n1, n2);
        ValueSlopeCurve(loop.den, x, d, d1, d2);
        slope = n * d2 - n2 * d;
        return n * d1 - n1 * d;
    };
    Root slope;
    Root value = f(s, slope);
    for (int step = 0; step < 30 && value != Root{} && slope != Root{}; ++step) {
        const Root next = s - value / slope;
        Root nextSlope;
        const Root nextValue = f(next, nextSlope);
        if (!(std::abs(nextValue) < std::abs(value))) break;
        s = next;
        value = nextValue;
        slope = nextSlope;
    }
}

std::vector<BreakawayPoint> FindBreakaway(const Loop& loop) {
    const Coeffs condition =
        Difference(Product(loop.num, Derivative(loop.den)), Product(Derivative(loop.num), loop.den));
    std::vector<BreakawayPoint> found;
    for (Root s : AllRoots(condition)) {
        if (s.imag() < 0.0) continue;  // its conjugate stands for both
        RefineBreakaway(loop, s);
        if (std::fabs(s.imag()) <= 1e-10 * std::abs(s)) {
            s.imag(0.0);
            RefineBreakaway(loop, s);
        }
        if (!std::isfinite(s.real()) || !std::isfinite(s.imag()) || IsPoleOrZero(loop, s)) continue;
        const Root n = Value(loop.num, s);
        if (n == Root{}) continue;
        const Root k = -Value(loop.den, s) / n;
        if (std::fabs(k.imag()) > RealGainTolerance * std::abs(k) || !OfSign(loop, k.real())) continue;
        const bool known = std::any_of(found.begin(), found.end(), [&](const BreakawayPoint& b) {
            return CloseTo(b.point, s, loop.rootScale);
        });
        if (known) continue;
        found.push_back({s, k.real()});
        if (s.imag() > 0.0) found.push_back({std::conj(s), k.real()});
    }
    std::sort(found.begin(), found.end(), [](const BreakawayPoint& a, const BreakawayPoint& b) {
        return DecreasingOrder(a.point, b.point);
    });
    return found;
}

// ---------------------------------------------------------------------------------------------
// Crossings of the limit of stability.

// Newton in the two real unknowns (t, K) of D(s(t)) + K·N(s(t)) = 0, s(t) = j·t (continuous) or
// e^(j·t) (discrete), from the given ones. True when the result satisfies the equation to
// rounding level.
bool RefineCrossing(const Loop& loop, double& t, double& k) {
    const bool discrete = loop.kind == DiscreteKind;
    const auto point = [&](double at) { return discrete ? std::polar(1.0, at) : Root{0.0, at}; };
    const auto residual = [&](double at, double gain) {
        const Root s = point(at);
        return std::abs(Value(loop.den, s) + gain * Value(loop.num, s));
    };
    double r = residual(t, k);
    for (int step = 0; step < 40 && r > 0.0; ++step) {
        const Root s = point(t);
        Root d;
        Root d1;
        Root n;
        Root n1;
        ValueSlope(loop.den, s, d, d1);
        ValueSlope(loop.num, s, n, n1);
        const Root g = d + k * n;
        // ds/dt = j (continuous) or j·s (discrete).
        const Root dt = (discrete ? Root{0.0, 1.0} * s : Root{0.0, 1.0}) * (d1 + k * n1);
        const Root dk = n;
        const double det = dt.real() * dk.imag() - dk.real() * dt.imag();
        if (det == 0.0 || !std::isfinite(det)) break;
        const double stepT = -(g.real() * dk.imag() - dk.real() * g.imag()) / det;
        const double stepK = -(dt.real() * g.imag() - g.real() * dt.imag()) / det;
        const double nextT = t + stepT;
        const double nextK = k + stepK;
        const double nextR = residual(nextT, nextK);
        if (!(nextR < r)) break;
        t = nextT;
        k = nextK;
        r = nextR;
    }
    const Root s = point(t);
    const double size = SizeAt(loop.den, std::abs(s)) + std::fabs(k) * SizeAt(loop.num, std::abs(s));
    return std::isfinite(t) && std::isfinite(k) && r <= CrossingResidual * size;
}

// Adds the crossing at parameter t with gain k when it is one of the locus: refined (unless it
// is `exact`, on the real axis), of the locus's sign, neither a pole nor a zero, not one of the
// real-axis crossings (t = 0, or t = pi for a discrete loop) and not already known.
void AddCrossing(const Loop& loop, double period, double t, double k, bool exact,
                 std::vector<LocusCrossing>& found) {
    const bool discrete = loop.kind == DiscreteKind;
    Root s;
    if (exact) {
        s = discrete ? Root{t == 0.0 ? 1.0 : -1.0, 0.0} : Root{};
    } else {
        if (!RefineCrossing(loop, t, k)) return;
        t = std::fabs(t);
        if (discrete ? !(t > 1e-9 && t < Pi - 1e-9) : !(t > 1e-9 * loop.rootScale)) return;
        s = discrete ? std::polar(1.0, t) : Root{0.0, t};
    }
    if (!OfSign(loop, k) || IsPoleOrZero(loop, s) || VanishesAt(loop, k)) return;
    const bool known = std::any_of(found.begin(), found.end(), [&](const LocusCrossing& c) {
        return CloseTo(c.point, s, 1.0) && std::fabs(c.gain - k) <= 1e-9 * std::fabs(k);
    });
    if (known) return;
    const double w = discrete ? t / period : t;
    found.push_back({s, w, k});
    if (s.imag() != 0.0) found.push_back({std::conj(s), w, k});
}

// The gain that puts a closed-loop pole at the real point x, when N(x) is not 0.
std::optional<double> RealGainAt(const Loop& loop, double x) {
    const double n = Value(loop.num, Root{x, 0.0}).real();
    if (n == 0.0) return std::nullopt;
    return -Value(loop.den, Root{x, 0.0}).real() / n;
}

// Continuous: Im(D(jw)·conj N(jw)) = w·G(w²) = 0 gives the candidates w = sqrt(x), x > 0 a root
// of G, and w = 0.
std::vector<LocusCrossing> FindAxisCrossings(const Loop& loop) {
    const auto parts = [](const Coeffs& c, Coeffs& re, Coeffs& im) {
        re.assign(c.size(), 0.0);
        im.assign(c.size(), 0.0);
        for (std::size_t k = 0; k < c.size(); ++k) {
            switch (k % 4) {
                case 0: re[k] = c[k]; break;
                case 1: im[k] = c[k]; break;
                case 2: re[k] = -c[k]; break;
                default: im[k] = -c[k]; break;
            }
        }
        TrimZeros(re);
        TrimZeros(im);
    };
    Coeffs dr;
    Coeffs di;
    Coeffs nr;
    Coeffs ni;
    parts(loop.den, dr, di);
    parts(loop.num, nr, ni);
    const Coeffs f = Difference(Product(di, nr), Product(dr, ni));
    Coeffs g;
    for (std::size_t k = 1; k < f.size(); k += 2) g.push_back(f[k]);
    TrimZeros(g);

    std::vector<LocusCrossing> found;
    if (const std::optional<double> k0 = RealGainAt(loop, 0.0)) AddCrossing(loop, 0.0, 0.0, *k0, true, found);
    for (const Root x : AllRoots(g)) {
        if (!(x.real() > 0.0) || std::fabs(x.imag()) > RealGainTolerance * std::abs(x)) continue;
        const double w = std::sqrt(x.real());
        const Root n = Value(loop.num, Root{0.0, w});
        if (n == Root{}) continue;
        AddCrossing(loop, 1.0, w, (-Value(loop.den, Root{0.0, w}) / n).real(), false, found);
    }
    return found;
}

// Discrete: on |z| = 1, Im(D(z)·conj N(z)) = 0 is z^(n-m)·E(z) - Ẽ(z) = 0 with E = D·z^m·N(1/z)
// and Ẽ its reverse, a polynomial of degree 2n whose roots on the unit circle are the candidates;
// z = 1 and z = -1 are tried directly.
std::vector<LocusCrossing> FindCircleCrossings(const Loop& loop, double period) {
    const int n = DegreeOf(loop.den);
    const int m = DegreeOf(loop.num);
    const Coeffs e = Product(loop.den, Reversed(loop.num, m));
    const Coeffs eReversed = Reversed(e, n + m);
    Coeffs w(static_cast<std::size_t>(2 * n) + 1, 0.0);
    for (std::size_t i = 0; i < e.size(); ++i) w[i + static_cast<std::size_t>(n - m)] += e[i];
    for (std::size_t i = 0; i < eReversed.size(); ++i) w[i] -= eReversed[i];
    TrimZeros(w);

    std::vector<LocusCrossing> found;
    if (const std::optional<double> k1 = RealGainAt(loop, 1.0))
        AddCrossing(loop, period, 0.0, *k1, true, found);
    if (const std::optional<double> k2 = RealGainAt(loop, -1.0))
        AddCrossing(loop, period, Pi, *k2, true, found);
    for (const Root z : AllRoots(w)) {
        if (!(z.imag() > 0.0) || std::fabs(std::abs(z) - 1.0) > 1e-3) continue;
        const double t = std::arg(z);
        const Root s = std::polar(1.0, t);
        const Root nz = Value(loop.num, s);
        if (nz == Root{}) continue;
        AddCrossing(loop, period, t, (-Value(loop.den, s) / nz).real(), false, found);
    }
    return found;
}

// ---------------------------------------------------------------------------------------------
// Departure and arrival angles.

// At a complex root of multiplicity q among `own` (poles for departure, zeros for arrival):
// q·angle = base + Σ(other kind) arg - Σ(others of own kind) arg (+ 360k) for departure with the
// signs reversed, base 180° for K > 0 and 0° for K < 0.
std::vector<LocusAngle> RootAngles(const std::vector<RootGroup>& own, const std::vector<RootGroup>& other,
                                   bool departure, double sigma) {
    std::vector<LocusAngle> angles;
    const double base = sigma > 0.0 ? 180.0 : 0.0;
    for (const RootGroup& r : own) {
        if (r.value.imag() == 0.0) continue;
        double sum = 0.0;
        for (const RootGroup& o : other) sum += o.multiplicity * ArgDeg(r.value - o.value);
        for (const RootGroup& o : own) {
            if (&o != &r) sum -= o.multiplicity * ArgDeg(r.value - o.value);
        }
        // Departure: Σ zeros - Σ other poles - q·θ = base; arrival: q·θ + Σ other zeros - Σ poles = base.
        const double total = departure ? sum - base : base + sum;
        for (int k = 0; k < r.multiplicity; ++k) {
            angles.push_back({r.value, NormalisedDeg((total + 360.0 * k) / r.multiplicity)});
        }
    }
    return angles;
}

// ---------------------------------------------------------------------------------------------
// Branches: the n closed-loop poles followed from one gain to the next.

// The roots of D + sigma·kappa·N near `roots`, in place, pole i staying pole i.
class Continuation {
public:
    Continuation(const Loop& loop, double scale) : loop_(loop), scale_(scale) {
        coeffs_.assign(loop.den.size(), 0.0);
    }

    void SetGain(double kappa) {
        for (std::size_t k = 0; k < coeffs_.size(); ++k) {
            const double n = k < loop_.num.size() ? loop_.num[k] : 0.0;
            coeffs_[k] = loop_.den[k] + loop_.sigma * kappa * n;
        }
    }
    [[nodiscard]] const Coeffs& Coefficients() const { return coeffs_; }

    // Newton from each seed, all roots side by side (one pass over the coefficients serves them
    // all); true when every root converged within a third of the distance from its seed to the
    // nearest other seed, so that no two of them can be the same root.
    bool Newton(std::vector<Root>& roots, const std::vector<Root>& seeds) {
        const std::size_t n = seeds.size();
        // The roots still iterating, packed at the front: a pass costs what they need.
        double xr[MaxDegree];
        double xi[MaxDegree];
        double vr[MaxDegree];
        double vi[MaxDegree];
        double sr[MaxDegree];
        double si[MaxDegree];
        std::size_t index[MaxDegree];
        bool last[MaxDegree];  // one last step to take, then converged
        for (std::size_t i = 0; i < n; ++i) {
            xr[i] = seeds[i].real();
            xi[i] = seeds[i].imag();
            index[i] = i;
            last[i] = false;
        }
        const std::size_t top = coeffs_.size() - 1;
        std::size_t active = n;
        for (int it = 0; it < 14 && active > 0; ++it) {
            for (std::size_t i = 0; i < active; ++i) {
                vr[i] = coeffs_[top];
                vi[i] = 0.0;
                sr[i] = 0.0;
                si[i] = 0.0;
            }
            for (std::size_t k = top; k-- > 0;) {
                const double c = coeffs_[k];
                for (std::size_t i = 0; i < active; ++i) {
                    const double a = sr[i] * xr[i] - si[i] * xi[i] + vr[i];
                    si[i] = sr[i] * xi[i] + si[i] * xr[i] + vi[i];
                    sr[i] = a;
                    const double b = vr[i] * xr[i] - vi[i] * xi[i] + c;
                    vi[i] = vr[i] * xi[i] + vi[i] * xr[i];
                    vr[i] = b;
                }
            }
            std::size_t kept = 0;
            for (std::size_t i = 0; i < active; ++i) {
                const double q = sr[i] * sr[i] + si[i] * si[i];
                if (!(q > 0.0)) return false;
                const double dr = (vr[i] * sr[i] + vi[i] * si[i]) / q;
                const double di = (vi[i] * sr[i] - vr[i] * si[i]) / q;
                const double x = xr[i] - dr;
                const double y = xi[i] - di;
                if (!std::isfinite(x) || !std::isfinite(y)) return false;
                const double size = std::sqrt(x * x + y * y) + scale_;
                const double moved = dr * dr + di * di;
                if (last[i] && moved <= 1e-24 * size * size) {
                    roots[index[i]] = Root{x, y};
                    continue;
                }
                // Within reach of quadratic convergence: one more step gives every digit, which
                // the test above checks.
                xr[kept] = x;
                xi[kept] = y;
                index[kept] = index[i];
                last[kept] = moved <= 1e-14 * size * size;
                ++kept;
            }
            active = kept;
        }
        if (active > 0) return false;
        for (std::size_t i = 0; i < n; ++i) {
            double nearest = std::numeric_limits<double>::infinity();
            for (std::size_t j = 0; j < n; ++j) {
                if (j != i) nearest = std::min(nearest, SquaredDistance(seeds[i], seeds[j]));
            }
            if (!(SquaredDistance(roots[i], seeds[i]) <= nearest / 9.0)) return false;
        }
        return true;
    }

    // The Aberth-Ehrlich iteration from the seeds: all roots at once, kept apart from one
    // another, so that it also finds roots that meet (a breakaway point). True when every root
    // satisfies the polynomial to rounding level, or when it stopped moving.
    bool Aberth(std::vector<Root>& roots, const std::vector<Root>& seeds) {
        const std::size_t n = seeds.size();
        roots = seeds;
        // Seeds that coincide are set apart, or the iteration divides by zero.
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (Modulus(roots[i] - roots[j]) <= 1e-12 * (Modulus(roots[i]) + scale_)) {
                    roots[i] += std::polar(1e-7 * (Modulus(roots[i]) + scale_),
                                           0.5 + 2.0 * Pi * static_cast<double>(i) / static_cast<double>(n));
                }
            }
        }
        std::vector<bool> done(n, false);
        for (int it = 0; it < 200; ++it) {
            bool all = true;
            for (std::size_t i = 0; i < n; ++i) {
                if (done[i]) continue;
                Root v;
                Root s;
                ValueSlope(coeffs_, roots[i], v, s);
                if (Modulus(v) <= 32.0 * Epsilon * SizeAt(coeffs_, Modulus(roots[i]))) {
                    done[i] = true;
                    continue;
                }
                all = false;
                Root sum{};
                for (std::size_t j = 0; j < n; ++j) {
                    if (j != i) sum += Quotient(1.0, roots[i] - roots[j]);
                }
                const Root w = s == Root{} ? v : v / s;
                const Root step = w / (1.0 - w * sum);
                if (!std::isfinite(step.real()) || !std::isfinite(step.imag())) return false;
                roots[i] -= step;
                if (Modulus(step) <= 4.0 * Epsilon * Modulus(roots[i])) done[i] = true;
            }
            if (all) return true;
        }
        return false;
    }

    // All roots solved afresh and matched to the seeds, nearest first.
    void Solve(std::vector<Root>& roots, const std::vector<Root>& seeds) {
        std::vector<Root> fresh = AllRoots(coeffs_);
        fresh.resize(seeds.size(), fresh.empty() ? Root{} : fresh.back());
        std::vector<bool> used(fresh.size(), false);
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            std::size_t best = 0;
            double bestDistance = std::numeric_limits<double>::infinity();
            for (std::size_t j = 0; j < fresh.size(); ++j) {
                const double d = Modulus(fresh[j] - seeds[i]);
                if (!used[j] && d < bestDistance) {
                    best = j;
                    bestDistance = d;
                }
            }
            used[best] = true;
            roots[i] = fresh[best];
        }
    }

    // Newton, else Aberth, else afresh.
    void Track(std::vector<Root>& roots, const std::vector<Root>& seeds) {
        if (Newton(roots, seeds)) return;
        if (Aberth(roots, seeds)) return;
        Solve(roots, seeds);
    }

private:
    const Loop& loop_;
    double scale_;
    Coeffs coeffs_;
};

struct Sampling {
    std::vector<double> kappas;                    // |K| of each sample
    std::vector<Root> roots;                       // n per sample
    std::vector<std::vector<std::size_t>> breaks;  // per root: samples that start a new list
};

// The first gain step: the gain at which the fastest pole has moved by `delta` from its pole,
// |s - p| = (kappa·|N(p)/t_q|)^(1/q) for a pole of multiplicity q (t_q its Taylor coefficient).
double FirstStep(const Loop& loop, double delta) {
    double h = std::numeric_limits<double>::infinity();
    for (const RootGroup& g : loop.poles) {
        const double n = Modulus(Value(loop.num, g.value));
        if (n == 0.0) continue;
        const double t = Modulus(TaylorCoefficient(loop.den, g.value, g.multiplicity));
        const double step = std::pow(delta, g.multiplicity) * t / n;
        if (step > 0.0 && std::isfinite(step)) h = std::min(h, step);
    }
    return std::isfinite(h) ? h : 1.0;
}

// The samples from kappa = 0, with every gain of `required` among them, until every pole is
// within a quarter step of a zero or beyond FarRadius scales from the centre.
Sampling SampleBranches(const Loop& loop, Root centre, double scale, double delta,
                        const std::vector<double>& required) {
    const std::size_t n = static_cast<std::size_t>(DegreeOf(loop.den));
    Sampling out;
    out.breaks.resize(n);
    Continuation tracker(loop, scale);
    std::vector<Root> roots = FlattenRoots(loop.poles);
    roots.resize(n, Root{});
    std::sort(roots.begin(), roots.end(), DecreasingOrder);
    const auto record = [&](double kappa, const std::vector<Root>& r) {
        out.kappas.push_back(kappa);
        out.roots.insert(out.roots.end(), r.begin(), r.end());
    };
    out.kappas.reserve(512);
    out.roots.reserve(512 * n);
    record(0.0, roots);
    if (n == 0) return out;

    // Where a pole counts as having reached its zero: a quarter step away, or within the radius
    // where the roots at a multiple zero cannot be told apart.
    struct Target {
        Root zero;
        double within;
    };
    std::vector<Target> targets;
    for (const RootGroup& g : loop.zeros) {
        const double noise = g.multiplicity > 1 ? 8.0 * NoiseRadius(loop.num, g.value, g.multiplicity) : 0.0;
        targets.push_back({g.value, std::max(0.25 * delta, noise)});
    }
    const double far = FarRadius * scale;
    const double lastRequired = required.empty() ? 0.0 : required.back();
    // With deg N = deg D, the leading coefficient vanishes at this gain: one pole passes
    // through infinity.
    bool through = false;
    double throughGain = 0.0;
    if (loop.num.size() == loop.den.size()) {
        throughGain = -loop.den.back() / (loop.sigma * loop.num.back());
        through = throughGain > 0.0 && std::isfinite(throughGain);
    }
    const double kappaLimit = 1e250 / std::max(1.0, SizeAt(loop.num, 1.0));

    std::vector<Root> previous = roots;  // the sample before the current one
    std::vector<Root> seeds(n);
    std::vector<Root> next(n);
    std::vector<Root> slopes(n, Root{});  // d(root)/d(kappa) at the current sample
    std::vector<double> limits(n);        // how far each pole may move in the step tried
    double kappa = 0.0;
    double h = std::min(FirstStep(loop, delta), lastRequired > 0.0 ? required.front() : 1e300);
    std::size_t nextRequired = 0;
    bool afterCorner = true;  // no turn test on the first segment nor after a required gain
    double lastStep = 1.0;
    double stepBefore = 1.0;         // the gain step before lastStep
    std::vector<Root> previous2(n);  // the sample before `previous`, when havePrevious2
    bool havePrevious2 = false;

    const auto allowed = [&](Root r) {
        const double d = Modulus(r - centre);
        return d < far ? delta * std::max(1.0, (d / scale) * (d / scale)) : 0.25 * d;
    };
    std::vector<bool> returning(n, false);  // came back from infinity, not yet within `far`
    const auto finished = [&]() {
        if (kappa < lastRequired || through) return false;
        for (std::size_t i = 0; i < n; ++i) {
            const Root r = roots[i];
            // Beyond the far radius: gone for infinity, unless it is coming back from there.
            if (Modulus(r - centre) >= far && !returning[i]) continue;
            const bool atZero = std::any_of(targets.begin(), targets.end(),
                                            [&](const Target& t) { return Modulus(r - t.zero) <= t.within; });
            if (!atZero) return false;
        }
        return true;
    };
    const auto slopesAt = [&]() {
        for (std::size_t i = 0; i < n; ++i) {
            Root v;
            Root s;
            ValueSlope(tracker.Coefficients(), roots[i], v, s);
            const Root d = -loop.sigma * Value(loop.num, roots[i]) / s;
            slopes[i] = std::isfinite(d.real()) && std::isfinite(d.imag()) ? d : Root{};
        }
    };
    tracker.SetGain(0.0);
    slopesAt();
    const double cosTurn = std::cos(MaxTurnDeg * Pi / 180.0);

    // The q roots that leave a q-fold pole cannot be told apart at working precision while they
    // are within its noise radius: they are taken up where they have moved 8 times that radius
    // (straight out, along the departure directions of K·N(p)/t_q), solved afresh and matched
    // there; the first segment of such a branch is that straight line.
    double start = 0.0;
    for (const RootGroup& g : loop.poles) {
        if (g.multiplicity < 2) continue;
        const double np = Modulus(Value(loop.num, g.value));
        const double tq = Modulus(TaylorCoefficient(loop.den, g.value, g.multiplicity));
        if (!(np > 0.0) || !(tq > 0.0)) continue;
        const double noise = NoiseRadius(loop.den, g.value, g.multiplicity);
        const double k = tq / np * std::pow(8.0 * noise, g.multiplicity);
        if (std::isfinite(k)) start = std::max(start, k);
    }
    if (start > 0.0 && start < kappaLimit) {
        std::size_t i = 0;
        for (const RootGroup& g : loop.poles) {
            const Root np = Value(loop.num, g.value);
            const Root tq = TaylorCoefficient(loop.den, g.value, g.multiplicity);
            for (int k = 0; k < g.multiplicity && i < n; ++k, ++i) {
                if (g.multiplicity == 1) {
                    seeds[i] = g.value + slopes[i] * start;
                } else {
                    const Root lead = std::pow(-loop.sigma * start * np / tq, 1.0 / g.multiplicity);
                    seeds[i] = g.value + lead * std::polar(1.0, 2.0 * Pi * k / g.multiplicity);
                }
            }
        }
        // The poles' groups come in the order of `roots`, each repeated by its multiplicity.
        tracker.SetGain(start);
        tracker.Solve(next, seeds);
        previous = roots;
        roots = next;
        kappa = start;
        lastStep = start;
        h = start;
        record(kappa, roots);
        slopesAt();
        while (nextRequired < required.size() && required[nextRequired] <= kappa) ++nextRequired;
    }

    // A bound on the work, about a second at degree 50: roots that the polynomial cannot tell
    // apart (a cluster of high multiplicity that was not grouped) may hold the steps small.
    const std::size_t maxAttempts = std::min<std::size_t>(MaxAttempts, 20'000'000 / (n * n));
    std::size_t attempts = 0;
    while (out.kappas.size() < MaxSamples && ++attempts <= maxAttempts && kappa < kappaLimit) {
        double target = kappa + h;
        bool isRequired = false;
        if (nextRequired < required.size() && target >= required[nextRequired]) {
            target = required[nextRequired];
            isRequired = true;
        }
        bool approaching = false;
        if (through && kappa < throughGain && target >= throughGain * (1.0 - 1e-12)) {
            target = kappa + 0.5 * (throughGain - kappa);
            isRequired = false;
            approaching = true;
        }
        const double used = target - kappa;
        for (std::size_t i = 0; i < n; ++i) limits[i] = allowed(roots[i]);
        for (std::size_t i = 0; i < n; ++i) {
            // The tangent after a corner, else the parabola through the last three samples (the
            // secant through two after a corner).
            Root guess;
            if (afterCorner) {
                guess = slopes[i] * used;
            } else if (havePrevious2) {
                const double t0 = -lastStep - stepBefore;  // the gains of the samples, from kappa
                const double t1 = -lastStep;
                const double t = used;
                const Root p0 = previous2[i] - roots[i];
                const Root p1 = previous[i] - roots[i];
                guess = p0 * (t * (t - t1) / (t0 * (t0 - t1))) + p1 * (t * (t - t0) / (t1 * (t1 - t0)));
            } else {
                guess = (roots[i] - previous[i]) * (used / lastStep);
            }
            const double size = Modulus(guess);
            if (size > limits[i]) guess *= limits[i] / size;
            seeds[i] = roots[i] + guess;
        }
        tracker.SetGain(target);
        tracker.Track(next, seeds);

        // Accepted when every pole moved less than it may and no branch turned sharply.
        double ratio = 0.0;
        bool sharp = false;
        const double shortSegment = (delta / 16.0) * (delta / 16.0);
        for (std::size_t i = 0; i < n; ++i) {
            const Root move = next[i] - roots[i];
            const double moved = Modulus(move);
            double limit = limits[i];
            if (moved > limit) {
                // A root that the polynomial determines only loosely (in a cluster) may move by
                // its own uncertainty, eps·Σ|c_i||r|^i / |P'(r)|, or no step would ever pass.
                Root v;
                Root slope;
                ValueSlope(tracker.Coefficients(), next[i], v, slope);
                const double noise =
                    Epsilon * SizeAt(tracker.Coefficients(), Modulus(next[i])) / Modulus(slope);
                if (std::isfinite(noise)) limit = std::max(limit, 16.0 * noise);
            }
            ratio = std::max(ratio, moved / limit);
            if (afterCorner || sharp) continue;
            const Root before = roots[i] - previous[i];
            const double b2 = before.real() * before.real() + before.imag() * before.imag();
            if (b2 > shortSegment && moved * moved > shortSegment && limit == limits[i] &&
                SquaredDistance(roots[i], centre) < far * far &&
                (std::conj(before) * move).real() < cosTurn * std::sqrt(b2) * moved) {
                sharp = true;
            }
        }
        const bool tiny = used <= 1e-13 * std::max(kappa, h) || !std::isfinite(ratio);
        if ((ratio > 1.0 || sharp) && !tiny) {
            h = used * 0.4;
            continue;
        }
        havePrevious2 = !afterCorner;
        previous2 = previous;
        stepBefore = lastStep;
        previous = roots;
        roots = next;
        lastStep = used;
        kappa = target;
        record(kappa, roots);
        if (isRequired) slopesAt();
        for (std::size_t i = 0; i < n; ++i) {
            if (returning[i] && Modulus(roots[i] - centre) < far) returning[i] = false;
        }
        afterCorner = isRequired;
        if (isRequired) {
            ++nextRequired;
        } else if (!approaching) {
            h = used * (ratio < 0.3 && !sharp ? 2.0 : ratio < 0.6 ? 1.3 : ratio < 0.8 ? 1.1 : 1.0);
        }
        if (through) {
            // Close enough to the gain where a pole is at infinity: step over it.
            std::size_t escaping = 0;
            for (std::size_t i = 1; i < n; ++i) {
                if (Modulus(roots[i] - centre) > Modulus(roots[escaping] - centre)) escaping = i;
            }
            if (Modulus(roots[escaping] - centre) >= 10.0 * far ||
                throughGain - kappa <= 1e-12 * throughGain) {
                double beyond = throughGain + (throughGain - kappa);
                if (beyond <= throughGain) beyond = std::nextafter(throughGain, 1e300);
                tracker.SetGain(beyond);
                std::vector<Root> kept;
                for (std::size_t i = 0; i < n; ++i) {
                    if (i != escaping) kept.push_back(roots[i]);
                }
                std::vector<Root> fresh = AllRoots(tracker.Coefficients());
                fresh.resize(n, Root{});
                // The poles that stayed finite, matched nearest first; the one left comes back
                // from infinity.
                std::vector<bool> used2(n, false);
                std::size_t k2 = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    if (i == escaping) continue;
                    std::size_t best = 0;
                    double bestDistance = std::numeric_limits<double>::infinity();
                    for (std::size_t j = 0; j < n; ++j) {
                        const double d = Modulus(fresh[j] - kept[k2]);
                        if (!used2[j] && d < bestDistance) {
                            best = j;
                            bestDistance = d;
                        }
                    }
                    used2[best] = true;
                    next[i] = fresh[best];
                    ++k2;
                }
                for (std::size_t j = 0; j < n; ++j) {
                    if (!used2[j]) next[escaping] = fresh[j];
                }
                previous = roots;
                roots = next;
                h = beyond - kappa;
                lastStep = h;
                kappa = beyond;
                out.breaks[escaping].push_back(out.kappas.size());
                returning[escaping] = true;
                record(kappa, roots);
                slopesAt();
                through = false;
                afterCorner = true;
                // A figure's gain between the two sides of infinity was stepped over.
                while (nextRequired < required.size() && required[nextRequired] <= kappa) ++nextRequired;
            }
        }
        if (finished()) break;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

PlaneBox FrameOf(const std::vector<Root>& points) {
    double xMin = points.front().real();
    double xMax = xMin;
    double yMax = 0.0;
    for (const Root& p : points) {
        xMin = std::min(xMin, p.real());
        xMax = std::max(xMax, p.real());
        yMax = std::max(yMax, std::fabs(p.imag()));
    }
    double width = xMax - xMin;
    double height = 2.0 * yMax;
    double size = std::max(width, height);
    if (!(size > 0.0)) {
        double largest = 0.0;
        for (const Root& p : points) largest = std::max(largest, std::abs(p));
        size = 2.0 * std::max(1.0, largest);
    }
    // Room above and below the real axis for branches that leave it, and a margin all round.
    height = std::max(height, 0.6 * size);
    width = std::max(width, 0.6 * size);
    const double xMid = 0.5 * (xMin + xMax);
    const double margin = 0.12 * size;
    return PlaneBox{xMid - 0.5 * width - margin, xMid + 0.5 * width + margin, -0.5 * height - margin,
                    0.5 * height + margin};
}

Loop MakeLoop(const Coeffs& num, const Coeffs& den, std::int32_t kind, LocusSign sign) {
    Loop loop;
    loop.num = num;
    loop.den = den;
    loop.kind = kind;
    loop.sigma = sign == LocusSign::Negative ? -1.0 : 1.0;
    loop.poles = PolyRootGroups(ToPolynomial(den));
    if (DegreeOf(num) >= 1) loop.zeros = PolyRootGroups(ToPolynomial(num));
    const auto order = [](const RootGroup& a, const RootGroup& b) {
        return DecreasingOrder(a.value, b.value);
    };
    std::sort(loop.poles.begin(), loop.poles.end(), order);
    std::sort(loop.zeros.begin(), loop.zeros.end(), order);
    double largest = 0.0;
    for (const RootGroup& g : loop.poles) largest = std::max(largest, std::abs(g.value));
    for (const RootGroup& g : loop.zeros) largest = std::max(largest, std::abs(g.value));
    loop.rootScale = largest > 0.0 ? largest : 1.0;
    return loop;
}

Loop LoopOf(const RootLocusFigures& f) {
    Loop loop;
    loop.num = FromPolynomial(f.numerator);
    loop.den = FromPolynomial(f.denominator);
    loop.kind = f.kind;
    loop.sigma = f.sign == LocusSign::Negative ? -1.0 : 1.0;
    return loop;
}

bool AllFinite(const Coeffs& c) {
    return std::all_of(c.begin(), c.end(), [](double x) { return std::isfinite(x); });
}

}  // namespace

AnalysedRoot DescribeLocusRoot(Root value, std::int32_t kind, double period) {
    AnalysedRoot r;
    r.value = value;
    if (kind == DiscreteKind) {
        if (value == Root{}) {
            r.equivalent = Root{-std::numeric_limits<double>::infinity(), 0.0};
            r.damping = 1.0;
            return r;
        }
        r.equivalent = std::log(value) / period;
    } else {
        r.equivalent = value;
    }
    const double w = std::abs(r.equivalent);
    r.naturalPulsation = w;
    if (w > 0.0) r.damping = -r.equivalent.real() / w;
    return r;
}

std::string ComputeRootLocus(const Transfer& openLoop, std::int32_t kind, double period, LocusSign sign,
                             RootLocusFigures& out) {
    const std::string refused = "Lieu des racines impossible : ";
    if (kind != DiscreteKind && openLoop.delay != 0.0) {
        return refused + "la boucle a un retard, son lieu a une infinit\xE9 de branches";
    }
    Coeffs a = FromPolynomial(openLoop.numerator);
    Coeffs b = FromPolynomial(openLoop.denominator);
    if (!AllFinite(a) || !AllFinite(b)) return refused + "coefficients non finis";
    if (b.empty()) return refused + "d\xE9nominateur nul";
    if (a.empty()) return refused + "num\xE9rateur nul";
    if (kind == DiscreteKind) {
        // Powers of z^-1 up to M become powers of z: coefficient i goes to z^(M - i).
        const int top = std::max(DegreeOf(a), DegreeOf(b));
        a = Reversed(a, top);
        b = Reversed(b, top);
    }
    if (DegreeOf(b) == 0) return refused + "la boucle n'a pas de p\xF4le";
    if (DegreeOf(a) > DegreeOf(b)) return refused + "plus de z\xE9ros que de p\xF4les";

    out = RootLocusFigures{};
    out.kind = kind == DiscreteKind ? DiscreteKind : ContinuousKind;
    out.period = period;
    out.sign = sign;
    out.openLoop = openLoop;
    out.openLoop.delay = 0.0;
    out.numerator = ToPolynomial(a);
    out.denominator = ToPolynomial(b);
    // N·D' - N'·D all zero: N/D is a constant gain once simplified, without a locus.
    if (Difference(Product(a, Derivative(b)), Product(Derivative(a), b)).empty()) {
        return refused + "la boucle est un gain constant";
    }
    const Loop loop = MakeLoop(a, b, out.kind, sign);
    const auto finite = [](const RootGroup& g) {
        return std::isfinite(g.value.real()) && std::isfinite(g.value.imag());
    };
    if (!std::all_of(loop.poles.begin(), loop.poles.end(), finite) ||
        !std::all_of(loop.zeros.begin(), loop.zeros.end(), finite)) {
        return refused + "coefficients non finis";
    }
    out.poles = loop.poles;
    out.zeros = loop.zeros;

    const int n = DegreeOf(b);
    const int m = DegreeOf(a);
    if (n > m) {
        const double sumPoles = -b[static_cast<std::size_t>(n - 1)] / b.back();
        const double sumZeros = m >= 1 ? -a[static_cast<std::size_t>(m - 1)] / a.back() : 0.0;
        out.centroid = (sumPoles - sumZeros) / (n - m);
        for (int k = 0; k < n - m; ++k) {
            const double angle =
                sign == LocusSign::Positive ? (2 * k + 1) * 180.0 / (n - m) : k * 360.0 / (n - m);
            out.asymptoteAnglesDeg.push_back(NormalisedDeg(angle));
        }
        std::sort(out.asymptoteAnglesDeg.begin(), out.asymptoteAnglesDeg.end());
    }
    out.breakaway = FindBreakaway(loop);
    out.crossings = out.kind == DiscreteKind ? FindCircleCrossings(loop, period) : FindAxisCrossings(loop);
    std::sort(out.crossings.begin(), out.crossings.end(), [](const LocusCrossing& x, const LocusCrossing& y) {
        if (x.gain != y.gain) return std::fabs(x.gain) < std::fabs(y.gain);
        return x.point.imag() > y.point.imag();
    });
    out.departure = RootAngles(loop.poles, loop.zeros, true, loop.sigma);
    out.arrival = RootAngles(loop.zeros, loop.poles, false, loop.sigma);

    std::vector<Root> framed;
    for (const RootGroup& g : loop.poles) framed.push_back(g.value);
    for (const RootGroup& g : loop.zeros) framed.push_back(g.value);
    for (const BreakawayPoint& p : out.breakaway) framed.push_back(p.point);
    for (const LocusCrossing& c : out.crossings) framed.push_back(c.point);
    if (out.centroid) framed.emplace_back(*out.centroid, 0.0);
    if (out.kind == DiscreteKind) {
        for (const Root z : {Root{1.0, 0.0}, Root{-1.0, 0.0}, Root{0.0, 1.0}, Root{0.0, -1.0}})
            framed.push_back(z);
    } else {
        framed.emplace_back(0.0, 0.0);
    }
    out.frame = FrameOf(framed);
    const Root centre{0.5 * (out.frame.xMin + out.frame.xMax), 0.5 * (out.frame.yMin + out.frame.yMax)};
    out.scale = 0.5 * std::hypot(out.frame.xMax - out.frame.xMin, out.frame.yMax - out.frame.yMin);
    out.stepBound = StepFraction * out.scale;

    std::vector<double> required;
    for (const BreakawayPoint& p : out.breakaway) required.push_back(std::fabs(p.gain));
    for (const LocusCrossing& c : out.crossings) required.push_back(std::fabs(c.gain));
    std::sort(required.begin(), required.end());
    required.erase(std::unique(required.begin(), required.end()), required.end());

    Sampling sampling = SampleBranches(loop, centre, out.scale, out.stepBound, required);
    const std::size_t roots = static_cast<std::size_t>(n);
    out.sampleGains.reserve(sampling.kappas.size());
    for (const double kappa : sampling.kappas)
        out.sampleGains.push_back(kappa == 0.0 ? 0.0 : loop.sigma * kappa);
    out.sampleRoots = std::move(sampling.roots);
    for (std::size_t i = 0; i < roots; ++i) {
        std::vector<std::size_t> starts{0};
        starts.insert(starts.end(), sampling.breaks[i].begin(), sampling.breaks[i].end());
        starts.push_back(out.sampleGains.size());
        for (std::size_t piece = 0; piece + 1 < starts.size(); ++piece) {
            std::vector<LocusPoint> branch;
            branch.reserve(starts[piece + 1] - starts[piece]);
            for (std::size_t k = starts[piece]; k < starts[piece + 1]; ++k) {
                branch.push_back({out.sampleGains[k], out.sampleRoots[k * roots + i], k});
            }
            out.branches.push_back(std::move(branch));
            out.branchRoot.push_back(i);
        }
    }
    for (std::size_t index = 0; index < out.branches.size(); ++index) {
        const std::vector<LocusPoint>& branch = out.branches[index];
        for (std::size_t first = 0; first < branch.size(); first += RunLength) {
            const std::size_t last = std::min(branch.size() - 1, first + RunLength);
            PlaneBox box{branch[first].value.real(), branch[first].value.real(), branch[first].value.imag(),
                         branch[first].value.imag()};
            for (std::size_t k = first + 1; k <= last; ++k) {
                box.xMin = std::min(box.xMin, branch[k].value.real());
                box.xMax = std::max(box.xMax, branch[k].value.real());
                box.yMin = std::min(box.yMin, branch[k].value.imag());
                box.yMax = std::max(box.yMax, branch[k].value.imag());
            }
            out.runs.push_back({index, first, last, box});
            if (last == branch.size() - 1) break;
        }
    }
    return {};
}

Transfer ClosedLoopAtGain(const RootLocusFigures& figures, double gain) {
    Transfer closed;
    closed.numerator = figures.openLoop.numerator;
    for (int i = 0; i <= closed.numerator.degree; ++i)
        closed.numerator.coeff[static_cast<std::size_t>(i)] *= gain;
    if (!PolyAdd(figures.openLoop.denominator, closed.numerator, closed.denominator).empty()) {
        closed.denominator = figures.openLoop.denominator;
    }
    return closed;
}

std::vector<AnalysedRoot> ClosedLoopPoles(const RootLocusFigures& figures, double gain) {
    const Loop loop = LoopOf(figures);
    Coeffs c = loop.den;
    for (std::size_t k = 0; k < loop.num.size(); ++k) c[k] += gain * loop.num[k];
    TrimZeros(c);
    std::vector<AnalysedRoot> poles;
    if (DegreeOf(c) < 1) return poles;
    for (const RootGroup& g : PolyRootGroups(ToPolynomial(c))) {
        AnalysedRoot r = DescribeLocusRoot(g.value, figures.kind, figures.period);
        r.multiplicity = g.multiplicity;
        poles.push_back(r);
    }
    std::sort(poles.begin(), poles.end(), [](const AnalysedRoot& a, const AnalysedRoot& b) {
        const double wa = a.naturalPulsation.value_or(std::numeric_limits<double>::infinity());
        const double wb = b.naturalPulsation.value_or(std::numeric_limits<double>::infinity());
        if (wa != wb) return wa < wb;
        return a.value.imag() > b.value.imag();
    });
    return poles;
}

LocusGainFigures LocusAtGain(const RootLocusFigures& figures, double gain) {
    LocusGainFigures out;
    out.gain = gain;
    out.poles = ClosedLoopPoles(figures, gain);
    const Transfer closed = ClosedLoopAtGain(figures, gain);
    const Coeffs den = FromPolynomial(closed.denominator);
    out.closedLoop = !den.empty();
    if (out.closedLoop) out.step = AnalyseLoop(closed, figures.kind, figures.period).step;
    return out;
}

LocusReading ReadLocusAt(const RootLocusFigures& figures, Root position) {
    LocusReading reading;
    const double px = position.real();
    const double py = position.imag();
    double best = std::numeric_limits<double>::infinity();
    std::size_t bestBranch = 0;
    std::size_t bestPoint = 0;
    double bestT = 0.0;
    // Runs by the distance to their boxes, nearest first, until no box can hold a nearer point.
    std::vector<std::pair<double, std::size_t>> order;
    order.reserve(figures.runs.size());
    for (std::size_t i = 0; i < figures.runs.size(); ++i) {
        const PlaneBox& box = figures.runs[i].box;
        const double dx = std::max({box.xMin - px, 0.0, px - box.xMax});
        const double dy = std::max({box.yMin - py, 0.0, py - box.yMax});
        order.emplace_back(dx * dx + dy * dy, i);
    }
    std::sort(order.begin(), order.end());
    for (const auto& [bound, i] : order) {
        if (bound > best) break;
        const RootLocusFigures::Run& run = figures.runs[i];
        const std::vector<LocusPoint>& branch = figures.branches[run.branch];
        double ax = branch[run.first].value.real();
        double ay = branch[run.first].value.imag();
        if (run.first == run.last) {
            const double d = (ax - px) * (ax - px) + (ay - py) * (ay - py);
            if (d < best) {
                best = d;
                bestBranch = run.branch;
                bestPoint = run.first;
                bestT = 0.0;
            }
            continue;
        }
        for (std::size_t k = run.first + 1; k <= run.last; ++k) {
            const double bx = branch[k].value.real();
            const double by = branch[k].value.imag();
            const double ux = bx - ax;
            const double uy = by - ay;
            const double wx = px - ax;
            const double wy = py - ay;
            const double length = ux * ux + uy * uy;
            const double dot = wx * ux + wy * uy;
            double d = wx * wx + wy * wy;
            double t = 0.0;
            if (dot >= length) {
                d = (wx - ux) * (wx - ux) + (wy - uy) * (wy - uy);
                t = 1.0;
            } else if (dot > 0.0) {
                t = dot / length;
                d = std::max(0.0, d - dot * t);
            }
            if (d < best) {
                best = d;
                bestBranch = run.branch;
                bestPoint = k - 1;
                bestT = t;
            }
            ax = bx;
            ay = by;
        }
    }
    if (!std::isfinite(best)) return reading;

    const std::vector<LocusPoint>& branch = figures.branches[bestBranch];
    const LocusPoint& from = branch[bestPoint];
    const LocusPoint& to = branch.size() > 1 ? branch[bestPoint + 1] : from;
    reading.found = true;
    reading.branch = bestBranch;
    reading.distance = std::sqrt(best);
    reading.gain = from.gain + bestT * (to.gain - from.gain);

    const std::size_t n = static_cast<std::size_t>(std::max<int>(0, figures.denominator.degree));
    std::vector<Root> seeds(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Root a = figures.sampleRoots[from.sample * n + i];
        const Root b = figures.sampleRoots[to.sample * n + i];
        seeds[i] = a + bestT * (b - a);
    }
    std::vector<Root> roots(n);
    if (reading.gain == from.gain || reading.gain == to.gain) {
        // At a sample: its poles as they are.
        const std::size_t k = reading.gain == from.gain ? from.sample : to.sample;
        std::copy_n(figures.sampleRoots.begin() + static_cast<std::ptrdiff_t>(k * n), n, roots.begin());
    } else {
        const Loop loop = LoopOf(figures);
        Continuation tracker(loop, figures.scale);
        tracker.SetGain(std::fabs(reading.gain));
        tracker.Track(roots, seeds);
    }
    reading.point = roots[figures.branchRoot[bestBranch]];
    reading.poles.reserve(n);
    for (const Root& r : roots) reading.poles.push_back(DescribeLocusRoot(r, figures.kind, figures.period));
    return reading;
}

}  // namespace qor
