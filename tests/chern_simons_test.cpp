// Chern-Simons bookkeeping on fresh triangulations, whose orientation is
// unknown, so that compute_CS cannot compute: these tests cover the "cannot
// compute" path of each operation and the reduction of a known value modulo
// 1/2. The computation itself is tested in chern_simons_invariant_test.

#include <cmath>
#include <limits>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kernel.h"
#include "chern_simons.h"
#include "triangulations.h"
#include "test_support.h"
#include "tolerances.h"

namespace {
// Holds the Triangulation by value and runs only initialize_triangulation on it, so a test sets
// just the Chern-Simons fields it needs and the rest keep their initial state. There is no
// destructor, and the tests never pass the object to free_triangulation.
struct FreshTriangulation {
    Triangulation manifold;
    FreshTriangulation() { initialize_triangulation(&manifold); }
};

// The value stored in both iterates, and what get_CS_value should report for it.
struct ReductionCase {
    double value;
    double reported;
};
const ReductionCase reductions[] = {
    {0.75, 0.25},
    {-0.3, 0.2},
    {0.2500000099, 0.2500000099},  // inside the tolerance: left alone
    {-0.24999999, -0.24999999},     // the lower end stays
    {0.0, 0.0},
    {1.1, 0.1},
    {-2.0, 0.0},
    {1.0e9 + 0.125, 0.125},         // large values are reduced too
};
}  // namespace

TEST(GetCSValue, ReducesAKnownValueModuloOneHalf)
{
    for (const ReductionCase &c : reductions) {
        FreshTriangulation t;
        t.manifold.CS_value_is_known = TRUE;
        t.manifold.CS_value[ultimate] = c.value;
        t.manifold.CS_value[penultimate] = c.value;
        // The four outputs start at values the checks below reject, so a call that left one of
        // them unwritten would fail.
        Boolean known = FALSE, requires_initialization = TRUE;
        double value = 99.0;
        int precision = -1;
        get_CS_value(&t.manifold, &known, &value, &precision, &requires_initialization);
        EXPECT_EQ(known, TRUE) << c.value;
        // Compared with a tolerance because the reduction rounds: in doubles 1.1 - 1.0 is not
        // exactly 0.1.
        EXPECT_NEAR(value, c.reported, known_value_tolerance) << c.value;
        // The two bounds are exactly 1/2 apart but shifted up by 1e-8. Of the equivalent values
        // 0.25 and -0.25 only 0.25 passes, and a value a rounding error above 0.25 need not jump
        // to the other end.
        EXPECT_GE(value, -0.24999999) << c.value;
        EXPECT_LE(value, 0.25000001) << c.value;
        // The expected precision is that of the stored value, before reduction. Both arguments are
        // the same because both iterates are.
        EXPECT_EQ(precision, decimal_places_of_accuracy(c.value, c.value)) << c.value;
        EXPECT_EQ(requires_initialization, FALSE) << c.value;
    }
}

TEST(GetCSValue, PrecisionComesFromTheTwoIterates)
{
    // The iterates differ by 1e-6, which limits the precision, while the value reported is the
    // ultimate iterate alone.
    FreshTriangulation t;
    t.manifold.CS_value_is_known = TRUE;
    t.manifold.CS_value[ultimate] = 0.1234567;
    t.manifold.CS_value[penultimate] = 0.1234577;
    Boolean known, requires_initialization;
    double value;
    int precision;
    get_CS_value(&t.manifold, &known, &value, &precision, &requires_initialization);
    EXPECT_EQ(precision, decimal_places_of_accuracy(0.1234567, 0.1234577));
    // Exact equality holds because 0.1234567 already lies in the reduced range, so no multiple of
    // 1/2 is subtracted.
    EXPECT_EQ(value, 0.1234567);
}

TEST(GetCSValue, NonFiniteValuesComeBackUnchanged)
{
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double v : values) {
        // In a child with an alarm, so that a loop that never ends fails
        // the test (the child dies of the signal) instead of hanging it.
        ChildResult result = run_in_child([v] {
            alarm(5);
            FreshTriangulation t;
            t.manifold.CS_value_is_known = TRUE;
            t.manifold.CS_value[ultimate] = v;
            t.manifold.CS_value[penultimate] = v;
            Boolean known, requires_initialization;
            double value = 0.0;
            int precision;
            get_CS_value(&t.manifold, &known, &value, &precision, &requires_initialization);
            // Prints the known flag, whether the value is NaN, the sign of an infinity (0 if not
            // infinite) and the precision. Classifying the value avoids comparing it with v, since
            // NaN is unequal even to itself.
            std::printf("%d %d %d %d", known, std::isnan(value) ? 1 : 0, std::isinf(value) ? (value > 0 ? 1 : -1) : 0,
                        precision);
        });
        ASSERT_EQ(result.exit_status, 0);
        // In every case the value still counts as known, but with precision 0. NaN needs its own
        // branch because v > 0 is false for it.
        if (std::isnan(v))
            EXPECT_EQ(result.out, "1 1 0 0");
        else
            EXPECT_EQ(result.out, v > 0 ? "1 0 1 0" : "1 0 -1 0");
    }
}

