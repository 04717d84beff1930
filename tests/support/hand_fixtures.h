// Triangulations that no text file can describe, built record by record.

#ifndef HAND_FIXTURES_H
#define HAND_FIXTURES_H

#include "kernel.h"
#include "hand_built.h"
#include "lists.h"
#include "my_identify_solution_type.h"

// The Gieseking manifold: one tetrahedron whose faces 0 and 1, and 2 and 3,
// are glued by the even permutations with images 1203 and 0231, so no
// gluing preserves orientation and no edge line can list it. One edge class
// of valence 6 and one Klein-bottle cusp of four triangles.
inline Triangulation *gieseking_by_hand()
{
    Triangulation *manifold = new_unglued_triangulation(1);
    Tetrahedron *tet = tet_at(manifold, 0);
    glue_face(tet, 0, tet, permutation_of("1203"));
    glue_face(tet, 2, tet, permutation_of("0231"));
    build_classes_and_cusps(manifold);
    identify_cusps(manifold);
    return manifold;
}

#endif
