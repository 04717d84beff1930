// The first homology of a triangulated orbifold, from its gluings alone: one
// generator per glued pair of faces (those of a spanning tree of the dual
// graph set to 0), one relation per edge class, the signed faces crossed
// going round it, times the cone order of a singular class (none for order
// 0). The tests compare it before and after operations that must keep the
// space.

#ifndef HOMOLOGY_H
#define HOMOLOGY_H

#include <string>

#include "kernel.h"

// "Z/5 + Z", "0" for the trivial group: torsion factors in increasing order
// of divisibility, then the free part.
std::string first_homology(Triangulation *manifold);

#endif
