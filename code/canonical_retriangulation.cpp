// The second stage of canonization. The faces whose tilts sum to clearly less
// than 0 are the faces of the canonical cell decomposition (opaque); the
// others lie inside its 3-cells (transparent). Each cell is coned from a new
// finite vertex: one of its tetrahedra by a 1-4 move, then 2-3 moves across
// transparent faces until the cone fills the cell, with pillows cancelled.
// Then the opaque faces are removed by 2-3 moves and the pillows cancelled
// again, so every cell becomes the cone on its boundary from its vertex and
// the triangulation depends only on the decomposition.
//
// Every tetrahedron carries a CanonizeInfo record while this runs; the moves
// give their new tetrahedra records of their own and free the old ones. A
// tetrahedron that belongs to a coned cell has part_of_coned_cell TRUE, and its
// faces are then opaque, transparent (not yet crossed) or inside the cone.
//
// The fatal errors name the file "canonize_part_2", the system's fixed text.

#include "kernel.h"
#include "proto_canonize.h"
#include "canonical_retriangulation.h"
#include "canonize_result.h"
#include "hyperbolic_structure.h"
#include "simplify_triangulation.h"

namespace {

void remove_vertex_cross_sections(Triangulation *manifold);
void attach_canonize_info(Triangulation *manifold);
void free_canonize_info(Triangulation *manifold);
void label_opaque_faces(Triangulation *manifold);
void step_one(Triangulation *manifold);
void step_two(Triangulation *manifold);

}  // namespace

void canonical_retriangulation(Triangulation *manifold)
{
    remove_hyperbolic_structures(manifold);
    remove_vertex_cross_sections(manifold);
    if (is_canonical_triangulation(manifold))
        return;
    attach_canonize_info(manifold);
    label_opaque_faces(manifold);
    step_one(manifold);
    step_two(manifold);
    free_canonize_info(manifold);
    manifold->CS_fudge_is_known = FALSE;
}

namespace {

void remove_vertex_cross_sections(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        if (tet->cross_section != nullptr) {
            my_free(tet->cross_section);
            tet->cross_section = nullptr;
        }
}

void attach_canonize_info(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        if (tet->canonize_info != nullptr)
            uFatalError("attach_canonize_info", "canonize_part_2");
        tet->canonize_info = my_new<CanonizeInfo>(1);
    }
}

void free_canonize_info(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        my_free(tet->canonize_info);
        tet->canonize_info = nullptr;
    }
}

void label_opaque_faces(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (FaceIndex f = 0; f < 4; f++)
            tet->canonize_info->face_status[f] = sum_of_tilts(tet, f) < -1e-7 ? opaque_face : transparent_face;
}

// --- step one: coning the cells ---------------------------------------------

void initialize_tet_status(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        tet->canonize_info->part_of_coned_cell = FALSE;
}

Boolean find_unconed_tet(Triangulation *manifold, Tetrahedron **tet0)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        if (!tet->canonize_info->part_of_coned_cell) {
            *tet0 = tet;
            return TRUE;
        }
    return FALSE;
}

// A 2-3 move across the first transparent face of the coned region that
// leads out of it. The walk ends at the move, so the tetrahedra the move
// frees are never read again.
Boolean expand_coned_region(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        if (!tet->canonize_info->part_of_coned_cell)
            continue;
        for (FaceIndex f = 0; f < 4; f++)
            if (tet->canonize_info->face_status[f] == transparent_face &&
                !tet->neighbor[f]->canonize_info->part_of_coned_cell) {
                if (two_to_three(tet, f, &manifold->num_tetrahedra, FALSE) != result_ok)
                    uFatalError("expand_coned_region", "canonize_part_2");
                return TRUE;
            }
    }
    return FALSE;
}

// Cancels the first pillow (an edge class of order 2). Every pillow here is
// one that the construction must remove, so a refusal is fatal.
Boolean attempt_cancellation(Triangulation *manifold)
{
    for (EdgeClass *edge : all_edge_classes(manifold))
        if (edge->order == 2) {
            EdgeClass *where_to_resume;
            if (cancel_tetrahedra(edge, &where_to_resume, &manifold->num_tetrahedra) != result_ok)
                uFatalError("attempt_cancellation", "canonize_part_2");
            return TRUE;
        }
    return FALSE;
}

// A coned region is complete when no transparent face remains on it.
Boolean verify_coned_region(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        if (!tet->canonize_info->part_of_coned_cell)
            continue;
        for (FaceIndex f = 0; f < 4; f++)
            if (tet->canonize_info->face_status[f] == transparent_face)
                return FALSE;
    }
    return TRUE;
}

// Cones the cell of the first tetrahedron not yet coned from the finite
// vertex -num_finite_vertices; FALSE when every cell is coned.
Boolean cone_3_cell(Triangulation *manifold, int *num_finite_vertices)
{
    Tetrahedron *tet0;
    if (!find_unconed_tet(manifold, &tet0))
        return FALSE;
    (*num_finite_vertices)++;
    one_to_four(tet0, &manifold->num_tetrahedra, -*num_finite_vertices);
    while (expand_coned_region(manifold))
        ;
    while (attempt_cancellation(manifold))
        ;
    if (!verify_coned_region(manifold))
        uFatalError("cone_3_cell", "canonize_part_2");
    return TRUE;
}

void step_one(Triangulation *manifold)
{
    initialize_tet_status(manifold);
    int num_finite_vertices = 0;
    while (cone_3_cell(manifold, &num_finite_vertices))
        ;
}

// --- step two: removing the faces of the decomposition --------------------

Boolean eliminate_opaque_face(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (FaceIndex f = 0; f < 4; f++)
            if (tet->canonize_info->face_status[f] == opaque_face) {
                // The texts name expand_coned_region here too; deliberate.
                if (two_to_three(tet, f, &manifold->num_tetrahedra, FALSE) != result_ok)
                    uFatalError("expand_coned_region", "canonize_part_2");
                return TRUE;
            }
    return FALSE;
}

void step_two(Triangulation *manifold)
{
    while (eliminate_opaque_face(manifold))
        ;
    while (attempt_cancellation(manifold))
        ;
}

}  // namespace
