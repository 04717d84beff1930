// Closing of cusps: the chosen cusps of a triangulation closed up along their
// Dehn filling curves, each one's solid torus (or its Klein-bottle analogue)
// glued in.

#ifndef CLOSE_CUSPS_H
#define CLOSE_CUSPS_H

#include "kernel.h"

// fill_cusp is indexed by the index of the real cusps; an entry TRUE chooses
// that cusp. Each chosen cusp must be a torus or Klein-bottle cusp, and each
// tetrahedron should meet the chosen cusps in at most one vertex (as after a
// subdivision); the filling coefficients count truncated toward zero. The
// chosen cusps are gone afterwards, with the cusp counts lowered; the edge
// classes and finite vertices are made anew, the real cusps renumbered from 0
// in list order and the triangulation oriented where it can be.
void close_cusps(Triangulation *manifold, const Boolean fill_cusp[]);

#endif