TEST(GetCSValue, UnknownValueReportsWhetherTheFudgeIsKnown)
{
    // With the value unknown, initialization is required exactly when the fudge is unknown too.
    for (Boolean fudge_known : {FALSE, TRUE}) {
        FreshTriangulation t;
        t.manifold.CS_value[ultimate] = 0.2;  // ignored while the value is unknown
        t.manifold.CS_fudge_is_known = fudge_known;
        Boolean known = TRUE, requires_initialization = FALSE;
        double value = 5.0;
        int precision = 7;
        get_CS_value(&t.manifold, &known, &value, &precision, &requires_initialization);
        EXPECT_EQ(known, FALSE);
        EXPECT_EQ(value, 0.0);
        EXPECT_EQ(precision, 0);
        EXPECT_EQ(requires_initialization, fudge_known == TRUE ? FALSE : TRUE);
    }
}

TEST(ComputeCSFudgeFromValue, UnknownValueZeroesTheFudge)
{
    // The value is never marked known here, so the test relies on initialize_triangulation leaving
    // it unknown. Both fudge iterates start nonzero to show that each is cleared.
    FreshTriangulation t;
    t.manifold.CS_fudge_is_known = TRUE;
    t.manifold.CS_fudge[ultimate] = 0.3;
    t.manifold.CS_fudge[penultimate] = 0.4;
    compute_CS_fudge_from_value(&t.manifold);
    EXPECT_EQ(t.manifold.CS_fudge_is_known, FALSE);
    EXPECT_EQ(t.manifold.CS_fudge[ultimate], 0.0);
    EXPECT_EQ(t.manifold.CS_fudge[penultimate], 0.0);
    EXPECT_EQ(t.manifold.CS_value_is_known, FALSE);
}

TEST(ComputeCSFudgeFromValue, KnownValueButNoComputationZeroesTheFudge)
{
    FreshTriangulation t;
    t.manifold.CS_value_is_known = TRUE;
    t.manifold.CS_value[ultimate] = 0.1;
    t.manifold.CS_value[penultimate] = 0.1;
    // A fudge left from earlier must not survive a failed computation, or it would be taken as
    // matching the current value.
    t.manifold.CS_fudge_is_known = TRUE;
    t.manifold.CS_fudge[ultimate] = 0.3;
    compute_CS_fudge_from_value(&t.manifold);
    EXPECT_EQ(t.manifold.CS_fudge_is_known, FALSE);
    EXPECT_EQ(t.manifold.CS_fudge[ultimate], 0.0);
    EXPECT_EQ(t.manifold.CS_fudge[penultimate], 0.0);
    // The value itself is kept.
    EXPECT_EQ(t.manifold.CS_value_is_known, TRUE);
    EXPECT_EQ(t.manifold.CS_value[ultimate], 0.1);
}

TEST(ComputeCSValueFromFudge, WithoutAComputationTheValueBecomesUnknown)
{
    // The outcome is the same whether or not a fudge is known: the value and both its iterates are
    // cleared.
    for (Boolean fudge_known : {FALSE, TRUE}) {
        FreshTriangulation t;
        t.manifold.CS_fudge_is_known = fudge_known;
        t.manifold.CS_fudge[ultimate] = 0.05;
        t.manifold.CS_value_is_known = TRUE;
        t.manifold.CS_value[ultimate] = 0.2;
        t.manifold.CS_value[penultimate] = 0.3;
        compute_CS_value_from_fudge(&t.manifold);
        EXPECT_EQ(t.manifold.CS_value_is_known, FALSE);
        EXPECT_EQ(t.manifold.CS_value[ultimate], 0.0);
        EXPECT_EQ(t.manifold.CS_value[penultimate], 0.0);
        // The fudge is the input in this direction and is kept, just as
        // compute_CS_fudge_from_value keeps the value when it clears the fudge.
        EXPECT_EQ(t.manifold.CS_fudge[ultimate], 0.05);
    }
}

TEST(SetCSValue, ValueIsKnownAndReportedReducedWhileTheFudgeIsNot)
{
    FreshTriangulation t;
    // An earlier fudge, which setting a new value has to discard.
    t.manifold.CS_fudge_is_known = TRUE;
    t.manifold.CS_fudge[ultimate] = 0.7;
    set_CS_value(&t.manifold, 0.625);
    EXPECT_EQ(t.manifold.CS_value_is_known, TRUE);
    // The value is stored as given, in both iterates; only get_CS_value reduces it.
    EXPECT_EQ(t.manifold.CS_value[ultimate], 0.625);
    EXPECT_EQ(t.manifold.CS_value[penultimate], 0.625);
    EXPECT_EQ(t.manifold.CS_fudge_is_known, FALSE);
    EXPECT_EQ(t.manifold.CS_fudge[ultimate], 0.0);

    Boolean known, requires_initialization;
    double value;
    int precision;
    get_CS_value(&t.manifold, &known, &value, &precision, &requires_initialization);
    EXPECT_EQ(known, TRUE);
    // 0.625 - 0.5 = 0.125 is exact in binary, so no tolerance is needed.
    EXPECT_EQ(value, 0.125);
    EXPECT_EQ(precision, decimal_places_of_accuracy(0.625, 0.625));
    EXPECT_EQ(requires_initialization, FALSE);
}
