// The shape-parameter solutions of a triangulation.

#ifndef HYPERBOLIC_STRUCTURE_H
#define HYPERBOLIC_STRUCTURE_H

#include "kernel.h"

// Discards the shape-parameter solutions; both solution types become solution_none.
void remove_hyperbolic_structures(Triangulation *manifold);

#endif
