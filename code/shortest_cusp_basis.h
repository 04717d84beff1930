// shortest_cusp_basis: the shortest basis of a torus cusp's lattice, the
// cusp shape in it, the shape after any change of basis, and the
// installation of the shortest bases as peripheral curves.

#ifndef SHORTEST_CUSP_BASIS_H
#define SHORTEST_CUSP_BASIS_H

#include "kernel.h"

// The change to the shortest basis; the zero matrix for a shape with no
// lattice (|Im| below the tolerance, 2.220446049250313e-11) or one whose
// shortest basis has an entry beyond int. Fatal for a shape in the lower
// half plane.
void shortest_cusp_basis(Complex cusp_shape, MatrixInt22 basis_change);
// (c + d s) / (a + b s), or Infinity when the denominator vanishes.
Complex transformed_cusp_shape(Complex cusp_shape, const MatrixInt22 basis_change);
// The shape seen in the shortest basis, whose entries may pass int here
// (the lattice of 1 and 1e12 + i has modulus i); Infinity for a shape with
// no lattice or a basis entry beyond 2^53. Fatal for a shape in the lower
// half plane.
Complex cusp_modulus(Complex cusp_shape);
// The shortest basis on every torus cusp; other cusps keep theirs.
void install_shortest_bases(Triangulation *manifold);

#endif
