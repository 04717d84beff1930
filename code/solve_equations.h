// Dense linear solvers, real and complex, by Gaussian elimination with
// partial pivoting.

#ifndef SOLVE_EQUATIONS_H
#define SOLVE_EQUATIONS_H

#include "kernel.h"

// Solves num_rows >= num_columns rows, each num_columns coefficients and the
// right-hand side, in place, exchanging the caller's row pointers; the
// solution takes num_columns entries. result_failed when a column has no
// non-zero pivot, result_cancelled when the long computation is cancelled.
FuncResult solve_real_equations(double **real_equations, int num_rows, int num_columns, double *solution);
// The same for complex rows.
FuncResult solve_complex_equations(Complex **complex_equations, int num_rows, int num_columns,
                                   Complex *solution);

#endif
