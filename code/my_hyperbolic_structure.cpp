// The orbifold solver: Newton's method on the Minkowski inner products of the
// vertex vectors (edge classes of non-zero order and cusps) and on one
// orientation parameter t per tetrahedron, with t^2 + det G = 0 and the cone
// angles round the edges as the equations.
//
// During a solve the variables are numbered edges of non-zero order, then
// tetrahedra, then cusps (the `index` fields); outside a solve the cells carry
// their ordinary numbering. Slot [ultimate] is the current iterate and
// [penultimate] the one before the last step; the Gram and cofactor matrices
// always match the [ultimate] inner products that last passed
// update_Gram_matrices or copy_penultimate_to_ultimate. Every test is written
// so that a value that is not a number fails it: such a value can fail a
// step (which is then halved) or end the solve, never be accepted.

#include <cmath>
#include <initializer_list>

#include "kernel.h"
#include "my_hyperbolic_structure.h"
#include "my_identify_solution_type.h"
#include "o31_matrices.h"
#include "solve_equations.h"
#include "tet_shapes.h"

namespace {

// |sin| or |cos| of an angle below this chooses the corresponding form; the
// quotient as written, one unit in the last place below sqrt(0.5).
const double form_threshold = 1.0 / std::sqrt(2.0);

Boolean is_finite_value(double x)
{
    return std::isfinite(x) ? TRUE : FALSE;
}

// v_ab from the inner products of the tetrahedron's cusps and edge classes.
void fill_Gram_matrix(Tetrahedron *tet)
{
    for (int a = 0; a < 4; a++)
        for (int b = 0; b < 4; b++)
            tet->Gram_matrix[a][b] = (a == b) ? tet->cusp[a]->inner_product[ultimate]
                                              : tet->edge_class[edge_between_vertices[a][b]]->inner_product[ultimate];
}

// w_ab, the signed cofactors, not divided by det G.
void fill_cofactor_matrix(Tetrahedron *tet)
{
    for (int a = 0; a < 4; a++)
        for (int b = 0; b < 4; b++)
            tet->inverse_Gram_matrix[a][b] = minor1(tet->Gram_matrix, a, b);
}

// The faces i, j and the vertices m, n of edge e.
void edge_faces_and_vertices(EdgeIndex e, int *i, int *j, int *m, int *n)
{
    *i = one_face_at_edge[e];
    *j = other_face_at_edge[e];
    *m = one_vertex_at_edge[e];
    *n = other_vertex_at_edge[e];
}

// Principal value of the sine form, asin(t sqrt(x)), in [-pi/2, pi/2];
// FALSE when the geometry does not admit it.
Boolean sine_form_principal_value(Tetrahedron *tet, EdgeIndex e, double *y)
{
    int i, j, m, n;
    edge_faces_and_vertices(e, &i, &j, &m, &n);
    double (*v)[4] = tet->Gram_matrix;
    double (*w)[4] = tet->inverse_Gram_matrix;
    double t = tet->orientation_parameter[ultimate];

    double x = (v[m][n] * v[m][n] - v[m][m] * v[n][n]) / (w[i][i] * w[j][j]);
    if (!(x >= 0.0) || !(std::fabs(safe_sqrt(x) * t) <= 1.0))
        return FALSE;
    *y = safe_asin(safe_sqrt(x) * t);
    return is_finite_value(*y);
}

// Principal value of the cosine form in [0, pi], with the first pass's test.
Boolean first_pass_cosine_value(Tetrahedron *tet, EdgeIndex e, double *c)
{
    int i, j, m, n;
    edge_faces_and_vertices(e, &i, &j, &m, &n);
    double (*w)[4] = tet->inverse_Gram_matrix;

    if (!(w[i][j] * w[i][j] <= w[i][i] * w[j][j]) || !(w[i][i] * w[j][j] >= 0.0))
        return FALSE;
    *c = safe_acos(w[i][j] / safe_sqrt(w[i][i] * w[j][j]));
    return is_finite_value(*c);
}

// Which edge classes a walk over the solver's cells visits: those of non-zero
// order only (the variables), or every one, order 0 included.
enum EdgeClassesVisited { variable_edge_classes, every_edge_class };

// The solver's column order, written once: edge classes (of non-zero order
// only, or every one), then tetrahedra, then cusps, each in list order.
template <typename EdgeVisit, typename TetVisit, typename CuspVisit>
void walk_solver_cells(Triangulation *manifold, EdgeClassesVisited edges, EdgeVisit visit_edge, TetVisit visit_tet,
                       CuspVisit visit_cusp)
{
    for (EdgeClass *edge : all_edge_classes(manifold))
        if (edges == every_edge_class || edge->singular_order != 0)
            visit_edge(edge);
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        visit_tet(tet);
    for (Cusp *cusp : all_cusps(manifold))
        visit_cusp(cusp);
}

// The numbers of edge classes of non-zero order, tetrahedra and cusps.
struct SolverCellCounts {
    int edges;
    int tetrahedra;
    int cusps;
};

SolverCellCounts count_solver_cells(Triangulation *manifold)
{
    SolverCellCounts counts = {0, 0, 0};
    walk_solver_cells(
        manifold, variable_edge_classes, [&](EdgeClass *) { counts.edges++; },
        [&](Tetrahedron *) { counts.tetrahedra++; }, [&](Cusp *) { counts.cusps++; });
    return counts;
}

void restore_orientation_parameters(Triangulation *manifold, const double *t_copy)
{
    int k = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        tet->orientation_parameter[ultimate] = t_copy[k++];
}

// The quantities of the closed forms that depend only on the angle, read or
// computed once per tetrahedron edge each time the Jacobian is built: all
// eleven derivatives of one angle share them. Each is symmetric in i and j
// and in m and n to the last bit (the Gram and cofactor matrices are
// symmetric, and a product of two factors does not depend on their order),
// so the derivative functions get the same values whichever order they take
// the faces and vertices in.
struct AngleTerms {
    double (*v)[4];
    double (*w)[4];
    double theta;
    double s;  // sin(2 theta)
    double t;
    Boolean sine_form;
    double P;                   // v_mm v_nn - v_mn^2
    double root;                // sqrt(x) of the sine form; sine form only
    Boolean at_removable_zero;  // t sqrt(x) == 0; sine form only
};

AngleTerms angle_terms(int i, int j, Tetrahedron *tet)
{
    EdgeIndex e = edge_between_faces[i][j];
    int m = one_vertex_at_edge[e], n = other_vertex_at_edge[e];
    AngleTerms a;
    a.v = tet->Gram_matrix;
    a.w = tet->inverse_Gram_matrix;
    a.theta = tet->dihedral_angle[ultimate][e];
    a.s = std::sin(2.0 * a.theta);
    a.t = tet->orientation_parameter[ultimate];
    a.sine_form = tet->use_orientation_parameter[ultimate][e];
    a.P = a.v[m][m] * a.v[n][n] - a.v[m][n] * a.v[m][n];
    a.root = 0.0;
    a.at_removable_zero = FALSE;
    if (a.sine_form) {
        double x = (a.v[m][n] * a.v[m][n] - a.v[m][m] * a.v[n][n]) / (a.w[i][i] * a.w[j][j]);
        a.root = std::sqrt(x);
        // A sine-form angle whose principal value asin(t sqrt(x)) is exactly
        // 0 has sin(2 theta) = 0 (or only rounding noise on the other
        // branches) against a numerator that vanishes with it. There the
        // derivatives are taken from the equivalent forms without that
        // division, through sin(theta) = t sqrt(x) and sin(2 theta) =
        // 2 t sqrt(x) cos(theta); elsewhere the closed forms stand.
        a.at_removable_zero = (a.t * a.root == 0.0) ? TRUE : FALSE;
    }
    return a;
}

// The six closed forms, from the angle's terms; the public derivative_ij_*
// read the terms and call these. Arguments as in those.
double derivative_t_of(const AngleTerms &a, int i, int j, int m, int n)
{
    if (!a.sine_form)
        return 0.0;
    double (*v)[4] = a.v;
    double (*w)[4] = a.w;

    if (a.at_removable_zero)
        return a.root / std::cos(a.theta);
    if (kernel_forms->sine_derivatives_with_cofactors)
        return 2.0 * a.t * (v[m][n] * v[m][n] - v[m][m] * v[n][n]) * w[i][i] * w[j][j] /
               (a.s * w[i][i] * w[j][j] * w[i][i] * w[j][j]);
    return 2.0 * a.t * (v[m][n] * v[m][n] - v[m][m] * v[n][n]) / (a.s * w[i][i] * w[j][j]);
}

double derivative_ij_of(const AngleTerms &a, int i, int j)
{
    if (a.sine_form)
        return 0.0;
    double (*w)[4] = a.w;
    return 2.0 * w[i][j] * a.P / (a.s * w[i][i] * w[j][j]);
}

double derivative_ii_of(const AngleTerms &a, int i, int j)
{
    double (*w)[4] = a.w;
    double P = a.P;

    if (!a.sine_form)
        return w[i][j] * w[i][j] * P / (a.s * w[i][i] * w[j][j] * w[j][j]);
    if (a.at_removable_zero)
        return -a.t * a.root * P / (2.0 * w[j][j] * std::cos(a.theta));
    if (kernel_forms->sine_derivatives_with_cofactors)
        return a.t * a.t * P * P * w[i][i] / (a.s * w[i][i] * w[j][j] * w[j][j] * w[i][i]);
    return a.t * a.t * P * P / (a.s * w[i][i] * w[j][j] * w[j][j]);
}

double derivative_in_of(const AngleTerms &a, int i, int j, int n, int m)
{
    double (*v)[4] = a.v;
    double (*w)[4] = a.w;
    double o = v[i][m] * v[m][n] - v[i][n] * v[m][m];

    if (!a.sine_form)
        return 2.0 * w[i][j] * ((v[j][m] * v[m][n] - v[j][n] * v[m][m]) * w[j][j] + o * w[i][j]) /
               (a.s * w[i][i] * w[j][j] * w[j][j]);
    double P = a.P;
    if (a.at_removable_zero)
        return -a.t * a.root * o / (w[j][j] * std::cos(a.theta));
    if (kernel_forms->sine_derivatives_with_cofactors)
        return 2.0 * a.t * a.t * P * o * w[i][i] / (a.s * w[i][i] * w[j][j] * w[j][j] * w[i][i]);
    return 2.0 * a.t * a.t * P * o / (a.s * w[i][i] * w[j][j] * w[j][j]);
}

double derivative_mn_of(const AngleTerms &a, int i, int j, int m, int n)
{
    double (*v)[4] = a.v;
    double (*w)[4] = a.w;
    // I of the closed forms (the name I is the complex constant).
    double I_term = (v[i][i] * v[m][n] - v[i][m] * v[i][n]) * w[i][i] + (v[j][j] * v[m][n] - v[j][m] * v[j][n]) * w[j][j];

    if (!a.sine_form)
        return 2.0 * w[i][j] *
               (w[i][i] * w[j][j] * (v[i][n] * v[j][m] - 2.0 * v[i][j] * v[m][n] + v[i][m] * v[j][n]) - I_term * w[i][j]) /
               (a.s * w[i][i] * w[i][i] * w[j][j] * w[j][j]);
    double P = a.P;
    double numerator = w[i][i] * w[j][j] * v[m][n] - P * I_term;
    if (a.at_removable_zero)
        return a.t * numerator / (a.root * std::cos(a.theta) * w[i][i] * w[i][i] * w[j][j] * w[j][j]);
    return 2.0 * a.t * a.t * numerator / (a.s * w[i][i] * w[i][i] * w[j][j] * w[j][j]);
}

// n, the vertex differentiated, enters only through the angle's terms.
double derivative_nn_of(const AngleTerms &a, int i, int j, int /* n */, int m)
{
    double (*v)[4] = a.v;
    double (*w)[4] = a.w;
    double Q = (v[i][i] * v[m][m] - v[i][m] * v[i][m]) * w[i][i] + (v[j][j] * v[m][m] - v[j][m] * v[j][m]) * w[j][j];

    if (!a.sine_form)
        return w[i][j] * (2.0 * w[i][i] * w[j][j] * (v[i][j] * v[m][m] - v[i][m] * v[j][m]) + Q * w[i][j]) /
               (a.s * w[i][i] * w[i][i] * w[j][j] * w[j][j]);
    double P = a.P;
    double numerator = w[i][i] * w[j][j] * v[m][m] - P * Q;
    if (a.at_removable_zero)
        return -a.t * numerator / (2.0 * a.root * std::cos(a.theta) * w[i][i] * w[i][i] * w[j][j] * w[j][j]);
    return -a.t * a.t * numerator / (a.s * w[i][i] * w[i][i] * w[j][j] * w[j][j]);
}

// The state of one Newton loop, in the order my_do_Dehn_filling sets it.
// result is that of the last step's solve, result1 that of its update of
// the inner products.
struct NewtonLoop {
    double distance_to_solution;
    double distance_ratio;
    int iterations;
    Boolean convergence_is_quadratic;
    Boolean solution_was_found;
    Boolean iteration_limit_exceeded;
    FuncResult result;
    FuncResult result1;
};

// Every entry of the matrix, right-hand side included, is a finite number.
Boolean equations_are_finite(double **equations, int num_rows, int num_columns)
{
    for (int r = 0; r < num_rows; r++)
        for (int c = 0; c <= num_columns; c++)
            if (!std::isfinite(equations[r][c]))
                return FALSE;
    return TRUE;
}

double **allocate_rows(int num_rows, int row_length)
{
    double **matrix = my_new<double *>(num_rows);
    for (int r = 0; r < num_rows; r++)
        matrix[r] = my_new<double>(row_length);
    return matrix;
}

// Adds the step, scaled by factor, to every variable: edges of non-zero
// order, then tetrahedra, then cusps.
void add_to_variables(Triangulation *manifold, const double *delta, double factor)
{
    walk_solver_cells(
        manifold, variable_edge_classes,
        [&](EdgeClass *edge) { edge->inner_product[ultimate] += factor * delta[edge->index]; },
        [&](Tetrahedron *tet) { tet->orientation_parameter[ultimate] += factor * delta[tet->index]; },
        [&](Cusp *cusp) { cusp->inner_product[ultimate] += factor * delta[cusp->index]; });
}

// The Newton step's work arrays, allocated once per solve for its largest
// system (the num_rows equations of num_columns unknowns it starts from) and
// used by every step.
struct NewtonWorkspace {
    double **transpose;    // num_columns + 1 rows of num_rows
    double **chosen;       // num_rows pointers to the chosen rows of the equations
    double **normal;       // num_rows rows of num_rows + 1: [A A^T | b]
    double *z;             // num_rows
    double *transpose_block, *normal_block;  // the rows' storage
    // The nonzeros of A by column, each column's in increasing row order:
    // column c holds entries column_start[c] to column_start[c + 1] - 1.
    size_t *column_start;  // num_columns + 1
    size_t *column_fill;   // num_columns
    int *entry_row;        // num_rows * num_columns at most
    double *entry_value;
};

// Rows of one block: num_rows pointers into num_rows * row_length doubles.
double **block_rows(int num_rows, int row_length, double **block)
{
    double **rows = my_new<double *>(num_rows);
    *block = my_new<double>(static_cast<size_t>(num_rows) * row_length);
    for (int r = 0; r < num_rows; r++)
        rows[r] = *block + static_cast<size_t>(r) * row_length;
    return rows;
}

NewtonWorkspace allocate_newton_workspace(int num_rows, int num_columns)
{
    NewtonWorkspace work;
    work.transpose = block_rows(num_columns + 1, num_rows, &work.transpose_block);
    work.chosen = my_new<double *>(num_rows);
    work.normal = block_rows(num_rows, num_rows + 1, &work.normal_block);
    work.z = my_new<double>(num_rows);
    work.column_start = my_new<size_t>(num_columns + 1);
    work.column_fill = my_new<size_t>(num_columns);
    work.entry_row = my_new<int>(static_cast<size_t>(num_rows) * num_columns);
    work.entry_value = my_new<double>(static_cast<size_t>(num_rows) * num_columns);
    return work;
}

void free_newton_workspace(NewtonWorkspace *work)
{
    my_free(work->transpose);
    my_free(work->transpose_block);
    my_free(work->chosen);
    my_free(work->normal);
    my_free(work->normal_block);
    my_free(work->z);
    my_free(work->column_start);
    my_free(work->column_fill);
    my_free(work->entry_row);
    my_free(work->entry_value);
}

// Bytes of the equations, the step and the workspace for a system of
// num_rows equations in num_columns unknowns (in double: it may exceed any
// integer size).
double dense_solve_bytes(int num_rows, int num_columns)
{
    const double rows = num_rows, columns = num_columns, d = sizeof(double), p = sizeof(double *);
    const double equations = rows * (columns + 1) * d + rows * p + columns * d;
    const double transpose = (columns + 1) * rows * d + (columns + 1) * p;
    const double normal = rows * (rows + 1) * d + rows * p + rows * p + rows * d;
    const double nonzeros = (2 * columns + 1) * sizeof(size_t) + rows * columns * (sizeof(int) + d);
    return equations + transpose + normal + nonzeros;
}

// The transpose of [J | right-hand side], eliminated; the rows whose
// equations depend on no earlier one go into work->chosen (the equations'
// own rows, not copies). result_failed when a kept row has no entry above
// 1e-10.
FuncResult choose_independent_rows(NewtonWorkspace *work, double **equations, int num_rows, int num_columns,
                                   int *new_rows)
{
    double **transpose = work->transpose;
    for (int c = 0; c <= num_columns; c++)
        for (int r = 0; r < num_rows; r++)
            transpose[c][r] = equations[r][c];

    int i = 0;
    for (int r = 0; r < num_rows && i < num_columns + 1; r++) {
        int k = i;
        double largest = 0.0;
        for (int row = i; row < num_columns + 1; row++)
            if (std::fabs(transpose[row][r]) > largest) {
                largest = std::fabs(transpose[row][r]);
                k = row;
            }
        if (k != i) {
            double *swap = transpose[i];
            transpose[i] = transpose[k];
            transpose[k] = swap;
        }
        if (!(std::fabs(transpose[i][r]) > 1e-10))
            continue;  // equation r depends on earlier ones

        double pivot = transpose[i][r];
        Boolean pivot_row_is_finite = TRUE;
        for (int c = 0; c < num_rows; c++) {
            transpose[i][c] /= pivot;
            if (!std::isfinite(transpose[i][c]))
                pivot_row_is_finite = FALSE;
        }
        for (int row = i + 1; row < num_columns + 1; row++) {
            double b = transpose[row][r];
            transpose[row][r] = 0.0;
            // With b = 0 and a finite pivot row the update would subtract
            // only zeros, which can change no entry but the sign of a zero.
            // Every later choice reads entries through fabs, and the chosen
            // rows are copied from the equations, so skipping it leaves the
            // result the same to the last bit.
            if (b == 0.0 && pivot_row_is_finite)
                continue;
            for (int c = r + 1; c < num_rows; c++)
                transpose[row][c] -= b * transpose[i][c];
        }
        i++;
    }

    for (int p = 0; p < i; p++) {
        int k = 0;
        while (k < num_rows && !(std::fabs(transpose[p][k]) > 1e-10))
            k++;
        if (k == num_rows)
            return result_failed;
        work->chosen[p] = equations[k];
    }
    *new_rows = i;
    return result_ok;
}

// The nonzeros of the rows' coefficients, by column; FALSE (and nothing
// gathered) when an entry is not finite.
Boolean gather_nonzero_columns(NewtonWorkspace *work, double **rows, int num_rows, int num_columns)
{
    size_t *start = work->column_start;
    for (int c = 0; c <= num_columns; c++)
        start[c] = 0;
    for (int r = 0; r < num_rows; r++)
        for (int c = 0; c < num_columns; c++) {
            if (!std::isfinite(rows[r][c]))
                return FALSE;
            if (rows[r][c] != 0.0)
                start[c + 1]++;
        }
    for (int c = 0; c < num_columns; c++) {
        start[c + 1] += start[c];
        work->column_fill[c] = start[c];
    }
    for (int r = 0; r < num_rows; r++)
        for (int c = 0; c < num_columns; c++)
            if (rows[r][c] != 0.0) {
                const size_t p = work->column_fill[c]++;
                work->entry_row[p] = r;
                work->entry_value[p] = rows[r][c];
            }
    return TRUE;
}

// A A^T, each entry (i, j) the sum over k = 0, 1, ... of A[i][k] A[j][k].
// From the nonzeros: only the k where both entries are nonzero, and only the
// triangle i <= j, mirrored. With every entry finite a skipped product is a
// zero, and adding a zero to a sum that starts at +0 changes no bit of it,
// so each entry is bit for bit the dense sum.
void normal_matrix_from_nonzeros(const NewtonWorkspace *work, int num_rows, int num_columns, double **normal)
{
    for (int i = 0; i < num_rows; i++)
        for (int j = i; j < num_rows; j++)
            normal[i][j] = 0.0;
    for (int c = 0; c < num_columns; c++) {
        const size_t end = work->column_start[c + 1];
        for (size_t p = work->column_start[c]; p < end; p++) {
            double *normal_row = normal[work->entry_row[p]];
            const double a = work->entry_value[p];
            for (size_t q = p; q < end; q++)
                normal_row[work->entry_row[q]] += a * work->entry_value[q];
        }
    }
    for (int i = 1; i < num_rows; i++)
        for (int j = 0; j < i; j++)
            normal[i][j] = normal[j][i];
}

// The same product, dense: the form for coefficients that are not finite.
void dense_normal_matrix(double **rows, int num_rows, int num_columns, double **normal)
{
    for (int i = 0; i < num_rows; i++)
        for (int j = 0; j < num_rows; j++) {
            double sum = 0.0;
            for (int k = 0; k < num_columns; k++)
                sum += rows[i][k] * rows[j][k];
            normal[i][j] = sum;
        }
}

Boolean all_finite(const double *values, int count)
{
    for (int k = 0; k < count; k++)
        if (!std::isfinite(values[k]))
            return FALSE;
    return TRUE;
}

// newton_step on the workspace.
FuncResult newton_step_with(NewtonWorkspace *work, double **ind_equations, int num_rows, int num_columns,
                            double *delta)
{
    const Boolean from_nonzeros = gather_nonzero_columns(work, ind_equations, num_rows, num_columns);
    double **normal = work->normal;
    if (from_nonzeros)
        normal_matrix_from_nonzeros(work, num_rows, num_columns, normal);
    else
        dense_normal_matrix(ind_equations, num_rows, num_columns, normal);
    for (int i = 0; i < num_rows; i++)
        normal[i][num_rows] = ind_equations[i][num_columns];

    double *z = work->z;
    FuncResult result = solve_real_equations(normal, num_rows, num_rows, z);
    if (result != result_ok)
        return result;

    // delta[c], the sum over r = 0, 1, ... of A[r][c] z[r]: from the
    // nonzeros of column c when z is finite too, as for the product.
    if (from_nonzeros && all_finite(z, num_rows))
        for (int c = 0; c < num_columns; c++) {
            double sum = 0.0;
            for (size_t p = work->column_start[c]; p < work->column_start[c + 1]; p++)
                sum += work->entry_value[p] * z[work->entry_row[p]];
            delta[c] = sum;
        }
    else
        for (int c = 0; c < num_columns; c++) {
            double sum = 0.0;
            for (int r = 0; r < num_rows; r++)
                sum += ind_equations[r][c] * z[r];
            delta[c] = sum;
        }
    return result_ok;
}

// The inner product of an edge of infinite order is -sqrt(v_aa v_bb) of its
// end vertices; FALSE when that product is negative (or not a number), in
// which case the remaining such edges are not visited.
Boolean derive_order_zero_edges(Triangulation *manifold)
{
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        if (edge->singular_order != 0)
            continue;
        Cusp *top = edge->incident_tet->cusp[one_vertex_at_edge[edge->incident_edge_index]];
        Cusp *bottom = edge->incident_tet->cusp[other_vertex_at_edge[edge->incident_edge_index]];
        double x = top->inner_product[ultimate] * bottom->inner_product[ultimate];
        if (!(x >= 0.0))
            return FALSE;
        edge->inner_product[ultimate] = -safe_sqrt(x);
    }
    return TRUE;
}

