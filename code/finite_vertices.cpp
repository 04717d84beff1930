// Finite vertices. Every finite vertex is matched to a real cusp (or, with
// none, to one special finite vertex) by drilling a tube along an edge from a
// vertex already matched; then every vertex takes its match's cusp, the
// finite cusps are released and simplification removes the tubes. After
// remove_finite_vertices no cusp is finite and every vertex class names its
// one cusp.

#include <initializer_list>

#include "kernel.h"
#include "change_peripheral_curves.h"
#include "current_curve_basis.h"
#include "cusps.h"
#include "finite_vertices.h"
#include "peripheral_curves.h"
#include "simplify_triangulation.h"
#include "triangulations.h"

using namespace finite_vertices_steps;

namespace {

void initialize_matching_cusps(Triangulation *manifold, Cusp **special_fake_cusp);
void merge_cusps(Triangulation *manifold);
void set_real_cusps(Triangulation *manifold, Cusp *special_fake_cusp);
void fill_the_closing_cusp(Triangulation *manifold, Cusp *unique_cusp, Tetrahedron *new_tet0);

// The permutation taking the four given vertices to 0, 1, 2, 3 in the given
// images.
Permutation taking(VertexIndex a, int a_image, VertexIndex b, int b_image, VertexIndex c, int c_image,
                   VertexIndex d, int d_image)
{
    int image[4];
    image[a] = a_image;
    image[b] = b_image;
    image[c] = c_image;
    image[d] = d_image;
    return permutation_from_images(image);
}

}  // namespace

void remove_finite_vertices(Triangulation *manifold)
{
    basic_simplification(manifold);
    Cusp *special_fake_cusp;
    initialize_matching_cusps(manifold, &special_fake_cusp);
    merge_cusps(manifold);
    // A finite vertex that no edge joins to a matched one would leave its
    // corners without a cusp.
    for (Cusp *cusp : all_cusps(manifold))
        if (cusp->matching_cusp == nullptr)
            uFatalError("remove_finite_vertices", "finite_vertices");
    set_real_cusps(manifold, special_fake_cusp);
    if (special_fake_cusp != nullptr) {
        basic_simplification(manifold);
        drill_tube(manifold, manifold->tet_list_begin.next, 0, TRUE);
    }
    basic_simplification(manifold);
}

