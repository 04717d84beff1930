// Cusp neighbourhoods.

#ifndef CUSP_NEIGHBORHOODS_H
#define CUSP_NEIGHBORHOODS_H

#include "kernel.h"

void cn_find_third_corner(Tetrahedron *tet, Orientation h, VertexIndex v, FaceIndex f0, FaceIndex f1,
                          FaceIndex f2);

#endif