// First pass of update_Gram_matrices on one tetrahedron: Gram and cofactor
// matrices, and the principal value of each angle by the form the previous
// iterate used (0 at an edge of order 0); FALSE when a form's test fails.
Boolean principal_angles_by_previous_forms(Tetrahedron *tet)
{
    fill_Gram_matrix(tet);
    fill_cofactor_matrix(tet);
    for (EdgeIndex e = 0; e < 6; e++) {
        double angle = 0.0;
        if (tet->edge_class[e]->singular_order != 0) {
            const Boolean admitted = tet->use_orientation_parameter[penultimate][e]
                                         ? sine_form_principal_value(tet, e, &angle)
                                         : first_pass_cosine_value(tet, e, &angle);
            if (!admitted)
                return FALSE;
        }
        tet->dihedral_angle[ultimate][e] = angle;
    }
    return TRUE;
}

// Second pass on one tetrahedron: the form flags from the first pass's
// values, the orientation parameter from det G unless an angle used it, and
// every angle on its branch; FALSE when det G > 0 or an angle fails.
Boolean angles_on_their_branches(Tetrahedron *tet)
{
    Boolean used_t = FALSE;
    for (int e = 0; e < 6; e++) {
        double angle = tet->dihedral_angle[ultimate][e];
        if (tet->use_orientation_parameter[penultimate][e]) {
            used_t = TRUE;
            tet->use_orientation_parameter[ultimate][e] = (std::fabs(std::sin(angle)) < form_threshold) ? TRUE : FALSE;
        } else if (tet->edge_class[e]->singular_order == 0)
            tet->use_orientation_parameter[ultimate][e] = FALSE;
        else
            tet->use_orientation_parameter[ultimate][e] = (std::fabs(std::cos(angle)) < form_threshold) ? FALSE : TRUE;
    }

    double det = gl4R_determinant(tet->Gram_matrix);
    if (!(det <= 0.0))
        return FALSE;

    if (!used_t) {
        tet->orientation_parameter[ultimate] = safe_sqrt(-det);
        if (tet->orientation_parameter[penultimate] < 0)
            tet->orientation_parameter[ultimate] = -tet->orientation_parameter[ultimate];
    }

    for (EdgeIndex e = 0; e < 6; e++)
        if (update_dihedral_angle(tet, e) == result_failed)
            return FALSE;
    return TRUE;
}

