// Shape and Gram bookkeeping of the moves: angle normalisation, sums of
// logarithms, the signed cofactor, the three edge parameters, and the Gram
// data rebuilt for one tetrahedron.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_support.h"
#include "kernel.h"
#include "o31_matrices.h"
#include "tet_shapes.h"
#include "triangulations.h"
#include "tolerances.h"

namespace {

constexpr double PI = 3.141592653589793;
constexpr double THREE_PI_OVER_2 = 4.71238898038469;
constexpr double MINUS_PI_OVER_2 = -1.5707963267948966;
constexpr double TWO_PI = 6.283185307179586;

struct AngleCase {
    const char *name;
    double in;
    double out;
};

// The expected values repeat the steps of 2pi one at a time so that the comparison can be exact; 7
// * PI - 3 * TWO_PI might round differently. Both ends of the range from -pi/2 to 3pi/2 belong to
// it and stay as they are.
const AngleCase angle_cases[] = {
    {"just above 3pi/2", THREE_PI_OVER_2 + 0.1, (THREE_PI_OVER_2 + 0.1) - TWO_PI},
    {"exactly 3pi/2", THREE_PI_OVER_2, THREE_PI_OVER_2},
    {"exactly -pi/2", MINUS_PI_OVER_2, MINUS_PI_OVER_2},
    {"7 pi, three subtractions", 7 * PI, ((7 * PI - TWO_PI) - TWO_PI) - TWO_PI},
    {"-pi", -PI, -PI + TWO_PI},
    {"zero", 0.0, 0.0},
};

TEST(NormalizeAngle, Table)
{
    for (const AngleCase &c : angle_cases) {
        double a = c.in;
        normalize_angle(&a);
        EXPECT_EQ(a, c.out) << c.name;
    }
    double seven_pi = 7 * PI;
    normalize_angle(&seven_pi);
    // The table only repeats the rounding of the three subtractions; this ties the result to pi
    // itself, since 7 pi - 6 pi = pi.
    EXPECT_NEAR(seven_pi, PI, library_functions_tolerance);
}

// Non-finite angles come back unchanged, and huge ones end in range instead
// of looping (2pi is below the spacing of doubles near 1e300).
TEST(NormalizeAngle, NonFiniteAndHugeAnglesTerminate)
{
    const double inf = std::numeric_limits<double>::infinity();
    double nan = std::numeric_limits<double>::quiet_NaN();
    normalize_angle(&nan);
    // A NaN is unequal even to itself, so EXPECT_EQ cannot make this check.
    EXPECT_TRUE(std::isnan(nan));
    for (double value : {inf, -inf}) {
        double a = value;
        normalize_angle(&a);
        EXPECT_EQ(a, value);
    }
    // Near 1e20 doubles lie 16384 apart, so subtracting 2pi changes nothing there. At -3e12 single
    // steps would work, but about 4.8e11 of them would be needed. Only the range is checked, not
    // which angle in it comes back.
    for (double value : {1e300, -1e300, 1e20, -3e12}) {
        double a = value;
        normalize_angle(&a);
        EXPECT_GE(a, MINUS_PI_OVER_2) << value;
        EXPECT_LE(a, THREE_PI_OVER_2) << value;
    }
}

TEST(LogsSumToZero, OrientationNegatesTheSecondRealPart)
{
    // The imaginary parts 1.0 and -1.0 cancel in all three calls, so the real parts decide: 0.5 +
    // 0.5 = 1 on like sheets, 0.5 - 0.5 = 0 on unlike ones.
    EXPECT_EQ(logs_sum_to_zero({0.5, 1.0}, right_handed, {0.5, -1.0}, right_handed), FALSE);
    EXPECT_EQ(logs_sum_to_zero({0.5, 1.0}, right_handed, {0.5, -1.0}, left_handed), TRUE);
    EXPECT_EQ(logs_sum_to_zero({0.5, 1.0}, left_handed, {0.5, -1.0}, right_handed), TRUE);
    // An imaginary sum of 2pi normalises to 0.
    EXPECT_EQ(logs_sum_to_zero({0.0, PI}, right_handed, {0.0, PI}, right_handed), TRUE);
    // The bound is strict.
    EXPECT_EQ(logs_sum_to_zero({0.99e-4, 0.0}, right_handed, {0.0, 0.0}, right_handed), TRUE);
    EXPECT_EQ(logs_sum_to_zero({1e-4, 0.0}, right_handed, {0.0, 0.0}, right_handed), FALSE);
}

TEST(AddComplexWithLog, SignsByOrientationAndRectangularFormRecomputed)
{
    // The rectangular parts are left at 0, a value no exponential takes, so the right sum.rect can
    // only come from the summed logarithm.
    ComplexWithLog a{{0, 0}, {0.1, 0.5}};
    ComplexWithLog b{{0, 0}, {0.2, 0.25}};
    ComplexWithLog sum;
    // Relative to the sum's left-handed sheet, a changes the sign of its real part and b does not:
    // -0.1 + 0.2 = 0.1. The arguments add without signs: 0.5 + 0.25 = 0.75.
    add_complex_with_log(&a, right_handed, &b, left_handed, &sum, left_handed);
    EXPECT_DOUBLE_EQ(sum.log.real, 0.1);
    EXPECT_DOUBLE_EQ(sum.log.imag, 0.75);
    EXPECT_NEAR(sum.rect.real, std::exp(0.1) * std::cos(0.75), rounding_tolerance);
    EXPECT_NEAR(sum.rect.imag, std::exp(0.1) * std::sin(0.75), rounding_tolerance);
    // An argument beyond 3pi/2 is brought back by 2pi.
    ComplexWithLog c{{0, 0}, {0.0, 4.0}};
    add_complex_with_log(&c, right_handed, &c, right_handed, &sum, right_handed);
    // 4 + 4 = 8 lies above 3pi/2, about 4.712, and one step of 2pi brings it to about 1.717.
    EXPECT_DOUBLE_EQ(sum.log.imag, 8.0 - TWO_PI);
}

TEST(Minor1, SmallCases)
{
    // Where i + j is odd, the sign factor may turn a zero minor into -0.0, which EXPECT_EQ accepts
    // as equal to 0.0.
    double identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_EQ(minor1(identity, i, j), i == j ? 1.0 : 0.0) << i << j;
    double swapped[4][4] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // Without row 0 and column 1 the 3x3 identity remains, with determinant 1; the sign (-1)^(0 +
    // 1) makes the cofactor -1.
    EXPECT_EQ(minor1(swapped, 0, 1), -1.0);
}

// The cofactors expand the determinant along any row, and a row against
// another row's cofactors gives 0.
TEST(Minor1, CofactorExpansion)
{
    // The matrix is not symmetric, so cofactors with row and column exchanged would not satisfy
    // the sums below.
    double m[4][4] = {{2, -1, 0.5, 3}, {1, 4, -2, 0.25}, {-3, 0.5, 1, 2}, {0.75, -2, 3, -1}};
    double det = gl4R_determinant(m);
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 4; k++) {
            double sum = 0;
            for (int j = 0; j < 4; j++)
                sum += m[i][j] * minor1(m, k, j);
            EXPECT_NEAR(sum, i == k ? det : 0.0, known_value_tolerance) << i << k;
        }
}

