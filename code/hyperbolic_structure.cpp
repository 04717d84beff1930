// Clearing of the shape-parameter solutions when a triangulation's
// combinatorics change. Afterwards no tetrahedron holds a shape or a shape
// history and both solution types are solution_none; the orbifold solver's
// data (inner products, Gram matrices, dihedral angles) is left as it was.

#include <cmath>

#include "kernel.h"
#include "hyperbolic_structure.h"
#include "triangulations.h"
#include "holonomy.h"
#include "cusp_shapes.h"
#include "gluing_equations.h"
#include "solve_equations.h"
#include "update_shapes.h"
#include "identify_solution_type.h"
#include "Dehn_coefficients.h"

// Resets both structures together, since each tetrahedron's two shapes and two histories belong to
// the same combinatorics. The two solution types are cleared even when there was nothing to
// release.
void remove_hyperbolic_structures(Triangulation *manifold)
{
    if (manifold->solution_type[complete] != solution_none)
        for (Tetrahedron *tet : all_tetrahedra(manifold)) {
            // Only shapes that exist are released, so the allocation count
            // stays exact.
            for (int h = complete; h <= filled; h++)
                if (tet->shape[h] != nullptr) {
                    my_free(tet->shape[h]);
                    // Null is how initialize_tet_shapes and every_tetrahedron_has_shapes recognise
                    // an absent shape, so a freed pointer must not stay behind.
                    tet->shape[h] = nullptr;
                }
            clear_shape_history(tet);
        }

    manifold->solution_type[complete] = solution_none;
    manifold->solution_type[filled] = solution_none;
}

// ---------------------------------------------------------------------------
// The shape-parameter solver. Each tetrahedron is an ideal tetrahedron with
// edge parameters z0, z1 = 1/(1 - z0), z2 = 1 - 1/z0; Newton's method moves
// one log parameter per tetrahedron until the gluing equations hold. Two
// structures are kept side by side: the complete one (every cusp complete)
// and the filled one (the fillings the cusps carry). Between solves no edge
// class or cusp holds an equation row.
//
// The equations are defined only when every vertex class is a real torus or
// Klein bottle cusp, numbered 0 to num_cusps - 1, every cone order has an
// integer part from 0 to 6, and there are as many edge classes as
// tetrahedra: the entry points refuse anything else before they allocate.
// ---------------------------------------------------------------------------

namespace hyperbolic_structure_steps {
// 1/2 + (sqrt(3)/2)i has modulus 1 and argument pi/3, so its log is 0 + (pi/3)i. It is a fixed
// point of z -> 1/(1 - z), which is why one constant can fill all three parameters of a
// tetrahedron consistently.
const ComplexWithLog regular_shape = {{0.5, 0.8660254037844386}, {0.0, 1.0471975511965979}};
}  // namespace hyperbolic_structure_steps

using namespace hyperbolic_structure_steps;

