// The combinatorial moves and the loops that drive them: the 2-3 and 3-2
// moves, the cancellation of pillows and of edges of order one, the order-four
// moves and the 1-4 move, the simplification passes and the random
// retriangulation.
//
// What holds after every operation, successful or refused: every face is glued
// to a face of a listed tetrahedron by mutually inverse permutations; every
// tetrahedron edge names a listed edge class, each class's `order` is the
// number of tetrahedron edges naming it and its `incident_tet` holds it at
// `incident_edge_index`; edge orientations change exactly across the even
// gluings of a walk round the class; every vertex of a vertex class names that
// class's one cusp; the singular classes (labels and orders) are those there
// were before; num_tetrahedra counts the tetrahedron list. New records are
// linked where the first old tetrahedron (and its edge 0 class, its vertex 0
// cusp) stood, so list order records the history of moves, and the random
// choices, which pick records by list position, depend on it.
//
// A move either refuses before it changes anything or runs to its end.
// Refusals beyond the ones the moves are built around: a 2-3 or 3-2 move, or
// a cancellation, whose outer face is glued to itself is refused, because the
// regluing would leave the new tetrahedra pointing at a released one.

#include <cstdlib>
#include <utility>

#include "kernel.h"
#include "chern_simons.h"
#include "cusp_cross_sections.h"
#include "cusp_neighborhoods.h"
#include "hyperbolic_structure.h"
#include "simplify_triangulation.h"
#include "tet_shapes.h"
#include "tidy_peripheral_curves.h"
#include "triangulations.h"

namespace {

// The 3-2 move's fixed labels of its two new tetrahedra.
constexpr VertexIndex w[2][4] = {{0, 1, 3, 2}, {0, 1, 2, 3}};

// Faces 2 and 3 of the new tetrahedra of the 2-3 and 3-2 moves are glued by
// fixing vertices 0 and 1 and swapping 2 and 3.
constexpr Permutation swap_2_3 = 0xB4;

// An orientation copied from an old tetrahedron, by the sheet rule.
Orientation carried_orientation(Orientation old, Boolean sheets_agree)
{
    return sheets_agree ? old : opposite_orientation(old);
}

// The old sheet from which a new tetrahedron's sheet h takes its data.
int carried_sheet(int h, Boolean sheets_agree) { return sheets_agree ? h : 1 - h; }

// The flag passes across a gluing: kept across an odd one, negated across an
// even one.
Boolean sheets_agree_across(Boolean flag, Permutation gluing)
{
    if (!even_gluing(gluing))
        return flag;
    return flag ? FALSE : TRUE;
}

// The flow of strands across an inner side, from the outer counts on both
// sides: zero when they have the same sign, otherwise the smaller magnitude
// with the sign of the neighbour's count.
int flow(int x, int y)
{
    if ((x < 0) == (y < 0))
        return 0;
    if (x + y >= 0)
        return x < 0 ? -x : y;
    return x >= 0 ? -x : y;
}

Tetrahedron *new_tetrahedron()
{
    Tetrahedron *tet = my_new<Tetrahedron>(1);
    initialize_tetrahedron(tet);
    return tet;
}

EdgeClass *new_edge_class()
{
    EdgeClass *edge = my_new<EdgeClass>(1);
    initialize_edge_class(edge);
    return edge;
}

// Each new tetrahedron gets its pair of shapes when the first old one has
// shapes; FALSE, with nothing given, when it has none.
Boolean give_shapes(Tetrahedron *old_tet0, Tetrahedron *const new_tet[], int count)
{
    if (old_tet0->shape[complete] == nullptr)
        return FALSE;
    for (int i = 0; i < count; i++) {
        new_tet[i]->shape[complete] = my_new<TetShape>(1);
        new_tet[i]->shape[filled] = my_new<TetShape>(1);
    }
    return TRUE;
}

// The start position for an edge class used by the order-four moves: its left
// edge is the class's edge in its incident tetrahedron.
PositionedTet order_four_start(EdgeClass *edge)
{
    PositionedTet p;
    EdgeIndex e = edge->incident_edge_index;
    p.tet = edge->incident_tet;
    p.bottom_face = one_vertex_at_edge[e];
    p.right_face = other_vertex_at_edge[e];
    p.near_face = remaining_face[p.bottom_face][p.right_face];
    p.left_face = remaining_face[p.right_face][p.bottom_face];
    p.orientation = right_handed;
    return p;
}

// The structure-removal step of randomize_triangulation and
// basic_simplification.
void remove_structures_unless_positioned(Triangulation *manifold)
{
    if (manifold->tet_list_begin.next->cusp_nbhd_position == nullptr)
        remove_hyperbolic_structures(manifold);
}

// Face new_face of new_tet takes the place of the face of old_tet opposite
// old_vertex[new_face], where old_vertex[x] is the old vertex at new vertex x.
// The far side is written at once, so when two outer faces of a move are glued
// to each other, the second one read already names its new tetrahedron.
void take_outer_face(Tetrahedron *new_tet, FaceIndex new_face, Tetrahedron *old_tet, const VertexIndex old_vertex[4])
{
    FaceIndex old_face = old_vertex[new_face];
    Permutation g = old_tet->gluing[old_face];
    int image[4];
    for (int x = 0; x < 4; x++)
        image[x] = evaluate_permutation(g, old_vertex[x]);
    new_tet->neighbor[new_face] = old_tet->neighbor[old_face];
    new_tet->gluing[new_face] = permutation_from_images(image);
    set_inverse_neighbor_and_gluing(new_tet, new_face);
}

// A tetrahedron's labels from its edge e: v[0] and v[1] are the edge's ends,
// v[2] and v[3] the other two vertices, v[2] = remaining_face[v[0]][v[1]].
void label_from_edge(EdgeIndex e, VertexIndex v[4])
{
    v[0] = one_vertex_at_edge[e];
    v[1] = other_vertex_at_edge[e];
    v[2] = remaining_face[v[0]][v[1]];
    v[3] = remaining_face[v[1]][v[0]];
}

// A canonization record for a new tetrahedron of a coned cell, every face
// inside the cell until the caller gives the outer faces their status.
CanonizeInfo *new_coned_cell_info()
{
    CanonizeInfo *info = my_new<CanonizeInfo>(1);
    info->part_of_coned_cell = TRUE;
    for (int f = 0; f < 4; f++)
        info->face_status[f] = inside_coned_cell;
    return info;
}

void allocate_tetrahedra(Tetrahedron *new_tet[], int count)
{
    for (int i = 0; i < count; i++)
        new_tet[i] = new_tetrahedron();
}

// Every edge class of tet takes its representative there, edges in order
// 0..5, so a class met twice ends at its higher edge.
void represent_edge_classes_at(Tetrahedron *tet)
{
    for (int e = 0; e < 6; e++) {
        tet->edge_class[e]->incident_tet = tet;
        tet->edge_class[e]->incident_edge_index = e;
    }
}

// The old tetrahedra of a move leave the list and are released with their
// attachments, in order.
void release_tetrahedra(Tetrahedron *const old_tet[], int count)
{
    for (int k = 0; k < count; k++) {
        remove_tetrahedron(old_tet[k]);
        free_tetrahedron(old_tet[k]);
    }
}

// The new tetrahedra of a move take the place of the first old one in the
// list, in order; the old ones are then released.
void replace_tetrahedra(Tetrahedron *const new_tet[], int num_new, Tetrahedron *const old_tet[], int num_old)
{
    for (int i = 0; i < num_new; i++)
        insert_tetrahedron_before(new_tet[i], old_tet[0]);
    release_tetrahedra(old_tet, num_old);
}

// Passes over the edge list, each trying the move for every class of order
// 1 up to highest_order, until a pass makes no progress; after a success the
// pass goes on from where the move says. TRUE when any move succeeded.
Boolean passes_over_low_orders(Triangulation *manifold, int highest_order)
{
    Boolean simplified = FALSE;
    Boolean progress;
    do {
        progress = FALSE;
        EdgeClass *where_to_resume;
        // A hand-written walk: the moves unlink and insert classes, and the
        // pass goes on from where_to_resume.
        for (EdgeClass *edge = manifold->edge_list_begin.next; edge != &manifold->edge_list_end; edge = edge->next) {
            if (edge->order > highest_order)
                continue;
            FuncResult result;
            switch (edge->order) {
            case 1:
                result = remove_edge_of_order_one(edge, &where_to_resume, &manifold->num_tetrahedra);
                break;
            case 2:
                result = cancel_tetrahedra(edge, &where_to_resume, &manifold->num_tetrahedra);
                break;
            case 3:
                result = three_to_two(edge, &where_to_resume, &manifold->num_tetrahedra, FALSE);
                break;
            case 4:
                result = edges_of_order_four(edge, &where_to_resume, &manifold->num_tetrahedra);
                break;
            default:
                continue;
            }
            if (result == result_ok) {
                progress = TRUE;
                simplified = TRUE;
                edge = where_to_resume;
            }
        }
    } while (progress);
    return simplified;
}

// The 2-3 move's frame. tet[0] and tet[1] share the face across which the
// move is made; v[k] relabels tet[k] so that v[k][3] is the vertex opposite
// the shared face and v[1][x] is the image of v[0][x] across it;
// sheets_agree[k] says whether tet[k]'s sheets line up with the new
// tetrahedra's. new_tet[i] has vertex 0 at v[1][3], vertex 1 at v[0][3] and
// vertices 2 and 3 at the shared face's v[k][(i+1) mod 3] and v[k][(i+2) mod 3];
// its faces 0 and 1 take the places of faces v[0][i] and v[1][i]. The new
// tetrahedra and the new edge class are filled in by the steps that create
// them.
struct TwoToThreeFrame {
    Tetrahedron *tet[2];
    VertexIndex v[2][4];
    Boolean sheets_agree[2];
    Tetrahedron *new_tet[3];
    EdgeClass *new_class;
};

// The steps of the 2-3 move, in the order the move takes them.
TwoToThreeFrame label_two_to_three(Tetrahedron *tet0, FaceIndex f);
Boolean two_to_three_is_refused(const TwoToThreeFrame &frame);
void glue_inner_faces_two_to_three(const TwoToThreeFrame &frame);
void glue_outer_faces_two_to_three(const TwoToThreeFrame &frame);
void set_cusps_two_to_three(const TwoToThreeFrame &frame);
void carry_curves_two_to_three(const TwoToThreeFrame &frame);
void create_edge_class_two_to_three(TwoToThreeFrame *frame);
void take_edge_classes_two_to_three(const TwoToThreeFrame &frame);
void adjust_valences_two_to_three(const TwoToThreeFrame &frame);
void carry_solver_data_two_to_three(const TwoToThreeFrame &frame);
void carry_shapes_two_to_three(const TwoToThreeFrame &frame);
void carry_canonize_info_two_to_three(const TwoToThreeFrame &frame);
void carry_cross_sections_two_to_three(const TwoToThreeFrame &frame);
void carry_positions_two_to_three(const TwoToThreeFrame &frame);

// The 3-2 move's frame. tet[0..2] are the tetrahedra round the removed edge,
// whose ends are v[k][0] and v[k][1] in tet[k]; tet[k] meets tet[k+1] across
// its face v[k][2] and tet[k-1] across v[k][3]; sheets_agree[k] as in the 2-3
// move. new_tet[i] holds the end v[k][1-i] at its vertex w[i][3]; its face
// w[i][j] takes the place of old face v[j][i], its vertices w[i][(j+1) mod 3]
// and w[i][(j+2) mod 3] are old v[j][2] and v[j][3].
struct ThreeToTwoFrame {
    Tetrahedron *tet[3];
    VertexIndex v[3][4];
    Boolean sheets_agree[3];
    Tetrahedron *new_tet[2];
};

// The steps of the 3-2 move, in the order the move takes them.
ThreeToTwoFrame label_three_to_two(EdgeClass *edge);
Boolean three_to_two_is_refused(const ThreeToTwoFrame &frame);
void glue_outer_faces_three_to_two(const ThreeToTwoFrame &frame);
void glue_inner_face_three_to_two(const ThreeToTwoFrame &frame);
void set_cusps_three_to_two(const ThreeToTwoFrame &frame);
void carry_curves_three_to_two(const ThreeToTwoFrame &frame);
void release_removed_class(EdgeClass *edge, EdgeClass **where_to_resume);
void take_edge_classes_three_to_two(const ThreeToTwoFrame &frame);
void carry_solver_data_three_to_two(const ThreeToTwoFrame &frame);
void carry_shapes_three_to_two(const ThreeToTwoFrame &frame);
void carry_cross_sections_three_to_two(const ThreeToTwoFrame &frame);
void carry_positions_three_to_two(const ThreeToTwoFrame &frame);

// The cancellation's frame. tet[0] and tet[1] are the pillow round the removed
// edge, whose ends are v[k][0] and v[k][1] in tet[k]; they meet across tet[0]'s
// faces v[0][2] and v[0][3], and v[1][k] is the image of v[0][k] there.
// orientation[k] is tet[k]'s orientation relative to tet[0]: right_handed or left_handed.
// outer_edge[k] is the class of tet[k]'s edge opposite the removed one;
// outer_edge[1] is absorbed into outer_edge[0]. delta[c][j][h] counts the
// strands of curve c on sheet h that move at end j of the absorbed edge.
struct CancellationFrame {
    EdgeClass *edge;
    Tetrahedron *tet[2];
    VertexIndex v[2][4];
    Orientation orientation[2];
    EdgeClass *outer_edge[2];
    int delta[2][2][2];
};

// The steps of the cancellation, in the order it takes them.
CancellationFrame label_cancellation(EdgeClass *edge);
Boolean pillow_faces_match(const CancellationFrame &frame);
FuncResult cancel_at_finite_vertex(const CancellationFrame &frame, EdgeClass **where_to_resume,
                                   int *num_tetrahedra_ptr);
Boolean pair_is_whole_triangulation(const CancellationFrame &frame);
Boolean pair_has_face_glued_to_itself(const CancellationFrame &frame);
void find_strands_to_move(CancellationFrame *frame);
void absorb_outer_edge(const CancellationFrame &frame, int num_tetrahedra);
void merge_outer_edges(const CancellationFrame &frame);
void lower_valences_of_pair(const CancellationFrame &frame);
void release_cancelled_classes(const CancellationFrame &frame, EdgeClass **where_to_resume);
void represent_classes_beyond_pair(const CancellationFrame &frame);
void glue_across_pair(const CancellationFrame &frame);

// The 1-4 move's frame. tet is coned from a new finite vertex: new_tet[i] is
// tet with its vertex i replaced by the new vertex and keeps tet's labels, so
// the sheets correspond directly; new_class[i] joins the new vertex to tet's
// vertex i. The new records are filled in by the steps that create them.
struct OneToFourFrame {
    Tetrahedron *tet;
    Tetrahedron *new_tet[4];
    Cusp *new_cusp;
    EdgeClass *new_class[4];
};

// The steps of the 1-4 move, in the order the move takes them.
void glue_outer_faces_one_to_four(const OneToFourFrame &frame);
void glue_inner_faces_one_to_four(const OneToFourFrame &frame);
void create_cusp_one_to_four(OneToFourFrame *frame, int new_cusp_index);
void set_cusps_one_to_four(const OneToFourFrame &frame);
void carry_curves_one_to_four(const OneToFourFrame &frame);
void create_edge_classes_one_to_four(OneToFourFrame *frame);
void take_edge_classes_one_to_four(const OneToFourFrame &frame);
void raise_valences_one_to_four(const OneToFourFrame &frame);
void represent_old_classes_one_to_four(const OneToFourFrame &frame);
void carry_canonize_info_one_to_four(const OneToFourFrame &frame);

}  // namespace

