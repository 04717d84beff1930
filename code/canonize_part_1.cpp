// The first stage of canonization: a triangulation with a geometric
// orbifold structure is made proto-canonical, with no face at which the
// tilts of the two tetrahedra sum to more than 1e-7. Cancellations and 2-3
// or 3-2 moves at concave faces carry the orbifold solver's inner products
// and Gram matrices to the new tetrahedra, and after every move and every
// solve the tilts are recomputed from them (my_tilts). When the moves stop
// short, the triangulation is randomized and solved again.
//
// The moves keep the singular locus; on result_ok the structure is
// geometric and the tilts are those of the Gram data as the triangulation
// stands. The random choices are those of randomize_triangulation alone.

#include <cmath>

#include "kernel.h"
#include "canonize_part_1.h"
#include "my_hyperbolic_structure.h"
#include "o31_matrices.h"
#include "simplify_triangulation.h"

namespace {

constexpr double concave_face_epsilon = 1e-7;
constexpr double concave_edge_epsilon = -1e-7;
// pi + 1e-12: an angle sum above it makes a negatively oriented tetrahedron.
constexpr double negative_orientation_bound = 3.141592653590793;
constexpr int max_passes = 64;
constexpr int max_attempts = 64;
// A pass's moves per tetrahedron at its start; a pass that reaches the
// bound is ended and counts as not proto-canonical.
constexpr int moves_per_tetrahedron = 100;

void solve_structure(Triangulation *manifold);
Boolean Gram_data_is_hyperbolic(Triangulation *manifold);
FuncResult validate_hyperbolic_structure(Triangulation *manifold);
Boolean attempt_cancellation(Triangulation *manifold);
Boolean attempt_two_to_three(Triangulation *manifold);

}  // namespace

FuncResult proto_canonize(Triangulation *manifold)
{
    // The tilts on entry may be stale (ordersolve's solver writes none), and
    // a structure of the shape-parameter solver comes without Gram data.
    if (manifold->solution_type[complete] == solution_geometric) {
        if (Gram_data_is_hyperbolic(manifold))
            my_tilts(manifold);
        else
            solve_structure(manifold);
    }

    int passes = 0;
    while (TRUE) {
        if (manifold->solution_type[complete] != solution_geometric &&
            validate_hyperbolic_structure(manifold) == result_failed)
            return result_failed;

        Boolean capped = FALSE;
        int moves_left = moves_per_tetrahedron * manifold->num_tetrahedra;
        while (attempt_canonizing_move(manifold))
            if (--moves_left == 0) {
                capped = TRUE;
                break;
            }

        Boolean proto_canonical = !capped && validate_canonical_triangulation(manifold) ? TRUE : FALSE;
        if (proto_canonical)
            return result_ok;
        randomize_triangulation(manifold);
        solve_structure(manifold);
        if (++passes > max_passes)
            uFatalError("proto_canonize", "canonize_part_1");
    }
}

Boolean attempt_canonizing_move(Triangulation *manifold)
{
    return attempt_cancellation(manifold) || attempt_two_to_three(manifold) ? TRUE : FALSE;
}

double sum_of_tilts(Tetrahedron *tet, FaceIndex f)
{
    return tet->tilt[f] + tet->neighbor[f]->tilt[evaluate_permutation(tet->gluing[f], f)];
}

Boolean concave_face(Tetrahedron *tet, FaceIndex f)
{
    return sum_of_tilts(tet, f) > concave_face_epsilon ? TRUE : FALSE;
}

Boolean concave_edge(EdgeClass *edge)
{
    return sum_of_tilts(edge->incident_tet, one_face_at_edge[edge->incident_edge_index]) > concave_edge_epsilon
               ? TRUE
               : FALSE;
}

Boolean validate_canonical_triangulation(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (FaceIndex f = 0; f < 4; f++)
            if (concave_face(tet, f))
                return FALSE;
    return TRUE;
}

