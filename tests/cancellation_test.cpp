// Cancellation of pillows and removal of edges of order one: results, list
// positions, where_to_resume, the singular data of the merged class, and the
// refusals that must leave everything as it was.

#include <gtest/gtest.h>

#include <cctype>
#include <utility>
#include <vector>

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

// Applies two_to_three(get_tet(m, k), f) for each (k, f), checking each move.
void grow(Triangulation *m, const std::vector<std::pair<int, int>> &moves, const TriangulationBaseline &base)
{
    for (auto [k, f] : moves) {
        ASSERT_EQ(two_to_three(get_tet(m, k), static_cast<FaceIndex>(f), &m->num_tetrahedra, FALSE), result_ok);
        ASSERT_EQ(invariant_faults(m, base), "");
    }
}

std::string state(Triangulation *m) { return std::to_string(m->num_tetrahedra) + " tets; " + edge_list_summary(m); }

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

class SingleMoves : public testing::TestWithParam<SingleMoveCase> {};

TEST_P(SingleMoves, AgreeWithTheIndependentModel)
{
    const SingleMoveCase &c = GetParam();
    Triangulation *m = read_fixture("g7.tri");
    TriangulationBaseline base = take_baseline(m);
    grow(m, c.moves, base);
    ASSERT_EQ(state(m), c.before);
    std::string fingerprint = gluing_fingerprint(m);

    EdgeClass *edge = edge_in_list(m, c.position);
    EdgeClass *where_to_resume = nullptr;
    FuncResult result = c.operation == Operation::cancel
                            ? cancel_tetrahedra(edge, &where_to_resume, &m->num_tetrahedra)
                            : remove_edge_of_order_one(edge, &where_to_resume, &m->num_tetrahedra);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(state(m), c.after);
    EXPECT_EQ(invariant_faults(m, base), "");
    if (result == result_ok) {
        EXPECT_EQ(edge_list_position(m, where_to_resume), c.where_to_resume);
    } else {
        EXPECT_EQ(gluing_fingerprint(m), fingerprint);
    }
    free_triangulation(m);
}

INSTANTIATE_TEST_SUITE_P(G7, SingleMoves, testing::ValuesIn(single_moves),
                         [](const testing::TestParamInfo<SingleMoveCase> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; p++)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
