// Classification of orbifold solutions, and the cusp data the reader needs.
// identify_cusps leaves every real cusp with the Euler characteristic of its
// link and one cone_points entry per singular edge end at it; finite vertices
// get neither count nor array, so num_cone_points always matches cone_points.

#include "kernel.h"
#include "my_identify_solution_type.h"
#include "my_volume.h"

// --- the cusp data the reader needs ------------------------------------------

namespace {
// The per-cusp table is indexed by cusp index: every real cusp needs an index
// in 0..num_cusps-1, and no cusp may carry an index beyond that range.
Boolean cusp_indices_in_range(Triangulation *manifold)
{
    for (Cusp *cusp : all_cusps(manifold)) {
        if (cusp->index >= manifold->num_cusps)
            return FALSE;
        if (!cusp->is_finite && cusp->index < 0)
            return FALSE;
    }
    return TRUE;
}

// An earlier call's arrays are released first; in a build whose copies share
// cone-point arrays (dedup) the array is not this cusp's to release, and
// free_triangulation reads the same switch.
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
    int *doubled_euler = my_new<int>(manifold->num_cusps);
    for (int i = 0; i < manifold->num_cusps; i++)
        doubled_euler[i] = 0;
    for (Cusp *cusp : all_cusps(manifold))
        cusp->num_cone_points = 0;

    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++)
            if (!tet->cusp[v]->is_finite)
                doubled_euler[tet->cusp[v]->index] -= 1;

    for (EdgeClass *edge : all_edge_classes(manifold)) {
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

    for (Cusp *cusp : all_cusps(manifold)) {
        release_cone_points(cusp);
        if (!cusp->is_finite) {
            cusp->euler_characteristic = doubled_euler[cusp->index] / 2;
            cusp->cone_points = my_new<int>(cusp->num_cone_points);
        }
        cusp->num_cone_points = 0;
    }

    for (EdgeClass *edge : all_edge_classes(manifold)) {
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

// --- classification of solutions ----------------------------------------------
// The orbifold Euler characteristic of every vertex link at the current cone
// orders, and the type of a converged solution.

namespace {

// The link of a finite vertex is a sphere.
constexpr double finite_vertex_link_euler_characteristic = 2.0;

// What a cone point of order n takes from the Euler characteristic of its
// link; order 0 (infinite order) takes 1.
double cone_point_defect(double n)
{
    return (n == 0) ? 1.0 : 1.0 - 1.0 / n;
}

Boolean is_invalid_solution(Triangulation *manifold)
{
    for (Cusp *cusp : all_cusps(manifold)) {
        double chi = cusp->orbifold_euler_characteristic;
        double ip = cusp->inner_product[ultimate];

        // Written so that a value that is not a number makes the cusp invalid.
        if ((chi >= 0 && chi < 1e-4) || (chi < 0 && chi > -1e-4)) {
            // A Euclidean link: the vertex must be ideal.
            if (!(ip >= -1e-4 && ip <= 1e-4))
                return TRUE;
        } else {
            // Spherical (finite vertex) or hyperbolic (hyperideal vertex):
            // the inner product must be clear of 0, with the opposite sign.
            if (!(chi * ip <= 0 && (ip >= 1e-4 || ip <= -1e-4)))
                return TRUE;
        }
    }
    return FALSE;
}

// The place for a test of degenerate solutions; none is made.
Boolean my_solution_is_degenerate(Triangulation *)
{
    return FALSE;
}

// The place for a test of flat solutions; none is made.
Boolean my_solution_is_flat(Triangulation *)
{
    return FALSE;
}

// Every orientation parameter at least -0.01; one that is not a number fails.
Boolean my_solution_is_geometric(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        if (!(tet->orientation_parameter[ultimate] >= -0.01))
            return FALSE;
    return TRUE;
}

}  // namespace

void compute_cusp_euler_characteristics(Triangulation *manifold)
{
    double *cone_order = my_new<double>(manifold->num_singular_arcs);

    for (EdgeClass *edge : all_edge_classes(manifold))
        if (edge->is_singular)
            cone_order[edge->singular_index] = edge->singular_order;

    for (Cusp *cusp : all_cusps(manifold)) {
        if (cusp->is_finite) {
            cusp->orbifold_euler_characteristic = finite_vertex_link_euler_characteristic;
            continue;
        }
        double chi = static_cast<double>(cusp->euler_characteristic);
        for (int k = 0; k < cusp->num_cone_points; k++)
            chi -= cone_point_defect(cone_order[cusp->cone_points[k]]);
        cusp->orbifold_euler_characteristic = chi;
    }

    // Finite vertices keep no cone-point list: their singular edge ends are
    // found from the edge classes, each end at the vertex counted once.
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        if (!edge->is_singular)
            continue;
        Tetrahedron *tet = edge->incident_tet;
        Cusp *ends[2] = {tet->cusp[one_vertex_at_edge[edge->incident_edge_index]],
                         tet->cusp[other_vertex_at_edge[edge->incident_edge_index]]};
        for (Cusp *end : ends)
            if (end->is_finite)
                end->orbifold_euler_characteristic -= cone_point_defect(edge->singular_order);
    }

    my_free(cone_order);
}

void my_identify_solution_type(Triangulation *manifold)
{
    Boolean ok;

    if (is_invalid_solution(manifold)) {
        manifold->solution_type[filled] = solution_invalid;
        return;
    }
    if (my_solution_is_degenerate(manifold)) {
        manifold->solution_type[filled] = solution_degenerate;
        return;
    }
    if (my_solution_is_flat(manifold)) {
        manifold->solution_type[filled] = solution_flat;
        return;
    }

    if (kernel_forms->classification_by_volume_threshold) {
        // ordersolve: a geometric solution must also have a volume above
        // 1e-4; any other is measured again against the same threshold.
        if (my_solution_is_geometric(manifold) && my_volume(manifold, &ok) > 1e-4)
            manifold->solution_type[filled] = solution_geometric;
        else if (my_volume(manifold, &ok) > 1e-4)
            manifold->solution_type[filled] = solution_nongeometric;
        else
            manifold->solution_type[filled] = solution_small_volume;
        return;
    }

    if (my_solution_is_geometric(manifold))
        manifold->solution_type[filled] = solution_geometric;
    else if (my_volume(manifold, &ok) > 0.01)
        manifold->solution_type[filled] = solution_nongeometric;
    else
        manifold->solution_type[filled] = solution_small_volume;
}
