// tidy_peripheral_curves: fresh, short peripheral curves on the current
// triangulation, each homologous to the curve it replaces.

#ifndef TIDY_PERIPHERAL_CURVES_H
#define TIDY_PERIPHERAL_CURVES_H

#include "kernel.h"

// Every torus and Klein-bottle cusp's meridian and longitude are rebuilt from
// curves traced afresh, combined so that each new curve is homologous to the
// old one. Afterwards scratch set 0 holds the old curves (torus sheets
// summed), set 1 the fresh ones, and every cusp's intersection_number the
// old curves against the fresh. An orbifold cusp keeps its counts.
void tidy_peripheral_curves(Triangulation *manifold);
// The same when any tetrahedron carries a nonzero curve count; otherwise
// nothing. Neither draws a random number.
void tidy_carried_peripheral_curves(Triangulation *manifold);

#endif
