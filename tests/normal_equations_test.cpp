// The Newton step's normal equations, the step and the choice of independent
// equations, each against the straightforward dense form written out here:
// every bit must agree, signs of zero included. The matrices are the orbifold
// solver's own Jacobians, along the first Newton steps on the fixtures and on
// triangulations grown from them by 2-3 moves, and a few hand-made systems
// with zeros of both signs, underflow and entries that are not finite.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel.h"
#include "move_helpers.h"
#include "my_hyperbolic_structure.h"
#include "solve_equations.h"
#include "triangulations.h"
#include "ordersolve_forms.h"
#include "test_support.h"
#include "validator.h"

namespace {

typedef std::vector<std::vector<double>> Rows;

// Rows of one system, each num_columns coefficients and the right-hand side.
struct System {
    std::string name;
    Rows rows;
    int num_columns;
};

// Row pointers into rows, as the solver's functions take them.
std::vector<double *> pointers(Rows &rows)
{
    std::vector<double *> p;
    for (auto &row : rows)
        p.push_back(row.data());
    return p;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

// The dense forms: every sum over all k in increasing order, which is how
// std::inner_product adds (0.0 + x0 y0 + x1 y1 + ...).
Rows dense_normal_equations(const Rows &a, int num_columns)
{
    const size_t n = a.size();
    Rows normal(n, std::vector<double>(n + 1));
    for (size_t i = 0; i < n; i++) {
        for (size_t j = 0; j < n; j++)
            normal[i][j] = std::inner_product(a[i].begin(), a[i].begin() + num_columns, a[j].begin(), 0.0);
        normal[i][n] = a[i][num_columns];
    }
    return normal;
}

FuncResult dense_newton_step(const Rows &a, int num_columns, std::vector<double> &delta)
{
    Rows normal = dense_normal_equations(a, num_columns);
    std::vector<double *> rows = pointers(normal);
    std::vector<double> z(a.size());
    FuncResult result = solve_real_equations(rows.data(), static_cast<int>(a.size()), static_cast<int>(a.size()), z.data());
    if (result == result_ok)
        for (int c = 0; c < num_columns; c++) {
            double sum = 0.0;
            for (size_t r = 0; r < a.size(); r++)
                sum += a[r][c] * z[r];
            delta[c] = sum;
        }
    return result;
}

// Elimination on the transpose of [J | b], every row update made; the rows
// of J that depend on no earlier one within 1e-10, or none when a kept row
// has no entry above 1e-10. Column c of [J | b] is row c of the transpose.
bool dense_independent_rows(const Rows &j, int num_columns, Rows *chosen)
{
    const int equations = static_cast<int>(j.size()), variables = num_columns + 1;
    std::vector<std::vector<double>> column(variables, std::vector<double>(equations));
    for (int v = 0; v < variables; v++)
        for (int e = 0; e < equations; e++)
            column[v][e] = j[e][v];

    int rank = 0;
    for (int e = 0; e < equations && rank < variables; e++) {
        // The lowest of the largest |entries| at or below the rank, the rank
        // itself when all are 0 (or not numbers).
        int best = rank;
        double best_size = 0.0;
        for (int v = rank; v < variables; v++) {
            const double size = std::fabs(column[v][e]);
            if (size > best_size) {
                best_size = size;
                best = v;
            }
        }
        std::swap(column[rank], column[best]);
        std::vector<double> &pivot_row = column[rank];
        if (!(std::fabs(pivot_row[e]) > 1e-10))
            continue;
        const double pivot = pivot_row[e];
        for (double &x : pivot_row)
            x /= pivot;
        for (int v = rank + 1; v < variables; v++) {
            const double multiplier = column[v][e];
            column[v][e] = 0.0;
            for (int f = e + 1; f < equations; f++)
                column[v][f] -= multiplier * pivot_row[f];
        }
        rank++;
    }

    chosen->clear();
    for (int p = 0; p < rank; p++) {
        const auto first = std::find_if(column[p].begin(), column[p].end(), [](double x) { return std::fabs(x) > 1e-10; });
        if (first == column[p].end())
            return false;
        chosen->push_back(j[first - column[p].begin()]);
    }
    return true;
}

// The Jacobians of the first Newton steps from the fixed start.
void collect_jacobians(Triangulation *manifold, const std::string &name, std::vector<System> *systems)
{
    if (initialize_settings(manifold, FALSE) != result_ok) {
        reindex_cells(manifold);
        return;
    }
    double **equations;
    int num_rows, num_columns;
    allocate_equations(manifold, &equations, &num_rows, &num_columns);
    std::vector<double> delta(num_columns, 0.0);
    for (int step = 0; step < 8; step++) {
        compute_equations(manifold, equations, num_rows, num_columns);
        System system{name + " step " + std::to_string(step), {}, num_columns};
        bool finite = true;
        for (int r = 0; r < num_rows; r++) {
            system.rows.emplace_back(equations[r], equations[r] + num_columns + 1);
            for (double x : system.rows.back())
                finite = finite && std::isfinite(x);
        }
        if (!finite)
            break;
        systems->push_back(system);

        double **ind_equations;
        int new_rows;
        if (select_independent_equations(equations, num_rows, num_columns, &ind_equations, &new_rows) != result_ok)
            break;
        FuncResult result = newton_step(ind_equations, new_rows, num_columns, delta.data());
        free_matrix(new_rows, ind_equations);
        if (result != result_ok || update_inner_products(manifold, delta.data(), num_columns) != result_ok)
            break;
    }
    free_matrix(num_rows, equations);
    reindex_cells(manifold);
}

struct JacobianSource {
    const char *fixture;
    double order;  // given to every singular edge; -1 keeps the file's
    int moves;     // 2-3 moves made before solving
};

// Ideal, hyperideal and finite vertices, edges of order 0 (whose chain rule
// fills the cusp columns), and grown triangulations with many columns.
const JacobianSource jacobian_sources[] = {
    {"folded_tetrahedron.tri", -1, 0}, {"folded_tetrahedron.tri", 4, 0},  {"folded_tetrahedron.tri", 2.9, 0},
    {"folded_tetrahedron.tri", 0, 0},  {"folded_nonsingular.tri", 3, 0},  {"two_regular_ideal.tri", -1, 0},
    {"two_regular_ideal.tri", -1, 12}, {"two_regular_ideal.tri", -1, 40}, {"two_regular_ideal.tri", -1, 90},
    {"F1.tri", -1, 0},                 {"F1.tri", 3, 25},                 {"F1L.tri", -1, 0},
    {"F1L.tri", 0, 30},                {"F2L.tri", -1, 15},               {"g7.tri", -1, 0},
    {"g7.tri", 0, 20},                 {"g7.tri", 3, 60},
};

std::vector<System> solver_jacobians()
{
    std::vector<System> systems;
    const KernelForms *const forms[] = {&shared_forms, &ordersolve_forms};
    for (const KernelForms *form : forms) {
        FormsScope scope(form);
        for (const JacobianSource &source : jacobian_sources) {
            Triangulation *manifold = read_fixture(source.fixture);
            if (manifold == nullptr)
                continue;
            grow_by_two_to_three(manifold, source.moves, 7);
            if (source.order >= 0)
                for (EdgeClass *edge : all_edge_classes(manifold))
                    if (edge->singular_index >= 0)
                        edge->singular_order = source.order;
            manifold->approach_value = 1.0;
            collect_jacobians(manifold,
                              std::string(form->program ? form->program : "shared") + " " + source.fixture + " at " +
                                  std::to_string(source.order) + " after " + std::to_string(source.moves) + " moves",
                              &systems);
            free_triangulation(manifold);
        }
    }
    return systems;
}

// Compares the normal equations and the step of the rows a (of num_columns
// coefficients) with the dense forms, bit for bit.
void expect_product_and_step_as_dense(Rows a, int num_columns, const std::string &name)
{
    const int n = static_cast<int>(a.size());
    std::vector<double *> rows = pointers(a);

    Rows expected = dense_normal_equations(a, num_columns);
    Rows normal(n, std::vector<double>(n + 1, 99.0));
    std::vector<double *> normal_rows = pointers(normal);
    form_normal_equations(rows.data(), n, num_columns, normal_rows.data());
    int differing = 0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j <= n; j++)
            if (!same_bits(normal[i][j], expected[i][j]) && differing++ < 3)
                ADD_FAILURE() << name << ": entry (" << i << ", " << j << ") is " << normal[i][j] << ", dense "
                              << expected[i][j];

    std::vector<double> delta(num_columns, 7.0), dense_delta(num_columns, 7.0);
    const FuncResult result = newton_step(rows.data(), n, num_columns, delta.data());
    EXPECT_EQ(result, dense_newton_step(a, num_columns, dense_delta)) << name;
    for (int c = 0; c < num_columns; c++)
        if (!same_bits(delta[c], dense_delta[c]) && differing++ < 6)
            ADD_FAILURE() << name << ": step component " << c << " is " << delta[c] << ", dense " << dense_delta[c];
}

TEST(NormalEquations, SolverJacobiansBitForBit)
{
    const std::vector<System> systems = solver_jacobians();
    // Enough Jacobians, and large ones among them, that the comparison
    // covers the grown triangulations.
    ASSERT_GE(systems.size(), 100u);
    size_t largest = 0;
    int compared = 0;
    for (const System &system : systems) {
        SCOPED_TRACE(system.name);
        Rows chosen;
        const bool kept = dense_independent_rows(system.rows, system.num_columns, &chosen);

        Rows j = system.rows;
        std::vector<double *> rows = pointers(j);
        double **ind_equations;
        int new_rows;
        const FuncResult result = select_independent_equations(rows.data(), static_cast<int>(j.size()),
                                                               system.num_columns, &ind_equations, &new_rows);
        ASSERT_EQ(result, kept ? result_ok : result_failed);
        if (!kept)
            continue;
        ASSERT_EQ(new_rows, static_cast<int>(chosen.size()));
        for (int p = 0; p < new_rows; p++)
            EXPECT_EQ(std::memcmp(ind_equations[p], chosen[p].data(), (system.num_columns + 1) * sizeof(double)), 0)
                << "chosen row " << p;
        free_matrix(new_rows, ind_equations);

        expect_product_and_step_as_dense(chosen, system.num_columns, system.name);
        largest = std::max(largest, chosen.size());
        compared++;
    }
    EXPECT_GE(compared, 100);
    EXPECT_GE(largest, 150u);
}

const double inf = std::numeric_limits<double>::infinity();
const double nan_value = std::numeric_limits<double>::quiet_NaN();

struct HandSystem {
    const char *name;
    Rows rows;  // coefficients, then the right-hand side
};

const HandSystem hand_systems[] = {
    {"zeros of both signs", {{-0.0, 2.0, 0.0, -1.0, 1.0}, {0.0, -0.0, -3.0, 0.0, 2.0}, {1.0, 0.0, -0.0, 0.0, 3.0}}},
    {"a product that underflows to -0", {{1e-200, 1.0, 0.0, 1.0}, {-1e-200, 0.0, 1.0, 2.0}}},
    {"rows without a common column", {{1.0, 0.0, 0.0, 0.0, 1.0}, {0.0, 0.0, 2.0, 0.0, 1.0}}},
    {"an infinite coefficient", {{inf, 0.0, 1.0, 1.0}, {0.0, 1.0, 0.0, 1.0}}},
    {"a coefficient that is not a number", {{1.0, nan_value, 0.0, 1.0}, {0.0, 0.0, 1.0, 1.0}}},
};

TEST(NormalEquations, HandSystemsBitForBit)
{
    for (const HandSystem &system : hand_systems) {
        const int num_columns = static_cast<int>(system.rows[0].size()) - 1;
        expect_product_and_step_as_dense(system.rows, num_columns, system.name);
    }
}

// The rows chosen, as the dense elimination chooses them. A small multiplier
// must still be applied (the second row is 1e-4 times the first); with an
// infinite entry a zero multiplier gives not-a-number, which must leave the
// second row out as it does in the dense form.
const HandSystem selection_systems[] = {
    {"a small multiplier", {{1e-4, 1.0, 0.0}, {1e-8, 1e-4, 0.0}}},
    {"zero multipliers, finite", {{1.0, 0.0, 0.0, 1.0}, {0.0, -2.0, 0.0, -0.0}, {0.0, 0.0, 0.0, 0.0}}},
    {"zero multiplier against an infinite entry", {{1.0, 0.0, 0.0}, {inf, 1.0, 0.0}}},
    {"zeros of both signs", {{-0.0, 2.0, 0.0, -1.0, 1.0}, {0.0, -0.0, -3.0, 0.0, 2.0}, {-0.0, 4.0, 0.0, -2.0, 2.0}}},
};

TEST(SelectIndependentEquations, HandSystemsAsDense)
{
    for (const HandSystem &system : selection_systems) {
        SCOPED_TRACE(system.name);
        const int num_columns = static_cast<int>(system.rows[0].size()) - 1;
        Rows chosen;
        const bool kept = dense_independent_rows(system.rows, num_columns, &chosen);
        Rows j = system.rows;
        std::vector<double *> rows = pointers(j);
        double **ind_equations;
        int new_rows;
        ASSERT_EQ(select_independent_equations(rows.data(), static_cast<int>(j.size()), num_columns, &ind_equations,
                                               &new_rows),
                  kept ? result_ok : result_failed);
        if (!kept)
            continue;
        ASSERT_EQ(new_rows, static_cast<int>(chosen.size()));
        for (int p = 0; p < new_rows; p++)
            EXPECT_EQ(std::memcmp(ind_equations[p], chosen[p].data(), (num_columns + 1) * sizeof(double)), 0);
        free_matrix(new_rows, ind_equations);
    }
}

}  // namespace
