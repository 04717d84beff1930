// The order-four moves (4-4, the double removal of adjacent order-4 edges)
// and the 1-4 move.

#include <gtest/gtest.h>

#include <algorithm>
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
#include "simplify_triangulation.h"
#include "triangulations.h"

namespace {

enum class Operation { four_four, adjacent_fours };

struct OrderFourCase {
    const char *name;
    std::vector<std::pair<int, int>> moves;
    int position;
    Operation operation;
    const char *before;
    const char *after;
    int where_to_resume;
};

const OrderFourCase order_four_cases[] = {
    {"4-4, first position does not qualify", {{1, 2}}, 4, Operation::four_four, "8 tets; 7s1 3 17s0 6 4 5 3 3",
     "8 tets; 7s1 2 17s0 5 6 4 3 4", 3},
    {"4-4, first position qualifies", {{4, 1}}, 4, Operation::four_four, "8 tets; 7s1 17s0 3 3 4 5 5 4",
     "8 tets; 7s1 4 17s0 2 3 4 5 6", 4},
    {"adjacent fours", {{3, 1}, {6, 0}, {3, 0}}, 0, Operation::adjacent_fours, "10 tets; 4 8s1 3 23s0 4 3 3 5 3 4",
     "9 tets; 8s1 3 5 22s0 4 3 4 3 2", -1},
};

// Cases show by name in the test list.
void PrintTo(const OrderFourCase &c, std::ostream *os) { *os << c.name; }

// The golden values of this table (the lists before and after, and the
// resume position) were recorded from the moves when they were written and
// checked then against an independent model of the moves, which this
// repository does not keep. The 2-3 moves of each case reproduce the triangulation
// before; after a deliberate change of a move, rerunning a case prints the
// new lists to record.
class OrderFourOnGrownG7 : public testing::TestWithParam<OrderFourCase> {};

FuncResult apply_order_four(Operation operation, EdgeClass *edge, EdgeClass **where_to_resume, Triangulation *m)
{
    return operation == Operation::four_four ? create_new_order_four(edge, where_to_resume, &m->num_tetrahedra)
                                             : edges_of_order_four(edge, where_to_resume, &m->num_tetrahedra);
}

TEST_P(OrderFourOnGrownG7, GivesTheRecordedListsAndResumePoint)
{
    const OrderFourCase &c = GetParam();
    Triangulation *m = read_fixture("g7.tri");
    TriangulationBaseline base = take_baseline(m);
    apply_two_to_three_moves(m, c.moves, base);
    ASSERT_EQ(tets_and_edge_list(m), c.before);

    EdgeClass *edge = edge_class_at(m, c.position);
    EdgeClass *where_to_resume = nullptr;
    FuncResult result = apply_order_four(c.operation, edge, &where_to_resume, m);
    EXPECT_EQ(result, result_ok);
    EXPECT_EQ(tets_and_edge_list(m), c.after);
    EXPECT_EQ(invariant_faults(m, base), "");
    if (c.operation == Operation::four_four) {
        EXPECT_EQ(list_position(m, where_to_resume), c.where_to_resume);
    }
    free_triangulation(m);
}

INSTANTIATE_TEST_SUITE_P(G7, OrderFourOnGrownG7, testing::ValuesIn(order_four_cases),
                         [](const testing::TestParamInfo<OrderFourCase> &instance) {
                             return parameter_name(instance.param.name);
                         });


int count_classes(Triangulation *m, int order)
{
    int n = 0;
    for (EdgeClass *e : all_edge_classes(m))
        if (e->order == order)
            n++;
    return n;
}

// Every order-4 class of grown triangulations, each on a fresh copy, with
// both order-four operations.
TEST(OrderFourMoves, EveryOrderFourClassOfGrownTriangulations)
{
    int four_four = 0, adjacent = 0, refused = 0;
    for (Operation operation : {Operation::four_four, Operation::adjacent_fours})
        for_each_move_site(GrowthPlan{"g7.tri", "F1L.tri", 60, 2, 5}, [&](MoveSite &site) {
            mix_and_add_loops(site);
            Triangulation *m = site.manifold;
            EdgeClass *edge = site.edge;
            if (edge->order != 4)
                return;
            int n = m->num_tetrahedra;
            std::string fingerprint = gluing_fingerprint(m);
            std::string summary = edge_list_summary(m);
            int fours = count_classes(m, 4);
            bool singular = edge->is_singular;
            EdgeClass *where_to_resume = nullptr;
            FuncResult result = apply_order_four(operation, edge, &where_to_resume, m);
            EXPECT_EQ(invariant_faults(m, site.baseline), "");
            if (singular) {
                EXPECT_EQ(result, result_failed);
            }
            if (result == result_ok) {
                EXPECT_GE(list_position(m, where_to_resume), at_begin_sentinel);
                if (operation == Operation::four_four) {
                    four_four++;
                    EXPECT_EQ(m->num_tetrahedra, n);
                    EXPECT_EQ(list_position(m, edge), not_in_list);
                } else {
                    adjacent++;
                    EXPECT_EQ(m->num_tetrahedra, n - 1);
                    EXPECT_LE(count_classes(m, 4), fours);
                }
            } else {
                refused++;
                EXPECT_EQ(gluing_fingerprint(m), fingerprint);
                EXPECT_EQ(edge_list_summary(m), summary);
            }
        });
    EXPECT_GT(four_four, 10);
    EXPECT_GT(adjacent, 0);
    std::printf("4-4 moves %d, double removals %d, refused %d\n", four_four, adjacent, refused);
}

// One tetrahedron whose faces 0-1 and 2-3 are paired so that a class of
// order 4 goes four times round it.
TEST(CreateNewOrderFour, RefusesRepeatedTetrahedraAndOtherClasses)
{
    Triangulation *m = new_unglued_triangulation(1);
    Tetrahedron *tet = tet_at(m, 0);
    glue_face(tet, 0, tet, permutation_of("1302"));
    glue_face(tet, 2, tet, permutation_of("2031"));
    build_classes_and_cusps(m);
    ASSERT_EQ(edge_list_summary(m), "4 2");
    std::string fingerprint = gluing_fingerprint(m);
    for (EdgeClass *edge : all_edge_classes(m)) {
        EdgeClass *where_to_resume = nullptr;
        EXPECT_EQ(create_new_order_four(edge, &where_to_resume, &m->num_tetrahedra), result_failed);
    }
    EXPECT_EQ(gluing_fingerprint(m), fingerprint);
    EXPECT_EQ(edge_list_summary(m), "4 2");
    free_triangulation(m);

    // A singular class of order 4, and a class of order 6.
    for (const char *name : {"F2L.tri", "F1.tri"}) {
        Triangulation *f = read_fixture(name);
        std::string before = gluing_fingerprint(f);
        for (EdgeClass *edge : all_edge_classes(f)) {
            EdgeClass *where_to_resume = nullptr;
            EXPECT_EQ(create_new_order_four(edge, &where_to_resume, &f->num_tetrahedra), result_failed);
            EXPECT_EQ(edges_of_order_four(edge, &where_to_resume, &f->num_tetrahedra), result_failed);
        }
        EXPECT_EQ(gluing_fingerprint(f), before);
        free_triangulation(f);
    }
}

// The 1-4 move: three more tetrahedra, a finite vertex before the old
// vertex 0 cusp, four order-3 classes before the old edge 0 class, and each
// old class one more edge per occurrence in the tetrahedron.
TEST(OneToFour, ConesATetrahedronFromANewFiniteVertex)
{
    for (int k = 0; k < 2; k++) {
        Triangulation *m = read_fixture("F1.tri");
        for (EdgeClass *e : all_edge_classes(m))
            add_loop_round_edge_end(e, 1, M, 1);
        TriangulationBaseline base = take_baseline(m);
        ASSERT_EQ(invariant_faults(m, base), "");
        Tetrahedron *tet = get_tet(m, k);
        Cusp *cusp0 = tet->cusp[0];
        EdgeClass *class0 = tet->edge_class[0];
        std::vector<std::pair<EdgeClass *, int>> valences;
        for (EdgeClass *e : all_edge_classes(m)) {
            int occurrences = 0;
            for (int i = 0; i < 6; i++)
                occurrences += tet->edge_class[i] == e;
            valences.push_back({e, e->order + occurrences});
        }
        one_to_four(tet, &m->num_tetrahedra, -1);
        EXPECT_EQ(m->num_tetrahedra, 5);
        Cusp *finite = cusp0->prev;
        ASSERT_NE(finite, &m->cusp_list_begin);
        EXPECT_EQ(finite->is_finite, TRUE);
        EXPECT_EQ(finite->index, -1);
        for (auto [e, order] : valences)
            EXPECT_EQ(e->order, order);
        EdgeClass *e = class0;
        for (int i = 3; i >= 0; i--) {
            e = e->prev;
            EXPECT_EQ(e->order, 3);
            EXPECT_EQ(e->is_singular, FALSE);
            EXPECT_TRUE(e->incident_tet->cusp[one_vertex_at_edge[e->incident_edge_index]] == finite ||
                        e->incident_tet->cusp[other_vertex_at_edge[e->incident_edge_index]] == finite);
        }
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(get_tet(m, k + i)->cusp[i], finite);
        base.cusp_euler.push_back({finite, 4});  // a sphere link: 2 x (V - E + F) = 2 x 2
        EXPECT_EQ(invariant_faults(m, base), "");
        free_triangulation(m);
    }
}

// A face of the tetrahedron glued to itself stays glued to itself, in its
// new tetrahedron, rather than naming the released one.
TEST(OneToFour, KeepsAFaceGluedToItselfInItsNewTetrahedron)
{
    Triangulation *m = read_fixture("F1.tri");
    Tetrahedron *tet = get_tet(m, 0);
    Tetrahedron *other = get_tet(m, 1);
    int other_face = evaluate_permutation(tet->gluing[1], 1);
    tet->neighbor[1] = tet;
    tet->gluing[1] = permutation_of("2103");
    one_to_four(tet, &m->num_tetrahedra, -1);
    for (int i = 0; i < 4; i++)
        for (int f = 0; f < 4; f++)
            EXPECT_GE(list_position(m, get_tet(m, i)->neighbor[f]), 0);
    EXPECT_EQ(get_tet(m, 1)->neighbor[1], get_tet(m, 1));
    EXPECT_EQ(get_tet(m, 1)->gluing[1], permutation_of("2103"));
    other->neighbor[other_face] = other;  // the face the test cut loose
    free_triangulation(m);
}


// Gluings that lead the walk round an order-4 class into a cycle that never
// comes back to its start: both walks end in their fatal error, not in an
// endless loop. Every face is glued by the identity, so each step swaps the
// near and left faces; tetrahedra 1..4 form the cycle.
void walk_into_a_cycle(FuncResult (*operation)(EdgeClass *, EdgeClass **, int *))
{
    Triangulation *m = new_unglued_triangulation(5);
    EdgeClass *edge = my_new<EdgeClass>(1);
    EdgeClass *other = my_new<EdgeClass>(1);
    initialize_edge_class(edge);
    initialize_edge_class(other);
    edge->order = 4;
    other->order = 7;
    edge->incident_tet = tet_at(m, 0);
    edge->incident_edge_index = 5;
    const int next[5][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {1, 1}};  // across faces 2 and 3
    for (int k = 0; k < 5; k++) {
        Tetrahedron *tet = tet_at(m, k);
        for (int f = 0; f < 4; f++) {
            tet->neighbor[f] = tet_at(m, f >= 2 ? next[k][f - 2] : k);
            tet->gluing[f] = identity_permutation;
        }
        for (int e = 0; e < 6; e++)
            tet->edge_class[e] = e == 5 ? edge : other;
    }
    EdgeClass *where_to_resume;
    operation(edge, &where_to_resume, &m->num_tetrahedra);
}

TEST(OrderFourMoves, WalksOnBadGluingsEndInAFatalError)
{
    ChildResult four_four = run_in_child([] { walk_into_a_cycle(create_new_order_four); });
    EXPECT_EQ(four_four.exit_status, 1);
    EXPECT_EQ(four_four.err,
              "A fatal error has occurred in the function create_new_order_four() in the file simplify_triangulation.\n");
    ChildResult adjacent = run_in_child([] { walk_into_a_cycle(edges_of_order_four); });
    EXPECT_EQ(adjacent.exit_status, 1);
    EXPECT_EQ(adjacent.err,
              "A fatal error has occurred in the function edges_of_order_four() in the file simplify_triangulation.\n");
}

}  // namespace
