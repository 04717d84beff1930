// Gluing equations: every derivative entry of the edge and cusp rows against
// central differences of the edge sums and holonomies, in the complex form
// and the real form, at shapes off the solution; the targets of the edge
// equations; and the right-hand sides of complete and filled cusps.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel.h"
#include "gluing_equations.h"
#include "holonomy.h"
#include "hyperbolic_structure.h"
#include "update_shapes.h"
#include "orient.h"
#include "simplify_triangulation.h"
#include "triangulations.h"
#include "lists.h"
#include "cusp_fixtures.h"
#include "hand_built.h"
#include "lists.h"
#include "shape_pipeline.h"
#include "shape_support.h"
#include "tolerances.h"

using namespace hyperbolic_structure_steps;

namespace {
// Shapes off every solution, one per tetrahedron.
Complex scattered_shape(int k)
{
    // The remainders keep the real part in 0.35..0.63 and the imaginary part in 0.6..1.26, so no
    // shape is flat. k = 8 gives 0.56 + 0.71i, and a pair first repeats at k = 35.
    return {0.35 + 0.07 * (k % 5), 0.6 + 0.11 * (k % 7)};
}

// Counts in list order instead of reading tet->index, because expect_derivatives_match calls this
// before build_equations numbers the tetrahedra.
void scatter_shapes(Triangulation *manifold)
{
    int k = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        set_tet_shapes(tet, scattered_shape(k++));
}

// The current values of the equations, in row order: edge sums, then m H_M
// + l H_L of each torus or Klein bottle cusp ((1, 0) when complete).
std::vector<Complex> equation_values(Triangulation *manifold)
{
    // Edge sums and holonomies are stored on the edges and cusps, so both must be refreshed after
    // a shape has moved or the two sides of a difference would be equal.
    compute_holonomies(manifold);
    compute_edge_angle_sums(manifold);
    std::vector<Complex> values;
    for (EdgeClass *edge : all_edge_classes(manifold))
        values.push_back(edge->edge_angle_sum);
    for (Cusp *cusp : all_cusps(manifold)) {
        double m = cusp->is_complete ? 1.0 : cusp->m;
        double l = cusp->is_complete ? 0.0 : cusp->l;
        // A cusp filled (2, 3) yields 2 H_M + 3 H_L. The constant 2 pi i target is left out, since
        // it cancels in a difference.
        values.push_back(complex_plus(complex_real_mult(m, cusp->holonomy[ultimate][M]),
                                      complex_real_mult(l, cusp->holonomy[ultimate][L])));
    }
    return values;
}

// The derivative of every equation value with respect to the unknown of
// tet (its log z_c moved in the given complex direction), by central
// differences; update_shapes moves the shape.
std::vector<Complex> central_difference(Triangulation *manifold, Tetrahedron *tet, Complex direction)
{
    // The truncation error of a central difference is of order h squared, 1e-12, and the rounding
    // error about 1e-16 / h = 1e-10. Both stay well below the 1e-7 that expect_derivatives_match
    // allows; a much smaller h would let rounding dominate.
    const double h = 1e-6;
    std::vector<Complex> delta(manifold->num_tetrahedra, Zero);
    TetShape saved = *tet->shape[filled];

    // All other entries stay zero, so one unknown moves at a time. The index must already run from
    // 0 to num_tetrahedra - 1, which build_equations sees to.
    delta[tet->index] = complex_real_mult(h, direction);
    update_shapes(manifold, delta.data());
    std::vector<Complex> plus = equation_values(manifold);
    *tet->shape[filled] = saved;
    // The assignment puts back the shape itself but not the history, which is dropped separately
    // before the next step.
    clear_one_shape_history(tet, filled);

    // Starts again from the saved shape. Without the restore this step would land back on the
    // starting point, and the quotient would be half the derivative.
    delta[tet->index] = complex_real_mult(-h, direction);
    update_shapes(manifold, delta.data());
    std::vector<Complex> minus = equation_values(manifold);
    *tet->shape[filled] = saved;
    // The caller goes on to the next tetrahedron and compares with rows built once, so the shapes
    // must end exactly where they began.
    clear_one_shape_history(tet, filled);

    std::vector<Complex> derivative;
    for (size_t r = 0; r < plus.size(); r++)
        derivative.push_back(complex_real_mult(1.0 / (2 * h), complex_minus(plus[r], minus[r])));
    return derivative;
}

// The equations as the solver builds them before a step.
struct Equations {
    // The tests read the rows through the pointers on edges and cusps. They keep these fields to
    // hand back to free_equations, which each caller of build_equations must call.
    Complex **complex_rows;
    double **real_rows;
    int num_rows, num_columns;
};

// Shapes, filling coefficients and singular orders must be set before this call, because the rows
// are computed from them. Numbering comes first, as columns go by tet->index, and the coordinates
// are chosen before the derivatives are taken with respect to them.
Equations build_equations(Triangulation *manifold)
{
    Equations eq;
    number_the_tetrahedra(manifold);
    choose_coordinate_system(manifold);
    allocate_equations(manifold, &eq.complex_rows, &eq.real_rows, &eq.num_rows, &eq.num_columns);
    compute_gluing_equations(manifold);
    return eq;
}

// The equation rows in the order of equation_values, real form: re, im.
std::vector<double *> real_rows_in_order(Triangulation *manifold, Boolean imaginary)
{
    // Edges first, then cusps, exactly as in equation_values: rows are matched with differences by
    // position alone.
    std::vector<double *> rows;
    for (EdgeClass *edge : all_edge_classes(manifold))
        rows.push_back(imaginary ? edge->real_edge_equation_im : edge->real_edge_equation_re);
    for (Cusp *cusp : all_cusps(manifold))
        rows.push_back(imaginary ? cusp->real_cusp_equation_im : cusp->real_cusp_equation_re);
    return rows;
}

// The complex form has one row per equation. Entry k belongs to the tetrahedron with index k, and
// the entry after the last tetrahedron is the right-hand side.
std::vector<Complex *> complex_rows_in_order(Triangulation *manifold)
{
    std::vector<Complex *> rows;
    for (EdgeClass *edge : all_edge_classes(manifold))
        rows.push_back(edge->complex_edge_equation);
    for (Cusp *cusp : all_cusps(manifold))
        rows.push_back(cusp->complex_cusp_equation);
    return rows;
}

// Every entry of every row against the central differences.
void expect_derivatives_match(Triangulation *manifold, const std::string &name)
{
    // Replaces whatever shapes the manifold came with, solved ones included, and must precede
    // build_equations so that rows and differences are taken at the same point.
    scatter_shapes(manifold);
    Equations eq = build_equations(manifold);
    Boolean complex_form = manifold->orientability == oriented || manifold->orientability == oriented_orbifold;
    const double tolerance = 1e-7;

    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        int k = tet->index;
        std::vector<Complex> d_real = central_difference(manifold, tet, One);
        std::vector<Complex> d_imag = central_difference(manifold, tet, I);
        if (complex_form) {
            std::vector<Complex *> rows = complex_rows_in_order(manifold);
            for (size_t r = 0; r < rows.size(); r++) {
                EXPECT_NEAR(rows[r][k].real, d_real[r].real, tolerance) << name << " row " << r << " tet " << k;
                EXPECT_NEAR(rows[r][k].imag, d_real[r].imag, tolerance) << name << " row " << r << " tet " << k;
                // The equations are holomorphic in the unknown.
                Complex turned = complex_mult(I, rows[r][k]);
                // An entry 2 + 3i must show up as -3 + 2i when the unknown moves along I.
                EXPECT_NEAR(turned.real, d_imag[r].real, tolerance) << name << " row " << r << " tet " << k;
                EXPECT_NEAR(turned.imag, d_imag[r].imag, tolerance) << name << " row " << r << " tet " << k;
            }
        } else {
            std::vector<double *> re = real_rows_in_order(manifold, FALSE);
            std::vector<double *> im = real_rows_in_order(manifold, TRUE);
            for (size_t r = 0; r < re.size(); r++) {
                // Each tetrahedron has two columns, 2k for the real and 2k + 1 for the imaginary
                // direction. A holomorphic derivative 2 + 3i fills the re row with (2, -3) and the
                // im row with (3, 2). With the sign of the real part reversed the re row is (-2,
                // 3), which no single complex entry can express, so all four numbers are checked
                // separately.
                EXPECT_NEAR(re[r][2 * k], d_real[r].real, tolerance) << name << " row " << r << " tet " << k;
                EXPECT_NEAR(re[r][2 * k + 1], d_imag[r].real, tolerance) << name << " row " << r << " tet " << k;
                EXPECT_NEAR(im[r][2 * k], d_real[r].imag, tolerance) << name << " row " << r << " tet " << k;
                EXPECT_NEAR(im[r][2 * k + 1], d_imag[r].imag, tolerance) << name << " row " << r << " tet " << k;
            }
        }
    }
    free_equations(manifold, eq.complex_rows, eq.real_rows, eq.num_rows);
}

