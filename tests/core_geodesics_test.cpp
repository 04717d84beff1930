// Core geodesics of Dehn fillings, from holonomies set by hand: the order
// of the singular locus, the length of the dual curve with its rotation
// reduced modulo 2 pi/n, Klein bottle cusps, and rotations far from the
// window or not finite.

#include <cmath>
#include <limits>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kernel.h"
#include "core_geodesics.h"
#include "triangulations.h"
#include "shape_support.h"
#include "tolerances.h"

namespace {
const double pi = 3.141592653589793;

Cusp filled_cusp(double m, double l, Complex holonomy_M, Complex holonomy_L)
{
    Cusp cusp;
    initialize_cusp(&cusp);
    cusp.is_complete = FALSE;
    cusp.topology = torus_cusp;
    cusp.m = m;
    cusp.l = l;
    for (int u = ultimate; u <= penultimate; u++) {
        cusp.holonomy[u][M] = holonomy_M;
        cusp.holonomy[u][L] = holonomy_L;
    }
    return cusp;
}

// The rotation brought into [-pi/n + 1e-5, pi/n + 1e-5] one turn at a time.
double in_window(double rotation, int n)
{
    while (rotation > pi / n + 1e-5)
        rotation -= 2 * pi / n;
    while (rotation < -pi / n + 1e-5)
        rotation += 2 * pi / n;
    return rotation;
}
}  // namespace

// Holonomies that satisfy the filling equation m H_M + l H_L = 2 pi i. Any
// curve c M + d L with m d - l c = n then has the same length up to 2 pi i,
// so the expected length is taken from a dual curve chosen here by hand.
TEST(ComputeCoreGeodesic, LengthOfTheDualCurve)
{
    struct Case {
        double m, l;
        int n;
        double dual_c, dual_d;  // a dual curve c M + d L with m d - l c = n
        Complex holonomy_M;
    };
    const Case cases[] = {
        {5, 1, 1, -1, 0, {0.3, 0.9}},     // H_L = 2 pi i - 5 H_M
        {3, 1, 1, -1, 0, {-0.4, 0.2}},
        {1, 2, 1, 0, 1, {0.25, -1.1}},
        {-5, 1, 1, -1, 0, {0.3, 0.9}},
        {2, 4, 2, 0, 1, {0.2, 0.5}},      // singular of order 2
        {3, 9, 3, 0, 1, {0.1, 0.3}},
        {1, 0, 1, 0, 1, {0.0, 6.283185307179586}},
    };
    for (const Case &c : cases) {
        Complex holonomy_L = c.l == 0.0 ? Complex{0.7, -0.2}
                                        : complex_real_mult(1.0 / c.l, complex_minus(TwoPiI, complex_real_mult(c.m, c.holonomy_M)));
        Cusp cusp = filled_cusp(c.m, c.l, c.holonomy_M, holonomy_L);
        int n = -1;
        Complex length[2];
        compute_core_geodesic(&cusp, &n, length);
        EXPECT_EQ(n, c.n) << c.m << " " << c.l;

        Complex expected = complex_plus(complex_real_mult(c.dual_c, c.holonomy_M), complex_real_mult(c.dual_d, holonomy_L));
        if (expected.real < 0)
            expected = complex_negate(expected);
        expected.imag = in_window(expected.imag, c.n);
        for (int u = ultimate; u <= penultimate; u++) {
            EXPECT_NEAR(length[u].real, expected.real, library_functions_tolerance) << c.m << " " << c.l;
            EXPECT_NEAR(length[u].imag, expected.imag, accumulated_rounding_tolerance) << c.m << " " << c.l;
            EXPECT_GE(length[u].real, 0.0);
            EXPECT_GE(length[u].imag, -pi / c.n + 1e-5);
            EXPECT_LE(length[u].imag, pi / c.n + 1e-5);
        }
    }
}

TEST(ComputeCoreGeodesic, CompleteOrNonIntegralCuspsHaveNoCore)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Cusp cases[] = {
        filled_cusp(2.5, 1, {0.1, 0.2}, {0.3, 0.4}),
        filled_cusp(1e10, 1, {0.1, 0.2}, {0.3, 0.4}),
        filled_cusp(nan, 1, {0.1, 0.2}, {0.3, 0.4}),
        filled_cusp(5, 1, {0.1, 0.2}, {0.3, 0.4}),
    };
    cases[3].is_complete = TRUE;
    for (Cusp &cusp : cases) {
        int n = -1;
        Complex length[2] = {{9, 9}, {9, 9}};
        compute_core_geodesic(&cusp, &n, length);
        EXPECT_EQ(n, 0);
        for (int u = ultimate; u <= penultimate; u++) {
            EXPECT_EQ(length[u].real, 0.0);
            EXPECT_EQ(length[u].imag, 0.0);
        }
    }
}