namespace {
// Guide argument for complex_log: arguments in the upper half plane run from 0 to pi, so the
// branch nearest pi/2 is the one wanted there.
constexpr double pi_over_2 = 1.5707963267948966;

// One cusp's filling inside a FilledSolution, found again by the cusp's position in the list and
// not by its index.
struct CuspInfo {
    Boolean is_complete;
    double m, l;
};

struct ChernSimonsInfo {
    Boolean CS_value_is_known, CS_fudge_is_known;
    double CS_value[2], CS_fudge[2];
};

// The saved fillings of find_complete_hyperbolic_structure, by cusp index.
struct CuspStatus {
    // Each array has num_cusps entries and is addressed by cusp->index, so the indices must have
    // passed verify_triangulation first.
    Boolean *is_complete;
    double *m;
    double *l;
};

// Marked noreturn, so the checks below need no return after it. This relies on uFatalError not
// coming back.
[[noreturn]] void refuse_triangulation()
{
    uFatalError("verify_triangulation", "hyperbolic_structure");
}

Boolean is_torus_or_Klein_bottle(Cusp *cusp)
{
    return cusp->topology == torus_cusp || cusp->topology == Klein_bottle_cusp ? TRUE : FALSE;
}

// The integer part (toward zero) of the cone order indexes the edge targets;
// a NaN fails both comparisons.
Boolean has_edge_target(EdgeClass *edge)
{
    // The bounds are open because truncation goes toward zero: -0.5 gives entry 0 and 6.9 gives
    // entry 6, while 7.0 would index past the seven entries of TwoPiI_on.
    return edge->singular_order > -1.0 && edge->singular_order < 7.0 ? TRUE : FALSE;
}

// Refuses, through uFatalError, a triangulation outside the solver's data
// model, before anything is allocated or indexed by it.
void verify_triangulation(Triangulation *manifold)
{
    int num_tetrahedra = 0;
    for ([[maybe_unused]] Tetrahedron *tet : all_tetrahedra(manifold))
        num_tetrahedra++;
    // The stored count sizes delta, the columns and the saved shapes, while the loops that fill
    // them walk the list, so the two must agree.
    if (num_tetrahedra != manifold->num_tetrahedra)
        refuse_triangulation();

    int num_edge_classes = 0;
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        if (!has_edge_target(edge))
            refuse_triangulation();
        num_edge_classes++;
    }
    // allocate_real_equations counts rows from the tetrahedra but the rows are handed out by edge
    // class. With 5 tetrahedra and 2 cusps there are 2 * (5 + 2) = 14 rows, and a sixth edge class
    // would run past them.
    if (num_edge_classes != num_tetrahedra)
        refuse_triangulation();

    int num_cusps = 0;
    for (Cusp *cusp : all_cusps(manifold)) {
        // The range test has to come before index_seen is addressed by cusp->index below.
        if (cusp->is_finite || cusp->index < 0 || cusp->index >= manifold->num_cusps || !is_torus_or_Klein_bottle(cusp))
            refuse_triangulation();
        num_cusps++;
    }
    if (num_cusps != manifold->num_cusps)
        refuse_triangulation();

    // Indices in range and as many cusps as indices: each index once.
    Boolean *index_seen = my_new<Boolean>(num_cusps);
    for (int k = 0; k < num_cusps; k++)
        index_seen[k] = FALSE;
    Boolean repeated = FALSE;
    for (Cusp *cusp : all_cusps(manifold)) {
        // With 3 cusps indexed 0, 2, 2 the third finds its flag already set. Without a repeat, 3
        // in-range indices must be exactly 0, 1 and 2.
        if (index_seen[cusp->index])
            repeated = TRUE;
        index_seen[cusp->index] = TRUE;
    }
    // The result is kept in a flag so that the array can be released before any refusal.
    my_free(index_seen);
    if (repeated)
        refuse_triangulation();
}

// A solve, or a copy between the structures, needs both shapes of every
// tetrahedron.
void verify_shapes(Triangulation *manifold)
{
    if (!every_tetrahedron_has_shapes(manifold))
        refuse_triangulation();
}

// Selects complex or real equations. On a left-handed sheet the log parameters enter conjugated,
// and conjugation is not complex linear, so a manifold not known to be oriented needs real and
// imaginary parts as separate unknowns.
Boolean complex_form(Orientability orientability)
{
    return orientability == oriented_orbifold || orientability == oriented ? TRUE : FALSE;
}

// A dense system of num_rows rows of row_bytes each, with its row pointers.
void ensure_equations_fit_in_memory(double num_rows, double row_bytes)
{
    // The product is formed in double so that large counts cannot overflow an integer before the
    // test. With 16-byte entries and 8-byte pointers, 7 rows of 6 entries come to 7 * (96 + 8) =
    // 728 bytes.
    abort_if_beyond_physical_memory(num_rows * (row_bytes + sizeof(void *)));
}

// Each row is its own allocation, so free_rows needs the same num_rows to release them all.
template <typename T> T **allocate_rows(int num_rows, int row_length)
{
    T **rows = my_new<T *>(num_rows);
    for (int r = 0; r < num_rows; r++)
        rows[r] = my_new<T>(row_length);
    return rows;
}

template <typename T> void free_rows(T **rows, int num_rows)
{
    for (int r = 0; r < num_rows; r++)
        my_free(rows[r]);
    my_free(rows);
}

