// The kernel-wide header: the shared types and records, the program forms,
// and the base layer that almost every module calls. Each other module
// declares its public operations in code/<module>.h.
//
// Sections, in order:
//   Scalar types and enumerations   Boolean, FuncResult, SolutionType, ...
//   Complex numbers                 Complex, ComplexWithLog, the constants
//   4x4 matrices                    O31Matrix, GL4RMatrix, O31Vector
//   Changes of peripheral basis     MatrixInt22
//   Records                         Tetrahedron, EdgeClass, Cusp, Triangulation
//   Program forms                   KernelForms and the forms in force
//   Test seams                      TestSeams and the seams in force
//   Base layer                      memory (my_malloc, my_new) and callbacks;
//                                   list discipline and list walks; tables,
//                                   permutations and orientations; positioned
//                                   tetrahedra; complex and real helpers
//
// One record definition serves all three programs: it holds the union of the
// fields their builds need (ordersolve's third solver slot and approach_value,
// dedup's cone_euler_characteristic). Fields nobody reads cost nothing.

#ifndef KERNEL_H
#define KERNEL_H

#include <cstddef>
#include <cstdio>

// ---------------------------------------------------------------------------
// Scalar types and enumerations
// ---------------------------------------------------------------------------

typedef unsigned char Boolean;
constexpr Boolean FALSE = 0;
constexpr Boolean TRUE = 1;

typedef unsigned char Permutation;
typedef signed char VertexIndex;
typedef signed char FaceIndex;
typedef signed char EdgeIndex;

enum FuncResult { result_ok = 0, result_cancelled = 1, result_failed = 2, result_bad_input = 3 };

enum SolutionType {
    solution_none = 0,
    solution_geometric = 1,
    solution_nongeometric = 2,
    solution_flat = 3,
    solution_degenerate = 4,
    solution_small_volume = 5,
    solution_not_found = 6,
    solution_unrealizable = 7,
    solution_invalid = 8
};

enum Orientability {
    oriented_orbifold = 0,
    oriented = 1,
    nonorientable_orbifold = 2,
    nonorientable = 3,
    orientability_unknown = 4
};

enum CuspTopology {
    orbifold_cusp_0 = 0,
    orbifold_cusp_1 = 1,
    orbifold_cusp_2 = 2,
    orbifold_cusp_3 = 3,
    torus_cusp = 4,
    Klein_bottle_cusp = 5,
    cusp_topology_unknown = 6
};

enum Orientation { orientation_unset = -1, right_handed = 0, left_handed = 1 };

enum GluingParity { parity_unset = -1, orientation_reversing = 0, orientation_preserving = 1 };

enum GeneratorStatus {
    generator_unassigned = 0,
    generator_outgoing = 1,
    generator_incoming = 2,
    generator_none = 3
};

enum FaceStatus { opaque_face = 0, transparent_face = 1, inside_coned_cell = 2 };

enum FillingStatus { complete = 0, filled = 1 };

// Solver slots: the latest and previous iterate, and ordersolve's saved slot.
enum Ultimateness { ultimate = 0, penultimate = 1 };
constexpr int saved_slot = 2;
constexpr int num_solver_slots = 3;

enum PeripheralCurve { M = 0, L = 1 };
// Which way a peripheral curve is followed: with its strand counts or against them.
enum TraceDirection { trace_forwards = 0, trace_backwards = 1 };

// ---------------------------------------------------------------------------
// Complex numbers
// ---------------------------------------------------------------------------

struct Complex {
    double real;
    double imag;
};

struct ComplexWithLog {
    Complex rect;
    Complex log;
};

extern const Complex Zero, One, Two, Four, MinusOne, I, TwoPiI, Infinity;

// ---------------------------------------------------------------------------
// 4x4 matrices
// ---------------------------------------------------------------------------

typedef double O31Matrix[4][4];
typedef double GL4RMatrix[4][4];
typedef double O31Vector[4];

// ---------------------------------------------------------------------------
// Changes of peripheral basis
// ---------------------------------------------------------------------------

// A change of one cusp's (M, L) basis: row 0 is the new meridian and row 1
// the new longitude, in terms of the old (new M = [0][0] M + [0][1] L).
// Arrays of them are indexed by Cusp.index.
typedef int MatrixInt22[2][2];

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

struct Tetrahedron;
struct EdgeClass;
struct Cusp;
struct Triangulation;

