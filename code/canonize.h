// canonize: the canonical retriangulation of a cusped hyperbolic manifold.

#ifndef CANONIZE_H
#define CANONIZE_H

#include "kernel.h"

// The first stage on the shape-parameter structure, then the second:
// result_failed, with no retriangulation, when no geometric structure is
// found; otherwise the canonical retriangulation, without shapes or cross
// sections.
FuncResult canonize(Triangulation *manifold);

#endif
