// algebra/PolePlacement.cpp — the pole placement solver.
#include "algebra/PolePlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "algebra/svd.h"
#include "core/Memory.h"
#include "core/Messages.h"

namespace qor {
namespace {

bool DegreeValid(const Polynomial& p) {
    return p.degree >= 0 && p.degree <= MaxDegree;
}

// Divides coefficients 0..degree by the leading one, kept in `lead`. A leading coefficient
// exactly 0 leaves the polynomial unchanged and gives false.
bool MakeMonic(Polynomial& p, double& lead) {
    lead = p.coeff[p.degree];
    if (lead == 0.0) return false;
    for (int i = 0; i <= p.degree; ++i) p.coeff[i] /= lead;
    return true;
}

// Coefficient k of p, 0 outside 0..degree.
double CoeffOrZero(const Polynomial& p, int k) {
    return k >= 0 && k <= p.degree ? p.coeff[k] : 0.0;
}

}  // namespace

bool IsPolynomial(const Transfer& t) {
    return t.denominator.degree == 0 && t.numerator.degree >= 0 && t.delay == 0.0;
}

bool PlacePoles(Polynomial& r, Polynomial& s, Polynomial a, Polynomial b, Polynomial rf, Polynomial sf,
                Polynomial dbf) {
    for (const Polynomial* p : {&a, &b, &rf, &sf, &dbf}) {
        if (!DegreeValid(*p)) return false;
    }
    if (2 * a.degree + rf.degree + sf.degree != dbf.degree || dbf.degree == 0) return false;
    // R has deg A + deg SF coefficients: none at all when both are constants.
    if (a.degree + sf.degree == 0) return false;
    if (b.degree + rf.degree > MaxDegree) return false;

    double leadSf = 0.0, leadRf = 0.0, leadA = 0.0, leadB = 0.0, leadDbf = 0.0;
    bool monic = MakeMonic(sf, leadSf);
    monic = MakeMonic(rf, leadRf) && monic;
    monic = MakeMonic(a, leadA) && monic;
    monic = MakeMonic(b, leadB) && monic;
    monic = MakeMonic(dbf, leadDbf) && monic;
    if (!monic) {
        PolySetOne(r);
        PolySetOne(s);
        return false;
    }

    const int degS = a.degree + rf.degree;
    const int degR = a.degree + sf.degree - 1;
    Polynomial p, q;
    if (!PolyMul(a, sf, p).empty() || !PolyMul(b, rf, q).empty()) {
        FatalError("Erreur Grave dans PlacePoles, degres non verifies");
    }

    // Row i + 1 is the equation on the coefficient of power i; the leading 1 of S goes to the
    // right-hand side. The matrix is allocated first and released first: the right-hand side is
    // declared before it and allocated after it.
    const int n = dbf.degree;
    OwnedVector<double> rhs;
    OwnedMatrix m(n, n);
    rhs = OwnedVector<double>(1, n);
    bool finite = true;
    for (int i = 0; i < n; ++i) {
        rhs[i + 1] = dbf.coeff[i];
        for (int j = 0; j <= degS; ++j) {
            const double v = CoeffOrZero(p, i - j);
            if (j < degS) {
                m(i + 1, j + 1) = v;
            } else {
                rhs[i + 1] -= v;
            }
        }
        for (int j = 0; j <= degR; ++j) m(i + 1, degS + j + 1) = CoeffOrZero(q, i - j);
        finite = finite && std::isfinite(rhs[i + 1]);
        for (int j = 1; j <= n; ++j) finite = finite && std::isfinite(m(i + 1, j));
    }
    if (!finite) return false;

    PseudoInverse(m.Get(), m.Get(), n, n);
    Polynomial newS, newR;
    newS.degree = static_cast<std::int16_t>(degS);
    newR.degree = static_cast<std::int16_t>(degR);
    newS.coeff[degS] = 1.0;
    for (int i = 1; i <= n; ++i) {
        double x = 0.0;
        for (int j = 1; j <= n; ++j) x += m(i, j) * rhs[j];
        if (i <= degS) {
            newS.coeff[i - 1] = x;
        } else {
            newR.coeff[i - degS - 1] = x;
        }
    }

    const double scale = (leadSf * leadA) / (leadRf * leadB);
    for (int k = 0; k <= degR; ++k) newR.coeff[k] *= scale;
    r = newR;
    s = newS;
    return true;
}

double BezoutResidual(const Polynomial& a, const Polynomial& b, const Polynomial& rf, const Polynomial& sf,
                      const Polynomial& dbf, const Polynomial& r, const Polynomial& s) {
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    Polynomial left, right;
    if (!PolyMul(a, sf, left).empty() || !PolyMul(left, s, left).empty()) return NaN;
    if (!PolyMul(b, rf, right).empty() || !PolyMul(right, r, right).empty()) return NaN;
    if (!DegreeValid(dbf)) return NaN;
    const double factor = a.coeff[a.degree] * sf.coeff[sf.degree] / dbf.coeff[dbf.degree];
    const int top = std::max(
        {static_cast<int>(left.degree), static_cast<int>(right.degree), static_cast<int>(dbf.degree)});
    // The norm is taken on the coefficients divided by the largest one, which cannot overflow.
    double scale = 0.0;
    for (int i = 0; i <= top; ++i) scale = std::max(scale, std::fabs(factor * CoeffOrZero(dbf, i)));
    double squares = 0.0;
    double largest = 0.0;
    bool finite = std::isfinite(scale) && scale > 0.0;
    for (int i = 0; finite && i <= top; ++i) {
        const double target = factor * CoeffOrZero(dbf, i);
        squares += (target / scale) * (target / scale);
        const double gap = std::fabs(CoeffOrZero(left, i) + CoeffOrZero(right, i) - target);
        finite = std::isfinite(gap);
        largest = std::max(largest, gap);
    }
    return finite ? largest / scale / std::sqrt(squares) : NaN;
}

}  // namespace qor