// Allocates one row per edge class and one per torus or Klein bottle cusp. The column beyond the
// unknowns holds the right-hand side, target minus current value.
void allocate_complex_equations(Triangulation *manifold, Complex ***complex_equations, int *num_rows,
                                int *num_columns)
{
    int rows = 0;
    for ([[maybe_unused]] EdgeClass *edge : all_edge_classes(manifold))
        rows++;
    for (Cusp *cusp : all_cusps(manifold))
        if (is_torus_or_Klein_bottle(cusp))
            rows++;
    *num_rows = rows;
    *num_columns = manifold->num_tetrahedra;

    ensure_equations_fit_in_memory(rows, (*num_columns + 1.0) * sizeof(Complex));
    *complex_equations = allocate_rows<Complex>(*num_rows, *num_columns + 1);
}

// Hands out the rows, edge classes first and then cusps. It must visit exactly the items that
// allocate_complex_equations counted. The real pointers are nulled so that an edge or cusp shows
// only the form in use.
void associate_complex_eqns_to_edges_and_cusps(Triangulation *manifold, Complex **complex_equations)
{
    int r = 0;
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        edge->complex_edge_equation = complex_equations[r++];
        edge->real_edge_equation_re = nullptr;
        edge->real_edge_equation_im = nullptr;
    }
    for (Cusp *cusp : all_cusps(manifold))
        if (is_torus_or_Klein_bottle(cusp)) {
            cusp->complex_cusp_equation = complex_equations[r++];
            cusp->real_cusp_equation_re = nullptr;
            cusp->real_cusp_equation_im = nullptr;
        }
}

// Splits each complex equation into two real rows and each complex unknown into two real columns.
// The extra column again holds the right-hand side.
void allocate_real_equations(Triangulation *manifold, double ***real_equations, int *num_rows, int *num_columns)
{
    *num_rows = 2 * (manifold->num_tetrahedra + manifold->num_cusps);
    *num_columns = 2 * manifold->num_tetrahedra;

    ensure_equations_fit_in_memory(*num_rows, (*num_columns + 1.0) * sizeof(double));
    *real_equations = allocate_rows<double>(*num_rows, *num_columns + 1);
}

void associate_real_eqns_to_edges_and_cusps(Triangulation *manifold, double **real_equations)
{
    int r = 0;
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        // The real and imaginary rows of one equation are neighbours, and r must advance in that
        // order.
        edge->real_edge_equation_re = real_equations[r++];
        edge->real_edge_equation_im = real_equations[r++];
        edge->complex_edge_equation = nullptr;
    }
    for (Cusp *cusp : all_cusps(manifold)) {
        cusp->real_cusp_equation_re = real_equations[r++];
        cusp->real_cusp_equation_im = real_equations[r++];
        cusp->complex_cusp_equation = nullptr;
    }
}

// The edge classes and cusps hold copies of the row pointers, which would dangle once the rows are
// freed.
void dissociate_eqns_from_edges_and_cusps(Triangulation *manifold)
{
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        edge->complex_edge_equation = nullptr;
        edge->real_edge_equation_re = nullptr;
        edge->real_edge_equation_im = nullptr;
    }
    for (Cusp *cusp : all_cusps(manifold)) {
        cusp->complex_cusp_equation = nullptr;
        cusp->real_cusp_equation_re = nullptr;
        cusp->real_cusp_equation_im = nullptr;
    }
}

// Columns 2k and 2k + 1 are the real and imaginary parts of unknown k: four columns s0 to s3 give
// delta[0] = s0 + s1 i and delta[1] = s2 + s3 i.
void convert_solution(double *real_solution, int num_columns, Complex *delta)
{
    for (int k = 0; k < num_columns / 2; k++) {
        delta[k].real = real_solution[2 * k];
        delta[k].imag = real_solution[2 * k + 1];
    }
}

// One Newton step; the solvers destroy the rows, which are rebuilt at
// every pass.
FuncResult solve_equations(Orientability orientability, Complex **complex_equations, double **real_equations,
                           int num_rows, int num_columns, Complex *delta)
{
    if (complex_form(orientability))
        return solve_complex_equations(complex_equations, num_rows, num_columns, delta);

    double *real_solution = my_new<double>(num_columns);
    FuncResult result = solve_real_equations(real_equations, num_rows, num_columns, real_solution);
    // delta is left unwritten after an unsuccessful real solve. run_newton_loop stops on a failed
    // or cancelled result before it would use delta.
    if (result == result_ok)
        convert_solution(real_solution, num_columns, delta);
    my_free(real_solution);
    return result;
}