// ---------------------------------------------------------------------------
// The 2-3 and 3-2 moves
// ---------------------------------------------------------------------------

void set_inverse_neighbor_and_gluing(Tetrahedron *tet, FaceIndex f)
{
    Tetrahedron *nbr = tet->neighbor[f];
    Permutation g = tet->gluing[f];
    FaceIndex nbr_face = evaluate_permutation(g, f);
    nbr->neighbor[nbr_face] = tet;
    nbr->gluing[nbr_face] = inverse_permutation[g];
}

Boolean face_glued_to_itself(Tetrahedron *tet, FaceIndex f)
{
    return tet->neighbor[f] == tet && evaluate_permutation(tet->gluing[f], f) == f ? TRUE : FALSE;
}

FuncResult two_to_three(Tetrahedron *tet0, FaceIndex f, int *num_tetrahedra_ptr, Boolean keep_shapes)
{
    TwoToThreeFrame frame = label_two_to_three(tet0, f);
    if (two_to_three_is_refused(frame))
        return result_failed;

    allocate_tetrahedra(frame.new_tet, 3);
    glue_inner_faces_two_to_three(frame);
    glue_outer_faces_two_to_three(frame);
    set_cusps_two_to_three(frame);
    carry_curves_two_to_three(frame);
    create_edge_class_two_to_three(&frame);
    take_edge_classes_two_to_three(frame);
    adjust_valences_two_to_three(frame);
    for (Tetrahedron *new_tet : frame.new_tet)
        represent_edge_classes_at(new_tet);
    if (keep_shapes && kernel_forms->moves_carry_solver_data)
        carry_solver_data_two_to_three(frame);
    // The attachments of tet[0]; each step does nothing where there are none.
    carry_shapes_two_to_three(frame);
    carry_canonize_info_two_to_three(frame);
    carry_cross_sections_two_to_three(frame);
    carry_positions_two_to_three(frame);

    replace_tetrahedra(frame.new_tet, 3, frame.tet, 2);
    (*num_tetrahedra_ptr)++;
    return result_ok;
}

FuncResult three_to_two(EdgeClass *edge, EdgeClass **where_to_resume, int *num_tetrahedra_ptr,
                        Boolean keep_shapes)
{
    if (edge->order != 3)
        uFatalError("1three_to_two", "simplify_triangulation");
    if (edge->is_singular)
        return result_failed;
    ThreeToTwoFrame frame = label_three_to_two(edge);
    if (three_to_two_is_refused(frame))
        return result_failed;
    if (frame.tet[0]->canonize_info != nullptr)
        uFatalError("three_to_two", "simplify_triangulation");

    allocate_tetrahedra(frame.new_tet, 2);
    glue_outer_faces_three_to_two(frame);
    glue_inner_face_three_to_two(frame);
    set_cusps_three_to_two(frame);
    carry_curves_three_to_two(frame);
    release_removed_class(edge, where_to_resume);
    take_edge_classes_three_to_two(frame);
    if (keep_shapes && kernel_forms->moves_carry_solver_data)
        carry_solver_data_three_to_two(frame);
    // The attachments of tet[0]; each step does nothing where there are none.
    carry_shapes_three_to_two(frame);
    carry_cross_sections_three_to_two(frame);
    carry_positions_three_to_two(frame);

    replace_tetrahedra(frame.new_tet, 2, frame.tet, 3);
    (*num_tetrahedra_ptr)--;
    return result_ok;
}

