// Logarithmic holonomies of the peripheral curves and the sums of log edge
// parameters round the edge classes, read off the filled structure.

#ifndef HOLONOMY_H
#define HOLONOMY_H

#include "kernel.h"

// The number of strands of a curve that pass round a corner of a vertex
// triangle from the side with count a to the side with count b, signed as
// a: 0 when a and b have the same sign (0 counting as non-negative).
int corner_flow(int a, int b);

// holonomy[penultimate] takes the old holonomy[ultimate], which is then
// computed afresh from the latest iterate.
void compute_holonomies(Triangulation *manifold);
void compute_the_holonomies(Triangulation *manifold, Ultimateness which_iteration);
void compute_edge_angle_sums(Triangulation *manifold);

#endif