// Two new tetrahedra and one edge class of order 1 inserted into the face f
// of tet that holds edge e (ends p, q) and the vertex r; new_tet1 is glued to
// itself across faces 1 and 2.
void finite_vertices_steps::drill_tube(Triangulation *manifold, Tetrahedron *tet, EdgeIndex e, Boolean creating_new_cusp)
{
    const VertexIndex p = one_vertex_at_edge[e];
    const VertexIndex q = other_vertex_at_edge[e];
    const VertexIndex r = remaining_face[q][p];
    const FaceIndex f = remaining_face[p][q];
    Tetrahedron *nbr_tet = tet->neighbor[f];
    const Permutation gluing = tet->gluing[f];
    const FaceIndex ff = evaluate_permutation(gluing, f);
    // A face glued to itself would be written twice below.
    if (nbr_tet == tet && ff == f)
        uFatalError("drill_tube", "finite_vertices");
    const VertexIndex p1 = evaluate_permutation(gluing, p);
    const VertexIndex q1 = evaluate_permutation(gluing, q);
    const VertexIndex r1 = evaluate_permutation(gluing, r);
    EdgeClass *edge0 = tet->edge_class[e];
    EdgeClass *edge1 = tet->edge_class[edge_between_vertices[q][r]];
    EdgeClass *edge2 = tet->edge_class[edge_between_vertices[r][p]];
    const Orientation o0 = tet->edge_orientation[e];
    const Orientation o1 = tet->edge_orientation[edge_between_vertices[q][r]];
    const Orientation o2 = tet->edge_orientation[edge_between_vertices[r][p]];

    Tetrahedron *new_tet0 = new_appended_tetrahedron(manifold);
    Tetrahedron *new_tet1 = new_appended_tetrahedron(manifold);
    EdgeClass *new_edge = my_new<EdgeClass>(1);
    initialize_edge_class(new_edge);
    insert_edge_class_before(new_edge, &manifold->edge_list_end);

    constexpr Permutation swap_1_2 = 0xD8;
    constexpr Permutation swap_0_1 = 0xE1;
    Tetrahedron *const neighbors0[4] = {new_tet1, nbr_tet, tet, new_tet1};
    Tetrahedron *const neighbors1[4] = {new_tet0, new_tet1, new_tet1, new_tet0};
    const Permutation gluings1[4] = {swap_1_2, swap_1_2, swap_1_2, swap_0_1};
    for (int k = 0; k < 4; k++) {
        new_tet0->neighbor[k] = neighbors0[k];
        new_tet1->neighbor[k] = neighbors1[k];
        new_tet1->gluing[k] = gluings1[k];
    }
    new_tet0->gluing[0] = swap_1_2;
    new_tet0->gluing[3] = swap_0_1;

    EdgeClass *const classes0[6] = {edge1, edge1, edge0, edge2, edge0, edge0};
    EdgeClass *const classes1[6] = {edge1, edge1, edge0, new_edge, edge0, edge0};
    const Orientation orientations0[6] = {o1, o1, o0, o2, o0, o0};
    const Orientation orientations1[6] = {o1, o1, o0, right_handed, o0, o0};
    for (int k = 0; k < 6; k++) {
        new_tet0->edge_class[k] = classes0[k];
        new_tet1->edge_class[k] = classes1[k];
        new_tet0->edge_orientation[k] = orientations0[k];
        new_tet1->edge_orientation[k] = orientations1[k];
    }
    edge0->order += 6;
    edge1->order += 4;
    edge2->order += 1;
    new_edge->order = 1;
    new_edge->incident_tet = new_tet1;
    new_edge->incident_edge_index = 3;

    Cusp *const P = tet->cusp[p];
    Cusp *const R = tet->cusp[r];
    for (Tetrahedron *new_tet : {new_tet0, new_tet1}) {
        new_tet->cusp[0] = new_tet->cusp[1] = new_tet->cusp[2] = P;
        new_tet->cusp[3] = R;
    }

    // Face f of tet now meets face 2 of new_tet0, face ff of nbr_tet face 1.
    tet->neighbor[f] = new_tet0;
    tet->gluing[f] = taking(f, 2, p, 0, q, 1, r, 3);
    new_tet0->gluing[2] = inverse_permutation[tet->gluing[f]];
    nbr_tet->neighbor[ff] = new_tet0;
    nbr_tet->gluing[ff] = taking(ff, 1, p1, 0, q1, 2, r1, 3);
    new_tet0->gluing[1] = inverse_permutation[nbr_tet->gluing[ff]];

    if (creating_new_cusp) {
        fill_the_closing_cusp(manifold, tet->cusp[p]->matching_cusp, new_tet0);
        return;
    }

    // The peripheral curves run on through the tube.
    for (int c = M; c <= L; c++)
        for (int h = 0; h < 2; h++) {
            const int np = tet->curve[c][h][p][f];
            const int nq = tet->curve[c][h][q][f];
            const int nr = tet->curve[c][h][r][f];
            new_tet0->curve[c][h][0][2] = -np;
            new_tet0->curve[c][h][0][1] = np;
            new_tet0->curve[c][h][1][2] = -nq;
            new_tet0->curve[c][h][1][0] = nq;
            new_tet0->curve[c][h][2][0] = -nq;
            new_tet0->curve[c][h][2][1] = nq;
            new_tet0->curve[c][h][3][2] = -nr;
            new_tet0->curve[c][h][3][1] = nr;
            new_tet1->curve[c][h][2][0] = -nq;
            new_tet1->curve[c][h][2][1] = nq;
            new_tet1->curve[c][h][1][2] = -nq;
            new_tet1->curve[c][h][1][0] = nq;
        }
}