// ---------------------------------------------------------------------------
// Cancellation and edges of order one
// ---------------------------------------------------------------------------

FuncResult cancel_tetrahedra(EdgeClass *edge, EdgeClass **where_to_resume, int *num_tetrahedra_ptr)
{
    if (edge->order != 2)
        uFatalError("cancel_tetrahedra", "simplify_triangulation");
    if (edge->is_singular)
        return result_failed;
    CancellationFrame frame = label_cancellation(edge);
    if (frame.tet[1] == frame.tet[0])
        return result_failed;
    if (!pillow_faces_match(frame))
        uFatalError("1cancel_tetrahedra", "simplify_triangulation");
    if (frame.outer_edge[0]->is_singular && frame.outer_edge[1]->is_singular)
        return result_failed;
    if (frame.outer_edge[0] == frame.outer_edge[1])
        return cancel_at_finite_vertex(frame, where_to_resume, num_tetrahedra_ptr);
    if (pair_is_whole_triangulation(frame) || pair_has_face_glued_to_itself(frame))
        return result_failed;

    find_strands_to_move(&frame);
    absorb_outer_edge(frame, *num_tetrahedra_ptr);
    merge_outer_edges(frame);
    lower_valences_of_pair(frame);
    release_cancelled_classes(frame, where_to_resume);
    represent_classes_beyond_pair(frame);
    glue_across_pair(frame);
    release_tetrahedra(frame.tet, 2);
    *num_tetrahedra_ptr -= 2;
    return result_ok;
}

FuncResult remove_edge_of_order_one(EdgeClass *edge, EdgeClass **where_to_resume, int *num_tetrahedra_ptr)
{
    if (edge->is_singular)
        return result_failed;

    Tetrahedron *tet = edge->incident_tet;
    FaceIndex left = one_face_at_edge[edge->incident_edge_index];
    FaceIndex right = other_face_at_edge[edge->incident_edge_index];

    if (tet->shape[complete] != nullptr)
        uFatalError("remove_edge_of_order_one", "simplify_triangulation");

    FaceIndex bottom;
    if (this_way_works(tet, left, right, remaining_face[left][right]))
        bottom = remaining_face[left][right];
    else if (this_way_works(tet, left, right, remaining_face[right][left]))
        bottom = remaining_face[right][left];
    else
        return result_failed;

    if (two_to_three(tet, bottom, num_tetrahedra_ptr, FALSE) == result_failed || edge->order != 2 ||
        cancel_tetrahedra(edge, where_to_resume, num_tetrahedra_ptr) == result_failed)
        uFatalError("1remove_edge_of_order_one", "simplify_triangulation");
    return result_ok;
}

Boolean this_way_works(Tetrahedron *tet, FaceIndex left_face, FaceIndex right_face, FaceIndex bottom_face)
{
    if (tet->neighbor[bottom_face] == tet)
        return FALSE;
    Permutation g = tet->gluing[bottom_face];
    Tetrahedron *tet1 = tet->neighbor[bottom_face];
    FaceIndex left1 = evaluate_permutation(g, left_face);
    FaceIndex right1 = evaluate_permutation(g, right_face);
    FaceIndex bottom1 = evaluate_permutation(g, bottom_face);
    EdgeClass *a = tet1->edge_class[edge_between_vertices[bottom1][left1]];
    EdgeClass *b = tet1->edge_class[edge_between_vertices[bottom1][right1]];
    if (a->is_singular && b->is_singular)
        return FALSE;
    return a != b ? TRUE : FALSE;
}

FuncResult cancel_tetrahedra_with_finite_vertex(Tetrahedron *tet, VertexIndex finite_vertex, EdgeClass *edge,
                                                EdgeClass **where_to_resume, int *num_tetrahedra_ptr)
{
    FaceIndex nbr_face = finite_vertex == 0 ? 1 : 0;
    Tetrahedron *nbr = tet->neighbor[nbr_face];
    Permutation gl = tet->gluing[nbr_face];

    if (!tet->cusp[finite_vertex]->is_finite)
        uFatalError("cancel_tetrahedra_with_finite_vertex", "simplify_triangulation");
    for (int f = 0; f < 4; f++)
        if (f != finite_vertex && (tet->neighbor[f] != nbr || tet->gluing[f] != gl))
            uFatalError("cancel_tetrahedra_with_finite_vertex", "simplify_triangulation");
    if (tet->neighbor[finite_vertex] == nbr)
        uFatalError("cancel_tetrahedra_with_finite_vertex", "simplify_triangulation");

    Tetrahedron *tet_outer = tet->neighbor[finite_vertex];
    Permutation tet_gluing = tet->gluing[finite_vertex];
    FaceIndex tet_outer_f = evaluate_permutation(tet_gluing, finite_vertex);
    VertexIndex nbr_finite = evaluate_permutation(gl, finite_vertex);
    Tetrahedron *nbr_outer = nbr->neighbor[nbr_finite];
    Permutation nbr_gluing = nbr->gluing[nbr_finite];
    FaceIndex nbr_outer_f = evaluate_permutation(nbr_gluing, nbr_finite);

    // The regluing below assumes the faces beyond lie outside the pair;
    // otherwise a neighbour would be left pointing at a released tetrahedron.
    if (tet_outer == tet || tet_outer == nbr || nbr_outer == tet || nbr_outer == nbr)
        uFatalError("cancel_tetrahedra_with_finite_vertex", "simplify_triangulation");

    Cusp *dead_cusp = tet->cusp[finite_vertex];
    remove_cusp(dead_cusp);
    free_cusp(dead_cusp);

    *where_to_resume = edge->prev;
    for (int x = 0; x < 4; x++) {
        if (x == finite_vertex)
            continue;
        EdgeClass *dead = tet->edge_class[edge_between_vertices[x][finite_vertex]];
        if (dead == *where_to_resume)
            *where_to_resume = dead->prev;
        remove_edge_class(dead);
        my_free(dead);
    }

    for (int f = 0; f < 4; f++) {
        if (f == finite_vertex)
            continue;
        EdgeIndex ed = edge_between_faces[tet_outer_f][evaluate_permutation(tet_gluing, f)];
        EdgeClass *edge_class = tet_outer->edge_class[ed];
        edge_class->incident_tet = tet_outer;
        edge_class->incident_edge_index = ed;
        edge_class->order -= 2;
    }

    Permutation tet_outer_old = tet_outer->gluing[tet_outer_f];
    Permutation nbr_outer_old = nbr_outer->gluing[nbr_outer_f];
    tet_outer->neighbor[tet_outer_f] = nbr_outer;
    tet_outer->gluing[tet_outer_f] = compose_permutations(nbr_gluing, compose_permutations(gl, tet_outer_old));
    nbr_outer->neighbor[nbr_outer_f] = tet_outer;
    nbr_outer->gluing[nbr_outer_f] =
        compose_permutations(tet_gluing, compose_permutations(inverse_permutation[gl], nbr_outer_old));

    if (nbr_outer->gluing[nbr_outer_f] != inverse_permutation[tet_outer->gluing[tet_outer_f]] ||
        evaluate_permutation(tet_outer->gluing[tet_outer_f], tet_outer_f) != nbr_outer_f)
        uFatalError("cancel_tetrahedra_with_finite_vertex", "simplify_triangulation");

    Tetrahedron *const pair[2] = {tet, nbr};
    release_tetrahedra(pair, 2);
    *num_tetrahedra_ptr -= 2;
    return result_ok;
}

void glue_across_pair_at(Tetrahedron *const pair[2], const VertexIndex v[2][4], int i)
{
    Tetrahedron *nbr[2];
    VertexIndex u[2][4];
    for (int k = 0; k < 2; k++) {
        nbr[k] = pair[k]->neighbor[v[k][i]];
        Permutation gl = pair[k]->gluing[v[k][i]];
        for (int m = 0; m < 4; m++)
            u[k][m] = evaluate_permutation(gl, v[k][m]);
    }
    for (int k = 0; k < 2; k++) {
        int image[4];
        for (int m = 0; m < 4; m++)
            image[u[k][m]] = u[1 - k][m];
        nbr[k]->neighbor[u[k][i]] = nbr[1 - k];
        nbr[k]->gluing[u[k][i]] = permutation_from_images(image);
    }
}

// ---------------------------------------------------------------------------
// Order-four moves and the 1-4 move
// ---------------------------------------------------------------------------

Boolean four_tetrahedra_are_distinct(PositionedTet ptet)
{
    Tetrahedron *seen[4];
    for (int i = 0; i < 4; i++) {
        seen[i] = ptet.tet;
        veer_left(&ptet);
    }
    for (int i = 0; i < 4; i++)
        for (int j = i + 1; j < 4; j++)
            if (seen[i] == seen[j])
                return FALSE;
    return TRUE;
}

