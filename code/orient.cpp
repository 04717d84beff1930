// Orientation. A tetrahedron's orientation is carried by its vertex
// numbering: reversing it exchanges vertices 2 and 3 and renumbers
// everything that depends on them, so that the triangulation itself is
// unchanged. Orienting a triangulation reverses tetrahedra until every
// gluing is odd (orientation preserving), or finds that no such choice
// exists. After an oriented result every gluing is odd, every edge
// orientation is right_handed and every curve count is on the right-handed
// sheet.

#include "kernel.h"
#include "chern_simons.h"
#include "intersection_numbers.h"
#include "orient.h"

namespace {
void renumber_neighbors_and_gluings(Tetrahedron *tet);
void renumber_cusps(Tetrahedron *tet);
void renumber_peripheral_curves(Tetrahedron *tet);
void renumber_edge_classes(Tetrahedron *tet);
void renumber_shapes(Tetrahedron *tet);
void renumber_shape_histories(Tetrahedron *tet);

Boolean is_orbifold_cusp(const Cusp *cusp)
{
    return cusp->topology >= orbifold_cusp_0 && cusp->topology <= orbifold_cusp_3 ? TRUE : FALSE;
}

// Breadth-first from initial_tet: each tetrahedron reached for the first time
// across an even gluing is reversed; an even gluing to one already reached
// makes the triangulation nonorientable, and the walk stops after the
// tetrahedron in which it was found. Returns how many tetrahedra it reached.
int orient_from(Triangulation *manifold, Tetrahedron *initial_tet)
{
    // A triangulation without tetrahedra is oriented; there is nothing to walk.
    if (manifold->tet_list_begin.next == &manifold->tet_list_end)
        return 0;

    const int capacity = manifold->num_tetrahedra;
    if (capacity < 1)
        uFatalError("orient", "orient");
    Tetrahedron **queue = my_new<Tetrahedron *>(static_cast<size_t>(capacity));
    int queue_begin = 0, queue_end = 0;
    initial_tet->flag = 1;
    queue[queue_end++] = initial_tet;

    while (manifold->orientability == oriented && queue_begin < queue_end) {
        Tetrahedron *tet = queue[queue_begin++];
        for (FaceIndex f = 0; f < 4; f++) {
            Tetrahedron *nbr = tet->neighbor[f];
            if (nbr->flag == 0) {
                if (even_gluing(tet->gluing[f]))
                    reverse_orientation(nbr);
                nbr->flag = 1;
                // More tetrahedra than num_tetrahedra: the count is wrong.
                if (queue_end == capacity)
                    uFatalError("orient", "orient");
                queue[queue_end++] = nbr;
            } else if (even_gluing(tet->gluing[f])) {
                manifold->orientability = nonorientable;
            }
        }
    }
    my_free(queue);
    return queue_end;
}
}  // namespace

void orient(Triangulation *manifold)
{
    extend_orientation(manifold, manifold->tet_list_begin.next);

    // dedup's build: a real cusp whose link is an orbifold makes the whole an
    // orbifold.
    if (kernel_forms->orient_marks_orbifold_cusps)
        for (Cusp *cusp : all_cusps(manifold)) {
            if (cusp->is_finite || !is_orbifold_cusp(cusp))
                continue;
            if (manifold->orientability == oriented)
                manifold->orientability = oriented_orbifold;
            else if (manifold->orientability == nonorientable)
                manifold->orientability = nonorientable_orbifold;
        }
}

void extend_orientation(Triangulation *manifold, Tetrahedron *initial_tet)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        tet->flag = 0;
    manifold->orientability = oriented;

    int num_reached = orient_from(manifold, initial_tet);

    if (manifold->orientability == oriented && num_reached != manifold->num_tetrahedra)
        uFatalError("orient", "orient");
    // dedup's build keeps no Chern-Simons bookkeeping to carry through.
    if (kernel_forms->orient_rejects_known_CS && (manifold->CS_value_is_known || manifold->CS_fudge_is_known))
        uFatalError("orient", "orient");

    // Every gluing is now odd, so a cusp's left-handed sheets form the mirror
    // copy of its right-handed ones: a curve a reversal left there is the same
    // curve, and its counts move across.
    if (manifold->orientability == oriented) {
        transfer_peripheral_curves(manifold);
        make_all_edge_orientations_right_handed(manifold);
    }
}

