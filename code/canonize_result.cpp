// Whether a proto-canonical triangulation is canonical: every face then has
// tilts summing to clearly less than 0, so that each tetrahedron is a cell of
// the canonical decomposition by itself. Reads the tilts only.

#include "kernel.h"
#include "proto_canonize.h"
#include "canonize_result.h"

Boolean is_canonical_triangulation(Triangulation *manifold)
{
    // Every face is examined, so that a concave face anywhere is caught.
    Boolean is_canonical = TRUE;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (FaceIndex f = 0; f < 4; f++) {
            double sum = sum_of_tilts(tet, f);
            if (sum > 1e-7)
                uFatalError("is_canonical_triangulation", "canonize_result");
            if (sum > -1e-7)
                is_canonical = FALSE;
        }
    return is_canonical;
}
