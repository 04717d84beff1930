// Volumes from dihedral angles: single tetrahedra against independently known
// values, the signed sum over a triangulation, and the failure path of the
// dilogarithm.

#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "hand_built.h"
#include "lists.h"
#include "kernel.h"
#include "my_volume.h"
#include "triangulations.h"
#include "test_support.h"
#include "tolerances.h"

namespace {

const double pi = 3.14159265358979323846;

// Lobachevsky function, L(x) = -integral_0^x log|2 sin t| dt, computed here
// without the dilogarithm: reduced to [0, pi/2] by its period pi and oddness,
// split as -x log(2x) + x - integral_0^x log(sin t / t) dt, and the smooth
// remaining integrand integrated by composite Simpson.
double lobachevsky(double x)
{
    x = std::fmod(x, pi);
    if (x < 0)
        x += pi;
    double sign = 1.0;
    if (x > pi / 2) {
        x = pi - x;
        sign = -1.0;
    }
    if (x == 0.0)
        return 0.0;

    const int n = 20000;  // even
    double h = x / n;
    auto f = [](double t) { return t == 0.0 ? 0.0 : std::log(std::sin(t) / t); };
    double sum = f(0.0) + f(x);
    for (int k = 1; k < n; k++)
        sum += (k % 2 ? 4.0 : 2.0) * f(k * h);
    double smooth_part = sum * h / 3.0;
    return sign * (x - x * std::log(2 * x) - smooth_part);
}

// Six angles with each edge equal to its opposite: a, b, c on edges 0, 1, 2.
struct Angles {
    double a[6];
};
Angles opposite_equal(double a, double b, double c)
{
    return Angles{{a, b, c, c, b, a}};
}

// The one-tetrahedron orbifold of the folded tetrahedron with all cone orders
// n: the two valence-1 edges (0 and 5) carry 2 pi/n, the other four pi/(2n).
Angles folded_tetrahedron(double n)
{
    double big = (n == 0) ? 0.0 : 2 * pi / n;
    double small = (n == 0) ? 0.0 : pi / (2 * n);
    return Angles{{big, small, small, small, small, big}};
}

struct VolumeCase {
    const char *name;
    Angles angles;
    double volume;
    double tolerance;
};

TEST(TetrahedronVolume, KnownValues)
{
    const VolumeCase cases[] = {
        {"regular ideal", opposite_equal(pi / 3, pi / 3, pi / 3), 1.0149416064096536, 1e-12},
        {"all angles 0 (regular ideal octahedron)", opposite_equal(0, 0, 0), 3.6638623767088761, 1e-12},
        {"ideal (pi/2, pi/4, pi/4): Catalan", opposite_equal(pi / 2, pi / 4, pi / 4), 0.9159655941772190, 1e-12},
        {"folded, order 3 (ideal)", folded_tetrahedron(3), 0.6766277376064358, 1e-12},
        {"folded, order 4 (hyperideal)", folded_tetrahedron(4), 2.2547631818606004, 1e-12},
        {"folded, order 6 (hyperideal)", folded_tetrahedron(6), 3.0490217332431788, 1e-12},
        {"folded, order 8 (hyperideal)", folded_tetrahedron(8), 3.3180727139686113, 1e-12},
        {"folded, infinite order", folded_tetrahedron(0), 3.6638623767088761, 1e-12},
        {"folded, order 2.9 (finite)", folded_tetrahedron(2.9), 0.2982515600322941, 1e-12},
        {"folded, order 2.8 (finite)", folded_tetrahedron(2.8), 0.0860549858684400, 1e-12},
    };
    for (const VolumeCase &c : cases) {
        Angles angles = c.angles;
        Boolean ok = FALSE;
        double volume = tetrahedron_volume(angles.a, &ok);
        EXPECT_EQ(ok, TRUE) << c.name;
        EXPECT_NEAR(volume, c.volume, c.tolerance) << c.name;
    }
}

TEST(TetrahedronVolume, IdealTetrahedraAreSumsOfLobachevskyFunctions)
{
    // Checks the independent Lobachevsky function itself first.
    EXPECT_NEAR(3 * lobachevsky(pi / 3), 1.0149416064096536, accumulated_rounding_tolerance);
    EXPECT_NEAR(2 * lobachevsky(pi / 4), 0.9159655941772190, accumulated_rounding_tolerance);

    const double triples[][2] = {{0.5, 1.2}, {1.0, 1.0}, {0.1, 0.2}, {1.5, 1.5}, {2.5, 0.3}, {0.05, 3.0}};
    for (const auto &t : triples) {
        double alpha = t[0], beta = t[1], gamma = pi - t[0] - t[1];
        Angles angles = opposite_equal(alpha, beta, gamma);
        Boolean ok = FALSE;
        double volume = tetrahedron_volume(angles.a, &ok);
        EXPECT_EQ(ok, TRUE);
        EXPECT_NEAR(volume, lobachevsky(alpha) + lobachevsky(beta) + lobachevsky(gamma), known_value_tolerance)
            << alpha << " " << beta << " " << gamma;
    }
}

// A triangulation holding only tetrahedra with the given angles and
// orientation parameters, numbered from first_index.
Triangulation *tetrahedra_only(const Angles *angles, const double *orientation, int count, int first_index = 0)
{
    Triangulation *manifold = new_unglued_triangulation(count);
    for (int i = 0; i < count; i++) {
        Tetrahedron *tet = tet_at(manifold, i);
        for (int e = 0; e < 6; e++)
            tet->dihedral_angle[ultimate][e] = angles[i].a[e];
        tet->orientation_parameter[ultimate] = orientation[i];
        tet->index = first_index + i;
    }
    return manifold;
}

TEST(MyVolume, SumsWithTheSignOfTheOrientationParameter)
{
    const Angles angles[3] = {folded_tetrahedron(4), opposite_equal(pi / 3, pi / 3, pi / 3),
                              opposite_equal(pi / 2, pi / 4, pi / 4)};
    // Positive adds; zero and negative subtract.
    const double orientation[3] = {0.7, 0.0, -3.0};
    Triangulation *manifold = tetrahedra_only(angles, orientation, 3);
    Boolean ok = FALSE;
    double volume = my_volume(manifold, &ok);
    EXPECT_EQ(ok, TRUE);
    EXPECT_NEAR(volume, 2.2547631818606004 - 1.0149416064096536 - 0.9159655941772190, known_value_tolerance);

    // Nothing in the triangulation changes.
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 6; k++)
            EXPECT_EQ(tet_at(manifold, i)->dihedral_angle[ultimate][k], angles[i].a[k]);
    free_triangulation(manifold);
}

