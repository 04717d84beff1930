// Cusp neighbourhoods: a handle on a private copy of a manifold, filled where
// the filling is sound and canonized, whose horospherical cusp neighbourhoods
// a caller grows and shrinks by their displacements; the reaches, stoppers
// and ties that bound them; the planar layout of the cusp cross sections and
// the pictures drawn from it (cusp triangulation, Ford domain, horoballs).
//
// After every operation the handle's triangulation is canonized for the
// present displacements (its tilts follow them), every edge class's
// intercusp_distance and every cusp's stopper are current, and each cusp's
// displacement_exp is exp(displacement). Each tetrahedron's CuspNbhdPosition
// holds plane coordinates, at displacement 0, of its vertex triangles'
// corners; neighbouring triangles share their common side, and the moves that
// canonization makes carry the positions on through cn_find_third_corner.

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "kernel.h"
#include "cusp_neighborhoods.h"
#include "proto_canonize.h"
#include "choose_generators.h"
#include "cusp_cross_sections.h"
#include "Dehn_coefficients.h"
#include "filling.h"
#include "find_cusp.h"
#include "interface.h"
#include "triangulations.h"
#include "volume.h"

using namespace cusp_neighborhood_steps;

namespace {

// 3 sqrt(3) / 16: half the area to which every cusp cross section is scaled.
constexpr double cusp_volume_at_displacement_0 = 0.3247595264191645;
constexpr double shrink_step = 0.5;
// An edge from a cusp to itself within this of the shortest edge at the cusp
// gives its reach.
constexpr double reach_tolerance = 1e-6;
// Faces whose tilt sum is at most this are faces of the canonical cell
// decomposition.
constexpr double canonical_face_bound = -1e-7;

void initialize_cusp_displacements(Triangulation *manifold);
Boolean compute_cusp_reaches(CuspNeighborhoods *cusp_neighborhoods, int step_bound);
Boolean compute_one_reach(CuspNeighborhoods *cusp_neighborhoods, Cusp *cusp, int step_bound);
Cusp *some_tied_cusp(CuspNeighborhoods *cusp_neighborhoods);
void initialize_cusp_ties(CuspNeighborhoods *cusp_neighborhoods);
void compute_one_intercusp_distance(EdgeClass *edge);
void set_displacement(Cusp *cusp, double displacement);
FuncResult canonize_for_displacements(Triangulation *manifold);
void edge_end_cusps(EdgeClass *edge, Cusp *end[2]);

// The release of a list handed to a caller: its array (when there is one),
// then the list; nothing for nullptr.
template <typename List, typename Item> void free_list_and_array(List *list, Item *List::*array)
{
    if (list == nullptr)
        return;
    my_free(list->*array);
    my_free(list);
}

}  // namespace

// ===========================================================================
// The handle
// ===========================================================================

CuspNeighborhoods *initialize_cusp_neighborhoods(Triangulation *manifold)
{
    return initialize_cusp_neighborhoods_with_steps(manifold, max_shrink_steps);
}

CuspNeighborhoods *cusp_neighborhood_steps::initialize_cusp_neighborhoods_with_steps(Triangulation *manifold,
                                                                                     int step_bound)
{
    if (!all_Dehn_coefficients_are_relatively_prime_integers(manifold))
        return nullptr;

    Triangulation *private_triangulation = fill_reasonable_cusps(manifold);
    if (all_cusps_are_filled(private_triangulation)) {
        free_triangulation(private_triangulation);
        return nullptr;
    }
    // Before the canonization, whose tilts follow the displacements: the
    // manifold's cusps may carry displacements of their own.
    initialize_cusp_displacements(private_triangulation);
    if (canonize_for_displacements(private_triangulation) == result_failed) {
        free_triangulation(private_triangulation);
        return nullptr;
    }

    CuspNeighborhoods *cusp_neighborhoods = my_new<CuspNeighborhoods>(1);
    cusp_neighborhoods->its_triangulation = private_triangulation;

    if (!compute_cusp_reaches(cusp_neighborhoods, step_bound)) {
        free_cusp_neighborhoods(cusp_neighborhoods);
        return nullptr;
    }
    compute_cusp_stoppers(cusp_neighborhoods);
    initialize_cusp_ties(cusp_neighborhoods);
    initialize_cusp_nbhd_positions(cusp_neighborhoods);
    private_triangulation->volume = volume(private_triangulation, nullptr);

    return cusp_neighborhoods;
}

void free_cusp_neighborhoods(CuspNeighborhoods *cusp_neighborhoods)
{
    if (cusp_neighborhoods == nullptr)
        return;
    free_triangulation(cusp_neighborhoods->its_triangulation);
    my_free(cusp_neighborhoods);
}

int get_num_cusp_neighborhoods(CuspNeighborhoods *cusp_neighborhoods)
{
    return cusp_neighborhoods == nullptr ? 0 : get_num_cusps(cusp_neighborhoods->its_triangulation);
}

CuspTopology get_cusp_neighborhood_topology(CuspNeighborhoods *cusp_neighborhoods, int cusp_index)
{
    return find_cusp(cusp_neighborhoods->its_triangulation, cusp_index)->topology;
}

double get_cusp_neighborhood_displacement(CuspNeighborhoods *cusp_neighborhoods, int cusp_index)
{
    return find_cusp(cusp_neighborhoods->its_triangulation, cusp_index)->displacement;
}

Boolean get_cusp_neighborhood_tie(CuspNeighborhoods *cusp_neighborhoods, int cusp_index)
{
    return find_cusp(cusp_neighborhoods->its_triangulation, cusp_index)->is_tied;
}

double get_cusp_neighborhood_cusp_volume(CuspNeighborhoods *cusp_neighborhoods, int cusp_index)
{
    Cusp *cusp = find_cusp(cusp_neighborhoods->its_triangulation, cusp_index);
    return exp(cusp->displacement + cusp->displacement) * cusp_volume_at_displacement_0;
}

double get_cusp_neighborhood_manifold_volume(CuspNeighborhoods *cusp_neighborhoods)
{
    return cusp_neighborhoods->its_triangulation->volume;
}

Triangulation *get_cusp_neighborhood_manifold(CuspNeighborhoods *cusp_neighborhoods)
{
    Triangulation *copy;
    copy_triangulation(cusp_neighborhoods->its_triangulation, &copy);
    for (Cusp *cusp : all_cusps(copy)) {
        cusp->displacement = 0.0;
        cusp->displacement_exp = 1.0;
    }
    return copy;
}

double get_cusp_neighborhood_reach(CuspNeighborhoods *cusp_neighborhoods, int cusp_index)
{
    return find_cusp(cusp_neighborhoods->its_triangulation, cusp_index)->reach;
}

double get_cusp_neighborhood_max_reach(CuspNeighborhoods *cusp_neighborhoods)
{
    return cusp_neighborhoods->its_triangulation->max_reach;
}

double get_cusp_neighborhood_stopping_displacement(CuspNeighborhoods *cusp_neighborhoods, int cusp_index)
{
    return find_cusp(cusp_neighborhoods->its_triangulation, cusp_index)->stopping_displacement;
}

int get_cusp_neighborhood_stopper_cusp_index(CuspNeighborhoods *cusp_neighborhoods, int cusp_index)
{
    return find_cusp(cusp_neighborhoods->its_triangulation, cusp_index)->stopper_cusp->index;
}

void set_cusp_neighborhood_displacement(CuspNeighborhoods *cusp_neighborhoods, int cusp_index,
                                        double new_displacement)
{
    Triangulation *manifold = cusp_neighborhoods->its_triangulation;
    Cusp *cusp = find_cusp(manifold, cusp_index);

    // Written so that NaN, which no comparison lets through, also becomes 0:
    // it would make every length NaN.
    if (!(new_displacement >= 0.0))
        new_displacement = 0.0;

    if (cusp->is_tied) {
        if (new_displacement > manifold->tie_group_reach)
            new_displacement = manifold->tie_group_reach;
        for (Cusp *other : all_cusps(manifold))
            if (other->is_tied && new_displacement > other->stopping_displacement)
                new_displacement = other->stopping_displacement;
        for (Cusp *other : all_cusps(manifold))
            if (other->is_tied)
                set_displacement(other, new_displacement);
    } else {
        if (new_displacement > cusp->stopping_displacement)
            new_displacement = cusp->stopping_displacement;
        set_displacement(cusp, new_displacement);
    }

    if (canonize_for_displacements(manifold) != result_ok)
        uFatalError("set_cusp_neighborhood_displacement", "cusp_neighborhoods");
    compute_cusp_stoppers(cusp_neighborhoods);
}

void set_cusp_neighborhood_tie(CuspNeighborhoods *cusp_neighborhoods, int cusp_index, Boolean new_tie)
{
    Triangulation *manifold = cusp_neighborhoods->its_triangulation;
    find_cusp(manifold, cusp_index)->is_tied = new_tie;

    if (new_tie) {
        double least = DBL_MAX;
        for (Cusp *cusp : all_cusps(manifold))
            if (cusp->is_tied && cusp->displacement < least)
                least = cusp->displacement;
        for (Cusp *cusp : all_cusps(manifold))
            if (cusp->is_tied)
                set_displacement(cusp, least);
        if (canonize_for_displacements(manifold) != result_ok)
            uFatalError("set_cusp_neighborhood_tie", "cusp_neighborhoods");
        compute_cusp_stoppers(cusp_neighborhoods);
    }

    compute_tie_group_reach(cusp_neighborhoods, max_shrink_steps);
}

// ===========================================================================
// Distances, reaches, stoppers and ties
// ===========================================================================

