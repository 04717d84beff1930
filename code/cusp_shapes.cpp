// Cusp shapes of the shape-parameter solver. The meridian and the longitude
// of a torus or Klein bottle cusp are each followed once round the cusp,
// developing the vertex triangles they cross into the plane; the shape is
// the longitude's translation over the meridian's, conjugated (and negated
// when the two were traced in opposite directions), with the number of
// decimal places on which the two latest iterates agree. Only a cusp that
// is complete in the structure asked for has a shape; the others get 0.

#include "kernel.h"
#include "cusp_shapes.h"
#include "holonomy.h"

namespace {

void set_all_shapes_to_zero(Triangulation *manifold, FillingStatus which_structure)
{
    for (Cusp *cusp : all_cusps(manifold)) {
        cusp->cusp_shape[which_structure] = Zero;
        cusp->shape_precision[which_structure] = 0;
    }
}

// The first side of a vertex triangle at the cusp that both curves cross on
// one sheet, as a positioned tetrahedron standing on the cusp.
PositionedTet find_start(Triangulation *manifold, Cusp *cusp)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++) {
            if (tet->cusp[v] != cusp)
                continue;
            for (int h = right_handed; h <= left_handed; h++)
                for (int s = 0; s < 4; s++) {
                    if (s == v || tet->curve[M][h][v][s] == 0 || tet->curve[L][h][v][s] == 0)
                        continue;
                    PositionedTet ptet;
                    ptet.tet = tet;
                    ptet.near_face = static_cast<FaceIndex>(s);
                    ptet.bottom_face = static_cast<FaceIndex>(v);
                    ptet.orientation = static_cast<Orientation>(h);
                    if (h == right_handed) {
                        ptet.left_face = remaining_face[v][s];
                        ptet.right_face = remaining_face[s][v];
                    } else {
                        ptet.left_face = remaining_face[s][v];
                        ptet.right_face = remaining_face[v][s];
                    }
                    return ptet;
                }
        }
    uFatalError("find_start", "cusp_shapes");
}

// A closed strand of the curve crosses each side of a triangle at most once
// per strand counted there, so it closes within this many steps.
long long strand_walk_bound(Triangulation *manifold, PeripheralCurve which_curve)
{
    long long total = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int h = right_handed; h <= left_handed; h++)
            for (int v = 0; v < 4; v++)
                for (int f = 0; f < 4; f++) {
                    int count = tet->curve[which_curve][h][v][f];
                    total += count < 0 ? -static_cast<long long>(count) : count;
                }
    return total;
}

// The rotation that carries the near side of the triangle onto the side
// across the given corner: the edge parameter there, or on a left-handed
// sheet the conjugate of its inverse.
Complex corner_rotation(PositionedTet *ptet, FaceIndex other_face, int iterate, FillingStatus which_structure)
{
    Complex rotation = ptet->tet->shape[which_structure]->cwl[iterate][edge3_between_faces[ptet->near_face][other_face]].rect;
    if (ptet->orientation == left_handed) {
        rotation = complex_div(One, rotation);
        rotation.imag = -rotation.imag;
    }
    return rotation;
}