FuncResult create_new_order_four(EdgeClass *edge, EdgeClass **where_to_resume, int *num_tetrahedra_ptr)
{
    if (edge->order != 4 || edge->is_singular)
        return result_failed;

    PositionedTet p0 = order_four_start(edge);
    if (!four_tetrahedra_are_distinct(p0))
        return result_failed;

    PositionedTet p = p0;
    int steps = 0;
    do {
        if (++steps > edge_walk_bound(*num_tetrahedra_ptr))
            uFatalError("create_new_order_four", "simplify_triangulation");
        if (p.tet->edge_class[edge_between_faces[p.near_face][p.right_face]]->order <= 5 ||
            p.tet->edge_class[edge_between_faces[p.near_face][p.bottom_face]]->order <= 5) {
            Boolean had_shapes = p.tet->shape[complete] != nullptr ? TRUE : FALSE;
            if (two_to_three(p.tet, p.near_face, num_tetrahedra_ptr, FALSE) == result_ok) {
                if (three_to_two(edge, where_to_resume, num_tetrahedra_ptr, FALSE) == result_ok)
                    return result_ok;
                uFatalError("create_new_order_four", "simplify_triangulation");
            }
            if (!had_shapes)
                uFatalError("create_new_order_four", "simplify_triangulation");
        }
        veer_left(&p);
    } while (!same_positioned_tet(&p, &p0));
    return result_failed;
}

FuncResult edges_of_order_four(EdgeClass *edge, EdgeClass **where_to_resume, int *num_tetrahedra_ptr)
{
    if (edge->is_singular)
        return result_failed;

    PositionedTet p0 = order_four_start(edge);
    PositionedTet p = p0;
    int steps = 0;
    do {
        if (++steps > edge_walk_bound(*num_tetrahedra_ptr))
            uFatalError("edges_of_order_four", "simplify_triangulation");
        EdgeClass *right_class = p.tet->edge_class[edge_between_faces[p.near_face][p.right_face]];
        if (right_class->order == 4 && !right_class->is_singular &&
            try_adjacent_fours(p.tet, p.near_face, p.bottom_face, where_to_resume, num_tetrahedra_ptr) == result_ok)
            return result_ok;
        EdgeClass *bottom_class = p.tet->edge_class[edge_between_faces[p.near_face][p.bottom_face]];
        if (bottom_class->order == 4 && !bottom_class->is_singular &&
            try_adjacent_fours(p.tet, p.near_face, p.right_face, where_to_resume, num_tetrahedra_ptr) == result_ok)
            return result_ok;
        veer_left(&p);
    } while (!same_positioned_tet(&p, &p0));
    return result_failed;
}

FuncResult try_adjacent_fours(Tetrahedron *tet0, FaceIndex f0, FaceIndex f1, EdgeClass **where_to_resume,
                              int *num_tetrahedra_ptr)
{
    FaceIndex f2 = remaining_face[f0][f1];
    FaceIndex f3 = remaining_face[f1][f0];
    Permutation g = tet0->gluing[f0];
    FaceIndex g2 = evaluate_permutation(g, f2);
    FaceIndex g3 = evaluate_permutation(g, f3);

    Tetrahedron *t[6];
    t[0] = tet0;
    t[1] = tet0->neighbor[f0];
    t[2] = tet0->neighbor[f2];
    t[3] = tet0->neighbor[f3];
    t[4] = t[1]->neighbor[g2];
    t[5] = t[1]->neighbor[g3];
    for (int i = 0; i < 6; i++)
        for (int j = i + 1; j < 6; j++)
            if (t[i] == t[j])
                return result_failed;

    EdgeClass *class0 = tet0->edge_class[edge_between_faces[f0][f2]];
    EdgeClass *class1 = tet0->edge_class[edge_between_faces[f0][f3]];
    if (class0->is_singular || class1->is_singular)
        uFatalError("try_adjacent_fours", "simplify_triangulation");

    Boolean had_shapes = tet0->shape[complete] != nullptr ? TRUE : FALSE;
    if (two_to_three(tet0, f0, num_tetrahedra_ptr, FALSE) == result_failed) {
        if (had_shapes)
            return result_failed;
        uFatalError("try_adjacent_fours", "simplify_triangulation");
    }

    if (three_to_two(class0, where_to_resume, num_tetrahedra_ptr, FALSE) == result_failed ||
        three_to_two(class1, where_to_resume, num_tetrahedra_ptr, FALSE) == result_failed)
        uFatalError("try_adjacent_fours", "simplify_triangulation");
    return result_ok;
}

void one_to_four(Tetrahedron *tet, int *num_tetrahedra_ptr, int new_cusp_index)
{
    if (tet->shape[complete] != nullptr || tet->cross_section != nullptr || tet->cusp_nbhd_position != nullptr)
        uFatalError("one_to_four", "simplify_triangulation");

    OneToFourFrame frame{};
    frame.tet = tet;
    allocate_tetrahedra(frame.new_tet, 4);
    glue_outer_faces_one_to_four(frame);
    glue_inner_faces_one_to_four(frame);
    create_cusp_one_to_four(&frame, new_cusp_index);
    set_cusps_one_to_four(frame);
    carry_curves_one_to_four(frame);
    create_edge_classes_one_to_four(&frame);
    take_edge_classes_one_to_four(frame);
    raise_valences_one_to_four(frame);
    represent_old_classes_one_to_four(frame);
    carry_canonize_info_one_to_four(frame);
    replace_tetrahedra(frame.new_tet, 4, &frame.tet, 1);
    *num_tetrahedra_ptr += 3;
}

// ---------------------------------------------------------------------------
// Simplification and random retriangulation
// ---------------------------------------------------------------------------

void randomize_triangulation(Triangulation *manifold)
{
    remove_structures_unless_positioned(manifold);

    // Taken once before the loop: the count changes as moves succeed.
    const int count = 4 * manifold->num_tetrahedra;
    for (int attempt = 0; attempt < count; attempt++) {
        int index = std::rand() % manifold->num_tetrahedra;
        Tetrahedron *tet = get_tet(manifold, index);
        FaceIndex face = static_cast<FaceIndex>(std::rand() % 4);
        if (two_to_three(tet, face, &manifold->num_tetrahedra, FALSE) == result_ok)
            check_for_cancellation(manifold);
    }

    basic_simplification(manifold);
}

void check_for_cancellation(Triangulation *manifold)
{
    passes_over_low_orders(manifold, 2);
}

Boolean easy_simplification(Triangulation *manifold)
{
    return passes_over_low_orders(manifold, 4);
}

void basic_simplification(Triangulation *manifold)
{
    if (kernel_forms->simplification_clears_structures)
        remove_structures_unless_positioned(manifold);

    easy_simplification(manifold);

    // Random 4-4 moves until six passes in a row bring nothing that an easy
    // simplification can use.
    for (int iter = 0; iter < 6; iter++) {
        EdgeClass *where_to_resume;
        // A hand-written walk, as in passes_over_low_orders.
        for (EdgeClass *edge = manifold->edge_list_begin.next; edge != &manifold->edge_list_end; edge = edge->next) {
            if ((std::rand() & 3) == 0)
                continue;
            if (create_new_order_four(edge, &where_to_resume, &manifold->num_tetrahedra) != result_ok)
                continue;
            if (easy_simplification(manifold)) {
                iter = -1;
                break;
            }
            edge = where_to_resume;
        }
    }

    // The moves may have looped a carried curve round a vertex of the cusp
    // triangulation; a triangulation without curves (every program's) is
    // left alone.
    tidy_carried_peripheral_curves(manifold);

    if (kernel_forms->simplification_clears_structures)
        compute_CS_fudge_from_value(manifold);
}

Tetrahedron *get_tet(Triangulation *manifold, int desired_index)
{
    int count = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        if (count++ == desired_index)
            return tet;
    uFatalError("get_tet", "simplify_triangulation");
}

// ---------------------------------------------------------------------------
// The steps of the 2-3 move
// ---------------------------------------------------------------------------

namespace {

TwoToThreeFrame label_two_to_three(Tetrahedron *tet0, FaceIndex f)
{
    TwoToThreeFrame frame{};
    auto &v = frame.v;
    frame.tet[0] = tet0;
    v[0][3] = f;
    v[0][0] = f == 0 ? 1 : 0;
    v[0][1] = remaining_face[f][v[0][0]];
    v[0][2] = remaining_face[v[0][0]][f];
    frame.tet[1] = tet0->neighbor[f];
    Permutation shared_gluing = tet0->gluing[f];
    for (int k = 0; k < 4; k++)
        v[1][k] = evaluate_permutation(shared_gluing, v[0][k]);
    frame.sheets_agree[0] = TRUE;
    frame.sheets_agree[1] = sheets_agree_across(TRUE, shared_gluing);
    return frame;
}

// Refused, in this order: the shared face glued to tet[0] itself; shapes whose
// angles at the edge pair sum to zero; an outer face glued to itself.
Boolean two_to_three_is_refused(const TwoToThreeFrame &frame)
{
    const auto &tet = frame.tet;
    const auto &v = frame.v;
    if (tet[1] == tet[0])
        return TRUE;
    if (tet[0]->shape[complete] != nullptr &&
        angles_sum_to_zero(tet[0], edge_between_vertices[v[0][0]][v[0][1]], tet[1],
                           edge_between_vertices[v[1][0]][v[1][1]]))
        return TRUE;
    for (int j = 0; j < 2; j++)
        for (int i = 0; i < 3; i++)
            if (face_glued_to_itself(tet[j], v[j][i]))
                return TRUE;
    return FALSE;
}

// Face 2 of each new tetrahedron meets face 3 of the next.
void glue_inner_faces_two_to_three(const TwoToThreeFrame &frame)
{
    const auto &new_tet = frame.new_tet;
    for (int i = 0; i < 3; i++) {
        new_tet[i]->neighbor[2] = new_tet[(i + 1) % 3];
        new_tet[i]->neighbor[3] = new_tet[(i + 2) % 3];
        new_tet[i]->gluing[2] = swap_2_3;
        new_tet[i]->gluing[3] = swap_2_3;
    }
}

// Face j of new_tet[i] takes the place of face v[j][i] of tet[j].
void glue_outer_faces_two_to_three(const TwoToThreeFrame &frame)
{
    const auto &v = frame.v;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 2; j++) {
            VertexIndex old_vertex[4];
            old_vertex[j] = v[j][i];
            old_vertex[1 - j] = v[j][3];
            old_vertex[2] = v[j][(i + 1) % 3];
            old_vertex[3] = v[j][(i + 2) % 3];
            take_outer_face(frame.new_tet[i], j, frame.tet[j], old_vertex);
        }
}

