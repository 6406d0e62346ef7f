// formula/Describe.cpp — description lines of a transfer.
#include "formula/Describe.h"

#include "core/Text.h"

namespace qor {
namespace {

void AppendCoefficients(std::vector<std::string>& lines, const Polynomial& p, const char* power) {
    for (int i = 0; i <= p.degree && i <= MaxDegree; ++i) {
        const double c = p.coeff[i];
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

}  // namespace

std::vector<std::string> DescribeTransfer(const Transfer& t, const TransferKind& kind) {
    const char* const prefix = "Type du Transfert : ";
    if (kind.kind != ContinuousKind && kind.kind != DiscreteKind) return {std::string(prefix) + "INCONNU"};
    const bool continuous = kind.kind == ContinuousKind;
    const RealDigitsScope digits(7);
    std::vector<std::string> lines;
    lines.push_back(std::string(prefix) + (continuous ? "CONTINU" : "DISCRET"));
    lines.push_back(continuous ? "RETARD (S):" + FormatReal(t.delay)
                               : " Periode Ech. (S):" + FormatReal(kind.period));
    const char* power = continuous ? ".p^" : ".z^-";
    lines.push_back("Numerateur de degr\xE9 " + FormatReal(t.numerator.degree));
    AppendCoefficients(lines, t.numerator, power);
    lines.push_back("D\xE9nominateur de degr\xE9 " + FormatReal(t.denominator.degree));
    AppendCoefficients(lines, t.denominator, power);
    return lines;
}

}  // namespace qor
