// Fundamental domains of the cusps.

#ifndef CUSP_FUNDAMENTAL_DOMAINS_H
#define CUSP_FUNDAMENTAL_DOMAINS_H

#include "kernel.h"

// Frees the circular list of sides from perimeter_anchor round to it again,
// with each side's words; nothing for nullptr.
void free_cusp_fundamental_domain(FundamentalEdge *perimeter_anchor);

#endif
