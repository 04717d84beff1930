// The 4x4 matrix helpers: determinant and inverse against hand-worked values,
// the Lorentz-group operations against their defining properties, and the
// aliasing the operations promise.

#include <gtest/gtest.h>

#include <cmath>

#include "kernel.h"
#include "o31_matrices.h"
#include "tolerances.h"

namespace {

void set_matrix(GL4RMatrix m, const double (&values)[4][4])
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            m[i][j] = values[i][j];
}

// A boost of rapidity t in coordinates 0 and 1.
void boost(double t, O31Matrix m)
{
    set_matrix(m, {{std::cosh(t), std::sinh(t), 0, 0}, {std::sinh(t), std::cosh(t), 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
}

// A rotation by angle a in coordinates 2 and 3.
void rotation(double a, O31Matrix m)
{
    set_matrix(m, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, std::cos(a), -std::sin(a)}, {0, 0, std::sin(a), std::cos(a)}});
}

// A boost in coordinates 0 and 2 composed with rotations: a Lorentz matrix
// with no zero entries worth speaking of.
void general_lorentz(O31Matrix m)
{
    O31Matrix b1, r, b2;
    boost(0.7, b1);
    rotation(0.4, r);
    set_matrix(b2, {{std::cosh(-1.1), 0, std::sinh(-1.1), 0}, {0, 1, 0, 0}, {std::sinh(-1.1), 0, std::cosh(-1.1), 0}, {0, 0, 0, 1}});
    o31_product(b1, r, m);
    o31_product(m, b2, m);
    O31Matrix r2;
    set_matrix(r2, {{1, 0, 0, 0}, {0, std::cos(2.0), std::sin(2.0), 0}, {0, -std::sin(2.0), std::cos(2.0), 0}, {0, 0, 0, 1}});
    o31_product(r2, m, m);
}

}  // namespace

struct DeterminantCase {
    const char *name;
    double m[4][4];
    double expected;
    double tolerance;  // 0: exact
};

const DeterminantCase determinant_cases[] = {
    {"identity", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 1.0, 0},
    {"zero column", {{1, 2, 0, 4}, {5, 6, 0, 8}, {9, 1, 0, 3}, {4, 5, 0, 7}}, 0.0, 0},
    {"rows 0 and 1 exchanged", {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, -1.0, 0},
    {"four-cycle", {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, -1.0, 0},
    {"diagonal", {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 5}}, 120.0, 0},
    {"tridiagonal 2,-1", {{2, -1, 0, 0}, {-1, 2, -1, 0}, {0, -1, 2, -1}, {0, 0, -1, 2}}, 5.0, 1e-14},
    {"two equal rows", {{1, 2, 3, 4}, {2, 0, 1, 1}, {1, 2, 3, 4}, {0, 1, 1, 5}}, 0.0, 1e-14},
    {"Vandermonde 1,2,3,4", {{1, 1, 1, 1}, {1, 2, 4, 8}, {1, 3, 9, 27}, {1, 4, 16, 64}}, 12.0, 1e-13},
};

TEST(O31Matrices, DeterminantTable)
{
    for (const DeterminantCase &c : determinant_cases) {
        GL4RMatrix m;
        set_matrix(m, c.m);
        double det = gl4R_determinant(m);
        if (c.tolerance == 0) {
            EXPECT_EQ(det, c.expected) << c.name;
            EXPECT_EQ(std::signbit(det), std::signbit(c.expected)) << c.name;
        } else {
            EXPECT_NEAR(det, c.expected, c.tolerance) << c.name;
        }
        // The input is not touched.
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                EXPECT_EQ(m[i][j], c.m[i][j]) << c.name;
    }
}

TEST(O31Matrices, DeterminantOfLorentzMatrixIsOne)
{
    O31Matrix m;
    general_lorentz(m);
    EXPECT_NEAR(gl4R_determinant(m), 1.0, accumulated_rounding_tolerance);
}

// A column of NaNs takes no pivot; the elimination must still run on a
// defined row and give NaN.
TEST(O31Matrices, DeterminantWithNaNColumnIsNaN)
{
    GL4RMatrix m;
    set_matrix(m, {{NAN, 1, 0, 0}, {NAN, 0, 1, 0}, {NAN, 0, 0, 1}, {NAN, 2, 3, 4}});
    EXPECT_TRUE(std::isnan(gl4R_determinant(m)));
    set_matrix(m, {{1, NAN, 0, 0}, {0, NAN, 1, 0}, {0, NAN, 0, 1}, {0, NAN, 3, 4}});
    EXPECT_TRUE(std::isnan(gl4R_determinant(m)));
}

TEST(O31Matrices, InvertKnownInverses)
{
    GL4RMatrix m, inverse;
    set_matrix(m, {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 2}});
    ASSERT_EQ(gl4R_invert(m, inverse), result_ok);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_EQ(inverse[i][j], i == j ? 0.5 : 0.0);

    // The inverse of tridiag(-1, 2, -1) is min(i,j) (5 - max(i,j)) / 5, 1-based.
    set_matrix(m, {{2, -1, 0, 0}, {-1, 2, -1, 0}, {0, -1, 2, -1}, {0, 0, -1, 2}});
    ASSERT_EQ(gl4R_invert(m, inverse), result_ok);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            int lo = (i < j ? i : j) + 1, hi = (i > j ? i : j) + 1;
            EXPECT_NEAR(inverse[i][j], lo * (5 - hi) / 5.0, rounding_tolerance) << i << j;
        }

    // Pivoting: the leading entry is zero.
    set_matrix(m, {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 4}, {0, 0, 0.5, 0}});
    ASSERT_EQ(gl4R_invert(m, m), result_ok);  // in place
    const double expected[4][4] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 2}, {0, 0, 0.25, 0}};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_EQ(m[i][j], expected[i][j]) << i << j;
}