struct TetShape {
    ComplexWithLog cwl[2][3];  // [Ultimateness][edge parameter]
};

struct ShapeInversion {
    EdgeIndex wide_angle;
    ShapeInversion *next;
};

struct CanonizeInfo {
    FaceStatus face_status[4];
    Boolean part_of_coned_cell;
};

struct VertexCrossSections {
    double edge_length[4][4];  // [vertex][face]
    Boolean has_been_set[4];
};

struct CuspNbhdPosition {
    Complex x[2][4][4];  // [sheet][vertex][face]
    Boolean in_use[2][4];
};

struct CurveMark;
struct FundamentalEdge;

struct CurveSegment {
    Boolean forwards;
    VertexIndex left_vertex, right_vertex;
    FaceIndex left_face, right_face;
    CurveSegment *next[4];
    CurveSegment *other;
    Tetrahedron *tet, *left_tet, *right_tet;
    Permutation left_gluing, right_gluing;
    CurveMark *mark[2];
    FundamentalEdge *edge;
};

struct FundamentalEdge {
    int index;
    int *simplified_generator;
    Tetrahedron *tet;
    VertexIndex vertex;
    FaceIndex face;
    Orientation orientation;
    Boolean checked;
    Boolean checked_end[2];
    FundamentalEdge *mate;
    GluingParity gluing_parity;
    FundamentalEdge *next, *prev;
    CurveMark *head_mark, *tail_mark;
    CurveSegment *inner_curve;
    int *inclusion_map;
    int inclusion_length;
};

// A field marked "not used" is read and written by no operation; copies
// carry it with the rest of the record.

struct Tetrahedron {
    Tetrahedron *neighbor[4];            // [face] the tetrahedron glued to face f
    Permutation gluing[4];               // [face] this one's vertices to neighbor[f]'s; f meets its face gluing[f](f)
    Cusp *cusp[4];                       // [vertex] the vertex class (cusp or finite vertex) at vertex v
    int curve[2][2][4][4];               // [PeripheralCurve][sheet][vertex][face] signed strands of the meridian or
                                         // longitude across the side in face f of the corner triangle at v
    int scratch_curve[2][2][2][4][4];    // [copy][PeripheralCurve][sheet][vertex][face] two working copies of curve,
                                         // compared by the intersection numbers, the isometries and the tidying
    EdgeClass *edge_class[6];            // [edge] the class of edge e
    Orientation edge_orientation[6];     // [edge] how edge e lies against its class's reference direction
    TetShape *shape[2];                  // [FillingStatus] the shape solver's edge parameters, or nullptr
    ShapeInversion *shape_history[2];    // [FillingStatus] the stack of shape inversions, newest first
    int coordinate_system;               // which edge parameter (0..2) the shape solver's step takes as the unknown
    int index;                           // a numbering, set by the operation that needs it: the list position from 0
                                         // (number_the_tetrahedra; reindex_cells after an orbifold solve), the
                                         // orbifold solver's column during a solve, or printTri's number from 1
    GeneratorStatus generator_status[4]; // [face] whether a generator of the fundamental group leaves or enters
                                         // through face f, or none crosses it (unassigned before choose_generators)
    int generator_index[4];              // [face] the number of the generator crossing face f; -1 for none
    GluingParity generator_parity[4];    // [face] whether the generator through face f preserves orientation
    Complex corner[4];                   // [vertex] where choose_generators develops vertex v (Infinity included)
    FaceIndex generator_path;            // the face through which choose_generators' tree reached this one; -1 at
                                         // the root, -2 before the walk
    VertexCrossSections *cross_section;  // the cusp cross sections' side lengths; nullptr outside their computation
    double tilt[4];                      // [face] tilt of face f, from the cross sections or the Gram data; -1e17 unset
    CanonizeInfo *canonize_info;         // the second stage of canonization's marks; nullptr outside it
    Tetrahedron *image;                  // the image under the isometry being built
    Permutation map;                     // the vertex map of that isometry
    Boolean tet_on_curve;                // not used
    Boolean face_on_curve[4];            // not used
    CuspNbhdPosition *cusp_nbhd_position;  // the corners' positions in the cusp neighbourhoods' plane layout
    EdgeIndex parallel_edge;             // not used
    int num_squares;                     // not used
    int num_triangles[4];                // not used
    Boolean has_correct_orientation;     // not used
    Boolean is_flat;                     // not used
    double dihedral_angle[num_solver_slots][6];          // [slot][edge] the orbifold solver's angle at edge e
    double branch[2][6];                 // not used
    double dual_basis[4][4];             // not used
    double basis[4][4];                  // not used
    double Gram_matrix[4][4];            // [vertex][vertex] Minkowski inner products of the vertex vectors
    double inverse_Gram_matrix[4][4];    // the signed cofactors of Gram_matrix, not divided by its determinant
    double eigenvalue[4];                // not used
    double orientation_parameter[num_solver_slots];      // [slot] the orbifold solver's t, with t^2 + det G = 0
    Boolean use_orientation_parameter[num_solver_slots][6];  // [slot][edge] the angle at e in its sine form, through t
    int flag;                            // the mark of a breadth-first walk (orient, choose_generators)
    void *extra;                         // a module's private scratch record, freed with my_free
    Tetrahedron *prev, *next;            // the list links
};

