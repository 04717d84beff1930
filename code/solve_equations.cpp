// Dense solvers for square or overdetermined systems, real and complex:
// Gaussian elimination with partial pivoting, then back substitution. Each
// row holds num_columns coefficients and the right-hand side; the solvers
// work in place, exchanging the caller's row pointers, so the array still
// holds every row exactly once afterwards. Rows beyond num_columns take part
// in pivoting but do not enter the solution.

#include <cmath>

#include "kernel.h"
#include "solve_equations.h"

FuncResult solve_real_equations(double **real_equations, int num_rows, int num_columns, double *solution)
{
    for (int c = 0; c < num_columns; c++) {
        // Only a strictly larger entry replaces the best so far: the lowest
        // of equal candidates wins.
        int pivot_row = -1;
        double max_abs = 0.0;
        for (int r = c; r < num_rows; r++)
            if (std::fabs(real_equations[r][c]) > max_abs) {
                max_abs = std::fabs(real_equations[r][c]);
                pivot_row = r;
            }
        if (max_abs == 0.0)
            return result_failed;

        double *swap = real_equations[c];
        real_equations[c] = real_equations[pivot_row];
        real_equations[pivot_row] = swap;

        double *pivot = real_equations[c];
        double factor = 1.0 / pivot[c];
        for (int cc = c + 1; cc <= num_columns; cc++)
            pivot[cc] *= factor;

        for (int r = c + 1; r < num_rows; r++) {
            double *row = real_equations[r];
            double row_factor = -row[c];
            if (row_factor != 0.0)
                for (int cc = c + 1; cc <= num_columns; cc++)
                    row[cc] += row_factor * pivot[cc];
            if (uLongComputationContinues() == result_cancelled)
                return result_cancelled;
        }
    }

    for (int c = num_columns - 1; c > 0; c--)
        for (int r = c - 1; r >= 0; r--)
            real_equations[r][num_columns] -= real_equations[r][c] * real_equations[c][num_columns];

    for (int k = 0; k < num_columns; k++)
        solution[k] = real_equations[k][num_columns];
    return result_ok;
}

FuncResult solve_complex_equations(Complex **complex_equations, int num_rows, int num_columns,
                                   Complex *solution)
{
    for (int c = 0; c < num_columns; c++) {
        int pivot_row = -1;
        double max_modulus = 0.0;
        for (int r = c; r < num_rows; r++) {
            double modulus = complex_modulus(complex_equations[r][c]);
            if (modulus > max_modulus) {
                max_modulus = modulus;
                pivot_row = r;
            }
        }
        if (max_modulus == 0.0)
            return result_failed;

        Complex *swap = complex_equations[c];
        complex_equations[c] = complex_equations[pivot_row];
        complex_equations[pivot_row] = swap;

        Complex *pivot = complex_equations[c];
        Complex reciprocal = complex_div(One, pivot[c]);
        for (int cc = c + 1; cc <= num_columns; cc++)
            pivot[cc] = complex_mult(reciprocal, pivot[cc]);

        for (int r = c + 1; r < num_rows; r++) {
            Complex *row = complex_equations[r];
            double fr = -row[c].real;
            double fi = -row[c].imag;
            if (fr != 0.0 || fi != 0.0)
                for (int cc = c + 1; cc <= num_columns; cc++) {
                    double vr = pivot[cc].real;
                    double vi = pivot[cc].imag;
                    if (vr != 0.0 || vi != 0.0) {
                        row[cc].real += fr * vr - fi * vi;
                        row[cc].imag += fr * vi + fi * vr;
                    }
                }
            if (uLongComputationContinues() == result_cancelled)
                return result_cancelled;
        }
    }

    for (int c = num_columns - 1; c > 0; c--)
        for (int r = c - 1; r >= 0; r--)
            complex_equations[r][num_columns] =
                complex_minus(complex_equations[r][num_columns],
                              complex_mult(complex_equations[r][c], complex_equations[c][num_columns]));

    for (int k = 0; k < num_columns; k++)
        solution[k] = complex_equations[k][num_columns];
    return result_ok;
}