// The filling stays on the manifold, so later checks of the same triangulation run with it until
// it is set again.
void fill_first_cusp(Triangulation *manifold, double m, double l)
{
    Cusp *cusp = first_cusp(manifold);
    cusp->is_complete = FALSE;
    cusp->m = m;
    cusp->l = l;
}
}  // namespace

// The index is the cone order, and order 0 has target 0. The comparison is exact because the last
// bit is what is being tested.
TEST(TwoPiIOn, CorrectlyRoundedTargets)
{
    const double expected[7] = {0.0, 6.283185307179586, 3.141592653589793, 2.0943951023931957,
                                1.5707963267948966, 1.2566370614359172, 1.0471975511965979};
    for (int n = 0; n < 7; n++) {
        EXPECT_EQ(TwoPiI_on[n].real, 0.0);
        EXPECT_EQ(TwoPiI_on[n].imag, expected[n]) << n;
    }
    // For orders 3 and 6 the correctly rounded value lies one unit in the
    // last place above what 2 pi / n gives in double arithmetic.
    EXPECT_EQ(TwoPiI_on[3].imag, std::nextafter(2 * 3.141592653589793 / 3, 4.0));
    // Stepping towards 4.0 means one double upwards, as both values lie below it.
    EXPECT_EQ(TwoPiI_on[6].imag, std::nextafter(2 * 3.141592653589793 / 6, 4.0));
}

