// The pieces of the orbifold solver's Newton iteration on their own: the
// least-norm step, the choice of independent equations, the step cap and
// halving, the convergence test in both program forms, the equation sizes,
// and going back one iterate.

#include <cmath>
#include <cstdlib>
#include <vector>

#include <gsl/gsl_linalg.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_vector.h>
#include <gtest/gtest.h>

#include "kernel.h"
#include "my_hyperbolic_structure.h"
#include "tet_shapes.h"
#include "triangulations.h"
#include "ordersolve_forms.h"
#include "test_support.h"
#include "tolerances.h"

namespace {

// Runs single pieces of the solver on small hand-written systems or on fixture triangulations, and
// compares the results with values worked out by hand or by a second method. A system is a list of
// rows with the right-hand side as the last entry; kernel_rows copies it into the row-pointer form
// the solver functions take, and free_matrix releases it. Tests that follow an iterate call
// initialize_settings first, because the expected values count from its starting values. Inner
// products and angles are held twice, under [ultimate] for the current iterate and [penultimate]
// for the one before, and the update and copy tests check how values pass between the two.
typedef std::vector<std::vector<double>> Rows;

// Rows owned by my_malloc, as the solver keeps them.
double **kernel_rows(const Rows &rows)
{
    // Every row is an allocation of its own, so the caller releases the result with free_matrix
    // and the same row count.
    double **matrix = my_new<double *>(rows.size());
    for (size_t r = 0; r < rows.size(); r++) {
        matrix[r] = my_new<double>(rows[r].size());
        for (size_t c = 0; c < rows[r].size(); c++)
            matrix[r][c] = rows[r][c];
    }
    return matrix;
}

// The least-norm solution of A x = b through GSL's singular value
// decomposition of A^T (an independent method): A^T = U S V^T, x = U S^-1 V^T b.
std::vector<double> least_norm_by_svd(const Rows &a, const std::vector<double> &b)
{
    // The column count comes from the first row, so a needs at least one row and all rows must
    // have equal length.
    size_t rows = a.size(), columns = a[0].size();
    // GSL's decomposition needs at least as many matrix rows as columns. A has fewer rows than
    // columns here, so its transpose is stored, with A's row r as column r of u.
    gsl_matrix *u = gsl_matrix_alloc(columns, rows);
    for (size_t r = 0; r < rows; r++)
        for (size_t c = 0; c < columns; c++)
            gsl_matrix_set(u, c, r, a[r][c]);
    gsl_matrix *v = gsl_matrix_alloc(rows, rows);
    gsl_vector *s = gsl_vector_alloc(rows);
    gsl_vector *work = gsl_vector_alloc(rows);
    // Overwrites u with the left singular vectors and fills v with V itself, not its transpose,
    // which is why v is read below as (r, k).
    gsl_linalg_SV_decomp(u, v, s, work);

    // x is built only from columns of U, which span the row space of A. It therefore has no part
    // in the null space, and that makes it the shortest solution.
    std::vector<double> x(columns, 0.0);
    for (size_t k = 0; k < rows; k++) {
        double coefficient = 0.0;
        for (size_t r = 0; r < rows; r++)
            coefficient += gsl_matrix_get(v, r, k) * b[r];
        // Needs independent rows: a dependent set has a singular value of 0 or of rounding size,
        // and the quotient would be meaningless.
        coefficient /= gsl_vector_get(s, k);
        for (size_t c = 0; c < columns; c++)
            x[c] += coefficient * gsl_matrix_get(u, c, k);
    }
    gsl_matrix_free(u);
    gsl_matrix_free(v);
    gsl_vector_free(s);
    gsl_vector_free(work);
    return x;
}

TEST(NewtonStep, LeastNormSolutionOfAnUnderdeterminedSystem)
{
    // A fixed seed gives the same systems on every run with the same C library.
    std::srand(3);
    // Each size has fewer rows than columns, so a solution is not unique and only the shortest one
    // can match the SVD result.
    const int sizes[][2] = {{3, 6}, {4, 9}, {1, 2}};
    for (const auto &size : sizes) {
        int rows = size[0], columns = size[1];
        Rows a(rows, std::vector<double>(columns));
        std::vector<double> b(rows);
        Rows augmented;
        for (int r = 0; r < rows; r++) {
            // Entries are spread over [-1, 1]: a draw of 0 gives -1 and RAND_MAX gives 1.
            for (int c = 0; c < columns; c++)
                a[r][c] = 2.0 * std::rand() / RAND_MAX - 1.0;
            b[r] = 2.0 * std::rand() / RAND_MAX - 1.0;
            augmented.push_back(a[r]);
            augmented.back().push_back(b[r]);
        }
        double **equations = kernel_rows(augmented);
        // Starts from 99 so that a component the step fails to write shows up in the comparison.
        std::vector<double> delta(columns, 99.0);
        ASSERT_EQ(newton_step(equations, rows, columns, delta.data()), result_ok);

        std::vector<double> expected = least_norm_by_svd(a, b);
        for (int c = 0; c < columns; c++)
            EXPECT_NEAR(delta[c], expected[c], known_value_tolerance) << rows << "x" << columns << " column " << c;
        // Substituting back checks that the step solves the system without relying on the SVD;
        // this alone would accept a longer solution too.
        for (int r = 0; r < rows; r++) {
            double lhs = 0.0;
            for (int c = 0; c < columns; c++)
                lhs += a[r][c] * delta[c];
            EXPECT_NEAR(lhs, b[r], known_value_tolerance);
        }
        // The rows are the caller's, unchanged.
        for (int r = 0; r < rows; r++)
            for (int c = 0; c <= columns; c++)
                EXPECT_EQ(equations[r][c], augmented[r][c]);
        free_matrix(rows, equations);
    }
}

TEST(NewtonStep, DependentRowsFailAndLeaveTheStep)
{
    // The second row's coefficients are twice the first's, so A A^T = (14 28; 28 56) has
    // determinant 784 - 784 = 0. The right-hand sides 1 and 5 do not fit that factor, so no
    // solution exists either.
    Rows rows = {{1, 2, 3, 1}, {2, 4, 6, 5}};
    double **equations = kernel_rows(rows);
    std::vector<double> delta = {7, 8, 9};
    EXPECT_EQ(newton_step(equations, 2, 3, delta.data()), result_failed);
    EXPECT_EQ(delta, (std::vector<double>{7, 8, 9}));
    free_matrix(2, equations);
}

struct SelectionCase {
    const char *name;
    Rows rows;                 // coefficients, then the right-hand side
    std::vector<int> chosen;   // the rows kept, in order
};

// Dependence is judged on the whole row, right-hand side included: (1 2 0 | 1) and (1 2 0 | 3) are
// both kept although they contradict each other. In the last case row 2 is the sum of rows 0 and
// 1, (1 1 2 | 3), and is dropped, while row 3 is still new.
const SelectionCase selection_cases[] = {
    {"duplicate and zero rows", {{1, 2, 0, 1}, {1, 2, 0, 1}, {0, 0, 0, 0}, {0, 1, 1, 2}}, {0, 3}},
    {"a multiple of an earlier row", {{1, 2, 0, 1}, {2, 4, 0, 2}}, {0}},
    {"same coefficients, other right-hand side", {{1, 2, 0, 1}, {1, 2, 0, 3}}, {0, 1}},
    {"zero row first", {{0, 0, 0, 0}, {3, 0, 1, 1}, {0, 1, 0, 0}}, {1, 2}},
    {"below the tolerance", {{1e-11, 0, 0, 1e-11}, {0, 1, 0, 1}}, {1}},
    {"dependent on the two before", {{1, 0, 1, 1}, {0, 1, 1, 2}, {1, 1, 2, 3}, {0, 0, 1, 0}}, {0, 1, 3}},
};

TEST(SelectIndependentEquations, KeepsTheRowsThatDependOnNoEarlierOne)
{
    for (const SelectionCase &c : selection_cases) {
        SCOPED_TRACE(c.name);
        // The last entry of a row is the right-hand side and is not counted as a column.
        int num_rows = static_cast<int>(c.rows.size()), num_columns = static_cast<int>(c.rows[0].size()) - 1;
        double **equations = kernel_rows(c.rows);
        double **chosen;
        int new_rows = -1;
        ASSERT_EQ(select_independent_equations(equations, num_rows, num_columns, &chosen, &new_rows), result_ok);
        // Stops the test on a wrong count, since the loop below indexes c.chosen up to new_rows.
        ASSERT_EQ(new_rows, static_cast<int>(c.chosen.size()));
        for (int p = 0; p < new_rows; p++)
            for (int col = 0; col <= num_columns; col++)
                EXPECT_EQ(chosen[p][col], c.rows[c.chosen[p]][col]) << "chosen row " << p;
        // The chosen rows are separate from the input rows, so both matrices are freed, each with
        // its own row count.
        free_matrix(new_rows, chosen);
        free_matrix(num_rows, equations);
    }
}


// Scaling applies to the whole step, which keeps its direction: a largest component of 2.0 gives
// the factor 0.5 / 2.0 = 0.25, so 0.4 becomes 0.1 and -0.8 becomes -0.2. That factor is a power of
// two, so the products are exact and can be compared with EXPECT_EQ.
struct CapCase {
    const char *name;
    std::vector<double> delta;   // columns: two edges, two tetrahedra, the cusp
    std::vector<double> applied; // the step that must have been taken
};

// Two regular ideal tetrahedra from the starting values; no tetrahedron uses
// the sine form, so the t columns do not enter the geometry.
const CapCase cap_cases[] = {
    {"largest component 0.3: unscaled", {0.3, 0.1, 0.0, 0.0, -0.2}, {0.3, 0.1, 0.0, 0.0, -0.2}},
    {"largest component 2.0: scaled by 0.25", {2.0, 0.4, 0.0, 0.0, -0.8}, {0.5, 0.1, 0.0, 0.0, -0.2}},
    {"largest component exactly 0.5: unscaled", {0.5, 0.1, 0.0, 0.0, -0.2}, {0.5, 0.1, 0.0, 0.0, -0.2}},
};

TEST(UpdateInnerProducts, StepIsCappedAtOneHalf)
{
    for (const CapCase &c : cap_cases) {
        SCOPED_TRACE(c.name);
        Triangulation *manifold = read_fixture("two_regular_ideal.tri");
        ASSERT_EQ(initialize_settings(manifold, FALSE), result_ok);
        EdgeClass *e0 = manifold->edge_list_begin.next, *e1 = e0->next;
        Cusp *cusp = manifold->cusp_list_begin.next;
        // Pins the column order the delta vectors are written in: edges at 0 and 1, the cusp at 4.
        // With other indices the cases would move the wrong unknowns.
        ASSERT_EQ(e0->index, 0);
        ASSERT_EQ(e1->index, 1);
        ASSERT_EQ(cusp->index, 4);

        // Works on a copy because update_inner_products scales the step in place, and the scaled
        // step is checked as well.
        std::vector<double> delta = c.delta;
        ASSERT_EQ(update_inner_products(manifold, delta.data(), 5), result_ok);
        for (int k = 0; k < 5; k++)
            EXPECT_EQ(delta[k], c.applied[k]) << "delta " << k;
        EXPECT_EQ(e0->inner_product[ultimate], -1.0 + c.applied[0]);
        EXPECT_EQ(e1->inner_product[ultimate], -1.0 + c.applied[1]);
        EXPECT_EQ(cusp->inner_product[ultimate], 0.5 + c.applied[4]);
        // The iterate before the step is kept in [penultimate].
        EXPECT_EQ(e0->inner_product[penultimate], -1.0);
        EXPECT_EQ(cusp->inner_product[penultimate], 0.5);
        free_triangulation(manifold);
    }
}

// An edge of infinite order whose end vertices' product turns negative under
// the full step: the step is halved until it is positive again.
TEST(UpdateInnerProducts, NegativeProductAtAnEdgeOfInfiniteOrderHalvesTheStep)
{
    Triangulation *manifold = read_fixture("folded_tetrahedron.tri");
    Tetrahedron *tet = manifold->tet_list_begin.next;
    EdgeClass *four_valent = tet->edge_class[1];  // joins the cusp at vertices 0, 1 to the one at 2, 3
    four_valent->singular_order = 0;
    ASSERT_EQ(initialize_settings(manifold, FALSE), result_ok);
    Cusp *moved = tet->cusp[0];
    Cusp *other = tet->cusp[2];
    // If both ends were one cusp, the product would be a square and could not turn negative.
    ASSERT_NE(moved, other);

    int num_rows, num_columns;
    double **equations;
    // Called for the column count that sizes delta; the matrix itself is not needed and is
    // released at once.
    allocate_equations(manifold, &equations, &num_rows, &num_columns);
    free_matrix(num_rows, equations);
    std::vector<double> delta(num_columns, 0.0);
    delta[moved->index] = -0.5;  // largest component 0.5: applied unscaled
    moved->inner_product[ultimate] = 0.3;  // the full step would give -0.2
    // At an edge of infinite order the inner product is minus the root of its end values' product,
    // so it is set to match the changed 0.3.
    four_valent->inner_product[ultimate] = -std::sqrt(0.3 * 0.5);
    // The inner products were changed by hand, so the Gram matrices have to be brought up to date
    // before the step.
    ASSERT_EQ(update_Gram_matrices(manifold), result_ok);

    ASSERT_EQ(update_inner_products(manifold, delta.data(), num_columns), result_ok);
    double ip = moved->inner_product[ultimate];
    EXPECT_GT(ip, 0.0);
    bool is_a_halved_position = false;
    // One halving gives 0.3 - 0.25 = 0.05, which is already positive; a further halving is
    // accepted too, up to 2^-20.
    for (int k = 1; k <= 20; k++)
        is_a_halved_position = is_a_halved_position || ip == 0.3 - 0.5 / std::pow(2.0, k);
    EXPECT_TRUE(is_a_halved_position) << ip;
    EXPECT_EQ(four_valent->inner_product[ultimate], -std::sqrt(ip * other->inner_product[ultimate]));
    free_triangulation(manifold);
}

// A step that no halving can repair (not a number) fails after the
// 2^-20 trial, without ending the process.
TEST(UpdateInnerProducts, StepThatIsNotANumberFails)
{
    Triangulation *manifold = read_fixture("two_regular_ideal.tri");
    ASSERT_EQ(initialize_settings(manifold, FALSE), result_ok);
    // Halving a NaN leaves a NaN, so a smaller trial cannot help.
    std::vector<double> delta = {std::nan(""), 0.1, 0.0, 0.0, 0.0};
    EXPECT_EQ(update_inner_products(manifold, delta.data(), 5), result_failed);
    // After a failed step the caller returns to the saved iterate; the starting value -1 is back
    // and the Gram matrices can be computed again.
    copy_penultimate_to_ultimate(manifold);
    EXPECT_EQ(manifold->edge_list_begin.next->inner_product[ultimate], -1.0);
    EXPECT_EQ(update_Gram_matrices(manifold), result_ok);
    free_triangulation(manifold);
}

struct ConvergenceCase {
    const char *name;
    double previous_norm;
    std::vector<double> residuals;
    Boolean quadratic_before;
    Boolean shared_converged, ordersolve_converged;
    Boolean quadratic_after;
};

// Residual pairs are multiples of 3-4-5, so the norms are easy to read: 3.6e-11 and 4.8e-11 give
// 6e-11, a ratio of 0.6 to the previous 1e-10. The two forms differ only at ratio 0.6 after a
// quadratic drop, where ordersolve stops, even above 1e-8, and the shared form goes on. Once set,
// the flag stays set in these cases.
const ConvergenceCase convergence_cases[] = {
    {"first check, residual exactly 0", 1e-8, {0.0, 0.0}, FALSE, TRUE, TRUE, TRUE},
    {"first check, small residual", 1e-8, {6e-10, 8e-10}, FALSE, FALSE, FALSE, FALSE},
    {"below 1e-8 and no longer reduced", 4e-9, {3e-9, 4e-9}, FALSE, TRUE, TRUE, FALSE},
    {"exactly 1e-8 is not below it", 5e-9, {6e-9, 8e-9}, FALSE, FALSE, FALSE, FALSE},
    {"quadratic drop sets the flag", 1e-3, {6e-10, 8e-10}, FALSE, FALSE, FALSE, TRUE},
    {"after a quadratic drop, ratio 0.6", 1e-10, {3.6e-11, 4.8e-11}, TRUE, FALSE, TRUE, TRUE},
    {"after a quadratic drop, ratio 0.4", 1e-10, {2.4e-11, 3.2e-11}, TRUE, FALSE, FALSE, TRUE},
    {"after a quadratic drop, ratio 0.6 above 1e-8", 1e-7, {3.6e-8, 4.8e-8}, TRUE, FALSE, TRUE, TRUE},
    {"residual not a number", 1e-3, {NAN, 0.0}, FALSE, FALSE, FALSE, FALSE},
};

TEST(CheckConvergence, BothForms)
{
    for (const ConvergenceCase &c : convergence_cases) {
        for (int form = 0; form < 2; form++) {
            SCOPED_TRACE(std::string(c.name) + (form ? " (ordersolve)" : " (shared)"));
            FormsScope scope(form ? &ordersolve_forms : &shared_forms);
            // Each row has one coefficient, 1.0, and the residual as right-hand side. Only the
            // residuals may enter the norm; a counted coefficient would push it above 1.
            Rows rows;
            for (double r : c.residuals)
                rows.push_back({1.0, r});
            double **equations = kernel_rows(rows);
            // norm carries the previous norm in and the new one out, so the expected ratio divides
            // by c.previous_norm, not by norm.
            double norm = c.previous_norm, ratio = -1.0;
            Boolean quadratic = c.quadratic_before;
            Boolean converged = check_convergence(equations, static_cast<int>(rows.size()), 1, &norm, &quadratic, &ratio);
            EXPECT_EQ(converged, form ? c.ordersolve_converged : c.shared_converged);
            EXPECT_EQ(quadratic, c.quadratic_after);
            double expected_norm = std::sqrt(c.residuals[0] * c.residuals[0] + c.residuals[1] * c.residuals[1]);
            // A NaN is unequal even to itself, so EXPECT_EQ could not pass here.
            if (std::isnan(expected_norm)) {
                EXPECT_TRUE(std::isnan(norm));
            } else {
                EXPECT_EQ(norm, expected_norm);
                EXPECT_EQ(ratio, expected_norm / c.previous_norm);
            }
            free_matrix(static_cast<int>(rows.size()), equations);
        }
    }
}

TEST(AllocateEquations, RowsAndColumns)
{
    Triangulation *manifold = read_fixture("folded_tetrahedron.tri");
    manifold->edge_list_begin.next->singular_order = 0;
    double **equations;
    int rows, columns;
    allocate_equations(manifold, &equations, &rows, &columns);
    EXPECT_EQ(rows, 2 + 1);
    // Two edges, one tetrahedron and two cusps; the edge of infinite order keeps its column.
    EXPECT_EQ(columns, 2 + 1 + 2);
    free_matrix(rows, equations);
    free_triangulation(manifold);
}

// Going back one iterate restores values and Gram data but not the flags.
TEST(CopyPenultimateToUltimate, RestoresValuesNotFlags)
{
    Triangulation *manifold = read_fixture("two_regular_ideal.tri");
    ASSERT_EQ(initialize_settings(manifold, FALSE), result_ok);
    Tetrahedron *tet = manifold->tet_list_begin.next;
    EdgeClass *edge = manifold->edge_list_begin.next;
    // The values planted in [penultimate] differ from the starting ones, so a copy that did not
    // happen would be noticed.
    edge->inner_product[penultimate] = -1.25;
    tet->orientation_parameter[penultimate] = 3.0;
    tet->dihedral_angle[penultimate][0] = 0.25;
    // The two flags are set to opposite values; copying them would turn [ultimate] to TRUE.
    tet->use_orientation_parameter[penultimate][0] = TRUE;
    tet->use_orientation_parameter[ultimate][0] = FALSE;
    copy_penultimate_to_ultimate(manifold);
    EXPECT_EQ(edge->inner_product[ultimate], -1.25);
    EXPECT_EQ(tet->orientation_parameter[ultimate], 3.0);
    EXPECT_EQ(tet->dihedral_angle[ultimate][0], 0.25);
    EXPECT_EQ(tet->use_orientation_parameter[ultimate][0], FALSE);
    for (int a = 0; a < 4; a++)
        for (int b = 0; b < 4; b++) {
            // Diagonal entries belong to no edge, so only pairs of distinct vertices joined by the
            // changed edge are compared.
            if (a != b && tet->edge_class[edge_between_vertices[a][b]] == edge) {
                EXPECT_EQ(tet->Gram_matrix[a][b], -1.25);
            }
            // Recomputing each minor from the restored matrix catches an inverse left over from
            // the iterate that was dropped.
            EXPECT_EQ(tet->inverse_Gram_matrix[a][b], minor1(tet->Gram_matrix, a, b));
        }
    free_triangulation(manifold);
}

}  // namespace