struct EdgeClass {
    Boolean is_singular;                 // the edge belongs to the singular locus
    int singular_index;                  // the file's label minus one; -1 when not singular
    double singular_order;               // cone order n: the cone angle is 2 pi / n; 0 for infinite order
    double inner_product[num_solver_slots];  // [slot] Minkowski inner product of the vectors of the two ends
    Boolean is_coordinate;               // not used
    int order;                           // the number of tetrahedron edges in the class (its valence)
    Tetrahedron *incident_tet;           // one tetrahedron containing the edge
    EdgeIndex incident_edge_index;       // the edge's number in incident_tet
    int num_incident_generators;         // the generator faces at the edge (choose_generators); -1 before
    Boolean active_relation;             // the edge's relation is still offered to the generators' simplification
    Complex *complex_edge_equation;      // the edge's row of the shape solver's equations, complex form, or nullptr
    double *real_edge_equation_re;       // the edge's real-part row, real form, or nullptr
    double *real_edge_equation_im;       // the edge's imaginary-part row, real form, or nullptr
    Complex edge_angle_sum;              // the sum of the log edge parameters round the edge, latest iterate (real
                                         // parts of left-handed edges negated)
    int index;                           // the list position from 0 (number_the_edge_classes, reindex_cells), or
                                         // during an orbifold solve the column of an edge of non-zero order
    double intercusp_distance;           // signed distance between the cusp neighbourhoods at the two ends
    EdgeClass *prev, *next;              // the list links
};

struct Cusp {
    double inner_product[num_solver_slots];  // [slot] the vertex vector's Minkowski square: below 0 finite, 0 ideal,
                                             // above 0 hyperideal
    CuspTopology topology;               // the topology of the cross section
    Boolean is_complete;                 // the cusp is not Dehn filled
    double m, l;                         // the Dehn filling coefficients; both 0 when complete
    Complex holonomy[2][2];              // [Ultimateness][PeripheralCurve] the log holonomies of meridian and longitude
    Complex *complex_cusp_equation;      // the cusp's row of the shape solver's equations, complex form, or nullptr
    double *real_cusp_equation_re;       // the cusp's real-part row, real form, or nullptr
    double *real_cusp_equation_im;       // the cusp's imaginary-part row, real form, or nullptr
    Complex cusp_shape[2];               // [FillingStatus] the cusp shape, from the longitude's translation over the
                                         // meridian's
    int shape_precision[2];              // [FillingStatus] the decimal places on which the last two iterates agree
    int index;                           // 0, 1, ... for real cusps and -1, -2, ... for finite vertices; 255 before
                                         // numbering; during an orbifold solve the column of its unknown
    double displacement;                 // how far the cusp neighbourhood is pushed out from the cross section
    double displacement_exp;             // exp(displacement)
    double reach;                        // the displacement at which the neighbourhood first touches itself
    double stopping_displacement;        // the largest displacement before it touches itself or another
    Cusp *stopper_cusp;                  // the cusp it would touch there (itself when it is its own limit)
    Boolean is_tied;                     // tied cusps share one displacement and move together
    Complex translation[2];              // [PeripheralCurve] the translations of the layout at displacement 0, the
                                         // longitude's real and positive
    Complex scratch;                     // the unit rotation that put the longitude's translation on the real axis
    double exp_min_d;                    // exp of the least intercusp distance at the cusp, for the horoball lists
    Tetrahedron *basepoint_tet;          // not used
    VertexIndex basepoint_vertex;        // not used
    Orientation basepoint_orientation;   // not used
    int intersection_number[2][2];       // [PeripheralCurve][PeripheralCurve] the intersection number of curve i
                                         // in scratch copy 0 with curve j in scratch copy 1
    Boolean is_finite;                   // the class is a finite vertex, not a cusp
    Cusp *matching_cusp;                 // the counterpart while finite vertices are removed or a subdivision built
    int euler_characteristic;            // of the vertex link; 2 marks a finite vertex
    double orbifold_euler_characteristic;  // of the link, cone points counted; real cusps only
    double cone_euler_characteristic[2];  // dedup's build: never read or written
    Cusp *prev, *next;                   // the list links
    FundamentalEdge *fundamental_domain; // the perimeter of the cusp's fundamental domain, or nullptr
    int num_generators;                  // the side pairings of that domain
    int num_cone_points;                 // the singular edge ends at the cusp
    int *cone_points;                    // num_cone_points entries: each end's singular_index
};

