// The cusp data the reader gives: link Euler characteristics and cone points
// of the real cusps, the index range check, finite vertices, and a second
// call on the same triangulation.

#include <gtest/gtest.h>

#include <string>

#include "lists.h"
#include "kernel.h"
#include "my_identify_solution_type.h"
#include "triangulations.h"
#include "test_support.h"

namespace {

std::string cone_points_of(Cusp *cusp)
{
    std::string text = "[";
    for (int k = 0; k < cusp->num_cone_points; k++)
        text += (k ? "," : "") + std::to_string(cusp->cone_points[k]);
    return text + "]";
}

const char range_fatal[] =
    "A fatal error has occurred in the function identify_cusps() in the file my_identify_solution_type.\n";
}

TEST(IdentifyCusps, NoSingularEdgesGiveEmptyBlocks)
{
    Triangulation *manifold = read_fixture("F1.tri");
    ASSERT_NE(manifold, nullptr);
    Cusp *cusp = cusp_at(manifold, 0);
    EXPECT_EQ(cusp->num_cone_points, 0);
    EXPECT_NE(cusp->cone_points, nullptr) << "a block is allocated also for no cone points";
    EXPECT_EQ(cusp->euler_characteristic, 0);
    free_triangulation(manifold);
}

TEST(IdentifyCusps, ConePointsInEdgeListOrder)
{
    // F1L: both classes have both ends at the one cusp, so each label twice,
    // in edge-list order (not file order).
    Triangulation *manifold = read_fixture("F1L.tri");
    ASSERT_NE(manifold, nullptr);
    EXPECT_EQ(cone_points_of(cusp_at(manifold, 0)), "[1,1,0,0]");
    free_triangulation(manifold);

    // F2L: the other end of each class before its one end.
    manifold = read_fixture("F2L.tri");
    ASSERT_NE(manifold, nullptr);
    EXPECT_EQ(cone_points_of(cusp_at(manifold, 0)), "[0]");
    EXPECT_EQ(cone_points_of(cusp_at(manifold, 1)), "[1,1,0]");
    EXPECT_EQ(cusp_at(manifold, 0)->euler_characteristic, 2);
    EXPECT_EQ(cusp_at(manifold, 1)->euler_characteristic, 2);
    free_triangulation(manifold);
}

TEST(IdentifyCusps, SecondCallReleasesTheFirstArrays)
{
    Triangulation *manifold = read_fixture("F2L.tri");
    ASSERT_NE(manifold, nullptr);
    int before = malloc_calls();
    identify_cusps(manifold);
    EXPECT_EQ(malloc_calls(), before);
    EXPECT_EQ(cone_points_of(cusp_at(manifold, 0)), "[0]");
    EXPECT_EQ(cone_points_of(cusp_at(manifold, 1)), "[1,1,0]");
    EXPECT_EQ(cusp_at(manifold, 1)->euler_characteristic, 2);
    free_triangulation(manifold);
}

TEST(IdentifyCusps, FiniteVerticesGetNoConePoints)
{
    // Cusp 1 of F2L made a finite vertex: its old array is released, and it
    // keeps neither an array nor a count; cusp 0 is unchanged.
    Triangulation *manifold = read_fixture("F2L.tri");
    ASSERT_NE(manifold, nullptr);
    Cusp *finite = cusp_at(manifold, 1);
    finite->is_finite = TRUE;
    finite->index = -1;
    finite->euler_characteristic = 7;
    int before = malloc_calls();
    identify_cusps(manifold);
    EXPECT_EQ(malloc_calls(), before - 1);
    EXPECT_EQ(finite->cone_points, nullptr);
    EXPECT_EQ(finite->num_cone_points, 0);
    EXPECT_EQ(finite->euler_characteristic, 7) << "finite vertices are not touched";
    EXPECT_EQ(cone_points_of(cusp_at(manifold, 0)), "[0]");
    EXPECT_EQ(cusp_at(manifold, 0)->euler_characteristic, 2);
    free_triangulation(manifold);
}

TEST(IdentifyCusps, CuspIndexOutOfRangeIsFatal)
{
    struct Case {
        const char *name;
        int index;
        Boolean is_finite;
    };
    const Case cases[] = {
        {"real cusp beyond num_cusps", 2, FALSE},
        {"real cusp with a negative index", -1, FALSE},
        {"finite vertex beyond num_cusps", 5, TRUE},
    };
    for (const Case &c : cases) {
        ChildResult result = run_in_child([&] {
            Triangulation *manifold = read_fixture("F2L.tri");
            cusp_at(manifold, 1)->index = c.index;
            cusp_at(manifold, 1)->is_finite = c.is_finite;
            identify_cusps(manifold);
        });
        EXPECT_EQ(result.exit_status, 1) << c.name;
        EXPECT_EQ(result.err, range_fatal) << c.name;
    }
}
