// The first stage of canonization.

#ifndef PROTO_CANONIZE_H
#define PROTO_CANONIZE_H

#include "kernel.h"

// The first stage on the orbifold solver's Gram data. Only the tests call it:
// the kernel's callers, canonize and the cusp neighbourhoods, run
// proto_canonize_by_shapes below in every program.
// Makes a triangulation with a geometric orbifold structure proto-canonical
// (no concave face) by cancellations and 2-3 or 3-2 moves that carry the
// solver's data, the tilts recomputed by my_tilts after every move and every
// solve; randomizes and solves again where the moves do not get there.
// result_failed when no geometric structure is found; the triangulation is
// then as the last randomization and solve left it.
FuncResult proto_canonize(Triangulation *manifold);

// The form for the shape-parameter structure (dedup's build of
// proto_canonize), which canonize and the cusp neighbourhoods run in every
// program: a structure that is not geometric and complete is validated
// first, by solving and randomizing (result_failed when none is found), the
// tilts come from cusp cross sections computed on the complete shapes, the
// moves carry no solver data, and when anything changed the curves are
// tidied, both structures polished and the Chern-Simons fudge updated. A
// concave singular class of order 3 that comes first in the edge list is
// fatal.
FuncResult proto_canonize_by_shapes(Triangulation *manifold);

// The tilt of tet at face f plus that of the neighbour across it.
double sum_of_tilts(Tetrahedron *tet, FaceIndex f);

// Steps of the two forms that the tests call.
namespace proto_canonize_steps {
// proto_canonize_by_shapes with a pass's moves bounded by
// bound_per_tetrahedron times the tetrahedra at the pass's start (the public
// form takes 100); a pass that reaches the bound counts as not
// proto-canonical.
FuncResult proto_canonize_by_shapes_with_bound(Triangulation *manifold, int bound_per_tetrahedron);
// One move of a pass of proto_canonize_by_shapes, on the tilts as they
// stand: the first cancellation the move accepts, else the 3-2 move at the
// first concave class of order 3 (fatal when that class is singular), else
// the 2-3 move across the first concave face that makes no negatively
// oriented tetrahedron. TRUE when it made a move; a move that refuses is
// passed over.
Boolean attempt_canonizing_move_by_shapes(Triangulation *manifold);

// One move of a pass of proto_canonize, on the tilts as they stand: the
// first cancellation of a non-singular class of order 2 the move accepts,
// else the first move at a concave face that does not create a negatively
// oriented tetrahedron or removes a non-singular class of order 3 there.
// TRUE when it made a move; a move that refuses is passed over.
Boolean attempt_canonizing_move(Triangulation *manifold);

// The sum of tilts at face f exceeds 1e-7.
Boolean concave_face(Tetrahedron *tet, FaceIndex f);
// The sum of tilts at the first face of the class's incident edge exceeds
// -1e-7 (only that one face is tested).
Boolean concave_edge(EdgeClass *edge);
// No face of any tetrahedron is concave.
Boolean validate_canonical_triangulation(Triangulation *manifold);
}  // namespace proto_canonize_steps

#endif