void copy_ultimate_to_penultimate(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int k = 0; k < 3; k++)
            tet->shape[filled]->cwl[penultimate][k] = tet->shape[filled]->cwl[ultimate][k];
}

// Makes a flat solution exactly real; each argument becomes the multiple
// of pi nearest the old one.
void suppress_imaginary_parts(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int u = ultimate; u <= penultimate; u++)
            for (int k = 0; k < 3; k++) {
                ComplexWithLog *cwl = &tet->shape[filled]->cwl[u][k];
                // The imaginary part goes first because the log is taken from the corrected value.
                // For instance -2 + 1e-12 i with argument near 3.1416 becomes -2 with log 0.693 +
                // pi i. Both iterates are treated alike, so comparing them stays meaningful.
                cwl->rect.imag = 0.0;
                cwl->log = complex_log(cwl->rect, cwl->log.imag);
            }
}

// Copies both iterates and the shape history. source and dest must differ: the destination's
// history is cleared before the source's is read, so copying a structure onto itself would lose
// it.
void copy_tet_shapes(Triangulation *manifold, FillingStatus source, FillingStatus dest)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        *tet->shape[dest] = *tet->shape[source];
        clear_one_shape_history(tet, dest);
        copy_shape_history(tet->shape_history[source], &tet->shape_history[dest]);
    }
}

void copy_cusp_shapes(Triangulation *manifold, FillingStatus source, FillingStatus dest)
{
    for (Cusp *cusp : all_cusps(manifold)) {
        cusp->cusp_shape[dest] = cusp->cusp_shape[source];
        cusp->shape_precision[dest] = cusp->shape_precision[source];
    }
}

CuspStatus allocate_cusp_status_arrays(Triangulation *manifold)
{
    CuspStatus status;
    status.is_complete = my_new<Boolean>(manifold->num_cusps);
    status.m = my_new<double>(manifold->num_cusps);
    status.l = my_new<double>(manifold->num_cusps);
    return status;
}

void record_cusp_status(Triangulation *manifold, CuspStatus *status)
{
    for (Cusp *cusp : all_cusps(manifold)) {
        status->is_complete[cusp->index] = cusp->is_complete;
        status->m[cusp->index] = cusp->m;
        status->l[cusp->index] = cusp->l;
    }
}

void restore_cusp_status(Triangulation *manifold, CuspStatus *status)
{
    for (Cusp *cusp : all_cusps(manifold)) {
        cusp->is_complete = status->is_complete[cusp->index];
        cusp->m = status->m[cusp->index];
        cusp->l = status->l[cusp->index];
    }
}

void free_cusp_status_arrays(CuspStatus *status)
{
    my_free(status->is_complete);
    my_free(status->m);
    my_free(status->l);
}

// The Chern-Simons fields are set aside while polishing, which solves the
// structures afresh, and put back afterwards.
ChernSimonsInfo save_chern_simons(Triangulation *manifold)
{
    ChernSimonsInfo info;
    info.CS_value_is_known = manifold->CS_value_is_known;
    info.CS_fudge_is_known = manifold->CS_fudge_is_known;
    for (int i = ultimate; i <= penultimate; i++) {
        info.CS_value[i] = manifold->CS_value[i];
        info.CS_fudge[i] = manifold->CS_fudge[i];
    }
    // Only the flags are lowered here; the numbers stay in the manifold as well as in the returned
    // copy.
    manifold->CS_value_is_known = FALSE;
    manifold->CS_fudge_is_known = FALSE;
    return info;
}

void restore_chern_simons(Triangulation *manifold, const ChernSimonsInfo *info)
{
    manifold->CS_value_is_known = info->CS_value_is_known;
    manifold->CS_fudge_is_known = info->CS_fudge_is_known;
    for (int i = ultimate; i <= penultimate; i++) {
        manifold->CS_value[i] = info->CS_value[i];
        manifold->CS_fudge[i] = info->CS_fudge[i];
    }
}

