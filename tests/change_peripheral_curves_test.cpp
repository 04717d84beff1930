// Changes of peripheral basis on the figure-eight knot complement, whose
// torus cusp admits every matrix of SL2(Z), and on the Gieseking manifold,
// whose Klein bottle cusp admits only +-I. A change of determinant 1 keeps
// the intersection numbers, keeps the filling curve m M + l L, and composes
// like the matrices; anything else changes nothing.

#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <vector>

#include "kernel.h"
#include "lists.h"
#include "change_peripheral_curves.h"
#include "peripheral_curves.h"
#include "triangulations.h"
#include "cusp_fixtures.h"
#include "hand_built.h"
#include "test_support.h"
#include "validator.h"
#include "tolerances.h"

namespace {

// Gives the kernel's Complex the ==, * and / of std::complex, which the checks below use to work
// out expected holonomies and shapes.
std::complex<double> as_std(Complex z) { return {z.real, z.imag}; }

// The figure-eight with curves, filled along 3 M + 2 L, with holonomies and
// shapes set by hand (dyadic values, so that sums are exact).
Triangulation *filled_figure_eight()
{
    // The curves are installed first because a change of basis acts on them. The values after that
    // need not solve anything: the tests only check how they transform.
    Triangulation *manifold = read_fixture("F1.tri");
    peripheral_curves(manifold);
    Cusp *cusp = cusp_at(manifold, 0);
    cusp->is_complete = FALSE;
    cusp->m = 3.0;
    cusp->l = 2.0;
    cusp->holonomy[ultimate][M] = {0.5, 1.25};
    cusp->holonomy[ultimate][L] = {-2.0, 0.75};
    cusp->holonomy[penultimate][M] = {0.25, 1.5};
    cusp->holonomy[penultimate][L] = {-1.75, 0.5};
    // These two parts are not dyadic, and a shape is transformed by a division, so the complete
    // shape is compared within a tolerance while the holonomies are compared exactly.
    cusp->cusp_shape[complete] = {0.3, 1.7};
    cusp->cusp_shape[filled] = {5.0, 6.0};
    return manifold;
}

// The bytes of every tetrahedron and cusp record.
std::vector<unsigned char> record_bytes(Triangulation *manifold)
{
    // The copy is shallow: pointers are compared as addresses and what they point to is not
    // followed. Two snapshots are therefore comparable only when taken from the same manifold,
    // before and after a call.
    std::vector<unsigned char> bytes;
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        const unsigned char *p = reinterpret_cast<const unsigned char *>(tet);
        bytes.insert(bytes.end(), p, p + sizeof *tet);
    }
    for (Cusp *cusp : all_cusps(manifold)) {
        const unsigned char *p = reinterpret_cast<const unsigned char *>(cusp);
        bytes.insert(bytes.end(), p, p + sizeof *cusp);
    }
    return bytes;
}

// Row 0 of the matrix gives the new meridian and row 1 the new longitude, in terms of the old
// pair: {{a, b}, {c, d}} means M' = a M + b L and L' = c M + d L.
struct ChangeCase {
    const char *name;
    MatrixInt22 matrix;
};

const ChangeCase unimodular[] = {
    {"shear", {{1, 1}, {0, 1}}},
    {"(2,1;1,1)", {{2, 1}, {1, 1}}},
    {"quarter turn", {{0, 1}, {-1, 0}}},
    {"minus identity", {{-1, 0}, {0, -1}}},
};

}  // namespace