namespace {

void initialize_matching_cusps(Triangulation *manifold, Cusp **special_fake_cusp)
{
    Boolean has_real_cusp = FALSE;
    for (Cusp *cusp : all_cusps(manifold)) {
        cusp->matching_cusp = cusp->is_finite ? nullptr : cusp;
        if (!cusp->is_finite)
            has_real_cusp = TRUE;
    }
    *special_fake_cusp = nullptr;
    if (!has_real_cusp && manifold->cusp_list_begin.next != &manifold->cusp_list_end) {
        *special_fake_cusp = manifold->cusp_list_begin.next;
        (*special_fake_cusp)->matching_cusp = *special_fake_cusp;
    }
}

// Passes over the edge list (classes the drills append are visited in the
// same pass) until a pass drills nothing.
void merge_cusps(Triangulation *manifold)
{
    Boolean progress;
    do {
        progress = FALSE;
        for (EdgeClass *edge : all_edge_classes(manifold)) {
            Tetrahedron *tet = edge->incident_tet;
            EdgeIndex e = edge->incident_edge_index;
            Cusp *one_cusp = tet->cusp[one_vertex_at_edge[e]];
            Cusp *other_cusp = tet->cusp[other_vertex_at_edge[e]];
            if (one_cusp->matching_cusp == nullptr && other_cusp->matching_cusp != nullptr) {
                one_cusp->matching_cusp = other_cusp->matching_cusp;
                drill_tube(manifold, tet, e, FALSE);
                progress = TRUE;
            }
            if (other_cusp->matching_cusp == nullptr && one_cusp->matching_cusp != nullptr) {
                other_cusp->matching_cusp = one_cusp->matching_cusp;
                drill_tube(manifold, tet, e, FALSE);
                progress = TRUE;
            }
        }
    } while (progress);
}

// The closed case: the special vertex becomes the one cusp, index 0, its
// curves built afresh, filled along the curve that runs round the tube's
// mouth (new_tet0's corner at vertex 0), which then becomes the meridian.
void fill_the_closing_cusp(Triangulation *manifold, Cusp *unique_cusp, Tetrahedron *new_tet0)
{
    unique_cusp->is_complete = TRUE;
    unique_cusp->index = 0;
    unique_cusp->is_finite = FALSE;
    manifold->num_cusps = 1;
    peripheral_curves(manifold);
    count_cusps(manifold);

    int intersection_number[2];
    for (int c = M; c <= L; c++) {
        intersection_number[c] = 0;
        for (int h = 0; h < 2; h++)
            intersection_number[c] += new_tet0->curve[c][h][0][1] + new_tet0->curve[c][h][0][2];
    }
    const int the_gcd = gcd(intersection_number[M], intersection_number[L]);
    unique_cusp->is_complete = FALSE;
    unique_cusp->m = -(intersection_number[L] / the_gcd);
    unique_cusp->l = intersection_number[M] / the_gcd;
    unique_cusp->cusp_shape[complete] = Zero;

    MatrixInt22 basis_change[1];
    current_curve_basis(manifold, 0, basis_change[0]);
    if (change_peripheral_curves(manifold, basis_change) != result_ok)
        uFatalError("drill_tube", "finite_vertices");
}

// Every vertex takes its match's cusp; the finite cusps other than the
// special one are released.
void set_real_cusps(Triangulation *manifold, Cusp *special_fake_cusp)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++)
            tet->cusp[v] = tet->cusp[v]->matching_cusp;
    for (Cusp *cusp = manifold->cusp_list_begin.next; cusp != &manifold->cusp_list_end; cusp = cusp->next)
        if (cusp->is_finite && cusp != special_fake_cusp) {
            Cusp *predecessor = cusp->prev;
            remove_cusp(cusp);
            free_cusp(cusp);
            cusp = predecessor;
        }
}

}  // namespace