// The filled structure as polish_hyperbolic_structures sets it aside. Entries match tetrahedra and
// cusps by list position, so neither list may be reordered between saving and restoring.
struct FilledSolution {
    TetShape *shapes;
    CuspInfo *fillings;
};

FilledSolution allocate_arrays(Triangulation *manifold)
{
    FilledSolution saved;
    saved.shapes = my_new<TetShape>(manifold->num_tetrahedra);
    saved.fillings = my_new<CuspInfo>(manifold->num_cusps);
    return saved;
}

// The filled shapes and the fillings, in list order.
void save_filled_solution(Triangulation *manifold, FilledSolution *saved)
{
    int k = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        saved->shapes[k++] = *tet->shape[filled];
    k = 0;
    for (Cusp *cusp : all_cusps(manifold)) {
        saved->fillings[k].is_complete = cusp->is_complete;
        saved->fillings[k].m = cusp->m;
        saved->fillings[k].l = cusp->l;
        k++;
    }
}

// Puts back shapes and fillings only. The history, solution type and cusp shapes are not saved, so
// the caller has to solve again afterwards.
void restore_filled_solution(Triangulation *manifold, const FilledSolution *saved)
{
    int k = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        *tet->shape[filled] = saved->shapes[k++];
    k = 0;
    for (Cusp *cusp : all_cusps(manifold)) {
        cusp->is_complete = saved->fillings[k].is_complete;
        cusp->m = saved->fillings[k].m;
        cusp->l = saved->fillings[k].l;
        k++;
    }
}

void free_arrays(FilledSolution *saved)
{
    my_free(saved->shapes);
    my_free(saved->fillings);
}

// A filled structure started afresh: no inversions recorded, and every
// parameter in the upper half plane with its argument near pi/2.
void validate_null_history(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        clear_one_shape_history(tet, filled);
        for (int k = 0; k < 3; k++) {
            ComplexWithLog *cwl = &tet->shape[filled]->cwl[ultimate][k];
            // In exact arithmetic z, 1/(1 - z) and 1 - 1/z lie on the same side of the real axis,
            // so a flat or inverted tetrahedron has all three parameters replaced together and
            // stays consistent.
            if (cwl->rect.imag <= 0.0)
                *cwl = regular_shape;
            // A stored argument may belong to another branch, reached through inversions that the
            // cleared history no longer records. Taking the log afresh puts it between 0 and pi,
            // for example pi/3 for the regular shape.
            cwl->log = complex_log(cwl->rect, pi_over_2);
        }
    }
}

// Translates the way the loop ended into a solution type. A cancelled solve gives solution_none,
// while a failed one and one that hit the iteration limit both give solution_not_found.
void set_filled_solution_type(Triangulation *manifold, const NewtonLoop *loop)
{
    if (loop->solution_was_found)
        identify_solution_type(manifold);
    else if (loop->iteration_limit_exceeded)
        manifold->solution_type[filled] = solution_not_found;
    else
        manifold->solution_type[filled] = loop->result == result_cancelled ? solution_none : solution_not_found;
}
}  // namespace

Boolean every_tetrahedron_has_shapes(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        if (tet->shape[complete] == nullptr || tet->shape[filled] == nullptr)
            return FALSE;
    return TRUE;
}

// Solves in the filled slot with every cusp temporarily complete, then copies the result to the
// complete slot. On return the cusps carry their old fillings, but the filled slot still holds the
// complete structure until do_Dehn_filling is called again.
SolutionType find_complete_hyperbolic_structure(Triangulation *manifold)
{
    verify_triangulation(manifold);

    initialize_tet_shapes(manifold);

    // The fillings must be recorded before complete_all_cusps overwrites them with zeros.
    CuspStatus status = allocate_cusp_status_arrays(manifold);
    record_cusp_status(manifold, &status);

    complete_all_cusps(manifold);
    do_Dehn_filling(manifold);
    copy_solution(manifold, filled, complete);

    restore_cusp_status(manifold, &status);
    free_cusp_status_arrays(&status);

    return manifold->solution_type[complete];
}

