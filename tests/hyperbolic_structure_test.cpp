// Clearing of the shape-parameter solutions: shapes and histories released
// exactly once each, both solution types reset, the orbifold solver's data
// left as it was.

#include <gtest/gtest.h>

#include "kernel.h"
#include "hyperbolic_structure.h"
#include "triangulations.h"

namespace {
Triangulation *new_triangulation_of(int n)
{
    Triangulation *manifold = static_cast<Triangulation *>(my_malloc(sizeof(Triangulation)));
    initialize_triangulation(manifold);
    manifold->num_tetrahedra = n;
    for (int k = 0; k < n; k++) {
        Tetrahedron *tet = static_cast<Tetrahedron *>(my_malloc(sizeof(Tetrahedron)));
        initialize_tetrahedron(tet);
        insert_tetrahedron_before(tet, &manifold->tet_list_end);
    }
    return manifold;
}

void push_history(Tetrahedron *tet, FillingStatus h, EdgeIndex wide_angle)
{
    ShapeInversion *node = static_cast<ShapeInversion *>(my_malloc(sizeof(ShapeInversion)));
    node->wide_angle = wide_angle;
    node->next = tet->shape_history[h];
    tet->shape_history[h] = node;
}

// Tetrahedron 0 has both shapes and two history nodes, tetrahedron 1 only
// the complete shape, tetrahedron 2 nothing: 5 blocks in all.
int attach_shapes(Triangulation *manifold)
{
    Tetrahedron *t0 = manifold->tet_list_begin.next;
    Tetrahedron *t1 = t0->next;
    t0->shape[complete] = static_cast<TetShape *>(my_malloc(sizeof(TetShape)));
    t0->shape[filled] = static_cast<TetShape *>(my_malloc(sizeof(TetShape)));
    push_history(t0, complete, 1);
    push_history(t0, filled, 2);
    t1->shape[complete] = static_cast<TetShape *>(my_malloc(sizeof(TetShape)));
    return 5;
}
}  // namespace

TEST(RemoveHyperbolicStructures, ReleasesEveryShapeAndHistoryOnce)
{
    int start = malloc_calls();
    Triangulation *manifold = new_triangulation_of(3);
    int with_records = malloc_calls();
    int blocks = attach_shapes(manifold);
    ASSERT_EQ(malloc_calls(), with_records + blocks);
    manifold->solution_type[complete] = solution_geometric;
    manifold->solution_type[filled] = solution_nongeometric;

    remove_hyperbolic_structures(manifold);

    EXPECT_EQ(malloc_calls(), with_records);
    for (Tetrahedron *tet = manifold->tet_list_begin.next; tet != &manifold->tet_list_end; tet = tet->next)
        for (int h = 0; h < 2; h++) {
            EXPECT_EQ(tet->shape[h], nullptr);
            EXPECT_EQ(tet->shape_history[h], nullptr);
        }
    EXPECT_EQ(manifold->solution_type[complete], solution_none);
    EXPECT_EQ(manifold->solution_type[filled], solution_none);

    // A second call finds nothing more to release.
    remove_hyperbolic_structures(manifold);
    EXPECT_EQ(malloc_calls(), with_records);
    free_triangulation(manifold);
    EXPECT_EQ(malloc_calls(), start);
}

TEST(RemoveHyperbolicStructures, NoSolutionMeansNothingIsReleased)
{
    // With the complete structure unsolved the shapes are not touched, but
    // the filled type is reset all the same.
    Triangulation *manifold = new_triangulation_of(2);
    int blocks_before = malloc_calls();
    attach_shapes(manifold);
    int with_shapes = malloc_calls();
    ASSERT_GT(with_shapes, blocks_before);
    manifold->solution_type[filled] = solution_flat;

    remove_hyperbolic_structures(manifold);

    EXPECT_EQ(malloc_calls(), with_shapes);
    EXPECT_NE(manifold->tet_list_begin.next->shape[complete], nullptr);
    EXPECT_EQ(manifold->solution_type[complete], solution_none);
    EXPECT_EQ(manifold->solution_type[filled], solution_none);
    free_triangulation(manifold);
    EXPECT_EQ(malloc_calls(), blocks_before - 3);
}

TEST(RemoveHyperbolicStructures, LeavesTheOrbifoldSolverDataAlone)
{
    Triangulation *manifold = new_triangulation_of(1);
    Tetrahedron *tet = manifold->tet_list_begin.next;
    EdgeClass *edge = static_cast<EdgeClass *>(my_malloc(sizeof(EdgeClass)));
    initialize_edge_class(edge);
    insert_edge_class_before(edge, &manifold->edge_list_end);
    for (int e = 0; e < 6; e++) {
        tet->dihedral_angle[ultimate][e] = 0.1 * (e + 1);
        tet->edge_class[e] = edge;
    }
    tet->Gram_matrix[1][2] = -0.75;
    tet->orientation_parameter[ultimate] = 0.25;
    edge->inner_product[ultimate] = -1.5;
    tet->shape[complete] = static_cast<TetShape *>(my_malloc(sizeof(TetShape)));
    manifold->solution_type[complete] = solution_geometric;

    remove_hyperbolic_structures(manifold);

    for (int e = 0; e < 6; e++)
        EXPECT_EQ(tet->dihedral_angle[ultimate][e], 0.1 * (e + 1));
    EXPECT_EQ(tet->Gram_matrix[1][2], -0.75);
    EXPECT_EQ(tet->orientation_parameter[ultimate], 0.25);
    EXPECT_EQ(edge->inner_product[ultimate], -1.5);
    EXPECT_EQ(tet->shape[complete], nullptr);
    free_triangulation(manifold);
}
