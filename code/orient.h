// orient: a consistent orientation of a triangulation where one exists,
// reversal of one tetrahedron or of the whole triangulation, and bringing the
// peripheral curves into line with the orientation.

#ifndef ORIENT_H
#define ORIENT_H

#include "kernel.h"

void orient(Triangulation *manifold);
// Orients every tetrahedron like initial_tet, or finds that no orientation
// exists. An oriented result has every gluing odd, every edge orientation
// right_handed and every curve count on the right-handed sheet.
void extend_orientation(Triangulation *manifold, Tetrahedron *initial_tet);
// Exchanges the names of vertices 2 and 3 of tet (and of faces 2 and 3).
void reverse_orientation(Tetrahedron *tet);
void reorient(Triangulation *manifold);
void reverse_all_meridians(Triangulation *manifold);
void transfer_peripheral_curves(Triangulation *manifold);
void make_all_edge_orientations_right_handed(Triangulation *manifold);
// Reverses the meridian of every cusp whose longitude meets it with -1.
void fix_peripheral_orientations(Triangulation *manifold);

#endif
