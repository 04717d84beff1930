// current_curve_basis: the basis in which a filled cusp's Dehn filling curve
// is the meridian.

#ifndef CURRENT_CURVE_BASIS_H
#define CURRENT_CURVE_BASIS_H

#include "kernel.h"

// The basis change for the cusp of the given index (fatal when none has it).
void current_curve_basis(Triangulation *manifold, int cusp_index, MatrixInt22 basis_change);
// Installs the current-curve basis on every cusp.
void install_current_curve_bases(Triangulation *manifold);

#endif
