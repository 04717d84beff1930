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

#include "kernel.h"
#include "chern_simons.h"
#include "cusp_cross_sections.h"
#include "cusp_neighborhoods.h"
#include "hyperbolic_structure.h"
#include "simplify_triangulation.h"
#include "tet_shapes.h"
#include "triangulations.h"

namespace {

// The 3-2 move's fixed labels of its two new tetrahedra.
constexpr VertexIndex w[2][4] = {{0, 1, 3, 2}, {0, 1, 2, 3}};

// Faces 2 and 3 of the new tetrahedra of the 2-3 and 3-2 moves are glued by
// fixing vertices 0 and 1 and swapping 2 and 3.
constexpr Permutation swap_2_3 = 0xB4;

VertexIndex image_of(Permutation p, int v) { return static_cast<VertexIndex>(evaluate_permutation(p, v)); }

Orientation inverted(Orientation orientation) { return orientation == right_handed ? left_handed : right_handed; }

// An orientation copied from an old tetrahedron, by the sheet rule.
Orientation carried_orientation(Orientation old, Boolean sheets_agree)
{
    return sheets_agree == TRUE ? old : inverted(old);
}

// The old sheet from which a new tetrahedron's sheet h takes its data.
int carried_sheet(int h, Boolean sheets_agree) { return sheets_agree == TRUE ? h : 1 - h; }

// The flag passes across a gluing: kept across an odd one, negated across an
// even one.
Boolean sheets_agree_across(Boolean flag, Permutation gluing)
{
    if (parity[gluing] == orientation_preserving)
        return flag;
    return flag == TRUE ? FALSE : TRUE;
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

Boolean face_glued_to_itself(Tetrahedron *tet, FaceIndex f)
{
    return tet->neighbor[f] == tet && evaluate_permutation(tet->gluing[f], f) == f ? TRUE : FALSE;
}

Tetrahedron *new_tetrahedron()
{
    Tetrahedron *tet = static_cast<Tetrahedron *>(my_malloc(sizeof(Tetrahedron)));
    initialize_tetrahedron(tet);
    return tet;
}

EdgeClass *new_edge_class()
{
    EdgeClass *edge = static_cast<EdgeClass *>(my_malloc(sizeof(EdgeClass)));
    initialize_edge_class(edge);
    return edge;
}

void give_shapes(Tetrahedron *tet)
{
    tet->shape[complete] = static_cast<TetShape *>(my_malloc(sizeof(TetShape)));
    tet->shape[filled] = static_cast<TetShape *>(my_malloc(sizeof(TetShape)));
}

// A walk round an edge class can never take more steps than there are
// tetrahedron edges; more means the gluings are inconsistent.
int max_walk_steps(const int *num_tetrahedra_ptr) { return 6 * *num_tetrahedra_ptr; }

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

// The new tetrahedra of a move take the place of the first old one in the
// list, in order; the old ones are then released with their attachments.
void replace_tetrahedra(Tetrahedron *const new_tet[], int num_new, Tetrahedron *const old_tet[], int num_old)
{
    for (int i = 0; i < num_new; i++)
        insert_tetrahedron_before(new_tet[i], old_tet[0]);
    for (int k = 0; k < num_old; k++) {
        remove_tetrahedron(old_tet[k]);
        free_tetrahedron(old_tet[k]);
    }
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
    } while (progress == TRUE);
    return simplified;
}

void carry_cross_sections_two_to_three(Tetrahedron *tet[2], VertexIndex v[2][4], Tetrahedron *new_tet[3]);
void carry_positions_two_to_three(Tetrahedron *tet[2], VertexIndex v[2][4], const Boolean sheets_agree[2],
                                  Tetrahedron *new_tet[3]);
void carry_cross_sections_three_to_two(Tetrahedron *tet[3], VertexIndex v[3][4], Tetrahedron *new_tet[2]);
void carry_positions_three_to_two(Tetrahedron *tet[3], VertexIndex v[3][4], const Boolean sheets_agree[3],
                                  Tetrahedron *new_tet[2]);

}  // namespace

// ---------------------------------------------------------------------------
// The 2-3 and 3-2 moves
// ---------------------------------------------------------------------------

void set_inverse_neighbor_and_gluing(Tetrahedron *tet, FaceIndex f)
{
    Tetrahedron *nbr = tet->neighbor[f];
    Permutation g = tet->gluing[f];
    FaceIndex nbr_face = image_of(g, f);
    nbr->neighbor[nbr_face] = tet;
    nbr->gluing[nbr_face] = inverse_permutation[g];
}