TEST(O31Matrices, InvertOfLorentzMatrixMatchesItsO31Inverse)
{
    O31Matrix m, general_inverse, lorentz_inverse;
    general_lorentz(m);
    ASSERT_EQ(gl4R_invert(m, general_inverse), result_ok);
    o31_invert(m, lorentz_inverse);
    EXPECT_EQ(o31_equal(general_inverse, lorentz_inverse, 1e-13), TRUE);
}

// The singularity test is absolute: a pivot below 1e-4 is refused even when
// the matrix is nonsingular, and 1e-4 itself passes.
TEST(O31Matrices, InvertPivotThresholdIsAbsolute)
{
    GL4RMatrix m, inverse;
    set_matrix(m, {{1e-3, 0, 0, 0}, {0, 1e-3, 0, 0}, {0, 0, 1e-3, 0}, {0, 0, 0, 1e-3}});
    ASSERT_EQ(gl4R_invert(m, inverse), result_ok);
    EXPECT_NEAR(inverse[2][2], 1000.0, known_value_tolerance);
    set_matrix(m, {{1, 0, 0, 0}, {0, 1e-4, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    ASSERT_EQ(gl4R_invert(m, inverse), result_ok);
    EXPECT_NEAR(inverse[1][1], 1e4, conditioned_solve_tolerance);
    set_matrix(m, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 9.9e-5}});
    EXPECT_EQ(gl4R_invert(m, inverse), result_bad_input);
}

// Singular by the absolute test, and a NaN pivot: refused, output untouched.
TEST(O31Matrices, InvertRefusesSmallAndNaNPivots)
{
    const double cases[][4][4] = {
        {{1e-5, 0, 0, 0}, {0, 1e-5, 0, 0}, {0, 0, 1e-5, 0}, {0, 0, 0, 1e-5}},
        {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 0}, {0, 0, 1, 0}},
        {{NAN, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},
        {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, NAN}},
    };
    for (const auto &c : cases) {
        GL4RMatrix m, inverse;
        set_matrix(m, c);
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                inverse[i][j] = 7.0;
        EXPECT_EQ(gl4R_invert(m, inverse), result_bad_input);
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                EXPECT_EQ(inverse[i][j], 7.0);
    }
}

TEST(O31Matrices, O31InvertOfBoostIsOppositeBoost)
{
    O31Matrix m, inverse, expected;
    boost(0.9, m);
    o31_invert(m, inverse);
    boost(-0.9, expected);
    EXPECT_EQ(o31_equal(inverse, expected, 1e-15), TRUE);

    // In place, on a matrix with all entries in play: m * m^-1 = I.
    O31Matrix g, g_inverse, product;
    general_lorentz(g);
    o31_copy(g_inverse, g);
    o31_invert(g_inverse, g_inverse);
    o31_product(g, g_inverse, product);
    EXPECT_EQ(o31_equal(product, O31_identity, 1e-13), TRUE);
}

