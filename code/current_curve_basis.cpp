// The current-curve basis of a cusp: for a filled cusp whose coefficients are
// integers, the basis whose meridian is the primitive filling curve and whose
// longitude is sheared to bring the shape's real part near 0; the identity
// for any other cusp. Every basis returned has determinant 1.

#include <climits>
#include <cmath>

#include "kernel.h"
#include "change_peripheral_curves.h"
#include "current_curve_basis.h"
#include "find_cusp.h"
#include "shortest_cusp_basis.h"

namespace {
void set_identity(MatrixInt22 m)
{
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            m[i][j] = i == j ? 1 : 0;
}

// Row 1 becomes (c, d), or FALSE (nothing changed) when int cannot hold them.
Boolean set_longitude_row(MatrixInt22 m, long long c, long long d)
{
    if (c < INT_MIN || c > INT_MAX || d < INT_MIN || d > INT_MAX)
        return FALSE;
    m[1][0] = static_cast<int>(c);
    m[1][1] = static_cast<int>(d);
    return TRUE;
}

// The coefficient as an int when it is one exactly; a value that is not
// finite or lies beyond int is not.
Boolean exact_int(double x, int *n)
{
    if (!(x >= INT_MIN && x <= INT_MAX))
        return FALSE;
    *n = static_cast<int>(x);
    return *n == x ? TRUE : FALSE;
}

void current_curve_basis_on_cusp(Cusp *cusp, MatrixInt22 basis_change)
{
    int m, l;
    if (cusp->is_complete || !exact_int(cusp->m, &m) || !exact_int(cusp->l, &l)) {
        set_identity(basis_change);
        return;
    }

    int a, b;
    int g = euclidean_algorithm(m, l, &a, &b);
    basis_change[0][0] = m / g;
    basis_change[0][1] = l / g;
    // A longitude that int cannot hold leaves the basis unchanged.
    if (!set_longitude_row(basis_change, -static_cast<long long>(b), a)) {
        set_identity(basis_change);
        return;
    }

    // 0.49999 rather than 0.5: the real part ends in [-0.49999, 0.50001).
    Complex new_shape = transformed_cusp_shape(cusp->cusp_shape[complete], basis_change);
    if (complex_modulus(new_shape) < 1e5) {
        long long k = static_cast<long long>(std::floor(new_shape.real + 0.49999));
        if (!set_longitude_row(basis_change, basis_change[1][0] - k * basis_change[0][0],
                               basis_change[1][1] - k * basis_change[0][1]))
            set_identity(basis_change);
    }
}
}  // namespace

void current_curve_basis(Triangulation *manifold, int cusp_index, MatrixInt22 basis_change)
{
    current_curve_basis_on_cusp(find_cusp(manifold, cusp_index), basis_change);
}

void install_current_curve_bases(Triangulation *manifold)
{
    // Filled with the identity first, so that no entry is read unwritten.
    MatrixInt22 *change_matrices = my_new<MatrixInt22>(static_cast<size_t>(manifold->num_cusps));
    for (int k = 0; k < manifold->num_cusps; k++)
        set_identity(change_matrices[k]);

    for (Cusp *cusp : all_cusps(manifold)) {
        if (cusp->index < 0 || cusp->index >= manifold->num_cusps)
            uFatalError("install_current_curve_bases", "current_curve_basis");
        current_curve_basis_on_cusp(cusp, change_matrices[cusp->index]);
    }

    if (change_peripheral_curves(manifold, change_matrices) != result_ok)
        uFatalError("install_current_curve_bases", "current_curve_basis");
    my_free(change_matrices);
}
