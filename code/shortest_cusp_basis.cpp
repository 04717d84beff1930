// Shortest bases of torus cusps. A cusp shape s is the ratio of the
// longitude's translation to the meridian's, so the cusp's lattice, scaled so
// that the meridian is 1, is spanned by 1 and s. Reducing that pair gives a
// basis whose meridian is a shortest lattice vector and whose shape lies in
// the half-strip -1/2 < Re <= 1/2, |s| >= 1 (Re >= 0 on the unit circle), up
// to the module's tolerance. Every basis change returned has determinant 1,
// or is the zero matrix when the shape has no lattice to reduce.

#include <climits>
#include <cmath>

#include "kernel.h"
#include "change_peripheral_curves.h"
#include "shortest_cusp_basis.h"

namespace {
// 100000 times the double-precision machine epsilon.
constexpr double epsilon = 2.220446049250313e-11;
static_assert(epsilon == 3125.0 / 140737488355328.0, "epsilon is exactly 3125 * 2^-47");

// Reduction takes one row step per pass, so a shape far outside the
// half-strip would need about |s| (or 1/|s|) passes; beyond this many it is
// treated as having no lattice.
constexpr long max_reduction_passes = 2000000;

void set_identity(MatrixInt22 m)
{
    m[0][0] = 1;
    m[0][1] = 0;
    m[1][0] = 0;
    m[1][1] = 1;
}

void set_zero(MatrixInt22 m)
{
    m[0][0] = m[0][1] = m[1][0] = m[1][1] = 0;
}

// Row target += sign * row source, or FALSE (nothing changed) when an entry
// would leave int.
Boolean add_row(MatrixInt22 m, int target, int source, int sign)
{
    long long sum[2];
    for (int j = 0; j < 2; j++) {
        sum[j] = static_cast<long long>(m[target][j]) + sign * static_cast<long long>(m[source][j]);
        if (sum[j] < INT_MIN || sum[j] > INT_MAX)
            return FALSE;
    }
    m[target][0] = static_cast<int>(sum[0]);
    m[target][1] = static_cast<int>(sum[1]);
    return TRUE;
}

// Row 0 becomes the old row 1 and row 1 minus the old row 0, or FALSE when
// the old row 0 holds INT_MIN.
Boolean exchange_rows(MatrixInt22 m)
{
    if (m[0][0] == INT_MIN || m[0][1] == INT_MIN)
        return FALSE;
    for (int j = 0; j < 2; j++) {
        int old_row_0 = m[0][j];
        m[0][j] = m[1][j];
        m[1][j] = -old_row_0;
    }
    return TRUE;
}

// The passes of step 3: each tries u + v and then u - v in place of the
// longer of the two. FALSE when the passes run out or an entry would leave
// int.
Boolean reduce_by_passes(Complex *u, Complex *v, MatrixInt22 m)
{
    double mod_u = complex_modulus(*u);
    double mod_v = complex_modulus(*v);
    for (long pass = 0;; pass++) {
        if (pass == max_reduction_passes)
            return FALSE;
        Boolean progress = FALSE;

        Complex w = complex_plus(*u, *v);
        double mod_w = complex_modulus(w);
        if (mod_u - mod_w > epsilon) {
            if (!add_row(m, 0, 1, 1))
                return FALSE;
            *u = w;
            mod_u = mod_w;
            progress = TRUE;
        } else if (mod_v - mod_w > epsilon) {
            if (!add_row(m, 1, 0, 1))
                return FALSE;
            *v = w;
            mod_v = mod_w;
            progress = TRUE;
        }

        w = complex_minus(*u, *v);
        mod_w = complex_modulus(w);
        if (mod_u - mod_w > epsilon) {
            if (!add_row(m, 0, 1, -1))
                return FALSE;
            *u = w;
            mod_u = mod_w;
            progress = TRUE;
        } else if (mod_v - mod_w > epsilon) {
            if (!add_row(m, 1, 0, -1))
                return FALSE;
            *v = complex_minus(*v, *u);
            mod_v = mod_w;
            progress = TRUE;
        }

        if (progress == FALSE)
            break;
    }

    if (mod_u > mod_v + epsilon) {
        if (!exchange_rows(m))
            return FALSE;
        Complex old_u = *u;
        *u = *v;
        *v = complex_negate(old_u);
    }
    return TRUE;
}

// Step 5: the reduced shape into the half-strip, taking Re >= 0 on the unit
// circle. FALSE when an entry would leave int.
Boolean normalize_reduced_shape(Complex u, Complex v, MatrixInt22 m)
{
    Complex t = complex_div(v, u);
    if (t.imag < 0.0)
        uFatalError("cusp_modulus", "cusp_modulus");
    if (t.real < -(0.5 - epsilon)) {
        t.real = 0.5;
        if (!add_row(m, 1, 0, 1))
            return FALSE;
    }
    if (complex_modulus(t) < 1.0 + epsilon && t.real < -epsilon) {
        t.real = -t.real;
        if (!exchange_rows(m))
            return FALSE;
    }
    return TRUE;
}
}  // namespace

void shortest_cusp_basis(Complex cusp_shape, MatrixInt22 basis_change)
{
    set_zero(basis_change);
    if (std::fabs(cusp_shape.imag) < epsilon)
        return;

    Complex u = One;
    Complex v = cusp_shape;
    set_identity(basis_change);
    if (!reduce_by_passes(&u, &v, basis_change) || !normalize_reduced_shape(u, v, basis_change))
        set_zero(basis_change);
}

Complex transformed_cusp_shape(Complex cusp_shape, const MatrixInt22 basis_change)
{
    Complex denominator = complex_plus(complex_real_mult(basis_change[0][0], One),
                                       complex_real_mult(basis_change[0][1], cusp_shape));
    Complex numerator = complex_plus(complex_real_mult(basis_change[1][0], One),
                                     complex_real_mult(basis_change[1][1], cusp_shape));
    if (complex_modulus(denominator) < epsilon)
        return Infinity;
    return complex_div(numerator, denominator);
}

Complex cusp_modulus(Complex cusp_shape)
{
    MatrixInt22 basis_change;
    shortest_cusp_basis(cusp_shape, basis_change);
    return transformed_cusp_shape(cusp_shape, basis_change);
}

void install_shortest_bases(Triangulation *manifold)
{
    // Every entry starts as the identity: the determinant test reads all
    // num_cusps of them, and finite vertices (negative indices) have none.
    MatrixInt22 *change_matrices = my_new<MatrixInt22>(static_cast<size_t>(manifold->num_cusps));
    for (int k = 0; k < manifold->num_cusps; k++)
        set_identity(change_matrices[k]);

    for (Cusp *cusp : all_cusps(manifold)) {
        if (cusp->index < 0 || cusp->index >= manifold->num_cusps)
            continue;
        if (cusp->topology == torus_cusp)
            shortest_cusp_basis(cusp->cusp_shape[complete], change_matrices[cusp->index]);
        else
            set_identity(change_matrices[cusp->index]);
    }

    if (change_peripheral_curves(manifold, change_matrices) != result_ok)
        uFatalError("install_shortest_bases", "shortest_cusp_basis");
    my_free(change_matrices);
}
