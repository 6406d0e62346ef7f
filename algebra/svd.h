// algebra/svd.h — dense matrices of doubles (1-based rows and columns): product, singular value
// decomposition, pseudo-inverse and exponential. A Matrix carries no size: every operation is
// told the dimensions it must use, and results go into matrices the caller allocated.
#pragma once

#include "core/Memory.h"

namespace qor {

// destination := op(X)·op(Y); mode 1 uses the operand as stored, mode 2 its transpose.
// The destination may be X or Y. Fatal: "erreur de code dans mulmatrice" for another mode,
// "Erreur dans MulMatrice, Dimensions incompatibles" when the inner dimensions differ.
void MulMatrice(Matrix& destination, const Matrix& x, const Matrix& y, int rowsX, int colsX,
                int rowsY, int colsY, int modeX, int modeY);

// A (m rows, n columns, m >= n) = U·diag(W)·Vᵀ; W is 1..n, V is n × n, U is m × n.
// A is left unchanged unless U is A. Singular values are not sorted.
void SvdCmp(const Matrix& a, Matrix& u, Matrix& v, Vector<double>& w, int m, int n);

// R (n rows, m columns) := pseudo-inverse of A (m rows, n columns); R may be A when m = n.
// Singular values at most 1e-10 times the first one are treated as zero.
void PseudoInverse(Matrix& r, const Matrix& a, int m, int n);

// E := e^A by scaling and squaring with the (6,6) Padé approximant; E may be A.
void Exp(Matrix& e, const Matrix& a, int rows, int cols);

}  // namespace qor
