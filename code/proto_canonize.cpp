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
//
// A second form, for the shape-parameter structure, follows at the end.
//
// The fatal errors name the file "canonize_part_1", the system's fixed text.

#include <cmath>

#include "kernel.h"
#include "proto_canonize.h"
#include "chern_simons.h"
#include "cusp_cross_sections.h"
#include "Dehn_coefficients.h"
#include "hyperbolic_structure.h"
#include "my_hyperbolic_structure.h"
#include "o31_matrices.h"
#include "simplify_triangulation.h"
#include "tidy_peripheral_curves.h"

using namespace proto_canonize_steps;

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
FuncResult validate_hyperbolic_structure_by_orbifold_solver(Triangulation *manifold);
Boolean attempt_cancellation(Triangulation *manifold);
Boolean attempt_two_to_three_or_three_to_two(Triangulation *manifold);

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
            validate_hyperbolic_structure_by_orbifold_solver(manifold) == result_failed)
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

Boolean proto_canonize_steps::attempt_canonizing_move(Triangulation *manifold)
{
    return attempt_cancellation(manifold) || attempt_two_to_three_or_three_to_two(manifold) ? TRUE : FALSE;
}

double sum_of_tilts(Tetrahedron *tet, FaceIndex f)
{
    return tet->tilt[f] + tet->neighbor[f]->tilt[evaluate_permutation(tet->gluing[f], f)];
}

Boolean proto_canonize_steps::concave_face(Tetrahedron *tet, FaceIndex f)
{
    return sum_of_tilts(tet, f) > concave_face_epsilon ? TRUE : FALSE;
}

Boolean proto_canonize_steps::concave_edge(EdgeClass *edge)
{
    return sum_of_tilts(edge->incident_tet, one_face_at_edge[edge->incident_edge_index]) > concave_edge_epsilon
               ? TRUE
               : FALSE;
}

Boolean proto_canonize_steps::validate_canonical_triangulation(Triangulation *manifold)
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

// Until the complete structure is geometric: randomize, then solve, at most
// 64 times; FALSE when it never is. Each form of the first stage solves in
// its own way.
Boolean randomize_until_geometric(Triangulation *manifold, void (*solve)(Triangulation *))
{
    int attempts = 0;
    while (manifold->solution_type[complete] != solution_geometric) {
        if (attempts++ == max_attempts)
            return FALSE;
        randomize_triangulation(manifold);
        solve(manifold);
    }
    return TRUE;
}

