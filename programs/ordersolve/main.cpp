// ordersolve: reads a cone order and a triangulation file, gives every
// singular edge that order, solves by continuation (retriangulating at random
// while the residual stays above 1e-7) and prints the volume and the residual.

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kernel.h"
#include "cusps.h"
#include "find_structure.h"
#include "my_hyperbolic_structure.h"
#include "my_volume.h"
#include "ordersolve_forms.h"
#include "triangulation_text.h"
#include "triangulations.h"

namespace {

// The Euclidean norm of the cone-angle residuals of all edge classes, the
// non-singular ones (target 2 pi) and those of order 0 (target 0) included.
double distance_to_solution(Triangulation *manifold)
{
    return std::sqrt(sum_of_squared_cone_angle_residuals(manifold));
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

    // Before the row: a finite vertex that no structure fixes can give wrong
    // volumes, which the row cannot tell apart from right ones.
    report_free_finite_vertices(manifold);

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