struct Triangulation {
    char *name;                          // a heap string owned by the record, or nullptr
    int num_tetrahedra;
    int num_singular_arcs;               // the singular edges the builder read; compute_cusp_euler_characteristics
                                         // sizes its table of cone orders by it
    double curvature[2];                 // not used
    double approach_value;               // ordersolve's continuation factor; 1.0 elsewhere
    SolutionType solution_type[2];       // [FillingStatus] the kind of structure last computed
    Orientability orientability;         // whether the tetrahedra are consistently oriented
    int num_cusps;                       // the records in the cusp list, finite vertices included
    int num_or_cusps;                    // cusps whose topology is not Klein_bottle_cusp
    int num_nonor_cusps;                 // cusps whose topology is Klein_bottle_cusp
    int num_generators;                  // the generators of the fundamental group (choose_generators)
    Boolean CS_value_is_known;
    Boolean CS_fudge_is_known;
    double CS_value[2];                  // [Ultimateness] the Chern-Simons value
    double CS_fudge[2];                  // [Ultimateness] the value less the sum computed from the shapes
    double max_reach;                    // cusp neighbourhoods: the largest reach of any cusp, or 0
    double tie_group_reach;              // the displacement at which the tied cusps first touch; 0 with no tie
    double volume;                       // written only by the cusp neighbourhoods, on their private copy
    Tetrahedron tet_list_begin, tet_list_end;  // the sentinels of the three lists
    EdgeClass edge_list_begin, edge_list_end;
    Cusp cusp_list_begin, cusp_list_end;
};

struct PositionedTet {
    Tetrahedron *tet;
    FaceIndex near_face;
    FaceIndex left_face;
    FaceIndex right_face;
    FaceIndex bottom_face;
    Orientation orientation;
};

// ---------------------------------------------------------------------------
// Program forms
//
// One kernel build serves the three programs. Where a program's build of a
// shared operation differs, its main installs that program's KernelForms
// (programs/<program>/<program>_forms.cpp) before it reads anything;
// ordertable installs none and runs the shared forms, the defaults below.
// The tests install a record for one scope with FormsScope, so both forms of
// every operation run in one test binary.
//
// The fields are grouped by the module whose code reads them, and are of two
// kinds:
// - A switch (a Boolean) for a difference of a few lines. The if stands
//   beside the shared code, so a reader sees both forms at once; the comment
//   here names the function it changes and the program that takes the other
//   form.
// - A slot (a pointer to a function, whose default is the shared form) for
//   an operation that a program replaces whole. The kernel calls the
//   operation through the slot. A program's own form lives in
//   programs/<program>/ and is built from predicates that the module
//   exports, so the parts the forms share keep one source. No program
//   replaces an operation whole today, so the record holds switches only.
// An operation that only tests replace is a test seam (below), not a slot.
//
// The program records are written with designated initialisers, which must
// name the fields in the order in which they are declared here.
// ---------------------------------------------------------------------------

struct KernelForms {
    const char *program;  // whose record this is, for diagnostics only

    // --- read_triangulation (triangulation_text) ---
    // edgeFormatToTriangulation ends with identify_cusps; dedup's reader
    // stops after count_cusps, leaving the cusps without Euler
    // characteristic and cone points.
    Boolean reader_identifies_cusps = TRUE;

