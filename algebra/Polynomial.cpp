// algebra/Polynomial.cpp — polynomial and transfer arithmetic.
#include "algebra/Polynomial.h"

#include <algorithm>

#include "core/Text.h"

namespace qor {
namespace {

// Guards every index into the 51-slot coefficient array: the loops below run up to a degree, so
// they rely on this check having passed.
bool DegreeValid(const Polynomial& p) {
    return p.degree >= 0 && p.degree <= MaxDegree;
}

}  // namespace

void PolySetOne(Polynomial& p) {
    p.coeff.fill(0.0);
    p.coeff[0] = 1.0;
    p.degree = 0;
}

void TransferSetOne(Transfer& t) {
    PolySetOne(t.numerator);
    PolySetOne(t.denominator);
    t.delay = 0.0;
}

Transfer UnitTransfer() {
    Transfer t;
    TransferSetOne(t);
    return t;
}

std::string PolyAdd(const Polynomial& a, const Polynomial& b, Polynomial& out) {
    if (!DegreeValid(a) || !DegreeValid(b)) {
        return "Erreur dans Ordre de Polyn " + FormatInt(a.degree) + " " + FormatInt(b.degree);
    }
    // Starting from a copy of a means its coefficients above b's degree need no further work.
    Polynomial result = a;
    result.degree = std::max(a.degree, b.degree);
    for (int i = 0; i <= b.degree; ++i) {
        // Above a's degree the copied slots may hold leftovers, so b's coefficient replaces them
        // instead of being added: with degrees 1 and 3, powers 0 and 1 are summed, powers 2 and 3
        // are taken from b.
        result.coeff[i] = i <= a.degree ? result.coeff[i] + b.coeff[i] : b.coeff[i];
    }
    out = result;
    return {};
}

std::string PolyMul(const Polynomial& a, const Polynomial& b, Polynomial& out) {
    if (!DegreeValid(a) || !DegreeValid(b)) {
        return "Erreur dans Ordre de Polynomes" + FormatInt(a.degree) + " " + FormatInt(b.degree);
    }
    // Checked before any product is stored, since i + j reaches the sum of the degrees: 25 + 25
    // fills the last slot, 26 + 25 would index past it.
    if (a.degree + b.degree > MaxDegree) return "Erreur dans Multiplication de Polynomes";
    // Starts with all coefficients zero, which the accumulation below depends on.
    Polynomial result;
    result.degree = static_cast<std::int16_t>(a.degree + b.degree);
    for (int i = 0; i <= a.degree; ++i) {
        for (int j = 0; j <= b.degree; ++j) result.coeff[i + j] += a.coeff[i] * b.coeff[j];
    }
    out = result;
    return {};
}

std::string TransferMul(const Transfer& t1, const Transfer& t2, Transfer& out) {
    Transfer result;
    result.delay = t1.delay + t2.delay;
    if (std::string e = PolyMul(t1.numerator, t2.numerator, result.numerator); !e.empty()) return e;
    if (std::string e = PolyMul(t1.denominator, t2.denominator, result.denominator); !e.empty()) {
        return e;
    }
    // Assigned only once both products have succeeded, so a denominator failure cannot leave a new
    // numerator beside an old denominator, and t1 or t2 may be the output.
    out = result;
    return {};
}

std::string TransferDiv(const Transfer& t1, const Transfer& t2, Transfer& out) {
    Transfer result;
    result.delay = t1.delay - t2.delay;
    if (std::string e = PolyMul(t1.numerator, t2.denominator, result.numerator); !e.empty()) {
        return e;
    }
    if (std::string e = PolyMul(t1.denominator, t2.numerator, result.denominator); !e.empty()) {
        return e;
    }
    out = result;
    return {};
}

std::string TransferAdd(const Transfer& t1, const Transfer& t2, Transfer& out) {
    Transfer result;
    result.delay = 0.0;
    Polynomial left;
    Polynomial right;
    if (std::string e = PolyMul(t1.numerator, t2.denominator, left); !e.empty()) return e;
    if (std::string e = PolyMul(t1.denominator, t2.numerator, right); !e.empty()) return e;
    if (std::string e = PolyAdd(left, right, result.numerator); !e.empty()) return e;
    // Denominator degrees add even when the denominators are equal, so repeated sums climb towards
    // the limit of 50 and then fail.
    if (std::string e = PolyMul(t1.denominator, t2.denominator, result.denominator); !e.empty()) {
        return e;
    }
    out = result;
    return {};
}

void NegateNumerator(Transfer& t) {
    // The degree is not validated here, so the second bound keeps the index inside the array; a
    // negative degree changes nothing.
    for (int i = 0; i <= t.numerator.degree && i <= MaxDegree; ++i) {
        t.numerator.coeff[i] = -t.numerator.coeff[i];
    }
}

}  // namespace qor