namespace {

// A fresh solve, with the tilts of a geometric solution computed here, so
// that a solver form that writes none leaves no stale tilts behind.
void solve_structure(Triangulation *manifold)
{
    if (my_find_complete_hyperbolic_structure(manifold, FALSE) == solution_geometric)
        my_tilts(manifold);
}

// Every tetrahedron's Gram matrix has a negative determinant, as that of
// four vertex vectors spanning Minkowski space does; a structure that left
// no Gram data has zeros there.
Boolean Gram_data_is_hyperbolic(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        if (!(gl4R_determinant(tet->Gram_matrix) < 0.0))
            return FALSE;
    return TRUE;
}

FuncResult validate_hyperbolic_structure(Triangulation *manifold)
{
    if (manifold->solution_type[complete] == solution_none)
        solve_structure(manifold);
    int attempts = 0;
    while (manifold->solution_type[complete] != solution_geometric) {
        if (attempts++ == max_attempts)
            return result_failed;
        randomize_triangulation(manifold);
        solve_structure(manifold);
    }
    return result_ok;
}

// No tilts are recomputed after a cancellation: the tetrahedra that remain
// keep their Gram data.
Boolean attempt_cancellation(Triangulation *manifold)
{
    EdgeClass *where_to_resume;
    for (EdgeClass *edge : all_edge_classes(manifold))
        if (edge->order == 2 && !edge->is_singular &&
            cancel_tetrahedra(edge, &where_to_resume, &manifold->num_tetrahedra) == result_ok)
            return TRUE;
    return FALSE;
}

// The angle sums that the three new tetrahedra of a 2-3 move across f0
// would have at the old edges of f0.
Boolean would_create_negatively_oriented_tetrahedra(Tetrahedron *tet0, FaceIndex f0)
{
    Tetrahedron *tet1 = tet0->neighbor[f0];
    Permutation g = tet0->gluing[f0];
    FaceIndex f1 = evaluate_permutation(g, f0);
    for (FaceIndex s0 = 0; s0 < 4; s0++) {
        if (s0 == f0)
            continue;
        FaceIndex s1 = evaluate_permutation(g, s0);
        if (tet0->dihedral_angle[ultimate][edge_between_faces[f0][s0]] +
                tet1->dihedral_angle[ultimate][edge_between_faces[f1][s1]] >
            negative_orientation_bound)
            return TRUE;
    }
    return FALSE;
}

// At the first concave face, tetrahedra in list order and faces 0..3: the
// 2-3 move across it, unless that would make a negatively oriented
// tetrahedron; then the 3-2 move at a non-singular class of order 3 on the
// face. A move that refuses (a face glued to its own tetrahedron, a class
// round a repeated tetrahedron, an outer face glued to itself) is no move,
// and the scan goes on.
Boolean attempt_two_to_three(Triangulation *manifold)
{
    EdgeClass *where_to_resume;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (FaceIndex f = 0; f < 4; f++) {
            if (!concave_face(tet, f))
                continue;
            if (!would_create_negatively_oriented_tetrahedra(tet, f)) {
                if (two_to_three(tet, f, &manifold->num_tetrahedra, TRUE) == result_ok) {
                    my_tilts(manifold);
                    return TRUE;
                }
                continue;
            }
            for (FaceIndex j = 0; j < 4; j++) {
                if (j == f)
                    continue;
                EdgeClass *edge = tet->edge_class[edge_between_faces[f][j]];
                if (edge->order == 3 && !edge->is_singular &&
                    three_to_two(edge, &where_to_resume, &manifold->num_tetrahedra, TRUE) == result_ok) {
                    my_tilts(manifold);
                    return TRUE;
                }
            }
        }
    return FALSE;
}

// The 3-2 move at the first concave non-singular class of order 3 in list
// order; a refusal is passed over. Kept beside the scan above, which
// proto_canonize uses instead.
[[maybe_unused]] Boolean attempt_three_to_two(Triangulation *manifold)
{
    EdgeClass *where_to_resume;
    for (EdgeClass *edge : all_edge_classes(manifold))
        if (edge->order == 3 && !edge->is_singular && concave_edge(edge) &&
            three_to_two(edge, &where_to_resume, &manifold->num_tetrahedra, TRUE) == result_ok) {
            my_tilts(manifold);
            return TRUE;
        }
    return FALSE;
}

// The residual of the cone-angle equations at the latest iterate, as the
// drivers measure it. Kept beside proto_canonize, which does not call it.
[[maybe_unused]] double distance_to_solution(Triangulation *manifold)
{
    return safe_sqrt(sum_of_squared_cone_angle_residuals(manifold));
}

}  // namespace
