// The combinatorial moves (2-3, 3-2, cancellations, order four, 1-4),
// simplification and random retriangulation.

#ifndef SIMPLIFY_TRIANGULATION_H
#define SIMPLIFY_TRIANGULATION_H

#include "kernel.h"

// A move that refuses returns result_failed and changes nothing. A move that
// removes an edge class sets where_to_resume to a surviving class (perhaps the
// edge list's begin sentinel) from whose next a caller's edge walk goes on.
// num_tetrahedra_ptr is the triangulation's count, kept current.

// Removes the hyperbolic structures unless the first tetrahedron carries
// cusp-neighbourhood positions, then 4n random 2-3 moves on n tetrahedra, each
// followed by check_for_cancellation (two rand draws per move, tetrahedron
// then face), then basic_simplification.
void randomize_triangulation(Triangulation *manifold);

// The 2-3 and 3-2 moves.
// Replaces tet0 and its neighbour across face f by three tetrahedra round a
// new edge class of order 3; keep_shapes also carries the solver's data.
FuncResult two_to_three(Tetrahedron *tet0, FaceIndex f, int *num_tetrahedra_ptr, Boolean keep_shapes);
// Removes edge, whose order must be 3, by replacing its three tetrahedra with
// two; keep_shapes also carries the solver's data.
FuncResult three_to_two(EdgeClass *edge, EdgeClass **where_to_resume, int *num_tetrahedra_ptr,
                        Boolean keep_shapes);
// Glues the far side of tet's face f back to tet, by the inverse gluing.
void set_inverse_neighbor_and_gluing(Tetrahedron *tet, FaceIndex f);
// Face f of tet is glued to itself (folded across it).
Boolean face_glued_to_itself(Tetrahedron *tet, FaceIndex f);

// Cancellation of pillows and edges of order one.
// Removes the two tetrahedra round edge, whose order must be 2, merging the two
// classes opposite it.
FuncResult cancel_tetrahedra(EdgeClass *edge, EdgeClass **where_to_resume, int *num_tetrahedra_ptr);
// A 2-3 move that raises edge from order 1 to 2, then its cancellation.
FuncResult remove_edge_of_order_one(EdgeClass *edge, EdgeClass **where_to_resume, int *num_tetrahedra_ptr);
// Whether, for an edge of order 1 in faces left_face and right_face of tet, the
// 2-3 move across bottom_face leaves a pillow that cancel_tetrahedra accepts.
Boolean this_way_works(Tetrahedron *tet, FaceIndex left_face, FaceIndex right_face, FaceIndex bottom_face);
// Cancels a pillow round the finite vertex finite_vertex of tet: removes its
// cusp, its three edge classes and both tetrahedra, and glues the faces
// beyond to each other. Inconsistent gluings are fatal.
FuncResult cancel_tetrahedra_with_finite_vertex(Tetrahedron *tet, VertexIndex finite_vertex, EdgeClass *edge,
                                                EdgeClass **where_to_resume, int *num_tetrahedra_ptr);
// The tetrahedra beyond face v[0][i] of pair[0] and face v[1][i] of pair[1]
// are glued to each other directly, vertex v[0][m] matched with v[1][m]
// through the two old gluings.
void glue_across_pair_at(Tetrahedron *const pair[2], const VertexIndex v[2][4], int i);

// Order-four moves and the 1-4 move.
// The 4-4 move on a non-singular class of order 4 in four distinct tetrahedra:
// a 2-3 move across the first of its faces that qualifies, then the 3-2 move
// that removes edge.
FuncResult create_new_order_four(EdgeClass *edge, EdgeClass **where_to_resume, int *num_tetrahedra_ptr);
// Removes edge together with a non-singular class of order 4 beside it on one
// face, by try_adjacent_fours.
FuncResult edges_of_order_four(EdgeClass *edge, EdgeClass **where_to_resume, int *num_tetrahedra_ptr);
// Removes the two classes of order 4 on face f0 of tet0 other than its edge
// with face f1, by one 2-3 and two 3-2 moves; refused when the six tetrahedra
// round them are not distinct, or when shapes make the 2-3 move refuse.
FuncResult try_adjacent_fours(Tetrahedron *tet0, FaceIndex f0, FaceIndex f1, EdgeClass **where_to_resume,
                              int *num_tetrahedra_ptr);
// Whether the four positions round ptet's left edge lie in four tetrahedra.
Boolean four_tetrahedra_are_distinct(PositionedTet ptet);
// Cones tet from a new finite vertex whose cusp gets new_cusp_index: four
// tetrahedra and four edge classes of order 3. The triangulation's cusp
// counts are left to the caller.
void one_to_four(Tetrahedron *tet, int *num_tetrahedra_ptr, int new_cusp_index);

// Simplification and random retriangulation.
// easy_simplification, then random 4-4 moves (one rand draw per class
// visited) until six passes in a row give it nothing to remove; then, when
// the triangulation carries peripheral curves, tidy_peripheral_curves, so
// that each curve is homologous to what it was and has no loop round a
// vertex of the cusp triangulation. The shared form also first removes the
// hyperbolic structures, as randomize_triangulation does, and last
// recomputes the Chern-Simons fudge.
void basic_simplification(Triangulation *manifold);
// Passes over the edge list removing classes of order 1 to 4 until a pass
// removes none; TRUE when any was removed.
Boolean easy_simplification(Triangulation *manifold);
// The same passes for classes of order 1 and 2 only.
void check_for_cancellation(Triangulation *manifold);
// The tetrahedron at 0-based position desired_index of the list; fatal when
// there is none.
Tetrahedron *get_tet(Triangulation *manifold, int desired_index);

#endif
