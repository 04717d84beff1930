// Cusp shapes: which solution types and cusps get a shape, the previous
// iterate's agreement as precision, and the walks that cannot start or
// never close.

#include <cstdio>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kernel.h"
#include "cusp_shapes.h"
#include "hyperbolic_structure.h"
#include "orient.h"
#include "peripheral_curves.h"
#include "shortest_cusp_basis.h"
#include "triangulations.h"
#include "lists.h"
#include "hand_built.h"
#include "lists.h"
#include "shape_pipeline.h"
#include "shape_support.h"
#include "tolerances.h"

TEST(ComputeCuspShapes, BySolutionType)
{
    Triangulation *manifold = solved_fixture("F1.tri");
    Cusp *cusp = first_cusp(manifold);
    const Complex solved = cusp->cusp_shape[complete];
    ASSERT_NEAR(solved.imag, 3.4641016151377544, known_value_tolerance);  // in the shortest basis: 2 sqrt(3) i

    struct Case {
        SolutionType type;
        enum { zero, computed, unchanged } outcome;
    };
    const Case cases[] = {
        {solution_none, Case::zero},          {solution_geometric, Case::computed},
        {solution_nongeometric, Case::computed}, {solution_flat, Case::computed},
        {solution_degenerate, Case::zero},    {solution_small_volume, Case::computed},
        {solution_not_found, Case::zero},     {solution_unrealizable, Case::unchanged},
        {solution_invalid, Case::unchanged},
    };
    for (const Case &c : cases) {
        manifold->solution_type[complete] = c.type;
        cusp->cusp_shape[complete] = {7.0, 8.0};
        cusp->shape_precision[complete] = 99;
        compute_cusp_shapes(manifold, complete);
        Complex shape = cusp->cusp_shape[complete];
        switch (c.outcome) {
        case Case::zero:
            EXPECT_EQ(shape.real, 0.0) << c.type;
            EXPECT_EQ(shape.imag, 0.0) << c.type;
            EXPECT_EQ(cusp->shape_precision[complete], 0) << c.type;
            break;
        case Case::computed:
            EXPECT_NEAR(shape.real, solved.real, accumulated_rounding_tolerance) << c.type;
            EXPECT_NEAR(shape.imag, solved.imag, accumulated_rounding_tolerance) << c.type;
            EXPECT_GE(cusp->shape_precision[complete], 10) << c.type;
            break;
        case Case::unchanged:
            EXPECT_EQ(shape.real, 7.0) << c.type;
            EXPECT_EQ(cusp->shape_precision[complete], 99) << c.type;
            break;
        }
    }
    free_triangulation(manifold);
}

TEST(ComputeCuspShapes, RegularShapesSetByHand)
{
    // Without a solve: the curves, the orientation, and every tetrahedron
    // regular. The moduli are those of the lattices, rectangular with sides
    // 1 and 2 sqrt(3) for the figure-eight knot complement, hexagonal for its
    // sister.
    struct Case {
        const char *name;
        Complex modulus;
    };
    const Case cases[] = {
        {"F1.tri", {0.0, 3.4641016151377544}},
        {"two_regular_ideal.tri", {0.5, 0.8660254037844386}},
    };
    for (const Case &c : cases) {
        Triangulation *manifold = read_fixture(c.name);
        peripheral_curves(manifold);
        orient(manifold);
        fix_peripheral_orientations(manifold);
        set_all_tet_shapes(manifold, {0.5, 0.8660254037844386});
        manifold->solution_type[complete] = solution_geometric;
        compute_cusp_shapes(manifold, complete);
        Cusp *cusp = first_cusp(manifold);
        EXPECT_GT(cusp->cusp_shape[complete].imag, 0.0) << c.name;
        Complex modulus = cusp_modulus(cusp->cusp_shape[complete]);
        EXPECT_NEAR(modulus.real, c.modulus.real, accumulated_rounding_tolerance) << c.name;
        EXPECT_NEAR(modulus.imag, c.modulus.imag, accumulated_rounding_tolerance) << c.name;
        free_triangulation(manifold);
    }
}

// Degenerate shapes, which a flat or nongeometric solution may carry, still
// get cusp shapes, without the 0/0 of complex_div ending the process.
// - Edge parameters (0, 1, Infinity): sides collapse to points on the way
//   round a curve, where the rotation may be 0 as well; both translations
//   come out as Infinity^2 (Infinity is (1e34, 0)), so the shape is 1.
// - Edge parameters (1, Infinity, 0): both translations vanish, and the cusp
//   gets no shape, Zero.
TEST(ComputeCuspShapes, DegenerateShapesGiveNoFatalError)
{
    struct DegenerateCase {
        const char *name;
        Complex z0;
        const char *shape;  // the cusp shape, printed "%g %g"
    };
    const DegenerateCase cases[] = {
        {"edge parameter 0 first", Zero, "1 -0\n"},
        {"edge parameter 1 first", One, "0 -0\n"},
    };
    for (const DegenerateCase &c : cases) {
        ChildResult result = run_in_child([&c] {
            Triangulation *manifold = read_fixture("F1.tri");
            peripheral_curves(manifold);
            orient(manifold);
            fix_peripheral_orientations(manifold);
            set_all_tet_shapes(manifold, c.z0);
            manifold->solution_type[complete] = solution_flat;
            compute_cusp_shapes(manifold, complete);
            Cusp *cusp = first_cusp(manifold);
            std::printf("%g %g\n", cusp->cusp_shape[complete].real, cusp->cusp_shape[complete].imag);
            free_triangulation(manifold);
        });
        EXPECT_EQ(result.exit_status, 0) << c.name << ": " << result.err;
        EXPECT_EQ(result.err, "") << c.name;
        EXPECT_EQ(result.out, c.shape) << c.name;
    }
}

