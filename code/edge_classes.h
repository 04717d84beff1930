// Edge classes: building them from the gluings, replacing them after a
// change of gluings, and orienting the tetrahedron edges relative to them.

#ifndef EDGE_CLASSES_H
#define EDGE_CLASSES_H

#include "kernel.h"

// Builds a class for every tetrahedron edge, listed in the order the classes
// are first met (tetrahedra in list order, edges 0..5); frees none.
void create_edge_classes(Triangulation *manifold);
// Clears the edge_class pointers of every tetrahedron.
void initialize_tet_edge_classes(Triangulation *manifold);
// Appends one non-singular class and walks round edge e of tet, setting the
// class of every edge met and counting its order; fatal on gluings that do
// not close up round the edge.
void create_one_edge_class(Triangulation *manifold, Tetrahedron *tet, EdgeIndex e);
// Frees every edge class and builds them anew; singular data is not kept.
void replace_edge_classes(Triangulation *manifold);
// Sets every tetrahedron edge's edge_orientation relative to its class's
// first edge; fatal on a class that comes back reversed.
void orient_edge_classes(Triangulation *manifold);

#endif
