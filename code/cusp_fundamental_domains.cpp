// Fundamental domains of the cusps: a circular list of FundamentalEdge sides
// per real cusp, owned by the cusp. This module so far holds the release,
// which free_triangulation calls.

#include "kernel.h"
#include "cusp_fundamental_domains.h"

void free_cusp_fundamental_domain(FundamentalEdge *perimeter_anchor)
{
    if (perimeter_anchor == nullptr)
        return;
    FundamentalEdge *side = perimeter_anchor;
    do {
        FundamentalEdge *next_side = side->next;
        if (side->inclusion_map != nullptr)
            my_free(side->inclusion_map);
        if (side->simplified_generator != nullptr)
            my_free(side->simplified_generator);
        my_free(side);
        side = next_side;
    } while (side != perimeter_anchor);
}