// The weight of a vertex in the tilt of a face: sqrt|v_jj|, or 1 for an
// ideal vertex.
double tilt_weight(double v_jj)
{
    return (std::fabs(v_jj) > 1e-8) ? std::sqrt(std::fabs(v_jj)) : 1.0;
}

// The loop of my_do_Dehn_filling on equations already allocated: it ends
// when the iteration converges, at the iteration limit, on equations that
// are not finite, or when a step cannot be taken or applied.
void run_newton_loop(Triangulation *manifold, double **equations, int num_rows, int num_columns, double *delta,
                     NewtonWorkspace *work, NewtonLoop *loop)
{
    while (TRUE) {
        compute_equations(manifold, equations, num_rows, num_columns);

        if (check_convergence(equations, num_rows, num_columns, &loop->distance_to_solution,
                              &loop->convergence_is_quadratic, &loop->distance_ratio)) {
            loop->solution_was_found = TRUE;
            return;
        }
        if (loop->iterations > 101 && loop->distance_ratio >= 0.8) {
            loop->iteration_limit_exceeded = TRUE;
            loop->solution_was_found = FALSE;
            return;
        }
        // A residual or derivative that is not a finite number can neither
        // converge nor give a step: the solve ends as not found.
        if (!equations_are_finite(equations, num_rows, num_columns)) {
            loop->solution_was_found = FALSE;
            return;
        }

        int new_rows;
        loop->result = choose_independent_rows(work, equations, num_rows, num_columns, &new_rows);
        if (loop->result == result_ok)
            loop->result = newton_step_with(work, work->chosen, new_rows, num_columns, delta);
        if (loop->result == result_cancelled || loop->result == result_failed) {
            loop->solution_was_found = FALSE;
            return;
        }

        loop->result1 = update_inner_products(manifold, delta, num_columns);
        if (loop->result1 == result_failed) {
            loop->solution_was_found = (loop->distance_to_solution < 1e-8) ? TRUE : FALSE;
            return;
        }
        loop->iterations++;
    }
}