FuncResult two_to_three(Tetrahedron *tet0, FaceIndex f, int *num_tetrahedra_ptr, Boolean keep_shapes)
{
    Tetrahedron *tet[2];
    VertexIndex v[2][4];
    Boolean sheets_agree[2];

    tet[0] = tet0;
    v[0][3] = f;
    v[0][0] = f == 0 ? 1 : 0;
    v[0][1] = remaining_face[f][v[0][0]];
    v[0][2] = remaining_face[v[0][0]][f];
    tet[1] = tet0->neighbor[f];
    Permutation shared_gluing = tet0->gluing[f];
    for (int k = 0; k < 4; k++)
        v[1][k] = image_of(shared_gluing, v[0][k]);
    sheets_agree[0] = TRUE;
    sheets_agree[1] = parity[shared_gluing] == orientation_preserving ? TRUE : FALSE;

    if (tet[1] == tet[0])
        return result_failed;
    if (tet[0]->shape[complete] != nullptr &&
        angles_sum_to_zero(tet[0], edge_between_vertices[v[0][0]][v[0][1]], tet[1],
                           edge_between_vertices[v[1][0]][v[1][1]]) == TRUE)
        return result_failed;
    for (int j = 0; j < 2; j++)
        for (int i = 0; i < 3; i++)
            if (face_glued_to_itself(tet[j], v[j][i]) == TRUE)
                return result_failed;

    Tetrahedron *new_tet[3];
    for (int i = 0; i < 3; i++)
        new_tet[i] = new_tetrahedron();

    // Inner faces: face 2 of each new tetrahedron meets face 3 of the next.
    for (int i = 0; i < 3; i++) {
        new_tet[i]->neighbor[2] = new_tet[(i + 1) % 3];
        new_tet[i]->neighbor[3] = new_tet[(i + 2) % 3];
        new_tet[i]->gluing[2] = swap_2_3;
        new_tet[i]->gluing[3] = swap_2_3;
    }

    // Outer faces. The far side is read as we go: an outer face glued to
    // another outer face of the pair already names its new tetrahedron.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 2; j++) {
            Permutation g = tet[j]->gluing[v[j][i]];
            int image[4];
            image[j] = image_of(g, v[j][i]);
            image[1 - j] = image_of(g, v[j][3]);
            image[2] = image_of(g, v[j][(i + 1) % 3]);
            image[3] = image_of(g, v[j][(i + 2) % 3]);
            new_tet[i]->neighbor[j] = tet[j]->neighbor[v[j][i]];
            new_tet[i]->gluing[j] = permutation_from_images(image);
            set_inverse_neighbor_and_gluing(new_tet[i], j);
        }

    for (int i = 0; i < 3; i++) {
        new_tet[i]->cusp[0] = tet[1]->cusp[v[1][3]];
        new_tet[i]->cusp[1] = tet[0]->cusp[v[0][3]];
        new_tet[i]->cusp[2] = tet[0]->cusp[v[0][(i + 1) % 3]];
        new_tet[i]->cusp[3] = tet[0]->cusp[v[0][(i + 2) % 3]];
    }

    // Peripheral curves: the outer sides at the two apexes, the flow across
    // the inner sides there, then the triangles at vertices 2 and 3.
    for (int c = M; c <= L; c++)
        for (int h = 0; h < 2; h++) {
            for (int i = 0; i < 3; i++)
                for (int j = 0; j < 2; j++) {
                    int s = carried_sheet(h, sheets_agree[1 - j]);
                    new_tet[i]->curve[c][h][j][1 - j] = tet[1 - j]->curve[c][s][v[1 - j][3]][v[1 - j][i]];
                }
            for (int i = 0; i < 3; i++)
                for (int j = 0; j < 2; j++)
                    for (int k = 2; k < 4; k++) {
                        int x = new_tet[i]->curve[c][h][j][1 - j];
                        int y = new_tet[(i + k - 1) % 3]->curve[c][h][j][1 - j];
                        new_tet[i]->curve[c][h][j][k] = flow(x, y);
                    }
            for (int i = 0; i < 3; i++)
                for (int j = 2; j < 4; j++) {
                    for (int k = 0; k < 2; k++) {
                        int s = carried_sheet(h, sheets_agree[k]);
                        new_tet[i]->curve[c][h][j][k] = tet[k]->curve[c][s][v[k][(i + j - 1) % 3]][v[k][i]];
                    }
                    new_tet[i]->curve[c][h][j][5 - j] = -(new_tet[i]->curve[c][h][j][0] + new_tet[i]->curve[c][h][j][1]);
                }
        }

    EdgeClass *new_class = new_edge_class();
    new_class->singular_order = 1.0;
    new_class->singular_index = -1;
    new_class->order = 3;
    new_class->incident_tet = new_tet[0];
    new_class->incident_edge_index = edge_between_vertices[0][1];
    insert_edge_class_before(new_class, tet[0]->edge_class[0]);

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
        new_tet[i]->edge_class[5] = new_class;
        new_tet[i]->edge_orientation[5] = right_handed;
        for (const auto &source : sources) {
            new_tet[i]->edge_class[source.new_edge] = tet[source.j]->edge_class[source.old_edge];
            new_tet[i]->edge_orientation[source.new_edge] =
                carried_orientation(tet[source.j]->edge_orientation[source.old_edge], sheets_agree[source.j]);
        }
    }

    for (int i = 0; i < 3; i++) {
        new_tet[i]->edge_class[4]->order++;
        new_tet[i]->edge_class[2]->order++;
        new_tet[i]->edge_class[0]->order--;
    }

    for (int i = 0; i < 3; i++)
        for (int e = 0; e < 6; e++) {
            new_tet[i]->edge_class[e]->incident_tet = new_tet[i];
            new_tet[i]->edge_class[e]->incident_edge_index = e;
        }

    if (keep_shapes == TRUE && kernel_forms->moves_carry_solver_data == TRUE) {
        double(*G)[4] = tet[0]->Gram_matrix;
        double(*Q)[4] = tet[1]->inverse_Gram_matrix;
        double t0 = tet[0]->orientation_parameter[0];
        double t1 = tet[1]->orientation_parameter[0];
        double product = (-G[v[0][0]][v[0][3]]) * Q[v[1][0]][v[1][3]];
        product -= G[v[0][1]][v[0][3]] * Q[v[1][1]][v[1][3]];
        product -= G[v[0][2]][v[0][3]] * Q[v[1][2]][v[1][3]];
        product += t0 * t1;
        new_class->inner_product[0] = product;
        new_class->inner_product[0] /= Q[v[1][3]][v[1][3]];
        for (int i = 0; i < 3; i++)
            update_tet_angles(new_tet[i]);
    }

    if (tet[0]->shape[complete] != nullptr) {
        for (int i = 0; i < 3; i++)
            give_shapes(new_tet[i]);
        for (int i = 0; i < 3; i++) {
            int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
            add_edge_angles(tet[0], edge_between_vertices[v[0][i1]][v[0][i2]], tet[1],
                            edge_between_vertices[v[1][i1]][v[1][i2]], new_tet[i], 0);
        }
        for (int i = 0; i < 3; i++)
            compute_remaining_angles(new_tet[i], 0);
    }

    if (tet[0]->canonize_info != nullptr)
        for (int i = 0; i < 3; i++) {
            CanonizeInfo *info = static_cast<CanonizeInfo *>(my_malloc(sizeof(CanonizeInfo)));
            info->part_of_coned_cell = TRUE;
            for (int j = 0; j < 2; j++)
                info->face_status[j] = tet[j]->canonize_info->face_status[v[j][i]];
            info->face_status[2] = inside_coned_cell;
            info->face_status[3] = inside_coned_cell;
            new_tet[i]->canonize_info = info;
        }

    if (tet[0]->cross_section != nullptr)
        carry_cross_sections_two_to_three(tet, v, new_tet);
    if (tet[0]->cusp_nbhd_position != nullptr)
        carry_positions_two_to_three(tet, v, sheets_agree, new_tet);

    replace_tetrahedra(new_tet, 3, tet, 2);
    (*num_tetrahedra_ptr)++;
    return result_ok;
}