namespace cusp_neighborhood_steps {

void compute_intercusp_distances(Triangulation *manifold)
{
    allocate_cross_sections(manifold);
    compute_cross_sections(manifold);
    for (EdgeClass *edge : all_edge_classes(manifold))
        compute_one_intercusp_distance(edge);
    free_cross_sections(manifold);
}

double compute_min_dist(Triangulation *manifold, Cusp *cusp, MinDistanceType min_distance_type)
{
    double min_dist = DBL_MAX;
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        Cusp *end[2];
        edge_end_cusps(edge, end);
        Boolean qualifies = FALSE;
        switch (min_distance_type) {
        case dist_cusp_self:
            qualifies = end[0] == cusp && end[1] == cusp;
            break;
        case dist_cusp_any:
            qualifies = end[0] == cusp || end[1] == cusp;
            break;
        case dist_tied_self:
            qualifies = end[0]->is_tied && end[1]->is_tied;
            break;
        case dist_tied_any:
            qualifies = end[0]->is_tied || end[1]->is_tied;
            break;
        }
        if (qualifies && edge->intercusp_distance < min_dist)
            min_dist = edge->intercusp_distance;
    }
    return min_dist;
}

void compute_cusp_stoppers(CuspNeighborhoods *cusp_neighborhoods)
{
    compute_intercusp_distances(cusp_neighborhoods->its_triangulation);
    stoppers_from_intercusp_distances(cusp_neighborhoods->its_triangulation);
}

void stoppers_from_intercusp_distances(Triangulation *manifold)
{
    for (Cusp *cusp : all_cusps(manifold)) {
        cusp->stopper_cusp = cusp;
        cusp->stopping_displacement = cusp->reach;
    }

    // Strict comparisons, end 0 before end 1: of equal limits the first met
    // names the stopper.
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        Cusp *end[2];
        edge_end_cusps(edge, end);
        for (int i = 0; i < 2; i++) {
            double possible = end[i]->displacement + edge->intercusp_distance;
            if (possible < end[i]->stopping_displacement) {
                end[i]->stopping_displacement = possible;
                end[i]->stopper_cusp = end[1 - i];
            }
        }
    }
}

void compute_tie_group_reach(CuspNeighborhoods *cusp_neighborhoods, int step_bound)
{
    Triangulation *manifold = cusp_neighborhoods->its_triangulation;
    Cusp *first_tied = some_tied_cusp(cusp_neighborhoods);
    if (first_tied == nullptr) {
        manifold->tie_group_reach = 0.0;
        return;
    }

    Triangulation *copy;
    copy_triangulation(manifold, &copy);
    for (int step = 0;; step++) {
        compute_intercusp_distances(copy);
        double dist_self = compute_min_dist(copy, nullptr, dist_tied_self);
        double dist_any = compute_min_dist(copy, nullptr, dist_tied_any);
        if (dist_self < dist_any + reach_tolerance) {
            manifold->tie_group_reach = first_tied->displacement + 0.5 * dist_self;
            free_triangulation(copy);
            return;
        }
        // No edge within the group has come out shortest: the group may
        // shrink but not grow.
        if (step == step_bound) {
            manifold->tie_group_reach = first_tied->displacement;
            free_triangulation(copy);
            return;
        }
        for (Cusp *other : all_cusps(copy))
            if (!other->is_tied)
                set_displacement(other, other->displacement - shrink_step);
        if (canonize_for_displacements(copy) != result_ok)
            uFatalError("compute_tie_group_reach", "cusp_neighborhoods");
    }
}

}  // namespace cusp_neighborhood_steps

namespace {

void initialize_cusp_displacements(Triangulation *manifold)
{
    for (Cusp *cusp : all_cusps(manifold))
        set_displacement(cusp, 0.0);
}

// FALSE when some cusp's reach ran out of shrinking steps.
Boolean compute_cusp_reaches(CuspNeighborhoods *cusp_neighborhoods, int step_bound)
{
    Triangulation *manifold = cusp_neighborhoods->its_triangulation;
    manifold->max_reach = 0.0;
    for (Cusp *cusp : all_cusps(manifold)) {
        if (!compute_one_reach(cusp_neighborhoods, cusp, step_bound))
            return FALSE;
        if (cusp->reach > manifold->max_reach)
            manifold->max_reach = cusp->reach;
    }
    return TRUE;
}

// The other cusps of a working copy shrink in steps until an edge from the
// cusp to itself is (within the tolerance) the shortest edge at it; the reach
// is half its length. FALSE, with no reach set, when the steps run out.
Boolean compute_one_reach(CuspNeighborhoods *cusp_neighborhoods, Cusp *cusp, int step_bound)
{
    Triangulation *copy;
    copy_triangulation(cusp_neighborhoods->its_triangulation, &copy);
    Cusp *counterpart = find_cusp(copy, cusp->index);

    for (int step = 0;; step++) {
        compute_intercusp_distances(copy);
        double dist_self = compute_min_dist(copy, counterpart, dist_cusp_self);
        double dist_any = compute_min_dist(copy, counterpart, dist_cusp_any);
        if (dist_self < dist_any + reach_tolerance) {
            cusp->reach = 0.5 * dist_self;
            free_triangulation(copy);
            return TRUE;
        }
        if (step == step_bound) {
            free_triangulation(copy);
            return FALSE;
        }
        for (Cusp *other : all_cusps(copy))
            if (other != counterpart)
                set_displacement(other, other->displacement - shrink_step);
        if (canonize_for_displacements(copy) != result_ok)
            uFatalError("compute_one_reach", "cusp_neighborhoods");
    }
}

Cusp *some_tied_cusp(CuspNeighborhoods *cusp_neighborhoods)
{
    for (Cusp *cusp : all_cusps(cusp_neighborhoods->its_triangulation))
        if (cusp->is_tied)
            return cusp;
    return nullptr;
}

void initialize_cusp_ties(CuspNeighborhoods *cusp_neighborhoods)
{
    for (Cusp *cusp : all_cusps(cusp_neighborhoods->its_triangulation))
        cusp->is_tied = FALSE;
    cusp_neighborhoods->its_triangulation->tie_group_reach = 0.0;
}

// The distance between the two end cusps' horospheres along the edge: each
// end's horosphere meets the two faces at the edge in sides of its vertex
// triangle, and the product of the four sides is exp(-2 distance).
void compute_one_intercusp_distance(EdgeClass *edge)
{
    Tetrahedron *tet = edge->incident_tet;
    EdgeIndex e = edge->incident_edge_index;
    const VertexIndex p[2] = {one_vertex_at_edge[e], other_vertex_at_edge[e]};
    const FaceIndex q[2] = {one_face_at_edge[e], other_face_at_edge[e]};

    double length[2][2];
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            length[i][j] = tet->cusp[p[i]]->displacement_exp * tet->cross_section->edge_length[p[i]][q[j]];

    double product = 1.0;
    product *= length[0][0];
    product *= length[0][1];
    product *= length[1][0];
    product *= length[1][1];
    edge->intercusp_distance = -0.5 * log(product);
}

void set_displacement(Cusp *cusp, double displacement)
{
    cusp->displacement = displacement;
    cusp->displacement_exp = exp(displacement);
}

// The canonization of the handle's triangulations: the shape-parameter form,
// whose tilts come from cross sections scaled by the cusps' displacements,
// whatever the program's forms. An unsolved triangulation is solved there.
FuncResult canonize_for_displacements(Triangulation *manifold)
{
    return proto_canonize_by_shapes(manifold);
}

// The cusps at end 0 and end 1 of the edge, read from its incident tetrahedron.
void edge_end_cusps(EdgeClass *edge, Cusp *end[2])
{
    Tetrahedron *tet = edge->incident_tet;
    EdgeIndex e = edge->incident_edge_index;
    end[0] = tet->cusp[one_vertex_at_edge[e]];
    end[1] = tet->cusp[other_vertex_at_edge[e]];
}

}  // namespace

// ===========================================================================
// Positions of the vertex triangles
// ===========================================================================

namespace {

// Curve counts cross from a triangle into its neighbour's, the sheet with them
// when the gluing preserves orientation.
Orientation neighbor_sheet(Permutation gluing, Orientation h)
{
    return even_gluing(gluing) ? opposite_orientation(h) : h;
}

// visit(tet, v, h) for each laid-out triangle at the cusp: tetrahedra in
// list order, then vertex and sheet.
template <typename Visit> void for_each_laid_out_triangle(Triangulation *manifold, Cusp *cusp, Visit visit)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (VertexIndex v = 0; v < 4; v++)
            if (tet->cusp[v] == cusp)
                for (int h = 0; h < 2; h++)
                    if (tet->cusp_nbhd_position->in_use[h][v])
                        visit(tet, v, static_cast<Orientation>(h));
}

// The three vertices other than v, from the lowest, in the order in which the
// sheet h turns round v.
void vertices_round(VertexIndex v, Orientation h, VertexIndex w[3])
{
    w[0] = v == 0 ? 1 : 0;
    w[1] = remaining_face[w[0]][v];
    w[2] = remaining_face[v][w[0]];
    if (h == left_handed) {
        VertexIndex swap = w[1];
        w[1] = w[2];
        w[2] = swap;
    }
}

void compute_translations(Triangulation *manifold);
void normalize_translations(Triangulation *manifold);

}  // namespace

void initialize_cusp_nbhd_positions(CuspNeighborhoods *cusp_neighborhoods)
{
    Triangulation *manifold = cusp_neighborhoods->its_triangulation;
    allocate_cross_sections(manifold);
    compute_cross_sections(manifold);
    allocate_cusp_nbhd_positions(cusp_neighborhoods);
    compute_cusp_nbhd_positions(cusp_neighborhoods);
    free_cross_sections(manifold);
}

void allocate_cusp_nbhd_positions(CuspNeighborhoods *cusp_neighborhoods)
{
    for (Tetrahedron *tet : all_tetrahedra(cusp_neighborhoods->its_triangulation)) {
        if (tet->cusp_nbhd_position != nullptr)
            uFatalError("allocate_cusp_nbhd_positions", "cusp_neighborhoods");
        tet->cusp_nbhd_position = my_new<CuspNbhdPosition>(1);
    }
}

