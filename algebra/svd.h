// algebra/svd.h — dense matrices of doubles (1-based rows and columns): product, singular value
// decomposition, pseudo-inverse and exponential. A Matrix carries no size: every operation is
// told the dimensions it must use, and results go into matrices the caller allocated.
#pragma once

#include "core/Memory.h"

namespace qor {

// destination := op(X)·op(Y); mode 1 uses the operand as stored, mode 2 its transpose. Each
// element is summed over the inner index ascending, from 0. The destination may be X or Y.
// Fatal: "erreur de code dans mulmatrice" for another mode (X's mode is checked first),
// "Erreur dans MulMatrice, Dimensions incompatibles" when the inner dimensions differ.
void MulMatrice(Matrix& destination, const Matrix& x, const Matrix& y, int rowsX, int colsX, int rowsY,
                int colsY, int modeX, int modeY);

// A (m rows, n columns, m >= n) = U·diag(W)·Vᵀ; W is 1..n, V is n × n, U is m × n (U may be
// A, which is otherwise left unchanged). Golub–Reinsch: the singular values are not sorted, they
// stay where the diagonalisation leaves them. An element is negligible when adding it to the norm
// estimate leaves the estimate unchanged; after 30 passes on one value, also when it is at most
// one epsilon of the estimate (equal singular values can otherwise stall the exact test).
// Fatal: "indices incorrects dans SvdCmp (unité Svd)" when m < n, "no convergence in  SVD" after
// 99 QR passes on one value. A matrix holding a NaN or
// an infinity (or one that makes the passes produce one) gives NaN in U, W and V with the
// invalid-operation flag raised, never the convergence failure.
void SvdCmp(const Matrix& a, Matrix& u, Matrix& v, Vector<double>& w, int m, int n);

// R (n rows, m columns) := pseudo-inverse of A (m rows, n columns); R may be A when m = n.
// Singular values at most 1e-10 times the first one (in SvdCmp's order, not the largest) are
// treated as zero, which gives the least-squares, minimum-norm answer for a singular A.
// With m < n it works on the transpose.
void PseudoInverse(Matrix& r, const Matrix& a, int m, int n);

// E := e^A (rows = cols = n) by scaling and squaring with the (6,6) Padé approximant:
// max(0, floor(1 + log2 ‖A‖∞)) squarings (none when ‖A‖∞ <= 0.01). E may be A. A matrix holding
// a NaN or an infinity gives an all-NaN E with the invalid-operation flag raised. Fatal:
// " Nb De Lignes <> Nb De Colonnes dans fonction Exp ( unité Svd )" when rows differ from cols.
void Exp(Matrix& e, const Matrix& a, int rows, int cols);

}  // namespace qor
