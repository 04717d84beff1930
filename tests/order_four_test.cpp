// The order-four moves (4-4, the double removal of adjacent order-4 edges)
// and the 1-4 move.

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

void grow(Triangulation *m, const std::vector<std::pair<int, int>> &moves, const TriangulationBaseline &base)
{
    for (auto [k, f] : moves) {
        ASSERT_EQ(two_to_three(get_tet(m, k), static_cast<FaceIndex>(f), &m->num_tetrahedra, FALSE), result_ok);
        ASSERT_EQ(invariant_faults(m, base), "");
    }
}

std::string state(Triangulation *m) { return std::to_string(m->num_tetrahedra) + " tets; " + edge_list_summary(m); }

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

class OrderFourMoves : public testing::TestWithParam<OrderFourCase> {};

TEST_P(OrderFourMoves, AgreeWithTheIndependentModel)
{
    const OrderFourCase &c = GetParam();
    Triangulation *m = read_fixture("g7.tri");
    TriangulationBaseline base = take_baseline(m);
    grow(m, c.moves, base);
    ASSERT_EQ(state(m), c.before);

    EdgeClass *edge = edge_in_list(m, c.position);
    EdgeClass *where_to_resume = nullptr;
    FuncResult result = c.operation == Operation::four_four
                            ? create_new_order_four(edge, &where_to_resume, &m->num_tetrahedra)
                            : edges_of_order_four(edge, &where_to_resume, &m->num_tetrahedra);
    EXPECT_EQ(result, result_ok);
    EXPECT_EQ(state(m), c.after);
    EXPECT_EQ(invariant_faults(m, base), "");
    if (c.operation == Operation::four_four) {
        EXPECT_EQ(edge_list_position(m, where_to_resume), c.where_to_resume);
    }
    free_triangulation(m);
}

INSTANTIATE_TEST_SUITE_P(G7, OrderFourMoves, testing::ValuesIn(order_four_cases),
                         [](const testing::TestParamInfo<OrderFourCase> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; p++)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