void compute_cusp_nbhd_positions(CuspNeighborhoods *cusp_neighborhoods)
{
    Triangulation *manifold = cusp_neighborhoods->its_triangulation;

    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int h = 0; h < 2; h++)
            for (int v = 0; v < 4; v++) {
                for (int f = 0; f < 4; f++)
                    tet->cusp_nbhd_position->x[h][v][f] = Zero;
                tet->cusp_nbhd_position->in_use[h][v] = FALSE;
            }

    // Triangles of a component that the meridian never crosses stay unused.
    const int max_triangles = 8 * manifold->num_tetrahedra;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (VertexIndex v = 0; v < 4; v++) {
            if (tet->cusp_nbhd_position->in_use[right_handed][v] || tet->cusp_nbhd_position->in_use[left_handed][v])
                continue;
            for (int h = 0; h < 2; h++)
                if (contains_meridian(tet, static_cast<Orientation>(h), v)) {
                    set_one_component(tet, static_cast<Orientation>(h), v, max_triangles);
                    break;
                }
        }

    compute_translations(manifold);
    normalize_translations(manifold);
}

Boolean contains_meridian(Tetrahedron *tet, Orientation h, VertexIndex v)
{
    // A curve that crosses a triangle crosses at least two of its sides.
    FaceIndex w0 = v == 0 ? 1 : 0;
    FaceIndex w1 = remaining_face[v][w0];
    return tet->curve[M][h][v][w0] != 0 || tet->curve[M][h][v][w1] != 0;
}

void set_one_component(Tetrahedron *tet, Orientation h, VertexIndex v, int max_triangles)
{
    FaceIndex f[3];
    for (int k = 0, face = 0; face < 4; face++)
        if (face != v)
            f[k++] = static_cast<FaceIndex>(face);

    CuspNbhdPosition *start = tet->cusp_nbhd_position;
    start->x[h][v][f[0]] = Zero;
    start->x[h][v][f[1]] = Complex{tet->cross_section->edge_length[v][f[2]], 0.0};
    cn_find_third_corner(tet, h, v, f[0], f[1], f[2]);
    start->in_use[h][v] = TRUE;

    CuspTriangle *queue = my_new<CuspTriangle>(max_triangles);
    int queue_end = 0;
    queue[queue_end++] = {tet, h, v};

    for (int queue_begin = 0; queue_begin < queue_end; queue_begin++) {
        const CuspTriangle triangle = queue[queue_begin];
        for (FaceIndex ff = 0; ff < 4; ff++) {
            if (ff == triangle.v)
                continue;
            Permutation gluing = triangle.tet->gluing[ff];
            Tetrahedron *nbr = triangle.tet->neighbor[ff];
            VertexIndex nbr_v = evaluate_permutation(gluing, triangle.v);
            Orientation nbr_h = neighbor_sheet(gluing, triangle.h);
            CuspNbhdPosition *nbr_position = nbr->cusp_nbhd_position;
            if (nbr_position->in_use[nbr_h][nbr_v])
                continue;

            // The two corners on the shared side, in ff, come across as they are.
            const FaceIndex side[3] = {remaining_face[triangle.v][ff], remaining_face[ff][triangle.v], ff};
            FaceIndex nbr_f[3];
            for (int i = 0; i < 3; i++)
                nbr_f[i] = evaluate_permutation(gluing, side[i]);
            for (int i = 0; i < 2; i++)
                nbr_position->x[nbr_h][nbr_v][nbr_f[i]] =
                    triangle.tet->cusp_nbhd_position->x[triangle.h][triangle.v][side[i]];
            cn_find_third_corner(nbr, nbr_h, nbr_v, nbr_f[0], nbr_f[1], nbr_f[2]);
            nbr_position->in_use[nbr_h][nbr_v] = TRUE;

            if (queue_end == max_triangles)
                uFatalError("set_one_component", "cusp_neighborhoods");
            queue[queue_end++] = {nbr, nbr_h, nbr_v};
        }
    }

    my_free(queue);
}

void cn_find_third_corner(Tetrahedron *tet, Orientation h, VertexIndex v, FaceIndex f0, FaceIndex f1,
                          FaceIndex f2)
{
    // Ordered so that (f0, f1, f2) turns the sheet's way round v.
    Orientation handedness = remaining_face[f0][f1] == f2 ? right_handed : left_handed;
    if (handedness != h) {
        FaceIndex swap = f0;
        f0 = f1;
        f1 = swap;
    }

    Complex *x = tet->cusp_nbhd_position->x[h][v];
    Complex s = complex_minus(x[f1], x[f0]);
    Complex z = tet->shape[complete]->cwl[ultimate][edge3_between_vertices[v][f0]].rect;
    if (h == left_handed)
        z = complex_conjugate(complex_div(One, z));
    x[f2] = complex_plus(x[f0], complex_mult(z, s));
}

namespace cusp_neighborhood_steps {

int corner_flow(int A, int B)
{
    // Zero counts as non-negative.
    if ((A >= 0) == (B >= 0))
        return 0;
    return (A + B >= 0) == (B >= 0) ? -A : B;
}

}  // namespace cusp_neighborhood_steps

namespace {

// Each curve's translation sums, over the corners it turns round, the sides
// it crosses there weighted by the strands turning; on each sheet only the
// strands turning one way count, so that each closed curve is counted once.
void compute_translations(Triangulation *manifold)
{
    for (Cusp *cusp : all_cusps(manifold))
        cusp->translation[M] = cusp->translation[L] = Zero;

    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        CuspNbhdPosition *position = tet->cusp_nbhd_position;
        for (VertexIndex v = 0; v < 4; v++) {
            Cusp *cusp = tet->cusp[v];
            for (int k = M; k <= L; k++)
                for (FaceIndex f = 0; f < 4; f++) {
                    if (f == v)
                        continue;
                    FaceIndex f1 = remaining_face[f][v];
                    FaceIndex f2 = remaining_face[v][f];
                    for (int h = 0; h < 2; h++) {
                        if (!position->in_use[h][v])
                            continue;
                        int flow = corner_flow(tet->curve[k][h][v][f1], tet->curve[k][h][v][f2]);
                        if ((h == right_handed && flow < 0) || (h == left_handed && flow > 0))
                            cusp->translation[k] =
                                complex_plus(cusp->translation[k],
                                             complex_real_mult(flow, complex_minus(position->x[h][v][f2],
                                                                                   position->x[h][v][f1])));
                    }
                }
        }
    }
}

// Turns each cusp's picture so that its longitude translation is real and
// positive; the turn is kept in the cusp's scratch.
void normalize_translations(Triangulation *manifold)
{
    for (Cusp *cusp : all_cusps(manifold)) {
        Complex u = cusp->translation[L];
        double length = complex_modulus(u);
        if (length < 0.01)
            uFatalError("compute_cusp_nbhd_positions", "cusp_neighborhoods");
        cusp->scratch = complex_div(One, complex_real_mult(1.0 / length, u));
        cusp->translation[M] = complex_mult(cusp->translation[M], cusp->scratch);
        cusp->translation[L] = complex_mult(cusp->translation[L], cusp->scratch);
        cusp->translation[L].imag = 0.0;
    }

    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int h = 0; h < 2; h++)
            for (VertexIndex v = 0; v < 4; v++) {
                if (!tet->cusp_nbhd_position->in_use[h][v])
                    continue;
                for (FaceIndex f = 0; f < 4; f++)
                    if (f != v)
                        tet->cusp_nbhd_position->x[h][v][f] =
                            complex_mult(tet->cusp_nbhd_position->x[h][v][f], tet->cusp[v]->scratch);
            }
}

}  // namespace

// ===========================================================================
// Pictures of one cusp: translations, cusp triangulation, Ford domain
// ===========================================================================

namespace {

// Each glued face pair once: the side whose tetrahedron comes first in the
// list reports it (the numbering gives the list positions), and of a face
// glued to another face of its own tetrahedron, the lower face.
Boolean reports_face_pair(Tetrahedron *tet, FaceIndex f)
{
    Tetrahedron *nbr = tet->neighbor[f];
    if (nbr->index < tet->index)
        return FALSE;
    return nbr != tet || f <= evaluate_permutation(tet->gluing[f], f);
}

// Faces of the canonical cell decomposition: tilt sum at most -1e-7.
Boolean lies_on_canonical_face(Tetrahedron *tet, FaceIndex f)
{
    Tetrahedron *nbr = tet->neighbor[f];
    return tet->tilt[f] + nbr->tilt[evaluate_permutation(tet->gluing[f], f)] <= canonical_face_bound;
}

// A list with room for 12 segments per tetrahedron: 2n glued face pairs, each
// seen from its three corners, on at most two sheets.
CuspNbhdSegmentList *new_segment_list(Triangulation *manifold)
{
    CuspNbhdSegmentList *list = my_new<CuspNbhdSegmentList>(1);
    list->num_segments = 0;
    list->segment = my_new<CuspNbhdSegment>(12 * static_cast<size_t>(manifold->num_tetrahedra));
    return list;
}

// The next free segment; fatal, with the query's texts, when there is no room.
CuspNbhdSegment *next_segment(Triangulation *manifold, CuspNbhdSegmentList *list, const char *query)
{
    if (list->num_segments == 12 * manifold->num_tetrahedra)
        uFatalError(query, "cusp_neighborhoods");
    return &list->segment[list->num_segments++];
}

// visit(tet, v, h, f) for each side, in face f, of a laid-out triangle at the
// cusp whose face is a face of the canonical decomposition, each glued face
// pair once; in list order of the tetrahedra, then vertex, sheet and face.
template <typename Visit> void for_each_canonical_side(Triangulation *manifold, Cusp *cusp, Visit visit)
{
    number_the_tetrahedra(manifold);
    for_each_laid_out_triangle(manifold, cusp, [&](Tetrahedron *tet, VertexIndex v, Orientation h) {
        for (FaceIndex f = 0; f < 4; f++)
            if (f != v && reports_face_pair(tet, f) && lies_on_canonical_face(tet, f))
                visit(tet, v, h, f);
    });
}

void compute_dual_points(Triangulation *manifold, Cusp *cusp);

}  // namespace