TEST(ChangePeripheralCurves, UnimodularChanges)
{
    for (const ChangeCase &c : unimodular) {
        SCOPED_TRACE(c.name);
        // The lower left entry is called cc because c is already the loop's case.
        const int a = c.matrix[0][0], b = c.matrix[0][1], cc = c.matrix[1][0], d = c.matrix[1][1];
        Triangulation *manifold = filled_figure_eight();
        TriangulationBaseline baseline = take_baseline(manifold);
        Cusp *cusp = cusp_at(manifold, 0);
        intersection_numbers_of_curves(manifold);
        int numbers[2][2];
        std::memcpy(numbers, cusp->intersection_number, sizeof numbers);
        // A copy of the whole record, so the old coefficients, holonomies and shapes survive the
        // changes made through the cusp pointer.
        Cusp before = *cusp;
        std::vector<int> old_counts = curve_counts(manifold);

        ASSERT_EQ(change_peripheral_curves(manifold, &c.matrix), result_ok);
        EXPECT_EQ(invariant_faults(manifold, baseline), "");

        // The counts follow the rows, and m M + l L is the same curve.
        std::vector<int> new_counts = curve_counts(manifold);
        // The counts come in blocks of 64, 32 for the meridian and then the 32 matching ones for
        // the longitude. Index 40 is thus a longitude count whose meridian partner is 8. Both old
        // values are needed for either new one.
        for (size_t k = 0; k < new_counts.size(); k++) {
            size_t meridian = k % 64 < 32 ? k : k - 32;
            int old_m = old_counts[meridian], old_l = old_counts[meridian + 32];
            EXPECT_EQ(new_counts[k], k % 64 < 32 ? a * old_m + b * old_l : cc * old_m + d * old_l) << k;
            if (k % 64 < 32) {
                // The coefficients must change by the inverse matrix to keep the curve. For the
                // shear, M' = M + L and L' = L, so 3 M + 2 L becomes 3 M' - L', that is m = 3 and
                // l = -1.
                EXPECT_EQ(cusp->m * new_counts[k] + cusp->l * new_counts[k + 32],
                          before.m * old_m + before.l * old_l);
            }
        }

        // Intersection numbers are those of an orientation-preserving change.
        intersection_numbers_of_curves(manifold);
        EXPECT_EQ(std::memcmp(numbers, cusp->intersection_number, sizeof numbers), 0);

        // Holonomies add like the curves they belong to. Under the shear the ultimate meridian
        // becomes (0.5 + 1.25i) + (-2 + 0.75i) = -1.5 + 2i, with no rounding, hence the exact
        // comparison.
        for (int u = ultimate; u <= penultimate; u++) {
            std::complex<double> hm = as_std(before.holonomy[u][M]), hl = as_std(before.holonomy[u][L]);
            EXPECT_EQ(as_std(cusp->holonomy[u][M]), double(a) * hm + double(b) * hl);
            EXPECT_EQ(as_std(cusp->holonomy[u][L]), double(cc) * hm + double(d) * hl);
        }
        std::complex<double> s = as_std(before.cusp_shape[complete]);
        // The shape behaves as the ratio of longitude to meridian, so the new one is (c + d s) /
        // (a + b s).
        std::complex<double> expected = (double(cc) + double(d) * s) / (double(a) + double(b) * s);
        EXPECT_NEAR(cusp->cusp_shape[complete].real, expected.real(), rounding_tolerance);
        EXPECT_NEAR(cusp->cusp_shape[complete].imag, expected.imag(), rounding_tolerance);
        EXPECT_EQ(as_std(cusp->cusp_shape[filled]), as_std(before.cusp_shape[filled])) << "a filled cusp keeps it";

        // The inverse restores the curves and the data exactly.
        const MatrixInt22 inverse = {{d, -b}, {-cc, a}};
        // Swapping the diagonal and negating the other two entries inverts a matrix only because
        // its determinant is 1. The entries stay integers, so counts and coefficients come back
        // exactly: the shear's m = 3, l = -1 returns to 3 and 2.
        ASSERT_EQ(change_peripheral_curves(manifold, &inverse), result_ok);
        EXPECT_EQ(curve_counts(manifold), old_counts);
        EXPECT_EQ(cusp->m, before.m);
        EXPECT_EQ(cusp->l, before.l);
        for (int u = ultimate; u <= penultimate; u++)
            for (int curve = M; curve <= L; curve++)
                EXPECT_EQ(as_std(cusp->holonomy[u][curve]), as_std(before.holonomy[u][curve]));
        // The shape has gone through two divisions by now, so unlike the holonomies it is only
        // expected back within a tolerance.
        EXPECT_NEAR(cusp->cusp_shape[complete].real, s.real(), library_functions_tolerance);
        EXPECT_NEAR(cusp->cusp_shape[complete].imag, s.imag(), library_functions_tolerance);
        free_triangulation(manifold);
    }
}

TEST(ChangePeripheralCurves, ChangesCompose)
{
    // A then B is the single change B A.
    for (const ChangeCase &first : unimodular)
        for (const ChangeCase &second : unimodular) {
            SCOPED_TRACE(std::string(first.name) + " then " + second.name);
            MatrixInt22 product;
            // The second matrix stands on the left because its rows combine the curves the first
            // change has already made. The shear and then (2,1;1,1) gives {{2, 3}, {1, 2}}; the
            // other order would give {{3, 2}, {1, 1}}.
            for (int i = 0; i < 2; i++)
                for (int j = 0; j < 2; j++)
                    product[i][j] = second.matrix[i][0] * first.matrix[0][j] + second.matrix[i][1] * first.matrix[1][j];
            Triangulation *twice = filled_figure_eight();
            Triangulation *once = filled_figure_eight();
            ASSERT_EQ(change_peripheral_curves(twice, &first.matrix), result_ok);
            ASSERT_EQ(change_peripheral_curves(twice, &second.matrix), result_ok);
            ASSERT_EQ(change_peripheral_curves(once, &product), result_ok);
            EXPECT_EQ(curve_counts(twice), curve_counts(once));
            EXPECT_EQ(cusp_at(twice, 0)->m, cusp_at(once, 0)->m);
            EXPECT_EQ(cusp_at(twice, 0)->l, cusp_at(once, 0)->l);
            free_triangulation(twice);
            free_triangulation(once);
        }
}

