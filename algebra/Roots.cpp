// algebra/Roots.cpp — companion-matrix eigenvalues (Eigen) of the scaled polynomial, Newton
// polishing and multiplicity grouping.
#include "algebra/Roots.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <Eigen/Eigenvalues>

#include "algebra/Balance.h"

namespace qor {
namespace {

constexpr double Epsilon = std::numeric_limits<double>::epsilon();
// Newton steps on each eigenvalue, and on the centre of a multiple root.
constexpr int PolishSteps = 8;
constexpr int CentreSteps = 4;
// Roots further apart than this fraction of their size are never grouped.
constexpr double ClusterRadius = 0.1;
// A Taylor coefficient "vanishes" when it is below this multiple of the sum of magnitudes that
// forms it: a few hundred round-offs, which a degree-50 evaluation can accumulate.
constexpr double VanishingTolerance = 512 * Epsilon;

// The trimmed coefficients c[0..degree] of a polynomial, ascending.
struct Coefficients {
    double c[MaxDegree + 1] = {};
    int degree = -1;  // -1: all zero
};

Coefficients Trim(const Polynomial& p) {
    Coefficients out;
    const int d = std::clamp<int>(p.degree, 0, MaxDegree);
    for (int i = 0; i <= d; ++i) out.c[i] = p.coeff[i];
    out.degree = d;
    while (out.degree >= 0 && out.c[out.degree] == 0.0) --out.degree;
    return out;
}

// p(x) and p'(x) by Horner.
void Evaluate(const double* c, int d, Root x, Root& value, Root& slope) {
    value = c[d];
    slope = 0.0;
    for (int i = d - 1; i >= 0; --i) {
        slope = slope * x + value;
        value = value * x + c[i];
    }
}

// Taylor coefficients t[0..order] of the polynomial at x (t[k] = p^(k)(x)/k!), and the same
// process on |c_i| and |x|, which bounds the rounding of each t[k].
void Taylor(const double* c, int d, Root x, int order, Root* t, double* bound) {
    Root shifted[MaxDegree + 1];
    double magnitude[MaxDegree + 1];
    for (int i = 0; i <= d; ++i) {
        shifted[i] = c[i];
        magnitude[i] = std::fabs(c[i]);
    }
    const double ax = std::abs(x);
    for (int k = 0; k <= order; ++k) {
        for (int i = d - 1; i >= k; --i) {
            shifted[i] += x * shifted[i + 1];
            magnitude[i] += ax * magnitude[i + 1];
        }
        t[k] = k <= d ? shifted[k] : Root{};
        bound[k] = k <= d ? magnitude[k] : 0.0;
    }
}

// Eigenvalues of the balanced companion matrix of c[0..d] (c[d] != 0, c[0] != 0, d >= 1).
std::vector<Root> CompanionEigenvalues(const double* c, int d) {
    if (d == 1) return {Root{-c[0] / c[1], 0.0}};
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(d, d);
    for (int i = 1; i < d; ++i) m(i, i - 1) = 1.0;
    for (int i = 0; i < d; ++i) m(i, d - 1) = -c[i] / c[d];
    double scales[MaxDegree + 1];
    BalanceInPlace([&m](int i, int j) -> double& { return m(i, j); }, d, scales);
    const Eigen::EigenSolver<Eigen::MatrixXd> solver(m, false);
    std::vector<Root> roots;
    roots.reserve(static_cast<std::size_t>(d));
    for (int i = 0; i < d; ++i) roots.push_back(solver.eigenvalues()(i));
    return roots;
}

void Polish(const double* c, int d, Root& x) {
    Root value;
    Root slope;
    Evaluate(c, d, x, value, slope);
    for (int step = 0; step < PolishSteps && value != Root{} && slope != Root{}; ++step) {
        const Root next = x - value / slope;
        Root nextValue;
        Root nextSlope;
        Evaluate(c, d, next, nextValue, nextSlope);
        if (!(std::abs(nextValue) < std::abs(value))) break;
        x = next;
        value = nextValue;
        slope = nextSlope;
    }
}

// True when t[0..m-1] at x all vanish to rounding level: x is then an m-fold root as far as
// the polynomial can tell.
bool IsMultipleRoot(const double* c, int d, Root x, int m) {
    Root t[MaxDegree + 2];
    double bound[MaxDegree + 2];
    Taylor(c, d, x, m - 1, t, bound);
    for (int k = 0; k < m; ++k) {
        if (std::abs(t[k]) > VanishingTolerance * bound[k]) return false;
    }
    return true;
}

// Newton on the (m-1)-th derivative, a simple root at an m-fold root of the polynomial.
void RefineCentre(const double* c, int d, Root& x, int m) {
    Root t[MaxDegree + 2];
    double bound[MaxDegree + 2];
    Taylor(c, d, x, m, t, bound);
    for (int step = 0; step < CentreSteps && t[m - 1] != Root{} && t[m] != Root{}; ++step) {
        const Root next = x - t[m - 1] / (static_cast<double>(m) * t[m]);
        Root nextT[MaxDegree + 2];
        double nextBound[MaxDegree + 2];
        Taylor(c, d, next, m, nextT, nextBound);
        if (!(std::abs(nextT[m - 1]) < std::abs(t[m - 1]))) break;
        x = next;
        std::copy(nextT, nextT + m + 1, t);
    }
}

bool ClosedUnderConjugation(const std::vector<Root>& members) {
    for (const Root& r : members) {
        if (std::find(members.begin(), members.end(), std::conj(r)) == members.end()) return false;
    }
    return true;
}

// Groups the roots of c[0..d]: for each root in turn, the largest cluster of it and its nearest
// ungrouped neighbours whose refined centre passes IsMultipleRoot.
std::vector<RootGroup> Group(const double* c, int d, std::vector<Root> roots) {
    std::sort(roots.begin(), roots.end(), [](Root a, Root b) {
        if (a.real() != b.real()) return a.real() < b.real();
        return a.imag() < b.imag();
    });
    std::vector<bool> taken(roots.size(), false);
    std::vector<RootGroup> groups;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        if (taken[i]) continue;
        std::vector<std::size_t> near;
        for (std::size_t j = 0; j < roots.size(); ++j) {
            if (j == i || taken[j]) continue;
            const double size = std::max(std::abs(roots[i]), std::abs(roots[j]));
            if (std::abs(roots[j] - roots[i]) <= ClusterRadius * size) near.push_back(j);
        }
        std::stable_sort(near.begin(), near.end(), [&](std::size_t a, std::size_t b) {
            return std::abs(roots[a] - roots[i]) < std::abs(roots[b] - roots[i]);
        });
        RootGroup group{roots[i], 1};
        std::size_t members = 1;
        for (std::size_t m = near.size() + 1; m >= 2; --m) {
            std::vector<Root> cluster{roots[i]};
            for (std::size_t k = 0; k + 1 < m; ++k) cluster.push_back(roots[near[k]]);
            Root centre{};
            for (const Root& r : cluster) centre += r;
            centre /= static_cast<double>(m);
            if (ClosedUnderConjugation(cluster)) centre.imag(0.0);
            const int multiplicity = static_cast<int>(m);
            RefineCentre(c, d, centre, multiplicity);
            if (!IsMultipleRoot(c, d, centre, multiplicity)) continue;
            group = RootGroup{centre, multiplicity};
            members = m;
            break;
        }
        taken[i] = true;
        for (std::size_t k = 0; k + 1 < members; ++k) taken[near[k]] = true;
        groups.push_back(group);
    }
    return groups;
}

}  // namespace

