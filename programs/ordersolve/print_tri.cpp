// The writer of the edge lines of the triangulation text format, the body a
// reader takes after the header and a free second line. Each line begins
// with a blank and each token is followed by exactly one character (a blank,
// or the newline ending the line), as the reader requires.

#include <cstdio>

#include "kernel.h"
#include "print_tri.h"

namespace {
const char face_letter[4] = {'u', 'v', 'w', 'x'};
}

void printTri(Triangulation *manifold)
{
    int num_tetrahedra = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        tet->index = ++num_tetrahedra;

    int n = 0;
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        std::printf(" %d %d %04.3f", ++n, edge->singular_index + 1, edge->singular_order);

        // Bounded: gluings that do not close up round the class are fatal.
        PositionedTet ptet0, ptet;
        set_left_edge(edge, &ptet0);
        ptet = ptet0;
        int steps = 0;
        do {
            if (++steps > edge_walk_bound(num_tetrahedra))
                uFatalError("printTri", "print_tri");
            std::printf(" %d%c%c", ptet.tet->index, face_letter[ptet.left_face], face_letter[ptet.near_face]);
            veer_left(&ptet);
        } while (!same_positioned_tet(&ptet, &ptet0));
        std::printf("\n");
    }
}
