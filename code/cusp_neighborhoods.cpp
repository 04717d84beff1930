// Cusp neighbourhoods: displacements, reaches, stoppers, ties, the planar
// layout of the cusp cross sections and the pictures drawn from it. Each
// tetrahedron's CuspNbhdPosition record holds plane coordinates of its vertex
// triangles' corners, and neighbouring triangles share their common side.
//
// For now only the corner placement through which the moves hand positions on
// to new tetrahedra exists; no triangulation carries positions yet, so
// reaching it is a fatal error.

#include "kernel.h"
#include "cusp_neighborhoods.h"

void cn_find_third_corner(Tetrahedron *, Orientation, VertexIndex, FaceIndex, FaceIndex, FaceIndex)
{
    uFatalError("cn_find_third_corner", "cusp_neighborhoods");
}