void reverse_orientation(Tetrahedron *tet)
{
    renumber_neighbors_and_gluings(tet);
    renumber_cusps(tet);
    renumber_peripheral_curves(tet);
    renumber_edge_classes(tet);
    renumber_shapes(tet);
    renumber_shape_histories(tet);
}

void reorient(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        reverse_orientation(tet);

    if (manifold->orientability == oriented) {
        transfer_peripheral_curves(manifold);
        reverse_all_meridians(manifold);
        make_all_edge_orientations_right_handed(manifold);
    }

    // The mirror image has the opposite Chern-Simons invariant.
    if (manifold->CS_value_is_known) {
        manifold->CS_value[ultimate] = -manifold->CS_value[ultimate];
        manifold->CS_value[penultimate] = -manifold->CS_value[penultimate];
    }
    compute_CS_fudge_from_value(manifold);
}

void reverse_all_meridians(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int h = 0; h < 2; h++)
            for (int v = 0; v < 4; v++)
                for (int f = 0; f < 4; f++)
                    tet->curve[M][h][v][f] = -tet->curve[M][h][v][f];

    // The filling curve m M + l L stays the same unoriented curve.
    for (Cusp *cusp : all_cusps(manifold))
        cusp->l = -cusp->l;

    for (Cusp *cusp : all_cusps(manifold)) {
        cusp->cusp_shape[complete].real = -cusp->cusp_shape[complete].real;
        cusp->cusp_shape[filled].real = -cusp->cusp_shape[filled].real;
    }

    for (Cusp *cusp : all_cusps(manifold))
        for (int u = ultimate; u <= penultimate; u++) {
            cusp->holonomy[u][M].real = -cusp->holonomy[u][M].real;
            cusp->holonomy[u][L].imag = -cusp->holonomy[u][L].imag;
        }
}

void transfer_peripheral_curves(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int c = 0; c < 2; c++)
            for (int v = 0; v < 4; v++)
                for (int f = 0; f < 4; f++) {
                    tet->curve[c][right_handed][v][f] += tet->curve[c][left_handed][v][f];
                    tet->curve[c][left_handed][v][f] = 0;
                }
}

void make_all_edge_orientations_right_handed(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int e = 0; e < 6; e++)
            tet->edge_orientation[e] = right_handed;
}

void fix_peripheral_orientations(Triangulation *manifold)
{
    if (manifold->orientability != oriented && manifold->orientability != oriented_orbifold)
        uFatalError("fix_peripheral_orientations", "orient");

    copy_curves_to_scratch(manifold, 0, FALSE);
    copy_curves_to_scratch(manifold, 1, FALSE);
    compute_intersection_numbers(manifold);

    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++) {
            if (tet->cusp[v]->intersection_number[L][M] != -1)
                continue;
            for (int f = 0; f < 4; f++) {
                if (f == v)
                    continue;
                tet->curve[M][right_handed][v][f] = -tet->curve[M][right_handed][v][f];
                if (tet->curve[M][left_handed][v][f] != 0 || tet->curve[L][left_handed][v][f] != 0)
                    uFatalError("fix_peripheral_orientations", "orient");
            }
        }

    for (Cusp *cusp : all_cusps(manifold))
        if (cusp->intersection_number[L][M] == -1)
            cusp->l = -cusp->l;
}

