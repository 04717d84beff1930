// Clearing of the shape-parameter solutions: shapes and histories released
// exactly once each, both solution types reset, the orbifold solver's data
// left as it was.

#include <gtest/gtest.h>

#include "hand_built.h"
#include "lists.h"
#include "kernel.h"
#include "hyperbolic_structure.h"
#include "triangulations.h"

namespace {
// Puts a new node at the head of the singly linked list tet->shape_history[h], so the list runs
// from the latest push to the earliest. Each call adds exactly one block, which the count returned
// by attach_shapes depends on.
void push_history(Tetrahedron *tet, FillingStatus h, EdgeIndex wide_angle)
{
    ShapeInversion *node = my_new<ShapeInversion>(1);
    node->wide_angle = wide_angle;
    // The old head has to be linked before the head pointer is replaced, or the earlier nodes
    // would be lost and never released.
    node->next = tet->shape_history[h];
    tet->shape_history[h] = node;
}

// Tetrahedron 0 has both shapes and two history nodes, tetrahedron 1 only
// the complete shape, tetrahedron 2 nothing: 5 blocks in all.
int attach_shapes(Triangulation *manifold)
{
    Tetrahedron *t0 = tet_at(manifold, 0);
    Tetrahedron *t1 = tet_at(manifold, 1);
    t0->shape[complete] = my_new<TetShape>(1);
    t0->shape[filled] = my_new<TetShape>(1);
    push_history(t0, complete, 1);
    push_history(t0, filled, 2);
    t1->shape[complete] = my_new<TetShape>(1);
    // Three shapes and two history nodes. The count is written by hand, so any allocation added
    // above must be added here too.
    return 5;
}
}  // namespace

TEST(RemoveHyperbolicStructures, ReleasesEveryShapeAndHistoryOnce)
{
    int start = malloc_calls();
    Triangulation *manifold = new_unglued_triangulation(3);
    int with_records = malloc_calls();
    int blocks = attach_shapes(manifold);
    // Stops the test if the setup did not add exactly five blocks; otherwise the equality after
    // the call would prove nothing about what it released.
    ASSERT_EQ(malloc_calls(), with_records + blocks);
    // No solver has run, so both types are set by hand. A complete type other than solution_none
    // is what lets the release go ahead; the next test leaves it unset.
    manifold->solution_type[complete] = solution_geometric;
    manifold->solution_type[filled] = solution_nongeometric;

    remove_hyperbolic_structures(manifold);

    EXPECT_EQ(malloc_calls(), with_records);
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int h = 0; h < 2; h++) {
            EXPECT_EQ(tet->shape[h], nullptr);
            EXPECT_EQ(tet->shape_history[h], nullptr);
        }
    EXPECT_EQ(manifold->solution_type[complete], solution_none);
    EXPECT_EQ(manifold->solution_type[filled], solution_none);

    // A second call finds nothing more to release.
    remove_hyperbolic_structures(manifold);
    // The pointers were set to null by the first call, so the repeated call must leave the balance
    // of blocks where it was.
    EXPECT_EQ(malloc_calls(), with_records);
    free_triangulation(manifold);
    EXPECT_EQ(malloc_calls(), start);
}

TEST(RemoveHyperbolicStructures, NoSolutionMeansNothingIsReleased)
{
    // With the complete structure unsolved the shapes are not touched, but
    // the filled type is reset all the same.
    Triangulation *manifold = new_unglued_triangulation(2);
    int blocks_before = malloc_calls();
    // attach_shapes reads tetrahedra 0 and 1, so two is the smallest number that works here.
    attach_shapes(manifold);
    int with_shapes = malloc_calls();
    ASSERT_GT(with_shapes, blocks_before);
    manifold->solution_type[filled] = solution_flat;

    remove_hyperbolic_structures(manifold);

    EXPECT_EQ(malloc_calls(), with_shapes);
    EXPECT_NE(tet_at(manifold, 0)->shape[complete], nullptr);
    EXPECT_EQ(manifold->solution_type[complete], solution_none);
    EXPECT_EQ(manifold->solution_type[filled], solution_none);
    free_triangulation(manifold);
    // blocks_before already counted the triangulation's own three blocks. Ending three below it
    // shows that freeing the triangulation also releases shapes and histories that are still
    // attached.
    EXPECT_EQ(malloc_calls(), blocks_before - 3);
}

TEST(RemoveHyperbolicStructures, LeavesTheOrbifoldSolverDataAlone)
{
    Triangulation *manifold = new_unglued_triangulation(1);
    Tetrahedron *tet = tet_at(manifold, 0);
    EdgeClass *edge = my_new<EdgeClass>(1);
    initialize_edge_class(edge);
    insert_edge_class_before(edge, &manifold->edge_list_end);
    for (int e = 0; e < 6; e++) {
        // Six different values, 0.1 to 0.6, so that an entry cleared or moved to another edge
        // would be noticed. The check after the call repeats the same expression, which makes
        // exact comparison valid.
        tet->dihedral_angle[ultimate][e] = 0.1 * (e + 1);
        tet->edge_class[e] = edge;
    }
    tet->Gram_matrix[1][2] = -0.75;
    tet->orientation_parameter[ultimate] = 0.25;
    edge->inner_product[ultimate] = -1.5;
    tet->shape[complete] = my_new<TetShape>(1);
    manifold->solution_type[complete] = solution_geometric;

    remove_hyperbolic_structures(manifold);

    for (int e = 0; e < 6; e++)
        EXPECT_EQ(tet->dihedral_angle[ultimate][e], 0.1 * (e + 1));
    EXPECT_EQ(tet->Gram_matrix[1][2], -0.75);
    EXPECT_EQ(tet->orientation_parameter[ultimate], 0.25);
    EXPECT_EQ(edge->inner_product[ultimate], -1.5);
    // Shows that the call did release the shape, so the unchanged values above do not merely come
    // from an early return.
    EXPECT_EQ(tet->shape[complete], nullptr);
    free_triangulation(manifold);
}
