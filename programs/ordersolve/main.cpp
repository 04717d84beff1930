// ordersolve: reads a cone order and a triangulation file, gives every
// singular edge that order, solves by continuation (retriangulating at random
// while the residual stays above 1e-7) and prints the volume and the residual.

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kernel.h"
#include "find_structure.h"
#include "my_volume.h"
#include "ordersolve_forms.h"
#include "triangulation_text.h"
#include "triangulations.h"

namespace {

// The Euclidean norm of the cone-angle residuals of all edge classes, the
// non-singular ones (target 2 pi) and those of order 0 (target 0) included.
double distance_to_solution(Triangulation *manifold)
{
    double total = 0.0;

    for (EdgeClass *edge : all_edge_classes(manifold)) {
        double remaining = edge->singular_order == 0.0 ? 0.0 : 6.283185307179586 / edge->singular_order;

        PositionedTet start, ptet;
        set_left_edge(edge, &start);
        ptet = start;
        do {
            remaining -= ptet.tet->dihedral_angle[ultimate][edge_between_faces[ptet.near_face][ptet.left_face]];
            veer_left(&ptet);
        } while (!same_positioned_tet(&ptet, &start));

        total += remaining * remaining;
    }
    return std::sqrt(total);
}

}  // namespace

int main(int argc, char *argv[])
{
    kernel_forms = &ordersolve_forms;

    if (argc != 3) {
        std::fprintf(stderr, "invalid arguments\n");
        return 0;
    }

    FILE *fp = std::fopen(argv[2], "r");
    if (fp == nullptr) {
        std::fprintf(stderr, "failed to open %s\n", argv[2]);
        return 0;
    }

    Triangulation *manifold = readTriangulation(fp);
    if (manifold == nullptr) {
        std::fprintf(stderr, "invalid file\n");
        std::fclose(fp);
        return 0;
    }

    // Every singular edge, whatever its label; text that is no number gives 0,
    // infinite order.
    const double order = std::atof(argv[1]);
    for (EdgeClass *edge : all_edge_classes(manifold))
        if (edge->singular_index >= 0)
            edge->singular_order = order;

    std::printf("%10s%5s", argv[2], argv[1]);
    std::fflush(stdout);

    find_structure(manifold);
    retry_find_structure(manifold, distance_to_solution);

    Boolean ok;
    const double volume = my_volume(manifold, &ok);
    std::printf("%25.16f%25.16f\n", volume, distance_to_solution(manifold));

    free_triangulation(manifold);
    std::fclose(fp);
    return 0;
}