// The filled solution type from the way the loop ended: a converged
// solution is classified (through the test seam), the others are named by
// what stopped the loop.
void set_filled_solution_type(Triangulation *manifold, const NewtonLoop *loop)
{
    if (loop->distance_to_solution < 1e-8 && loop->solution_was_found)
        test_seams->my_identify_solution_type(manifold);
    else if (loop->iteration_limit_exceeded)
        manifold->solution_type[filled] = solution_not_found;
    else if (loop->result1 == result_failed)
        manifold->solution_type[filled] = solution_unrealizable;
    else if (loop->result == result_cancelled)
        manifold->solution_type[filled] = solution_none;
    else
        manifold->solution_type[filled] = solution_not_found;
}

}  // namespace

// ===========================================================================
// Numbering, starting values, Gram matrices and dihedral angles
// ===========================================================================

void reindex_cells(Triangulation *manifold)
{
    int edge_count = 0, tet_count = 0, real_count = 0, finite_count = 0;
    walk_solver_cells(
        manifold, every_edge_class, [&](EdgeClass *edge) { edge->index = edge_count++; },
        [&](Tetrahedron *tet) { tet->index = tet_count++; },
        [&](Cusp *cusp) { cusp->index = cusp->is_finite ? -(++finite_count) : real_count++; });
}

