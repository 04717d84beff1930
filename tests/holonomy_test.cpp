// Holonomies and edge sums from the shapes and the peripheral curves: the
// corner flow of a curve, the vanishing holonomies and the 2 pi i edge sums
// of the regular complete structures of the figure-eight knot complement
// and its sister, the previous iterate's holonomies, and the sign of a
// left-handed edge.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "kernel.h"
#include "holonomy.h"
#include "peripheral_curves.h"
#include "triangulations.h"
#include "lists.h"
#include "hand_built.h"
#include "lists.h"
#include "shape_pipeline.h"
#include "shape_support.h"
#include "tolerances.h"

namespace {
const Complex regular = {0.5, 0.8660254037844386};

// The fixture with its curves, oriented, every tetrahedron at z0.
Triangulation *with_shapes(const std::string &file_name, Complex z0)
{
    Triangulation *manifold = as_imported(read_fixture(file_name));
    set_all_tet_shapes(manifold, z0);
    return manifold;
}
}  // namespace

TEST(CornerFlow, StrandsPassingFromOneSideToTheNext)
{
    struct Case {
        int a, b, flow;
    };
    const Case cases[] = {
        {3, -2, 2}, {2, -5, 2}, {-3, 2, -2}, {-2, 5, -2}, {5, -5, 5}, {3, 2, 0},
        {-3, -2, 0}, {0, -3, 0}, {0, 3, 0}, {-1, 0, 0}, {0, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(corner_flow(c.a, c.b), c.flow) << c.a << " " << c.b;
}

TEST(ComputeHolonomies, RegularCompleteStructuresHaveTrivialHolonomy)
{
    for (const char *file_name : {"F1.tri", "two_regular_ideal.tri"}) {
        Triangulation *manifold = with_shapes(file_name, regular);
        Cusp *cusp = first_cusp(manifold);
        cusp->holonomy[ultimate][M] = {7.0, 8.0};
        cusp->holonomy[ultimate][L] = {9.0, 10.0};

        compute_holonomies(manifold);
        for (int c = M; c <= L; c++) {
            EXPECT_NEAR(cusp->holonomy[ultimate][c].real, 0.0, library_functions_tolerance) << file_name;
            EXPECT_NEAR(cusp->holonomy[ultimate][c].imag, 0.0, library_functions_tolerance) << file_name;
        }
        // The previous call's values move to the previous iterate.
        EXPECT_EQ(cusp->holonomy[penultimate][M].real, 7.0);
        EXPECT_EQ(cusp->holonomy[penultimate][L].imag, 10.0);

        compute_holonomies(manifold);
        for (int c = M; c <= L; c++) {
            EXPECT_EQ(cusp->holonomy[penultimate][c].real, cusp->holonomy[ultimate][c].real);
            EXPECT_EQ(cusp->holonomy[penultimate][c].imag, cusp->holonomy[ultimate][c].imag);
        }

        compute_edge_angle_sums(manifold);
        for (EdgeClass *edge : all_edge_classes(manifold)) {
            EXPECT_EQ(edge->order, 6);
            EXPECT_NEAR(edge->edge_angle_sum.real, 0.0, rounding_tolerance) << file_name;
            EXPECT_NEAR(edge->edge_angle_sum.imag, 6.283185307179586, library_functions_tolerance) << file_name;
        }
        free_triangulation(manifold);
    }
}

TEST(ComputeHolonomies, OffTheSolutionTheMeridianTurns)
{
    // Every tetrahedron at z = 0.4 + 0.9i, not a solution: the holonomies
    // are no longer 0, and a change of shape changes them.
    Triangulation *manifold = with_shapes("F1.tri", {0.4, 0.9});
    compute_holonomies(manifold);
    Cusp *cusp = first_cusp(manifold);
    EXPECT_GT(complex_modulus(cusp->holonomy[ultimate][M]) + complex_modulus(cusp->holonomy[ultimate][L]), 1e-3);

    // The holonomies read the filled structure only.
    Complex before = cusp->holonomy[ultimate][M];
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        set_edge_parameters(tet->shape[complete], ultimate, regular);
    compute_holonomies(manifold);
    EXPECT_EQ(cusp->holonomy[ultimate][M].real, before.real);
    EXPECT_EQ(cusp->holonomy[ultimate][M].imag, before.imag);
    free_triangulation(manifold);
}

TEST(ComputeEdgeAngleSums, ALeftHandedEdgeEntersWithItsRealPartNegated)
{
    Triangulation *manifold = with_shapes("F1.tri", {0.4, 0.9});
    compute_edge_angle_sums(manifold);
    Tetrahedron *tet = tet_at(manifold, 0);
    EdgeClass *edge = tet->edge_class[2];
    Complex before = edge->edge_angle_sum;

    tet->edge_orientation[2] = left_handed;
    compute_edge_angle_sums(manifold);
    Complex log_z = tet->shape[filled]->cwl[ultimate][edge3[2]].log;
    EXPECT_NEAR(edge->edge_angle_sum.real, before.real - 2 * log_z.real, rounding_tolerance);
    EXPECT_EQ(edge->edge_angle_sum.imag, before.imag);
    free_triangulation(manifold);
}
