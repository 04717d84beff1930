// Edge classes: building them from the gluings, replacing them after a
// change of gluings, and orienting the tetrahedron edges relative to them.

#ifndef EDGE_CLASSES_H
#define EDGE_CLASSES_H

#include "kernel.h"

void create_edge_classes(Triangulation *manifold);
void initialize_tet_edge_classes(Triangulation *manifold);
void create_one_edge_class(Triangulation *manifold, Tetrahedron *tet, EdgeIndex e);
void replace_edge_classes(Triangulation *manifold);
void orient_edge_classes(Triangulation *manifold);

#endif