    // --- dump_triangulation (triangulation_text) ---
    // dump_triangulation's second section: the Gram data (Gram and cofactor
    // matrices, tilts) in the shared form, the dihedral angles in dedup's.
    Boolean dump_prints_dihedral_angles = FALSE;

    // --- triangulations ---
    // Whether a cusp's cone_points array is released. Read at both places
    // that release one: free_triangulation, and identify_cusps (module
    // my_identify_solution_type) before it allocates a cusp's array anew.
    // dedup takes the other form at both: its copies share their source's
    // arrays (copy_shares_cone_points), so no cusp there owns its array, and
    // one switch keeps the two places from disagreeing.
    Boolean free_releases_cone_points = TRUE;
    // copy_triangulation gives each cusp of the copy an array of its own;
    // dedup's copy shares its source's cone_points array.
    Boolean copy_shares_cone_points = FALSE;

    // --- cusps ---
    // compute_cusp_Euler_characteristics halves each cusp's doubled count,
    // truncating; dedup's form is fatal on an odd count.
    Boolean cusp_euler_rejects_odd_count = FALSE;

    // --- simplify_triangulation ---
    // With keep_shapes, two_to_three gives its new edge class the inner
    // product and its new tetrahedra their angles (update_tet_angles), and
    // three_to_two gives its new tetrahedra their angles; dedup's moves,
    // which have no solver data to carry, do neither.
    Boolean moves_carry_solver_data = TRUE;
    // basic_simplification begins by removing the hyperbolic structures and
    // ends with compute_CS_fudge_from_value; dedup's does neither.
    Boolean simplification_clears_structures = TRUE;

    // --- my_hyperbolic_structure ---
    // my_do_Dehn_filling ends a geometric solve with my_tilts; ordersolve's
    // leaves the tilts as they were.
    Boolean solve_computes_tilts = TRUE;
    // check_convergence: ordersolve's form has one more way to converge:
    // once convergence has been quadratic, a step that fails to halve the
    // residual (ratio above 0.5) ends the iteration.
    Boolean convergence_stops_on_quadratic_stall = FALSE;
    // derivative_ij_t, derivative_ij_in and derivative_ij_ii: ordersolve's
    // sine forms multiply numerator and denominator by extra cofactors (the
    // same values up to rounding).
    Boolean sine_derivatives_with_cofactors = FALSE;

    // --- my_identify_solution_type ---
    // (identify_cusps' release reads free_releases_cone_points, above.)
    // my_identify_solution_type: ordersolve's form calls a solution
    // geometric only when its volume is also above 1e-4, and measures every
    // other solution against 1e-4 instead of 0.01.
    Boolean classification_by_volume_threshold = FALSE;

    // --- orient ---
    // extend_orientation: dedup's form is fatal when the Chern-Simons value
    // or fudge is known (its build carries no Chern-Simons data).
    Boolean orient_rejects_known_CS = FALSE;
    // orient: in dedup's form an orbifold cusp makes the result an
    // (oriented or nonorientable) orbifold.
    Boolean orient_marks_orbifold_cusps = FALSE;

    // --- locus ---
    // plantri2locus frees the graph reader's vertex lists once the graph is
    // built; dedup's front end keeps them.
    Boolean locus_frees_vertex_lists = TRUE;
    // The graph file's identify_cusps: dedup's gives every real cusp a
    // cone_points array, also one without cone points.
    Boolean graph_cone_points_for_every_cusp = FALSE;
    // graph2manifold writes the cone orders of the arcs whose order is at
    // least 0; dedup's writes those above -1.
    Boolean graph_orders_above_minus_one = FALSE;
};

extern const KernelForms shared_forms;
extern const KernelForms *kernel_forms;  // the forms in force; &shared_forms by default

// ---------------------------------------------------------------------------
// Test seams
//
// An operation that the kernel calls through a pointer only so that a test
// can put an operation of its own in its place, and so watch what the
// caller does with outcomes the shared operation never gives. No program
// replaces one, so the seams are not program forms and no KernelForms
// carries them. The kernel reads them through test_seams, which points at
// shared_seams unless a test installs a record of its own for one scope
// (SeamsScope, tests/support/test_support.h). A new seam goes here, with
// the shared operation as its default.
// ---------------------------------------------------------------------------

void my_identify_solution_type(Triangulation *manifold);

struct TestSeams {
    // The classification of a converged solution, which my_do_Dehn_filling
    // calls through here.
    void (*my_identify_solution_type)(Triangulation *manifold) = ::my_identify_solution_type;
};

