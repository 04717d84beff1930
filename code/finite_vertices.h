// Finite vertices: merging every finite vertex into a real cusp through a
// thin tube drilled along an edge, then simplifying the tubes away.

#ifndef FINITE_VERTICES_H
#define FINITE_VERTICES_H

#include "kernel.h"

// Leaves no finite vertex: the same real cusps with their peripheral curves
// carried through every tube, or, for a triangulation without a real cusp,
// one cusp of index 0 filled by (m, l) so that filling gives it back. A
// finite vertex that no chain of edges joins to a real cusp is fatal.
void remove_finite_vertices(Triangulation *manifold);

// Steps of remove_finite_vertices that the tests call.
namespace finite_vertices_steps {
// One tube: two tetrahedra and an edge class of order 1 inserted into the
// face of tet that holds edge e and the vertex after its ends, with the
// peripheral curves carried through; creating_new_cusp makes the closed
// case's one cusp.
void drill_tube(Triangulation *manifold, Tetrahedron *tet, EdgeIndex e, Boolean creating_new_cusp);
}  // namespace finite_vertices_steps

#endif
