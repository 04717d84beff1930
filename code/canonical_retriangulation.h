// canonical_retriangulation: the canonical retriangulation of a proto-canonical
// triangulation.

#ifndef CANONICAL_RETRIANGULATION_H
#define CANONICAL_RETRIANGULATION_H

#include "kernel.h"

// Turns a proto-canonical triangulation, whose tilts are current, into the
// canonical retriangulation of the canonical cell decomposition: each cell
// that is not already a single tetrahedron of a canonical triangulation is
// coned to a new finite vertex (indices -1, -2, ... in order), the faces of
// the decomposition are then removed by 2-3 moves and the pillows cancelled.
// The shapes and cross sections are discarded in every case, and the
// Chern-Simons fudge is marked unknown whenever the triangulation changed.
// The cusp counts are left as they were.
void canonical_retriangulation(Triangulation *manifold);

#endif
