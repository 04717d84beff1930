// Cusp cross sections and tilts: horospherical cross sections of the cusps,
// built from the complete shape-parameter structure, and the face tilts
// computed from them. Each tetrahedron's VertexCrossSections record holds the
// side lengths of its four vertex triangles; matching sides across a face are
// equal once a cusp's cross section is computed.
//
// For now only the two operations through which the moves hand cross sections
// on to new tetrahedra exist; no triangulation carries cross sections yet, so
// reaching either is a fatal error.

#include "kernel.h"
#include "cusp_cross_sections.h"

void compute_three_edge_lengths(Tetrahedron *, VertexIndex, FaceIndex, double)
{
    uFatalError("compute_three_edge_lengths", "cusp_cross_sections");
}

void compute_tilts_for_one_tet(Tetrahedron *)
{
    uFatalError("compute_tilts_for_one_tet", "cusp_cross_sections");
}
