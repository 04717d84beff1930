// Cusp neighbourhoods.

#ifndef CUSP_NEIGHBORHOODS_H
#define CUSP_NEIGHBORHOODS_H

#include "kernel.h"

// Places the corner at face f2 of tet's vertex triangle at v, on sheet h,
// from the known corners at faces f0 and f1. No triangulation carries
// positions yet: fatal.
void cn_find_third_corner(Tetrahedron *tet, Orientation h, VertexIndex v, FaceIndex f0, FaceIndex f1,
                          FaceIndex f2);

#endif
