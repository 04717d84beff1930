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
void retriangulate_low_order_edges(Triangulation *manifold);

// The tube's frame. p and q are the ends of the drilled edge e of tet, r the
// vertex after them and f the face that holds all three; nbr_tet lies across
// f, where gluing takes f, p, q, r to ff, p1, q1, r1. edge0, edge1 and edge2
// are tet's classes at the edges pq, qr and rp, o0, o1 and o2 their
// orientations there. The new tetrahedra and the new edge class are filled
// in by the steps that create them.
struct TubeFrame {
    Tetrahedron *tet;
    VertexIndex p, q, r;
    FaceIndex f;
    Tetrahedron *nbr_tet;
    Permutation gluing;
    FaceIndex ff;
    VertexIndex p1, q1, r1;
    EdgeClass *edge0, *edge1, *edge2;
    Orientation o0, o1, o2;
    Tetrahedron *new_tet0, *new_tet1;
    EdgeClass *new_edge;
};

// The steps of drill_tube, in the order it takes them.
TubeFrame label_tube(Tetrahedron *tet, EdgeIndex e);
void append_tube_records(Triangulation *manifold, TubeFrame *frame);
void glue_tube_tetrahedra(const TubeFrame &frame);
void take_tube_edge_classes(const TubeFrame &frame);
void set_tube_cusps(const TubeFrame &frame);
void glue_tube_into_face(const TubeFrame &frame);
void carry_curves_through_tube(const TubeFrame &frame);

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
    if (special_fake_cusp != nullptr)
        retriangulate_low_order_edges(manifold);
}

// Two new tetrahedra and one edge class of order 1 inserted into the face f
// of tet that holds edge e (ends p, q) and the vertex r; new_tet1 is glued to
// itself across faces 1 and 2.
void finite_vertices_steps::drill_tube(Triangulation *manifold, Tetrahedron *tet, EdgeIndex e, Boolean creating_new_cusp)
{
    TubeFrame frame = label_tube(tet, e);
    append_tube_records(manifold, &frame);
    glue_tube_tetrahedra(frame);
    take_tube_edge_classes(frame);
    set_tube_cusps(frame);
    glue_tube_into_face(frame);
    if (creating_new_cusp)
        fill_the_closing_cusp(manifold, tet->cusp[frame.p]->matching_cusp, frame.new_tet0);
    else
        carry_curves_through_tube(frame);
}