FuncResult three_to_two(EdgeClass *edge, EdgeClass **where_to_resume, int *num_tetrahedra_ptr,
                        Boolean keep_shapes)
{
    if (edge->order != 3)
        uFatalError("1three_to_two", "simplify_triangulation");
    if (edge->is_singular == TRUE)
        return result_failed;

    Tetrahedron *tet[3];
    VertexIndex v[3][4];
    Boolean sheets_agree[3];

    tet[0] = edge->incident_tet;
    EdgeIndex e = edge->incident_edge_index;
    v[0][0] = one_vertex_at_edge[e];
    v[0][1] = other_vertex_at_edge[e];
    v[0][2] = remaining_face[v[0][0]][v[0][1]];
    v[0][3] = remaining_face[v[0][1]][v[0][0]];
    sheets_agree[0] = TRUE;
    for (int k = 0; k < 2; k++) {
        Permutation g = tet[k]->gluing[v[k][2]];
        tet[k + 1] = tet[k]->neighbor[v[k][2]];
        v[k + 1][0] = image_of(g, v[k][0]);
        v[k + 1][1] = image_of(g, v[k][1]);
        v[k + 1][2] = image_of(g, v[k][3]);
        v[k + 1][3] = image_of(g, v[k][2]);
        sheets_agree[k + 1] = sheets_agree_across(sheets_agree[k], g);
    }

    if (tet[0] == tet[1] || tet[1] == tet[2] || tet[2] == tet[0])
        return result_failed;
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 2; i++)
            if (face_glued_to_itself(tet[j], v[j][i]) == TRUE)
                return result_failed;

    if (tet[0]->canonize_info != nullptr)
        uFatalError("three_to_two", "simplify_triangulation");

    Tetrahedron *new_tet[2];
    for (int i = 0; i < 2; i++)
        new_tet[i] = new_tetrahedron();

    // Outer faces, read as we go (see the 2-3 move).
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 3; j++) {
            Permutation g = tet[j]->gluing[v[j][i]];
            int image[4];
            image[w[i][j]] = image_of(g, v[j][i]);
            image[w[i][(j + 1) % 3]] = image_of(g, v[j][2]);
            image[w[i][(j + 2) % 3]] = image_of(g, v[j][3]);
            image[w[i][3]] = image_of(g, v[j][1 - i]);
            new_tet[i]->neighbor[w[i][j]] = tet[j]->neighbor[v[j][i]];
            new_tet[i]->gluing[w[i][j]] = permutation_from_images(image);
            set_inverse_neighbor_and_gluing(new_tet[i], w[i][j]);
        }

    for (int i = 0; i < 2; i++) {
        new_tet[i]->neighbor[w[i][3]] = new_tet[1 - i];
        new_tet[i]->gluing[w[i][3]] = swap_2_3;
    }

    for (int i = 0; i < 2; i++) {
        for (int j = 0; j < 3; j++)
            new_tet[i]->cusp[w[i][j]] = tet[(j + 1) % 3]->cusp[v[(j + 1) % 3][3]];
        new_tet[i]->cusp[w[i][3]] = tet[0]->cusp[v[0][1 - i]];
    }

    for (int c = M; c <= L; c++)
        for (int h = 0; h < 2; h++)
            for (int i = 0; i < 2; i++) {
                int(*curve)[4] = new_tet[i]->curve[c][h];
                for (int j = 0; j < 3; j++) {
                    int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
                    curve[w[i][j]][w[i][j1]] =
                        tet[j1]->curve[c][carried_sheet(h, sheets_agree[j1])][v[j1][3]][v[j1][i]];
                    curve[w[i][j]][w[i][j2]] =
                        tet[j2]->curve[c][carried_sheet(h, sheets_agree[j2])][v[j2][2]][v[j2][i]];
                    curve[w[i][j]][w[i][3]] = -(curve[w[i][j]][w[i][j1]] + curve[w[i][j]][w[i][j2]]);
                }
                for (int j = 0; j < 3; j++)
                    curve[w[i][3]][w[i][j]] =
                        tet[j]->curve[c][carried_sheet(h, sheets_agree[j])][v[j][1 - i]][v[j][i]];
            }

    *where_to_resume = edge->prev;
    remove_edge_class(edge);
    my_free(edge);

    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 3; j++) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            EdgeIndex horizontal = edge_between_vertices[w[i][j]][w[i][j1]];
            EdgeIndex vertical = edge_between_vertices[w[i][j]][w[i][3]];
            EdgeIndex old_horizontal = edge_between_vertices[v[j2][2]][v[j2][3]];
            EdgeIndex old_vertical = edge_between_vertices[v[j2][2]][v[j2][1 - i]];
            EdgeClass *horizontal_class = tet[j2]->edge_class[old_horizontal];
            EdgeClass *vertical_class = tet[j2]->edge_class[old_vertical];
            new_tet[i]->edge_class[horizontal] = horizontal_class;
            new_tet[i]->edge_class[vertical] = vertical_class;
            new_tet[i]->edge_orientation[horizontal] =
                carried_orientation(tet[j2]->edge_orientation[old_horizontal], sheets_agree[j2]);
            new_tet[i]->edge_orientation[vertical] =
                carried_orientation(tet[j2]->edge_orientation[old_vertical], sheets_agree[j2]);
            vertical_class->order--;
            if (i == 0)
                horizontal_class->order++;
            horizontal_class->incident_tet = new_tet[i];
            horizontal_class->incident_edge_index = horizontal;
            vertical_class->incident_tet = new_tet[i];
            vertical_class->incident_edge_index = vertical;
        }

    if (keep_shapes == TRUE && kernel_forms->moves_carry_solver_data == TRUE)
        for (int i = 0; i < 2; i++)
            update_tet_angles(new_tet[i]);

    if (tet[0]->shape[complete] != nullptr) {
        for (int i = 0; i < 2; i++)
            give_shapes(new_tet[i]);
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 3; j++) {
                int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
                add_edge_angles(tet[j1], edge_between_vertices[v[j1][3]][v[j1][1 - i]], tet[j2],
                                edge_between_vertices[v[j2][2]][v[j2][1 - i]], new_tet[i],
                                edge_between_vertices[w[i][j]][w[i][3]]);
            }
    }

    if (tet[0]->cross_section != nullptr)
        carry_cross_sections_three_to_two(tet, v, new_tet);
    if (tet[0]->cusp_nbhd_position != nullptr)
        carry_positions_three_to_two(tet, v, sheets_agree, new_tet);

    replace_tetrahedra(new_tet, 2, tet, 3);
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
    if (edge->is_singular == TRUE)
        return result_failed;

    Tetrahedron *tet[2];
    VertexIndex v[2][4];
    int orientation[2];

    tet[0] = edge->incident_tet;
    EdgeIndex e = edge->incident_edge_index;
    v[0][0] = one_vertex_at_edge[e];
    v[0][1] = other_vertex_at_edge[e];
    v[0][2] = remaining_face[v[0][1]][v[0][0]];
    v[0][3] = remaining_face[v[0][0]][v[0][1]];
    orientation[0] = 0;

    if (tet[0]->neighbor[v[0][2]] == tet[0])
        return result_failed;
    if (tet[0]->neighbor[v[0][2]] != tet[0]->neighbor[v[0][3]] ||
        tet[0]->gluing[v[0][2]] != tet[0]->gluing[v[0][3]])
        uFatalError("1cancel_tetrahedra", "simplify_triangulation");

    tet[1] = tet[0]->neighbor[v[0][2]];
    Permutation g = tet[0]->gluing[v[0][2]];
    for (int k = 0; k < 4; k++)
        v[1][k] = image_of(g, v[0][k]);
    orientation[1] = parity[g] == orientation_preserving ? orientation[0] : 1 - orientation[0];
    if (tet[1] == tet[0])
        return result_failed;

    EdgeClass *outer_edge[2];
    for (int k = 0; k < 2; k++)
        outer_edge[k] = tet[k]->edge_class[edge_between_vertices[v[k][2]][v[k][3]]];
    if (outer_edge[0]->is_singular == TRUE && outer_edge[1]->is_singular == TRUE)
        return result_failed;

    if (outer_edge[0] == outer_edge[1]) {
        for (int i = 0; i < 2; i++)
            if (tet[0]->cusp[v[0][i]]->is_finite == TRUE && tet[0]->neighbor[v[0][1 - i]] == tet[1] &&
                tet[0]->neighbor[v[0][i]] != tet[1] && tet[0]->gluing[v[0][1 - i]] == tet[0]->gluing[v[0][2]])
                return cancel_tetrahedra_with_finite_vertex(tet[0], v[0][i], edge, where_to_resume,
                                                            num_tetrahedra_ptr);
        return result_failed;
    }

    Boolean all_within_pair = TRUE;
    for (int k = 0; k < 2; k++)
        for (int j = 0; j < 2; j++) {
            Tetrahedron *nbr = tet[k]->neighbor[v[k][j]];
            if (nbr != tet[0] && nbr != tet[1])
                all_within_pair = FALSE;
        }
    if (all_within_pair == TRUE)
        return result_failed;
    for (int k = 0; k < 2; k++)
        for (int j = 0; j < 2; j++)
            if (face_glued_to_itself(tet[k], v[k][j]) == TRUE)
                return result_failed;

    // Strands that cross the absorbed edge's link side move over to the
    // surviving one.
    int delta[2][2][2];
    for (int c = M; c <= L; c++)
        for (int j = 0; j < 2; j++)
            for (int h = 0; h < 2; h++) {
                int h0 = orientation[0] == orientation[1] ? h : 1 - h;
                delta[c][j][h] = tet[1]->curve[c][h][v[1][2 + j]][v[1][0]] + tet[0]->curve[c][h0][v[0][2 + j]][v[0][0]];
            }

    Boolean tetrahedra_agree = orientation[0] == orientation[1] ? TRUE : FALSE;
    Boolean edge_orientations_agree =
        tet[0]->edge_orientation[edge_between_faces[v[0][0]][v[0][1]]] ==
                tet[1]->edge_orientation[edge_between_faces[v[1][0]][v[1][1]]]
            ? TRUE
            : FALSE;
    Boolean class_orientations_agree = tetrahedra_agree == edge_orientations_agree ? TRUE : FALSE;

    // Every occurrence of outer_edge[1] comes to name outer_edge[0].
    PositionedTet p0;
    p0.tet = tet[1];
    p0.near_face = v[1][1];
    p0.left_face = v[1][0];
    p0.right_face = v[1][3];
    p0.bottom_face = v[1][2];
    p0.orientation = orientation[1] == 0 ? right_handed : left_handed;
    PositionedTet p = p0;
    int steps = 0;
    do {
        if (++steps > max_walk_steps(num_tetrahedra_ptr))
            uFatalError("cancel_tetrahedra", "simplify_triangulation");
        for (int c = M; c <= L; c++)
            for (int j = 0; j < 2; j++) {
                FaceIndex a = j == 0 ? p.bottom_face : p.right_face;
                for (int h = 0; h < 2; h++) {
                    int h1 = p.orientation == p0.orientation ? h : 1 - h;
                    p.tet->curve[c][h][a][p.left_face] -= delta[c][j][h1];
                    p.tet->curve[c][h][a][p.near_face] += delta[c][j][h1];
                }
            }
        EdgeIndex left_edge = edge_between_faces[p.near_face][p.left_face];
        p.tet->edge_class[left_edge] = outer_edge[0];
        if (class_orientations_agree == FALSE)
            p.tet->edge_orientation[left_edge] = inverted(p.tet->edge_orientation[left_edge]);
        veer_left(&p);
    } while (same_positioned_tet(&p, &p0) == FALSE);

    outer_edge[0]->order += outer_edge[1]->order;
    if (outer_edge[1]->is_singular == TRUE) {
        outer_edge[0]->is_singular = TRUE;
        outer_edge[0]->singular_index = outer_edge[1]->singular_index;
        outer_edge[0]->singular_order = outer_edge[1]->singular_order;
    }

    for (int k = 0; k < 2; k++)
        for (int e6 = 0; e6 < 6; e6++)
            tet[k]->edge_class[e6]->order--;

    *where_to_resume = edge->prev == outer_edge[1] ? outer_edge[1]->prev : edge->prev;
    remove_edge_class(edge);
    remove_edge_class(outer_edge[1]);
    my_free(edge);
    my_free(outer_edge[1]);

    for (int k = 0; k < 2; k++)
        for (int j = 0; j < 2; j++) {
            Tetrahedron *t = tet[k]->neighbor[v[k][j]];
            if (t == tet[0] || t == tet[1])
                continue;
            for (int e6 = 0; e6 < 6; e6++) {
                t->edge_class[e6]->incident_tet = t;
                t->edge_class[e6]->incident_edge_index = e6;
            }
        }

    // The tetrahedra beyond the pair's two outer faces at each end of the
    // removed edge are glued to each other directly.
    for (int i = 0; i < 2; i++) {
        Tetrahedron *nbr[2];
        VertexIndex u[2][4];
        for (int k = 0; k < 2; k++) {
            nbr[k] = tet[k]->neighbor[v[k][i]];
            Permutation gl = tet[k]->gluing[v[k][i]];
            for (int m = 0; m < 4; m++)
                u[k][m] = image_of(gl, v[k][m]);
        }
        for (int k = 0; k < 2; k++) {
            int image[4];
            for (int m = 0; m < 4; m++)
                image[u[k][m]] = u[1 - k][m];
            nbr[k]->neighbor[u[k][i]] = nbr[1 - k];
            nbr[k]->gluing[u[k][i]] = permutation_from_images(image);
        }
    }

    for (int k = 0; k < 2; k++) {
        remove_tetrahedron(tet[k]);
        free_tetrahedron(tet[k]);
    }
    *num_tetrahedra_ptr -= 2;
    return result_ok;
}

