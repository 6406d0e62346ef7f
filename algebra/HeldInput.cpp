// algebra/HeldInput.cpp — the balanced realisation, its held-input steps and the exact state at
// any time within a step.
#include "algebra/HeldInput.h"

#include <cmath>
#include <cstddef>

#include "algebra/Balance.h"
#include "algebra/Transformations.h"
#include "algebra/svd.h"
#include "core/Memory.h"

namespace qor {
namespace {

// Carries a transfer's state forward exactly while its input is constant. Realise must succeed
// first: it fills the row-major matrices and the norm that the other methods read. For a repeated
// interval, Step computes the matrices once and Advance applies them as often as needed; for a
// single arbitrary time, AdvanceBy sums a series instead. The state vector belongs to the caller
// and holds one entry per order, and Output and Slope read it without changing it.
std::size_t Index(int i, int j, int n) {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j);
}

std::size_t Size(int n) {
    return static_cast<std::size_t>(n);
}

// Largest step of the Taylor series: ‖[A B]‖∞·s at most this, so that no term outgrows the sum.
constexpr double TaylorReach = 2.0;
// With a reach of 2 the terms shrink like 2^k/k!, about 1e-64 at k = 60, so the sum normally
// settles long before this cap.
constexpr int MaxTaylorTerms = 60;

}  // namespace

// A refusal returns before any member is written, so an earlier realisation stays in place.
bool HeldInputSystem::Realise(const Transfer& t) {
    StateSpace ss;
    if (!StateSpaceRealise(t, ss)) return false;
    n = ss.n;
    d = ss.D(1, 1);
    a.assign(Size(n) * Size(n), 0.0);
    b.assign(Size(n), 0.0);
    c.assign(Size(n), 0.0);
    norm = 0.0;
    if (n > 0) {
        // M = [A B; 0 0], balanced; its zero last row keeps the last factor 1, so C·S matches.
        const int size = n + 1;
        std::vector<double> m(Size(size) * Size(size), 0.0);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) m[Index(i, j, size)] = ss.A(i + 1, j + 1);
            m[Index(i, n, size)] = ss.B(i + 1, 1);
        }
        std::vector<double> scales(Size(size), 1.0);
        BalanceInPlace([&m, size](int i, int j) -> double& { return m[Index(i, j, size)]; }, size,
                       scales.data());
        for (int i = 0; i < n; ++i) {
            double row = 0.0;
            for (int j = 0; j < n; ++j) {
                a[Index(i, j, n)] = m[Index(i, j, size)];
                row += std::fabs(a[Index(i, j, n)]);
            }
            b[Size(i)] = m[Index(i, n, size)];
            // B counts in the row sum because the first Taylor term contains B·v as well as A·x: a
            // row with A = -3 and B = 1 gives 4.
            row += std::fabs(b[Size(i)]);
            c[Size(i)] = ss.C(1, i + 1) * scales[Size(i)];
            norm = std::fmax(norm, row);
        }
    }
    FreeStateSpace(ss);
    return true;
}

HeldStep HeldInputSystem::Step(double h) const {
    HeldStep step;
    step.h = h;
    step.phi.assign(Size(n) * Size(n), 0.0);
    step.gamma.assign(Size(n), 0.0);
    if (n == 0) return step;
    const int size = n + 1;
    OwnedMatrix scaled(size, size);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) scaled(i + 1, j + 1) = h * a[Index(i, j, n)];
        scaled(i + 1, size) = h * b[Size(i)];
    }
    // The exponential of [A B; 0 0]·h is [Φ Γ; 0 1], so one call yields both matrices, even when A
    // is singular and A^-1·(Φ − I)·B could not be used. For A = -1, B = 1 and h = 0.1, Φ is 0.905
    // and Γ is 0.095.
    Exp(scaled.Get(), scaled.Get(), size, size);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) step.phi[Index(i, j, n)] = scaled(i + 1, j + 1);
        step.gamma[Size(i)] = scaled(i + 1, size);
    }
    return step;
}

void HeldInputSystem::Advance(const HeldStep& step, std::vector<double>& x, double v) const {
    if (n == 0) return;
    // Every row needs the old state, so the new one is built aside and copied back at the end.
    double next[MaxDegree];
    for (int i = 0; i < n; ++i) {
        double sum = step.gamma[Size(i)] * v;
        const double* row = step.phi.data() + Index(i, 0, n);
        for (int j = 0; j < n; ++j) sum += row[j] * x[Size(j)];
        next[i] = sum;
    }
    for (int i = 0; i < n; ++i) x[Size(i)] = next[i];
}

void HeldInputSystem::AdvanceBy(std::vector<double>& x, double v, double s) const {
    // A zero, negative or NaN time leaves x as it is.
    if (n == 0 || !(s > 0.0)) return;
    const double reach = norm * s;
    // A norm of 4 over 1.25 s has a reach of 5, hence 3 pieces with a reach of 1.67 each.
    const int pieces = reach > TaylorReach ? static_cast<int>(std::ceil(reach / TaylorReach)) : 1;
    const double piece = s / pieces;
    double term[MaxDegree];
    double next[MaxDegree];
    for (int p = 0; p < pieces; ++p) {
        // Term 1 is piece·(A·x + B·v); each next one piece/(k+1)·A times the last (the input's
        // component of the augmented vector has no derivative).
        double size = 0.0;
        for (int i = 0; i < n; ++i) {
            double sum = b[Size(i)] * v;
            for (int j = 0; j < n; ++j) sum += a[Index(i, j, n)] * x[Size(j)];
            term[i] = piece * sum;
        }
        // For A = -1, B = 1, x = 0, v = 1 and one piece of 0.1, the terms are 0.1, -0.005 and
        // 0.000167, summing towards 0.0952.
        for (int k = 1; k <= MaxTaylorTerms; ++k) {
            bool changed = false;
            for (int i = 0; i < n; ++i) {
                const double before = x[Size(i)];
                x[Size(i)] += term[i];
                if (x[Size(i)] != before) changed = true;
            }
            // Stops once no component of x moved, which is the limit of double precision.
            if (!changed) break;
            size = 0.0;
            for (int i = 0; i < n; ++i) {
                double sum = 0.0;
                for (int j = 0; j < n; ++j) sum += a[Index(i, j, n)] * term[j];
                next[i] = piece / (k + 1) * sum;
                size = std::fmax(size, std::fabs(next[i]));
            }
            for (int i = 0; i < n; ++i) term[i] = next[i];
            // The terms can vanish exactly, as for a pure integrator, where A = 0 leaves only the
            // first one.
            if (size == 0.0) break;
        }
    }
}

double HeldInputSystem::Output(const std::vector<double>& x, double v) const {
    // With order 0 this is the whole output. The direct term follows v at once, so y jumps when v
    // does.
    double y = d * v;
    for (int j = 0; j < n; ++j) y += c[Size(j)] * x[Size(j)];
    return y;
}

// The direct term has no part here because v is constant over the interval; order 0 gives 0.
double HeldInputSystem::Slope(const std::vector<double>& x, double v) const {
    double slope = 0.0;
    for (int i = 0; i < n; ++i) {
        double dx = b[Size(i)] * v;
        for (int j = 0; j < n; ++j) dx += a[Index(i, j, n)] * x[Size(j)];
        slope += c[Size(i)] * dx;
    }
    return slope;
}

}  // namespace qor
