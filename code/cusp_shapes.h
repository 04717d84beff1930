// Cusp shapes: the ratio of the longitude's translation to the meridian's in
// each cusp's Euclidean cross section.

#ifndef CUSP_SHAPES_H
#define CUSP_SHAPES_H

#include "kernel.h"

// cusp_shape[which_structure] and shape_precision[which_structure] of every
// cusp, by the structure's solution type: zero where there is no solution,
// unchanged for solution_unrealizable and solution_invalid.
void compute_cusp_shapes(Triangulation *manifold, FillingStatus which_structure);

#endif
