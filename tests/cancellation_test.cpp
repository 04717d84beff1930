// Cancellation of pillows and removal of edges of order one: results, list
// positions, where_to_resume, the singular data of the merged class, and the
// refusals that must leave everything as it was.

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <utility>
#include <vector>

#include "hand_built.h"
#include "lists.h"
#include "move_helpers.h"
#include "test_support.h"
#include "validator.h"
#include "kernel.h"
#include "isometry_cusped.h"
#include "simplify_triangulation.h"
#include "triangulations.h"

namespace {

enum class Operation { cancel, order_one };

struct SingleMoveCase {
    const char *name;
    std::vector<std::pair<int, int>> moves;
    int position;
    Operation operation;
    const char *before;
    FuncResult result;
    const char *after;
    int where_to_resume;
};

const SingleMoveCase single_moves[] = {
    {"cancel after (2,2)", {{2, 2}}, 4, Operation::cancel, "8 tets; 8s1 19s0 3 5 2 4 3 4", result_ok,
     "6 tets; 15s0 7s1 3 4 3 4", 2},
    {"order one after (5,1),(4,1)", {{5, 1}, {4, 1}}, 5, Operation::order_one, "9 tets; 7s1 20s0 4 4 3 1 4 7 4",
     result_ok, "8 tets; 7s1 23s0 4 2 1 4 3 4", 4},
    {"order one, both bottoms fail", {{4, 2}, {3, 3}, {4, 3}}, 9, Operation::order_one,
     "10 tets; 2 6s1 3 24s0 3 5 4 9 3 1", result_failed, "10 tets; 2 6s1 3 24s0 3 5 4 9 3 1", 0},
};

// Cases show by name in the test list.
void PrintTo(const SingleMoveCase &c, std::ostream *os) { *os << c.name; }

// The golden values of this table (the lists before and after, and the
// resume position) were recorded from the moves when they were written and
// checked then against an independent model of the moves, which this
// repository does not keep. The 2-3 moves of each case reproduce the triangulation
// before; after a deliberate change of a move, rerunning a case prints the
// new lists to record.
class CancellationOnGrownG7 : public testing::TestWithParam<SingleMoveCase> {};

TEST_P(CancellationOnGrownG7, GivesTheRecordedListsAndResumePoint)
{
    const SingleMoveCase &c = GetParam();
    Triangulation *m = read_fixture("g7.tri");
    TriangulationBaseline base = take_baseline(m);
    apply_two_to_three_moves(m, c.moves, base);
    ASSERT_EQ(tets_and_edge_list(m), c.before);
    std::string fingerprint = gluing_fingerprint(m);

    EdgeClass *edge = edge_class_at(m, c.position);
    EdgeClass *where_to_resume = nullptr;
    FuncResult result = c.operation == Operation::cancel
                            ? cancel_tetrahedra(edge, &where_to_resume, &m->num_tetrahedra)
                            : remove_edge_of_order_one(edge, &where_to_resume, &m->num_tetrahedra);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(tets_and_edge_list(m), c.after);
    EXPECT_EQ(invariant_faults(m, base), "");
    if (result == result_ok) {
        EXPECT_EQ(list_position(m, where_to_resume), c.where_to_resume);
    } else {
        EXPECT_EQ(gluing_fingerprint(m), fingerprint);
    }
    free_triangulation(m);
}

INSTANTIATE_TEST_SUITE_P(G7, CancellationOnGrownG7, testing::ValuesIn(single_moves),
                         [](const testing::TestParamInfo<SingleMoveCase> &instance) {
                             return parameter_name(instance.param.name);
                         });


// The classes a cancellation of `edge` merges: the opposite edge in the
// incident tetrahedron (which survives) and in its neighbour (absorbed).
struct Pillow {
    Tetrahedron *tet[2];
    EdgeClass *kept, *absorbed;
};

Pillow pillow_of(EdgeClass *edge)
{
    Pillow p;
    EdgeIndex e = edge->incident_edge_index;
    int v0 = one_vertex_at_edge[e], v1 = other_vertex_at_edge[e];
    int v2 = remaining_face[v1][v0], v3 = remaining_face[v0][v1];
    p.tet[0] = edge->incident_tet;
    p.tet[1] = p.tet[0]->neighbor[v2];
    Permutation g = p.tet[0]->gluing[v2];
    p.kept = p.tet[0]->edge_class[edge_between_vertices[v2][v3]];
    p.absorbed = p.tet[1]->edge_class[edge_between_vertices[evaluate_permutation(g, v2)][evaluate_permutation(g, v3)]];
    return p;
}

// What a cancellation of a pillow must give, read before the move: the
// merged class has as many edges as the two classes had outside the pair,
// carries the singular data of whichever was singular, and where_to_resume
// is the class before the removed one (before the absorbed one when that
// came first).
struct PillowExpectation {
    int order;
    int singular_index;
    double singular_order;
    EdgeClass *resume;
    bool absorbed_is_side;    // the absorbed class is also a side edge of the first tetrahedron
    bool both_singular;       // two distinct singular classes, which never merge
};

PillowExpectation expectation_of(EdgeClass *edge, const Pillow &p)
{
    PillowExpectation x;
    int in_pair = 0;
    for (Tetrahedron *t : p.tet)
        for (int e = 0; e < 6; e++)
            if (t->edge_class[e] == p.kept || t->edge_class[e] == p.absorbed)
                in_pair++;
    x.order = p.kept->order + (p.kept == p.absorbed ? 0 : p.absorbed->order) - in_pair;
    EdgeClass *singular_source = p.absorbed->is_singular ? p.absorbed : p.kept;
    x.singular_index = singular_source->singular_index;
    x.singular_order = singular_source->singular_order;
    x.resume = edge->prev == p.absorbed ? p.absorbed->prev : edge->prev;
    x.absorbed_is_side = false;
    for (int e = 0; e < 6; e++)
        if (p.tet[0]->edge_class[e] == p.absorbed && e != edge->incident_edge_index)
            x.absorbed_is_side = true;
    x.both_singular = p.kept->is_singular && p.absorbed->is_singular && p.kept != p.absorbed;
    return x;
}

// Every order-2 class of many grown triangulations, each cancelled on a fresh
// copy, against what its pillow says; refusals change nothing.
TEST(CancelTetrahedra, EveryPillowOfGrownTriangulations)
{
    int cancelled = 0, singular_merges = 0, both_singular = 0, resume_behind_absorbed = 0, shared_sides = 0;
    for_each_move_site(GrowthPlan{"g7.tri", "F1L.tri", 60, 2, 5}, [&](MoveSite &site) {
        mix_and_add_loops(site);
        Triangulation *m = site.manifold;
        EdgeClass *edge = site.edge;
        if (edge->order != 2 || edge->is_singular)
            return;
        Pillow p = pillow_of(edge);
        PillowExpectation expected = expectation_of(edge, p);
        bool absorbed_singular = p.absorbed->is_singular;
        EdgeClass *edge_prev = edge->prev;
        int n = m->num_tetrahedra;
        std::string fingerprint = gluing_fingerprint(m);
        std::string summary = edge_list_summary(m);

        EdgeClass *where_to_resume = nullptr;
        FuncResult result = cancel_tetrahedra(edge, &where_to_resume, &m->num_tetrahedra);
        EXPECT_EQ(invariant_faults(m, site.baseline), "");
        if (expected.both_singular) {
            both_singular++;
            EXPECT_EQ(result, result_failed);
        }
        if (result == result_ok) {
            cancelled++;
            EXPECT_EQ(m->num_tetrahedra, n - 2);
            EXPECT_EQ(p.kept->order, expected.order);
            EXPECT_EQ(p.kept->singular_index, expected.singular_index);
            EXPECT_EQ(p.kept->singular_order, expected.singular_order);
            EXPECT_EQ(where_to_resume, expected.resume);
            if (absorbed_singular)
                singular_merges++;
            if (expected.resume != edge_prev)
                resume_behind_absorbed++;
            if (expected.absorbed_is_side)
                shared_sides++;
        } else {
            EXPECT_EQ(gluing_fingerprint(m), fingerprint);
            EXPECT_EQ(edge_list_summary(m), summary);
        }
    });
    // The cases worth seeing all occurred.
    EXPECT_GT(cancelled, 20);
    EXPECT_GT(singular_merges, 0);
    EXPECT_GT(resume_behind_absorbed, 0);
    EXPECT_GT(shared_sides, 0);
    std::printf("cancelled %d, singular merges %d, both singular %d, resume behind absorbed %d, shared sides %d\n",
                cancelled, singular_merges, both_singular, resume_behind_absorbed, shared_sides);
}

// Both opposite classes singular: two singular edges never merge.
TEST(CancelTetrahedra, RefusesToMergeTwoSingularClasses)
{
    Triangulation *m = read_fixture("g7.tri");
    ASSERT_EQ(two_to_three(get_tet(m, 2), 2, &m->num_tetrahedra, FALSE), result_ok);
    EdgeClass *edge = edge_class_at(m, 4);
    ASSERT_EQ(edge->order, 2);
    Pillow p = pillow_of(edge);
    ASSERT_NE(p.kept, p.absorbed);
    EdgeClass *plain = p.kept->is_singular ? p.absorbed : p.kept;
    ASSERT_EQ(plain->is_singular, FALSE);
    plain->is_singular = TRUE;
    plain->singular_index = 2;
    plain->singular_order = 5.0;
    std::string fingerprint = gluing_fingerprint(m);
    std::string summary = edge_list_summary(m);
    EdgeClass *where_to_resume = nullptr;
    EXPECT_EQ(cancel_tetrahedra(edge, &where_to_resume, &m->num_tetrahedra), result_failed);
    EXPECT_EQ(gluing_fingerprint(m), fingerprint);
    EXPECT_EQ(edge_list_summary(m), summary);
    free_triangulation(m);
}

// A pillow that is the whole triangulation: two tetrahedra glued along the
// faces at edge 5, each with its faces 0 and 1 glued to each other.
TEST(CancelTetrahedra, RefusesAPillowWhoseOuterFacesAreGluedWithinThePair)
{
    Triangulation *m = new_unglued_triangulation(2);
    Tetrahedron *t0 = tet_at(m, 0), *t1 = tet_at(m, 1);
    glue_face(t0, 2, t1, permutation_of("1023"));
    glue_face(t0, 3, t1, permutation_of("1023"));
    glue_face(t0, 0, t0, permutation_of("1302"));
    glue_face(t1, 0, t1, permutation_of("1302"));
    build_classes_and_cusps(m);
    TriangulationBaseline base = take_baseline(m);
    ASSERT_EQ(invariant_faults(m, base), "");
    EdgeClass *edge = t0->edge_class[5];
    ASSERT_EQ(edge->order, 2);
    ASSERT_NE(t0->edge_class[0], t1->edge_class[0]);
    std::string fingerprint = gluing_fingerprint(m);
    std::string summary = edge_list_summary(m);
    EdgeClass *where_to_resume = nullptr;
    EXPECT_EQ(cancel_tetrahedra(edge, &where_to_resume, &m->num_tetrahedra), result_failed);
    EXPECT_EQ(gluing_fingerprint(m), fingerprint);
    EXPECT_EQ(edge_list_summary(m), summary);
    EXPECT_EQ(m->num_tetrahedra, 2);
    free_triangulation(m);
}

// An outer face of the pillow glued to itself: cancelling would glue a
// surviving tetrahedron to a released one, so it is refused.
TEST(CancelTetrahedra, RefusesAnOuterFaceGluedToItself)
{
    Triangulation *m = read_fixture("g7.tri");
    ASSERT_EQ(two_to_three(get_tet(m, 2), 2, &m->num_tetrahedra, FALSE), result_ok);
    EdgeClass *edge = edge_class_at(m, 4);
    ASSERT_EQ(edge->order, 2);
    Tetrahedron *tet = edge->incident_tet;
    FaceIndex outer = one_vertex_at_edge[edge->incident_edge_index];
    Tetrahedron *saved_nbr = tet->neighbor[outer];
    Permutation saved_gluing = tet->gluing[outer];
    tet->neighbor[outer] = tet;
    tet->gluing[outer] = fold_of_face(outer);
    std::string fingerprint = gluing_fingerprint(m);
    std::string summary = edge_list_summary(m);
    EdgeClass *where_to_resume = nullptr;
    EXPECT_EQ(cancel_tetrahedra(edge, &where_to_resume, &m->num_tetrahedra), result_failed);
    EXPECT_EQ(gluing_fingerprint(m), fingerprint);
    EXPECT_EQ(edge_list_summary(m), summary);
    tet->neighbor[outer] = saved_nbr;
    tet->gluing[outer] = saved_gluing;
    free_triangulation(m);
}

// Every order-1 class of grown triangulations: removed with one tetrahedron
// less, or refused without change.
TEST(RemoveEdgeOfOrderOne, EveryOrderOneClassOfGrownTriangulations)
{
    int removed = 0, refused = 0;
    for_each_move_site(GrowthPlan{"g7.tri", "F1.tri", 80, 3, 4}, [&](MoveSite &site) {
        mix_and_add_loops(site);
        Triangulation *m = site.manifold;
        if (site.edge->order != 1)
            return;
        int n = m->num_tetrahedra;
        std::string fingerprint = gluing_fingerprint(m);
        EdgeClass *where_to_resume = nullptr;
        FuncResult result = remove_edge_of_order_one(site.edge, &where_to_resume, &m->num_tetrahedra);
        EXPECT_EQ(invariant_faults(m, site.baseline), "");
        if (result == result_ok) {
            removed++;
            EXPECT_EQ(m->num_tetrahedra, n - 1);
            EXPECT_GE(list_position(m, where_to_resume), at_begin_sentinel);
        } else {
            refused++;
            EXPECT_EQ(gluing_fingerprint(m), fingerprint);
        }
    });
    EXPECT_GT(removed, 0);
    std::printf("removed %d, refused %d\n", removed, refused);
}

TEST(CancelTetrahedra, ClassOfAnotherOrderIsFatal)
{
    ChildResult child = run_in_child([] {
        Triangulation *m = read_triangulation_text(file_contents(test_data_path("F1.tri")));
        EdgeClass *where_to_resume;
        cancel_tetrahedra(m->edge_list_begin.next, &where_to_resume, &m->num_tetrahedra);
    });
    EXPECT_EQ(child.exit_status, 1);
    EXPECT_EQ(child.err,
              "A fatal error has occurred in the function cancel_tetrahedra() in the file simplify_triangulation.\n");
}


// A finite vertex made by the 1-4 move, brought down to two tetrahedra by a
// 3-2 move on one of its edges, and removed with them by cancelling one of
// its order-2 edges: the triangulation is the one before the 1-4 move.
TEST(CancelTetrahedra, RemovesAPillowAroundAFiniteVertex)
{
    for (int k = 0; k < 2; k++) {
        Triangulation *m = read_fixture("F1.tri");
        Triangulation *original = read_fixture("F1.tri");
        TriangulationBaseline base = take_baseline(m);
        int cusps = list_count(all_cusps(m));
        Tetrahedron *tet = get_tet(m, k);
        EdgeClass *class0 = tet->edge_class[0];
        Cusp *cusp0 = tet->cusp[0];
        one_to_four(tet, &m->num_tetrahedra, -1);
        Cusp *finite = cusp0->prev;
        TriangulationBaseline with_vertex = base;
        with_vertex.cusp_euler.push_back({finite, 4});
        ASSERT_EQ(invariant_faults(m, with_vertex), "");

        EdgeClass *where_to_resume = nullptr;
        ASSERT_EQ(three_to_two(class0->prev, &where_to_resume, &m->num_tetrahedra, FALSE), result_ok);
        ASSERT_EQ(invariant_faults(m, with_vertex), "");
        EdgeClass *at_vertex = nullptr;
        for (EdgeClass *e : all_edge_classes(m)) {
            Tetrahedron *t = e->incident_tet;
            if (t->cusp[one_vertex_at_edge[e->incident_edge_index]] == finite ||
                t->cusp[other_vertex_at_edge[e->incident_edge_index]] == finite) {
                EXPECT_EQ(e->order, 2);
                at_vertex = e;
            }
        }
        ASSERT_NE(at_vertex, nullptr);
        ASSERT_EQ(m->num_tetrahedra, 4);

        ASSERT_EQ(cancel_tetrahedra(at_vertex, &where_to_resume, &m->num_tetrahedra), result_ok);
        EXPECT_EQ(m->num_tetrahedra, 2);
        EXPECT_EQ(list_count(all_cusps(m)), cusps);
        EXPECT_GE(list_position(m, where_to_resume), at_begin_sentinel);
        EXPECT_EQ(invariant_faults(m, base), "");
        EXPECT_EQ(edge_list_summary(m), edge_list_summary(original));
        EXPECT_EQ(same_triangulation(original, m), TRUE);
        free_triangulation(m);
        free_triangulation(original);
    }
}

}  // namespace