TEST(ComputeCwl, FromTheFirstParameter)
{
    ComplexWithLog cwl[3];
    // From z = 2 the others follow in cyclic order: 1/(1 - 2) = -1 and 1 - 1/2 = 0.5. Only the
    // rectangular form is given, so the logarithms must be computed too.
    cwl[0].rect = {2.0, 0.0};
    compute_cwl(cwl, 0);
    EXPECT_DOUBLE_EQ(cwl[1].rect.real, -1.0);
    EXPECT_DOUBLE_EQ(cwl[1].rect.imag, 0.0);
    EXPECT_NEAR(cwl[1].log.real, 0.0, rounding_tolerance);
    // The argument of -1 must come out as pi; -pi describes the same number but lies below the
    // normalised range.
    EXPECT_NEAR(cwl[1].log.imag, PI, rounding_tolerance);
    EXPECT_DOUBLE_EQ(cwl[2].rect.real, 0.5);
    EXPECT_NEAR(cwl[2].log.real, -std::log(2.0), rounding_tolerance);
    EXPECT_NEAR(cwl[2].log.imag, 0.0, rounding_tolerance);
}

// A regular ideal shape is its own image under z -> 1/(1 - z).
TEST(ComputeRemainingAngles, RegularIdealShape)
{
    Tetrahedron tet;
    initialize_tetrahedron(&tet);
    TetShape shapes[2];
    tet.shape[complete] = &shapes[0];
    tet.shape[filled] = &shapes[1];
    // This is exp(i pi/3). Here 1 - z is the conjugate of z, and |z| = 1, so 1/(1 - z) is z again.
    const Complex z = {0.5, 0.8660254037844386};
    // Parameter 1 is set in both structures and both iterates, because the loop below expects the
    // other two parameters filled in for all four combinations.
    for (TetShape &s : shapes)
        for (int j = 0; j < 2; j++)
            s.cwl[j][1].rect = z;
    compute_remaining_angles(&tet, 1);  // edge 1 carries parameter 1
    for (TetShape &s : shapes)
        for (int j = 0; j < 2; j++)
            for (int p : {2, 0}) {
                EXPECT_NEAR(s.cwl[j][p].rect.real, 0.5, rounding_tolerance);
                EXPECT_NEAR(s.cwl[j][p].rect.imag, 0.8660254037844386, rounding_tolerance);
                EXPECT_NEAR(s.cwl[j][p].log.imag, PI / 3, rounding_tolerance);
            }
    // The shapes belong to this stack frame, not to the tetrahedron, so its pointers to them are
    // cleared before the scope ends.
    tet.shape[complete] = tet.shape[filled] = nullptr;
}

