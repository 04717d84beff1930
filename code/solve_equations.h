// Dense linear solvers, real and complex, by Gaussian elimination with
// partial pivoting.

#ifndef SOLVE_EQUATIONS_H
#define SOLVE_EQUATIONS_H

#include "kernel.h"

FuncResult solve_real_equations(double **real_equations, int num_rows, int num_columns, double *solution);
FuncResult solve_complex_equations(Complex **complex_equations, int num_rows, int num_columns,
                                   Complex *solution);

#endif
