// Predicates on Dehn filling coefficients: integral and coprime fillings,
// complete cusps, coefficients that no int holds, and the predicates over
// all cusps of a triangulation.

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "kernel.h"
#include "Dehn_coefficients.h"
#include "triangulations.h"
#include "shape_support.h"

namespace {
const double inf = std::numeric_limits<double>::infinity();
const double not_a_number = std::numeric_limits<double>::quiet_NaN();

// One row of the table: a cusp's three filling fields and what the two single-cusp predicates must
// answer for it. No row has coprime TRUE with integers FALSE, since being coprime presupposes
// being integral.
struct FillingCase {
    const char *name;
    Boolean is_complete;
    double m, l;
    Boolean integers;
    Boolean coprime;
};
// The second row puts a fraction and a NaN in a complete cusp, so a predicate that looked at m and
// l before is_complete would fail it. A zero coefficient leaves the gcd to the other one: (1, 0)
// has gcd 1 and is coprime, (2, 0) has gcd 2 and is not.
const FillingCase filling_cases[] = {
    {"complete", TRUE, 0.0, 0.0, TRUE, TRUE},
    {"complete whatever m and l hold", TRUE, 2.5, not_a_number, TRUE, TRUE},
    {"(5, 1)", FALSE, 5.0, 1.0, TRUE, TRUE},
    {"(-5, 1)", FALSE, -5.0, 1.0, TRUE, TRUE},
    {"(1, 0)", FALSE, 1.0, 0.0, TRUE, TRUE},
    {"(2, 4)", FALSE, 2.0, 4.0, TRUE, FALSE},
    {"(3, 9)", FALSE, 3.0, 9.0, TRUE, FALSE},
    {"(2, 0)", FALSE, 2.0, 0.0, TRUE, FALSE},
    {"(2.5, 1)", FALSE, 2.5, 1.0, FALSE, FALSE},
    {"(1, -0.5)", FALSE, 1.0, -0.5, FALSE, FALSE},
    {"m just inside int", FALSE, 2147483647.0, 1.0, TRUE, TRUE},
    {"m at the least int", FALSE, -2147483648.0, 1.0, TRUE, TRUE},
    {"m beyond int", FALSE, 2147483648.0, 1.0, FALSE, FALSE},
    {"l far beyond int", FALSE, 1.0, 1e300, FALSE, FALSE},
    {"m infinite", FALSE, inf, 1.0, FALSE, FALSE},
    {"l minus infinity", FALSE, 1.0, -inf, FALSE, FALSE},
    {"m not a number", FALSE, not_a_number, 1.0, FALSE, FALSE},
};

// Returns a cusp by value that is on no list yet; the three arguments are stored after
// initialize_cusp so that its defaults cannot replace them.
Cusp cusp_with(Boolean is_complete, double m, double l)
{
    Cusp cusp;
    initialize_cusp(&cusp);
    cusp.is_complete = is_complete;
    cusp.m = m;
    cusp.l = l;
    return cusp;
}

// Builds a triangulation that has cusps but is given no tetrahedra or edge classes, enough for
// predicates that look only at cusps. The caller releases it with free_triangulation.
Triangulation *triangulation_with_cusps(const std::vector<Cusp> &cusps)
{
    Triangulation *manifold = static_cast<Triangulation *>(my_malloc(sizeof(Triangulation)));
    initialize_triangulation(manifold);
    for (const Cusp &given : cusps) {
        Cusp *cusp = static_cast<Cusp *>(my_malloc(sizeof(Cusp)));
        *cusp = given;
        // Inserting before the end sentinel appends, so the list keeps the vector's order, which
        // the case with (2.5, 1) before (0, 0) relies on. It must follow the struct assignment,
        // which overwrites the whole cusp, list links included.
        insert_cusp_before(cusp, &manifold->cusp_list_end);
        manifold->num_cusps++;
    }
    return manifold;
}
}  // namespace

