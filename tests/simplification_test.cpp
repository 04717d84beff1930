// Random retriangulation and simplification: the exact rand draws, the
// triangulations they lead to, and the invariants after every call.

#include <gtest/gtest.h>

#include <cstdlib>

#include "dedup_forms.h"
#include "lists.h"
#include "move_helpers.h"
#include "test_support.h"
#include "validator.h"
#include "kernel.h"
#include "simplify_triangulation.h"
#include "triangulations.h"

namespace {

// The draw counts and triangulations of the next two tests were recorded
// from the randomization when it was written and checked then against an
// independent model of it, which this repository does not keep. They come
// from the unseeded rand sequence through count_rand_draws (the replay in the
// test support); after a deliberate change of the draws, rerunning the tests
// prints the new values to record.
TEST(RandomizeTriangulation, FirstCallOnG7GivesTheRecordedDrawsAndGluings)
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

TEST(RandomizeTriangulation, HundredCallsOnG7GiveTheRecordedDrawsAndGluings)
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


// Every 2-3 move on a one-tetrahedron triangulation is refused: each of the
// 4 attempts draws two numbers and nothing more, and the closing
// simplification, with nothing to do, makes six passes over three classes.
TEST(RandomizeTriangulation, RefusedMovesDrawTwoEachAndTriggerNothing)
{
    Triangulation *m = read_fixture("F2L.tri");
    std::string fingerprint = gluing_fingerprint(m);
    std::string summary = edge_list_summary(m);
    EXPECT_EQ(count_rand_draws([&] { randomize_triangulation(m); }), 8 + 6 * 3);
    EXPECT_EQ(gluing_fingerprint(m), fingerprint);
    EXPECT_EQ(edge_list_summary(m), summary);
    free_triangulation(m);
}

// No class of order 1 to 4: easy_simplification finds nothing, and the
// random passes draw once per class in each of exactly six passes.
TEST(BasicSimplification, SixPassesWhenNothingQualifies)
{
    struct Case {
        const char *name;
        int classes;
    };
    for (Case c : {Case{"F1.tri", 2}, Case{"F1L.tri", 2}}) {
        Triangulation *m = read_fixture(c.name);
        std::string fingerprint = gluing_fingerprint(m);
        EXPECT_EQ(count_rand_draws([&] { basic_simplification(m); }), 6 * c.classes) << c.name;
        EXPECT_EQ(gluing_fingerprint(m), fingerprint);
        free_triangulation(m);
    }
}

TEST(EasySimplification, FalseAndUnchangedWhenEveryClassIsRefused)
{
    Triangulation *m = read_fixture("F2L.tri");
    std::string fingerprint = gluing_fingerprint(m);
    EXPECT_EQ(count_rand_draws([&] { EXPECT_EQ(easy_simplification(m), FALSE); }), 0);
    EXPECT_EQ(gluing_fingerprint(m), fingerprint);
    free_triangulation(m);
}

TEST(EasySimplification, ShrinksAGrownTriangulationAndKeepsTheInvariants)
{
    for (unsigned seed = 1; seed <= 10; seed++) {
        Triangulation *m = read_fixture("g7.tri");
        TriangulationBaseline base = take_baseline(m);
        grow_by_two_to_three(m, 25, seed);
        ASSERT_EQ(invariant_faults(m, base), "");
        int grown = m->num_tetrahedra;
        EXPECT_EQ(count_rand_draws([&] { EXPECT_EQ(easy_simplification(m), TRUE); }), 0);
        EXPECT_LT(m->num_tetrahedra, grown);
        EXPECT_EQ(invariant_faults(m, base), "");
        // A second run finds nothing more.
        std::string fingerprint = gluing_fingerprint(m);
        EXPECT_EQ(easy_simplification(m), FALSE);
        EXPECT_EQ(gluing_fingerprint(m), fingerprint);
        basic_simplification(m);
        EXPECT_EQ(invariant_faults(m, base), "");
        free_triangulation(m);
    }
}

TEST(RandomizeTriangulation, SameResultFromTheSameRandState)
{
    Triangulation *first = read_fixture("F1L.tri");
    Triangulation *second = read_fixture("F1L.tri");
    std::srand(1);
    randomize_triangulation(first);
    std::srand(1);
    randomize_triangulation(second);
    EXPECT_EQ(gluing_fingerprint(first), gluing_fingerprint(second));
    EXPECT_EQ(edge_list_summary(first), edge_list_summary(second));
    free_triangulation(first);
    free_triangulation(second);
}

// Draws of successive calls on F1 from the unseeded state; each call draws
// 8 per tetrahedron for its 2-3 moves and at least six passes' worth after.
TEST(RandomizeTriangulation, DrawsPerCallOnF1)
{
    const int expected[] = {28, 28, 28, 28, 28};
    Triangulation *m = read_fixture("F1.tri");
    TriangulationBaseline base = take_baseline(m);
    int total = 0;
    for (int call = 0; call < 5; call++) {
        int before = total;
        int n = m->num_tetrahedra;
        total = count_rand_draws([&] {
            rand_skip(before);
            randomize_triangulation(m);
        });
        int classes = list_count(all_edge_classes(m));
        EXPECT_EQ(total - before, expected[call]) << "call " << call;
        EXPECT_GE(total - before, 8 * n + 6 * classes);
        EXPECT_EQ(invariant_faults(m, base), "");
    }
    free_triangulation(m);
}

TEST(RandomizeTriangulation, KeepsTheInvariantsAndTheAllocationCount)
{
    for (const char *name : {"F1.tri", "F1L.tri", "F2L.tri", "g7.tri"}) {
        int allocations = malloc_calls();
        Triangulation *m = read_fixture(name);
        TriangulationBaseline base = take_baseline(m);
        for (int call = 0; call < 30; call++) {
            randomize_triangulation(m);
            ASSERT_EQ(invariant_faults(m, base), "") << name << " call " << call;
        }
        free_triangulation(m);
        EXPECT_EQ(malloc_calls(), allocations) << name;
    }
}

// The structure-removal step and the closing Chern-Simons step in the shared
// form; dedup's basic_simplification leaves both alone, and its
// randomization draws the same numbers and gives the same triangulation.
TEST(BasicSimplification, DedupFormLeavesSolutionsAndFudge)
{
    for (const KernelForms *forms : {&shared_forms, &dedup_forms}) {
        FormsScope scope(forms);
        Triangulation *m = read_fixture("F1.tri");
        m->solution_type[complete] = solution_geometric;
        m->solution_type[filled] = solution_geometric;
        m->CS_fudge_is_known = TRUE;
        m->CS_fudge[0] = m->CS_fudge[1] = 0.125;
        basic_simplification(m);
        bool shared = forms == &shared_forms;
        EXPECT_EQ(m->solution_type[complete], shared ? solution_none : solution_geometric);
        EXPECT_EQ(m->solution_type[filled], shared ? solution_none : solution_geometric);
        EXPECT_EQ(m->CS_fudge_is_known, shared ? FALSE : TRUE);
        EXPECT_EQ(m->CS_fudge[0], shared ? 0.0 : 0.125);
        free_triangulation(m);
    }
    Triangulation *shared = read_fixture("g7.tri");
    Triangulation *dedup = read_fixture("g7.tri");
    int shared_draws = count_rand_draws([&] { randomize_triangulation(shared); });
    int dedup_draws = count_rand_draws([&] {
        FormsScope scope(&dedup_forms);
        randomize_triangulation(dedup);
    });
    EXPECT_EQ(dedup_draws, shared_draws);
    EXPECT_EQ(gluing_fingerprint(dedup), gluing_fingerprint(shared));
    EXPECT_EQ(edge_list_summary(dedup), edge_list_summary(shared));
    free_triangulation(shared);
    free_triangulation(dedup);
}

TEST(RandomizeTriangulation, ClearsTheSolutionTypes)
{
    Triangulation *m = read_fixture("g7.tri");
    m->solution_type[complete] = solution_geometric;
    m->solution_type[filled] = solution_flat;
    randomize_triangulation(m);
    EXPECT_EQ(m->solution_type[complete], solution_none);
    EXPECT_EQ(m->solution_type[filled], solution_none);
    free_triangulation(m);
}

TEST(GetTet, PicksByListPositionAndIsFatalOutOfRange)
{
    Triangulation *m = read_fixture("g7.tri");
    for (int k = 0; k < 7; k++)
        EXPECT_EQ(get_tet(m, k), tet_at(m, k));
    free_triangulation(m);
    for (int index : {7, -1}) {
        ChildResult child = run_in_child([index] {
            Triangulation *g7 = read_triangulation_text(file_contents(test_data_path("g7.tri")));
            get_tet(g7, index);
        });
        EXPECT_EQ(child.exit_status, 1) << index;
        EXPECT_EQ(child.err, "A fatal error has occurred in the function get_tet() in the file simplify_triangulation.\n");
    }
}


// A copy randomizes independently of its freed source, and freeing it
// releases everything both made.
TEST(RandomizeTriangulation, WorksOnACopyWhoseSourceIsFreed)
{
    int allocations = malloc_calls();
    Triangulation *source = read_fixture("g7.tri");
    TriangulationBaseline source_base = take_baseline(source);
    Triangulation *copy = nullptr;
    copy_triangulation(source, &copy);
    std::string summary = edge_list_summary(source);
    free_triangulation(source);
    ASSERT_EQ(edge_list_summary(copy), summary);
    TriangulationBaseline base = take_baseline(copy);
    EXPECT_EQ(base.singular, source_base.singular);
    for (int call = 0; call < 10; call++) {
        randomize_triangulation(copy);
        ASSERT_EQ(invariant_faults(copy, base), "");
    }
    free_triangulation(copy);
    EXPECT_EQ(malloc_calls(), allocations);
}

}  // namespace
