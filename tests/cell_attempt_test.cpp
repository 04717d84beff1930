// One attempt at a cell of ordertable's row, under a scripted solver: the
// orders given to the labelled edges before each solve, the solves' starting
// points, and when an attempt gives up.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "cell_attempt.h"
#include "test_support.h"
#include "kernel.h"
#include "triangulations.h"

using namespace cell_attempt_steps;

namespace {

// Fixture B, the folded tetrahedron: labels 1, 2 and 3, and no move applies,
// so the random retriangulation leaves it as it is.
const char *folded_text =
    "% ulk\n"
    "one tetrahedron folded\n"
    " 1 1 4.000 1uv\n"
    " 2 2 4.000 1wx\n"
    " 3 3 2.000 1uw 1wv 1vx 1xu\n";

struct SolveCall {
    Boolean use_previous_solution;
    std::vector<double> orders;  // singular_order of every edge class, list order
};

std::vector<SolveCall> calls;
std::vector<SolutionType> scripted_types;  // the type of each solve; the last repeats
std::vector<double> scripted_residuals;    // the residual after each solve; the last repeats

template <typename T> T scripted(const std::vector<T> &script, size_t n) { return script[std::min(n, script.size() - 1)]; }

SolutionType scripted_solver(Triangulation *manifold, Boolean use_previous_solution)
{
    SolveCall call{use_previous_solution, {}};
    for (EdgeClass *edge : all_edge_classes(manifold))
        call.orders.push_back(edge->singular_order);
    calls.push_back(call);
    SolutionType type = scripted(scripted_types, calls.size() - 1);
    manifold->solution_type[complete] = manifold->solution_type[filled] = type;
    return type;
}

double scripted_residual(Triangulation *) { return scripted(scripted_residuals, calls.size() - 1); }

struct CellAttempt : ::testing::Test {
    Triangulation *manifold = nullptr;

    void SetUp() override
    {
        calls.clear();
        manifold = read_triangulation_text(folded_text);
        ASSERT_NE(manifold, nullptr);
    }
    void TearDown() override
    {
        free_triangulation(manifold);
    }

    EdgeClass *edge_with_label(int label)
    {
        for (EdgeClass *edge : all_edge_classes(manifold))
            if (edge->singular_index == label - 1)
                return edge;
        return nullptr;
    }
};

}  // namespace

// 3i for the first solve from fresh starting values, then 2i ten times from
// the previous solution; 0 throughout the infinity cell.
TEST_F(CellAttempt, OrdersAndStartingPointsOfTheElevenSolves)
{
    scripted_types = {solution_geometric};
    scripted_residuals = {0.0};
    const struct {
        int cell_value;
        double first, rest;
    } cases[] = {{2, 6.0, 4.0}, {3, 9.0, 6.0}, {4, 12.0, 8.0}, {0, 0.0, 0.0}};

    for (const auto &c : cases) {
        calls.clear();
        EXPECT_EQ(attempt_cell_with_solver(manifold, c.cell_value, scripted_solver, scripted_residual), TRUE);
        ASSERT_EQ(calls.size(), 11u);
        for (size_t n = 0; n < calls.size(); n++) {
            EXPECT_EQ(calls[n].use_previous_solution, n == 0 ? FALSE : TRUE) << "solve " << n;
            ASSERT_EQ(calls[n].orders.size(), 3u);
            for (double order : calls[n].orders)
                EXPECT_EQ(order, n == 0 ? c.first : c.rest) << "cell " << c.cell_value << " solve " << n;
        }
    }
}

// Edges labelled 4 or more keep the order the file gives.
TEST_F(CellAttempt, OnlyLabelsOneToThreeChange)
{
    EdgeClass *third = edge_with_label(3);
    ASSERT_NE(third, nullptr);
    third->singular_index = 3;  // now label 4
    third->singular_order = 5.0;
    scripted_types = {solution_geometric};
    scripted_residuals = {0.0};

    EXPECT_EQ(attempt_cell_with_solver(manifold, 4, scripted_solver, scripted_residual), TRUE);
    EXPECT_EQ(third->singular_order, 5.0);
    EXPECT_EQ(edge_with_label(1)->singular_order, 8.0);
    EXPECT_EQ(edge_with_label(2)->singular_order, 8.0);
}

// The attempt gives up at the first solve that is not geometric or leaves a
// residual above 1e-14, or one that is not a number.
TEST_F(CellAttempt, GivesUpAtTheFirstPoorSolve)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double above = std::nextafter(1e-14, 1.0);
    const struct {
        const char *name;
        std::vector<SolutionType> types;
        std::vector<double> residuals;
        Boolean succeeds;
        size_t solves;
    } cases[] = {
        {"all good", {solution_geometric}, {0.0}, TRUE, 11},
        {"residual exactly 1e-14", {solution_geometric}, {1e-14}, TRUE, 11},
        {"residual just above", {solution_geometric}, {0.0, 0.0, 0.0, above}, FALSE, 4},
        {"residual not a number", {solution_geometric}, {nan}, FALSE, 1},
        {"residual not a number late", {solution_geometric}, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, nan},
         FALSE, 11},
        {"nongeometric fifth solve",
         {solution_geometric, solution_geometric, solution_geometric, solution_geometric, solution_nongeometric,
          solution_geometric},
         {0.0}, FALSE, 5},
        {"first solve not found", {solution_not_found, solution_geometric}, {0.0}, FALSE, 1},
        {"small volume", {solution_small_volume}, {0.0}, FALSE, 1},
    };
    for (const auto &c : cases) {
        calls.clear();
        scripted_types = c.types;
        scripted_residuals = c.residuals;
        EXPECT_EQ(attempt_cell_with_solver(manifold, 2, scripted_solver, scripted_residual), c.succeeds) << c.name;
        EXPECT_EQ(calls.size(), c.solves) << c.name;
    }
}
