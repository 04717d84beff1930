// The linear system of one Newton step of the shape-parameter solver.

#ifndef GLUING_EQUATIONS_H
#define GLUING_EQUATIONS_H

#include "kernel.h"

// Target of an edge equation by cone order n (0 to 6): 2 pi i / n, and 0 for
// order 0; the imaginary parts are the correctly rounded doubles.
extern const Complex TwoPiI_on[7];

// Fills the rows attached to the edge classes and cusps: the derivative of
// each equation with respect to each tetrahedron's unknown, then target
// minus current value. Recomputes the holonomies and edge sums first.
void compute_gluing_equations(Triangulation *manifold);

#endif
