// Volume of a triangulation from the orbifold solver's dihedral angles.

#ifndef MY_VOLUME_H
#define MY_VOLUME_H

#include "kernel.h"

double my_volume(Triangulation *manifold, Boolean *ok);
double tetrahedron_volume(double angles[6], Boolean *ok);

#endif
