// The test support's first homology: abelian groups from relation matrices
// whose invariant factors are known, and H1 of triangulations from their
// face pairings and edge relations against the known groups of the
// manifolds they triangulate.

#include <gtest/gtest.h>

#include "cusp_fixtures.h"
#include "homology.h"
#include "move_helpers.h"
#include "test_support.h"
#include "kernel.h"
#include "triangulations.h"

TEST(Homology, GroupsOfRelationMatrices)
{
    struct Case {
        const char *name;
        AbelianPresentation presentation;
        const char *group;
    };
    const Case cases[] = {
        {"no relation", {3, {}}, "Z^3"},
        {"trivial", {2, {{1, 0}, {0, 1}}}, "0"},
        {"one cyclic factor", {2, {{5, 0}}}, "Z + Z/5"},
        {"gcd of a row", {2, {{4, 6}}}, "Z + Z/2"},
        {"factors made to divide", {2, {{6, 0}, {0, 4}}}, "Z/2 + Z/12"},
        {"not diagonal", {2, {{2, 4}, {6, 8}}}, "Z/2 + Z/4"},
        {"coprime factors merge", {2, {{2, 0}, {0, 3}}}, "Z/6"},
        {"dependent relations", {3, {{1, -1, 0}, {0, 1, -1}, {1, 0, -1}}}, "Z"},
        {"zero relation", {1, {{0}}}, "Z"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(group_text(c.presentation), c.group) << c.name;
}

TEST(Homology, FirstHomologyOfKnownTriangulations)
{
    struct Case {
        const char *name;
        Triangulation *(*build)();
        const char *group;
    };
    const Case cases[] = {
        {"figure-eight knot complement", [] { return read_fixture("F1.tri"); }, "Z"},
        {"its sister", [] { return read_fixture("two_regular_ideal.tri"); }, "Z + Z/5"},
        {"Gieseking manifold", new_gieseking, "Z"},
        // Folded faces, whose generators are trivial: the 3-sphere.
        {"F2L's underlying space", [] { return read_fixture("F2L.tri"); }, "0"},
    };
    for (const Case &c : cases) {
        int allocations = malloc_calls();
        Triangulation *manifold = c.build();
        ASSERT_NE(manifold, nullptr) << c.name;
        EXPECT_EQ(first_homology_of_gluings(manifold), c.group) << c.name;
        // The group is that of the space: 2-3 moves do not change it.
        grow_by_two_to_three(manifold, 12, 5);
        EXPECT_EQ(first_homology_of_gluings(manifold), c.group) << c.name << " grown";
        free_triangulation(manifold);
        EXPECT_EQ(malloc_calls(), allocations) << c.name;
    }
}