TEST(ComputeGluingEquations, DerivativesMatchCentralDifferencesInTheComplexForm)
{
    Triangulation *f1 = as_imported(read_fixture("F1.tri"));
    expect_derivatives_match(f1, "F1 complete");
    fill_first_cusp(f1, 2.0, 3.0);
    expect_derivatives_match(f1, "F1 filled (2, 3)");
    free_triangulation(f1);

    Triangulation *sister = solved_fixture("two_regular_ideal.tri");
    fill_first_cusp(sister, -1.0, 4.0);
    expect_derivatives_match(sister, "sister filled (-1, 4)");
    free_triangulation(sister);

    Triangulation *oct2 = solved_text(oct2_text);
    fill_first_cusp(oct2, 1.0, 2.0);
    expect_derivatives_match(oct2, "OCT2, one cusp filled");
    free_triangulation(oct2);

    // A random retriangulation: edge classes of many valences.
    Triangulation *randomized = grown_fixture("F1.tri", 8, 3);
    // Stops the test if the retriangulation stayed small, when it would add little to the cases
    // above.
    ASSERT_GT(randomized->num_tetrahedra, 4);
    fill_first_cusp(randomized, 5.0, 1.0);
    expect_derivatives_match(randomized, "randomized F1 filled (5, 1)");
    free_triangulation(randomized);
}

