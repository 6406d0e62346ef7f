// formula/Describe.cpp — description lines of a transfer.
#include "formula/Describe.h"

#include "core/Text.h"

namespace qor {
namespace {

// Gives each degree its own line, zero coefficients included, unlike PolynomialText. The loop
// stops at MaxDegree even if the degree field is larger, so the coefficient array is not read
// beyond it.
void AppendCoefficients(std::vector<std::string>& lines, const Polynomial& p, const char* power) {
    for (int i = 0; i <= p.degree && i <= MaxDegree; ++i) {
        const double c = p.coeff[i];
        // A negative number brings its own minus from FormatReal, so no sign is added; 1 - 0.5p
        // gives " 1" then "-0.5.p^1".
        const char* sign = c >= 0 ? (i == 0 ? " " : "+") : "";
        std::string line(sign);
        line += FormatReal(c);
        if (i > 0) {
            line += power;
            line += FormatReal(i);
        }
        lines.push_back(line);
    }
}

// Ascending powers of p, the coefficients 1 left out: "1", "2 + p", "1 - 0.5.p + p^2".
std::string PolynomialText(const Polynomial& p) {
    std::string text;
    for (int i = 0; i <= p.degree && i <= MaxDegree; ++i) {
        const double c = p.coeff[static_cast<std::size_t>(i)];
        if (c == 0.0) continue;
        // The sign goes into the joining text and the term holds only the size; otherwise -0.5
        // would read "1 + -0.5.p".
        const double size = c < 0.0 ? -c : c;
        std::string term;
        if (i == 0) {
            term = FormatReal(size);
        } else {
            const std::string power = i == 1 ? std::string("p") : "p^" + FormatReal(i);
            // A coefficient of 1 is dropped only beside a power of p; the constant term keeps it,
            // having nothing else to show.
            term = size == 1.0 ? power : FormatReal(size) + "." + power;
        }
        if (text.empty()) {
            text = (c < 0.0 ? "-" : "") + term;
        } else {
            text += (c < 0.0 ? " - " : " + ") + term;
        }
    }
    // With no nonzero coefficient no term was added, and "0" keeps the fraction from showing empty
    // parentheses.
    return text.empty() ? "0" : text;
}

}  // namespace

std::vector<std::string> DescribeTransfer(const Transfer& t, const TransferKind& kind) {
    const char* const prefix = "Type du Transfert : ";
    if (kind.kind != ContinuousKind && kind.kind != DiscreteKind) return {std::string(prefix) + "INCONNU"};
    const bool continuous = kind.kind == ContinuousKind;
    // Stays in force until the return, so the two helpers, which set no precision themselves, also
    // write 7 digits.
    const RealDigitsScope digits(7);
    std::vector<std::string> lines;
    lines.push_back(std::string(prefix) + (continuous ? "CONTINU" : "DISCRET"));
    if (continuous && kind.closedLoop) {
        // The literal is split after \xE9 because a hex escape takes in every hex digit that
        // follows, and the "e" of the word is one.
        lines.push_back(
            CutText("Boucle ferm\xE9"
                    "e de : (" +
                    PolynomialText(t.numerator) + ")/(" + PolynomialText(t.denominator) + "), retard " +
                    FormatReal(t.delay)));
    } else {
        lines.push_back(continuous ? "RETARD (S):" + FormatReal(t.delay)
                                   : " Periode Ech. (S):" + FormatReal(kind.period));
    }
    const char* power = continuous ? ".p^" : ".z^-";
    lines.push_back("Numerateur de degr\xE9 " + FormatReal(t.numerator.degree));
    AppendCoefficients(lines, t.numerator, power);
    lines.push_back("D\xE9nominateur de degr\xE9 " + FormatReal(t.denominator.degree));
    AppendCoefficients(lines, t.denominator, power);
    return lines;
}

}  // namespace qor