TEST(AnglesSumToZero, EitherStatusLatestIterateOnly)
{
    Tetrahedron tet0, tet1;
    initialize_tetrahedron(&tet0);
    initialize_tetrahedron(&tet1);
    TetShape shapes[4] = {};
    tet0.shape[complete] = &shapes[0];
    tet0.shape[filled] = &shapes[1];
    tet1.shape[complete] = &shapes[2];
    tet1.shape[filled] = &shapes[3];
    for (int e = 0; e < 6; e++)
        tet0.edge_orientation[e] = tet1.edge_orientation[e] = right_handed;
    // All three parameters receive the same logarithm, so the outcome does not depend on which one
    // edge 0 or edge 5 uses.
    auto set = [](TetShape *s, int iterate, Complex log) {
        for (int p = 0; p < 3; p++)
            s->cwl[iterate][p].log = log;
    };
    for (TetShape &s : shapes) {
        set(&s, ultimate, {0.3, 1.0});
        set(&s, penultimate, {0.3, 1.0});
    }
    EXPECT_EQ(angles_sum_to_zero(&tet0, 0, &tet1, 5), FALSE);
    set(&shapes[3], penultimate, {-0.3, -1.0});
    // The filled logarithms now cancel in the penultimate iterate only, which must not count.
    EXPECT_EQ(angles_sum_to_zero(&tet0, 0, &tet1, 5), FALSE);
    set(&shapes[3], ultimate, {-0.3, -1.0});
    // The filled structure now cancels in its ultimate iterate, 0.3 - 0.3 and 1.0 - 1.0. The
    // complete one still sums to 0.6 and 2.0, so one structure is enough.
    EXPECT_EQ(angles_sum_to_zero(&tet0, 0, &tet1, 5), TRUE);
    // Unlike edge orientations negate the second real part, giving 0.3 + 0.3 = 0.6, while the
    // arguments still cancel.
    tet1.edge_orientation[5] = left_handed;
    EXPECT_EQ(angles_sum_to_zero(&tet0, 0, &tet1, 5), FALSE);
    for (Tetrahedron *t : {&tet0, &tet1})
        t->shape[complete] = t->shape[filled] = nullptr;
}

// A tetrahedron with its own cusps and edge classes, all cusps at one inner
// product and all edges at another.
struct GramTet {
    // The tetrahedron points at the cusps and edge classes beside it in this object, so a GramTet
    // must stay where it was built: a copy's tet would still point into the original.
    Tetrahedron tet;
    Cusp cusp[4];
    EdgeClass edge[6];
    GramTet(double cusp_product, double edge_product, double cone_order)
    {
        initialize_tetrahedron(&tet);
        for (int v = 0; v < 4; v++) {
            initialize_cusp(&cusp[v]);
            cusp[v].inner_product[0] = cusp_product;
            tet.cusp[v] = &cusp[v];
        }
        for (int e = 0; e < 6; e++) {
            initialize_edge_class(&edge[e]);
            edge[e].inner_product[0] = edge_product;
            edge[e].singular_order = cone_order;
            tet.edge_class[e] = &edge[e];
        }
    }
};

