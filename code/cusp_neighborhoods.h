// Cusp neighbourhoods: a handle on a private, canonized copy of a manifold
// whose horospherical cusp neighbourhoods a caller grows and shrinks, with
// their reaches, stoppers and ties, the planar layout of the cusp cross
// sections, the cusp triangulation and Ford domain drawn from it, and the
// horoballs seen from one cusp.

#ifndef CUSP_NEIGHBORHOODS_H
#define CUSP_NEIGHBORHOODS_H

#include "kernel.h"

// The handle owns its triangulation; every query and setter works on it.
struct CuspNeighborhoods {
    Triangulation *its_triangulation;
};

// A segment of a picture in the plane of one cusp's layout; the three indices
// are edge-class indices (the cusp triangulation) or -1 (the Ford domain).
struct CuspNbhdSegment {
    Complex endpoint[2];
    int start_index;
    int middle_index;
    int end_index;
};

struct CuspNbhdSegmentList {
    int num_segments;
    CuspNbhdSegment *segment;
};

// A horoball seen from the cusp at infinity, whose horosphere lies at height
// 1: the point of the plane it touches, half its Euclidean height, and the
// index of the cusp it belongs to.
struct CuspNbhdHoroball {
    Complex center;
    double radius;
    int cusp_index;
};

// horoball is nullptr when the list is empty.
struct CuspNbhdHoroballList {
    int num_horoballs;
    CuspNbhdHoroball *horoball;
};

// One vertex triangle of the layout: tet's triangle at vertex v on sheet h.
struct CuspTriangle {
    Tetrahedron *tet;
    Orientation h;
    VertexIndex v;
};

// --- The handle ---------------------------------------------------------------
// A new handle, or nullptr when the manifold does not qualify: a filling whose
// coefficients are not relatively prime integers, no cusp left complete once
// the fillable ones are filled, no hyperbolic structure that canonization can
// use (an unsolved manifold is solved first), or a reach whose shrinking
// steps (max_shrink_steps) run out. Nothing is left allocated then.
CuspNeighborhoods *initialize_cusp_neighborhoods(Triangulation *manifold);
// Frees the handle and its triangulation; nothing for nullptr.
void free_cusp_neighborhoods(CuspNeighborhoods *cusp_neighborhoods);

// Queries. A cusp index that no cusp has is fatal (find_cusp).
int get_num_cusp_neighborhoods(CuspNeighborhoods *cusp_neighborhoods);  // 0 for nullptr
CuspTopology get_cusp_neighborhood_topology(CuspNeighborhoods *cusp_neighborhoods, int cusp_index);
double get_cusp_neighborhood_displacement(CuspNeighborhoods *cusp_neighborhoods, int cusp_index);
Boolean get_cusp_neighborhood_tie(CuspNeighborhoods *cusp_neighborhoods, int cusp_index);
double get_cusp_neighborhood_cusp_volume(CuspNeighborhoods *cusp_neighborhoods, int cusp_index);
double get_cusp_neighborhood_manifold_volume(CuspNeighborhoods *cusp_neighborhoods);
// A copy of the handle's triangulation with every displacement 0; the caller
// owns it.
Triangulation *get_cusp_neighborhood_manifold(CuspNeighborhoods *cusp_neighborhoods);
double get_cusp_neighborhood_reach(CuspNeighborhoods *cusp_neighborhoods, int cusp_index);
double get_cusp_neighborhood_max_reach(CuspNeighborhoods *cusp_neighborhoods);
double get_cusp_neighborhood_stopping_displacement(CuspNeighborhoods *cusp_neighborhoods, int cusp_index);
int get_cusp_neighborhood_stopper_cusp_index(CuspNeighborhoods *cusp_neighborhoods, int cusp_index);

// Setters. A displacement below 0 (or NaN) becomes 0, one above what the cusp
// (or its tie group) can take becomes that limit; the triangulation is then
// canonized for the new displacements and the stoppers recomputed.
void set_cusp_neighborhood_displacement(CuspNeighborhoods *cusp_neighborhoods, int cusp_index,
                                        double new_displacement);
// Tying a cusp brings every tied cusp to the least displacement among them;
// either way the tie-group reach is recomputed. When its shrinking steps
// (max_shrink_steps) run out before an edge within the group comes out
// shortest, the tie-group reach is the group's present displacement: the
// tied cusps may shrink but not grow.
void set_cusp_neighborhood_tie(CuspNeighborhoods *cusp_neighborhoods, int cusp_index, Boolean new_tie);