void initialize_tet_shapes(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        for (int h = complete; h <= filled; h++) {
            // Shapes from an earlier solve are reused, so calling this again does not allocate
            // twice.
            if (tet->shape[h] == nullptr) {
                // Both iterates start regular: a precision read after a
                // failed first step compares them.
                tet->shape[h] = my_new<TetShape>(1);
                for (int k = 0; k < 3; k++)
                    tet->shape[h]->cwl[penultimate][k] = regular_shape;
            }
            for (int k = 0; k < 3; k++)
                tet->shape[h]->cwl[ultimate][k] = regular_shape;
        }
        clear_shape_history(tet);
    }
}

// Restarts only the filled structure and leaves the complete one alone. It allocates nothing, so
// the filled shapes must already exist.
void initialize_filled_shapes(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        for (int k = 0; k < 3; k++)
            tet->shape[filled]->cwl[ultimate][k] = tet->shape[filled]->cwl[penultimate][k] = regular_shape;
        clear_one_shape_history(tet, filled);
    }
}

// Runs Newton's method from whatever filled shapes are present, so the caller chooses the starting
// point: regular shapes, the complete structure or an earlier solution.
SolutionType do_Dehn_filling(Triangulation *manifold)
{
    verify_triangulation(manifold);
    verify_shapes(manifold);

    uLongComputationBegins("Computing hyperbolic structure . . .", TRUE);

    verify_coefficients(manifold);
    number_the_tetrahedra(manifold);
    // compute_gluing_equations recomputes the holonomies and moves the old values to penultimate.
    // Computing them once here makes that first old value belong to the starting shapes and not to
    // an earlier solve.
    compute_holonomies(manifold);

    Complex **complex_equations;
    double **real_equations;
    int num_rows, num_columns;
    allocate_equations(manifold, &complex_equations, &real_equations, &num_rows, &num_columns);
    Complex *delta = my_new<Complex>(manifold->num_tetrahedra);

    NewtonLoop loop;
    // Stands in for the previous residual in the first ratio: a first residual of 0.0005 gives
    // 0.05. It also means the first pass cannot have both a residual below 0.01 and a ratio above
    // 1.
    loop.distance_to_solution = 0.01;
    loop.convergence_is_quadratic = FALSE;
    loop.distance_ratio = 0.0;
    loop.iterations = 0;
    loop.iteration_limit_exceeded = FALSE;
    loop.solution_was_found = FALSE;
    loop.result = result_ok;
    run_newton_loop(manifold, complex_equations, real_equations, num_rows, num_columns, delta, &loop);

    // A residual of exactly 0 leaves both iterates equal, so that the
    // precisions measured from them are maximal.
    if (loop.distance_to_solution == 0.0)
        copy_ultimate_to_penultimate(manifold);

    free_equations(manifold, complex_equations, real_equations, num_rows);
    my_free(delta);

    set_filled_solution_type(manifold, &loop);

    // Depends on the type set just above, and comes before the cusp shapes so that they are
    // computed from the final parameters.
    if (manifold->solution_type[filled] == solution_flat && all_Dehn_coefficients_are_integers(manifold))
        suppress_imaginary_parts(manifold);

    if (complex_form(manifold->orientability))
        compute_cusp_shapes(manifold, filled);

    uLongComputationEnds();
    return manifold->solution_type[filled];
}

// Restarts from the complete structure instead of the current filled shapes, so Newton begins at
// or near the solution for unfilled cusps.
SolutionType remove_Dehn_fillings(Triangulation *manifold)
{
    verify_shapes(manifold);
    complete_all_cusps(manifold);
    copy_solution(manifold, complete, filled);
    return do_Dehn_filling(manifold);
}

void polish_hyperbolic_structures(Triangulation *manifold)
{
    // Polishing needs a solution to start from, shapes included: the
    // orbifold solver sets solution types without shapes.
    if (manifold->solution_type[complete] == solution_none || !every_tetrahedron_has_shapes(manifold))
        uFatalError("polish_hyperbolic_structures", "polish_hyperbolic_structures");
    // Checked before the arrays are allocated and before the Chern-Simons flags are lowered, so a
    // refusal leaves the manifold unchanged.
    verify_triangulation(manifold);

    ChernSimonsInfo chern_simons = save_chern_simons(manifold);

    FilledSolution saved = allocate_arrays(manifold);
    // The complete structure is polished in the filled slot, so the filled shapes and the fillings
    // must be saved before the next steps overwrite them.
    save_filled_solution(manifold, &saved);

    complete_all_cusps(manifold);
    copy_tet_shapes(manifold, complete, filled);
    validate_null_history(manifold);
    do_Dehn_filling(manifold);
    copy_solution(manifold, filled, complete);

    // Second pass: the old filled shapes and fillings return as the starting point, and the solve
    // below recomputes the filled solution type.
    restore_filled_solution(manifold, &saved);
    validate_null_history(manifold);
    do_Dehn_filling(manifold);

    free_arrays(&saved);
    restore_chern_simons(manifold, &chern_simons);
}