TEST(O31Matrices, DeviationMeasuresDistanceFromO31)
{
    O31Matrix m;
    general_lorentz(m);
    EXPECT_LT(o31_deviation(m), 1e-13);
    EXPECT_EQ(o31_deviation(O31_identity), 0.0);
    // diag(2, 1, 1, 1): m times its would-be inverse has 4 in the corner.
    set_matrix(m, {{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    EXPECT_EQ(o31_deviation(m), 3.0);
}

TEST(O31Matrices, ProductAliasingAndOrder)
{
    O31Matrix a, b, expected;
    set_matrix(a, {{1, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 3}, {0, 0, 0, 1}});
    set_matrix(b, {{1, 0, 0, 0}, {4, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}});
    set_matrix(expected, {{9, 2, 0, 0}, {4, 1, 0, 0}, {0, 0, 16, 3}, {0, 0, 5, 1}});
    O31Matrix a_copy;
    o31_copy(a_copy, a);
    o31_product(a, b, a);
    EXPECT_EQ(o31_equal(a, expected, 0.0), TRUE);
    set_matrix(expected, {{1, 2, 0, 0}, {4, 9, 0, 0}, {0, 0, 1, 3}, {0, 0, 5, 16}});
    o31_product(b, a_copy, a_copy);
    EXPECT_EQ(o31_equal(a_copy, expected, 0.0), TRUE);
}

TEST(O31Matrices, EqualUsesStrictBound)
{
    O31Matrix a, b;
    general_lorentz(a);
    o31_copy(b, a);
    EXPECT_EQ(o31_equal(a, b, 0.0), TRUE);
    b[3][2] = std::nextafter(b[3][2], 10.0);
    EXPECT_EQ(o31_equal(a, b, 0.0), FALSE);
    o31_copy(b, O31_identity);
    b[1][2] = 0.25;
    EXPECT_EQ(o31_equal(O31_identity, b, 0.25), TRUE);
    EXPECT_EQ(o31_equal(O31_identity, b, 0.125), FALSE);
}

TEST(O31Matrices, TraceAndConjugate)
{
    O31Matrix m, t, result;
    rotation(0.3, m);
    EXPECT_NEAR(o31_trace(m), 2.0 + 2.0 * std::cos(0.3), rounding_tolerance);
    general_lorentz(t);
    o31_conjugate(m, t, result);
    // Conjugation keeps the trace and is undone by conjugating with t^-1.
    EXPECT_NEAR(o31_trace(result), o31_trace(m), accumulated_rounding_tolerance);
    O31Matrix t_inverse, back;
    o31_invert(t, t_inverse);
    o31_conjugate(result, t_inverse, back);
    EXPECT_EQ(o31_equal(back, m, 1e-13), TRUE);
    // A boost commutes with a rotation in the other two coordinates.
    boost(0.5, t);
    o31_conjugate(m, t, result);
    EXPECT_EQ(o31_equal(result, m, 1e-15), TRUE);
}

TEST(O31Matrices, GramSchmidtRestoresLorentzMatrix)
{
    O31Matrix m, original;
    general_lorentz(original);
    o31_copy(m, original);
    o31_GramSchmidt(m);
    EXPECT_EQ(o31_equal(m, original, 1e-13), TRUE);

    // Perturbed and rescaled columns: the result is in O(3,1), and column 0
    // keeps its direction.
    o31_copy(m, original);
    for (int r = 0; r < 4; r++) {
        m[r][0] *= 3.0;
        m[r][1] += 0.01 * r;
        m[r][2] *= 0.5;
        m[r][3] += 0.02;
    }
    O31Vector column0 = {m[0][0], m[1][0], m[2][0], m[3][0]};
    o31_GramSchmidt(m);
    EXPECT_LT(o31_deviation(m), 1e-13);
    for (int r = 0; r < 4; r++)
        EXPECT_NEAR(m[r][0], column0[r] / 3.0, accumulated_rounding_tolerance);
}

TEST(O31Matrices, VectorOperations)
{
    O31Vector u = {2, 1, 2, 3}, v = {1, 1, 1, 1}, w;
    EXPECT_EQ(o31_inner_product(u, v), 4.0);
    O31Vector time = {1, 0, 0, 0};
    EXPECT_EQ(o31_inner_product(time, time), -1.0);

    O31Matrix b;
    boost(0.6, b);
    O31Vector x;
    o31_copy_vector(x, time);
    o31_matrix_times_vector(b, x, x);  // in place
    EXPECT_NEAR(x[0], std::cosh(0.6), rounding_tolerance);
    EXPECT_NEAR(x[1], std::sinh(0.6), rounding_tolerance);
    EXPECT_EQ(x[2], 0.0);
    EXPECT_NEAR(o31_inner_product(x, x), -1.0, rounding_tolerance);

    o31_vector_sum(u, v, w);
    EXPECT_EQ(w[0], 3.0);
    EXPECT_EQ(w[3], 4.0);
    o31_vector_diff(u, v, w);
    EXPECT_EQ(w[0], 1.0);
    EXPECT_EQ(w[3], 2.0);
    o31_constant_times_vector(-0.5, u, w);
    EXPECT_EQ(w[0], -1.0);
    EXPECT_EQ(w[3], -1.5);
}
