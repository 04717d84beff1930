// Classification of the shape-parameter solver's filled structure.

#ifndef IDENTIFY_SOLUTION_TYPE_H
#define IDENTIFY_SOLUTION_TYPE_H

#include "kernel.h"

// Sets solution_type[filled]: degenerate, flat, geometric, nongeometric or
// of small volume, the first that applies.
void identify_solution_type(Triangulation *manifold);
// Some log |z| of the filled structure's latest iterate is below -6.
Boolean solution_is_degenerate(Triangulation *manifold);
// Every argument of tet's filled shape lies in [-0.01, pi + 0.01].
Boolean tetrahedron_is_geometric(Tetrahedron *tet);

#endif