// Zeroes m and l along with setting the flag, because verify_coefficients refuses a complete cusp
// with any other coefficients.
void complete_all_cusps(Triangulation *manifold)
{
    for (Cusp *cusp : all_cusps(manifold)) {
        cusp->is_complete = TRUE;
        cusp->m = 0.0;
        cusp->l = 0.0;
    }
}

void copy_solution(Triangulation *manifold, FillingStatus source, FillingStatus dest)
{
    verify_shapes(manifold);
    copy_tet_shapes(manifold, source, dest);
    copy_cusp_shapes(manifold, source, dest);
    manifold->solution_type[dest] = manifold->solution_type[source];
}

namespace hyperbolic_structure_steps {
// A complete cusp must have (0, 0). A filled one needs finite coefficients that are not both zero,
// and on a Klein bottle l must be 0: there (5, 0) passes and (5, 1) is refused, though a torus
// accepts both.
void verify_coefficients(Triangulation *manifold)
{
    for (Cusp *cusp : all_cusps(manifold)) {
        Boolean legal;
        if (cusp->is_complete)
            legal = cusp->m == 0.0 && cusp->l == 0.0 ? TRUE : FALSE;
        else
            legal = std::isfinite(cusp->m) && std::isfinite(cusp->l) && !(cusp->m == 0.0 && cusp->l == 0.0) &&
                            !(cusp->topology == Klein_bottle_cusp && cusp->l != 0.0)
                        ? TRUE
                        : FALSE;
        if (!legal)
            uFatalError("verify_coefficients", "hyperbolic_structure");
    }
}

void choose_coordinate_system(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        ComplexWithLog *cwl = tet->shape[filled]->cwl[ultimate];
        // Tests |z0| < 1 and |1 - z0| < 1, the latter because log z1 = -log(1 - z0). So 0.5 + 0.1i
        // gives 2, 3 + i gives 1, and -1 + i and the regular shape give 0. In case 0 the other two
        // logs change at rates z0/(1 - z0) and 1/(z0 - 1) per unit of log z0, both at most 1 in
        // modulus; cases 1 and 2 are the same regions for z1 and z2.
        if (cwl[0].log.real < 0.0 && cwl[1].log.real > 0.0)
            tet->coordinate_system = 2;
        else if (cwl[0].rect.real > 0.5)
            tet->coordinate_system = 1;
        else
            tet->coordinate_system = 0;
    }
}

// Sets exactly one of the two row arrays and nulls the other. The orientability must not change
// before free_equations, which uses it to decide which array to release.
void allocate_equations(Triangulation *manifold, Complex ***complex_equations, double ***real_equations,
                        int *num_rows, int *num_columns)
{
    if (complex_form(manifold->orientability)) {
        *real_equations = nullptr;
        allocate_complex_equations(manifold, complex_equations, num_rows, num_columns);
        associate_complex_eqns_to_edges_and_cusps(manifold, *complex_equations);
    } else {
        *complex_equations = nullptr;
        allocate_real_equations(manifold, real_equations, num_rows, num_columns);
        associate_real_eqns_to_edges_and_cusps(manifold, *real_equations);
    }
}

void free_equations(Triangulation *manifold, Complex **complex_equations, double **real_equations, int num_rows)
{
    if (complex_form(manifold->orientability))
        free_rows(complex_equations, num_rows);
    else
        free_rows(real_equations, num_rows);
    dissociate_eqns_from_edges_and_cusps(manifold);
}

