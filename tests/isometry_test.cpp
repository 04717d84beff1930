// The combinatorial isometry test: which pairs of triangulations count as the
// same, the order in which it searches, and what it writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dedup_forms.h"
#include "lists.h"
#include "kernel.h"
#include "isometry_cusped.h"
#include "triangulations.h"
#include "test_support.h"

namespace {



// Checks, face by face and edge by edge, that the image and map fields of
// manifold0's tetrahedra describe an isometry onto manifold1. Empty when they do.
std::string isometry_fault(Triangulation *manifold0, Triangulation *manifold1)
{
    // One flag per tetrahedron of manifold1, indexed by list position. A second arrival at the
    // same position shows that the map is not one to one; with equal counts on both sides,
    // distinct images make it a bijection.
    std::vector<bool> taken(manifold1->num_tetrahedra, false);
    for (Tetrahedron *tet : all_tetrahedra(manifold0)) {
        // The position is looked up before anything is read through tet->image, so a null or
        // foreign pointer is reported here instead of being followed further down.
        int k = list_position(manifold1, tet->image);
        if (k < 0)
            return "an image outside manifold1";
        if (taken[k])
            return "two tetrahedra with one image";
        taken[k] = true;
        // The table holds a negative entry for a value that is not a permutation. This has to come
        // before evaluate_permutation uses the map.
        if (index_by_permutation[tet->map] < 0)
            return "a map that is no permutation";
        for (int f = 0; f < 4; f++) {
            int f1 = evaluate_permutation(tet->map, f);
            Tetrahedron *nbr = tet->neighbor[f];
            // Face f lands on face f1 of the image, so whatever lies across f must land on
            // whatever lies across f1. nbr->image is only compared here, not followed; it gets its
            // own checks when the outer loop reaches nbr.
            if (tet->image->neighbor[f1] != nbr->image)
                return "neighbours not carried to neighbours";
            // Two routes for vertex v must agree: map it and then cross f1 in manifold1, or cross
            // f in manifold0 and then apply the neighbour's map. All four vertices are tried, so
            // the whole permutation is compared.
            for (int v = 0; v < 4; v++)
                if (evaluate_permutation(tet->image->gluing[f1], evaluate_permutation(tet->map, v)) !=
                    evaluate_permutation(nbr->map, evaluate_permutation(tet->gluing[f], v)))
                    return "a gluing not carried to its image";
        }
        for (int i = 0; i < 4; i++)
            for (int j = i + 1; j < 4; j++) {
                // The pairs i < j name the six edges of a tetrahedron. The image edge is found by
                // sending both end vertices through the map, since edge numbers themselves are not
                // carried over directly.
                EdgeClass *e0 = tet->edge_class[edge_between_vertices[i][j]];
                EdgeClass *e1 = tet->image->edge_class[edge_between_vertices[evaluate_permutation(tet->map, i)]
                                                                           [evaluate_permutation(tet->map, j)]];
                // Only the order field and the singular flag are compared. The cone order is left
                // out on purpose of the relation being tested: As3 and As7 have to pass as the
                // same.
                if (e0->order != e1->order || e0->is_singular != e1->is_singular)
                    return "an edge carried to a different kind of edge";
            }
    }
    // Empty means no fault, so callers compare with "" and a failed check prints the reason.
    return "";
}

struct SameCase {
    const char *first;
    const char *second;
    Boolean same;
};

// Several pairs stand in both directions. The search writes only to its first argument, so
// swapping the two is a different search and has to give the same answer.
const SameCase same_cases[] = {
    {"A.tri", "A.tri", TRUE},
    {"A.tri", "Arel.tri", TRUE},
    {"Arel.tri", "A.tri", TRUE},
    {"A.tri", "B.tri", FALSE},
    {"A.tri", "As3.tri", FALSE},       // one edge singular in one of them only
    {"As3.tri", "A.tri", FALSE},
    {"As3.tri", "As7.tri", TRUE},      // cone orders are not compared
    {"figure_eight.tri", "figure_eight_relabelled.tri", TRUE},
    {"figure_eight_relabelled.tri", "figure_eight.tri", TRUE},
    {"figure_eight.tri", "sister.tri", FALSE},
    {"sister.tri", "sister.tri", TRUE},
    {"A_cover.tri", "A_cover.tri", TRUE},
    // The cover maps onto one component of two_A, each of its tetrahedra to
    // the same one: not a bijection, so not the same.
    {"A_cover.tri", "two_A.tri", FALSE},
    {"two_A.tri", "A_cover.tri", FALSE},
};

}  // namespace

