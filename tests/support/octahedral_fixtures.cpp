/*
 * Builds a four-tetrahedron triangulation from one of two constant gluing tables. The tetrahedra
 * are created unglued, every face is then filled in from the table, and the edge classes and cusps
 * are built last, from the finished gluings.
 */
#include "octahedral_fixtures.h"

#include "hand_built.h"
#include "lists.h"

namespace {

struct FaceGluing {
    int neighbor;
    const char *images;  // of vertices 0, 1, 2, 3
};

// The same face pairing of the octahedron, in the two splits.
const FaceGluing first_split[4][4] = {
    {{1, "1032"}, {2, "2130"}, {1, "0132"}, {3, "0132"}},
    {{3, "0312"}, {0, "1032"}, {2, "0132"}, {0, "0132"}},
    {{3, "1032"}, {0, "3102"}, {3, "0132"}, {1, "0132"}},
    {{1, "0231"}, {2, "1032"}, {0, "0132"}, {2, "0132"}},
};
const FaceGluing second_split[4][4] = {
    {{3, "1032"}, {1, "3021"}, {1, "0132"}, {3, "0132"}},
    {{0, "1320"}, {2, "1032"}, {2, "0132"}, {0, "0132"}},
    {{1, "1032"}, {3, "2013"}, {3, "0132"}, {1, "0132"}},
    {{2, "1203"}, {0, "1032"}, {0, "0132"}, {2, "0132"}},
};

}  // namespace

Triangulation *new_octahedral_Klein_manifold(Boolean first_diagonal)
{
    const FaceGluing (*table)[4] = first_diagonal ? first_split : second_split;
    Triangulation *manifold = new_unglued_triangulation(4);
    for (int k = 0; k < 4; k++)
        for (int f = 0; f < 4; f++) {
            // Only this side of the gluing is set, so the tables list each pair twice with inverse
            // permutations: tetrahedron 0 face 1 has "2130" to 2, whose face 1 returns by "3102".
            Tetrahedron *tet = tet_at(manifold, k);
            tet->neighbor[f] = tet_at(manifold, table[k][f].neighbor);
            tet->gluing[f] = permutation_of(table[k][f].images);
        }
    build_classes_and_cusps(manifold);
    return manifold;
}