void set_cusps_two_to_three(const TwoToThreeFrame &frame)
{
    const auto &tet = frame.tet;
    const auto &v = frame.v;
    for (int i = 0; i < 3; i++) {
        frame.new_tet[i]->cusp[0] = tet[1]->cusp[v[1][3]];
        frame.new_tet[i]->cusp[1] = tet[0]->cusp[v[0][3]];
        frame.new_tet[i]->cusp[2] = tet[0]->cusp[v[0][(i + 1) % 3]];
        frame.new_tet[i]->cusp[3] = tet[0]->cusp[v[0][(i + 2) % 3]];
    }
}

// The outer sides at the two apexes (new vertices 0 and 1) are the old counts
// there.
void carry_apex_outer_sides(const TwoToThreeFrame &frame, int c, int h)
{
    const auto &tet = frame.tet;
    const auto &v = frame.v;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 2; j++) {
            int s = carried_sheet(h, frame.sheets_agree[1 - j]);
            frame.new_tet[i]->curve[c][h][j][1 - j] = tet[1 - j]->curve[c][s][v[1 - j][3]][v[1 - j][i]];
        }
}

// The inner sides at the apexes carry the flow between the outer counts of
// neighbouring new tetrahedra; needs the outer sides first.
void flow_across_apex_inner_sides(const TwoToThreeFrame &frame, int c, int h)
{
    const auto &new_tet = frame.new_tet;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 2; j++)
            for (int k = 2; k < 4; k++) {
                int x = new_tet[i]->curve[c][h][j][1 - j];
                int y = new_tet[(i + k - 1) % 3]->curve[c][h][j][1 - j];
                new_tet[i]->curve[c][h][j][k] = flow(x, y);
            }
}

// The triangles at new vertices 2 and 3 take their two outer sides from the
// old tetrahedra; the inner side closes the triangle to zero.
void carry_side_vertex_triangles(const TwoToThreeFrame &frame, int c, int h)
{
    const auto &tet = frame.tet;
    const auto &v = frame.v;
    for (int i = 0; i < 3; i++)
        for (int j = 2; j < 4; j++) {
            int *count = frame.new_tet[i]->curve[c][h][j];
            for (int k = 0; k < 2; k++) {
                int s = carried_sheet(h, frame.sheets_agree[k]);
                count[k] = tet[k]->curve[c][s][v[k][(i + j - 1) % 3]][v[k][i]];
            }
            count[5 - j] = -(count[0] + count[1]);
        }
}

void carry_curves_two_to_three(const TwoToThreeFrame &frame)
{
    for (int c = M; c <= L; c++)
        for (int h = 0; h < 2; h++) {
            carry_apex_outer_sides(frame, c, h);
            flow_across_apex_inner_sides(frame, c, h);
            carry_side_vertex_triangles(frame, c, h);
        }
}

// The class of the new edge {0,1}, non-singular of order 3, linked before
// tet[0]'s edge 0 class.
void create_edge_class_two_to_three(TwoToThreeFrame *frame)
{
    EdgeClass *new_class = new_edge_class();
    new_class->singular_order = 1.0;
    new_class->singular_index = -1;
    new_class->order = 3;
    new_class->incident_tet = frame->new_tet[0];
    new_class->incident_edge_index = edge_between_vertices[0][1];
    insert_edge_class_before(new_class, frame->tet[0]->edge_class[0]);
    frame->new_class = new_class;
}

// Edge 5 of every new tetrahedron is the new class; the others take their
// classes and, by the sheet rule, their orientations from the old edges at
// the same vertices.
void take_edge_classes_two_to_three(const TwoToThreeFrame &frame)
{
    const auto &tet = frame.tet;
    const auto &v = frame.v;
    for (int i = 0; i < 3; i++) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        // new edge, old tetrahedron, old edge
        const struct {
            EdgeIndex new_edge;
            int j;
            EdgeIndex old_edge;
        } sources[5] = {
            {4, 1, edge_between_vertices[v[1][3]][v[1][i1]]},
            {3, 1, edge_between_vertices[v[1][3]][v[1][i2]]},
            {2, 0, edge_between_vertices[v[0][3]][v[0][i1]]},
            {1, 0, edge_between_vertices[v[0][3]][v[0][i2]]},
            {0, 0, edge_between_vertices[v[0][i1]][v[0][i2]]},
        };
        Tetrahedron *new_tet = frame.new_tet[i];
        new_tet->edge_class[5] = frame.new_class;
        new_tet->edge_orientation[5] = right_handed;
        for (const auto &source : sources) {
            new_tet->edge_class[source.new_edge] = tet[source.j]->edge_class[source.old_edge];
            new_tet->edge_orientation[source.new_edge] =
                carried_orientation(tet[source.j]->edge_orientation[source.old_edge], frame.sheets_agree[source.j]);
        }
    }
}

// Each apex edge gains one, each edge of the shared face loses one.
void adjust_valences_two_to_three(const TwoToThreeFrame &frame)
{
    for (Tetrahedron *new_tet : frame.new_tet) {
        new_tet->edge_class[4]->order++;
        new_tet->edge_class[2]->order++;
        new_tet->edge_class[0]->order--;
    }
}

// The new class's inner product from the Gram data of the old pair, in the
// order the sum is written; then the angles of the new tetrahedra.
void carry_solver_data_two_to_three(const TwoToThreeFrame &frame)
{
    const auto &v = frame.v;
    double(*G)[4] = frame.tet[0]->Gram_matrix;
    double(*Q)[4] = frame.tet[1]->inverse_Gram_matrix;
    double t0 = frame.tet[0]->orientation_parameter[ultimate];
    double t1 = frame.tet[1]->orientation_parameter[ultimate];
    double product = (-G[v[0][0]][v[0][3]]) * Q[v[1][0]][v[1][3]];
    product -= G[v[0][1]][v[0][3]] * Q[v[1][1]][v[1][3]];
    product -= G[v[0][2]][v[0][3]] * Q[v[1][2]][v[1][3]];
    product += t0 * t1;
    frame.new_class->inner_product[ultimate] = product;
    frame.new_class->inner_product[ultimate] /= Q[v[1][3]][v[1][3]];
    for (Tetrahedron *new_tet : frame.new_tet)
        update_tet_angles(new_tet);
}

// When tet[0] has shapes: the shape at new edge {2,3} is the sum of the old
// ones there, and the rest follow from it.
void carry_shapes_two_to_three(const TwoToThreeFrame &frame)
{
    if (!give_shapes(frame.tet[0], frame.new_tet, 3))
        return;
    const auto &tet = frame.tet;
    const auto &v = frame.v;
    for (int i = 0; i < 3; i++) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        add_edge_angles(tet[0], edge_between_vertices[v[0][i1]][v[0][i2]], tet[1],
                        edge_between_vertices[v[1][i1]][v[1][i2]], frame.new_tet[i], 0);
    }
    for (Tetrahedron *new_tet : frame.new_tet)
        compute_remaining_angles(new_tet, 0);
}