TEST(ComputeCoreGeodesic, KleinBottleCuspHalvesTheRealPart)
{
    // (2, 0): n = 2, the dual curve is L.
    Cusp cusp = filled_cusp(2, 0, {0.0, 3.141592653589793}, {0.8, 0.25});
    cusp.topology = Klein_bottle_cusp;
    int n;
    Complex length[2];
    compute_core_geodesic(&cusp, &n, length);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(length[ultimate].real, 0.4);
    EXPECT_EQ(length[ultimate].imag, 0.25);
}

TEST(ComputeCoreGeodesic, RotationWindowBoundaries)
{
    // (1, 0): n = 1 and the dual curve is L, so the length is H_L itself.
    struct Case {
        double imag, expected;
    };
    const Case cases[] = {
        {pi + 1e-5, pi + 1e-5},            // the upper end stays
        {pi + 2e-5, pi + 2e-5 - 2 * pi},   // just above it turns once
        {-pi + 1e-5, -pi + 1e-5},          // the lower end stays
        {-pi, pi},                         // just below it turns once
        {7 * pi, pi},
    };
    for (const Case &c : cases) {
        Cusp cusp = filled_cusp(1, 0, TwoPiI, {0.5, c.imag});
        int n;
        Complex length[2];
        compute_core_geodesic(&cusp, &n, length);
        EXPECT_NEAR(length[ultimate].imag, c.expected, library_functions_tolerance) << c.imag;
    }
}

TEST(ComputeCoreGeodesic, FarOrNonFiniteRotationsEnd)
{
    ChildResult child = run_in_child([] {
        alarm(5);
        for (double imag : {1e6, -1e9, 1e17, 1e300}) {
            Cusp cusp = filled_cusp(1, 0, TwoPiI, {0.5, imag});
            int n;
            Complex length[2];
            compute_core_geodesic(&cusp, &n, length);
            double expected = in_window(std::remainder(imag, 2 * pi), 1);
            if (!(std::fabs(length[ultimate].imag - expected) < 1e-9))
                std::printf("%g gives %.17g\n", imag, length[ultimate].imag);
        }
    });
    EXPECT_EQ(child.exit_status, 0);
    EXPECT_EQ(child.out, "");

    const double inf = std::numeric_limits<double>::infinity();
    Cusp cusp = filled_cusp(1, 0, TwoPiI, {0.5, inf});
    int n;
    Complex length[2];
    compute_core_geodesic(&cusp, &n, length);
    EXPECT_TRUE(std::isnan(length[ultimate].imag));
    EXPECT_EQ(length[ultimate].real, 0.5);
}

TEST(CoreGeodesic, FindsTheCuspByIndexAndReportsPrecision)
{
    Triangulation *manifold = static_cast<Triangulation *>(my_malloc(sizeof(Triangulation)));
    initialize_triangulation(manifold);
    Cusp *cusps[2];
    for (int k = 0; k < 2; k++) {
        cusps[k] = static_cast<Cusp *>(my_malloc(sizeof(Cusp)));
        *cusps[k] = filled_cusp(3, 1, {0.1, 0.2}, {0.3, 0.4});
        cusps[k]->index = 1 - k;
        insert_cusp_before(cusps[k], &manifold->cusp_list_end);
    }
    cusps[0]->is_complete = TRUE;
    cusps[1]->holonomy[penultimate][M] = {0.1 + 1e-7, 0.2};  // (3, 1): the dual curve is -M

    int n = -1, precision = -1;
    Complex length = {9, 9};
    core_geodesic(manifold, 1, &n, &length, &precision);  // the complete one
    EXPECT_EQ(n, 0);
    EXPECT_EQ(length.real, 0.0);
    EXPECT_EQ(precision, 0);

    core_geodesic(manifold, 0, &n, &length, &precision);
    EXPECT_EQ(n, 1);
    Complex both[2];
    compute_core_geodesic(cusps[1], &n, both);
    EXPECT_EQ(length.real, both[ultimate].real);
    EXPECT_EQ(length.imag, both[ultimate].imag);
    EXPECT_EQ(precision, complex_decimal_places_of_accuracy(both[ultimate], both[penultimate]));
    EXPECT_LT(precision, 11);
    core_geodesic(manifold, 0, &n, &length, nullptr);  // precision not asked for
    EXPECT_EQ(n, 1);

    expect_fatal_error([manifold] {
        int index;
        Complex core;
        core_geodesic(manifold, 2, &index, &core, nullptr);
    }, "find_cusp", "find_cusp");
    free_triangulation(manifold);
}