namespace {

// The frame's labels and the face's three classes; a face f glued to
// itself, which the regluing would write twice, is fatal.
TubeFrame label_tube(Tetrahedron *tet, EdgeIndex e)
{
    TubeFrame frame;
    frame.tet = tet;
    frame.p = one_vertex_at_edge[e];
    frame.q = other_vertex_at_edge[e];
    frame.r = remaining_face[frame.q][frame.p];
    frame.f = remaining_face[frame.p][frame.q];
    frame.nbr_tet = tet->neighbor[frame.f];
    frame.gluing = tet->gluing[frame.f];
    frame.ff = evaluate_permutation(frame.gluing, frame.f);
    if (frame.nbr_tet == tet && frame.ff == frame.f)
        uFatalError("drill_tube", "finite_vertices");
    frame.p1 = evaluate_permutation(frame.gluing, frame.p);
    frame.q1 = evaluate_permutation(frame.gluing, frame.q);
    frame.r1 = evaluate_permutation(frame.gluing, frame.r);
    const EdgeIndex qr = edge_between_vertices[frame.q][frame.r];
    const EdgeIndex rp = edge_between_vertices[frame.r][frame.p];
    frame.edge0 = tet->edge_class[e];
    frame.edge1 = tet->edge_class[qr];
    frame.edge2 = tet->edge_class[rp];
    frame.o0 = tet->edge_orientation[e];
    frame.o1 = tet->edge_orientation[qr];
    frame.o2 = tet->edge_orientation[rp];
    return frame;
}

// The two tetrahedra at the end of the tetrahedron list, the class at the
// end of the edge list.
void append_tube_records(Triangulation *manifold, TubeFrame *frame)
{
    frame->new_tet0 = new_appended_tetrahedron(manifold);
    frame->new_tet1 = new_appended_tetrahedron(manifold);
    frame->new_edge = my_new<EdgeClass>(1);
    initialize_edge_class(frame->new_edge);
    insert_edge_class_before(frame->new_edge, &manifold->edge_list_end);
}

// The gluings among the new tetrahedra; new_tet0's faces 1 and 2 wait for
// glue_tube_into_face.
void glue_tube_tetrahedra(const TubeFrame &frame)
{
    constexpr Permutation swap_1_2 = 0xD8;
    constexpr Permutation swap_0_1 = 0xE1;
    Tetrahedron *const neighbors0[4] = {frame.new_tet1, frame.nbr_tet, frame.tet, frame.new_tet1};
    Tetrahedron *const neighbors1[4] = {frame.new_tet0, frame.new_tet1, frame.new_tet1, frame.new_tet0};
    const Permutation gluings1[4] = {swap_1_2, swap_1_2, swap_1_2, swap_0_1};
    for (int k = 0; k < 4; k++) {
        frame.new_tet0->neighbor[k] = neighbors0[k];
        frame.new_tet1->neighbor[k] = neighbors1[k];
        frame.new_tet1->gluing[k] = gluings1[k];
    }
    frame.new_tet0->gluing[0] = swap_1_2;
    frame.new_tet0->gluing[3] = swap_0_1;
}

// The new tetrahedra's edges take the classes of the face's edges (and
// new_tet1's edge 3 the new class of order 1); the valences follow.
void take_tube_edge_classes(const TubeFrame &frame)
{
    EdgeClass *const classes0[6] = {frame.edge1, frame.edge1, frame.edge0, frame.edge2, frame.edge0, frame.edge0};
    EdgeClass *const classes1[6] = {frame.edge1, frame.edge1, frame.edge0, frame.new_edge, frame.edge0, frame.edge0};
    const Orientation orientations0[6] = {frame.o1, frame.o1, frame.o0, frame.o2, frame.o0, frame.o0};
    const Orientation orientations1[6] = {frame.o1, frame.o1, frame.o0, right_handed, frame.o0, frame.o0};
    for (int k = 0; k < 6; k++) {
        frame.new_tet0->edge_class[k] = classes0[k];
        frame.new_tet1->edge_class[k] = classes1[k];
        frame.new_tet0->edge_orientation[k] = orientations0[k];
        frame.new_tet1->edge_orientation[k] = orientations1[k];
    }
    frame.edge0->order += 6;
    frame.edge1->order += 4;
    frame.edge2->order += 1;
    frame.new_edge->order = 1;
    frame.new_edge->incident_tet = frame.new_tet1;
    frame.new_edge->incident_edge_index = 3;
}

void set_tube_cusps(const TubeFrame &frame)
{
    Cusp *const P = frame.tet->cusp[frame.p];
    Cusp *const R = frame.tet->cusp[frame.r];
    for (Tetrahedron *new_tet : {frame.new_tet0, frame.new_tet1}) {
        new_tet->cusp[0] = new_tet->cusp[1] = new_tet->cusp[2] = P;
        new_tet->cusp[3] = R;
    }
}

// Face f of tet now meets face 2 of new_tet0, face ff of nbr_tet face 1.
void glue_tube_into_face(const TubeFrame &frame)
{
    Tetrahedron *tet = frame.tet;
    Tetrahedron *nbr_tet = frame.nbr_tet;
    tet->neighbor[frame.f] = frame.new_tet0;
    tet->gluing[frame.f] = taking(frame.f, 2, frame.p, 0, frame.q, 1, frame.r, 3);
    frame.new_tet0->gluing[2] = inverse_permutation[tet->gluing[frame.f]];
    nbr_tet->neighbor[frame.ff] = frame.new_tet0;
    nbr_tet->gluing[frame.ff] = taking(frame.ff, 1, frame.p1, 0, frame.q1, 2, frame.r1, 3);
    frame.new_tet0->gluing[1] = inverse_permutation[nbr_tet->gluing[frame.ff]];
}

// The peripheral curves run on through the tube.
void carry_curves_through_tube(const TubeFrame &frame)
{
    Tetrahedron *new_tet0 = frame.new_tet0;
    Tetrahedron *new_tet1 = frame.new_tet1;
    for (int c = M; c <= L; c++)
        for (int h = 0; h < 2; h++) {
            const int np = frame.tet->curve[c][h][frame.p][frame.f];
            const int nq = frame.tet->curve[c][h][frame.q][frame.f];
            const int nr = frame.tet->curve[c][h][frame.r][frame.f];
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

// A non-singular edge of order 1 or 2 makes every tetrahedron at it flat in
// any structure, complete or filled (a singular one's cone angle may be that
// small, and it is left as it is). Two kinds survive the simplification: the
// closing tube's edge of order 1, whose removal needs the drilled face's
// other two edges in two classes, and an edge of order 2 round which two
// tetrahedra are glued along three faces, whose cancellation is refused
// because the pair's outer edges are one class. Random moves and a new
// simplification take them away, though from the second the moves mostly
// fall back into it (up to some 75 tries were needed in forty thousand
// imports), so the bound is generous.
void retriangulate_low_order_edges(Triangulation *manifold)
{
    constexpr int max_retriangulations = 256;
    for (int attempt = 0; attempt < max_retriangulations; attempt++) {
        Boolean low_order = FALSE;
        for (EdgeClass *edge : all_edge_classes(manifold))
            if (edge->order <= 2 && !edge->is_singular)
                low_order = TRUE;
        if (!low_order)
            return;
        randomize_triangulation(manifold);
    }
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