void get_cusp_neighborhood_translations(CuspNeighborhoods *cusp_neighborhoods, int cusp_index, Complex *meridian,
                                        Complex *longitude)
{
    Cusp *cusp = find_cusp(cusp_neighborhoods->its_triangulation, cusp_index);
    *meridian = complex_real_mult(cusp->displacement_exp, cusp->translation[M]);
    *longitude = complex_real_mult(cusp->displacement_exp, cusp->translation[L]);
}

CuspNbhdSegmentList *get_cusp_neighborhood_triangulation(CuspNeighborhoods *cusp_neighborhoods, int cusp_index)
{
    Triangulation *manifold = cusp_neighborhoods->its_triangulation;
    Cusp *cusp = find_cusp(manifold, cusp_index);
    number_the_edge_classes(manifold);

    CuspNbhdSegmentList *list = new_segment_list(manifold);
    for_each_canonical_side(manifold, cusp, [&](Tetrahedron *tet, VertexIndex v, Orientation h, FaceIndex f) {
        const Complex *x = tet->cusp_nbhd_position->x[h][v];
        FaceIndex start = remaining_face[f][v];
        FaceIndex end = remaining_face[v][f];
        CuspNbhdSegment *segment = next_segment(manifold, list, "get_cusp_neighborhood_triangulation");
        segment->endpoint[0] = complex_real_mult(cusp->displacement_exp, x[start]);
        segment->endpoint[1] = complex_real_mult(cusp->displacement_exp, x[end]);
        segment->start_index = tet->edge_class[edge_between_vertices[v][start]]->index;
        segment->middle_index = tet->edge_class[edge_between_faces[v][f]]->index;
        segment->end_index = tet->edge_class[edge_between_vertices[v][end]]->index;
    });
    return list;
}

CuspNbhdSegmentList *get_cusp_neighborhood_Ford_domain(CuspNeighborhoods *cusp_neighborhoods, int cusp_index)
{
    Triangulation *manifold = cusp_neighborhoods->its_triangulation;
    Cusp *cusp = find_cusp(manifold, cusp_index);
    compute_dual_points(manifold, cusp);

    CuspNbhdSegmentList *list = new_segment_list(manifold);
    for_each_canonical_side(manifold, cusp, [&](Tetrahedron *tet, VertexIndex v, Orientation h, FaceIndex f) {
        const Complex *x = tet->cusp_nbhd_position->x[h][v];
        Permutation gluing = tet->gluing[f];
        VertexIndex nbr_v = evaluate_permutation(gluing, v);
        const Complex *nbr_x = tet->neighbor[f]->cusp_nbhd_position->x[neighbor_sheet(gluing, h)][nbr_v];
        FaceIndex u = remaining_face[v][f];
        FaceIndex nbr_u = evaluate_permutation(gluing, u);

        // The neighbour's dual point, moved into this triangle's coordinates
        // through the shared corner u.
        CuspNbhdSegment *segment = next_segment(manifold, list, "get_cusp_neighborhood_Ford_domain");
        segment->endpoint[0] = x[v];
        segment->endpoint[1] = complex_plus(
            nbr_x[nbr_v], complex_real_mult(cusp->displacement_exp, complex_minus(x[u], nbr_x[nbr_u])));
        segment->start_index = segment->middle_index = segment->end_index = -1;
    });
    return list;
}

void free_cusp_neighborhood_segment_list(CuspNbhdSegmentList *segment_list)
{
    free_list_and_array(segment_list, &CuspNbhdSegmentList::segment);
}

namespace {

// Each triangle's dual point, in its slot x[h][v][v], scaled: the meeting
// point of two of its sides' lines, each moved by its face's tilt, a signed
// distance in the picture scaled by the displacement.
void compute_dual_points(Triangulation *manifold, Cusp *cusp)
{
    for_each_laid_out_triangle(manifold, cusp, [&](Tetrahedron *tet, VertexIndex v, Orientation h) {
        Complex *x = tet->cusp_nbhd_position->x[h][v];
        VertexIndex w[3];
        vertices_round(v, h, w);
        Complex corner[3];
        for (int i = 0; i < 3; i++)
            corner[i] = complex_real_mult(cusp->displacement_exp, x[w[i]]);

        double a[2], b[2], c[2];
        for (int i = 0; i < 2; i++) {
            Complex delta = complex_minus(corner[(i + 1) % 3], corner[i]);
            Complex inward_normal = {delta.imag, -delta.real};
            double length = complex_modulus(inward_normal);
            double tilt = tet->tilt[w[(i + 2) % 3]];
            Complex p = complex_plus(corner[i], complex_real_mult(tilt / length, inward_normal));
            a[i] = delta.imag;
            b[i] = -delta.real;
            c[i] = delta.imag * p.real - delta.real * p.imag;
        }

        double det = a[0] * b[1] - a[1] * b[0];
        x[v].real = (c[0] * b[1] - b[0] * c[1]) / det;
        x[v].imag = (a[0] * c[1] - a[1] * c[0]) / det;
    });
}

}  // namespace

// ===========================================================================
// Horoballs
// ===========================================================================

namespace {

// A horoball of the full list while it is being built.
struct TilingHoroball {
    CuspNbhdHoroball data;
    TilingHoroball *next;
};

// A lift of a tetrahedron into upper half-space, seen on one sheet.
struct TilingTet {
    Tetrahedron *underlying_tet;
    Orientation orientation;
    Complex corner[4];
    double horoball_height[4];
    Boolean neighbor_found[4];
    TilingTet *next;          // the queue
    TilingTet *left, *right;  // the key tree
    double key;
    TilingTet *next_subtree;  // the explicit stack of a tree walk
    unsigned long long cell;  // the hashed cell of its corners (LiftCells)
    TilingTet *next_made;     // the lifts kept, in the order they were made
};

struct TilingQueue {
    TilingTet *begin;
    TilingTet *end;
};

// The weights of the four corners' lattice coordinates in a sort key.
const double coefficient[4][2] = {{37, 25}, {43, 13}, {2, 29}, {11, 7}};

// Corners this far out (the cusp's own point at infinity among them) give a
// lift the key that drops it.
constexpr double far_corner_bound = 1e6;
constexpr double dropped_key = -1.0;
// Lifts whose keys differ by less than this are compared corner by corner.
constexpr double key_window = 1e-4;
constexpr double same_corner_tolerance = 1e-6;
constexpr double north_pole_tolerance = -1e-6;
// Horoballs whose centres lie within their radius less this, up to the cusp's
// translations, are one horoball.
constexpr double cull_margin = 0.001;

// A grid on the torus that is the plane modulo the cusp's translations, in
// the coordinates of a reduced basis of them (so that no cell is long and
// thin). The repeat search and the culling look for points near a given
// one up to the translations: they look in the cells round it only, then
// make their own comparisons there, so the cells only save work.
struct TorusGrid {
    double to_lattice[2][2];  // a plane point's coordinates in the basis
    double stretch[2];        // the most a coordinate moves per unit moved in the plane
    long long cells[2];       // cells along each coordinate
};

// The lifts kept, hashed by the torus cell of corner 0 and the cell of
// corner 1 less corner 0: a repeat lies in the same cells, up to the
// tolerances. The initial lifts are left out (no lift can repeat one). An
// open-addressed table of (hashed cell, lift), at most half full, so that a
// search reads the lifts of its own cells only.
struct LiftSlot {
    unsigned long long cell;
    TilingTet *lift;  // nullptr for an empty slot
};

struct LiftCells {
    Boolean in_use;  // FALSE when the translations span no lattice, or after a key of NaN
    TorusGrid grid;
    LiftSlot *slot;
    unsigned long long num_slots;  // a power of two
    unsigned long long num_lifts;
};

// The state of one development of the full list.
struct Tiling {
    Cusp *cusp;
    double cutoff_height;
    Complex meridian, longitude;  // scaled
    double parallelogram_to_square[2][2];
    TilingQueue queue;
    // The key tree is only grown when a repeat search needs its walk; until
    // then the lifts wait on the list of those made, in the order in which
    // the tree takes them.
    TilingTet *tree;
    Boolean tree_grown;
    TilingTet *first_made, **last_made;
    TilingHoroball *horoballs;
    LiftCells lift_cells;
};

CuspNbhdHoroballList *get_quick_horoball_list(CuspNeighborhoods *cusp_neighborhoods, Cusp *cusp);
CuspNbhdHoroballList *get_full_horoball_list(CuspNeighborhoods *cusp_neighborhoods, Cusp *cusp,
                                             double cutoff_height);
Complex scaled_translation(Cusp *cusp, PeripheralCurve c);
Complex reduced_by_lattice(Complex delta, Complex meridian, Complex longitude);
Boolean make_torus_grid(Complex meridian, Complex longitude, double cell_width, TorusGrid *grid);
void torus_position(const TorusGrid *grid, Complex point, double position[2]);
long long cell_index(double x);
long long cell_of(double position, long long cells);
unsigned long long cell_hash(const long long cell[], int num_coordinates);
Boolean sorted_by_radius(const CuspNbhdHoroballList *horoball_list);
void cull_by_scan(Complex meridian, Complex longitude, CuspNbhdHoroballList *horoball_list);

// The kept horoballs of the culling, by cell. The cells are as wide as twice
// the smallest radius in the window when they were filled, so that a cell
// holds few horoballs and a duplicate lies in the cells next to the
// candidate's; they are filled afresh once the search radius outgrows them.
// Kept horoballs that have left the window stay in their cells and are passed
// over.
struct HoroballCells {
    Complex meridian, longitude;  // scaled
    TorusGrid grid;
    double cell_width;  // 0 until the cells are first filled
    const CuspNbhdHoroball *horoball;
    int *bucket;        // per bucket, its last kept horoball, or -1
    int *next_in_cell;  // per kept horoball, the one before it in its bucket
    unsigned long long num_buckets;  // a power of two
};

void start_horoball_cells(HoroballCells *cells, const CuspNbhdHoroball *horoball, int num_horoballs);
void fill_horoball_cells(HoroballCells *cells, int window_begin, int num_kept);
void add_to_horoball_cells(HoroballCells *cells, int k);
Boolean duplicate_in_window(const HoroballCells *cells, CuspNbhdHoroball candidate, double cutoff_radius,
                            int window_begin);
void free_horoball_cells(HoroballCells *cells);

}  // namespace

