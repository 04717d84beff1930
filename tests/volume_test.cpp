// Volume from shapes: the Lobachevsky function against GSL's Clausen
// function, its symmetries and its behaviour far from 0, orthoschemes of
// known volume built from their Coxeter diagrams, and the volume of a
// triangulation from its shapes.

#include <cmath>
#include <limits>
#include <unistd.h>

#include <gsl/gsl_sf_clausen.h>
#include <gtest/gtest.h>

#include "kernel.h"
#include "volume.h"
#include "o31_matrices.h"
#include "triangulations.h"
#include "lists.h"
#include "hand_built.h"
#include "lists.h"
#include "shape_support.h"
#include "tolerances.h"

namespace {
const double pi = 3.141592653589793;

// Lobachevsky(theta) = Cl2(2 theta) / 2.
double clausen_half(double theta)
{
    return 0.5 * gsl_sf_clausen(2.0 * theta);
}

// The vertices of the orthoscheme [p, q, r]: unit face normals n0..n3 with
// <n0, n1> = -cos(pi/p), <n1, n2> = -cos(pi/q), <n2, n3> = -cos(pi/r) and
// 0 for the other pairs, and vertex i the vector orthogonal to every normal
// but n_i. The normals come from G = L D L^T, whose one negative pivot is
// the last; the vertices are the rows of N^-T J, with J = diag(-1, 1, 1, 1).
void orthoscheme_vertices(double g01, double g12, double g23, double g03, O31Vector vertex[4])
{
    double G[4][4] = {{1, g01, 0, g03}, {g01, 1, g12, 0}, {0, g12, 1, g23}, {g03, 0, g23, 1}};
    double Lm[4][4] = {}, D[4];
    for (int j = 0; j < 4; j++) {
        double d = G[j][j];
        for (int k = 0; k < j; k++)
            d -= Lm[j][k] * Lm[j][k] * D[k];
        D[j] = d;
        Lm[j][j] = 1.0;
        for (int i = j + 1; i < 4; i++) {
            double s = G[i][j];
            for (int k = 0; k < j; k++)
                s -= Lm[i][k] * Lm[j][k] * D[k];
            Lm[i][j] = s / d;
        }
    }
    ASSERT_GT(D[0], 0.0);
    ASSERT_GT(D[1], 0.0);
    ASSERT_GT(D[2], 0.0);
    ASSERT_LT(D[3], 0.0);

    // Normal i: the timelike pivot first, then the three spacelike ones.
    GL4RMatrix N;
    for (int i = 0; i < 4; i++) {
        N[i][0] = std::sqrt(-D[3]) * Lm[i][3];
        for (int k = 0; k < 3; k++)
            N[i][k + 1] = std::sqrt(D[k]) * Lm[i][k];
    }
    GL4RMatrix N_inverse;
    ASSERT_EQ(gl4R_invert(N, N_inverse), result_ok);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            vertex[i][j] = (j == 0 ? -1.0 : 1.0) * N_inverse[j][i];
}
}  // namespace

TEST(Lobachevsky, AgreesWithHalfTheClausenFunction)
{
    for (double theta = -7.0; theta <= 7.0; theta += 0.0137)
        EXPECT_NEAR(Lobachevsky(theta), clausen_half(theta), library_functions_tolerance) << theta;
}

TEST(Lobachevsky, KnownValues)
{
    struct Case {
        double theta, value, tolerance;
    };
    const Case cases[] = {
        {pi / 3, 0.33831386880321788, 1e-15},  // a third of the regular ideal tetrahedron
        {pi / 6, 0.50747080320482682, 1e-15},     // the maximum, at pi/6
        {pi / 4, 0.45798279708860951, 1e-15},     // Catalan's constant / 2
        {0.0, 0.0, 0.0},
        {pi, 0.0, 0.0},
        {pi / 2, 0.0, 1e-16},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(Lobachevsky(c.theta), c.value, c.tolerance) << c.theta;
    EXPECT_NEAR(3.0 * Lobachevsky(pi / 3), 1.0149416064096536, rounding_tolerance);
}

TEST(Lobachevsky, IsOddWithPeriodPi)
{
    for (double theta = 0.05; theta < 4.0; theta += 0.25) {
        EXPECT_EQ(Lobachevsky(-theta), -Lobachevsky(theta)) << theta;
        EXPECT_NEAR(Lobachevsky(theta + pi), Lobachevsky(theta), rounding_tolerance) << theta;
        EXPECT_NEAR(Lobachevsky(theta - 2 * pi), Lobachevsky(theta), rounding_tolerance) << theta;
    }
}

TEST(Lobachevsky, FarFromZeroItEndsAndNotANumberHasNoValue)
{
    // In a child with an alarm: reducing 1e16 or 1e300 one turn at a time
    // would never end.
    ChildResult child = run_in_child([] {
        alarm(5);
        for (double theta : {1e5, -3e7, 1e16, -1e16, 1e300, -1e300}) {
            double value = Lobachevsky(theta);
            double expected = clausen_half(std::remainder(theta, pi));
            if (!(std::fabs(value - expected) < 1e-13))
                std::printf("%g gives %.17g, not %.17g\n", theta, value, expected);
        }
    });
    EXPECT_EQ(child.exit_status, 0);
    EXPECT_EQ(child.out, "");

    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(Lobachevsky(inf)));
    EXPECT_TRUE(std::isnan(Lobachevsky(-inf)));
    EXPECT_TRUE(std::isnan(Lobachevsky(std::numeric_limits<double>::quiet_NaN())));
}