TEST(MyVolume, NoTetrahedraGivesZero)
{
    Triangulation *manifold = tetrahedra_only(nullptr, nullptr, 0);
    Boolean ok = FALSE;
    EXPECT_EQ(my_volume(manifold, &ok), 0.0);
    EXPECT_EQ(ok, TRUE);
    free_triangulation(manifold);
}

TEST(MyVolume, FailedDilogarithmIsReportedAndCountsZero)
{
    // Angles that are not numbers (or infinite) make every dilogarithm fail:
    // the process goes on, reports each such tetrahedron by its index, and
    // counts it as 0, so the sum is the remaining tetrahedron's volume.
    ChildResult child = run_in_child([] {
        const Angles angles[3] = {opposite_equal(NAN, pi / 3, pi / 3), opposite_equal(pi / 3, pi / 3, pi / 3),
                                  opposite_equal(INFINITY, 1.0, 1.0)};
        const double orientation[3] = {1.0, 1.0, -1.0};
        Triangulation *manifold = tetrahedra_only(angles, orientation, 3, 4);
        Boolean ok = TRUE;
        double volume = my_volume(manifold, &ok);
        std::printf("%d %.17g\n", ok, volume);
        Boolean tet_ok = TRUE;
        Angles single = angles[0];
        double tet_volume = tetrahedron_volume(single.a, &tet_ok);
        std::printf("%d %.17g\n", tet_ok, tet_volume);
        free_triangulation(manifold);
    });
    ASSERT_EQ(child.exit_status, 0) << child.err;
    EXPECT_EQ(child.err,
              "gsl_dilog function had an error on tetrahedron 4\n"
              "gsl_dilog function had an error on tetrahedron 6\n");
    int ok = -1, tet_ok = -1;
    double volume = 0, tet_volume = 1;
    ASSERT_EQ(std::sscanf(child.out.c_str(), "%d %lg\n%d %lg", &ok, &volume, &tet_ok, &tet_volume), 4) << child.out;
    EXPECT_EQ(ok, FALSE);
    EXPECT_NEAR(volume, 1.0149416064096536, known_value_tolerance);
    EXPECT_EQ(tet_ok, FALSE);
    EXPECT_EQ(tet_volume, 0.0);
}

}  // namespace