// Ideal vertices with edge products -1: the regular ideal tetrahedron, with
// Gram determinant -3, cofactors -2 and 1, and every dihedral angle pi/3.
TEST(UpdateTetAngles, RegularIdealTetrahedron)
{
    GramTet g(0.0, -1.0, 1.0);
    update_tet_angles(&g.tet);
    // The parameter is the square root of minus the determinant, here sqrt(3).
    EXPECT_NEAR(g.tet.orientation_parameter[0], std::sqrt(3.0), rounding_tolerance);
    EXPECT_EQ(g.tet.orientation_parameter[1], 100.0);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            EXPECT_EQ(g.tet.Gram_matrix[i][j], i == j ? 0.0 : -1.0);
            // inverse_Gram_matrix holds the cofactors, not divided by the determinant; the true
            // inverse would have 2/3 on the diagonal and -1/3 off it.
            EXPECT_NEAR(g.tet.inverse_Gram_matrix[i][j], i == j ? -2.0 : 1.0, rounding_tolerance);
        }
    for (int e = 0; e < 6; e++) {
        // The cosine is the off-diagonal cofactor over the root of the product of two diagonal
        // ones: 1 / sqrt((-2)(-2)) = 0.5, so the angle is pi/3.
        EXPECT_NEAR(g.tet.dihedral_angle[0][e], PI / 3, rounding_tolerance);
        EXPECT_EQ(g.tet.dihedral_angle[1][e], 1.0471975511965979);
    }
}

TEST(UpdateTetAngles, InfiniteConeOrderGivesZeroAnglesButStillSetsTheParameter)
{
    // A singular_order of 0 stands for the infinite cone order. The inner products are those of
    // the regular case, so the parameter is sqrt(3) again and only the angles differ.
    GramTet g(0.0, -1.0, 0.0);
    update_tet_angles(&g.tet);
    EXPECT_NEAR(g.tet.orientation_parameter[0], std::sqrt(3.0), rounding_tolerance);
    for (int e = 0; e < 6; e++)
        EXPECT_EQ(g.tet.dihedral_angle[0][e], 0.0);
}

TEST(UpdateTetAngles, FatalTexts)
{
    // Finite vertices at distance 0: determinant 1.
    ChildResult positive = run_in_child([] {
        // The Gram matrix is minus the identity, with determinant (-1)^4 = 1, where a negative one
        // is required. The fatal error ends the process, hence the child.
        GramTet g(-1.0, 0.0, 1.0);
        update_tet_angles(&g.tet);
    });
    EXPECT_EQ(positive.exit_status, 1);
    EXPECT_EQ(positive.out, "");
    EXPECT_EQ(positive.err,
              "A fatal error has occurred in the function update_tet_angles() in the file simplify_triangularion.\n");

    // Hyperideal vertices 2.5 with edges -1: cofactors 6.125 and 12.25, a
    // "cosine" of 2.
    ChildResult cosine = run_in_child([] {
        // The determinant 3.5^3 * (2.5 - 3) = -21.4375 is negative, so this input gets past the
        // check that stopped the first child and fails at the cosine.
        GramTet g(2.5, -1.0, 1.0);
        update_tet_angles(&g.tet);
    });
    EXPECT_EQ(cosine.exit_status, 1);
    // w is the off-diagonal cofactor, w1 and w2 the diagonal ones: 12.25 / sqrt(6.125 * 6.125) =
    // 2, beyond any cosine. These values go to standard output, the fatal text to standard error.
    EXPECT_EQ(cosine.out, "w =  12.250000 w1 =   6.125000 w2 =   6.125000\n");
    EXPECT_EQ(cosine.err,
              "A fatal error has occurred in the function update_tet_angles() in the file simpilify_triangulation.\n");
}

}  // namespace
