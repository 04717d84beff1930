// One Newton step of the shape-parameter solver applied to the shapes.

#ifndef UPDATE_SHAPES_H
#define UPDATE_SHAPES_H

#include "kernel.h"

// Scales delta (in place) so that no component exceeds 0.5, then moves
// each tetrahedron's chosen logarithmic edge parameter by its entry.
void update_shapes(Triangulation *manifold, Complex *delta);

#endif