// A geometric structure found by the orbifold solver: one solve when there
// is no structure yet, then randomizing and solving again until it is
// geometric. Every solution type other than geometric counts as not yet.
FuncResult validate_hyperbolic_structure_by_orbifold_solver(Triangulation *manifold)
{
    if (manifold->solution_type[complete] == solution_none)
        solve_structure(manifold);
    return randomize_until_geometric(manifold, solve_structure) ? result_ok : result_failed;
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
// would have at the old edges of f0: TRUE as soon as one exceeds bound.
// angle_at(tet, f, s) is tet's angle at the edge between its faces f and s;
// each form of the first stage reads its own.
Boolean new_angle_sum_exceeds(Tetrahedron *tet0, FaceIndex f0, double (*angle_at)(Tetrahedron *, FaceIndex, FaceIndex),
                              double bound)
{
    Tetrahedron *tet1 = tet0->neighbor[f0];
    Permutation g = tet0->gluing[f0];
    FaceIndex f1 = evaluate_permutation(g, f0);
    for (FaceIndex s0 = 0; s0 < 4; s0++) {
        if (s0 == f0)
            continue;
        FaceIndex s1 = evaluate_permutation(g, s0);
        if (angle_at(tet0, f0, s0) + angle_at(tet1, f1, s1) > bound)
            return TRUE;
    }
    return FALSE;
}

double dihedral_angle_at(Tetrahedron *tet, FaceIndex f, FaceIndex s)
{
    return tet->dihedral_angle[ultimate][edge_between_faces[f][s]];
}

Boolean would_create_negatively_oriented_tetrahedra(Tetrahedron *tet0, FaceIndex f0)
{
    return new_angle_sum_exceeds(tet0, f0, dihedral_angle_at, negative_orientation_bound);
}

// At the first concave face, tetrahedra in list order and faces 0..3: the
// 2-3 move across it, unless that would make a negatively oriented
// tetrahedron; then, in its place, the 3-2 move at a non-singular class of
// order 3 on the face. A move that refuses (a face glued to its own tetrahedron, a class
// round a repeated tetrahedron, an outer face glued to itself) is no move,
// and the scan goes on.
Boolean attempt_two_to_three_or_three_to_two(Triangulation *manifold)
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

// ---------------------------------------------------------------------------
// The form for the shape-parameter structure
//
// The tilts come from cross sections of the cusps, computed afresh on the
// complete shapes at each pass; the moves carry the shapes, cross sections
// and tilts to their new tetrahedra, so no tilts are recomputed between
// moves. Its private steps live in a namespace of their own, beside the
// orbifold form's; of the steps the two forms share in outline, the
// validation is named by its solver and the 2-3 scan by whether a 3-2 move
// may stand in for the 2-3 move.
// ---------------------------------------------------------------------------

namespace {
namespace shape_form {

// pi + 1e-6: an argument sum above it makes a negatively oriented tetrahedron.
constexpr double negative_orientation_bound = 3.1415936535897933;

FuncResult validate_hyperbolic_structure_by_shape_solver(Triangulation *manifold);
Boolean attempt_three_to_two(Triangulation *manifold);
Boolean attempt_two_to_three_only(Triangulation *manifold);

}  // namespace shape_form
}  // namespace

FuncResult proto_canonize_by_shapes(Triangulation *manifold)
{
    return proto_canonize_by_shapes_with_bound(manifold, moves_per_tetrahedron);
}

FuncResult proto_canonize_steps::proto_canonize_by_shapes_with_bound(Triangulation *manifold, int bound_per_tetrahedron)
{
    Boolean changed = FALSE;
    int passes = 0;
    while (TRUE) {
        if (manifold->solution_type[complete] != solution_geometric || !all_cusps_are_complete(manifold)) {
            if (shape_form::validate_hyperbolic_structure_by_shape_solver(manifold) == result_failed) {
                compute_CS_fudge_from_value(manifold);
                return result_failed;
            }
            changed = TRUE;
        }

        allocate_cross_sections(manifold);
        compute_cross_sections(manifold);
        compute_tilts(manifold);

        // A move may undo the one before it (a 2-3 move across a face just
        // above the tolerance can leave a class that the 3-2 move takes
        // back), so a pass's moves are bounded.
        Boolean capped = FALSE;
        int moves_left = bound_per_tetrahedron * manifold->num_tetrahedra;
        while (!capped && attempt_canonizing_move_by_shapes(manifold)) {
            changed = TRUE;
            if (--moves_left <= 0)
                capped = TRUE;
        }

        free_cross_sections(manifold);

        if (!capped && validate_canonical_triangulation(manifold))
            break;
        randomize_triangulation(manifold);
        if (++passes > max_passes)
            uFatalError("proto_canonize", "canonize_part_1");
    }

    if (changed) {
        tidy_peripheral_curves(manifold);
        polish_hyperbolic_structures(manifold);
        compute_CS_fudge_from_value(manifold);
    }
    return result_ok;
}

Boolean proto_canonize_steps::attempt_canonizing_move_by_shapes(Triangulation *manifold)
{
    return attempt_cancellation(manifold) || shape_form::attempt_three_to_two(manifold) ||
                   shape_form::attempt_two_to_three_only(manifold)
               ? TRUE
               : FALSE;
}

namespace {
namespace shape_form {

void solve_complete_structure(Triangulation *manifold) { find_complete_hyperbolic_structure(manifold); }

// A complete structure that is geometric, found by the shape solver and,
// when the solution is only nongeometric, by randomizing and solving again.
// A flat or degenerate structure, or none, fails at once.
FuncResult validate_hyperbolic_structure_by_shape_solver(Triangulation *manifold)
{
    if (manifold->solution_type[complete] == solution_none)
        find_complete_hyperbolic_structure(manifold);
    if (manifold->solution_type[complete] != solution_geometric &&
        manifold->solution_type[complete] != solution_nongeometric)
        return result_failed;
    copy_solution(manifold, complete, filled);
    if (!randomize_until_geometric(manifold, solve_complete_structure)) {
        polish_hyperbolic_structures(manifold);
        return result_failed;
    }
    return result_ok;
}

// The 3-2 move at the first concave class of order 3 in list order. A
// singular one there is fatal; a class whose move refuses (its tetrahedra
// repeat, or an outer face is glued to itself) is passed over.
Boolean attempt_three_to_two(Triangulation *manifold)
{
    EdgeClass *where_to_resume;
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        if (edge->order != 3 || !concave_edge(edge))
            continue;
        if (edge->is_singular)
            uFatalError("attempt_three_to_two", "canonize_part_1");
        if (three_to_two(edge, &where_to_resume, &manifold->num_tetrahedra, FALSE) == result_ok)
            return TRUE;
    }
    return FALSE;
}

// The argument of tet's complete shape at the edge between its faces f and s.
double shape_argument_at(Tetrahedron *tet, FaceIndex f, FaceIndex s)
{
    return tet->shape[complete]->cwl[ultimate][edge3_between_faces[f][s]].log.imag;
}

// The arguments that the three new tetrahedra of a 2-3 move across f0
// would have at the old edges of f0.
Boolean would_create_negatively_oriented_tetrahedra(Tetrahedron *tet0, FaceIndex f0)
{
    return new_angle_sum_exceeds(tet0, f0, shape_argument_at, negative_orientation_bound);
}

// The 2-3 move across the first concave face, tetrahedra in list order and
// faces 0..3, that makes no negatively oriented tetrahedron; no 3-2 move
// stands in for it (the pass tries those first). A face whose
// move refuses (glued to its own tetrahedron, an outer face glued to itself,
// or a new tetrahedron that would be flat) is passed over.
Boolean attempt_two_to_three_only(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (FaceIndex f = 0; f < 4; f++)
            if (concave_face(tet, f) && !would_create_negatively_oriented_tetrahedra(tet, f) &&
                two_to_three(tet, f, &manifold->num_tetrahedra, FALSE) == result_ok)
                return TRUE;
    return FALSE;
}

}  // namespace shape_form
}  // namespace
