// What the tests of canonization read off a triangulation: its finite
// vertices, and the records that canonization attaches and must release.

#ifndef CANONIZE_SUPPORT_H
#define CANONIZE_SUPPORT_H

#include <vector>

#include "kernel.h"

// The indices of the finite vertices in list order.
inline std::vector<int> finite_vertex_indices(Triangulation *manifold)
{
    std::vector<int> indices;
    for (Cusp *cusp : all_cusps(manifold))
        if (cusp->is_finite)
            indices.push_back(cusp->index);
    return indices;
}

// How many canonization records, cross sections and shapes the tetrahedra
// hold.
inline int canonization_attachments(Triangulation *manifold)
{
    int count = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        count += (tet->canonize_info != nullptr) + (tet->cross_section != nullptr) + (tet->shape[complete] != nullptr) +
                 (tet->shape[filled] != nullptr);
    return count;
}

#endif
