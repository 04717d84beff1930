// Volume of a triangulation from the orbifold solver's dihedral angles.

#ifndef MY_VOLUME_H
#define MY_VOLUME_H

#include "kernel.h"

// The sum of the tetrahedra's volumes at their ultimate dihedral angles, each
// with the sign of its orientation parameter. ok is FALSE, with a notice on
// standard error for each such tetrahedron, when a volume could not be
// computed in full.
double my_volume(Triangulation *manifold, Boolean *ok);
// The volume of a tetrahedron (finite, ideal or hyperideal vertices) with
// these dihedral angles at edges 0..5. A failed dilogarithm counts 0 and a
// volume that is not finite gives 0, both with ok FALSE.
double tetrahedron_volume(double angles[6], Boolean *ok);

#endif