TEST(ComputeCuspShapes, OnlyCuspsCompleteInTheStructureAskedFor)
{
    Triangulation *manifold = solved_text(oct2_text);
    Cusp *cusp0 = first_cusp(manifold), *cusp1 = cusp0->next;
    cusp1->is_complete = FALSE;
    cusp1->m = 1.0;
    manifold->solution_type[filled] = solution_geometric;
    compute_cusp_shapes(manifold, filled);
    EXPECT_NEAR(complex_modulus(cusp0->cusp_shape[filled]), complex_modulus(cusp0->cusp_shape[complete]), accumulated_rounding_tolerance);
    EXPECT_EQ(cusp1->cusp_shape[filled].real, 0.0);
    EXPECT_EQ(cusp1->cusp_shape[filled].imag, 0.0);
    EXPECT_EQ(cusp1->shape_precision[filled], 0);

    // The complete structure gives every torus cusp its shape, filled or not.
    compute_cusp_shapes(manifold, complete);
    EXPECT_GT(cusp1->cusp_shape[complete].imag, 0.0);

    // A cusp of another topology has none.
    cusp0->topology = orbifold_cusp_1;
    compute_cusp_shapes(manifold, complete);
    EXPECT_EQ(cusp0->cusp_shape[complete].imag, 0.0);
    EXPECT_EQ(cusp0->shape_precision[complete], 0);
    free_triangulation(manifold);
}

TEST(ComputeCuspShapes, PrecisionFromThePreviousIterate)
{
    Triangulation *manifold = solved_fixture("two_regular_ideal.tri");
    Cusp *cusp = first_cusp(manifold);
    // Equal iterates: the precision of two equal numbers of size about 1.
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int k = 0; k < 3; k++)
            tet->shape[complete]->cwl[penultimate][k] = tet->shape[complete]->cwl[ultimate][k];
    compute_cusp_shapes(manifold, complete);
    EXPECT_EQ(cusp->shape_precision[complete],
              complex_decimal_places_of_accuracy(cusp->cusp_shape[complete], cusp->cusp_shape[complete]));

    // A previous iterate 1e-6 away agrees on fewer places.
    set_edge_parameters(tet_at(manifold, 0)->shape[complete], penultimate, {0.5 + 1e-6, 0.8660254037844386});
    compute_cusp_shapes(manifold, complete);
    EXPECT_LE(cusp->shape_precision[complete], 3);
    EXPECT_GE(cusp->shape_precision[complete], 1);
    free_triangulation(manifold);
}

TEST(ComputeCuspShapes, ACuspWithoutCrossingCurvesIsFatal)
{
    expect_fatal_error(
        [] {
            Triangulation *manifold = solved_fixture("F1.tri");
            for (Tetrahedron *tet : all_tetrahedra(manifold))
                for (int h = 0; h < 2; h++)
                    for (int v = 0; v < 4; v++)
                        for (int f = 0; f < 4; f++)
                            tet->curve[L][h][v][f] = 0;
            compute_cusp_shapes(manifold, complete);
        },
        "find_start", "cusp_shapes");
}

TEST(ComputeCuspShapes, ACurveThatDoesNotCloseEndsInAFatalError)
{
    // One count of the meridian changed at a time: every walk either closes
    // or is stopped by its bound, and some are stopped.
    int stopped = 0;
    for (int t = 0; t < 2; t++)
        for (int v = 0; v < 4; v++)
            for (int f = 0; f < 4; f++) {
                if (f == v)
                    continue;
                ChildResult child = run_in_child([t, v, f] {
                    alarm(10);
                    Triangulation *manifold = solved_fixture("F1.tri");
                    tet_at(manifold, t)->curve[M][right_handed][v][f] += 1;
                    compute_cusp_shapes(manifold, complete);
                });
                if (child.exit_status == 0)
                    continue;
                EXPECT_EQ(child.exit_status, 1) << t << v << f;
                EXPECT_EQ(child.err, fatal_line("compute_translation", "cusp_shapes")) << t << v << f;
                stopped++;
            }
    EXPECT_GT(stopped, 0);
}