extern const TestSeams shared_seams;
extern const TestSeams *test_seams;  // the seams in force; &shared_seams by default

// ===========================================================================
// Base layer
// ===========================================================================

// --- my_malloc --------------------------------------------------------------
// A block of bytes (one byte for 0), counted; memory exhaustion is fatal.
void *my_malloc(size_t bytes);
// Releases a block of my_malloc and uncounts it; nothing for nullptr.
void my_free(void *ptr);
// The number of blocks outstanding: my_malloc calls less my_free calls.
int malloc_calls();
// A notice through uAcknowledge when blocks are outstanding (or over-freed).
void verify_my_malloc_usage();

// Ends the process as memory exhaustion when a block of this many bytes
// cannot fit in the machine's physical memory (a dense system that large
// would only drive the machine into swapping or the out-of-memory killer).
// Where the size of memory is unknown, nothing is refused.
void abort_if_beyond_physical_memory(double bytes);

// --- unix_UI ----------------------------------------------------------------
extern Boolean gLongComputationInProgress;
extern Boolean gLongComputationCancelled;
void uAcknowledge(const char *message);
[[noreturn]] void uFatalError(const char *function, const char *file);
[[noreturn]] void uAbortMemoryFull();
// Writes the question and its default answer; reads nothing and returns
// default_response.
int uQuery(const char *message, const int num_responses, const char *responses[],
           const int default_response);
// A long computation is never shown and never cancelled: these do nothing,
// and uLongComputationContinues always returns result_ok.
void uLongComputationBegins(const char *message, Boolean is_abortable);
FuncResult uLongComputationContinues();
void uLongComputationEnds();

// One typed block of count records through my_malloc; a count whose size
// overflows ends the process as memory exhaustion.
template <typename T> T *my_new(size_t count)
{
    if (count > static_cast<size_t>(-1) / sizeof(T))
        uAbortMemoryFull();
    return static_cast<T *>(my_malloc(count * sizeof(T)));
}

// --- list discipline (triangulations) ---
// List discipline: append before the end sentinel, unlink in place.
void insert_tetrahedron_before(Tetrahedron *new_tet, Tetrahedron *old_tet);
void insert_edge_class_before(EdgeClass *new_class, EdgeClass *old_class);
void insert_cusp_before(Cusp *new_cusp, Cusp *old_cusp);
void remove_tetrahedron(Tetrahedron *tet);
void remove_edge_class(EdgeClass *edge_class);
void remove_cusp(Cusp *cusp);

// List walks: for (Tetrahedron *tet : all_tetrahedra(manifold)) and the like.
// The walk reads each record's next after the body, so the body must not
// unlink the record it is given; loops that remove or insert keep a
// hand-written walk with the sentinel.
template <typename T> struct ListWalk {
    struct Iterator {
        T *record;
        T *operator*() const { return record; }
        Iterator &operator++()
        {
            record = record->next;
            return *this;
        }
        bool operator!=(const Iterator &other) const { return record != other.record; }
    };
    T *first;
    T *end_sentinel;
    Iterator begin() const { return {first}; }
    Iterator end() const { return {end_sentinel}; }
};
inline ListWalk<Tetrahedron> all_tetrahedra(Triangulation *manifold)
{
    return {manifold->tet_list_begin.next, &manifold->tet_list_end};
}
inline ListWalk<EdgeClass> all_edge_classes(Triangulation *manifold)
{
    return {manifold->edge_list_begin.next, &manifold->edge_list_end};
}
inline ListWalk<Cusp> all_cusps(Triangulation *manifold)
{
    return {manifold->cusp_list_begin.next, &manifold->cusp_list_end};
}