FuncResult remove_edge_of_order_one(EdgeClass *edge, EdgeClass **where_to_resume, int *num_tetrahedra_ptr)
{
    if (edge->is_singular == TRUE)
        return result_failed;

    Tetrahedron *tet = edge->incident_tet;
    FaceIndex left = one_face_at_edge[edge->incident_edge_index];
    FaceIndex right = other_face_at_edge[edge->incident_edge_index];

    if (tet->shape[complete] != nullptr)
        uFatalError("remove_edge_of_order_one", "simplify_triangulation");

    FaceIndex bottom;
    if (this_way_works(tet, left, right, remaining_face[left][right]) == TRUE)
        bottom = remaining_face[left][right];
    else if (this_way_works(tet, left, right, remaining_face[right][left]) == TRUE)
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
    FaceIndex left1 = image_of(g, left_face);
    FaceIndex right1 = image_of(g, right_face);
    FaceIndex bottom1 = image_of(g, bottom_face);
    EdgeClass *a = tet1->edge_class[edge_between_vertices[bottom1][left1]];
    EdgeClass *b = tet1->edge_class[edge_between_vertices[bottom1][right1]];
    if (a->is_singular == TRUE && b->is_singular == TRUE)
        return FALSE;
    return a != b ? TRUE : FALSE;
}