TEST(BirectangularTetrahedronVolume, CoxeterOrthoschemes)
{
    struct Case {
        int p, q, r;
        double volume;
    };
    const Case cases[] = {
        {3, 3, 6, 0.042289233600402}, {3, 4, 4, 0.076330466181435}, {3, 5, 3, 0.039050285615022},
        {4, 3, 5, 0.035885063339423}, {5, 3, 5, 0.093325539506788},
    };
    for (const Case &c : cases) {
        O31Vector vertex[4];
        orthoscheme_vertices(-std::cos(pi / c.p), -std::cos(pi / c.q), -std::cos(pi / c.r), 0.0, vertex);
        EXPECT_NEAR(birectangular_tetrahedron_volume(vertex[0], vertex[1], vertex[2], vertex[3]), c.volume, accumulated_rounding_tolerance)
            << c.p << " " << c.q << " " << c.r;
    }
}

TEST(BirectangularTetrahedronVolume, SingularVertexMatrixGivesZero)
{
    O31Vector vertex[4];
    orthoscheme_vertices(-0.5, -0.5, -0.5 * std::sqrt(3.0), 0.0, vertex);
    EXPECT_EQ(birectangular_tetrahedron_volume(vertex[0], vertex[0], vertex[2], vertex[3]), 0.0);
}

TEST(BirectangularTetrahedronVolume, AnglesWithoutAnOrthoschemeAreFatal)
{
    // Angles pi/3, pi/3, pi/3 at the three chained pairs belong to a
    // spherical simplex: sin^2 sin^2 - cos^2 = 9/16 - 1/4 > 0. The fourth
    // product keeps the normals in Minkowski space.
    expect_fatal_error(
        [] {
            O31Vector vertex[4];
            orthoscheme_vertices(-0.5, -0.5, -0.5, -2.0, vertex);
            birectangular_tetrahedron_volume(vertex[0], vertex[1], vertex[2], vertex[3]);
        },
        "birectangular_tetrahedron_volume", "volume");
}

TEST(Volume, SumsTheFilledShapesOfTheLatestIterate)
{
    Triangulation *manifold = new_unglued_triangulation(3);
    int precision = -1;
    EXPECT_EQ(volume(manifold, &precision), 0.0);
    EXPECT_EQ(precision, 11);  // two equal zeros

    // Tetrahedra 0 and 1 regular, tetrahedron 2 without shapes.
    set_tet_shapes(tet_at(manifold, 0), {0.5, 0.8660254037844386});
    set_tet_shapes(tet_at(manifold, 1), {0.5, 0.8660254037844386});
    EXPECT_NEAR(volume(manifold, nullptr), 2.029883212819307, library_functions_tolerance);
    EXPECT_NEAR(volume(manifold, &precision), 2.029883212819307, library_functions_tolerance);
    EXPECT_EQ(precision, decimal_places_of_accuracy(volume(manifold, nullptr), volume(manifold, nullptr)));

    // The previous iterate of tetrahedron 1 at z = i: a tetrahedron of
    // volume 2 Lobachevsky(pi/4) (arguments pi/2, pi/4, pi/4).
    set_edge_parameters(tet_at(manifold, 1)->shape[filled], penultimate, {0.0, 1.0});
    EXPECT_NEAR(volume(manifold, &precision), 2.029883212819307, library_functions_tolerance);
    double penultimate_volume = 1.0149416064096536 + 0.91596559417721902;
    EXPECT_EQ(precision, decimal_places_of_accuracy(2.029883212819307, penultimate_volume));

    // The complete structure is not read.
    set_edge_parameters(tet_at(manifold, 0)->shape[complete], ultimate, {0.0, 1.0});
    EXPECT_NEAR(volume(manifold, nullptr), 2.029883212819307, library_functions_tolerance);
    free_triangulation(manifold);
}
