// Generators of the fundamental group.

#ifndef CHOOSE_GENERATORS_H
#define CHOOSE_GENERATORS_H

#include "kernel.h"

// Marks every face pair that a breadth-first spanning tree of the tetrahedra
// does not cross as a generator, then eliminates the generators an edge
// relation makes trivial and merges those an edge relation makes equal.
// With compute_corners, also develops the tetrahedra into the upper
// half-space from the filled shapes (fatal when a tetrahedron has none),
// the initial one centred on 0 when centroid_at_origin.
void choose_generators(Triangulation *manifold, Boolean compute_corners, Boolean centroid_at_origin);
// Sets corner[missing_corner] from the other three corners and the
// tetrahedron's shape cwl, for a tetrahedron of the given orientation.
void compute_fourth_corner(Complex corner[4], VertexIndex missing_corner, Orientation orientation,
                           ComplexWithLog cwl[3]);

#endif