TEST(DehnCoefficients, IntegralAndCoprimeFillings)
{
    for (const FillingCase &c : filling_cases) {
        Cusp cusp = cusp_with(c.is_complete, c.m, c.l);
        EXPECT_EQ(Dehn_coefficients_are_integers(&cusp), c.integers) << c.name;
        EXPECT_EQ(Dehn_coefficients_are_relatively_prime_integers(&cusp), c.coprime) << c.name;
    }
}

TEST(DehnCoefficients, CoefficientIsIntegral)
{
    EXPECT_EQ(coefficient_is_integral(0.0), TRUE);
    EXPECT_EQ(coefficient_is_integral(-0.0), TRUE);
    EXPECT_EQ(coefficient_is_integral(-7.0), TRUE);
    // This literal is the next double above 7, so the test admits no rounding tolerance.
    EXPECT_EQ(coefficient_is_integral(7.000000000000001), FALSE);
    EXPECT_EQ(coefficient_is_integral(static_cast<double>(INT_MAX)), TRUE);
    // The cast comes before the addition: in int the sum would overflow, while a double holds
    // 2147483648 exactly.
    EXPECT_EQ(coefficient_is_integral(static_cast<double>(INT_MAX) + 1.0), FALSE);
    EXPECT_EQ(coefficient_is_integral(static_cast<double>(INT_MIN) - 1.0), FALSE);
    EXPECT_EQ(coefficient_is_integral(not_a_number), FALSE);
    EXPECT_EQ(coefficient_is_integral(inf), FALSE);
}

// Both zeros are integral, so the integrality check lets the pair through to gcd, which has no
// answer for (0, 0).
TEST(DehnCoefficients, FilledAtZeroZeroReachesTheFatalGcd)
{
    expect_fatal_error(
        [] {
            Cusp cusp = cusp_with(FALSE, 0.0, 0.0);
            Dehn_coefficients_are_relatively_prime_integers(&cusp);
        },
        "gcd", "gcd");
}

TEST(DehnCoefficients, PredicatesOverAllCusps)
{
    struct Case {
        const char *name;
        std::vector<Cusp> cusps;
        Boolean integers, coprime, complete, filled;
    };
    // With no cusps every predicate holds vacuously, so complete and filled are both TRUE; with
    // one cusp of each kind both are FALSE. Filled means only not complete: (2.5, 1) counts as
    // filled though it is not integral.
    const Case cases[] = {
        {"no cusps", {}, TRUE, TRUE, TRUE, TRUE},
        {"one complete", {cusp_with(TRUE, 0, 0)}, TRUE, TRUE, TRUE, FALSE},
        {"one filled (5, 1)", {cusp_with(FALSE, 5, 1)}, TRUE, TRUE, FALSE, TRUE},
        {"complete and (2, 4)", {cusp_with(TRUE, 0, 0), cusp_with(FALSE, 2, 4)}, TRUE, FALSE, FALSE, FALSE},
        {"(1, 0) and (2.5, 1)", {cusp_with(FALSE, 1, 0), cusp_with(FALSE, 2.5, 1)}, FALSE, FALSE, FALSE, TRUE},
        // The first failure decides: the (0, 0) filling after (2.5, 1) is
        // never handed to gcd.
        {"(2.5, 1) before (0, 0)", {cusp_with(FALSE, 2.5, 1), cusp_with(FALSE, 0, 0)}, FALSE, FALSE, FALSE, TRUE},
    };
    for (const Case &c : cases) {
        Triangulation *manifold = triangulation_with_cusps(c.cusps);
        EXPECT_EQ(all_Dehn_coefficients_are_integers(manifold), c.integers) << c.name;
        EXPECT_EQ(all_Dehn_coefficients_are_relatively_prime_integers(manifold), c.coprime) << c.name;
        EXPECT_EQ(all_cusps_are_complete(manifold), c.complete) << c.name;
        EXPECT_EQ(all_cusps_are_filled(manifold), c.filled) << c.name;
        free_triangulation(manifold);
    }
}
