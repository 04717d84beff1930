// Shortest cusp bases: the reduced shape of a lattice is the same whatever
// basis it is given in, the basis found has determinant 1 and gives that
// shape, and installing the bases changes the curves by exactly that basis.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <numeric>
#include <random>

#include "kernel.h"
#include "lists.h"
#include "peripheral_curves.h"
#include "shortest_cusp_basis.h"
#include "simplify_triangulation.h"
#include "cusps.h"
#include "triangulations.h"
#include "cusp_fixtures.h"
#include "hand_built.h"
#include "test_support.h"
#include "validator.h"
#include "tolerances.h"

namespace {

std::complex<double> as_std(Complex z) { return {z.real, z.imag}; }

int determinant(const MatrixInt22 m) { return m[0][0] * m[1][1] - m[0][1] * m[1][0]; }

std::vector<int> entries(const MatrixInt22 m) { return {m[0][0], m[0][1], m[1][0], m[1][1]}; }

struct ModulusCase {
    const char *name;
    Complex shape;
    Complex modulus;
    std::vector<int> basis;  // the rows of the shortest basis
};

const double sqrt3_half = 0.8660254037844386;

const ModulusCase modulus_cases[] = {
    {"i", {0, 1}, {0, 1}, {1, 0, 0, 1}},
    {"2 + i", {2, 1}, {0, 1}, {1, 0, -2, 1}},
    {"figure-eight", {0, 3.4641016151377544}, {0, 3.4641016151377544}, {1, 0, 0, 1}},
    {"hexagonal, real part -1/2", {-0.5, sqrt3_half}, {0.5, sqrt3_half}, {1, 0, 1, 1}},
    {"real part -1/2", {-0.5, 2}, {0.5, 2}, {1, 0, 1, 1}},
    {"unit circle, left of 0", {-0.28, 0.96}, {0.28, 0.96}, {0, 1, -1, 0}},
    {"1000 + i", {1000, 1}, {0, 1}, {1, 0, -1000, 1}},
    {"long meridian", {0, 0.25}, {0, 4}, {0, 1, -1, 0}},
    {"a million and i", {1e6, 1}, {0, 1}, {1, 0, -1000000, 1}},
};

}  // namespace

TEST(ShortestCuspBasis, KnownModuli)
{
    for (const ModulusCase &c : modulus_cases) {
        SCOPED_TRACE(c.name);
        MatrixInt22 basis;
        shortest_cusp_basis(c.shape, basis);
        EXPECT_EQ(entries(basis), c.basis);
        Complex modulus = cusp_modulus(c.shape);
        EXPECT_NEAR(modulus.real, c.modulus.real, known_value_tolerance);
        EXPECT_NEAR(modulus.imag, c.modulus.imag, known_value_tolerance);
    }
}

TEST(ShortestCuspBasis, NoLatticeGivesTheZeroMatrix)
{
    // A flat shape, and shapes whose reduction would take about 1e12 and
    // 1e9 one-row steps: none has a basis, and none takes long.
    const Complex shapes[] = {{3, 0}, {0, 1e-11}, {-5, -2e-11}, {1e12, 1}, {1e-9, 1e-10}, {-1e12, 3}};
    for (Complex shape : shapes) {
        SCOPED_TRACE(shape.real);
        auto start = std::chrono::steady_clock::now();
        MatrixInt22 basis;
        shortest_cusp_basis(shape, basis);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
        EXPECT_EQ(entries(basis), std::vector<int>({0, 0, 0, 0}));
        Complex modulus = cusp_modulus(shape);
        EXPECT_EQ(modulus.real, Infinity.real);
        EXPECT_EQ(modulus.imag, Infinity.imag);
    }
}

TEST(ShortestCuspBasis, FatalErrors)
{
    expect_fatal_errors({
        {"lower half-plane", [] { cusp_modulus(Complex{0.3, -1}); }, "cusp_modulus", "cusp_modulus"},
        {"a flat torus cusp has no shortest basis",
         [] {
             Triangulation *manifold = read_fixture("F1.tri");
             peripheral_curves(manifold);
             cusp_at(manifold, 0)->cusp_shape[complete] = {2, 0};
             install_shortest_bases(manifold);
         },
         "install_shortest_bases", "shortest_cusp_basis"},
    });
}

