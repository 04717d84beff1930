// same_manifold: the isometry test with random retriangulation between tests,
// which finds a triangulation the same as a retriangulated copy of itself.

#include <gtest/gtest.h>

#include <string>

#include "dedup_forms.h"
#include "remove_duplicates.h"
#include "test_support.h"

namespace {

Triangulation *read_dedup_fixture(const std::string &name) { return read_fixture("dedup/" + name); }


}  // namespace

TEST(SameManifold, FindsARetriangulatedCopy)
{
    FormsScope scope(&dedup_forms);
    for (const char *name : {"figure_eight", "sister", "A_cover"}) {
        Triangulation *m0 = read_dedup_fixture(name);
        Triangulation *m1 = read_dedup_fixture(name);
        ASSERT_TRUE(m0 != nullptr && m1 != nullptr);
        // One 2-3 move: the copy has a tetrahedron more, so the isometry test
        // alone cannot find it.
        ASSERT_EQ(two_to_three(m1->tet_list_begin.next, 0, &m1->num_tetrahedra, FALSE), result_ok) << name;
        ASSERT_FALSE(same_triangulation(m0, m1)) << name;
        EXPECT_TRUE(same_manifold(m0, m1)) << name;
        free_triangulation(m0);
        free_triangulation(m1);
    }
}

TEST(SameManifold, DifferentManifoldsAreNotTheSame)
{
    FormsScope scope(&dedup_forms);
    Triangulation *m0 = read_dedup_fixture("figure_eight");
    Triangulation *m1 = read_dedup_fixture("sister");
    EXPECT_FALSE(same_manifold(m0, m1));
    EXPECT_FALSE(same_manifold(m1, m0));
    free_triangulation(m0);
    free_triangulation(m1);
}