FuncResult cancel_tetrahedra_with_finite_vertex(Tetrahedron *tet, VertexIndex finite_vertex, EdgeClass *edge,
                                                EdgeClass **where_to_resume, int *num_tetrahedra_ptr)
{
    FaceIndex nbr_face = finite_vertex == 0 ? 1 : 0;
    Tetrahedron *nbr = tet->neighbor[nbr_face];
    Permutation gl = tet->gluing[nbr_face];

    if (tet->cusp[finite_vertex]->is_finite == FALSE)
        uFatalError("cancel_tetrahedra_with_finite_vertex", "simplify_triangulation");
    for (int f = 0; f < 4; f++)
        if (f != finite_vertex && (tet->neighbor[f] != nbr || tet->gluing[f] != gl))
            uFatalError("cancel_tetrahedra_with_finite_vertex", "simplify_triangulation");
    if (tet->neighbor[finite_vertex] == nbr)
        uFatalError("cancel_tetrahedra_with_finite_vertex", "simplify_triangulation");

    Tetrahedron *tet_outer = tet->neighbor[finite_vertex];
    Permutation tet_gluing = tet->gluing[finite_vertex];
    FaceIndex tet_outer_f = image_of(tet_gluing, finite_vertex);
    VertexIndex nbr_finite = image_of(gl, finite_vertex);
    Tetrahedron *nbr_outer = nbr->neighbor[nbr_finite];
    Permutation nbr_gluing = nbr->gluing[nbr_finite];
    FaceIndex nbr_outer_f = image_of(nbr_gluing, nbr_finite);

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
        EdgeIndex ed = edge_between_faces[tet_outer_f][image_of(tet_gluing, f)];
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
        image_of(tet_outer->gluing[tet_outer_f], tet_outer_f) != nbr_outer_f)
        uFatalError("cancel_tetrahedra_with_finite_vertex", "simplify_triangulation");

    remove_tetrahedron(tet);
    free_tetrahedron(tet);
    remove_tetrahedron(nbr);
    free_tetrahedron(nbr);
    *num_tetrahedra_ptr -= 2;
    return result_ok;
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
    if (edge->order != 4 || edge->is_singular == TRUE)
        return result_failed;

    PositionedTet p0 = order_four_start(edge);
    if (four_tetrahedra_are_distinct(p0) == FALSE)
        return result_failed;

    PositionedTet p = p0;
    int steps = 0;
    do {
        if (++steps > max_walk_steps(num_tetrahedra_ptr))
            uFatalError("create_new_order_four", "simplify_triangulation");
        if (p.tet->edge_class[edge_between_faces[p.near_face][p.right_face]]->order <= 5 ||
            p.tet->edge_class[edge_between_faces[p.near_face][p.bottom_face]]->order <= 5) {
            Boolean had_shapes = p.tet->shape[complete] != nullptr ? TRUE : FALSE;
            if (two_to_three(p.tet, p.near_face, num_tetrahedra_ptr, FALSE) == result_ok) {
                if (three_to_two(edge, where_to_resume, num_tetrahedra_ptr, FALSE) == result_ok)
                    return result_ok;
                uFatalError("create_new_order_four", "simplify_triangulation");
            }
            if (had_shapes == FALSE)
                uFatalError("create_new_order_four", "simplify_triangulation");
        }
        veer_left(&p);
    } while (same_positioned_tet(&p, &p0) == FALSE);
    return result_failed;
}