TEST(ComputeGluingEquations, DerivativesMatchCentralDifferencesInTheRealForm)
{
    Triangulation *f1 = solved_fixture("F1.tri", FALSE);
    // Guards the choice of branch: an oriented manifold would be checked in the complex form, and
    // the real rows would go untested.
    ASSERT_EQ(f1->orientability, orientability_unknown);
    expect_derivatives_match(f1, "F1, orientation unknown");
    fill_first_cusp(f1, 3.0, -1.0);
    expect_derivatives_match(f1, "F1 filled, orientation unknown");
    // A left-handed edge changes the sign of the real-part row only.
    tet_at(f1, 1)->edge_orientation[3] = left_handed;
    // No expected sign is written down. The differences pass through compute_edge_angle_sums with
    // the same handedness, so the rows and the sums have to agree on it.
    expect_derivatives_match(f1, "F1 with a left-handed edge");
    free_triangulation(f1);

    Triangulation *oct2 = solved_text(oct2_text, FALSE);
    fill_first_cusp(oct2, 1.0, 2.0);
    expect_derivatives_match(oct2, "OCT2, orientation unknown");
    free_triangulation(oct2);

    Triangulation *gieseking = as_imported(new_gieseking());
    ASSERT_EQ(gieseking->orientability, nonorientable);
    expect_derivatives_match(gieseking, "Gieseking");
    // With l = 0 the cusp row is the derivative of 2 H_M.
    fill_first_cusp(gieseking, 2.0, 0.0);
    expect_derivatives_match(gieseking, "Gieseking filled (2, 0)");
    free_triangulation(gieseking);
}

TEST(ComputeGluingEquations, RightHandSides)
{
    Triangulation *manifold = as_imported(read_fixture("F1.tri"));
    scatter_shapes(manifold);
    EdgeClass *edge0 = edge_class_at(manifold, 0);
    EdgeClass *edge1 = edge_class_at(manifold, 1);
    edge0->singular_order = 3.0;
    edge1->singular_order = 0.0;
    Cusp *cusp = first_cusp(manifold);

    struct Case {
        const char *name;
        Boolean is_complete;
        double m, l, order0;
    };
    // Order 3.7 is expected to give the same target as 3, 2 pi / 3: the fraction is dropped.
    // Rounding to the nearest order would give 4 and a target of 1.5707963267948966.
    const Case cases[] = {
        {"complete, whatever m and l hold", TRUE, 4.0, 5.0, 3.0},
        {"filled (0, 1)", FALSE, 0.0, 1.0, 3.0},
        {"filled (2, -3), fractional order", FALSE, 2.0, -3.0, 3.7},
    };
    for (const Case &c : cases) {
        cusp->is_complete = c.is_complete;
        cusp->m = c.m;
        cusp->l = c.l;
        edge0->singular_order = c.order0;
        Equations eq = build_equations(manifold);
        // A right-hand side left from before is overwritten.
        int n = manifold->num_tetrahedra;
        // Read after the build, which leaves the sums it used on the edges. The right-hand side is
        // the target minus the current value, the same single subtraction as below, so exact
        // equality can be asked for.
        Complex edge_sum0 = edge0->edge_angle_sum, edge_sum1 = edge1->edge_angle_sum;
        EXPECT_EQ(edge0->complex_edge_equation[n].imag, 2.0943951023931957 - edge_sum0.imag) << c.name;
        EXPECT_EQ(edge0->complex_edge_equation[n].real, -edge_sum0.real) << c.name;
        EXPECT_EQ(edge1->complex_edge_equation[n].imag, -edge_sum1.imag) << c.name;

        Complex H_M = cusp->holonomy[ultimate][M], H_L = cusp->holonomy[ultimate][L];
        // A complete cusp has target 0, so 4 and 5 in the first case must leave no trace. A filled
        // one has target 2 pi i.
        Complex expected = c.is_complete ? complex_negate(H_M)
                                         : complex_minus(TwoPiI, complex_plus(complex_real_mult(c.m, H_M),
                                                                              complex_real_mult(c.l, H_L)));
        // Several products and sums enter here and their order may change the last bits, hence a
        // tolerance where the edges need none.
        EXPECT_NEAR(cusp->complex_cusp_equation[n].real, expected.real, rounding_tolerance) << c.name;
        EXPECT_NEAR(cusp->complex_cusp_equation[n].imag, expected.imag, rounding_tolerance) << c.name;
        // The build allocates afresh for each case, so the rows are released inside the loop.
        free_equations(manifold, eq.complex_rows, eq.real_rows, eq.num_rows);
    }
    free_triangulation(manifold);
}
