// find_cusp: the cusp of a given index.

#ifndef FIND_CUSP_H
#define FIND_CUSP_H

#include "kernel.h"

// The first cusp in list order with this index; fatal when none has it.
Cusp *find_cusp(Triangulation *manifold, int cusp_index);

#endif
