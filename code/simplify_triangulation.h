// The combinatorial moves (2-3, 3-2, cancellations, order four, 1-4),
// simplification and random retriangulation.

#ifndef SIMPLIFY_TRIANGULATION_H
#define SIMPLIFY_TRIANGULATION_H

#include "kernel.h"

void randomize_triangulation(Triangulation *manifold);
// The 2-3 and 3-2 moves. Refusals return result_failed and change nothing.
FuncResult two_to_three(Tetrahedron *tet0, FaceIndex f, int *num_tetrahedra_ptr, Boolean keep_shapes);
FuncResult three_to_two(EdgeClass *edge, EdgeClass **where_to_resume, int *num_tetrahedra_ptr,
                        Boolean keep_shapes);
void set_inverse_neighbor_and_gluing(Tetrahedron *tet, FaceIndex f);
// Cancellation of pillows and edges of order one.
FuncResult cancel_tetrahedra(EdgeClass *edge, EdgeClass **where_to_resume, int *num_tetrahedra_ptr);
FuncResult remove_edge_of_order_one(EdgeClass *edge, EdgeClass **where_to_resume, int *num_tetrahedra_ptr);
Boolean this_way_works(Tetrahedron *tet, FaceIndex left_face, FaceIndex right_face, FaceIndex bottom_face);
FuncResult cancel_tetrahedra_with_finite_vertex(Tetrahedron *tet, VertexIndex finite_vertex, EdgeClass *edge,
                                                EdgeClass **where_to_resume, int *num_tetrahedra_ptr);
// Order-four moves and the 1-4 move.
FuncResult create_new_order_four(EdgeClass *edge, EdgeClass **where_to_resume, int *num_tetrahedra_ptr);
FuncResult edges_of_order_four(EdgeClass *edge, EdgeClass **where_to_resume, int *num_tetrahedra_ptr);
FuncResult try_adjacent_fours(Tetrahedron *tet0, FaceIndex f0, FaceIndex f1, EdgeClass **where_to_resume,
                              int *num_tetrahedra_ptr);
Boolean four_tetrahedra_are_distinct(PositionedTet ptet);
void one_to_four(Tetrahedron *tet, int *num_tetrahedra_ptr, int new_cusp_index);
// Simplification and random retriangulation.
void basic_simplification(Triangulation *manifold);
Boolean easy_simplification(Triangulation *manifold);
void check_for_cancellation(Triangulation *manifold);
Tetrahedron *get_tet(Triangulation *manifold, int desired_index);

#endif
