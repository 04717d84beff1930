// ordersolve's continuation under a scripted solver: the approach values it
// solves at, what it restores after a failed step, and the driver's retries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "find_structure.h"
#include "ordersolve_forms.h"
#include "test_support.h"
#include "kernel.h"
#include "my_hyperbolic_structure.h"
#include "triangulations.h"

using namespace find_structure_steps;

namespace {

const char *empty_text = "% ulk\nempty\n";

// Fixture B, the folded tetrahedron: no move applies to it.
const char *folded_text =
    "% ulk\n"
    "one tetrahedron folded\n"
    " 1 1 4.000 1uv\n"
    " 2 2 4.000 1wx\n"
    " 3 3 2.000 1uw 1wv 1vx 1xu\n";

// Fixture C, two regular ideal tetrahedra.
const char *two_tetrahedra_text =
    "% ulk\n"
    "two regular ideal tetrahedra\n"
    " 1 0 1.000 1vu 2wv 1xw 2wx 1vw 2uv\n"
    " 2 0 1.000 1wu 2uw 1xu 2vx 1xv 2ux\n";

struct SolveCall {
    double approach_value;
    Boolean use_previous_solution;
    std::vector<double> edge_inner_products;  // [ultimate] at entry
};

std::vector<SolveCall> calls;
std::vector<SolutionType> scripted_types;  // the type of each solve; the last repeats

template <typename T> T scripted(const std::vector<T> &script, size_t n) { return script[std::min(n, script.size() - 1)]; }

// Records the call, then writes a value that names the call into every edge
// and cusp inner product, as a solve would leave its solution there.
SolutionType scripted_solver(Triangulation *manifold, Boolean use_previous_solution)
{
    SolveCall call{manifold->approach_value, use_previous_solution, {}};
    for (EdgeClass *edge : all_edge_classes(manifold))
        call.edge_inner_products.push_back(edge->inner_product[ultimate]);
    calls.push_back(call);

    const double mark = -1.0 - static_cast<double>(calls.size());
    for (EdgeClass *edge : all_edge_classes(manifold))
        edge->inner_product[ultimate] = mark;
    for (Cusp *cusp : all_cusps(manifold))
        cusp->inner_product[ultimate] = 0.0;

    SolutionType type = scripted(scripted_types, calls.size() - 1);
    manifold->solution_type[complete] = manifold->solution_type[filled] = type;
    return type;
}

struct ScriptedSolver : ::testing::Test {
    void SetUp() override { calls.clear(); }
};

std::vector<double> approach_values()
{
    std::vector<double> values;
    for (const SolveCall &call : calls)
        values.push_back(call.approach_value);
    return values;
}

}  // namespace

TEST_F(ScriptedSolver, ApproachValueSequence)
{
    const SolutionType g = solution_geometric, nf = solution_not_found, un = solution_unrealizable;

    // Every step failing after the first solve: the step halves from 0.5 down
    // to 2^-10 (2^-9 still halves), approach_value climbing towards 2.
    std::vector<double> climbing = {1.5};
    for (int k = 1; k <= 10; k++)
        climbing.push_back(2.0 - std::ldexp(1.0, -k));

    const struct {
        const char *name;
        std::vector<SolutionType> types;
        std::vector<double> approach;
        SolutionType result;
        double final_approach;
    } cases[] = {
        {"every solve succeeds", {g}, {1.5, 1.5, 1.0}, g, 1.0},
        {"fails once at 1.0", {g, g, nf, g}, {1.5, 1.5, 1.0, 1.25, 1.0}, g, 1.0},
        {"unrealizable once at 1.0", {g, g, un, g}, {1.5, 1.5, 1.0, 1.25, 1.0}, g, 1.0},
        {"fails at 1.0 and 1.25", {g, g, nf, nf, g}, {1.5, 1.5, 1.0, 1.25, 1.375, 1.25, 1.125, 1.0}, g, 1.0},
        {"first solve not found", {nf, g}, {1.5}, nf, 1.5},
        {"first solve unrealizable", {un, g}, {1.5}, un, 1.5},
        {"nongeometric counts as success", {solution_nongeometric}, {1.5, 1.5, 1.0}, solution_nongeometric, 1.0},
        {"small volume counts as success", {g, solution_small_volume}, {1.5, 1.5, 1.0}, solution_small_volume, 1.0},
        {"invalid counts as success", {g, g, solution_invalid}, {1.5, 1.5, 1.0}, solution_invalid, 1.0},
        {"every step fails", {g, nf}, climbing, nf, 1.0},
    };

    for (const auto &c : cases) {
        Triangulation *manifold = read_triangulation_text(empty_text);
        ASSERT_NE(manifold, nullptr);
        calls.clear();
        scripted_types = c.types;

        EXPECT_EQ(find_structure_with_solver(manifold, scripted_solver), c.result) << c.name;
        EXPECT_EQ(approach_values(), c.approach) << c.name;
        EXPECT_EQ(manifold->approach_value, c.final_approach) << c.name;
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].use_previous_solution, FALSE) << c.name;
        for (size_t n = 1; n < calls.size(); n++)
            EXPECT_EQ(calls[n].use_previous_solution, TRUE) << c.name << " solve " << n;
        free_triangulation(manifold);
    }
}

