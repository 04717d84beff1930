// Current-curve bases: a filled cusp's basis whose meridian is the primitive
// filling curve, so that after installing it the filling coefficients are
// (gcd, 0); every other cusp keeps its basis.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "kernel.h"
#include "lists.h"
#include "current_curve_basis.h"
#include "peripheral_curves.h"
#include "shortest_cusp_basis.h"
#include "triangulations.h"
#include "cusp_fixtures.h"
#include "hand_built.h"
#include "test_support.h"
#include "validator.h"
#include "tolerances.h"

namespace {

// Flattens the matrix row by row, so that one comparison covers all four entries and a failure
// prints them.
std::vector<int> entries(const MatrixInt22 m) { return {m[0][0], m[0][1], m[1][0], m[1][1]}; }

// The curves are installed here because the install test counts them before and after the change
// of basis. The caller frees the triangulation.
Triangulation *figure_eight_with_curves()
{
    Triangulation *manifold = read_fixture("F1.tri");
    peripheral_curves(manifold);
    return manifold;
}

// One filling with a cusp shape set by hand, and the basis expected for it.
struct BasisCase {
    const char *name;
    Boolean is_complete;
    double m, l;
    Complex shape;
    std::vector<int> meridian_row;  // empty: the identity is expected
    bool sheared;                   // the shape's real part brought near 0
};

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// The expected row is (m, l) divided by its gcd: (4, 6) has gcd 2 and gives (2, 3). In the row
// without a shear the shape is real and the new meridian has length 3 + 2(-1.5) = 0 relative to
// the old one, so the transformed shape has no usable real part. The coefficients 1e10 and -3e9
// are whole numbers but lie outside a 32-bit int, so they must be turned away before any
// conversion.
const BasisCase basis_cases[] = {
    {"(3, 2)", FALSE, 3, 2, {0.3, 1.7}, {3, 2}, true},
    {"(4, 6): the gcd divided out", FALSE, 4, 6, {0.3, 1.7}, {2, 3}, true},
    {"(-1, 5)", FALSE, -1, 5, {-2.6, 0.4}, {-1, 5}, true},
    {"(1, 0)", FALSE, 1, 0, {7.7, 1.0}, {1, 0}, true},
    {"2.5 is not an integer", FALSE, 2.5, 1, {0.3, 1.7}, {}, false},
    {"complete", TRUE, 3, 2, {0.3, 1.7}, {}, false},
    {"transform of modulus 1e5 or more: no shear", FALSE, 3, 2, {-1.5, 0.0}, {3, 2}, false},
    {"not a number", FALSE, nan, 2, {0.3, 1.7}, {}, false},
    {"infinite", FALSE, 3, -inf, {0.3, 1.7}, {}, false},
    {"beyond int", FALSE, 1e10, 1, {0.3, 1.7}, {}, false},
    {"beyond int, negative", FALSE, 1, -3e9, {0.3, 1.7}, {}, false},
};

}  // namespace

TEST(CurrentCurveBasis, Cases)
{
    for (const BasisCase &c : basis_cases) {
        SCOPED_TRACE(c.name);
        Triangulation *manifold = figure_eight_with_curves();
        Cusp *cusp = cusp_at(manifold, 0);
        cusp->is_complete = c.is_complete;
        cusp->m = c.m;
        cusp->l = c.l;
        // The shape is written straight into the cusp, so no hyperbolic structure has to be solved
        // first.
        cusp->cusp_shape[complete] = c.shape;
        MatrixInt22 basis;
        current_curve_basis(manifold, 0, basis);
        if (c.meridian_row.empty()) {
            EXPECT_EQ(entries(basis), std::vector<int>({1, 0, 0, 1}));
        } else {
            EXPECT_EQ(basis[0][0], c.meridian_row[0]);
            EXPECT_EQ(basis[0][1], c.meridian_row[1]);
            // Determinant 1 means the new pair still generates the same lattice, with its
            // orientation kept.
            EXPECT_EQ(basis[0][0] * basis[1][1] - basis[0][1] * basis[1][0], 1);
            Complex shape = transformed_cusp_shape(c.shape, basis);
            if (c.sheared) {
                // The strip has width 1 and is closed below and open above, so exactly one shear
                // by a whole number of meridians lands in it.
                EXPECT_GE(shape.real, -0.49999);
                EXPECT_LT(shape.real, 0.50001);
            } else {
                // The longitude row is the Euclidean algorithm's, unsheared.
                int a, b;
                // The 3 and 2 are written out because the table's one unsheared row with a
                // meridian is (3, 2); another such row with other coefficients would need them
                // taken from the case. With 3a + 2b = 1, the row (-b, a) gives determinant 3a -
                // 2(-b) = 1.
                euclidean_algorithm(3, 2, &a, &b);
                EXPECT_EQ(basis[1][0], -b);
                EXPECT_EQ(basis[1][1], a);
            }
        }
        free_triangulation(manifold);
    }
}

