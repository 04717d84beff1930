// Tidying of peripheral curves: moves leave the curves right in homology but
// long and tangled. Fresh curves are traced on the current triangulation, and
// each old curve is written in their basis through its intersection numbers
// with them, so the cusp's basis, its Dehn filling coefficients and its
// holonomies keep their meaning. The fresh curves meet as L' . M' = 1, so an
// old curve a is (a . M') L' - (a . L') M'.
//
// Afterwards each curve's counts sum to 0 round every triangle, cancel across
// every glued face, and are 0 at f = v and at every finite vertex. The
// counts at an orbifold cusp, which has no basis to rebuild, are the ones it
// had.
//
// Tidying also ends every retriangulation of a triangulation that carries
// curves. The moves keep each curve's counts on the sides outside the moved
// tetrahedra and route its strands inside by the least corner flows; where a
// quadrilateral of the cusp triangulation is folded onto itself, that
// routing can pass a vertex of the cusp triangulation on its other side, so
// a carried curve may come out homologous on the cusp but looped once round
// such a vertex (its log holonomy then off by 2 pi i). No rule local to a
// move can see this; tidying removes every such loop.

#include "kernel.h"
#include "intersection_numbers.h"
#include "peripheral_curves.h"
#include "tidy_peripheral_curves.h"

namespace {

void compute_new_curves(Triangulation *manifold);
Boolean any_curve_count(Triangulation *manifold);

}  // namespace

void tidy_peripheral_curves(Triangulation *manifold)
{
    copy_curves_to_scratch(manifold, 0, TRUE);
    peripheral_curves(manifold);
    copy_curves_to_scratch(manifold, 1, FALSE);
    compute_intersection_numbers(manifold);
    compute_new_curves(manifold);
}

void tidy_carried_peripheral_curves(Triangulation *manifold)
{
    if (any_curve_count(manifold))
        tidy_peripheral_curves(manifold);
}

namespace {

// Only cusps that carry curves are rewritten; at the others (finite vertices
// and orbifold cusps) peripheral_curves left zero counts.
Boolean cusp_carries_curves(const Cusp *cusp)
{
    return cusp->topology == torus_cusp || cusp->topology == Klein_bottle_cusp ? TRUE : FALSE;
}

// An orbifold cusp takes back its old counts, which scratch set 0 holds
// sheet by sheet (only tori have their sheets summed there).
Boolean cusp_keeps_its_counts(const Cusp *cusp)
{
    return cusp->is_finite == FALSE && cusp_carries_curves(cusp) == FALSE ? TRUE : FALSE;
}

Boolean any_curve_count(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int c = M; c <= L; c++)
            for (int h = 0; h < 2; h++)
                for (VertexIndex v = 0; v < 4; v++)
                    for (FaceIndex f = 0; f < 4; f++)
                        if (tet->curve[c][h][v][f] != 0)
                            return TRUE;
    return FALSE;
}

void compute_new_curves(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int c = M; c <= L; c++)
            for (int h = 0; h < 2; h++)
                for (VertexIndex v = 0; v < 4; v++) {
                    if (cusp_keeps_its_counts(tet->cusp[v])) {
                        for (FaceIndex f = 0; f < 4; f++)
                            tet->curve[c][h][v][f] = tet->scratch_curve[0][c][h][v][f];
                        continue;
                    }
                    if (!cusp_carries_curves(tet->cusp[v]))
                        continue;
                    const int (*number)[2] = tet->cusp[v]->intersection_number;
                    const int (*fresh)[2][4][4] = tet->scratch_curve[1];
                    for (FaceIndex f = 0; f < 4; f++)
                        tet->curve[c][h][v][f] =
                            f == v ? 0 : number[c][M] * fresh[L][h][v][f] - number[c][L] * fresh[M][h][v][f];
                }
}

}  // namespace