CuspNbhdHoroballList *get_cusp_neighborhood_horoballs(CuspNeighborhoods *cusp_neighborhoods, int cusp_index,
                                                      Boolean full_list, double cutoff_height)
{
    Cusp *cusp = find_cusp(cusp_neighborhoods->its_triangulation, cusp_index);
    // So that a horoball exactly at the cutoff is kept.
    cutoff_height -= 1e-6;

    CuspNbhdHoroballList *list = full_list ? get_full_horoball_list(cusp_neighborhoods, cusp, cutoff_height)
                                           : get_quick_horoball_list(cusp_neighborhoods, cusp);
    // An empty list has no array to sort.
    if (list != nullptr && list->num_horoballs > 0) {
        qsort(list->horoball, list->num_horoballs, sizeof(CuspNbhdHoroball), compare_horoballs);
        cull_duplicate_horoballs(cusp, list);
    }
    return list;
}

void free_cusp_neighborhood_horoball_list(CuspNbhdHoroballList *horoball_list)
{
    free_list_and_array(horoball_list, &CuspNbhdHoroballList::horoball);
}

int compare_horoballs(const void *horoball0, const void *horoball1)
{
    double radius0 = static_cast<const CuspNbhdHoroball *>(horoball0)->radius;
    double radius1 = static_cast<const CuspNbhdHoroball *>(horoball1)->radius;
    if (radius0 < radius1)
        return -1;
    if (radius0 > radius1)
        return 1;
    return 0;
}

namespace cusp_neighborhood_steps {

void cull_duplicate_horoballs(Cusp *cusp, CuspNbhdHoroballList *horoball_list)
{
    HoroballCells cells;
    cells.meridian = scaled_translation(cusp, M);
    cells.longitude = scaled_translation(cusp, L);
    if (horoball_list->num_horoballs == 0 || !sorted_by_radius(horoball_list) ||
        !make_torus_grid(cells.meridian, cells.longitude, 1.0, &cells.grid)) {
        cull_by_scan(cells.meridian, cells.longitude, horoball_list);
        return;
    }

    // A candidate of radius r is compared with the kept horoballs of radius
    // at least r - cull_margin: the list being sorted, those from
    // window_begin on.
    CuspNbhdHoroball *horoball = horoball_list->horoball;
    start_horoball_cells(&cells, horoball, horoball_list->num_horoballs);
    int num_kept = 0, window_begin = 0;
    for (int i = 0; i < horoball_list->num_horoballs; i++) {
        const CuspNbhdHoroball candidate = horoball[i];
        const double cutoff_radius = candidate.radius - cull_margin;
        while (window_begin < num_kept && horoball[window_begin].radius < cutoff_radius)
            window_begin++;
        // No centre lies within a distance of 0 or less.
        if (cutoff_radius > 0.0 && window_begin < num_kept) {
            if (cutoff_radius > cells.cell_width)
                fill_horoball_cells(&cells, window_begin, num_kept);
            if (duplicate_in_window(&cells, candidate, cutoff_radius, window_begin))
                continue;
        }
        horoball[num_kept] = candidate;
        if (cells.cell_width > 0.0)
            add_to_horoball_cells(&cells, num_kept);
        num_kept++;
    }
    horoball_list->num_horoballs = num_kept;
    free_horoball_cells(&cells);
}

}  // namespace cusp_neighborhood_steps

namespace {

Complex scaled_translation(Cusp *cusp, PeripheralCurve c)
{
    return complex_real_mult(cusp->displacement_exp, cusp->translation[c]);
}

// delta less whole meridians (by its imaginary part), then whole longitudes
// (which are real), to the parallelogram round 0.
Complex reduced_by_lattice(Complex delta, Complex meridian, Complex longitude)
{
    delta = complex_minus(delta, complex_real_mult(floor(delta.imag / meridian.imag + 0.5), meridian));
    delta = complex_minus(delta, complex_real_mult(floor(delta.real / longitude.real + 0.5), longitude));
    return delta;
}

// --- The torus grid -----------------------------------------------------------------

// FALSE when the translations span no lattice. Otherwise each coordinate has
// as many cells as fit with the cell at least cell_width across, at most
// 2^30.
Boolean make_torus_grid(Complex meridian, Complex longitude, double cell_width, TorusGrid *grid)
{
    // Lagrange's reduction: the shorter vector first, the other made as short
    // as whole multiples of the first allow. The bound stops a lattice of
    // NaN.
    Complex e[2] = {meridian, longitude};
    for (int step = 0; step < 200; step++) {
        if (complex_modulus_squared(e[1]) < complex_modulus_squared(e[0])) {
            Complex swap = e[0];
            e[0] = e[1];
            e[1] = swap;
        }
        double mu = floor((e[0].real * e[1].real + e[0].imag * e[1].imag) / complex_modulus_squared(e[0]) + 0.5);
        if (!(mu != 0.0))
            break;
        e[1] = complex_minus(e[1], complex_real_mult(mu, e[0]));
    }

    double det = e[0].real * e[1].imag - e[0].imag * e[1].real;
    if (!std::isfinite(det) || det == 0.0)
        return FALSE;
    grid->to_lattice[0][0] = e[1].imag / det;
    grid->to_lattice[0][1] = -e[1].real / det;
    grid->to_lattice[1][0] = -e[0].imag / det;
    grid->to_lattice[1][1] = e[0].real / det;
    for (int k = 0; k < 2; k++) {
        grid->stretch[k] = sqrt(grid->to_lattice[k][0] * grid->to_lattice[k][0] +
                                grid->to_lattice[k][1] * grid->to_lattice[k][1]);
        double cells = floor(1.0 / (cell_width * grid->stretch[k]));
        grid->cells[k] = cells < 1.0 ? 1 : cells > 1073741824.0 ? 1073741824 : static_cast<long long>(cells);
    }
    return TRUE;
}

// The point's coordinates modulo 1, in cells.
void torus_position(const TorusGrid *grid, Complex point, double position[2])
{
    for (int k = 0; k < 2; k++) {
        double t = grid->to_lattice[k][0] * point.real + grid->to_lattice[k][1] * point.imag;
        position[k] = (t - floor(t)) * static_cast<double>(grid->cells[k]);
    }
}

// floor(x) as a cell index; 0 for a value that is not finite or too large
// for one (a lift or centre of NaN, which matches nothing anyway).
long long cell_index(double x)
{
    return std::abs(x) < 4e18 ? static_cast<long long>(floor(x)) : 0;
}

// The cell of a position in [0, cells]; the end (by rounding) wraps to 0.
long long cell_of(double position, long long cells)
{
    long long cell = cell_index(position);
    return cell >= cells || cell < 0 ? 0 : cell;
}

// The cells round a position that a point within distance d (in cells, along
// the coordinate) can lie in: first and count, the first taken modulo the
// cells by the caller; all cells when there are as few.
void cells_within(double position, double d, long long cells, long long *first, long long *count)
{
    long long reach = d < static_cast<double>(cells) ? static_cast<long long>(d) + 1 : cells;
    if (2 * reach + 1 >= cells) {
        *first = 0;
        *count = cells;
    } else {
        *first = cell_of(position, cells) - reach;
        *count = 2 * reach + 1;
    }
}

long long wrapped(long long cell, long long cells)
{
    cell %= cells;
    return cell < 0 ? cell + cells : cell;
}

// A cell's place in a hash table (splitmix64's finaliser over the coordinates).
unsigned long long cell_hash(const long long cell[], int num_coordinates)
{
    unsigned long long h = 0x9e3779b97f4a7c15ULL;
    for (int k = 0; k < num_coordinates; k++) {
        h ^= static_cast<unsigned long long>(cell[k]) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h ^= h >> 30;
        h *= 0xbf58476d1ce4e5b9ULL;
        h ^= h >> 27;
        h *= 0x94d049bb133111ebULL;
        h ^= h >> 31;
    }
    return h;
}

// --- The culling's cells ------------------------------------------------------------

// The window of the culling is a stretch of the kept horoballs only when
// their radii ascend (and none is NaN, which ends the scan of the window).
Boolean sorted_by_radius(const CuspNbhdHoroballList *horoball_list)
{
    for (int i = 0; i < horoball_list->num_horoballs; i++)
        if (std::isnan(horoball_list->horoball[i].radius) ||
            (i > 0 && horoball_list->horoball[i].radius < horoball_list->horoball[i - 1].radius))
            return FALSE;
    return TRUE;
}

// Each kept horoball against the kept ones from the last backwards, down to
// the first of radius below the window: for a list that is not sorted, and
// for translations that span no lattice, where the grid cannot be drawn.
void cull_by_scan(Complex meridian, Complex longitude, CuspNbhdHoroballList *horoball_list)
{
    CuspNbhdHoroball *horoball = horoball_list->horoball;
    int num_kept = 0;
    for (int i = 0; i < horoball_list->num_horoballs; i++) {
        const CuspNbhdHoroball candidate = horoball[i];
        double cutoff_radius = candidate.radius - cull_margin;
        Boolean is_duplicate = FALSE;
        for (int j = num_kept - 1; j >= 0 && horoball[j].radius >= cutoff_radius; j--) {
            Complex delta = reduced_by_lattice(complex_minus(candidate.center, horoball[j].center), meridian, longitude);
            if (complex_modulus(delta) < cutoff_radius) {
                is_duplicate = TRUE;
                break;
            }
        }
        if (!is_duplicate)
            horoball[num_kept++] = candidate;
    }
    horoball_list->num_horoballs = num_kept;
}

void start_horoball_cells(HoroballCells *cells, const CuspNbhdHoroball *horoball, int num_horoballs)
{
    cells->cell_width = 0.0;
    cells->horoball = horoball;
    cells->num_buckets = 1;
    while (cells->num_buckets < 2 * static_cast<unsigned long long>(num_horoballs))
        cells->num_buckets *= 2;
    cells->bucket = my_new<int>(cells->num_buckets);
    cells->next_in_cell = my_new<int>(static_cast<size_t>(num_horoballs));
}

unsigned long long horoball_bucket(const HoroballCells *cells, Complex center)
{
    double position[2];
    torus_position(&cells->grid, center, position);
    const long long cell[2] = {cell_of(position[0], cells->grid.cells[0]), cell_of(position[1], cells->grid.cells[1])};
    return cell_hash(cell, 2) & (cells->num_buckets - 1);
}

// The cells drawn afresh for the window's smallest radius, holding the window.
void fill_horoball_cells(HoroballCells *cells, int window_begin, int num_kept)
{
    cells->cell_width = 2.0 * cells->horoball[window_begin].radius;
    make_torus_grid(cells->meridian, cells->longitude, cells->cell_width, &cells->grid);
    for (unsigned long long b = 0; b < cells->num_buckets; b++)
        cells->bucket[b] = -1;
    for (int k = window_begin; k < num_kept; k++)
        add_to_horoball_cells(cells, k);
}

void add_to_horoball_cells(HoroballCells *cells, int k)
{
    unsigned long long b = horoball_bucket(cells, cells->horoball[k].center);
    cells->next_in_cell[k] = cells->bucket[b];
    cells->bucket[b] = k;
}

// Whether a kept horoball of the window lies within cutoff_radius of the
// candidate, up to the translations, by the culling's own comparison. Only
// the cells within that distance, a little widened for rounding, are looked
// in.
Boolean duplicate_in_window(const HoroballCells *cells, CuspNbhdHoroball candidate, double cutoff_radius,
                            int window_begin)
{
    const TorusGrid *grid = &cells->grid;
    double position[2];
    torus_position(grid, candidate.center, position);
    const double search = cutoff_radius * (1.0 + 1e-9) + 1e-9;
    long long first[2], count[2];
    for (int k = 0; k < 2; k++)
        cells_within(position[k], search * grid->stretch[k] * static_cast<double>(grid->cells[k]), grid->cells[k],
                     &first[k], &count[k]);

    for (long long a = 0; a < count[0]; a++)
        for (long long b = 0; b < count[1]; b++) {
            const long long cell[2] = {wrapped(first[0] + a, grid->cells[0]), wrapped(first[1] + b, grid->cells[1])};
            for (int j = cells->bucket[cell_hash(cell, 2) & (cells->num_buckets - 1)]; j >= 0;
                 j = cells->next_in_cell[j]) {
                if (j < window_begin)
                    continue;
                Complex delta = reduced_by_lattice(complex_minus(candidate.center, cells->horoball[j].center),
                                                   cells->meridian, cells->longitude);
                if (complex_modulus(delta) < cutoff_radius)
                    return TRUE;
            }
        }
    return FALSE;
}

void free_horoball_cells(HoroballCells *cells)
{
    my_free(cells->bucket);
    my_free(cells->next_in_cell);
}

// --- The quick list --------------------------------------------------------------

struct QuickList {
    CuspNbhdHoroballList *list;
    int room;
};

void append_quick_horoball(QuickList *quick, Complex center, double radius, int cusp_index)
{
    // The room is never exceeded on a triangulation of a cusped manifold. The
    // texts name the cusp triangulation's query: they are the system's own.
    if (quick->list->num_horoballs == quick->room)
        uFatalError("get_cusp_neighborhood_triangulation", "cusp_neighborhoods");
    CuspNbhdHoroball *horoball = &quick->list->horoball[quick->list->num_horoballs++];
    horoball->center = center;
    horoball->radius = radius;
    horoball->cusp_index = cusp_index;
}

// The horoballs at the far ends of the edges at the cusp.
void get_quick_edge_horoballs(Triangulation *manifold, Cusp *cusp, QuickList *quick)
{
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        double radius = 0.5 * exp(-edge->intercusp_distance);
        Tetrahedron *tet = edge->incident_tet;
        EdgeIndex e = edge->incident_edge_index;
        const VertexIndex p[2] = {one_vertex_at_edge[e], other_vertex_at_edge[e]};
        for (int i = 0; i < 2; i++) {
            if (tet->cusp[p[i]] != cusp)
                continue;
            for (int h = 0; h < 2; h++)
                if (tet->cusp_nbhd_position->in_use[h][p[i]])
                    append_quick_horoball(
                        quick,
                        complex_real_mult(cusp->displacement_exp, tet->cusp_nbhd_position->x[h][p[i]][p[1 - i]]),
                        radius, tet->cusp[p[1 - i]]->index);
        }
    }
}

