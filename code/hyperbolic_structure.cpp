// Clearing of the shape-parameter solutions when a triangulation's
// combinatorics change. Afterwards no tetrahedron holds a shape or a shape
// history and both solution types are solution_none; the orbifold solver's
// data (inner products, Gram matrices, dihedral angles) is left as it was.

#include "kernel.h"
#include "hyperbolic_structure.h"
#include "triangulations.h"

void remove_hyperbolic_structures(Triangulation *manifold)
{
    if (manifold->solution_type[complete] != solution_none)
        for (Tetrahedron *tet : all_tetrahedra(manifold)) {
            // Only shapes that exist are released, so the allocation count
            // stays exact.
            for (int h = complete; h <= filled; h++)
                if (tet->shape[h] != nullptr) {
                    my_free(tet->shape[h]);
                    tet->shape[h] = nullptr;
                }
            clear_shape_history(tet);
        }

    manifold->solution_type[complete] = solution_none;
    manifold->solution_type[filled] = solution_none;
}