void run_newton_loop(Triangulation *manifold, Complex **complex_equations, double **real_equations, int num_rows,
                     int num_columns, Complex *delta, NewtonLoop *loop)
{
    while (TRUE) {
        // The coordinate system must be settled before the equations are built, since their
        // derivatives are taken with respect to each tetrahedron's unknown.
        choose_coordinate_system(manifold);
        compute_gluing_equations(manifold);

        Boolean converged = check_convergence(manifold->orientability, complex_equations, real_equations, num_rows,
                                              num_columns, &loop->distance_to_solution,
                                              &loop->convergence_is_quadratic, &loop->distance_ratio);

        // A residual that is not a finite number fails or fools every test
        // below, and no later step can make it finite: the solve has failed.
        if (!std::isfinite(loop->distance_to_solution)) {
            loop->solution_was_found = FALSE;
            loop->result = result_failed;
            return;
        }
        if (converged) {
            loop->solution_was_found = TRUE;
            return;
        }
        // Shapes that are degenerating may creep toward a limit without converging. After at least
        // 11 steps, with the residual shrinking by less than a tenth, the result is accepted so
        // that identify_solution_type can classify it.
        if (solution_is_degenerate(manifold) && loop->iterations > 10 && loop->distance_ratio > 0.9) {
            loop->solution_was_found = TRUE;
            return;
        }
        // The count alone does not stop the solve: after 102 steps it ends only if the residual
        // has also ceased to fall.
        if (loop->iterations > 101 && loop->distance_ratio >= 1.0) {
            loop->iteration_limit_exceeded = TRUE;
            loop->solution_was_found = FALSE;
            return;
        }

        loop->result = solve_equations(manifold->orientability, complex_equations, real_equations, num_rows,
                                       num_columns, delta);
        if (loop->result == result_cancelled || loop->result == result_failed) {
            loop->solution_was_found = FALSE;
            return;
        }

        // Reached only with a usable delta. The rows are stale from here on and are rebuilt at the
        // top of the next pass.
        update_shapes(manifold, delta);
        loop->iterations++;
    }
}

// Measures the residual and judges whether further steps still help. Residuals 1e-3, 5e-8, 2e-15,
// 3e-15 give ratios 5e-5, 4e-8 and 1.5: the first marks convergence as quadratic, and the last
// shows that rounding error has taken over, so the loop stops.
Boolean check_convergence(Orientability orientability, Complex **complex_equations, double **real_equations,
                          int num_rows, int num_columns, double *distance_to_solution,
                          Boolean *convergence_is_quadratic, double *distance_ratio)
{
    // Within the loop this is not 0: it starts at 0.01, and a residual of exactly 0 ends the solve
    // before another division.
    double old_distance = *distance_to_solution;
    *distance_to_solution = complex_form(orientability)
                                ? compute_distance_complex(complex_equations, num_rows, num_columns)
                                : compute_distance_real(real_equations, num_rows, num_columns);
    *distance_ratio = *distance_to_solution / old_distance;

    // The flag is not lowered again during a solve, so one sharp drop is enough to make a later
    // ratio above 0.5 count as convergence.
    if (*distance_ratio < 1e-4)
        *convergence_is_quadratic = TRUE;

    return (*distance_to_solution < 0.01 && *distance_ratio > 1.0) ||
                   (*convergence_is_quadratic && *distance_ratio > 0.5) || *distance_to_solution == 0.0
               ? TRUE
               : FALSE;
}

// The Euclidean norm of the right-hand sides, which sit in column num_columns. It must be read
// before the solver destroys the rows.
double compute_distance_complex(Complex **complex_equations, int num_rows, int num_columns)
{
    double sum = 0.0;
    for (int r = 0; r < num_rows; r++)
        sum += complex_modulus_squared(complex_equations[r][num_columns]);
    return safe_sqrt(sum);
}

// Squaring the real and imaginary rows separately adds up to the squared modulus of the complex
// equation, so the thresholds in check_convergence mean the same for both forms.
double compute_distance_real(double **real_equations, int num_rows, int num_columns)
{
    double sum = 0.0;
    for (int r = 0; r < num_rows; r++)
        sum += real_equations[r][num_columns] * real_equations[r][num_columns];
    return safe_sqrt(sum);
}
}  // namespace hyperbolic_structure_steps