// When tet[0] has a canonization record: the new tetrahedra form a coned
// cell, whose outer faces keep the old faces' status and whose inner faces
// lie inside the cell.
void carry_canonize_info_two_to_three(const TwoToThreeFrame &frame)
{
    if (frame.tet[0]->canonize_info == nullptr)
        return;
    for (int i = 0; i < 3; i++) {
        CanonizeInfo *info = new_coned_cell_info();
        for (int j = 0; j < 2; j++)
            info->face_status[j] = frame.tet[j]->canonize_info->face_status[frame.v[j][i]];
        frame.new_tet[i]->canonize_info = info;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The steps of the 3-2 move
// ---------------------------------------------------------------------------

namespace {

ThreeToTwoFrame label_three_to_two(EdgeClass *edge)
{
    ThreeToTwoFrame frame{};
    auto &tet = frame.tet;
    auto &v = frame.v;
    tet[0] = edge->incident_tet;
    label_from_edge(edge->incident_edge_index, v[0]);
    frame.sheets_agree[0] = TRUE;
    for (int k = 0; k < 2; k++) {
        Permutation g = tet[k]->gluing[v[k][2]];
        tet[k + 1] = tet[k]->neighbor[v[k][2]];
        v[k + 1][0] = evaluate_permutation(g, v[k][0]);
        v[k + 1][1] = evaluate_permutation(g, v[k][1]);
        v[k + 1][2] = evaluate_permutation(g, v[k][3]);
        v[k + 1][3] = evaluate_permutation(g, v[k][2]);
        frame.sheets_agree[k + 1] = sheets_agree_across(frame.sheets_agree[k], g);
    }
    return frame;
}

// Refused when the three tetrahedra are not distinct or an outer face is glued
// to itself.
Boolean three_to_two_is_refused(const ThreeToTwoFrame &frame)
{
    const auto &tet = frame.tet;
    if (tet[0] == tet[1] || tet[1] == tet[2] || tet[2] == tet[0])
        return TRUE;
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 2; i++)
            if (face_glued_to_itself(tet[j], frame.v[j][i]))
                return TRUE;
    return FALSE;
}

// Face w[i][j] of new_tet[i] takes the place of face v[j][i] of tet[j].
void glue_outer_faces_three_to_two(const ThreeToTwoFrame &frame)
{
    const auto &v = frame.v;
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 3; j++) {
            VertexIndex old_vertex[4];
            old_vertex[w[i][j]] = v[j][i];
            old_vertex[w[i][(j + 1) % 3]] = v[j][2];
            old_vertex[w[i][(j + 2) % 3]] = v[j][3];
            old_vertex[w[i][3]] = v[j][1 - i];
            take_outer_face(frame.new_tet[i], w[i][j], frame.tet[j], old_vertex);
        }
}

// Face 2 of new_tet[0] meets face 3 of new_tet[1].
void glue_inner_face_three_to_two(const ThreeToTwoFrame &frame)
{
    for (int i = 0; i < 2; i++) {
        frame.new_tet[i]->neighbor[w[i][3]] = frame.new_tet[1 - i];
        frame.new_tet[i]->gluing[w[i][3]] = swap_2_3;
    }
}

void set_cusps_three_to_two(const ThreeToTwoFrame &frame)
{
    const auto &tet = frame.tet;
    const auto &v = frame.v;
    for (int i = 0; i < 2; i++) {
        for (int j = 0; j < 3; j++)
            frame.new_tet[i]->cusp[w[i][j]] = tet[(j + 1) % 3]->cusp[v[(j + 1) % 3][3]];
        frame.new_tet[i]->cusp[w[i][3]] = tet[0]->cusp[v[0][1 - i]];
    }
}

// Curve c on sheet h of new_tet[i]: the triangles at w[i][0..2] take two sides
// from the old tetrahedra and close to zero; the triangle at w[i][3] is the
// old one at the removed edge's end.
void carry_curve_three_to_two(const ThreeToTwoFrame &frame, int c, int h, int i)
{
    const auto &tet = frame.tet;
    const auto &v = frame.v;
    int(*curve)[4] = frame.new_tet[i]->curve[c][h];
    for (int j = 0; j < 3; j++) {
        int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
        curve[w[i][j]][w[i][j1]] = tet[j1]->curve[c][carried_sheet(h, frame.sheets_agree[j1])][v[j1][3]][v[j1][i]];
        curve[w[i][j]][w[i][j2]] = tet[j2]->curve[c][carried_sheet(h, frame.sheets_agree[j2])][v[j2][2]][v[j2][i]];
        curve[w[i][j]][w[i][3]] = -(curve[w[i][j]][w[i][j1]] + curve[w[i][j]][w[i][j2]]);
    }
    for (int j = 0; j < 3; j++)
        curve[w[i][3]][w[i][j]] = tet[j]->curve[c][carried_sheet(h, frame.sheets_agree[j])][v[j][1 - i]][v[j][i]];
}

void carry_curves_three_to_two(const ThreeToTwoFrame &frame)
{
    for (int c = M; c <= L; c++)
        for (int h = 0; h < 2; h++)
            for (int i = 0; i < 2; i++)
                carry_curve_three_to_two(frame, c, h, i);
}

// where_to_resume receives the class before edge, perhaps the begin sentinel;
// edge is then unlinked and released.
void release_removed_class(EdgeClass *edge, EdgeClass **where_to_resume)
{
    *where_to_resume = edge->prev;
    remove_edge_class(edge);
    my_free(edge);
}

// The horizontal and vertical edges at w[i][j] take tet[j2]'s classes and, by
// the sheet rule, its orientations; the valences and representatives change
// in the same order, so the last assignment wins.
void take_edge_classes_three_to_two(const ThreeToTwoFrame &frame)
{
    const auto &tet = frame.tet;
    const auto &v = frame.v;
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 3; j++) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            Tetrahedron *new_tet = frame.new_tet[i];
            EdgeIndex horizontal = edge_between_vertices[w[i][j]][w[i][j1]];
            EdgeIndex vertical = edge_between_vertices[w[i][j]][w[i][3]];
            EdgeIndex old_horizontal = edge_between_vertices[v[j2][2]][v[j2][3]];
            EdgeIndex old_vertical = edge_between_vertices[v[j2][2]][v[j2][1 - i]];
            EdgeClass *horizontal_class = tet[j2]->edge_class[old_horizontal];
            EdgeClass *vertical_class = tet[j2]->edge_class[old_vertical];
            new_tet->edge_class[horizontal] = horizontal_class;
            new_tet->edge_class[vertical] = vertical_class;
            new_tet->edge_orientation[horizontal] =
                carried_orientation(tet[j2]->edge_orientation[old_horizontal], frame.sheets_agree[j2]);
            new_tet->edge_orientation[vertical] =
                carried_orientation(tet[j2]->edge_orientation[old_vertical], frame.sheets_agree[j2]);
            vertical_class->order--;
            if (i == 0)
                horizontal_class->order++;
            horizontal_class->incident_tet = new_tet;
            horizontal_class->incident_edge_index = horizontal;
            vertical_class->incident_tet = new_tet;
            vertical_class->incident_edge_index = vertical;
        }
}

// No class is created, so no inner product changes: only the angles of the
// new tetrahedra.
void carry_solver_data_three_to_two(const ThreeToTwoFrame &frame)
{
    for (Tetrahedron *new_tet : frame.new_tet)
        update_tet_angles(new_tet);
}

// When tet[0] has shapes: the three edges at w[i][3] each sum two old shapes,
// which fixes all three shape parameters.
void carry_shapes_three_to_two(const ThreeToTwoFrame &frame)
{
    if (!give_shapes(frame.tet[0], frame.new_tet, 2))
        return;
    const auto &tet = frame.tet;
    const auto &v = frame.v;
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 3; j++) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            add_edge_angles(tet[j1], edge_between_vertices[v[j1][3]][v[j1][1 - i]], tet[j2],
                            edge_between_vertices[v[j2][2]][v[j2][1 - i]], frame.new_tet[i],
                            edge_between_vertices[w[i][j]][w[i][3]]);
        }
}

}  // namespace

// ---------------------------------------------------------------------------
// The steps of the cancellation
// ---------------------------------------------------------------------------

