// Random retriangulation and simplification: the exact rand draws, the
// triangulations they lead to, and the invariants after every call.

#include <gtest/gtest.h>

#include <cstdlib>

#include "dedup_forms.h"
#include "test_support.h"
#include "validator.h"

namespace {

Triangulation *read_fixture(const char *name)
{
    Triangulation *manifold = read_triangulation_text(file_contents(test_data_path(name)));
    if (manifold == nullptr)
        ADD_FAILURE() << "cannot read " << name;
    return manifold;
}

TEST(RandomizeTriangulation, FirstCallOnG7MatchesTheIndependentModel)
{
    Triangulation *m = read_fixture("g7.tri");
    ASSERT_EQ(edge_list_summary(m), "7s1 17s0 4 3 4 4 3");
    TriangulationBaseline base = take_baseline(m);
    int draws = count_rand_draws([&] { randomize_triangulation(m); });
    EXPECT_EQ(draws, 68);
    EXPECT_EQ(m->num_tetrahedra, 2);
    EXPECT_EQ(edge_list_summary(m), "6s0 6s1");
    EXPECT_EQ(gluing_fingerprint(m), "[1:8D,1:4B,1:B4,1:27] [0:27,0:72,0:1E,0:B4]");
    EXPECT_EQ(invariant_faults(m, base), "");
    free_triangulation(m);
}

TEST(RandomizeTriangulation, HundredCallsOnG7MatchTheIndependentModel)
{
    Triangulation *m = read_fixture("g7.tri");
    TriangulationBaseline base = take_baseline(m);
    std::string faults;
    int draws = count_rand_draws([&] {
        for (int call = 0; call < 100; call++) {
            randomize_triangulation(m);
            faults += invariant_faults(m, base);
        }
    });
    EXPECT_EQ(faults, "");
    EXPECT_EQ(draws, 2840);
    EXPECT_EQ(edge_list_summary(m), "6s1 6s0");
    EXPECT_EQ(gluing_fingerprint(m), "[1:C6,1:93,1:B4,1:4B] [0:39,0:1E,0:C6,0:B4]");
    free_triangulation(m);
}

}  // namespace
