// canonize_result: whether a proto-canonical triangulation is already the
// canonical one.

#ifndef CANONIZE_RESULT_H
#define CANONIZE_RESULT_H

#include "kernel.h"

// TRUE when the two tilts at every face sum to at most -1e-7, so that every
// face is a face of the canonical decomposition. Every face is examined; one
// whose sum exceeds 1e-7 (a concave face the first stage left) is fatal.
Boolean is_canonical_triangulation(Triangulation *manifold);

#endif