TEST(ShortestCuspBasis, TransformedShapes)
{
    const Complex s = {0.3, 1.7};
    const MatrixInt22 identity = {{1, 0}, {0, 1}};
    const MatrixInt22 quarter_turn = {{0, 1}, {-1, 0}};
    const MatrixInt22 general = {{2, 1}, {1, 1}};
    Complex same = transformed_cusp_shape(s, identity);
    EXPECT_EQ(same.real, s.real);
    EXPECT_EQ(same.imag, s.imag);
    std::complex<double> expected = -1.0 / as_std(s);
    EXPECT_NEAR(transformed_cusp_shape(s, quarter_turn).real, expected.real(), rounding_tolerance);
    EXPECT_NEAR(transformed_cusp_shape(s, quarter_turn).imag, expected.imag(), rounding_tolerance);
    expected = (1.0 + as_std(s)) / (2.0 + as_std(s));
    EXPECT_NEAR(transformed_cusp_shape(s, general).real, expected.real(), rounding_tolerance);
    EXPECT_NEAR(transformed_cusp_shape(s, general).imag, expected.imag(), rounding_tolerance);
    Complex infinite = transformed_cusp_shape(Zero, quarter_turn);
    EXPECT_EQ(infinite.real, Infinity.real);
    EXPECT_EQ(infinite.imag, Infinity.imag);
}

TEST(ShortestCuspBasis, ModulusDoesNotDependOnTheBasis)
{
    // Shapes 1e-6 or more inside the half-strip are their own moduli; in any
    // basis A of SL2(Z) with entries up to 50 the same lattice reduces back to
    // them, by a basis B with B A = +-I.
    std::mt19937 generator(20240611);
    std::uniform_real_distribution<double> real_part(-0.5 + 1e-6, 0.5 - 1e-6);
    std::uniform_real_distribution<double> height(0.0, 3.0);
    std::uniform_int_distribution<int> entry(-50, 50);
    int tried = 0;
    while (tried < 400) {
        Complex s = {real_part(generator), 0.0};
        s.imag = std::sqrt(1.0 + 1e-6 - s.real * s.real) + height(generator);
        if (std::abs(as_std(s)) < 1.0 + 1e-6)
            continue;
        int a = entry(generator), b = entry(generator);
        if (std::gcd(a, b) != 1)
            continue;
        int x, y;
        euclidean_algorithm(a, b, &x, &y);  // a x + b y = 1
        int c = -y, d = x;
        // Shift the longitude row towards the meridian row to keep it small.
        while (std::abs(c) > 50 || std::abs(d) > 50) {
            int k = (std::abs(a) >= std::abs(b)) ? c / a : d / b;
            if (k == 0)
                break;
            c -= k * a;
            d -= k * b;
        }
        if (std::abs(c) > 50 || std::abs(d) > 50)
            continue;
        tried++;
        const MatrixInt22 A = {{a, b}, {c, d}};
        ASSERT_EQ(determinant(A), 1);
        Complex transformed = transformed_cusp_shape(s, A);

        Complex modulus = cusp_modulus(s);
        EXPECT_NEAR(modulus.real, s.real, known_value_tolerance);
        EXPECT_NEAR(modulus.imag, s.imag, known_value_tolerance);
        // The transform is itself rounded, and taking it back to s
        // multiplies that rounding by |a + b s|^2: within 1e-12 beyond it.
        double stretch = std::norm(double(a) + double(b) * as_std(s));
        double tolerance = 1e-12 + 4 * 2.220446049250313e-16 * stretch * std::abs(as_std(transformed));
        Complex again = cusp_modulus(transformed);
        EXPECT_NEAR(again.real, s.real, tolerance) << a << " " << b << " " << c << " " << d;
        EXPECT_NEAR(again.imag, s.imag, tolerance) << a << " " << b << " " << c << " " << d;

        MatrixInt22 B;
        shortest_cusp_basis(transformed, B);
        EXPECT_EQ(determinant(B), 1);
        Complex reproduced = transformed_cusp_shape(transformed, B);
        EXPECT_NEAR(reproduced.real, s.real, tolerance);
        EXPECT_NEAR(reproduced.imag, s.imag, tolerance);
        int BA[2][2];
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++)
                BA[i][j] = B[i][0] * A[0][j] + B[i][1] * A[1][j];
        EXPECT_TRUE(std::abs(BA[0][0]) == 1 && BA[0][0] == BA[1][1] && BA[0][1] == 0 && BA[1][0] == 0)
            << BA[0][0] << " " << BA[0][1] << " " << BA[1][0] << " " << BA[1][1];
    }
}

