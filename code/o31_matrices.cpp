// 4x4 real matrices and 4-vectors: determinant and inverse of a general
// matrix, and the operations of the Lorentz group O(3,1) for the Minkowski
// form -x0 y0 + x1 y1 + x2 y2 + x3 y3. Results built in a temporary may
// overwrite an input.

#include <cmath>

#include "kernel.h"
#include "o31_matrices.h"

namespace {
// The Minkowski inner product of columns c and d of m.
double column_inner_product(O31Matrix m, int c, int d)
{
    double sum = -m[0][c] * m[0][d];
    sum += m[1][c] * m[1][d];
    sum += m[2][c] * m[2][d];
    sum += m[3][c] * m[3][d];
    return sum;
}
}

O31Matrix O31_identity = {
    {1.0, 0.0, 0.0, 0.0},
    {0.0, 1.0, 0.0, 0.0},
    {0.0, 0.0, 1.0, 0.0},
    {0.0, 0.0, 0.0, 1.0}};

void o31_copy(O31Matrix dest, O31Matrix source)
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            dest[i][j] = source[i][j];
}

// The inverse of an O(3,1) matrix is its transpose with the mixed
// time-space entries negated.
void o31_invert(O31Matrix m, O31Matrix m_inverse)
{
    O31Matrix temp;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            temp[i][j] = ((i == 0) != (j == 0)) ? -m[j][i] : m[j][i];
    o31_copy(m_inverse, temp);
}

// Gauss-Jordan elimination on [m | I]. Rows are exchanged through pointers;
// a pivot below 1e-4 in absolute value counts as singular, and so does a
// NaN pivot.
FuncResult gl4R_invert(GL4RMatrix m, GL4RMatrix m_inverse)
{
    double row_storage[4][8];
    double *row[4];

    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            row_storage[i][j] = m[i][j];
            row_storage[i][j + 4] = (i == j) ? 1.0 : 0.0;
        }
        row[i] = row_storage[i];
    }

    for (int j = 0; j < 4; j++) {
        for (int i = j + 1; i < 4; i++)
            if (std::fabs(row[j][j]) < std::fabs(row[i][j])) {
                double *swap = row[j];
                row[j] = row[i];
                row[i] = swap;
            }

        if (!(std::fabs(row[j][j]) >= 1e-4))
            return result_bad_input;

        double reciprocal = 1.0 / row[j][j];
        for (int k = j; k < 8; k++)
            row[j][k] *= reciprocal;

        for (int i = j + 1; i < 4; i++) {
            double f = row[i][j];
            for (int k = j; k < 8; k++)
                row[i][k] -= f * row[j][k];
        }
    }

    for (int j = 3; j >= 0; j--)
        for (int i = j - 1; i >= 0; i--)
            for (int k = 4; k < 8; k++)
                row[i][k] -= row[i][j] * row[j][k];

    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            m_inverse[i][j] = row[i][j + 4];
    return result_ok;
}

// Elimination on a copy. The pivot row starts as row c, so a column of NaNs
// carries NaN through to the result instead of an unset row.
double gl4R_determinant(GL4RMatrix m)
{
    GL4RMatrix a;
    o31_copy(a, m);
    int num_swaps = 0;

    for (int c = 0; c < 4; c++) {
        int pivot_row = c;
        double best = -1.0;
        for (int r = c; r < 4; r++)
            if (std::fabs(a[r][c]) > best) {
                best = std::fabs(a[r][c]);
                pivot_row = r;
            }

        if (best == 0.0)
            return 0.0;

        if (pivot_row != c) {
            for (int cc = c; cc < 4; cc++) {
                double swap = a[c][cc];
                a[c][cc] = a[pivot_row][cc];
                a[pivot_row][cc] = swap;
            }
            num_swaps++;
        }

        for (int r = c + 1; r < 4; r++) {
            double factor = -a[r][c] / a[c][c];
            for (int cc = c + 1; cc < 4; cc++)
                a[r][cc] += factor * a[c][cc];
        }
    }

    double det = 1.0;
    for (int i = 0; i < 4; i++)
        det *= a[i][i];
    return (num_swaps % 2 == 1) ? -det : det;
}

void o31_product(O31Matrix a, O31Matrix b, O31Matrix product)
{
    O31Matrix temp;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            double sum = 0.0;
            for (int k = 0; k < 4; k++)
                sum += a[i][k] * b[k][j];
            temp[i][j] = sum;
        }
    o31_copy(product, temp);
}

Boolean o31_equal(O31Matrix a, O31Matrix b, double epsilon)
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (std::fabs(a[i][j] - b[i][j]) > epsilon)
                return FALSE;
    return TRUE;
}

double o31_trace(O31Matrix m)
{
    return m[0][0] + m[1][1] + m[2][2] + m[3][3];
}

// How far m is from O(3,1): the largest entry of m times its O(3,1)
// inverse minus the identity.
double o31_deviation(O31Matrix m)
{
    O31Matrix inverse, product;
    o31_invert(m, inverse);
    o31_product(m, inverse, product);

    double deviation = 0.0;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            double error = std::fabs(product[i][j] - (i == j ? 1.0 : 0.0));
            if (error > deviation)
                deviation = error;
        }
    return deviation;
}

// Orthonormalizes the columns for the Minkowski form, column 0 first. Column
// 0 normalizes to square -1, hence the sign of its projections.
void o31_GramSchmidt(O31Matrix m)
{
    for (int c = 0; c < 4; c++) {
        double norm = std::sqrt(std::fabs(column_inner_product(m, c, c)));
        for (int r = 0; r < 4; r++)
            m[r][c] /= norm;

        for (int d = c + 1; d < 4; d++) {
            double k = column_inner_product(m, c, d);
            if (c == 0)
                k = -k;
            for (int r = 0; r < 4; r++)
                m[r][d] -= k * m[r][c];
        }
    }
}

void o31_conjugate(O31Matrix m, O31Matrix t, O31Matrix Tmt)
{
    O31Matrix t_inverse, temp;
    o31_invert(t, t_inverse);
    o31_product(t_inverse, m, temp);
    o31_product(temp, t, Tmt);
}

double o31_inner_product(O31Vector u, O31Vector v)
{
    double sum = -u[0] * v[0];
    sum += u[1] * v[1];
    sum += u[2] * v[2];
    sum += u[3] * v[3];
    return sum;
}

void o31_matrix_times_vector(O31Matrix m, O31Vector v, O31Vector product)
{
    O31Vector temp;
    for (int i = 0; i < 4; i++) {
        double sum = 0.0;
        for (int j = 0; j < 4; j++)
            sum += m[i][j] * v[j];
        temp[i] = sum;
    }
    o31_copy_vector(product, temp);
}

void o31_constant_times_vector(double r, O31Vector v, O31Vector product)
{
    for (int i = 0; i < 4; i++)
        product[i] = r * v[i];
}

void o31_copy_vector(O31Vector dest, O31Vector source)
{
    for (int i = 0; i < 4; i++)
        dest[i] = source[i];
}

void o31_vector_sum(O31Vector a, O31Vector b, O31Vector sum)
{
    for (int i = 0; i < 4; i++)
        sum[i] = a[i] + b[i];
}

void o31_vector_diff(O31Vector a, O31Vector b, O31Vector diff)
{
    for (int i = 0; i < 4; i++)
        diff[i] = a[i] - b[i];
}
