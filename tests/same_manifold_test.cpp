// same_manifold: the isometry test with random retriangulation between tests,
// which finds a triangulation the same as a retriangulated copy of itself.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dedup_forms.h"
#include "remove_duplicates.h"
#include "lists.h"
#include "test_support.h"
#include "kernel.h"
#include "isometry_cusped.h"
#include "simplify_triangulation.h"
#include "triangulations.h"

namespace {

// The gluings in list order: each tetrahedron's neighbours by position and
// its gluing permutations.
std::vector<int> gluings(Triangulation *manifold)
{
    std::vector<int> out{manifold->num_tetrahedra};
    for (Tetrahedron *t : all_tetrahedra(manifold))
        for (int f = 0; f < 4; f++) {
            out.push_back(list_position(manifold, t->neighbor[f]));
            out.push_back(t->gluing[f]);
        }
    return out;
}

}  // namespace

TEST(SameManifold, FindsARetriangulatedCopy)
{
    FormsScope scope(&dedup_forms);
    for (const char *name : {"figure_eight.tri", "sister.tri", "A_cover.tri"}) {
        Triangulation *m0 = read_dedup_fixture(name);
        Triangulation *m1 = read_dedup_fixture(name);
        ASSERT_TRUE(m0 != nullptr && m1 != nullptr);
        // One 2-3 move: the copy has a tetrahedron more, so the isometry test
        // alone cannot find it.
        ASSERT_EQ(two_to_three(tet_at(m1, 0), 0, &m1->num_tetrahedra, FALSE), result_ok) << name;
        ASSERT_EQ(same_triangulation(m0, m1), FALSE) << name;
        EXPECT_EQ(same_manifold(m0, m1), TRUE) << name;
        free_triangulation(m0);
        free_triangulation(m1);
    }
}

TEST(SameManifold, DifferentManifoldsAreNotTheSame)
{
    FormsScope scope(&dedup_forms);
    Triangulation *m0 = read_dedup_fixture("figure_eight.tri");
    Triangulation *m1 = read_dedup_fixture("sister.tri");
    EXPECT_EQ(same_manifold(m0, m1), FALSE);
    EXPECT_EQ(same_manifold(m1, m0), FALSE);
    free_triangulation(m0);
    free_triangulation(m1);
}

// A pair that is never the same takes all 1000 rounds: 500 retriangulations of
// the second triangulation, then 500 of the first, all from one rand sequence.
TEST(SameManifold, RetriangulatesTheSecondThenTheFirst)
{
    FormsScope scope(&dedup_forms);
    Triangulation *m0 = read_dedup_fixture("figure_eight.tri");
    Triangulation *m1 = read_dedup_fixture("sister.tri");
    Triangulation *copy0 = read_dedup_fixture("figure_eight.tri");
    Triangulation *copy1 = read_dedup_fixture("sister.tri");

    std::srand(12345);
    ASSERT_EQ(same_manifold(m0, m1), FALSE);
    const int next_draw = std::rand();

    std::srand(12345);
    for (int i = 0; i < 500; i++)
        randomize_triangulation(copy1);
    for (int i = 0; i < 500; i++)
        randomize_triangulation(copy0);

    EXPECT_EQ(gluings(m0), gluings(copy0));
    EXPECT_EQ(gluings(m1), gluings(copy1));
    EXPECT_EQ(std::rand(), next_draw);
    for (Triangulation *m : {m0, m1, copy0, copy1})
        free_triangulation(m);
}