// --- tables -----------------------------------------------------------------
// Constant tables of tetrahedron combinatorics; 9 marks an entry without meaning.
extern const EdgeIndex edge3[6];
extern const EdgeIndex edge_between_faces[4][4];
extern const EdgeIndex edge3_between_faces[4][4];
extern const EdgeIndex edge_between_vertices[4][4];
extern const EdgeIndex edge3_between_vertices[4][4];
extern const FaceIndex one_face_at_edge[6];
extern const FaceIndex other_face_at_edge[6];
extern const VertexIndex one_vertex_at_edge[6];
extern const VertexIndex other_vertex_at_edge[6];
extern const FaceIndex remaining_face[4][4];
extern const FaceIndex face_between_edges[6][6];
extern const Permutation inverse_permutation[256];
extern const signed char parity[256];
extern const FaceIndex vt_side[4][3];
extern const Permutation permutation_by_index[24];
extern const signed char index_by_permutation[256];
constexpr Permutation identity_permutation = 0xE4;
// The image of vertex (or face) v under permutation p.
constexpr VertexIndex evaluate_permutation(Permutation p, int v) { return static_cast<VertexIndex>((p >> (2 * v)) & 3); }
// The permutation taking vertex i to image[i].
constexpr Permutation permutation_from_images(const int image[4])
{
    return static_cast<Permutation>(image[0] | (image[1] << 2) | (image[2] << 4) | (image[3] << 6));
}
// p0 first, then p1: the image of i is p1(p0(i)).
Permutation compose_permutations(Permutation p1, Permutation p0);
// An even gluing permutation reverses orientation: across it a walk's
// orientation, a sheet and an edge orientation all flip.
inline Boolean even_gluing(Permutation gluing) { return parity[gluing] == orientation_reversing; }
constexpr Orientation opposite_orientation(Orientation orientation)
{
    return orientation == right_handed ? left_handed : right_handed;
}
// A walk round an edge class meets each tetrahedron edge at most once; more
// steps than there are tetrahedron edges means the gluings are inconsistent.
constexpr int edge_walk_bound(int num_tetrahedra) { return 6 * num_tetrahedra; }

// --- positioned_tet -------------------------------------------------------------
// The walk round an edge class: set_left_edge on the class, then veer_left
// until same_positioned_tet with the start.

// The view of the class's first edge from its lower-numbered face, the edge
// lying between the near and the left face, right-handed.
void set_left_edge(EdgeClass *edge, PositionedTet *ptet);
// Crosses the left, the right or the near face into the neighbour, carrying
// the four faces through the gluing; an even gluing reverses the orientation.
void veer_left(PositionedTet *ptet);
void veer_right(PositionedTet *ptet);
void veer_backwards(PositionedTet *ptet);
// TRUE when tetrahedron and near, left and right faces agree (bottom face
// and orientation are not compared).
Boolean same_positioned_tet(PositionedTet *ptet0, PositionedTet *ptet1);

// --- complex ----------------------------------------------------------------
Complex complex_plus(Complex z0, Complex z1);
Complex complex_minus(Complex z0, Complex z1);
Complex complex_mult(Complex z0, Complex z1);
// Division by zero gives Infinity; 0/0 is fatal.
Complex complex_div(Complex z0, Complex z1);
// The principal root, cut along the negative real axis.
Complex complex_sqrt(Complex z);
Complex complex_conjugate(Complex z);
Complex complex_negate(Complex z);
Complex complex_real_mult(double r, Complex z);
Complex complex_exp(Complex z);
// The logarithm whose argument lies within pi of approx_arg; log 0 gives a
// notice and (-DBL_MAX, approx_arg).
Complex complex_log(Complex z, double approx_arg);
double complex_modulus(Complex z);
double complex_modulus_squared(Complex z);
Boolean complex_nonzero(Complex z);
// TRUE for exactly the value Infinity.
Boolean complex_infinite(Complex z);

// --- transcendentals ----------------------------------------------------------
// safe_acos, safe_asin, safe_sqrt and arccosh take an argument just outside
// the domain (by up to 0.001) as the nearest bound; one further out is fatal.
double safe_acos(double x);
double safe_asin(double x);
double safe_sqrt(double x);
double arcsinh(double x);
double arccosh(double x);

// --- gcd ----------------------------------------------------------------------
// The non-negative greatest common divisor; fatal for (0, 0) and for a
// result beyond int.
int gcd(int a, int b);
// gcd(m, n), with a and b such that a m + b n is that gcd; fatal for (0, 0).
int euclidean_algorithm(int m, int n, int *a, int *b);
// The inverse of p modulo q, for 0 < p < q coprime to q; fatal otherwise.
int Zq_inverse(int p, int q);

// --- precision ----------------------------------------------------------------
// The decimal places on which two successive iterates agree, less four;
// never below 0. The complex form takes the lesser of the two parts.
int decimal_places_of_accuracy(double x, double y);
int complex_decimal_places_of_accuracy(Complex x, Complex y);

#endif
