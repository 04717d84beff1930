// Cusp cross sections and tilts.

#ifndef CUSP_CROSS_SECTIONS_H
#define CUSP_CROSS_SECTIONS_H

#include "kernel.h"

void compute_three_edge_lengths(Tetrahedron *tet, VertexIndex v, FaceIndex f, double known_length);
void compute_tilts_for_one_tet(Tetrahedron *tet);

#endif