TEST(ChangePeripheralCurves, CompleteCuspTransformsBothShapes)
{
    Triangulation *manifold = filled_figure_eight();
    Cusp *cusp = cusp_at(manifold, 0);
    // Only the flag differs from the filled cusp of the other tests, where the filled shape stays
    // as it was and the coefficients follow the change.
    cusp->is_complete = TRUE;
    const MatrixInt22 shear = {{1, 1}, {0, 1}};
    ASSERT_EQ(change_peripheral_curves(manifold, &shear), result_ok);
    // A complete cusp's coefficients are not touched.
    EXPECT_EQ(cusp->m, 3.0);
    EXPECT_EQ(cusp->l, 2.0);
    const std::complex<double> s(5.0, 6.0);
    // With a = b = d = 1 and c = 0 the rule reduces to s / (1 + s), here (5 + 6i) / (6 + 6i),
    // about 0.917 + 0.083i.
    std::complex<double> expected = s / (1.0 + s);
    EXPECT_NEAR(cusp->cusp_shape[filled].real, expected.real(), rounding_tolerance);
    EXPECT_NEAR(cusp->cusp_shape[filled].imag, expected.imag(), rounding_tolerance);
    free_triangulation(manifold);
}

TEST(ChangePeripheralCurves, RefusedChangesLeaveEverything)
{
    // Each determinant differs from 1. In the last case both products are 2^32, too large for a
    // 32-bit int, and their difference is 0.
    const ChangeCase refused[] = {
        {"determinant -1", {{0, 1}, {1, 0}}},
        {"zero matrix", {{0, 0}, {0, 0}}},
        {"determinant 2", {{2, 0}, {0, 1}}},
        {"large entries, determinant 0 in wide arithmetic", {{65536, 65536}, {65536, 65536}}},
    };
    for (const ChangeCase &c : refused) {
        SCOPED_TRACE(c.name);
        Triangulation *manifold = filled_figure_eight();
        // Comparing raw bytes catches a change to any field of these records, including ones the
        // other tests do not look at.
        std::vector<unsigned char> before = record_bytes(manifold);
        EXPECT_EQ(change_peripheral_curves(manifold, &c.matrix), result_bad_input);
        EXPECT_EQ(record_bytes(manifold), before);
        free_triangulation(manifold);
    }
}

TEST(ChangePeripheralCurves, KleinBottleAdmitsOnlyPlusMinusIdentity)
{
    Triangulation *manifold = new_gieseking();
    peripheral_curves(manifold);
    // The refusals below depend on this topology; on a torus cusp the same matrices are accepted.
    ASSERT_EQ(cusp_at(manifold, 0)->topology, Klein_bottle_cusp);
    TriangulationBaseline baseline = take_baseline(manifold);
    std::vector<int> before = curve_counts(manifold);
    const MatrixInt22 minus_identity = {{-1, 0}, {0, -1}};
    ASSERT_EQ(change_peripheral_curves(manifold, &minus_identity), result_ok);
    std::vector<int> after = curve_counts(manifold);
    // Minus the identity reverses both curves, so every count changes sign, whichever curve it
    // belongs to.
    for (size_t k = 0; k < after.size(); k++)
        EXPECT_EQ(after[k], -before[k]);
    EXPECT_EQ(invariant_faults(manifold, baseline), "");
    free_triangulation(manifold);

    // A fresh manifold, so that the identity is checked against curves that no earlier change has
    // touched.
    const MatrixInt22 identity = {{1, 0}, {0, 1}};
    manifold = new_gieseking();
    peripheral_curves(manifold);
    before = curve_counts(manifold);
    ASSERT_EQ(change_peripheral_curves(manifold, &identity), result_ok);
    EXPECT_EQ(curve_counts(manifold), before);
    free_triangulation(manifold);

    // Builds a callable for one matrix. The inner lambda copies the four entries because it runs
    // after the outer call has returned.
    auto change_on_gieseking = [](int a, int b, int c, int d) {
        return [a, b, c, d] {
            Triangulation *gieseking = new_gieseking();
            peripheral_curves(gieseking);
            const MatrixInt22 change = {{a, b}, {c, d}};
            change_peripheral_curves(gieseking, &change);
        };
    };
    // Both matrices have determinant 1, so it is the Klein bottle cusp that rules them out. The
    // outcome is a fatal error, not the result_bad_input returned for a wrong determinant.
    expect_fatal_errors({
        {"a shear", change_on_gieseking(1, 1, 0, 1), "change_peripheral_curves", "change_peripheral_curves"},
        {"a quarter turn", change_on_gieseking(0, 1, -1, 0), "change_peripheral_curves",
         "change_peripheral_curves"},
    });
}