FuncResult edges_of_order_four(EdgeClass *edge, EdgeClass **where_to_resume, int *num_tetrahedra_ptr)
{
    if (edge->is_singular == TRUE)
        return result_failed;

    PositionedTet p0 = order_four_start(edge);
    PositionedTet p = p0;
    int steps = 0;
    do {
        if (++steps > max_walk_steps(num_tetrahedra_ptr))
            uFatalError("edges_of_order_four", "simplify_triangulation");
        EdgeClass *right_class = p.tet->edge_class[edge_between_faces[p.near_face][p.right_face]];
        if (right_class->order == 4 && right_class->is_singular == FALSE &&
            try_adjacent_fours(p.tet, p.near_face, p.bottom_face, where_to_resume, num_tetrahedra_ptr) == result_ok)
            return result_ok;
        EdgeClass *bottom_class = p.tet->edge_class[edge_between_faces[p.near_face][p.bottom_face]];
        if (bottom_class->order == 4 && bottom_class->is_singular == FALSE &&
            try_adjacent_fours(p.tet, p.near_face, p.right_face, where_to_resume, num_tetrahedra_ptr) == result_ok)
            return result_ok;
        veer_left(&p);
    } while (same_positioned_tet(&p, &p0) == FALSE);
    return result_failed;
}

