// Combinatorial isometry test between two triangulations.

#ifndef ISOMETRY_CUSPED_H
#define ISOMETRY_CUSPED_H

#include "kernel.h"

// TRUE when a relabelling of tetrahedra and vertices carries manifold0 onto
// manifold1 (gluings, edge valences, singular status). Writes image and map of
// manifold0's tetrahedra; changes nothing of manifold1.
Boolean same_triangulation(Triangulation *manifold0, Triangulation *manifold1);

#endif
