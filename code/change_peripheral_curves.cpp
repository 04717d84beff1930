// Changes of peripheral basis. Every cusp's (M, L) is replaced by an integer
// combination of determinant 1, row 0 the new meridian and row 1 the new
// longitude, and everything expressed in that basis follows: the curve
// counts, the Dehn filling coefficients (the filling curve stays the same
// curve), the holonomies and the cusp shapes. Nothing changes unless every
// matrix passes the determinant test and every new curve count fits in an
// int.

#include <climits>

#include "kernel.h"
#include "change_peripheral_curves.h"
#include "shortest_cusp_basis.h"

namespace {
Boolean all_determinants_one(Triangulation *manifold, const MatrixInt22 change_matrices[])
{
    for (int k = 0; k < manifold->num_cusps; k++) {
        const MatrixInt22 &a = change_matrices[k];
        if (static_cast<long long>(a[0][0]) * a[1][1] - static_cast<long long>(a[0][1]) * a[1][0] != 1)
            return FALSE;
    }
    return TRUE;
}

// The matrix of a cusp, or none for a finite vertex (negative index), which
// carries no curves and has no entry.
const MatrixInt22 *matrix_of(Triangulation *manifold, const Cusp *cusp, const MatrixInt22 change_matrices[])
{
    if (cusp->index < 0 || cusp->index >= manifold->num_cusps)
        return nullptr;
    return &change_matrices[cusp->index];
}

// The new curve counts, each row of a cusp's matrix applied to the old
// (M, L) counts. They are written only when write_counts is TRUE; the
// result is FALSE when a count would leave int, so that a first call
// without writing tells whether all of them fit.
Boolean change_curves(Triangulation *manifold, const MatrixInt22 change_matrices[], Boolean write_counts)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++) {
            const MatrixInt22 *matrix = matrix_of(manifold, tet->cusp[v], change_matrices);
            if (matrix == nullptr)
                continue;
            const MatrixInt22 &a = *matrix;
            for (int h = 0; h < 2; h++)
                for (int f = 0; f < 4; f++) {
                    long long old_counts[2] = {tet->curve[M][h][v][f], tet->curve[L][h][v][f]};
                    for (int c = M; c <= L; c++) {
                        long long count = a[c][0] * old_counts[M] + a[c][1] * old_counts[L];
                        if (count < INT_MIN || count > INT_MAX)
                            return FALSE;
                        if (write_counts)
                            tet->curve[c][h][v][f] = static_cast<int>(count);
                    }
                }
        }
    return TRUE;
}

void change_cusp_data(Cusp *cusp, const MatrixInt22 &a)
{
    if (cusp->is_complete == FALSE) {
        double old_m = cusp->m;
        double old_l = cusp->l;
        cusp->m = a[1][1] * old_m - a[1][0] * old_l;
        cusp->l = -a[0][1] * old_m + a[0][0] * old_l;
    }

    if (cusp->topology != torus_cusp && cusp->topology != Klein_bottle_cusp)
        return;
    for (int u = ultimate; u <= penultimate; u++) {
        Complex old_m = cusp->holonomy[u][M];
        Complex old_l = cusp->holonomy[u][L];
        cusp->holonomy[u][M] = complex_plus(complex_real_mult(a[0][0], old_m), complex_real_mult(a[0][1], old_l));
        cusp->holonomy[u][L] = complex_plus(complex_real_mult(a[1][0], old_m), complex_real_mult(a[1][1], old_l));
    }
    cusp->cusp_shape[complete] = transformed_cusp_shape(cusp->cusp_shape[complete], a);
    // A filled cusp's filled shape belongs to the filling, not to the basis.
    if (cusp->is_complete)
        cusp->cusp_shape[filled] = transformed_cusp_shape(cusp->cusp_shape[filled], a);
}
}  // namespace

FuncResult change_peripheral_curves(Triangulation *manifold, const MatrixInt22 change_matrices[])
{
    if (!all_determinants_one(manifold, change_matrices))
        return result_bad_input;

    // A Klein bottle has no basis change other than +-I.
    for (Cusp *cusp : all_cusps(manifold)) {
        const MatrixInt22 *a = matrix_of(manifold, cusp, change_matrices);
        if (cusp->topology == Klein_bottle_cusp && a != nullptr && ((*a)[0][1] != 0 || (*a)[1][0] != 0))
            uFatalError("change_peripheral_curves", "change_peripheral_curves");
    }

    // Counts that would leave int are refused as a bad matrix is.
    if (!change_curves(manifold, change_matrices, FALSE))
        return result_bad_input;
    change_curves(manifold, change_matrices, TRUE);
    for (Cusp *cusp : all_cusps(manifold)) {
        const MatrixInt22 *a = matrix_of(manifold, cusp, change_matrices);
        if (a != nullptr)
            change_cusp_data(cusp, *a);
    }
    return result_ok;
}