// After a failed step the next solve starts from the last successful one;
// after a success it starts from that success.
TEST_F(ScriptedSolver, FailedStepRestoresLastSavedSolution)
{
    Triangulation *manifold = read_triangulation_text(two_tetrahedra_text);
    ASSERT_NE(manifold, nullptr);
    scripted_types = {solution_geometric, solution_geometric, solution_not_found, solution_not_found,
                      solution_geometric};

    find_structure_with_solver(manifold, scripted_solver);
    ASSERT_EQ(calls.size(), 8u);
    // The value each call leaves is -1 - (call number, from 1); the failed
    // third and fourth calls left -4 and -5, which are never seen again.
    const double expected_start[] = {0.0 /* unused */, -2.0, -3.0, -3.0, -3.0, -6.0, -7.0, -8.0};
    for (size_t n = 1; n < 8; n++)
        for (double x : calls[n].edge_inner_products)
            EXPECT_EQ(x, expected_start[n]) << "solve " << n;
    free_triangulation(manifold);
}

namespace {

std::vector<double> scripted_residuals;
size_t residual_calls = 0;
double scripted_residual(Triangulation *) { return scripted(scripted_residuals, residual_calls++); }

}  // namespace

// Retries while the residual exceeds 1e-7 or is not a number, at most 30.
TEST_F(ScriptedSolver, RetriesWhileResidualIsLarge)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char *name;
        std::vector<double> residuals;
        int retries;
    } cases[] = {
        {"residual small at once", {0.0}, 0},
        {"residual exactly 1e-7", {1e-7}, 0},
        {"residual just above 1e-7", {std::nextafter(1e-7, 1.0)}, 30},
        {"small after two retries", {1.0, 0.5, 1e-9}, 2},
        {"residual not a number", {nan}, 30},
        {"not a number, then small", {nan, nan, 0.0}, 2},
    };
    scripted_types = {solution_geometric};
    for (const auto &c : cases) {
        Triangulation *manifold = read_triangulation_text(folded_text);
        ASSERT_NE(manifold, nullptr);
        calls.clear();
        scripted_residuals = c.residuals;
        residual_calls = 0;

        EXPECT_EQ(retry_find_structure_with_solver(manifold, scripted_solver, scripted_residual), c.retries) << c.name;
        // Each retry runs one whole continuation of three solves.
        EXPECT_EQ(calls.size(), 3u * c.retries) << c.name;
        free_triangulation(manifold);
    }
}

namespace {

// Wraps the real solver: before each solve that follows a failed one (so right
// after the restore), measures how far the restored angles lie from the saved
// ones and whether any orientation parameter changed sign.
SolutionType last_type = solution_none;
int restores_seen = 0;
double worst_angle_change = 0.0;
int orientation_flips = 0;

SolutionType restore_measuring_solver(Triangulation *manifold, Boolean use_previous_solution)
{
    if (use_previous_solution && (last_type == solution_not_found || last_type == solution_unrealizable)) {
        restores_seen++;
        for (Tetrahedron *tet : all_tetrahedra(manifold)) {
            if ((tet->orientation_parameter[ultimate] > 0.0) != (tet->orientation_parameter[saved_slot] > 0.0))
                orientation_flips++;
            for (int e = 0; e < 6; e++)
                worst_angle_change = std::max(
                    worst_angle_change, std::fabs(tet->dihedral_angle[ultimate][e] - tet->dihedral_angle[saved_slot][e]));
        }
    }
    last_type = my_find_complete_hyperbolic_structure(manifold, use_previous_solution);
    return last_type;
}

}  // namespace

// The folded tetrahedron at order 2.1 fails several continuation steps, and
// the failed solves leave angles beyond pi in slot penultimate. A restored
// solution must come back with the saved angles and orientations, not on the
// failed solve's branches (2 pi minus the saved angle).
TEST(FindStructure, RestoredSolutionKeepsItsBranches)
{
    FormsScope forms(&ordersolve_forms);
    Triangulation *manifold = read_triangulation_text(folded_text);
    ASSERT_NE(manifold, nullptr);
    for (EdgeClass *edge : all_edge_classes(manifold))
        edge->singular_order = 2.1;
    last_type = solution_none;
    restores_seen = orientation_flips = 0;
    worst_angle_change = 0.0;

    find_structure_with_solver(manifold, restore_measuring_solver);
    free_triangulation(manifold);

    EXPECT_GT(restores_seen, 0);
    EXPECT_LT(worst_angle_change, 1e-6);
    EXPECT_EQ(orientation_flips, 0);
}