// The horoballs at the fourth vertices of the tetrahedra beyond the faces
// opposite the cusp: two horoballs of heights D1, D2 whose centres are c apart
// lie at distance log(c^2 / (D1 D2)).
void get_quick_face_horoballs(Triangulation *manifold, Cusp *cusp, QuickList *quick)
{
    for_each_laid_out_triangle(manifold, cusp, [&](Tetrahedron *tet, VertexIndex v, Orientation h) {
        Permutation g = tet->gluing[v];
        Tetrahedron *nbr = tet->neighbor[v];
        VertexIndex missing = evaluate_permutation(g, v);
        const Complex *x = tet->cusp_nbhd_position->x[h][v];
        Complex corner[4];
        for (VertexIndex w = 0; w < 4; w++)
            if (w != v)
                corner[evaluate_permutation(g, w)] = complex_real_mult(cusp->displacement_exp, x[w]);
        compute_fourth_corner(corner, missing, neighbor_sheet(g, h), nbr->shape[complete]->cwl[ultimate]);
        Complex center = corner[missing];

        VertexIndex u = v == 0 ? 1 : 0;
        double height_u = exp(-tet->edge_class[edge_between_vertices[u][v]]->intercusp_distance);
        double exp_d =
            exp(nbr->edge_class[edge_between_vertices[evaluate_permutation(g, u)][missing]]->intercusp_distance);
        double c_squared =
            complex_modulus_squared(complex_minus(center, complex_real_mult(cusp->displacement_exp, x[u])));
        append_quick_horoball(quick, center, 0.5 * c_squared / (exp_d * height_u), nbr->cusp[missing]->index);
    });
}

CuspNbhdHoroballList *get_quick_horoball_list(CuspNeighborhoods *cusp_neighborhoods, Cusp *cusp)
{
    Triangulation *manifold = cusp_neighborhoods->its_triangulation;
    QuickList quick;
    quick.room = 12 * manifold->num_tetrahedra;
    quick.list = my_new<CuspNbhdHoroballList>(1);
    quick.list->num_horoballs = 0;
    quick.list->horoball = my_new<CuspNbhdHoroball>(quick.room);
    get_quick_edge_horoballs(manifold, cusp, &quick);
    get_quick_face_horoballs(manifold, cusp, &quick);
    return quick.list;
}

// --- The full list ---------------------------------------------------------------

void compute_exp_min_d(Triangulation *manifold)
{
    for (Cusp *cusp : all_cusps(manifold))
        cusp->exp_min_d = DBL_MAX;
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        double exp_d = exp(edge->intercusp_distance);
        Cusp *end[2];
        edge_end_cusps(edge, end);
        for (int i = 0; i < 2; i++)
            if (end[i]->exp_min_d > exp_d)
                end[i]->exp_min_d = exp_d;
    }
}

// The inverse of the matrix whose columns are the meridian and longitude: it
// takes a point of the plane to its lattice coordinates.
void compute_parallelogram_to_square(Complex meridian, Complex longitude, double matrix[2][2])
{
    double det = meridian.real * longitude.imag - meridian.imag * longitude.real;
    matrix[0][0] = longitude.imag / det;
    matrix[0][1] = -longitude.real / det;
    matrix[1][0] = -meridian.imag / det;
    matrix[1][1] = meridian.real / det;
}

void add_tiling_horoball_to_list(Tiling *tiling, TilingTet *tiling_tet, VertexIndex v)
{
    TilingHoroball *horoball = my_new<TilingHoroball>(1);
    horoball->data.center = tiling_tet->corner[v];
    horoball->data.radius = 0.5 * tiling_tet->horoball_height[v];
    horoball->data.cusp_index = tiling_tet->underlying_tet->cusp[v]->index;
    horoball->next = tiling->horoballs;
    tiling->horoballs = horoball;
}

void add_tiling_tet_to_queue(TilingQueue *queue, TilingTet *tiling_tet)
{
    tiling_tet->next = nullptr;
    if (queue->end == nullptr)
        queue->begin = tiling_tet;
    else
        queue->end->next = tiling_tet;
    queue->end = tiling_tet;
}

TilingTet *get_tiling_tet_from_queue(TilingQueue *queue)
{
    TilingTet *tiling_tet = queue->begin;
    if (tiling_tet != nullptr) {
        queue->begin = tiling_tet->next;
        if (queue->begin == nullptr)
            queue->end = nullptr;
    }
    return tiling_tet;
}

void add_tiling_tet_to_tree(TilingTet **root, TilingTet *tiling_tet)
{
    tiling_tet->left = tiling_tet->right = nullptr;
    TilingTet **link = root;
    while (*link != nullptr)
        link = tiling_tet->key <= (*link)->key ? &(*link)->left : &(*link)->right;
    *link = tiling_tet;
}

// A lift kept for the rest of the development: on the list of those made,
// and on the tree once the tree is grown. A key of NaN (corners of NaN) stops
// every later tree walk from going below the lift, which the cells cannot
// follow: from then on the walk answers every repeat search.
void keep_lift(Tiling *tiling, TilingTet *tiling_tet)
{
    tiling_tet->next_made = nullptr;
    *tiling->last_made = tiling_tet;
    tiling->last_made = &tiling_tet->next_made;
    if (tiling->tree_grown)
        add_tiling_tet_to_tree(&tiling->tree, tiling_tet);
    if (std::isnan(tiling_tet->key))
        tiling->lift_cells.in_use = FALSE;
}

