// Filling of cusps: a new triangulation in which chosen cusps of a given one
// are Dehn filled for real, each closed up along its filling coefficients.
// For manifolds: the new triangulation has no singular locus. The given
// triangulation keeps its cusps and fillings.

#ifndef FILLING_H
#define FILLING_H

#include "kernel.h"

// The cusps must be indexed 0..num_cusps-1 (no finite vertices). fill_cusp
// has num_cusps entries by index, TRUE for a cusp to be filled; each such
// cusp must be fillable and at least one cusp must stay open. With
// fill_all_cusps the array is not read and every cusp is filled, giving a
// closed manifold whose finite vertices are only simplified, with no
// structure. Otherwise the finite vertices are removed and, when the given
// triangulation was solved, the new one is solved too, with a known
// Chern-Simons value carried over. No TRUE entry gives a copy with the given
// name. The given cusps' matching_cusp are left none.
Triangulation *fill_cusps(Triangulation *manifold, const Boolean fill_cusp[], const char *new_name,
                          Boolean fill_all_cusps);
// Fills every fillable cusp but leaves the cusp of index 0 open when all are
// fillable; a copy when none is.
Triangulation *fill_reasonable_cusps(Triangulation *manifold);
// Not complete and filled along relatively prime integers; an unknown index
// is fatal.
Boolean cusp_is_fillable(Triangulation *manifold, int cusp_index);
// Every cusp filled along relatively prime integers.
Boolean is_closed_manifold(Triangulation *manifold);

#endif
