// Fundamental domains of the cusps.

#ifndef CUSP_FUNDAMENTAL_DOMAINS_H
#define CUSP_FUNDAMENTAL_DOMAINS_H

#include "kernel.h"

void free_cusp_fundamental_domain(FundamentalEdge *perimeter_anchor);

#endif
