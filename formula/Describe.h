// formula/Describe.h — the line-by-line description of a stored transfer shown by the inspector.
#pragma once

#include <string>
#include <vector>

#include "algebra/Polynomial.h"
#include "formula/TransferTable.h"

namespace qor {

// Line 1 "Type du Transfert : CONTINU" (or DISCRET); line 2 "RETARD (S):" + delay (continuous)
// or " Periode Ech. (S):" + period (discrete); "Numerateur de degr\xE9 " + dn; the numerator
// coefficients of degrees 0..dn; "D\xE9nominateur de degr\xE9 " + dd; the denominator coefficients.
// A coefficient line is " c" (or "c" when negative) for degree 0, else "+c" (or "c") followed by
// ".p^i" or ".z^-i". Numbers (degrees too) by FormatReal at 7 digits; RealDigits is restored.
// Any other kind gives the single line "Type du Transfert : INCONNU". A closed loop (continuous,
// kind.closedLoop) has for line 2 "Boucle ferm\xE9" "e de : (N)/(D), retard " + delay, N and D in
// ascending powers of p ("1 + 2.p + p^2"; the line cut to 255 characters), and its other lines
// describe the loop L = N/D·e^(-delay·p) it holds.
[[nodiscard]] std::vector<std::string> DescribeTransfer(const Transfer& t, const TransferKind& kind);

}  // namespace qor
