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

struct Tetrahedron {
    Tetrahedron *neighbor[4];
    Permutation gluing[4];
    Cusp *cusp[4];
    int curve[2][2][4][4];               // [PeripheralCurve][sheet][vertex][face]
    int scratch_curve[2][2][2][4][4];    // [copy][PeripheralCurve][sheet][vertex][face]
    EdgeClass *edge_class[6];
    Orientation edge_orientation[6];
    TetShape *shape[2];                  // [FillingStatus]
    ShapeInversion *shape_history[2];    // [FillingStatus]
    int coordinate_system;
    int index;
    GeneratorStatus generator_status[4];
    int generator_index[4];
    GluingParity generator_parity[4];
    Complex corner[4];
    FaceIndex generator_path;
    VertexCrossSections *cross_section;
    double tilt[4];
    CanonizeInfo *canonize_info;
    Tetrahedron *image;
    Permutation map;
    Boolean tet_on_curve;
    Boolean face_on_curve[4];
    CuspNbhdPosition *cusp_nbhd_position;
    EdgeIndex parallel_edge;
    int num_squares;
    int num_triangles[4];
    Boolean has_correct_orientation;
    Boolean is_flat;
    double dihedral_angle[num_solver_slots][6];          // [slot][edge]
    double branch[2][6];
    double dual_basis[4][4];
    double basis[4][4];
    double Gram_matrix[4][4];
    double inverse_Gram_matrix[4][4];
    double eigenvalue[4];
    double orientation_parameter[num_solver_slots];      // [slot]
    Boolean use_orientation_parameter[num_solver_slots][6];
    int flag;
    void *extra;  // a module's private scratch record, freed with my_free
    Tetrahedron *prev, *next;
};

struct EdgeClass {
    Boolean is_singular;
    int singular_index;
    double singular_order;
    double inner_product[num_solver_slots];
    Boolean is_coordinate;
    int order;
    Tetrahedron *incident_tet;
    EdgeIndex incident_edge_index;
    int num_incident_generators;
    Boolean active_relation;
    Complex *complex_edge_equation;
    double *real_edge_equation_re;
    double *real_edge_equation_im;
    Complex edge_angle_sum;
    int index;
    double intercusp_distance;
    EdgeClass *prev, *next;
};

struct Cusp {
    double inner_product[num_solver_slots];
    CuspTopology topology;
    Boolean is_complete;
    double m, l;
    Complex holonomy[2][2];          // [Ultimateness][PeripheralCurve]
    Complex *complex_cusp_equation;
    double *real_cusp_equation_re;
    double *real_cusp_equation_im;
    Complex cusp_shape[2];           // [FillingStatus]
    int shape_precision[2];          // [FillingStatus]
    int index;
    double displacement;
    double displacement_exp;
    double reach, stopping_displacement;
    Cusp *stopper_cusp;
    Boolean is_tied;
    Complex translation[2];          // [PeripheralCurve]
    Complex scratch;
    double exp_min_d;
    Tetrahedron *basepoint_tet;
    VertexIndex basepoint_vertex;
    Orientation basepoint_orientation;
    int intersection_number[2][2];
    Boolean is_finite;
    Cusp *matching_cusp;
    int euler_characteristic;
    double orbifold_euler_characteristic;
    double cone_euler_characteristic[2];  // dedup's build: never read or written
    Cusp *prev, *next;
    FundamentalEdge *fundamental_domain;
    int num_generators;
    int num_cone_points;
    int *cone_points;
};

struct Triangulation {
    char *name;
    int num_tetrahedra;
    int num_singular_arcs;
    double curvature[2];
    double approach_value;  // ordersolve's continuation factor; 1.0 elsewhere
    SolutionType solution_type[2];
    Orientability orientability;
    int num_cusps;
    int num_or_cusps;
    int num_nonor_cusps;
    int num_generators;
    Boolean CS_value_is_known;
    Boolean CS_fudge_is_known;
    double CS_value[2];
    double CS_fudge[2];
    double max_reach;
    double tie_group_reach;
    double volume;
    Tetrahedron tet_list_begin, tet_list_end;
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
//   exports, so the parts the forms share keep one source.
//
// The program records are written with designated initialisers, which must
// name the fields in the order in which they are declared here.
// ---------------------------------------------------------------------------

// The shared forms that the slots default to; each module's header declares
// its own as well.
void my_identify_solution_type(Triangulation *manifold);
FuncResult proto_canonize(Triangulation *manifold);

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
    // Slot: the classification of a converged solution, which
    // my_do_Dehn_filling calls through here. Every program keeps the shared
    // form.
    void (*my_identify_solution_type)(Triangulation *manifold) = ::my_identify_solution_type;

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

    // --- proto_canonize ---
    // Slot: the form of the first stage of canonization that a program's
    // build runs: the shared form on the orbifold solver's Gram data, or
    // dedup's, proto_canonize_by_shapes, on the shape-parameter structure.
    // canonize runs dedup's form directly, whatever the forms.
    FuncResult (*proto_canonize)(Triangulation *manifold) = ::proto_canonize;
};

extern const KernelForms shared_forms;
extern const KernelForms *kernel_forms;  // the forms in force; &shared_forms by default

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
