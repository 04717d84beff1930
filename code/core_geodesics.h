// The core geodesic that a Dehn filling adds: its complex length and the
// order of the singular locus along it.

#ifndef CORE_GEODESICS_H
#define CORE_GEODESICS_H

#include "kernel.h"

// precision may be nullptr. A complete cusp, or one with coefficients that are
// not integers, has singularity index 0 and length 0.
void core_geodesic(Triangulation *manifold, int cusp_index, int *singularity_index, Complex *core_length,
                   int *precision);
// The length for both iterates, length[ultimate] and length[penultimate].
void compute_core_geodesic(Cusp *cusp, int *singularity_index, Complex length[2]);

#endif
