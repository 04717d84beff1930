// Shape updates: the cap on the size of a step, the recomputed parameters
// and their continuous arguments, the previous iterate kept, and the shape
// history of turns through the real axis.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "kernel.h"
#include "update_shapes.h"
#include "triangulations.h"
#include "lists.h"
#include "hand_built.h"
#include "lists.h"
#include "shape_support.h"
#include "tolerances.h"

namespace {
const double pi = 3.141592653589793;

Triangulation *tetrahedra_at(const std::vector<Complex> &z0, int coordinate_system)
{
    Triangulation *manifold = new_unglued_triangulation(static_cast<int>(z0.size()));
    int k = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        set_tet_shapes(tet, z0[k]);
        tet->index = k++;
        tet->coordinate_system = coordinate_system;
    }
    return manifold;
}

std::vector<int> history_of(Tetrahedron *tet)
{
    std::vector<int> wide_angles;
    for (ShapeInversion *node = tet->shape_history[filled]; node != nullptr; node = node->next)
        wide_angles.push_back(node->wide_angle);
    return wide_angles;
}
}  // namespace

TEST(UpdateShapes, ScalesTheStepSoThatNoComponentExceedsOneHalf)
{
    struct Case {
        const char *name;
        std::vector<Complex> delta;
        double factor;
    };
    const std::vector<Case> cases = {
        {"imaginary part 1.0, real part 0.2", {{0.2, -1.0}, {0.1, 0.3}}, 0.5},
        {"real part -2.0", {{0.1, 0.1}, {-2.0, 0.5}}, 0.25},
        {"largest component exactly 0.5", {{0.5, -0.5}, {0.1, 0.2}}, 1.0},
        {"small step", {{0.01, 0.02}, {-0.03, 0.0}}, 1.0},
        {"zero step", {{0.0, 0.0}, {0.0, 0.0}}, 1.0},
    };
    for (const Case &c : cases) {
        Triangulation *manifold = tetrahedra_at({{0.5, 0.8660254037844386}, {0.5, 0.8660254037844386}}, 0);
        std::vector<Complex> delta = c.delta;
        update_shapes(manifold, delta.data());
        for (size_t k = 0; k < delta.size(); k++) {
            EXPECT_EQ(delta[k].real, c.factor == 1.0 ? c.delta[k].real : c.factor * c.delta[k].real) << c.name;
            EXPECT_EQ(delta[k].imag, c.factor == 1.0 ? c.delta[k].imag : c.factor * c.delta[k].imag) << c.name;
        }
        free_triangulation(manifold);
    }
}

TEST(UpdateShapes, MovesTheChosenLogarithmAndKeepsThePreviousIterate)
{
    for (int c = 0; c < 3; c++) {
        Complex z0 = {0.4, 0.7};
        Triangulation *manifold = tetrahedra_at({z0}, c);
        Tetrahedron *tet = tet_at(manifold, 0);
        TetShape before = *tet->shape[filled];
        TetShape complete_before = *tet->shape[complete];

        Complex delta = {0.1, -0.2};
        update_shapes(manifold, &delta);
        TetShape *after = tet->shape[filled];

        Complex expected_log = complex_plus(before.cwl[ultimate][c].log, delta);
        EXPECT_NEAR(after->cwl[ultimate][c].log.real, expected_log.real, rounding_tolerance) << c;
        EXPECT_NEAR(after->cwl[ultimate][c].log.imag, expected_log.imag, rounding_tolerance) << c;
        // The three parameters stay related: z1 = 1/(1 - z0), z2 = 1/(1 - z1).
        Complex z[3];
        for (int k = 0; k < 3; k++)
            z[k] = after->cwl[ultimate][k].rect;
        for (int k = 0; k < 3; k++) {
            Complex next = complex_div(One, complex_minus(One, z[k]));
            EXPECT_NEAR(next.real, z[(k + 1) % 3].real, library_functions_tolerance) << c << k;
            EXPECT_NEAR(next.imag, z[(k + 1) % 3].imag, library_functions_tolerance) << c << k;
            Complex log = after->cwl[ultimate][k].log;
            EXPECT_NEAR(std::exp(log.real) * std::cos(log.imag), z[k].real, library_functions_tolerance);
            EXPECT_NEAR(std::exp(log.real) * std::sin(log.imag), z[k].imag, library_functions_tolerance);
            EXPECT_EQ(after->cwl[penultimate][k].rect.real, before.cwl[ultimate][k].rect.real);
            EXPECT_EQ(after->cwl[penultimate][k].log.imag, before.cwl[ultimate][k].log.imag);
        }
        // Only the filled structure moves.
        EXPECT_EQ(tet->shape[complete]->cwl[ultimate][0].rect.real, complete_before.cwl[ultimate][0].rect.real);
        EXPECT_EQ(tet->shape_history[filled], nullptr);
        free_triangulation(manifold);
    }
}

TEST(UpdateShapes, ArgumentsStayContinuous)
{
    // z0 just above -1 on the real axis side: a step of argument +0.3 takes
    // it past pi, where the principal branch would jump to -pi.
    Triangulation *manifold = tetrahedra_at({{-1.0, 0.1}}, 0);
    Tetrahedron *tet = tet_at(manifold, 0);
    double old_arg = tet->shape[filled]->cwl[ultimate][0].log.imag;
    Complex delta = {0.0, 0.3};
    update_shapes(manifold, &delta);
    EXPECT_NEAR(tet->shape[filled]->cwl[ultimate][0].log.imag, old_arg + 0.3, library_functions_tolerance);
    EXPECT_GT(tet->shape[filled]->cwl[ultimate][0].log.imag, pi);
    free_triangulation(manifold);
}

TEST(UpdateShapes, ShapeHistoryRecordsEachTurnThroughTheRealAxis)
{
    // z0 = 0.5 + 0.05i: an argument step of -0.2 takes it below the axis.
    Triangulation *manifold = tetrahedra_at({{0.5, 0.05}}, 0);
    Tetrahedron *tet = tet_at(manifold, 0);
    Complex down = {0.0, -0.2};
    Complex up = {0.0, 0.2};

    update_shapes(manifold, &down);
    ASSERT_LT(tet->shape[filled]->cwl[ultimate][0].rect.imag, 0.0);
    EXPECT_EQ(history_of(tet), std::vector<int>({0}));

    // Back through the same coordinate system: the inversion is undone.
    update_shapes(manifold, &up);
    ASSERT_GT(tet->shape[filled]->cwl[ultimate][0].rect.imag, 0.0);
    EXPECT_EQ(history_of(tet), std::vector<int>());

    // Down with coordinate system 0, back with 1 (all three parameters lie
    // on the same side of the axis): two records, newest first.
    update_shapes(manifold, &down);
    tet->coordinate_system = 1;
    update_shapes(manifold, &up);
    ASSERT_GT(tet->shape[filled]->cwl[ultimate][0].rect.imag, 0.0);
    EXPECT_EQ(history_of(tet), std::vector<int>({1, 0}));
    free_triangulation(manifold);
}

TEST(UpdateShapes, ExactlyRealParametersRecordNothing)
{
    // z0 = 2 on the axis; a step in the log modulus only keeps it real.
    Triangulation *manifold = tetrahedra_at({{2.0, 0.0}}, 0);
    Tetrahedron *tet = tet_at(manifold, 0);
    Complex delta = {0.1, 0.0};
    update_shapes(manifold, &delta);
    EXPECT_EQ(tet->shape[filled]->cwl[ultimate][0].rect.imag, 0.0);
    EXPECT_EQ(tet->shape_history[filled], nullptr);
    free_triangulation(manifold);
}
