// Fundamental domains of the cusps.

#ifndef CUSP_FUNDAMENTAL_DOMAINS_H
#define CUSP_FUNDAMENTAL_DOMAINS_H

#include "kernel.h"

// Gives every real cusp whose link is a torus or a Klein bottle a
// fundamental domain, a circular list of sides with the words of their side
// pairings in choose_generators' generators, and num_generators half its
// side count; any other real cusp gets none and 0. An old list is not
// released: callers release it first. Fatal unless every face carries a
// generator mark (generator_none, or a side of a generator in
// 0 .. num_generators - 1).
void cusp_fundamental_domains(Triangulation *manifold);
// Frees the circular list of sides from perimeter_anchor round to it again,
// with each side's words; nothing for nullptr.
void free_cusp_fundamental_domain(FundamentalEdge *perimeter_anchor);

#endif
