// Subdivision: a new triangulation in which every tetrahedron is cut into 32.
// It serves the filling of cusps, which is for manifolds: the new
// triangulation keeps the cusps and their peripheral curves but not the
// singular locus.

#ifndef SUBDIVIDE_H
#define SUBDIVIDE_H

#include "kernel.h"

// A new triangulation owned by the caller, named by a copy of new_name (none
// for none): 32 tetrahedra per old one, 32 consecutive ones per old
// tetrahedron in old list order; the old cusps copied with their indices and
// every other vertex a finite vertex; no singular edge class; oriented where
// it can be. Each old cusp's matching_cusp becomes its copy. The old
// tetrahedra keep their scratch records, pointing into the new triangulation,
// unless remove_extras. Finite vertices in the old triangulation are fatal.
Triangulation *subdivide(Triangulation *old_triangulation, const char *new_name, Boolean remove_extras);

#endif