TEST(SameTriangulation, TableOfPairs)
{
    FormsScope scope(&dedup_forms);
    for (const SameCase &c : same_cases) {
        Triangulation *m0 = read_dedup_fixture(c.first);
        Triangulation *m1 = read_dedup_fixture(c.second);
        ASSERT_TRUE(m0 != nullptr && m1 != nullptr);
        Boolean same = same_triangulation(m0, m1);
        EXPECT_EQ(same, c.same) << c.first << " against " << c.second;
        // The image and map fields are judged only after a TRUE answer. This catches a search that
        // says yes but leaves a map that is no isometry.
        if (same) {
            EXPECT_EQ(isometry_fault(m0, m1), "") << c.first << " against " << c.second;
        }
        free_triangulation(m0);
        free_triangulation(m1);
    }
}

TEST(SameTriangulation, SameFileIsFoundAtTheFirstAttempt)
{
    FormsScope scope(&dedup_forms);
    for (const char *name : {"A.tri", "figure_eight.tri", "sister.tri"}) {
        Triangulation *m0 = read_dedup_fixture(name);
        Triangulation *m1 = read_dedup_fixture(name);
        ASSERT_EQ(same_triangulation(m0, m1), TRUE) << name;
        // First tetrahedron of manifold1, identity map; and so on throughout.
        int k = 0;
        // k advances in step with the walk over m0, so the tetrahedron at position k must point to
        // the one at position k of m1.
        for (Tetrahedron *t0 : all_tetrahedra(m0)) {
            EXPECT_EQ(t0->image, tet_at(m1, k++)) << name;
            EXPECT_EQ(t0->map, identity_permutation) << name;
        }
        free_triangulation(m0);
        free_triangulation(m1);
    }
}

// With one tetrahedron each, an isometry is one permutation; the one found
// must be the first of the 24 in table order that is an isometry.
TEST(SameTriangulation, TakesTheFirstMapInTableOrder)
{
    FormsScope scope(&dedup_forms);
    Triangulation *m0 = read_dedup_fixture("A.tri");
    Triangulation *m1 = read_dedup_fixture("Arel.tri");
    ASSERT_EQ(same_triangulation(m0, m1), TRUE);
    Tetrahedron *tet0 = tet_at(m0, 0);
    // Saved because the loop below overwrites tet0->map with each candidate.
    Permutation found = tet0->map;
    int found_index = index_by_permutation[found];
    // A negative index would let the loop below run zero times and the test would pass without
    // trying anything.
    ASSERT_GE(found_index, 0);
    EXPECT_NE(found, identity_permutation);  // Arel is relabelled
    // If the map found had index 5, candidates 0 to 4 would be written into tet0 in turn, and each
    // must show a fault.
    for (int i = 0; i < found_index; i++) {
        tet0->image = tet_at(m1, 0);
        tet0->map = permutation_by_index[i];
        EXPECT_NE(isometry_fault(m0, m1), "") << "map " << i << " also works and comes first";
    }
    // With the found map put back the checker must accept it, which shows that the rejections
    // above were not due to a checker that refuses everything.
    tet0->map = found;
    EXPECT_EQ(isometry_fault(m0, m1), "");
    free_triangulation(m0);
    free_triangulation(m1);
}

TEST(SameTriangulation, LabelsAndOrdersAreNotCompared)
{
    FormsScope scope(&dedup_forms);
    // The two texts differ only in the second and third columns, 1 and 2 swapped and 3.000, 5.000
    // against 0.000, 2.000. The gluing words are identical.
    Triangulation *m0 = read_triangulation_text("% ulk\nx\n 1 1 3.000 1vu 1xu 1xw 1vw\n 2 2 5.000 1wu 1vx\n");
    Triangulation *m1 = read_triangulation_text("% ulk\nx\n 1 2 0.000 1vu 1xu 1xw 1vw\n 2 1 2.000 1wu 1vx\n");
    ASSERT_TRUE(m0 != nullptr && m1 != nullptr);
    EXPECT_EQ(same_triangulation(m0, m1), TRUE);
    free_triangulation(m0);
    free_triangulation(m1);
}

