// Cusp cross sections and tilts.

#ifndef CUSP_CROSS_SECTIONS_H
#define CUSP_CROSS_SECTIONS_H

#include "kernel.h"

// Gives every tetrahedron a VertexCrossSections record, nothing set; fatal
// when one already has one.
void allocate_cross_sections(Triangulation *manifold);
// Frees every tetrahedron's record; fatal when one has none.
void free_cross_sections(Triangulation *manifold);
// The cross section of every cusp (finite vertices included), in list order,
// from the complete shapes, each cusp's area scaled to 3 sqrt(3) / 8. Fatal
// when a tetrahedron has no complete shape or no record, or a cusp's area is
// 0 or not finite.
void compute_cross_sections(Triangulation *manifold);
// The side lengths of tet's vertex triangle at v, from the known length of
// its side in face f and tet's complete shape.
void compute_three_edge_lengths(Tetrahedron *tet, VertexIndex v, FaceIndex f, double known_length);
// compute_tilts_for_one_tet on every tetrahedron in list order; fatal when
// one has no complete shape or no cross section.
void compute_tilts(Triangulation *manifold);
// The four face tilts of tet from its cross section, its complete shape and
// its cusps' displacement_exp.
void compute_tilts_for_one_tet(Tetrahedron *tet);

#endif
