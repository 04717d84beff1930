// ordertable: reads one triangulation file and writes one LaTeX table row, the
// volumes of the orbifold with its edges labelled 1, 2, 3 at cone order 2i
// for i = 2, 3, 4 and at infinite order.

#include <cstdio>

#include "kernel.h"
#include "cell_attempt.h"
#include "cusps.h"
#include "my_hyperbolic_structure.h"
#include "my_volume.h"
#include "triangulation_text.h"
#include "triangulations.h"

namespace {

// The Euclidean norm of the cone-angle residuals of all edge classes, the
// non-singular ones (target 2 pi) and those of order 0 (target 0) included.
double distance_to_solution(Triangulation *manifold)
{
    return safe_sqrt(sum_of_squared_cone_angle_residuals(manifold));
}

}  // namespace

int main(int argc, char *argv[])
{
    FILE *fp = argc == 2 ? std::fopen(argv[1], "r") : nullptr;
    if (fp == nullptr) {
        std::fprintf(stderr, "usage: ordertable [in file]\n.");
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

    std::printf("$%10s$", argv[1]);
    std::fflush(stdout);

    // One cell per cell value; 0 stands for infinite order.
    const int cell_values[4] = {2, 3, 4, 0};
    for (int cell_value : cell_values) {
        Boolean done = FALSE;
        for (int attempt = 0; attempt < 100 && !done; attempt++)
            done = attempt_cell(manifold, cell_value, distance_to_solution);

        if (done) {
            Boolean ok;
            std::printf("& $%20.16f$", my_volume(manifold, &ok));
        } else
            std::printf(" __________________");
        std::fflush(stdout);
    }
    std::printf("\\\\\n");

    free_triangulation(manifold);
    std::fclose(fp);
    return 0;
}