FuncResult try_adjacent_fours(Tetrahedron *tet0, FaceIndex f0, FaceIndex f1, EdgeClass **where_to_resume,
                              int *num_tetrahedra_ptr)
{
    FaceIndex f2 = remaining_face[f0][f1];
    FaceIndex f3 = remaining_face[f1][f0];
    Permutation g = tet0->gluing[f0];
    FaceIndex g2 = image_of(g, f2);
    FaceIndex g3 = image_of(g, f3);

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
    if (class0->is_singular == TRUE || class1->is_singular == TRUE)
        uFatalError("try_adjacent_fours", "simplify_triangulation");

    Boolean had_shapes = tet0->shape[complete] != nullptr ? TRUE : FALSE;
    if (two_to_three(tet0, f0, num_tetrahedra_ptr, FALSE) == result_failed) {
        if (had_shapes == TRUE)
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

    Tetrahedron *new_tet[4];
    for (int i = 0; i < 4; i++)
        new_tet[i] = new_tetrahedron();

    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            if (j == i) {
                new_tet[i]->neighbor[i] = tet->neighbor[i];
                new_tet[i]->gluing[i] = tet->gluing[i];
                set_inverse_neighbor_and_gluing(new_tet[i], i);
            } else {
                int image[4] = {0, 1, 2, 3};
                image[i] = j;
                image[j] = i;
                new_tet[i]->neighbor[j] = new_tet[j];
                new_tet[i]->gluing[j] = permutation_from_images(image);
            }
        }
    // A face of tet glued to itself stays glued to itself, now in its new
    // tetrahedron; without this it would name the released one.
    for (int i = 0; i < 4; i++)
        if (new_tet[i]->neighbor[i] == tet)
            new_tet[i]->neighbor[i] = new_tet[i];

    Cusp *new_cusp = static_cast<Cusp *>(my_malloc(sizeof(Cusp)));
    initialize_cusp(new_cusp);
    new_cusp->is_finite = TRUE;
    new_cusp->index = new_cusp_index;
    insert_cusp_before(new_cusp, tet->cusp[0]);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            new_tet[i]->cusp[j] = j == i ? new_cusp : tet->cusp[j];

    for (int c = M; c <= L; c++)
        for (int h = 0; h < 2; h++)
            for (int i = 0; i < 4; i++)
                for (int j = 0; j < 4; j++)
                    for (int k = 0; k < 4; k++) {
                        if (k == j)
                            continue;
                        int *count = &new_tet[i]->curve[c][h][j][k];
                        if (j == i)
                            *count = 0;
                        else if (k == i)
                            *count = tet->curve[c][h][j][i];
                        else
                            *count = flow(tet->curve[c][h][j][i], tet->curve[c][h][j][k]);
                    }

    EdgeClass *new_class[4];
    for (int i = 0; i < 4; i++) {
        int m = i == 0 ? 1 : 0;
        new_class[i] = new_edge_class();
        new_class[i]->order = 3;
        new_class[i]->incident_tet = new_tet[m];
        new_class[i]->incident_edge_index = edge_between_vertices[i][m];
    }
    for (int i = 0; i < 4; i++)
        insert_edge_class_before(new_class[i], tet->edge_class[0]);

    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            for (int k = j + 1; k < 4; k++) {
                EdgeIndex e = edge_between_vertices[j][k];
                if (j == i || k == i) {
                    new_tet[i]->edge_class[e] = new_class[j == i ? k : j];
                    new_tet[i]->edge_orientation[e] = right_handed;
                } else {
                    new_tet[i]->edge_class[e] = tet->edge_class[e];
                    new_tet[i]->edge_orientation[e] = tet->edge_orientation[e];
                }
            }

    for (int e = 0; e < 6; e++)
        tet->edge_class[e]->order++;
    for (int e = 0; e < 6; e++) {
        tet->edge_class[e]->incident_tet = new_tet[one_face_at_edge[e]];
        tet->edge_class[e]->incident_edge_index = e;
    }

    if (tet->canonize_info != nullptr)
        for (int i = 0; i < 4; i++) {
            CanonizeInfo *info = static_cast<CanonizeInfo *>(my_malloc(sizeof(CanonizeInfo)));
            info->part_of_coned_cell = TRUE;
            for (int f = 0; f < 4; f++)
                info->face_status[f] = f == i ? tet->canonize_info->face_status[i] : inside_coned_cell;
            new_tet[i]->canonize_info = info;
        }

    replace_tetrahedra(new_tet, 4, &tet, 1);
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
    if (kernel_forms->simplification_clears_structures == TRUE)
        remove_structures_unless_positioned(manifold);

    easy_simplification(manifold);

    // Random 4-4 moves until six passes in a row bring nothing that an easy
    // simplification can use.
    for (int iter = 0; iter < 6; iter++) {
        EdgeClass *where_to_resume;
        for (EdgeClass *edge = manifold->edge_list_begin.next; edge != &manifold->edge_list_end; edge = edge->next) {
            if ((std::rand() & 3) == 0)
                continue;
            if (create_new_order_four(edge, &where_to_resume, &manifold->num_tetrahedra) != result_ok)
                continue;
            if (easy_simplification(manifold) == TRUE) {
                iter = -1;
                break;
            }
            edge = where_to_resume;
        }
    }

    if (kernel_forms->simplification_clears_structures == TRUE)
        compute_CS_fudge_from_value(manifold);
}