FuncResult initialize_settings(Triangulation *manifold, Boolean use_previous_solution)
{
    int column = 0;
    walk_solver_cells(
        manifold, every_edge_class,
        [&](EdgeClass *edge) {
            // An edge of order 0 is no variable: it keeps its index.
            const Boolean is_variable = edge->singular_order != 0;
            if (is_variable)
                edge->index = column++;
            if (!use_previous_solution)
                edge->inner_product[ultimate] = edge->inner_product[penultimate] = is_variable ? -1.0 : -0.5;
        },
        [&](Tetrahedron *tet) {
            tet->index = column++;
            if (use_previous_solution)
                return;
            for (int slot : {ultimate, penultimate}) {
                tet->orientation_parameter[slot] = 100.0;
                for (int e = 0; e < 6; e++) {
                    tet->use_orientation_parameter[slot][e] = FALSE;
                    tet->dihedral_angle[slot][e] = 1.0471975511965979;
                }
            }
        },
        [&](Cusp *cusp) {
            cusp->index = column++;
            if (!use_previous_solution)
                cusp->inner_product[ultimate] = cusp->inner_product[penultimate] = 0.5;
        });

    return update_Gram_matrices(manifold);
}

FuncResult update_Gram_matrices(Triangulation *manifold)
{
    // Each orientation parameter as it was at entry, put back on failure.
    double *t_copy = my_new<double>(count_solver_cells(manifold).tetrahedra);
    int k = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        t_copy[k++] = tet->orientation_parameter[ultimate];

    // Every tetrahedron's first pass comes before any tetrahedron's second.
    Boolean valid = TRUE;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        if (!principal_angles_by_previous_forms(tet)) {
            valid = FALSE;
            break;
        }
    if (valid)
        for (Tetrahedron *tet : all_tetrahedra(manifold))
            if (!angles_on_their_branches(tet)) {
                valid = FALSE;
                break;
            }

    if (!valid)
        restore_orientation_parameters(manifold, t_copy);
    my_free(t_copy);
    return valid ? result_ok : result_failed;
}

