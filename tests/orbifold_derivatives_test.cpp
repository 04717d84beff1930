// The orbifold solver's Jacobian against a central finite difference of its
// own right-hand side, column by column, at points away from a solution: in
// the cosine and the sine form, with neighbours of infinite order (chain rule
// through the cusps), on a triangulation whose edges meet tetrahedra several
// times, and at a sine-form angle of exactly 0. Both program forms.

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel.h"
#include "my_hyperbolic_structure.h"
#include "simplify_triangulation.h"
#include "triangulations.h"
#include "ordersolve_forms.h"
#include "test_support.h"

namespace {

// A central difference with a step of 1e-6 differs from the derivative by
// the step squared times the third derivative, and by the rounding of the
// residuals over the step: both well inside this, relative to the value.
constexpr double central_difference_tolerance = 1e-6;

// Every variable of the solve, by its column.
struct Variables {
    std::vector<double *> slot;  // the [ultimate] field of column k
};

Variables solver_variables(Triangulation *manifold, int num_columns)
{
    Variables vars;
    vars.slot.assign(num_columns, nullptr);
    for (EdgeClass *e : all_edge_classes(manifold))
        if (e->singular_order != 0)
            vars.slot[e->index] = &e->inner_product[ultimate];
    for (Tetrahedron *t : all_tetrahedra(manifold))
        vars.slot[t->index] = &t->orientation_parameter[ultimate];
    for (Cusp *c : all_cusps(manifold))
        vars.slot[c->index] = &c->inner_product[ultimate];
    for (double *p : vars.slot)
        EXPECT_NE(p, nullptr);
    return vars;
}

// Inner products of the edges of infinite order follow their end vertices.
void derive_infinite_order_edges(Triangulation *manifold)
{
    for (EdgeClass *e : all_edge_classes(manifold)) {
        if (e->singular_order != 0)
            continue;
        Cusp *a = e->incident_tet->cusp[one_vertex_at_edge[e->incident_edge_index]];
        Cusp *b = e->incident_tet->cusp[other_vertex_at_edge[e->incident_edge_index]];
        e->inner_product[ultimate] = -std::sqrt(a->inner_product[ultimate] * b->inner_product[ultimate]);
    }
}

// Freezes the current iterate as the reference for branches and forms, so
// that every nearby evaluation uses the same form of every angle.
void freeze_forms_and_branches(Triangulation *manifold)
{
    for (Tetrahedron *t : all_tetrahedra(manifold)) {
        t->orientation_parameter[penultimate] = t->orientation_parameter[ultimate];
        for (int e = 0; e < 6; e++) {
            t->dihedral_angle[penultimate][e] = t->dihedral_angle[ultimate][e];
            t->use_orientation_parameter[penultimate][e] = t->use_orientation_parameter[ultimate][e];
        }
    }
}

std::vector<Boolean> form_flags(Triangulation *manifold)
{
    std::vector<Boolean> flags;
    for (Tetrahedron *t : all_tetrahedra(manifold))
        for (int e = 0; e < 6; e++)
            flags.push_back(t->use_orientation_parameter[ultimate][e]);
    return flags;
}

struct Equations {
    double **rows;
    int num_rows;
    int num_columns;
};

Equations new_equations(Triangulation *manifold)
{
    Equations eq;
    allocate_equations(manifold, &eq.rows, &eq.num_rows, &eq.num_columns);
    return eq;
}

// The right-hand side at the given values of the variables. update_Gram_matrices
// recomputes t of a tetrahedron without sine-form angles from det G; t is put
// back afterwards, since no angle of that tetrahedron depends on it.
std::vector<double> right_hand_side(Triangulation *manifold, const Variables &vars, const std::vector<double> &values,
                                    const std::vector<Boolean> &expected_flags)
{
    for (size_t k = 0; k < values.size(); k++)
        *vars.slot[k] = values[k];
    derive_infinite_order_edges(manifold);
    EXPECT_EQ(update_Gram_matrices(manifold), result_ok);
    EXPECT_EQ(form_flags(manifold), expected_flags) << "an angle changed its form within the difference";
    for (size_t k = 0; k < values.size(); k++)
        *vars.slot[k] = values[k];

    Equations eq = new_equations(manifold);
    compute_equations(manifold, eq.rows, eq.num_rows, eq.num_columns);
    std::vector<double> rhs;
    for (int r = 0; r < eq.num_rows; r++)
        rhs.push_back(eq.rows[r][eq.num_columns]);
    free_matrix(eq.num_rows, eq.rows);
    return rhs;
}

// Compares every Jacobian entry at the current iterate with the central
// difference -(R(x + h e_k) - R(x - h e_k)) / 2h of the right-hand side R.
void expect_jacobian_matches_differences(Triangulation *manifold)
{
    ASSERT_EQ(initialize_settings(manifold, TRUE), result_ok);
    freeze_forms_and_branches(manifold);
    ASSERT_EQ(update_Gram_matrices(manifold), result_ok);
    std::vector<Boolean> flags = form_flags(manifold);

    Equations jacobian = new_equations(manifold);
    compute_equations(manifold, jacobian.rows, jacobian.num_rows, jacobian.num_columns);
    Variables vars = solver_variables(manifold, jacobian.num_columns);
    std::vector<double> base;
    for (double *p : vars.slot)
        base.push_back(*p);

    for (int k = 0; k < jacobian.num_columns; k++) {
        double h = 1e-6 * std::max(1.0, std::fabs(base[k]));
        std::vector<double> plus = base, minus = base;
        plus[k] += h;
        minus[k] -= h;
        std::vector<double> r_plus = right_hand_side(manifold, vars, plus, flags);
        std::vector<double> r_minus = right_hand_side(manifold, vars, minus, flags);
        for (int r = 0; r < jacobian.num_rows; r++) {
            double difference = -(r_plus[r] - r_minus[r]) / (2 * h);
            double closed_form = jacobian.rows[r][k];
            ASSERT_TRUE(std::isfinite(closed_form)) << "row " << r << " column " << k;
            EXPECT_NEAR(closed_form, difference, central_difference_tolerance * (1.0 + std::fabs(difference)))
                << "row " << r << " column " << k;
        }
    }
    right_hand_side(manifold, vars, base, flags);
    free_matrix(jacobian.num_rows, jacobian.rows);
}

// Moves every variable by a small pseudo-random amount, off the solution,
// and brings the Gram data up to date.
void perturb(Triangulation *manifold, unsigned seed, double size)
{
    std::srand(seed);
    auto jitter = [size]() { return size * (2.0 * std::rand() / RAND_MAX - 1.0); };
    for (EdgeClass *e : all_edge_classes(manifold))
        if (e->singular_order != 0)
            e->inner_product[ultimate] += jitter();
    for (Tetrahedron *t : all_tetrahedra(manifold))
        t->orientation_parameter[ultimate] += jitter();
    for (Cusp *c : all_cusps(manifold))
        c->inner_product[ultimate] += jitter();
    derive_infinite_order_edges(manifold);
}

void set_orders(Triangulation *manifold, std::vector<double> orders)
{
    size_t k = 0;
    for (EdgeClass *e : all_edge_classes(manifold)) {
        if (k < orders.size())
            e->singular_order = orders[k];
        k++;
    }
}

int count_forms(Triangulation *manifold, Boolean sine)
{
    int count = 0;
    for (Tetrahedron *t : all_tetrahedra(manifold))
        for (int e = 0; e < 6; e++)
            if (t->edge_class[e]->singular_order != 0 && t->use_orientation_parameter[ultimate][e] == sine)
                count++;
    return count;
}

struct DerivativeCase {
    const char *name;
    const char *fixture;
    std::vector<double> solve_orders;   // orders for the solve that gives the base point
    std::vector<double> test_orders;    // orders at which the Jacobian is tested
    int randomizations;                 // random retriangulations before the solve
    double perturbation;
    Boolean needs_sine_form, needs_cosine_form;
};

const DerivativeCase derivative_cases[] = {
    {"cosine form, two tetrahedra", "two_regular_ideal.tri", {}, {}, 0, 0.02, FALSE, TRUE},
    {"sine and cosine forms in one tetrahedron", "folded_tetrahedron.tri", {4, 4, 4}, {4, 4, 4}, 0, 0.02, TRUE, TRUE},
    {"sine form only", "folded_tetrahedron.tri", {8, 8, 8}, {8, 8, 8}, 0, 0.02, TRUE, FALSE},
    {"order-0 neighbours, both forms", "folded_tetrahedron.tri", {4, 4, 4}, {0, 4, 4}, 0, 0.02, TRUE, TRUE},
    {"order-0 valence-four class", "folded_tetrahedron.tri", {4, 4, 4}, {4, 4, 0}, 0, 0.01, FALSE, TRUE},
    {"retriangulated, repeated visits", "two_regular_ideal.tri", {}, {}, 1, 0.01, FALSE, TRUE},
};

void run_derivative_case(const DerivativeCase &c)
{
    SCOPED_TRACE(c.name);
    Triangulation *manifold = read_fixture(c.fixture);
    std::srand(11);
    for (int k = 0; k < c.randomizations; k++)
        randomize_triangulation(manifold);
    set_orders(manifold, c.solve_orders);
    ASSERT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), solution_geometric);
    set_orders(manifold, c.test_orders);
    perturb(manifold, 5, c.perturbation);
    ASSERT_EQ(initialize_settings(manifold, TRUE), result_ok);
    if (c.needs_sine_form) {
        EXPECT_GT(count_forms(manifold, TRUE), 0);
    }
    if (c.needs_cosine_form) {
        EXPECT_GT(count_forms(manifold, FALSE), 0);
    }
    expect_jacobian_matches_differences(manifold);
    free_triangulation(manifold);
}