TEST(CurrentCurveBasis, ShearEndsInTheHalfOpenStrip)
{
    // Real parts near the shear's breakpoints (not on them, where rounding
    // decides), and far from 0.
    const double real_parts[] = {-3.49998, -3.5, 0.49999, 0.5000099, 0.50002, 0.5,
                                 -0.49998, -0.5, -0.50001, 12.25, -40.75};
    for (double x : real_parts) {
        Triangulation *manifold = figure_eight_with_curves();
        Cusp *cusp = cusp_at(manifold, 0);
        cusp->is_complete = FALSE;
        // With (1, 0) the meridian stays as it is, so the basis can only shear the longitude and
        // the shape moves along the real axis.
        cusp->m = 1;
        cusp->l = 0;
        cusp->cusp_shape[complete] = {x, 2.0};
        MatrixInt22 basis;
        current_curve_basis(manifold, 0, basis);
        Complex shape = transformed_cusp_shape(cusp->cusp_shape[complete], basis);
        EXPECT_GE(shape.real, -0.49999) << x;
        EXPECT_LT(shape.real, 0.50001) << x;
        // The shift must be a whole number: 12.25 goes to 0.25 by -12, and -3.5 goes to 0.5 by +4,
        // since -0.5 lies below the strip.
        EXPECT_NEAR(shape.real - x, std::round(shape.real - x), known_value_tolerance) << x;
        free_triangulation(manifold);
    }
}

TEST(CurrentCurveBasis, InstallMakesTheFillingCurveTheMeridian)
{
    // These cover coprime coefficients, a common factor of 2, a negative coefficient, and m = 0,
    // where the old longitude becomes the meridian.
    const double fillings[][2] = {{3, 2}, {4, 6}, {-5, 3}, {0, 1}};
    for (const auto &filling : fillings) {
        SCOPED_TRACE(filling[0]);
        Triangulation *manifold = figure_eight_with_curves();
        // The baseline and the curve counts must both be taken before the install, which changes
        // the curves they are compared with.
        TriangulationBaseline baseline = take_baseline(manifold);
        Cusp *cusp = cusp_at(manifold, 0);
        cusp->is_complete = FALSE;
        cusp->m = filling[0];
        cusp->l = filling[1];
        cusp->cusp_shape[complete] = {0.3, 1.7};
        std::vector<int> before = curve_counts(manifold);
        install_current_curve_bases(manifold);
        int g = gcd(static_cast<int>(filling[0]), static_cast<int>(filling[1]));
        // In the new basis (4, 6) reads (2, 0) and (0, 1) reads (1, 0).
        EXPECT_EQ(cusp->m, g);
        EXPECT_EQ(cusp->l, 0.0);
        // The new meridian is the primitive filling curve.
        std::vector<int> after = curve_counts(manifold);
        for (size_t k = 0; k < after.size(); k++) {
            // The counts come in blocks of 64, the meridian's 32 first and the longitude's
            // matching entries 32 places later; only the new meridian is checked here.
            if (k % 64 < 32) {
                // Multiplying by g avoids a division: for (4, 6) twice the new count must equal 4
                // times the old meridian's plus 6 times the old longitude's.
                EXPECT_EQ(g * after[k], static_cast<int>(filling[0]) * before[k] +
                                            static_cast<int>(filling[1]) * before[k + 32]);
            }
        }
        EXPECT_EQ(invariant_faults(manifold, baseline), "");
        // The numbers are recomputed from the installed curves before being read; 1 shows that the
        // new pair meets once, with the sign expected of this orientation.
        intersection_numbers_of_curves(manifold);
        EXPECT_EQ(cusp->intersection_number[L][M], 1);
        free_triangulation(manifold);
    }
}

TEST(CurrentCurveBasis, FatalErrors)
{
    // The last two strings of an entry name the function and the source expected in the fatal
    // message.
    expect_fatal_errors({
        {"no cusp of that index",
         [] {
             MatrixInt22 basis;
             current_curve_basis(figure_eight_with_curves(), 3, basis);
         },
         "find_cusp", "find_cusp"},
        {"filled with m = l = 0",
         [] {
             Triangulation *manifold = figure_eight_with_curves();
             // The cusp must be marked filled, since a complete one gets the identity without its
             // coefficients being used. They are not set here, so the case relies on the fixture
             // leaving both at 0.
             cusp_at(manifold, 0)->is_complete = FALSE;
             MatrixInt22 basis;
             current_curve_basis(manifold, 0, basis);
         },
         "euclidean_algorithm", "gcd"},
        {"a finite vertex",
         [] {
             Triangulation *manifold = figure_eight_with_curves();
             // A negative index marks the vertex as finite, which the install must refuse.
             cusp_at(manifold, 0)->index = -1;
             install_current_curve_bases(manifold);
         },
         "install_current_curve_bases", "current_curve_basis"},
        {"a Klein bottle cusp's change is refused",
         [] {
             Triangulation *manifold = new_gieseking();
             peripheral_curves(manifold);
             cusp_at(manifold, 0)->is_complete = FALSE;
             // Filling (0, 1) asks for the old longitude as meridian, so the change requested is
             // not the identity.
             cusp_at(manifold, 0)->m = 0;
             cusp_at(manifold, 0)->l = 1;
             install_current_curve_bases(manifold);
         },
         "change_peripheral_curves", "change_peripheral_curves"},
    });
}