FuncResult update_dihedral_angle(Tetrahedron *tet, EdgeIndex e)
{
    if (tet->edge_class[e]->singular_order == 0) {
        tet->dihedral_angle[ultimate][e] = 0.0;
        return result_ok;
    }

    int i, j, m, n;
    edge_faces_and_vertices(e, &i, &j, &m, &n);
    double (*w)[4] = tet->inverse_Gram_matrix;
    double p = tet->dihedral_angle[penultimate][e];
    double angle;

    if (tet->use_orientation_parameter[ultimate][e]) {
        double y;
        if (!sine_form_principal_value(tet, e, &y))
            return result_failed;
        if (p < -1.5707963267948966)
            angle = -3.141592653589793 - y;
        else if (p < 1.5707963267948966)
            angle = y;
        else if (p < 4.71238898038469)
            angle = 3.141592653589793 - y;
        else
            angle = y + 6.283185307179586;
    } else {
        double q = w[i][j] * w[i][j] / (w[i][i] * w[j][j]);
        if (!(q <= 1.0) || !(q >= 0.0))
            return result_failed;
        double c = safe_acos(w[i][j] / safe_sqrt(w[i][i] * w[j][j]));
        if (!is_finite_value(c))
            return result_failed;
        if (p < 0)
            angle = -c;
        else if (p < 3.141592653589793)
            angle = c;
        else
            angle = 6.283185307179586 - c;
    }

    tet->dihedral_angle[ultimate][e] = angle;
    return result_ok;
}

// ===========================================================================
// Equations and their derivatives
// ===========================================================================

double derivative_ij_t(VertexIndex i, VertexIndex j, Tetrahedron *tet, VertexIndex m, VertexIndex n)
{
    return derivative_t_of(angle_terms(i, j, tet), i, j, m, n);
}

double derivative_ij_ij(VertexIndex i, VertexIndex j, Tetrahedron *tet, VertexIndex, VertexIndex)
{
    return derivative_ij_of(angle_terms(i, j, tet), i, j);
}

double derivative_ij_in(VertexIndex i, VertexIndex j, VertexIndex n, Tetrahedron *tet, VertexIndex m)
{
    return derivative_in_of(angle_terms(i, j, tet), i, j, n, m);
}

double derivative_ij_mn(VertexIndex i, VertexIndex j, VertexIndex m, VertexIndex n, Tetrahedron *tet)
{
    return derivative_mn_of(angle_terms(i, j, tet), i, j, m, n);
}

double derivative_ij_ii(VertexIndex i, VertexIndex j, Tetrahedron *tet, VertexIndex, VertexIndex)
{
    return derivative_ii_of(angle_terms(i, j, tet), i, j);
}

double derivative_ij_nn(VertexIndex i, VertexIndex j, VertexIndex n, Tetrahedron *tet, VertexIndex m)
{
    return derivative_nn_of(angle_terms(i, j, tet), i, j, n, m);
}