TEST(OrbifoldDerivatives, MatchCentralDifferencesSharedForm)
{
    for (const DerivativeCase &c : derivative_cases)
        run_derivative_case(c);
}

TEST(OrbifoldDerivatives, MatchCentralDifferencesOrdersolveForm)
{
    FormsScope scope(&ordersolve_forms);
    for (const DerivativeCase &c : derivative_cases)
        run_derivative_case(c);
}

// With t = 0 every sine-form angle is exactly 0 and sin(2 theta) vanishes with
// the numerators; the derivatives must still be finite and right: the angle
// asin(t sqrt(x)) moves with t at slope sqrt(x), and not with the Gram entries.
void run_zero_sine_angle_case()
{
    Triangulation *manifold = read_fixture("folded_tetrahedron.tri");
    set_orders(manifold, {8, 8, 8});
    ASSERT_EQ(my_find_complete_hyperbolic_structure(manifold, FALSE), solution_geometric);
    Tetrahedron *tet = manifold->tet_list_begin.next;
    tet->orientation_parameter[ultimate] = 0.0;
    for (int e = 0; e < 6; e++)
        tet->use_orientation_parameter[penultimate][e] = TRUE;
    ASSERT_EQ(initialize_settings(manifold, TRUE), result_ok);
    ASSERT_EQ(count_forms(manifold, FALSE), 0);
    for (int e = 0; e < 6; e++)
        ASSERT_EQ(tet->dihedral_angle[ultimate][e], 0.0);
    expect_jacobian_matches_differences(manifold);

    // Column of t in the row of the first edge: one angle, slope sqrt(x) each.
    Equations eq = new_equations(manifold);
    compute_equations(manifold, eq.rows, eq.num_rows, eq.num_columns);
    EXPECT_GT(std::fabs(eq.rows[0][tet->index]), 0.1);
    free_matrix(eq.num_rows, eq.rows);
    free_triangulation(manifold);
}

TEST(OrbifoldDerivatives, SineAngleOfZeroHasFiniteDerivatives)
{
    run_zero_sine_angle_case();
    FormsScope scope(&ordersolve_forms);
    run_zero_sine_angle_case();
}

}  // namespace
