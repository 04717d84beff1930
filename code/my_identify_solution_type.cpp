// Classification of orbifold solutions, and the cusp data the reader needs.
// identify_cusps leaves every real cusp with the Euler characteristic of its
// link and one cone_points entry per singular edge end at it; finite vertices
// get neither count nor array, so num_cone_points always matches cone_points.

#include "kernel.h"

// --- the cusp data the reader needs ------------------------------------------

namespace {
// The per-cusp table is indexed by cusp index: every real cusp needs an index
// in 0..num_cusps-1, and no cusp may carry an index beyond that range.
Boolean cusp_indices_in_range(Triangulation *manifold)
{
    for (Cusp *cusp = manifold->cusp_list_begin.next; cusp != &manifold->cusp_list_end; cusp = cusp->next) {
        if (cusp->index >= manifold->num_cusps)
            return FALSE;
        if (!cusp->is_finite && cusp->index < 0)
            return FALSE;
    }
    return TRUE;
}

// An earlier call's arrays are released first; in a build whose copies share
// cone-point arrays (dedup) the array is not this cusp's to release.
void release_cone_points(Cusp *cusp)
{
    if (cusp->cone_points != nullptr && kernel_forms->free_releases_cone_points)
        my_free(cusp->cone_points);
    cusp->cone_points = nullptr;
}
}

void identify_cusps(Triangulation *manifold)
{
    if (!cusp_indices_in_range(manifold))
        uFatalError("identify_cusps", "my_identify_solution_type");

    // Doubled link Euler characteristic per cusp index: -1 per corner, +2 per
    // edge end (the corners' -3 + 2 folded into one step).
    int *doubled_euler = static_cast<int *>(my_malloc(static_cast<size_t>(manifold->num_cusps) * sizeof(int)));
    for (int i = 0; i < manifold->num_cusps; i++)
        doubled_euler[i] = 0;
    for (Cusp *cusp = manifold->cusp_list_begin.next; cusp != &manifold->cusp_list_end; cusp = cusp->next)
        cusp->num_cone_points = 0;

    for (Tetrahedron *tet = manifold->tet_list_begin.next; tet != &manifold->tet_list_end; tet = tet->next)
        for (int v = 0; v < 4; v++)
            if (!tet->cusp[v]->is_finite)
                doubled_euler[tet->cusp[v]->index] -= 1;

    for (EdgeClass *edge = manifold->edge_list_begin.next; edge != &manifold->edge_list_end; edge = edge->next) {
        EdgeIndex e = edge->incident_edge_index;
        Cusp *ends[2] = {edge->incident_tet->cusp[other_vertex_at_edge[e]],
                         edge->incident_tet->cusp[one_vertex_at_edge[e]]};
        for (Cusp *end : ends) {
            if (end->index >= 0)
                doubled_euler[end->index] += 2;
            if (edge->is_singular)
                end->num_cone_points++;
        }
    }

    for (Cusp *cusp = manifold->cusp_list_begin.next; cusp != &manifold->cusp_list_end; cusp = cusp->next) {
        release_cone_points(cusp);
        if (!cusp->is_finite) {
            cusp->euler_characteristic = doubled_euler[cusp->index] / 2;
            cusp->cone_points = static_cast<int *>(my_malloc(static_cast<size_t>(cusp->num_cone_points) * sizeof(int)));
        }
        cusp->num_cone_points = 0;
    }

    for (EdgeClass *edge = manifold->edge_list_begin.next; edge != &manifold->edge_list_end; edge = edge->next) {
        if (!edge->is_singular)
            continue;
        EdgeIndex e = edge->incident_edge_index;
        Cusp *ends[2] = {edge->incident_tet->cusp[other_vertex_at_edge[e]],
                         edge->incident_tet->cusp[one_vertex_at_edge[e]]};
        for (Cusp *end : ends)
            if (!end->is_finite)
                end->cone_points[end->num_cone_points++] = edge->singular_index;
    }

    my_free(doubled_euler);
}