void compute_equations(Triangulation *manifold, double **equations, int num_rows, int num_columns)
{
    for (int r = 0; r < num_rows; r++)
        for (int c = 0; c <= num_columns; c++)
            equations[r][c] = 0.0;

    // Edge equations: the angle sum round each edge of non-zero order.
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        if (edge->singular_order == 0)
            continue;
        double *row = equations[edge->index];
        row[num_columns] = 6.283185307179586 / (edge->singular_order * manifold->approach_value);

        PositionedTet ptet0, ptet;
        set_left_edge(edge, &ptet0);
        ptet = ptet0;
        do {
            Tetrahedron *tet = ptet.tet;
            VertexIndex i = ptet.near_face, j = ptet.left_face, m = ptet.right_face, n = ptet.bottom_face;
            Cusp **cusp = tet->cusp;

            // The angle's terms once, for all eleven derivatives.
            const AngleTerms terms = angle_terms(i, j, tet);

            row[num_columns] -= tet->dihedral_angle[ultimate][edge_between_faces[i][j]];
            row[tet->index] += derivative_t_of(terms, i, j, m, n);
            row[cusp[i]->index] += derivative_ii_of(terms, i, j);
            row[cusp[j]->index] += derivative_ii_of(terms, j, i);
            row[cusp[m]->index] += derivative_nn_of(terms, i, j, m, n);
            row[cusp[n]->index] += derivative_nn_of(terms, i, j, n, m);
            row[edge->index] += derivative_mn_of(terms, i, j, m, n);

            struct {
                VertexIndex a, b;
                double d;
            } pairs[5] = {
                {i, j, derivative_ij_of(terms, i, j)},       {i, m, derivative_in_of(terms, i, j, m, n)},
                {i, n, derivative_in_of(terms, i, j, n, m)}, {j, m, derivative_in_of(terms, j, i, m, n)},
                {j, n, derivative_in_of(terms, j, i, n, m)},
            };
            for (const auto &pair : pairs) {
                EdgeClass *X = tet->edge_class[edge_between_vertices[pair.a][pair.b]];
                if (X->singular_order != 0)
                    row[X->index] += pair.d;
                else {
                    // Chain rule through v_ab = -sqrt(v_aa v_bb).
                    row[cusp[pair.a]->index] +=
                        X->inner_product[ultimate] / (cusp[pair.a]->inner_product[ultimate] * 2) * pair.d;
                    row[cusp[pair.b]->index] +=
                        X->inner_product[ultimate] / (cusp[pair.b]->inner_product[ultimate] * 2) * pair.d;
                }
            }
            veer_left(&ptet);
        } while (!same_positioned_tet(&ptet, &ptet0));
    }

    // Tetrahedron equations: t^2 + det G = 0.
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        double *row = equations[tet->index];
        double t = tet->orientation_parameter[ultimate];
        double (*w)[4] = tet->inverse_Gram_matrix;

        row[tet->index] += 2 * t;
        row[num_columns] -= t * t + gl4R_determinant(tet->Gram_matrix);
        for (int a = 0; a < 4; a++) {
            for (int b = a + 1; b < 4; b++) {
                EdgeClass *X = tet->edge_class[edge_between_vertices[a][b]];
                if (X->singular_order != 0)
                    row[X->index] += 2 * w[a][b];
                else {
                    row[tet->cusp[a]->index] += X->inner_product[ultimate] / tet->cusp[a]->inner_product[ultimate] * w[a][b];
                    row[tet->cusp[b]->index] += X->inner_product[ultimate] / tet->cusp[b]->inner_product[ultimate] * w[a][b];
                }
            }
            row[tet->cusp[a]->index] += w[a][a];
        }
    }
}

// ===========================================================================
// Entry point, Newton iteration and tilts
// ===========================================================================

SolutionType my_find_complete_hyperbolic_structure(Triangulation *manifold, Boolean use_previous_solution)
{
    if (initialize_settings(manifold, use_previous_solution) == result_failed) {
        reindex_cells(manifold);
        manifold->solution_type[complete] = manifold->solution_type[filled] = solution_unrealizable;
        return solution_unrealizable;
    }
    SolutionType result = my_do_Dehn_filling(manifold);
    reindex_cells(manifold);
    return result;
}

SolutionType my_do_Dehn_filling(Triangulation *manifold)
{
    uLongComputationBegins("Computing hyperbolic structure . . .", TRUE);

    // A system whose dense arrays cannot fit in memory ends here, before
    // they are allocated.
    const SolverCellCounts counts = count_solver_cells(manifold);
    const int rows_needed = counts.edges + counts.tetrahedra;
    abort_if_beyond_physical_memory(dense_solve_bytes(rows_needed, rows_needed + counts.cusps));

    double **equations;
    int num_rows, num_columns;
    allocate_equations(manifold, &equations, &num_rows, &num_columns);
    double *delta = my_new<double>(num_columns);
    for (int c = 0; c < num_columns; c++)
        delta[c] = 0.0;
    NewtonWorkspace work = allocate_newton_workspace(num_rows, num_columns);

    NewtonLoop loop;
    loop.distance_to_solution = 1e-8;
    loop.distance_ratio = 0.0;
    loop.iterations = 0;
    loop.convergence_is_quadratic = FALSE;
    loop.solution_was_found = FALSE;
    loop.iteration_limit_exceeded = FALSE;
    loop.result = result_ok;
    loop.result1 = result_ok;
    run_newton_loop(manifold, equations, num_rows, num_columns, delta, &work, &loop);

    if (loop.distance_to_solution != 0.0)
        copy_penultimate_to_ultimate(manifold);

    free_newton_workspace(&work);
    free_matrix(num_rows, equations);
    my_free(delta);

    compute_cusp_euler_characteristics(manifold);

    set_filled_solution_type(manifold, &loop);

    uLongComputationEnds();

    manifold->solution_type[complete] = manifold->solution_type[filled];
    if (manifold->solution_type[complete] == solution_geometric && kernel_forms->solve_computes_tilts)
        my_tilts(manifold);
    return manifold->solution_type[complete];
}

void allocate_equations(Triangulation *manifold, double ***equations, int *num_rows, int *num_columns)
{
    const SolverCellCounts counts = count_solver_cells(manifold);
    *num_rows = counts.edges + counts.tetrahedra;
    *num_columns = counts.edges + counts.tetrahedra + counts.cusps;
    *equations = allocate_rows(*num_rows, *num_columns + 1);
}

void free_matrix(int num_rows, double **matrix)
{
    for (int r = 0; r < num_rows; r++)
        my_free(matrix[r]);
    my_free(matrix);
}

