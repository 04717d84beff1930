// Manifolds from one regular ideal octahedron, for the tests of
// canonization: the octahedron is split into four tetrahedra round one of
// its diagonals, tetrahedron k holding the diagonal's ends at vertices 0 and
// 1 and two neighbouring vertices of the equator at 2 and 3; faces 0 and 1 of
// every tetrahedron lie on the octahedron, faces 2 and 3 inside it (face 2 of
// tetrahedron k meets face 3 of tetrahedron k + 1).

#ifndef OCTAHEDRAL_FIXTURES_H
#define OCTAHEDRAL_FIXTURES_H

#include "kernel.h"

// A non-orientable manifold: the octahedron's faces glued in four pairs so
// that all six vertices form one cusp, a Klein bottle; H1 = Z + Z/2, volume
// 3.663862376708876. Every octahedron vertex has the same cross section, so
// the octahedron is a cell of the canonical decomposition. The split about
// the diagonal of its first two vertices (first_diagonal TRUE) or about
// another; the two are different triangulations of the same manifold. No
// text file can describe it: some of its gluings are even.
Triangulation *new_octahedral_Klein_manifold(Boolean first_diagonal);

#endif