// Follows one strand of the curve once round the cusp and returns, for each
// iterate, where the start point lands when the first near side runs from
// 0 to 1.
void compute_translation(PositionedTet *initial_ptet, PeripheralCurve which_curve, TraceDirection which_direction,
                         Complex translation[2], FillingStatus which_structure, long long step_bound)
{
    PositionedTet ptet = *initial_ptet;
    int initial_strand = 0;
    int strand = 0;
    Complex left_endpoint[2] = {Zero, Zero};
    Complex right_endpoint[2] = {One, One};

    for (long long steps = 0;; steps++) {
        // Curves that do not close would walk for ever.
        if (steps > step_bound)
            uFatalError("compute_translation", "cusp_shapes");

        int *this_vertex = ptet.tet->curve[which_curve][ptet.orientation][ptet.bottom_face];
        int near_strands = this_vertex[ptet.near_face];
        int left_strands = this_vertex[ptet.left_face];
        if (which_direction == trace_backwards) {
            near_strands = -near_strands;
            left_strands = -left_strands;
        }

        if (strand < corner_flow(near_strands, left_strands)) {
            // The strand leaves through the left face.
            for (int u = ultimate; u <= penultimate; u++) {
                Complex old_diff = complex_minus(right_endpoint[u], left_endpoint[u]);
                Complex new_diff = complex_mult(old_diff, corner_rotation(&ptet, ptet.left_face, u, which_structure));
                right_endpoint[u] = complex_plus(left_endpoint[u], new_diff);
            }
            veer_left(&ptet);
        } else {
            // The strand leaves through the right face.
            for (int u = ultimate; u <= penultimate; u++) {
                Complex old_diff = complex_minus(left_endpoint[u], right_endpoint[u]);
                // A side already collapsed to a point stays one: on degenerate
                // shapes the rotation may be 0 too, and 0/0 would be fatal.
                Complex new_diff = complex_nonzero(old_diff)
                                       ? complex_div(old_diff, corner_rotation(&ptet, ptet.right_face, u, which_structure))
                                       : Zero;
                left_endpoint[u] = complex_plus(right_endpoint[u], new_diff);
            }
            strand += left_strands;
            veer_right(&ptet);
        }

        if (same_positioned_tet(&ptet, initial_ptet) && strand == initial_strand) {
            translation[ultimate] = left_endpoint[ultimate];
            translation[penultimate] = left_endpoint[penultimate];
            return;
        }
    }
}

void compute_one_cusp_shape(Triangulation *manifold, Cusp *cusp, FillingStatus which_structure)
{
    PositionedTet initial_ptet = find_start(manifold, cusp);

    TraceDirection direction[2];
    Complex translation[2][2];  // [PeripheralCurve][Ultimateness]
    for (int c = M; c <= L; c++) {
        int count = initial_ptet.tet->curve[c][initial_ptet.orientation][initial_ptet.bottom_face][initial_ptet.near_face];
        direction[c] = count > 0 ? trace_forwards : trace_backwards;
        compute_translation(&initial_ptet, static_cast<PeripheralCurve>(c), direction[c], translation[c],
                            which_structure, strand_walk_bound(manifold, static_cast<PeripheralCurve>(c)));
    }

    Complex shape[2];
    // Both translations 0 (a structure degenerate at this cusp): no shape,
    // rather than the fatal 0/0 of complex_div.
    for (int u = ultimate; u <= penultimate; u++)
        shape[u] = complex_nonzero(translation[L][u]) || complex_nonzero(translation[M][u])
                       ? complex_div(translation[L][u], translation[M][u])
                       : Zero;

    cusp->cusp_shape[which_structure] = shape[ultimate];
    cusp->shape_precision[which_structure] = complex_decimal_places_of_accuracy(shape[ultimate], shape[penultimate]);

    if (direction[M] != direction[L])
        cusp->cusp_shape[which_structure] = complex_negate(cusp->cusp_shape[which_structure]);
    cusp->cusp_shape[which_structure].imag = -cusp->cusp_shape[which_structure].imag;
}

void compute_the_cusp_shapes(Triangulation *manifold, FillingStatus which_structure)
{
    for (Cusp *cusp : all_cusps(manifold)) {
        Boolean has_shape = (cusp->topology == torus_cusp || cusp->topology == Klein_bottle_cusp) &&
                                    (which_structure == complete || cusp->is_complete)
                                ? TRUE
                                : FALSE;
        if (has_shape)
            compute_one_cusp_shape(manifold, cusp, which_structure);
        else {
            cusp->cusp_shape[which_structure] = Zero;
            cusp->shape_precision[which_structure] = 0;
        }
    }
}
}  // namespace

void compute_cusp_shapes(Triangulation *manifold, FillingStatus which_structure)
{
    switch (manifold->solution_type[which_structure]) {
    case solution_none:
    case solution_degenerate:
    case solution_not_found:
        set_all_shapes_to_zero(manifold, which_structure);
        break;
    case solution_geometric:
    case solution_nongeometric:
    case solution_flat:
    case solution_small_volume:
        compute_the_cusp_shapes(manifold, which_structure);
        break;
    default:
        break;
    }
}