// --- Positions of the vertex triangles ------------------------------------------
// The layout at displacement 0, made once at construction: cross sections,
// position records, layout, then the cross sections are freed again.
void initialize_cusp_nbhd_positions(CuspNeighborhoods *cusp_neighborhoods);
// A position record for every tetrahedron; fatal for one that has one.
void allocate_cusp_nbhd_positions(CuspNeighborhoods *cusp_neighborhoods);
// Lays out every component of a cusp's triangles that the meridian crosses,
// from the cross sections' side lengths; computes each cusp's meridian and
// longitude translations and turns the layout so that the longitude is real
// and positive. A longitude translation shorter than 0.01 (no peripheral
// curves, for one) is fatal.
void compute_cusp_nbhd_positions(CuspNeighborhoods *cusp_neighborhoods);
// Whether the meridian crosses tet's triangle at v on sheet h.
Boolean contains_meridian(Tetrahedron *tet, Orientation h, VertexIndex v);
// Lays out the component of tet's triangle at v on sheet h, breadth-first
// through a queue of max_triangles; fatal when the component is larger.
void set_one_component(Tetrahedron *tet, Orientation h, VertexIndex v, int max_triangles);
// Places the corner at face f2 of tet's vertex triangle at v, on sheet h,
// from the known corners at faces f0 and f1 and tet's complete shape.
void cn_find_third_corner(Tetrahedron *tet, Orientation h, VertexIndex v, FaceIndex f0, FaceIndex f1,
                          FaceIndex f2);

// --- Pictures of one cusp ---------------------------------------------------------
// The meridian and longitude translations at the cusp's displacement.
void get_cusp_neighborhood_translations(CuspNeighborhoods *cusp_neighborhoods, int cusp_index, Complex *meridian,
                                        Complex *longitude);
// The sides of the cusp's triangles that lie on faces of the canonical cell
// decomposition (tilt sum at most -1e-7), each glued face pair once.
CuspNbhdSegmentList *get_cusp_neighborhood_triangulation(CuspNeighborhoods *cusp_neighborhoods, int cusp_index);
// The Ford domain's edges: each triangle's dual point, found from the tilts,
// joined to its neighbour's across every face of the canonical decomposition.
// The dual points stay in the position records' slots x[h][v][v].
CuspNbhdSegmentList *get_cusp_neighborhood_Ford_domain(CuspNeighborhoods *cusp_neighborhoods, int cusp_index);
// Nothing for nullptr.
void free_cusp_neighborhood_segment_list(CuspNbhdSegmentList *segment_list);

// --- Horoballs ----------------------------------------------------------------------
// The horoballs below the cusp, by ascending radius, one for each class under
// the cusp's translations. The quick list (full_list FALSE) takes those at the
// far ends of the edges at the cusp and at the fourth vertices of the
// tetrahedra next to it, whatever the cutoff. The full list takes every
// horoball of height at least cutoff_height; it draws one rand value per
// lifted tetrahedron at the cusp. It is nullptr for a cutoff that is not finite
// or, once lowered by 1e-6, not above 0. Its size has no bound but memory:
// the work and memory grow about linearly with the horoballs found, so about
// as 1 / cutoff_height^2, and running out of memory ends the process as
// everywhere (uAbortMemoryFull).
CuspNbhdHoroballList *get_cusp_neighborhood_horoballs(CuspNeighborhoods *cusp_neighborhoods, int cusp_index,
                                                      Boolean full_list, double cutoff_height);
// Nothing for nullptr.
void free_cusp_neighborhood_horoball_list(CuspNbhdHoroballList *horoball_list);
// qsort's comparison: ascending radius.
int compare_horoballs(const void *horoball0, const void *horoball1);

// Steps of the handle that the tests call.
namespace cusp_neighborhood_steps {
// Which edge classes a least-distance search looks at.
enum MinDistanceType {
    dist_cusp_self = 0,  // both ends at the given cusp
    dist_cusp_any = 1,   // at least one end at the given cusp
    dist_tied_self = 2,  // both end cusps tied
    dist_tied_any = 3    // at least one end cusp tied
};
// How many times the reach and tie-group loops shrink the other cusps at
// most. Each step moves them 0.5 further in; a loop that has not met an edge
// from the cusp (or group) to itself once they are 100 in would not meet one.
constexpr int max_shrink_steps = 200;
// initialize_cusp_neighborhoods with the reach loops bounded by step_bound.
CuspNeighborhoods *initialize_cusp_neighborhoods_with_steps(Triangulation *manifold, int step_bound);
// The tie-group reach of the present ties and displacements, its loop bounded
// by step_bound; 0 when no cusp is tied.
void compute_tie_group_reach(CuspNeighborhoods *cusp_neighborhoods, int step_bound);
// Every edge class's intercusp_distance at the cusps' present displacements.
void compute_intercusp_distances(Triangulation *manifold);
// The least intercusp_distance among the edges of the type, in list order;
// the largest finite double when no edge qualifies.
double compute_min_dist(Triangulation *manifold, Cusp *cusp, MinDistanceType min_distance_type);
// The intercusp distances at the present displacements, then the stoppers
// from them.
void compute_cusp_stoppers(CuspNeighborhoods *cusp_neighborhoods);
// Each cusp's stopping displacement and stopper cusp from the present
// intercusp distances: its reach and itself, unless an edge at it would
// touch first.
void stoppers_from_intercusp_distances(Triangulation *manifold);
// The strands of a curve turning round a triangle's corner, from its counts
// A and B on the two sides there: as many as the smaller count, with B's sign.
int corner_flow(int A, int B);
// Drops from a list sorted by radius each horoball that repeats a kept one up
// to the cusp's translations, in time about linear in the list's length (a
// list that is not sorted is compared pair by pair within the window).
void cull_duplicate_horoballs(Cusp *cusp, CuspNbhdHoroballList *horoball_list);
}  // namespace cusp_neighborhood_steps

#endif