namespace {

// Everything is read before any refusal: the reads change nothing.
CancellationFrame label_cancellation(EdgeClass *edge)
{
    CancellationFrame frame{};
    auto &tet = frame.tet;
    auto &v = frame.v;
    frame.edge = edge;
    tet[0] = edge->incident_tet;
    label_from_edge(edge->incident_edge_index, v[0]);
    std::swap(v[0][2], v[0][3]);  // the other way round from the 3-2 move
    frame.orientation[0] = right_handed;
    tet[1] = tet[0]->neighbor[v[0][2]];
    Permutation g = tet[0]->gluing[v[0][2]];
    for (int k = 0; k < 4; k++)
        v[1][k] = evaluate_permutation(g, v[0][k]);
    frame.orientation[1] = even_gluing(g) ? opposite_orientation(frame.orientation[0]) : frame.orientation[0];
    for (int k = 0; k < 2; k++)
        frame.outer_edge[k] = tet[k]->edge_class[edge_between_vertices[v[k][2]][v[k][3]]];
    return frame;
}

// An edge of order 2 lies in two faces of tet[0] that lead to one tetrahedron
// by one gluing; anything else means inconsistent gluings.
Boolean pillow_faces_match(const CancellationFrame &frame)
{
    Tetrahedron *tet0 = frame.tet[0];
    const auto &v = frame.v;
    return tet0->neighbor[v[0][2]] == tet0->neighbor[v[0][3]] && tet0->gluing[v[0][2]] == tet0->gluing[v[0][3]]
               ? TRUE
               : FALSE;
}

// The opposite edges are one class: the pillow is cancelled with the finite
// vertex at the first end v[0][i] of the removed edge where the pattern holds,
// and refused when it holds at neither end.
FuncResult cancel_at_finite_vertex(const CancellationFrame &frame, EdgeClass **where_to_resume,
                                   int *num_tetrahedra_ptr)
{
    const auto &tet = frame.tet;
    const auto &v = frame.v;
    for (int i = 0; i < 2; i++)
        if (tet[0]->cusp[v[0][i]]->is_finite && tet[0]->neighbor[v[0][1 - i]] == tet[1] &&
            tet[0]->neighbor[v[0][i]] != tet[1] && tet[0]->gluing[v[0][1 - i]] == tet[0]->gluing[v[0][2]])
            return cancel_tetrahedra_with_finite_vertex(tet[0], v[0][i], frame.edge, where_to_resume,
                                                        num_tetrahedra_ptr);
    return result_failed;
}

// The tetrahedron beyond the outer face v[k][j] of tet[k], or nullptr when
// that face is glued within the pair.
Tetrahedron *beyond_outer_face(const CancellationFrame &frame, int k, int j)
{
    Tetrahedron *nbr = frame.tet[k]->neighbor[frame.v[k][j]];
    return nbr == frame.tet[0] || nbr == frame.tet[1] ? nullptr : nbr;
}

// All four outer faces are glued within the pair.
Boolean pair_is_whole_triangulation(const CancellationFrame &frame)
{
    for (int k = 0; k < 2; k++)
        for (int j = 0; j < 2; j++)
            if (beyond_outer_face(frame, k, j) != nullptr)
                return FALSE;
    return TRUE;
}

Boolean pair_has_face_glued_to_itself(const CancellationFrame &frame)
{
    for (int k = 0; k < 2; k++)
        for (int j = 0; j < 2; j++)
            if (face_glued_to_itself(frame.tet[k], frame.v[k][j]))
                return TRUE;
    return FALSE;
}

// Strands that cross the absorbed edge's link side move over to the surviving
// one: at each end j, the sum of both tetrahedra's counts there.
void find_strands_to_move(CancellationFrame *frame)
{
    const auto &tet = frame->tet;
    const auto &v = frame->v;
    for (int c = M; c <= L; c++)
        for (int j = 0; j < 2; j++)
            for (int h = 0; h < 2; h++) {
                int h0 = frame->orientation[0] == frame->orientation[1] ? h : 1 - h;
                frame->delta[c][j][h] =
                    tet[1]->curve[c][h][v[1][2 + j]][v[1][0]] + tet[0]->curve[c][h0][v[0][2 + j]][v[0][0]];
            }
}

// Whether outer_edge[1] is oriented as outer_edge[0], from the relative
// orientation of the pair and of the removed edge in it.
Boolean outer_classes_agree(const CancellationFrame &frame)
{
    const auto &tet = frame.tet;
    const auto &v = frame.v;
    Boolean tetrahedra_agree = frame.orientation[0] == frame.orientation[1] ? TRUE : FALSE;
    Boolean edge_orientations_agree = tet[0]->edge_orientation[edge_between_faces[v[0][0]][v[0][1]]] ==
                                              tet[1]->edge_orientation[edge_between_faces[v[1][0]][v[1][1]]]
                                          ? TRUE
                                          : FALSE;
    return tetrahedra_agree == edge_orientations_agree ? TRUE : FALSE;
}

// The walk round outer_edge[1] starts in tet[1], with that edge as its left
// edge.
PositionedTet absorbed_edge_start(const CancellationFrame &frame)
{
    PositionedTet p0;
    p0.tet = frame.tet[1];
    p0.near_face = frame.v[1][1];
    p0.left_face = frame.v[1][0];
    p0.right_face = frame.v[1][3];
    p0.bottom_face = frame.v[1][2];
    p0.orientation = frame.orientation[1];
    return p0;
}

// At position p of the walk, the strands at both ends of the left edge move
// from its left face to its near face; the sheets follow p's orientation
// relative to the start's.
void move_strands_at(const CancellationFrame &frame, const PositionedTet &p, Orientation start_orientation)
{
    for (int c = M; c <= L; c++)
        for (int j = 0; j < 2; j++) {
            FaceIndex a = j == 0 ? p.bottom_face : p.right_face;
            for (int h = 0; h < 2; h++) {
                int h1 = p.orientation == start_orientation ? h : 1 - h;
                p.tet->curve[c][h][a][p.left_face] -= frame.delta[c][j][h1];
                p.tet->curve[c][h][a][p.near_face] += frame.delta[c][j][h1];
            }
        }
}

// Every occurrence of outer_edge[1] comes to name outer_edge[0], reoriented
// when the two classes disagree; the strands move on the way.
void absorb_outer_edge(const CancellationFrame &frame, int num_tetrahedra)
{
    Boolean classes_agree = outer_classes_agree(frame);
    PositionedTet p0 = absorbed_edge_start(frame);
    PositionedTet p = p0;
    int steps = 0;
    do {
        if (++steps > edge_walk_bound(num_tetrahedra))
            uFatalError("cancel_tetrahedra", "simplify_triangulation");
        move_strands_at(frame, p, p0.orientation);
        EdgeIndex left_edge = edge_between_faces[p.near_face][p.left_face];
        p.tet->edge_class[left_edge] = frame.outer_edge[0];
        if (!classes_agree)
            p.tet->edge_orientation[left_edge] = opposite_orientation(p.tet->edge_orientation[left_edge]);
        veer_left(&p);
    } while (!same_positioned_tet(&p, &p0));
}

// The surviving class takes the absorbed one's valence and, if it was
// singular, its label and cone order; nothing else.
void merge_outer_edges(const CancellationFrame &frame)
{
    EdgeClass *survivor = frame.outer_edge[0];
    EdgeClass *absorbed = frame.outer_edge[1];
    survivor->order += absorbed->order;
    if (absorbed->is_singular) {
        survivor->is_singular = TRUE;
        survivor->singular_index = absorbed->singular_index;
        survivor->singular_order = absorbed->singular_order;
    }
}

// Every class at the pair's twelve edges loses one per occurrence.
void lower_valences_of_pair(const CancellationFrame &frame)
{
    for (Tetrahedron *tet : frame.tet)
        for (int e = 0; e < 6; e++)
            tet->edge_class[e]->order--;
}

// where_to_resume receives the class before the removed edge, or before
// outer_edge[1] when that is the removed edge's predecessor; both are then
// unlinked and released, the removed edge first.
void release_cancelled_classes(const CancellationFrame &frame, EdgeClass **where_to_resume)
{
    EdgeClass *edge = frame.edge;
    EdgeClass *absorbed = frame.outer_edge[1];
    *where_to_resume = edge->prev == absorbed ? absorbed->prev : edge->prev;
    remove_edge_class(edge);
    remove_edge_class(absorbed);
    my_free(edge);
    my_free(absorbed);
}

// The tetrahedra beyond the four outer faces, in order, take the
// representatives of their classes, since the pair's may be among them.
void represent_classes_beyond_pair(const CancellationFrame &frame)
{
    for (int k = 0; k < 2; k++)
        for (int j = 0; j < 2; j++)
            if (Tetrahedron *beyond = beyond_outer_face(frame, k, j))
                represent_edge_classes_at(beyond);
}

// The second end reads what the first wrote, so outer faces of the pair glued
// to each other end up glued between the tetrahedra beyond.
void glue_across_pair(const CancellationFrame &frame)
{
    for (int i = 0; i < 2; i++)
        glue_across_pair_at(frame.tet, frame.v, i);
}

}  // namespace

// ---------------------------------------------------------------------------
// The steps of the 1-4 move
// ---------------------------------------------------------------------------

namespace {

// Face i of new_tet[i] takes the place of face i of tet. A face of tet glued
// to itself stays glued to itself, now in its new tetrahedron; without the
// second loop it would name the released one.
void glue_outer_faces_one_to_four(const OneToFourFrame &frame)
{
    constexpr VertexIndex same_labels[4] = {0, 1, 2, 3};
    for (int i = 0; i < 4; i++)
        take_outer_face(frame.new_tet[i], i, frame.tet, same_labels);
    for (int i = 0; i < 4; i++)
        if (frame.new_tet[i]->neighbor[i] == frame.tet)
            frame.new_tet[i]->neighbor[i] = frame.new_tet[i];
}

// Face j of new_tet[i] meets face i of new_tet[j], by the gluing that swaps
// i and j.
void glue_inner_faces_one_to_four(const OneToFourFrame &frame)
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            if (j == i)
                continue;
            int image[4] = {0, 1, 2, 3};
            image[i] = j;
            image[j] = i;
            frame.new_tet[i]->neighbor[j] = frame.new_tet[j];
            frame.new_tet[i]->gluing[j] = permutation_from_images(image);
        }
}

// The new finite cusp, linked before tet's vertex 0 cusp.
void create_cusp_one_to_four(OneToFourFrame *frame, int new_cusp_index)
{
    Cusp *new_cusp = my_new<Cusp>(1);
    initialize_cusp(new_cusp);
    new_cusp->is_finite = TRUE;
    new_cusp->index = new_cusp_index;
    insert_cusp_before(new_cusp, frame->tet->cusp[0]);
    frame->new_cusp = new_cusp;
}

void set_cusps_one_to_four(const OneToFourFrame &frame)
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            frame.new_tet[i]->cusp[j] = j == i ? frame.new_cusp : frame.tet->cusp[j];
}

// The count of curve c on sheet h of new_tet[i] at vertex j across face k: none
// at the new vertex, tet's outer side across face i, and elsewhere the flow
// between the outer sides of new_tet[i] and new_tet[k].
int strand_count_one_to_four(Tetrahedron *tet, int c, int h, int i, int j, int k)
{
    if (j == i)
        return 0;
    if (k == i)
        return tet->curve[c][h][j][i];
    return flow(tet->curve[c][h][j][i], tet->curve[c][h][j][k]);
}

void carry_curves_one_to_four(const OneToFourFrame &frame)
{
    for (int c = M; c <= L; c++)
        for (int h = 0; h < 2; h++)
            for (int i = 0; i < 4; i++) {
                int(*curve)[4] = frame.new_tet[i]->curve[c][h];
                for (int j = 0; j < 4; j++)
                    for (int k = 0; k < 4; k++)
                        if (k != j)
                            curve[j][k] = strand_count_one_to_four(frame.tet, c, h, i, j, k);
            }
}

