// find_cusp: the cusp of a given index.

#ifndef FIND_CUSP_H
#define FIND_CUSP_H

#include "kernel.h"

Cusp *find_cusp(Triangulation *manifold, int cusp_index);

#endif