Tetrahedron *get_tet(Triangulation *manifold, int desired_index)
{
    int count = 0;
    for (Tetrahedron *tet = manifold->tet_list_begin.next; tet != &manifold->tet_list_end; tet = tet->next, count++)
        if (count == desired_index)
            return tet;
    uFatalError("get_tet", "simplify_triangulation");
}

// ---------------------------------------------------------------------------
// How the moves hand on cross sections and cusp-neighbourhood positions
// ---------------------------------------------------------------------------

namespace {

VertexCrossSections *new_cross_section()
{
    return static_cast<VertexCrossSections *>(my_malloc(sizeof(VertexCrossSections)));
}

CuspNbhdPosition *new_position()
{
    return static_cast<CuspNbhdPosition *>(my_malloc(sizeof(CuspNbhdPosition)));
}

// One vertex triangle of a new tetrahedron on sheet h, at vertex a, from the
// old triangle at old_v on sheet s: corners f0 and f1 are copied from the old
// corners old_f0 and old_f1 and the third, f2, is placed from them; a triangle
// the old one did not use stays unused, with its corners at zero.
void carry_triangle(Tetrahedron *new_tet, int h, int a, int f0, int f1, int f2, const CuspNbhdPosition *old, int s,
                    int old_v, int old_f0, int old_f1)
{
    CuspNbhdPosition *pos = new_tet->cusp_nbhd_position;
    if (old->in_use[s][old_v] == TRUE) {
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

void carry_cross_sections_two_to_three(Tetrahedron *tet[2], VertexIndex v[2][4], Tetrahedron *new_tet[3])
{
    if (new_tet[0]->shape[complete] == nullptr)
        uFatalError("two_to_three", "simplify_triangulation");
    for (int i = 0; i < 3; i++)
        new_tet[i]->cross_section = new_cross_section();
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

void carry_positions_two_to_three(Tetrahedron *tet[2], VertexIndex v[2][4], const Boolean sheets_agree[2],
                                  Tetrahedron *new_tet[3])
{
    if (new_tet[0]->shape[complete] == nullptr)
        uFatalError("two_to_three", "simplify_triangulation");
    for (int i = 0; i < 3; i++)
        new_tet[i]->cusp_nbhd_position = new_position();
    for (int i = 0; i < 3; i++) {
        for (int h = 0; h < 2; h++) {
            for (int j = 0; j < 2; j++) {
                int a = 1 - j;
                int s = carried_sheet(h, sheets_agree[j]);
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

void carry_cross_sections_three_to_two(Tetrahedron *tet[3], VertexIndex v[3][4], Tetrahedron *new_tet[2])
{
    if (new_tet[0]->shape[complete] == nullptr)
        uFatalError("three_to_two", "simplify_triangulation");
    for (int i = 0; i < 2; i++)
        new_tet[i]->cross_section = new_cross_section();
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

void carry_positions_three_to_two(Tetrahedron *tet[3], VertexIndex v[3][4], const Boolean sheets_agree[3],
                                  Tetrahedron *new_tet[2])
{
    if (new_tet[0]->shape[complete] == nullptr)
        uFatalError("three_to_two", "simplify_triangulation");
    for (int i = 0; i < 2; i++)
        new_tet[i]->cusp_nbhd_position = new_position();
    for (int i = 0; i < 2; i++) {
        for (int h = 0; h < 2; h++) {
            carry_triangle(new_tet[i], h, w[i][3], w[i][1], w[i][2], w[i][0], tet[0]->cusp_nbhd_position, h,
                           v[0][1 - i], v[0][2], v[0][3]);
            for (int j = 0; j < 3; j++) {
                int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
                int s = carried_sheet(h, sheets_agree[j]);
                carry_triangle(new_tet[i], h, w[i][j1], w[i][j2], w[i][3], w[i][j], tet[j]->cusp_nbhd_position, s,
                               v[j][2], v[j][3], v[j][1 - i]);
            }
        }
    }
}

}  // namespace