// Four new classes of order 3, each represented in the first new tetrahedron
// that holds it, linked in order before tet's edge 0 class.
void create_edge_classes_one_to_four(OneToFourFrame *frame)
{
    for (int i = 0; i < 4; i++) {
        int m = i == 0 ? 1 : 0;
        EdgeClass *new_class = new_edge_class();
        new_class->order = 3;
        new_class->incident_tet = frame->new_tet[m];
        new_class->incident_edge_index = edge_between_vertices[i][m];
        frame->new_class[i] = new_class;
    }
    for (EdgeClass *new_class : frame->new_class)
        insert_edge_class_before(new_class, frame->tet->edge_class[0]);
}

// An edge at the new vertex takes the new class of its other end; every other
// edge keeps tet's class and orientation.
void take_edge_classes_one_to_four(const OneToFourFrame &frame)
{
    Tetrahedron *tet = frame.tet;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            for (int k = j + 1; k < 4; k++) {
                EdgeIndex e = edge_between_vertices[j][k];
                Tetrahedron *new_tet = frame.new_tet[i];
                if (j == i || k == i) {
                    new_tet->edge_class[e] = frame.new_class[j == i ? k : j];
                    new_tet->edge_orientation[e] = right_handed;
                } else {
                    new_tet->edge_class[e] = tet->edge_class[e];
                    new_tet->edge_orientation[e] = tet->edge_orientation[e];
                }
            }
}

// Each old edge now lies in two new tetrahedra instead of one.
void raise_valences_one_to_four(const OneToFourFrame &frame)
{
    for (int e = 0; e < 6; e++)
        frame.tet->edge_class[e]->order++;
}

// The old classes are represented in the new tetrahedra by edge, the last
// assignment winning.
void represent_old_classes_one_to_four(const OneToFourFrame &frame)
{
    for (int e = 0; e < 6; e++) {
        frame.tet->edge_class[e]->incident_tet = frame.new_tet[one_face_at_edge[e]];
        frame.tet->edge_class[e]->incident_edge_index = e;
    }
}

// When tet has a canonization record: the new tetrahedra form a coned cell,
// each outer face keeping tet's status there.
void carry_canonize_info_one_to_four(const OneToFourFrame &frame)
{
    if (frame.tet->canonize_info == nullptr)
        return;
    for (int i = 0; i < 4; i++) {
        CanonizeInfo *info = new_coned_cell_info();
        info->face_status[i] = frame.tet->canonize_info->face_status[i];
        frame.new_tet[i]->canonize_info = info;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// How the moves hand on cross sections and cusp-neighbourhood positions
// ---------------------------------------------------------------------------

namespace {

// Each new tetrahedron gets a record of the attachment field (its cross
// section or its cusp-neighbourhood positions) when the first old one has
// one; FALSE, with nothing given, when it has none. Both are computed from the
// shapes, so new tetrahedra without shapes are fatal for the move.
template <typename T>
Boolean give_attachment(T *Tetrahedron::*field, Tetrahedron *old_tet0, Tetrahedron *const new_tet[], int count,
                        const char *move)
{
    if (old_tet0->*field == nullptr)
        return FALSE;
    if (new_tet[0]->shape[complete] == nullptr)
        uFatalError(move, "simplify_triangulation");
    for (int i = 0; i < count; i++)
        new_tet[i]->*field = my_new<T>(1);
    return TRUE;
}

// One vertex triangle of a new tetrahedron on sheet h, at vertex a, from the
// old triangle at old_v on sheet s: corners f0 and f1 are copied from the old
// corners old_f0 and old_f1 and the third, f2, is placed from them; a triangle
// the old one did not use stays unused, with its corners at zero.
void carry_triangle(Tetrahedron *new_tet, int h, int a, int f0, int f1, int f2, const CuspNbhdPosition *old, int s,
                    int old_v, int old_f0, int old_f1)
{
    CuspNbhdPosition *pos = new_tet->cusp_nbhd_position;
    if (old->in_use[s][old_v]) {
        pos->x[h][a][f0] = old->x[s][old_v][old_f0];
        pos->x[h][a][f1] = old->x[s][old_v][old_f1];
        cn_find_third_corner(new_tet, static_cast<Orientation>(h), static_cast<VertexIndex>(a),
                             static_cast<FaceIndex>(f0), static_cast<FaceIndex>(f1), static_cast<FaceIndex>(f2));
        pos->in_use[h][a] = TRUE;
    } else {
        pos->x[h][a][f0] = Zero;
        pos->x[h][a][f1] = Zero;
        pos->x[h][a][f2] = Zero;
        pos->in_use[h][a] = FALSE;
    }
}

// When tet[0] has a cross section: each vertex triangle of a new tetrahedron
// is scaled from one side length of the old triangle at that vertex; then
// the tilts.
void carry_cross_sections_two_to_three(const TwoToThreeFrame &frame)
{
    if (!give_attachment(&Tetrahedron::cross_section, frame.tet[0], frame.new_tet, 3, "two_to_three"))
        return;
    const auto &tet = frame.tet;
    const auto &v = frame.v;
    const auto &new_tet = frame.new_tet;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 2; j++)
            compute_three_edge_lengths(new_tet[i], static_cast<VertexIndex>(1 - j), static_cast<FaceIndex>(j),
                                       tet[j]->cross_section->edge_length[v[j][3]][v[j][i]]);
        for (int j = 2; j < 4; j++)
            compute_three_edge_lengths(new_tet[i], static_cast<VertexIndex>(j), 0,
                                       tet[0]->cross_section->edge_length[v[0][(i + j - 1) % 3]][v[0][i]]);
    }
    for (int i = 0; i < 3; i++)
        compute_tilts_for_one_tet(new_tet[i]);
}

// When tet[0] has cusp-neighbourhood positions: each vertex triangle of a
// new tetrahedron from the old one at that vertex.
void carry_positions_two_to_three(const TwoToThreeFrame &frame)
{
    if (!give_attachment(&Tetrahedron::cusp_nbhd_position, frame.tet[0], frame.new_tet, 3, "two_to_three"))
        return;
    const auto &tet = frame.tet;
    const auto &v = frame.v;
    const auto &new_tet = frame.new_tet;
    for (int i = 0; i < 3; i++) {
        for (int h = 0; h < 2; h++) {
            for (int j = 0; j < 2; j++) {
                int a = 1 - j;
                int s = carried_sheet(h, frame.sheets_agree[j]);
                carry_triangle(new_tet[i], h, a, 2, 3, j, tet[j]->cusp_nbhd_position, s, v[j][3], v[j][(i + 1) % 3],
                               v[j][(i + 2) % 3]);
            }
            for (int j = 2; j < 4; j++) {
                int p = v[0][(i + j - 1) % 3];
                carry_triangle(new_tet[i], h, j, 5 - j, 1, 0, tet[0]->cusp_nbhd_position, h, p, v[0][(i - j + 4) % 3],
                               v[0][3]);
            }
        }
    }
}

// When tet[0] has a cross section: the triangle at w[i][3] is copied, the
// others are scaled from one old side length each; then the tilts.
void carry_cross_sections_three_to_two(const ThreeToTwoFrame &frame)
{
    if (!give_attachment(&Tetrahedron::cross_section, frame.tet[0], frame.new_tet, 2, "three_to_two"))
        return;
    const auto &tet = frame.tet;
    const auto &v = frame.v;
    const auto &new_tet = frame.new_tet;
    for (int i = 0; i < 2; i++) {
        VertexCrossSections *cs = new_tet[i]->cross_section;
        for (int j = 0; j < 3; j++)
            cs->edge_length[w[i][3]][w[i][j]] = tet[j]->cross_section->edge_length[v[j][1 - i]][v[j][i]];
        cs->has_been_set[w[i][3]] = TRUE;
        for (int j = 0; j < 3; j++)
            compute_three_edge_lengths(new_tet[i], w[i][(j + 1) % 3], w[i][j],
                                       tet[j]->cross_section->edge_length[v[j][2]][v[j][i]]);
    }
    for (int i = 0; i < 2; i++)
        compute_tilts_for_one_tet(new_tet[i]);
}

// When tet[0] has cusp-neighbourhood positions: each vertex triangle of a
// new tetrahedron from the old one at that vertex.
void carry_positions_three_to_two(const ThreeToTwoFrame &frame)
{
    if (!give_attachment(&Tetrahedron::cusp_nbhd_position, frame.tet[0], frame.new_tet, 2, "three_to_two"))
        return;
    const auto &tet = frame.tet;
    const auto &v = frame.v;
    const auto &new_tet = frame.new_tet;
    for (int i = 0; i < 2; i++) {
        for (int h = 0; h < 2; h++) {
            carry_triangle(new_tet[i], h, w[i][3], w[i][1], w[i][2], w[i][0], tet[0]->cusp_nbhd_position, h,
                           v[0][1 - i], v[0][2], v[0][3]);
            for (int j = 0; j < 3; j++) {
                int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
                int s = carried_sheet(h, frame.sheets_agree[j]);
                carry_triangle(new_tet[i], h, w[i][j1], w[i][j2], w[i][3], w[i][j], tet[j]->cusp_nbhd_position, s,
                               v[j][2], v[j][3], v[j][1 - i]);
            }
        }
    }
}

}  // namespace