namespace {
Triangulation *figure_eight_with_curves(Complex shape)
{
    Triangulation *manifold = read_fixture("F1.tri");
    peripheral_curves(manifold);
    cusp_at(manifold, 0)->cusp_shape[complete] = shape;
    return manifold;
}
}  // namespace

TEST(InstallShortestBases, TorusCusp)
{
    // The figure-eight's lattice (shape 2 sqrt 3 i) given with the longitude
    // L + M: the installed basis takes the longitude back to L' - M'.
    const double height = 3.4641016151377544;
    Triangulation *manifold = figure_eight_with_curves({1, height});
    TriangulationBaseline baseline = take_baseline(manifold);
    std::vector<int> before = curve_counts(manifold);
    install_shortest_bases(manifold);
    Cusp *cusp = cusp_at(manifold, 0);
    EXPECT_NEAR(cusp->cusp_shape[complete].real, 0.0, known_value_tolerance);
    EXPECT_NEAR(cusp->cusp_shape[complete].imag, height, known_value_tolerance);
    std::vector<int> after = curve_counts(manifold);
    for (size_t k = 0; k < after.size(); k++) {
        int c = static_cast<int>(k / 32 % 2);
        EXPECT_EQ(after[k], c == M ? before[k] : before[k] - before[k - 32]) << k;
    }
    EXPECT_EQ(invariant_faults(manifold, baseline), "");
    intersection_numbers_of_curves(manifold);
    EXPECT_EQ(cusp->intersection_number[L][M], 1);
    free_triangulation(manifold);
}

TEST(InstallShortestBases, KleinBottleCuspsKeepTheirBasis)
{
    Triangulation *manifold = new_gieseking();
    peripheral_curves(manifold);
    Cusp *cusp = cusp_at(manifold, 0);
    ASSERT_EQ(cusp->topology, Klein_bottle_cusp);
    cusp->cusp_shape[complete] = {0.3, 1.7};
    cusp->holonomy[ultimate][M] = {1, 2};
    std::vector<int> before = curve_counts(manifold);
    install_shortest_bases(manifold);
    EXPECT_EQ(curve_counts(manifold), before);
    EXPECT_EQ(cusp->cusp_shape[complete].real, 0.3);
    EXPECT_EQ(cusp->cusp_shape[complete].imag, 1.7);
    EXPECT_EQ(cusp->holonomy[ultimate][M].real, 1.0);
    free_triangulation(manifold);
}

TEST(InstallShortestBases, FiniteVertexHasNoEntry)
{
    // A 1-4 move adds a finite vertex, listed first and counted in
    // num_cusps; it has no entry of its own, and the real cusp's entry is
    // the only one that changes anything.
    Triangulation *manifold = read_fixture("F1.tri");
    one_to_four(tet_at(manifold, 0), &manifold->num_tetrahedra, -1);
    count_cusps(manifold);
    ASSERT_EQ(manifold->num_cusps, 2);
    ASSERT_TRUE(cusp_at(manifold, 0)->is_finite);
    peripheral_curves(manifold);
    Cusp *cusp = cusp_at(manifold, 1);
    ASSERT_EQ(cusp->topology, torus_cusp);
    cusp->cusp_shape[complete] = {-2, 1};
    TriangulationBaseline baseline = take_baseline(manifold);
    std::vector<int> before = curve_counts(manifold);
    install_shortest_bases(manifold);
    EXPECT_NEAR(cusp->cusp_shape[complete].real, 0.0, known_value_tolerance);
    EXPECT_NEAR(cusp->cusp_shape[complete].imag, 1.0, known_value_tolerance);
    std::vector<int> after = curve_counts(manifold);
    for (size_t k = 0; k < after.size(); k++) {
        int c = static_cast<int>(k / 32 % 2);
        EXPECT_EQ(after[k], c == M ? before[k] : before[k] + 2 * before[k - 32]) << k;
    }
    EXPECT_EQ(invariant_faults(manifold, baseline), "");
    free_triangulation(manifold);
}