namespace {

// The gluing seen after vertices 2 and 3 of its own tetrahedron are
// exchanged: p composed with the exchange on the right.
Permutation exchange_images_of_2_and_3(Permutation p)
{
    int image[4];
    for (int i = 0; i < 4; i++)
        image[i] = evaluate_permutation(p, i);
    int swap = image[2];
    image[2] = image[3];
    image[3] = swap;
    return permutation_from_images(image);
}

// The exchange composed on the left: the images 2 and 3 swap values.
Permutation exchange_values_2_and_3(Permutation p)
{
    int image[4];
    for (int i = 0; i < 4; i++) {
        int x = evaluate_permutation(p, i);
        image[i] = x == 2 ? 3 : x == 3 ? 2 : x;
    }
    return permutation_from_images(image);
}

void renumber_neighbors_and_gluings(Tetrahedron *tet)
{
    Tetrahedron *nbr = tet->neighbor[2];
    tet->neighbor[2] = tet->neighbor[3];
    tet->neighbor[3] = nbr;
    Permutation g = tet->gluing[2];
    tet->gluing[2] = tet->gluing[3];
    tet->gluing[3] = g;

    for (FaceIndex f = 0; f < 4; f++) {
        tet->gluing[f] = exchange_images_of_2_and_3(tet->gluing[f]);
        if (tet->neighbor[f] == tet)
            tet->gluing[f] = exchange_values_2_and_3(tet->gluing[f]);
        else
            tet->neighbor[f]->gluing[evaluate_permutation(tet->gluing[f], f)] = inverse_permutation[tet->gluing[f]];
    }
}

void renumber_cusps(Tetrahedron *tet)
{
    Cusp *cusp = tet->cusp[2];
    tet->cusp[2] = tet->cusp[3];
    tet->cusp[3] = cusp;
}

void swap_rows(int m[4][4], int a, int b)
{
    for (int j = 0; j < 4; j++) {
        int x = m[a][j];
        m[a][j] = m[b][j];
        m[b][j] = x;
    }
}

void swap_columns(int m[4][4], int a, int b)
{
    for (int i = 0; i < 4; i++) {
        int x = m[i][a];
        m[i][a] = m[i][b];
        m[i][b] = x;
    }
}

void swap_sheets(int m[2][4][4])
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            int x = m[0][i][j];
            m[0][i][j] = m[1][i][j];
            m[1][i][j] = x;
        }
}

// Rows are vertices and columns faces; the reversed tetrahedron's sheets
// are the other way round.
void renumber_peripheral_curves(Tetrahedron *tet)
{
    for (int c = 0; c < 2; c++) {
        for (int h = 0; h < 2; h++) {
            swap_rows(tet->curve[c][h], 2, 3);
            swap_columns(tet->curve[c][h], 2, 3);
        }
        swap_sheets(tet->curve[c]);
    }
}

void swap_edge_classes(Tetrahedron *tet, EdgeIndex a, EdgeIndex b)
{
    EdgeClass *edge = tet->edge_class[a];
    tet->edge_class[a] = tet->edge_class[b];
    tet->edge_class[b] = edge;
}

void swap_edge_orientations(Tetrahedron *tet, EdgeIndex a, EdgeIndex b)
{
    Orientation orientation = tet->edge_orientation[a];
    tet->edge_orientation[a] = tet->edge_orientation[b];
    tet->edge_orientation[b] = orientation;
}

// Edges 1 and 2, and 3 and 4, exchange numbers (0 and 5 keep theirs); seen
// from the reversed tetrahedron every edge points the other way.
void renumber_edge_classes(Tetrahedron *tet)
{
    swap_edge_classes(tet, 1, 2);
    swap_edge_classes(tet, 3, 4);
    for (EdgeIndex e = 1; e <= 4; e++)
        if (tet->edge_class[e] != nullptr) {
            tet->edge_class[e]->incident_tet = tet;
            tet->edge_class[e]->incident_edge_index = e;
        }
    swap_edge_orientations(tet, 1, 2);
    swap_edge_orientations(tet, 3, 4);
    // An edge orientation not yet set stays unset.
    for (EdgeIndex e = 0; e < 6; e++)
        if (tet->edge_orientation[e] != orientation_unset)
            tet->edge_orientation[e] = opposite_orientation(tet->edge_orientation[e]);
}

// Parameters 1 and 2 exchange edges; in the mirror image each z becomes
// 1 / conj(z), its logarithm's real part negated.
void renumber_one_part(ComplexWithLog edge_parameters[3])
{
    ComplexWithLog parameter_1 = edge_parameters[1];
    edge_parameters[1] = edge_parameters[2];
    edge_parameters[2] = parameter_1;
    for (int k = 0; k < 3; k++) {
        edge_parameters[k].log.real = -edge_parameters[k].log.real;
        edge_parameters[k].rect = complex_exp(edge_parameters[k].log);
    }
}

void renumber_shapes(Tetrahedron *tet)
{
    if (tet->shape[complete] == nullptr)
        return;
    for (int s = complete; s <= filled; s++)
        if (tet->shape[s] != nullptr)
            for (int u = ultimate; u <= penultimate; u++)
                renumber_one_part(tet->shape[s]->cwl[u]);
}

void renumber_shape_histories(Tetrahedron *tet)
{
    for (int s = complete; s <= filled; s++)
        for (ShapeInversion *node = tet->shape_history[s]; node != nullptr; node = node->next)
            if (node->wide_angle == 1 || node->wide_angle == 2)
                node->wide_angle = static_cast<EdgeIndex>(3 - node->wide_angle);
}

}  // namespace