double compute_distance_real(double **equations, int num_rows, int num_columns)
{
    double sum = 0.0;
    for (int r = 0; r < num_rows; r++)
        sum += equations[r][num_columns] * equations[r][num_columns];
    return std::sqrt(sum);
}

Boolean check_convergence(double **equations, int num_rows, int num_columns, double *distance_to_solution,
                          Boolean *convergence_is_quadratic, double *distance_ratio)
{
    double distance = compute_distance_real(equations, num_rows, num_columns);
    *distance_ratio = distance / *distance_to_solution;
    *distance_to_solution = distance;

    if (*distance_ratio < 1e-4 && distance < 1e-8)
        *convergence_is_quadratic = TRUE;

    if (distance < 1e-8 && *distance_ratio >= 1.0)
        return TRUE;
    // ordersolve: once convergence has been quadratic, a step that fails to
    // halve the residual ends the iteration.
    if (kernel_forms->convergence_stops_on_quadratic_stall && *convergence_is_quadratic && *distance_ratio > 0.5)
        return TRUE;
    return (distance == 0.0) ? TRUE : FALSE;
}

FuncResult select_independent_equations(double **equations, int num_rows, int num_columns, double ***ind_equations,
                                        int *new_rows)
{
    NewtonWorkspace work = allocate_newton_workspace(num_rows, num_columns);
    int count;
    FuncResult result = choose_independent_rows(&work, equations, num_rows, num_columns, &count);
    if (result == result_ok) {
        double **chosen = my_new<double *>(count);
        for (int p = 0; p < count; p++) {
            chosen[p] = my_new<double>(num_columns + 1);
            for (int c = 0; c <= num_columns; c++)
                chosen[p][c] = work.chosen[p][c];
        }
        *ind_equations = chosen;
        *new_rows = count;
    }
    free_newton_workspace(&work);
    return result;
}

FuncResult newton_step(double **ind_equations, int num_rows, int num_columns, double *delta)
{
    NewtonWorkspace work = allocate_newton_workspace(num_rows, num_columns);
    FuncResult result = newton_step_with(&work, ind_equations, num_rows, num_columns, delta);
    free_newton_workspace(&work);
    return result;
}

void form_normal_equations(double **ind_equations, int num_rows, int num_columns, double **normal)
{
    NewtonWorkspace work = allocate_newton_workspace(num_rows, num_columns);
    if (gather_nonzero_columns(&work, ind_equations, num_rows, num_columns))
        normal_matrix_from_nonzeros(&work, num_rows, num_columns, normal);
    else
        dense_normal_matrix(ind_equations, num_rows, num_columns, normal);
    for (int i = 0; i < num_rows; i++)
        normal[i][num_rows] = ind_equations[i][num_columns];
    free_newton_workspace(&work);
}

FuncResult update_inner_products(Triangulation *manifold, double *delta, int num_columns)
{
    copy_solver_slot(manifold, ultimate, penultimate, TRUE);

    // No variable moves by more than 0.5.
    double max = 0.0;
    for (int k = 0; k < num_columns; k++)
        if (std::fabs(delta[k]) > max)
            max = std::fabs(delta[k]);
    if (max > 0.5)
        for (int k = 0; k < num_columns; k++)
            delta[k] *= 0.5 / max;
    add_to_variables(manifold, delta, 1.0);

    Boolean failed = derive_order_zero_edges(manifold) ? FALSE : TRUE;

    // Halve the step until the geometry is valid again.
    double step_size = 1.0;
    while (failed || update_Gram_matrices(manifold) == result_failed) {
        if (step_size < 1e-6)
            return result_failed;
        step_size /= 2;
        add_to_variables(manifold, delta, -step_size);
        failed = derive_order_zero_edges(manifold) ? FALSE : TRUE;
    }
    return result_ok;
}

void copy_penultimate_to_ultimate(Triangulation *manifold)
{
    // The form flags stay those of the last trial iterate.
    copy_solver_slot(manifold, penultimate, ultimate, FALSE);
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        fill_Gram_matrix(tet);
        fill_cofactor_matrix(tet);
    }
}

void copy_solver_slot(Triangulation *manifold, int from, int to, Boolean copy_form_flags)
{
    walk_solver_cells(
        manifold, every_edge_class, [&](EdgeClass *edge) { edge->inner_product[to] = edge->inner_product[from]; },
        [&](Tetrahedron *tet) {
            tet->orientation_parameter[to] = tet->orientation_parameter[from];
            for (int e = 0; e < 6; e++) {
                if (copy_form_flags)
                    tet->use_orientation_parameter[to][e] = tet->use_orientation_parameter[from][e];
                tet->dihedral_angle[to][e] = tet->dihedral_angle[from][e];
            }
        },
        [&](Cusp *cusp) { cusp->inner_product[to] = cusp->inner_product[from]; });
}

double sum_of_squared_cone_angle_residuals(Triangulation *manifold)
{
    double total = 0.0;
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        double remaining = edge->singular_order == 0.0 ? 0.0 : 6.283185307179586 / edge->singular_order;

        PositionedTet start, ptet;
        set_left_edge(edge, &start);
        ptet = start;
        do {
            remaining -= ptet.tet->dihedral_angle[ultimate][edge_between_faces[ptet.near_face][ptet.left_face]];
            veer_left(&ptet);
        } while (!same_positioned_tet(&ptet, &start));

        total += remaining * remaining;
    }
    return total;
}

void my_tilts(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        double det = gl4R_determinant(tet->Gram_matrix);
        for (int f = 0; f < 4; f++) {
            double tilt = 0.0;
            for (int j = 0; j < 4; j++)
                tilt -= tilt_weight(tet->Gram_matrix[j][j]) * tet->inverse_Gram_matrix[j][f];
            // A face that spans no hyperbolic plane has no tilt; it gets 0
            // rather than a square root of a negative number or a division
            // by zero.
            double denominator_squared = det * tet->inverse_Gram_matrix[f][f];
            if (denominator_squared > 0.0)
                tet->tilt[f] = tilt / safe_sqrt(denominator_squared);
            else
                tet->tilt[f] = 0.0;
        }
    }
}