std::vector<RootGroup> PolyRootGroups(const Polynomial& p) {
    const Coefficients all = Trim(p);
    std::vector<RootGroup> groups;
    if (all.degree <= 0) return groups;
    int low = 0;
    while (all.c[low] == 0.0) ++low;
    if (low > 0) groups.push_back(RootGroup{Root{}, low});
    const int d = all.degree - low;
    if (d == 0) return groups;
    // The roots are sought for c(2^k·y)·2^-m, whose coefficients are balanced and at most 2 in
    // magnitude: extreme coefficients (1E-155·p² - p + 1E155) neither overflow the companion
    // matrix nor lose its small entries. Powers of two keep the scaling exact.
    double c[MaxDegree + 1];
    int k = VariableScaleExponent(all.c + low, d);
    for (const int exponent : {k, 0}) {
        ScaleCoefficients(all.c + low, d, exponent, MagnitudeExponent(all.c + low, d, exponent), c);
        k = exponent;
        if (std::isnormal(c[0]) && std::isnormal(c[d])) break;
    }
    // Grouping comes before polishing: the centre of a cluster of eigenvalues is far more
    // accurate than its members, which Newton steps would move apart unevenly.
    for (RootGroup g : Group(c, d, CompanionEigenvalues(c, d))) {
        if (g.multiplicity == 1 && std::isfinite(g.value.real()) && std::isfinite(g.value.imag())) {
            Polish(c, d, g.value);
        }
        g.value = Root{std::ldexp(g.value.real(), k), std::ldexp(g.value.imag(), k)};
        groups.push_back(g);
    }
    return groups;
}

std::vector<Root> FlattenRoots(const std::vector<RootGroup>& groups) {
    std::vector<Root> roots;
    for (const RootGroup& g : groups)
        roots.insert(roots.end(), static_cast<std::size_t>(g.multiplicity), g.value);
    return roots;
}

double RootResidual(const Polynomial& p, Root x) {
    const Coefficients all = Trim(p);
    if (all.degree < 0) return 0.0;
    Root t[1];
    double bound[1];
    Taylor(all.c, all.degree, x, 0, t, bound);
    return bound[0] > 0.0 ? std::abs(t[0]) / bound[0] : 0.0;
}

}  // namespace qor