// The key tree of every lift kept so far, grown when first asked for: the
// same tree as one grown lift by lift, since it takes them in the same order.
TilingTet *key_tree(Tiling *tiling)
{
    if (!tiling->tree_grown) {
        for (TilingTet *made = tiling->first_made; made != nullptr; made = made->next_made)
            add_tiling_tet_to_tree(&tiling->tree, made);
        tiling->tree_grown = TRUE;
    }
    return tiling->tree;
}

// The lifts at the cusp, one per triangle and sheet in use: the cusp's vertex
// at infinity, the others at the triangle's corners. Each takes a random key
// (one rand draw, after its corners): no later lift can repeat one, since a
// later lift with a corner at infinity is dropped before the tree is searched.
void read_initial_tetrahedra(Triangulation *manifold, Tiling *tiling)
{
    Cusp *cusp = tiling->cusp;
    for_each_laid_out_triangle(manifold, cusp, [&](Tetrahedron *tet, VertexIndex v, Orientation h) {
        TilingTet *tiling_tet = my_new<TilingTet>(1);
        tiling_tet->underlying_tet = tet;
        tiling_tet->orientation = h;
        for (VertexIndex w = 0; w < 4; w++) {
            if (w == v) {
                tiling_tet->corner[w] = Infinity;
                tiling_tet->horoball_height[w] = DBL_MAX;
                tiling_tet->neighbor_found[w] = FALSE;
                continue;
            }
            EdgeIndex e = edge_between_vertices[v][w];
            EdgeClass *edge = tet->edge_class[e];
            tiling_tet->corner[w] = complex_real_mult(cusp->displacement_exp, tet->cusp_nbhd_position->x[h][v][w]);
            tiling_tet->horoball_height[w] = exp(-edge->intercusp_distance);
            tiling_tet->neighbor_found[w] = TRUE;
            if (tet == edge->incident_tet && e == edge->incident_edge_index &&
                tiling_tet->horoball_height[w] >= tiling->cutoff_height)
                add_tiling_horoball_to_list(tiling, tiling_tet, w);
        }
        tiling_tet->key = (rand() / 2147483647.0) * 0.5;
        tiling_tet->next_subtree = nullptr;
        add_tiling_tet_to_queue(&tiling->queue, tiling_tet);
        keep_lift(tiling, tiling_tet);
    });
}

// Whether the lift across face f can show a horoball above the cutoff: two
// of the face's horoballs above it, or one whose neighbours on the face lie
// far enough from it that a horoball can fit between.
Boolean face_contains_useful_edge(TilingTet *tiling_tet, FaceIndex f, double cutoff_height)
{
    int num_big = 0;
    VertexIndex big = -1;
    for (VertexIndex v = 0; v < 4; v++)
        if (v != f && tiling_tet->horoball_height[v] > cutoff_height) {
            num_big++;
            big = v;
        }
    if (num_big == 0)
        return FALSE;
    if (num_big >= 2)
        return TRUE;

    double min_separation_sq =
        tiling_tet->horoball_height[big] * cutoff_height * tiling_tet->underlying_tet->cusp[big]->exp_min_d;
    for (VertexIndex w = 0; w < 4; w++)
        if (w != f && w != big &&
            complex_modulus_squared(complex_minus(tiling_tet->corner[big], tiling_tet->corner[w])) > min_separation_sq)
            return TRUE;
    return FALSE;
}

TilingTet *make_neighbor_tiling_tet(TilingTet *tiling_tet, FaceIndex f)
{
    Tetrahedron *nbr = tiling_tet->underlying_tet->neighbor[f];
    Permutation g = tiling_tet->underlying_tet->gluing[f];

    TilingTet *nbr_tiling_tet = my_new<TilingTet>(1);
    nbr_tiling_tet->underlying_tet = nbr;
    nbr_tiling_tet->orientation = neighbor_sheet(g, tiling_tet->orientation);
    for (VertexIndex v = 0; v < 4; v++) {
        if (v == f)
            continue;
        VertexIndex nv = evaluate_permutation(g, v);
        nbr_tiling_tet->corner[nv] = tiling_tet->corner[v];
        nbr_tiling_tet->horoball_height[nv] = tiling_tet->horoball_height[v];
        nbr_tiling_tet->neighbor_found[nv] = FALSE;
    }

    VertexIndex ff = evaluate_permutation(g, f);
    compute_fourth_corner(nbr_tiling_tet->corner, ff, nbr_tiling_tet->orientation, nbr->shape[complete]->cwl[ultimate]);

    // The new vertex's horoball from its distance to the one at vertex s.
    VertexIndex s = ff == 0 ? 1 : 0;
    double exp_d = exp(nbr->edge_class[edge_between_vertices[ff][s]]->intercusp_distance);
    nbr_tiling_tet->horoball_height[ff] =
        complex_modulus_squared(complex_minus(nbr_tiling_tet->corner[ff], nbr_tiling_tet->corner[s])) /
        (exp_d * nbr_tiling_tet->horoball_height[s]);

    nbr_tiling_tet->neighbor_found[ff] = TRUE;
    nbr_tiling_tet->next = nbr_tiling_tet->left = nbr_tiling_tet->right = nullptr;
    nbr_tiling_tet->next_subtree = nullptr;
    nbr_tiling_tet->key = 0.0;
    return nbr_tiling_tet;
}

// A key in [0, 0.5] that depends only on the corners' lattice coordinates
// modulo 1, so that lifts differing by a translation of the cusp get the same
// key up to rounding.
void prepare_sort_key(TilingTet *tiling_tet, const double matrix[2][2])
{
    for (VertexIndex v = 0; v < 4; v++)
        if (complex_modulus(tiling_tet->corner[v]) > far_corner_bound) {
            tiling_tet->key = dropped_key;
            return;
        }

    double key = 0.0;
    for (VertexIndex v = 0; v < 4; v++) {
        Complex corner = tiling_tet->corner[v];
        double a = matrix[0][0] * corner.real + matrix[0][1] * corner.imag;
        double b = matrix[1][0] * corner.real + matrix[1][1] * corner.imag;
        key += coefficient[v][0] * a;
        key += coefficient[v][1] * b;
    }
    key = key - floor(key);
    if (key > 0.5)
        key = 1.0 - key;
    tiling_tet->key = key;
}

// Whether the corners of two lifts of one tetrahedron differ by one
// translation of the cusp.
Boolean same_corners(TilingTet *tiling_tet1, TilingTet *tiling_tet2, Complex meridian, Complex longitude)
{
    Complex offset = complex_minus(tiling_tet2->corner[0], tiling_tet1->corner[0]);
    if (complex_modulus(reduced_by_lattice(offset, meridian, longitude)) > same_corner_tolerance)
        return FALSE;
    for (VertexIndex v = 1; v < 4; v++)
        if (complex_modulus(complex_minus(offset, complex_minus(tiling_tet2->corner[v], tiling_tet1->corner[v]))) >
            same_corner_tolerance)
            return FALSE;
    return TRUE;
}

// The explicit stack of a walk over the tree, linked through next_subtree.
void push_subtree(TilingTet **stack, TilingTet *subtree)
{
    if (subtree == nullptr)
        return;
    subtree->next_subtree = *stack;
    *stack = subtree;
}

TilingTet *pop_subtree(TilingTet **stack)
{
    TilingTet *node = *stack;
    *stack = node->next_subtree;
    return node;
}

// Whether the lift repeats one on the tree (a dropped lift counts as one);
// the repeat then also knows the faces the lift knows.
Boolean tiling_tet_on_tree(TilingTet *tiling_tet, TilingTet *tree, Complex meridian, Complex longitude)
{
    if (tiling_tet->key == dropped_key)
        return TRUE;

    TilingTet *stack = nullptr;
    push_subtree(&stack, tree);
    while (stack != nullptr) {
        TilingTet *node = pop_subtree(&stack);
        double delta = tiling_tet->key - node->key;
        if (delta < key_window)
            push_subtree(&stack, node->left);
        if (delta > -key_window)
            push_subtree(&stack, node->right);
        if (delta < key_window && delta > -key_window && same_corners(tiling_tet, node, meridian, longitude)) {
            for (FaceIndex f = 0; f < 4; f++)
                node->neighbor_found[f] = node->neighbor_found[f] || tiling_tet->neighbor_found[f];
            return TRUE;
        }
    }
    return FALSE;
}

// Whether the vertex lies over the triangle of the other three corners,
// within the tolerance.
Boolean contains_north_pole(TilingTet *tiling_tet, VertexIndex v)
{
    // Taken round the other way than the sheet turns: then each cross
    // product below is positive when the vertex lies inside.
    VertexIndex w[3];
    vertices_round(v, opposite_orientation(tiling_tet->orientation), w);

    Complex u[3];
    double s[3];
    for (int i = 0; i < 3; i++) {
        u[i] = complex_minus(tiling_tet->corner[w[i]], tiling_tet->corner[v]);
        s[i] = complex_modulus_squared(complex_minus(tiling_tet->corner[w[(i + 1) % 3]], tiling_tet->corner[w[i]]));
    }
    for (int i = 0; i < 3; i++) {
        double cross = u[i].real * u[(i + 1) % 3].imag - u[i].imag * u[(i + 1) % 3].real;
        if (cross / s[i] < north_pole_tolerance)
            return FALSE;
    }
    return TRUE;
}

// A new lift shows the horoball at each vertex above the cutoff that lies
// over the lift's other three corners: so each horoball is shown by one lift.
void add_horoball_if_necessary(Tiling *tiling, TilingTet *tiling_tet)
{
    for (VertexIndex v = 0; v < 4; v++)
        if (tiling_tet->horoball_height[v] >= tiling->cutoff_height && contains_north_pole(tiling_tet, v))
            add_tiling_horoball_to_list(tiling, tiling_tet, v);
}

void free_lifts(TilingTet *first_made)
{
    while (first_made != nullptr) {
        TilingTet *next = first_made->next_made;
        my_free(first_made);
        first_made = next;
    }
}

void free_tiling_horoballs(TilingHoroball *horoballs)
{
    while (horoballs != nullptr) {
        TilingHoroball *next = horoballs->next;
        my_free(horoballs);
        horoballs = next;
    }
}

