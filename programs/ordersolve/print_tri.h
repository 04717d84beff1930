// ordersolve's writer of the edge lines of the triangulation text format.

#ifndef PRINT_TRI_H
#define PRINT_TRI_H

#include "kernel.h"

// Numbers the tetrahedra 1, 2, 3, ... in list order (left in place) and
// writes one edge line per edge class on standard output; no header line,
// no second line, no closing empty line.
void printTri(Triangulation *manifold);

#endif