TEST(SameTriangulation, DifferentCountsWriteNoImage)
{
    FormsScope scope(&dedup_forms);
    Triangulation *m0 = read_dedup_fixture("A.tri");
    Triangulation *m1 = read_dedup_fixture("figure_eight.tri");
    Tetrahedron marker;
    Tetrahedron *tet0 = tet_at(m0, 0);
    // The marker belongs to no triangulation, so any write to these fields during the calls below
    // would show.
    tet0->image = &marker;
    tet0->map = 0x1B;
    EXPECT_EQ(same_triangulation(m0, m1), FALSE);
    EXPECT_EQ(same_triangulation(m1, m0), FALSE);
    EXPECT_EQ(tet0->image, &marker);
    EXPECT_EQ(tet0->map, 0x1B);
    free_triangulation(m0);
    free_triangulation(m1);
}

TEST(SameTriangulation, TwoEmptyTriangulationsAreNotTheSame)
{
    FormsScope scope(&dedup_forms);
    Triangulation *m0 = read_triangulation_text("% ulk\nempty\n");
    Triangulation *m1 = read_triangulation_text("% ulk\nempty\n");
    ASSERT_TRUE(m0 != nullptr && m1 != nullptr);
    // Makes sure the FALSE below comes from two triangulations of zero tetrahedra: equal counts
    // alone are not enough for a match.
    ASSERT_EQ(m0->num_tetrahedra, 0);
    EXPECT_EQ(same_triangulation(m0, m1), FALSE);
    free_triangulation(m0);
    free_triangulation(m1);
}

TEST(SameTriangulation, ManifoldOneIsLeftUntouched)
{
    FormsScope scope(&dedup_forms);
    Triangulation *m0 = read_dedup_fixture("figure_eight.tri");
    Triangulation *m1 = read_dedup_fixture("figure_eight_relabelled.tri");
    Tetrahedron marker;
    for (Tetrahedron *t : all_tetrahedra(m1)) {
        t->image = &marker;
        t->map = 0x1B;
    }
    // The answer must be TRUE, so a full isometry was recorded, and the loop below shows that none
    // of it went into m1.
    EXPECT_EQ(same_triangulation(m0, m1), TRUE);
    for (Tetrahedron *t : all_tetrahedra(m1)) {
        EXPECT_EQ(t->image, &marker);
        EXPECT_EQ(t->map, 0x1B);
    }
    free_triangulation(m0);
    free_triangulation(m1);
}

// A first triangulation in two pieces: the search reaches only the first
// piece, which is fatal.
TEST(SameTriangulation, DisconnectedFirstTriangulationIsFatal)
{
    // The fatal error ends the process, so the call runs in a child and its status and error text
    // are inspected here.
    ChildResult result = run_in_child([] {
        FormsScope scope(&dedup_forms);
        Triangulation *m0 = read_dedup_fixture("two_A.tri");
        // A second reading of the same file gives equal counts, so the call cannot end early on a
        // difference in size.
        Triangulation *m1 = read_dedup_fixture("two_A.tri");
        same_triangulation(m0, m1);
    });
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "A fatal error has occurred in the function attempt_isometry() in the file isometry.\n");
}

TEST(SameTriangulation, ReleasesWhatItAllocates)
{
    FormsScope scope(&dedup_forms);
    Triangulation *m0 = read_dedup_fixture("figure_eight.tri");
    Triangulation *m1 = read_dedup_fixture("sister.tri");
    // Taken after both files are read, so only the comparisons can change it. It is a balance:
    // after one failing and one succeeding search it must be back at this value.
    int before = malloc_calls();
    EXPECT_EQ(same_triangulation(m0, m1), FALSE);
    EXPECT_EQ(same_triangulation(m0, m0), TRUE);
    EXPECT_EQ(malloc_calls(), before);
    free_triangulation(m0);
    free_triangulation(m1);
}