// The linked horoballs as the list's array, in linked order (last found
// first); no array when there are none.
CuspNbhdHoroballList *transfer_horoballs(TilingHoroball **horoballs)
{
    CuspNbhdHoroballList *list = my_new<CuspNbhdHoroballList>(1);
    list->num_horoballs = 0;
    for (TilingHoroball *node = *horoballs; node != nullptr; node = node->next)
        list->num_horoballs++;
    list->horoball = list->num_horoballs == 0 ? nullptr : my_new<CuspNbhdHoroball>(list->num_horoballs);
    int k = 0;
    for (TilingHoroball *node = *horoballs; node != nullptr; node = node->next)
        list->horoball[k++] = node->data;
    free_tiling_horoballs(*horoballs);
    *horoballs = nullptr;
    return list;
}

// --- The lifts by cell ---------------------------------------------------------------

// Cells of this width, for corner 0 on the torus and for the side from
// corner 0 to corner 1, each far wider than the tolerance within which a
// repeat's corners agree (same_corner_tolerance, with rounding).
constexpr double lift_cell_width = 1e-4;
constexpr double lift_tolerance = 4e-6;

void start_lift_cells(Tiling *tiling)
{
    LiftCells *cells = &tiling->lift_cells;
    cells->in_use = make_torus_grid(tiling->meridian, tiling->longitude, lift_cell_width, &cells->grid);
    cells->num_slots = 1024;
    cells->slot = my_new<LiftSlot>(cells->num_slots);
    for (unsigned long long k = 0; k < cells->num_slots; k++)
        cells->slot[k].lift = nullptr;
    cells->num_lifts = 0;
}

// The lift's place in cells along the four coordinates: corner 0 on the
// torus, then the side from corner 0 to corner 1.
void lift_position(const LiftCells *cells, const TilingTet *tiling_tet, double position[4])
{
    torus_position(&cells->grid, tiling_tet->corner[0], position);
    Complex side = complex_minus(tiling_tet->corner[1], tiling_tet->corner[0]);
    position[2] = side.real / lift_cell_width;
    position[3] = side.imag / lift_cell_width;
}

// The lift's cells along each coordinate, its own first, then those within
// the tolerance: count[k] of them in cell[k].
void lift_cells_round(const LiftCells *cells, const TilingTet *tiling_tet, long long cell[4][3], int count[4])
{
    double position[4];
    lift_position(cells, tiling_tet, position);
    for (int k = 0; k < 4; k++) {
        const Boolean on_torus = k < 2;
        const double cells_per_unit = on_torus ? cells->grid.stretch[k] * static_cast<double>(cells->grid.cells[k])
                                               : 1.0 / lift_cell_width;
        const double tolerance = lift_tolerance * cells_per_unit;
        const long long home = on_torus ? cell_of(position[k], cells->grid.cells[k]) : cell_index(position[k]);
        count[k] = 0;
        cell[k][count[k]++] = home;
        const double offset = position[k] - floor(position[k]);
        long long near_cells[2] = {home, home};
        if (offset < tolerance)
            near_cells[0] = home - 1;
        if (1.0 - offset < tolerance)
            near_cells[1] = home + 1;
        for (long long near : near_cells) {
            if (on_torus)
                near = wrapped(near, cells->grid.cells[k]);
            Boolean listed = FALSE;
            for (int j = 0; j < count[k]; j++)
                listed = listed || cell[k][j] == near;
            if (!listed)
                cell[k][count[k]++] = near;
        }
    }
}

unsigned long long lift_cell_hash(long long cell[4][3], const int choice[4])
{
    const long long chosen[4] = {cell[0][choice[0]], cell[1][choice[1]], cell[2][choice[2]], cell[3][choice[3]]};
    return cell_hash(chosen, 4);
}

void put_in_slot(LiftSlot *slot, unsigned long long num_slots, unsigned long long cell, TilingTet *lift)
{
    unsigned long long k = cell & (num_slots - 1);
    while (slot[k].lift != nullptr)
        k = (k + 1) & (num_slots - 1);
    slot[k].cell = cell;
    slot[k].lift = lift;
}

void add_to_lift_cells(LiftCells *cells, TilingTet *tiling_tet)
{
    if (!cells->in_use)
        return;
    // Twice the slots once half are taken.
    if (2 * (cells->num_lifts + 1) > cells->num_slots) {
        LiftSlot *slot = my_new<LiftSlot>(2 * cells->num_slots);
        for (unsigned long long k = 0; k < 2 * cells->num_slots; k++)
            slot[k].lift = nullptr;
        for (unsigned long long k = 0; k < cells->num_slots; k++)
            if (cells->slot[k].lift != nullptr)
                put_in_slot(slot, 2 * cells->num_slots, cells->slot[k].cell, cells->slot[k].lift);
        my_free(cells->slot);
        cells->slot = slot;
        cells->num_slots *= 2;
    }
    put_in_slot(cells->slot, cells->num_slots, tiling_tet->cell, tiling_tet);
    cells->num_lifts++;
}

// Whether the new lift repeats one on the tree, as tiling_tet_on_tree
// answers it (a dropped lift counts as one); the repeat then also knows the
// faces the lift knows. The lifts that the tree walk would compare corner
// by corner (keys within the window) and whose corners agree are the lifts
// in the cells round the new one that pass the same two tests. With one such
// lift the walk would find it; with none it finds none; with more (corners
// within the tolerance of two lifts at once) the walk itself decides.
Boolean lift_is_known(Tiling *tiling, TilingTet *tiling_tet)
{
    if (tiling_tet->key == dropped_key)
        return TRUE;
    LiftCells *cells = &tiling->lift_cells;
    if (!cells->in_use)
        return tiling_tet_on_tree(tiling_tet, key_tree(tiling), tiling->meridian, tiling->longitude);

    long long cell[4][3];
    int count[4];
    lift_cells_round(cells, tiling_tet, cell, count);
    const int home[4] = {0, 0, 0, 0};
    tiling_tet->cell = lift_cell_hash(cell, home);

    TilingTet *repeat = nullptr;
    int choice[4];
    for (choice[0] = 0; choice[0] < count[0]; choice[0]++)
        for (choice[1] = 0; choice[1] < count[1]; choice[1]++)
            for (choice[2] = 0; choice[2] < count[2]; choice[2]++)
                for (choice[3] = 0; choice[3] < count[3]; choice[3]++) {
                    const unsigned long long hash = lift_cell_hash(cell, choice);
                    for (unsigned long long k = hash & (cells->num_slots - 1); cells->slot[k].lift != nullptr;
                         k = (k + 1) & (cells->num_slots - 1)) {
                        if (cells->slot[k].cell != hash)
                            continue;
                        TilingTet *node = cells->slot[k].lift;
                        double delta = tiling_tet->key - node->key;
                        if (!(delta < key_window && delta > -key_window) ||
                            !same_corners(tiling_tet, node, tiling->meridian, tiling->longitude))
                            continue;
                        if (repeat != nullptr && repeat != node)
                            return tiling_tet_on_tree(tiling_tet, key_tree(tiling), tiling->meridian,
                                                      tiling->longitude);
                        repeat = node;
                    }
                }
    if (repeat == nullptr)
        return FALSE;
    for (FaceIndex f = 0; f < 4; f++)
        repeat->neighbor_found[f] = repeat->neighbor_found[f] || tiling_tet->neighbor_found[f];
    return TRUE;
}

// The development, breadth-first from the lifts at the cusp across every face
// that can still show a horoball above the cutoff.
void develop_tiling(Tiling *tiling)
{
    TilingTet *tiling_tet;
    while ((tiling_tet = get_tiling_tet_from_queue(&tiling->queue)) != nullptr)
        for (FaceIndex f = 0; f < 4; f++) {
            if (tiling_tet->neighbor_found[f] || !face_contains_useful_edge(tiling_tet, f, tiling->cutoff_height))
                continue;
            TilingTet *nbr_tiling_tet = make_neighbor_tiling_tet(tiling_tet, f);
            prepare_sort_key(nbr_tiling_tet, tiling->parallelogram_to_square);
            if (lift_is_known(tiling, nbr_tiling_tet)) {
                my_free(nbr_tiling_tet);
                continue;
            }
            add_horoball_if_necessary(tiling, nbr_tiling_tet);
            keep_lift(tiling, nbr_tiling_tet);
            add_to_lift_cells(&tiling->lift_cells, nbr_tiling_tet);
            add_tiling_tet_to_queue(&tiling->queue, nbr_tiling_tet);
        }
}

// nullptr for a cutoff that is not finite or not above 0 (every face would be
// useful and the development would not end).
CuspNbhdHoroballList *get_full_horoball_list(CuspNeighborhoods *cusp_neighborhoods, Cusp *cusp,
                                             double cutoff_height)
{
    if (!std::isfinite(cutoff_height) || !(cutoff_height > 0.0))
        return nullptr;

    Triangulation *manifold = cusp_neighborhoods->its_triangulation;
    Tiling tiling;
    tiling.cusp = cusp;
    tiling.cutoff_height = cutoff_height;
    tiling.meridian = scaled_translation(cusp, M);
    tiling.longitude = scaled_translation(cusp, L);
    tiling.queue.begin = tiling.queue.end = nullptr;
    tiling.tree = nullptr;
    tiling.tree_grown = FALSE;
    tiling.first_made = nullptr;
    tiling.last_made = &tiling.first_made;
    tiling.horoballs = nullptr;

    compute_exp_min_d(manifold);
    compute_parallelogram_to_square(tiling.meridian, tiling.longitude, tiling.parallelogram_to_square);
    start_lift_cells(&tiling);
    read_initial_tetrahedra(manifold, &tiling);
    develop_tiling(&tiling);

    // Every lift is on the list of those made, those still queued included.
    free_lifts(tiling.first_made);
    my_free(tiling.lift_cells.slot);
    return transfer_horoballs(&tiling.horoballs);
}

}  // namespace
