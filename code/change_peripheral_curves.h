// change_peripheral_curves: a unimodular change of every cusp's (M, L) basis,
// carrying along the curve counts, Dehn filling coefficients, holonomies and
// cusp shapes.

#ifndef CHANGE_PERIPHERAL_CURVES_H
#define CHANGE_PERIPHERAL_CURVES_H

#include "kernel.h"

// change_matrices has num_cusps entries, indexed by cusp index. Any
// determinant other than 1, or a new curve count beyond int, gives
// result_bad_input and changes nothing.
FuncResult change_peripheral_curves(Triangulation *manifold, const MatrixInt22 change_matrices[]);

#endif
