// Cusp cross sections and tilts.

#ifndef CUSP_CROSS_SECTIONS_H
#define CUSP_CROSS_SECTIONS_H

#include "kernel.h"

// The side lengths of tet's vertex triangle at v, from the known length of
// its side in face f. No triangulation carries cross sections yet: fatal.
void compute_three_edge_lengths(Tetrahedron *tet, VertexIndex v, FaceIndex f, double known_length);
// The four face tilts of tet from its cross sections. Fatal, like the above.
void compute_tilts_for_one_tet(Tetrahedron *tet);

#endif
