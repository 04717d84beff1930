// peripheral_curves: a meridian and a longitude on every real cusp, and the
// cusp's topology.

#ifndef PERIPHERAL_CURVES_H
#define PERIPHERAL_CURVES_H

#include "kernel.h"

// New curves on every real cusp; all counts are zeroed first.
void peripheral_curves(Triangulation *manifold);
// New curves only on the real cusps that carry none.
void peripheral_curves_as_needed(Triangulation *manifold);

#endif
