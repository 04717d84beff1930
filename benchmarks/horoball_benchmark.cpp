// Timing helper for the benchmark script: the full horoball list of the
// figure-eight knot complement's cusp at its reach, at one cutoff: the number
// of horoballs and the seconds one list takes.

#include <cstdio>
#include <cstdlib>

#include "benchmark_support.h"
#include "cusp_neighborhoods.h"
#include "hyperbolic_structure.h"
#include "kernel.h"
#include "orient.h"
#include "peripheral_curves.h"
#include "shortest_cusp_basis.h"
#include "triangulations.h"

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: horoball_benchmark file cutoff\n");
        return 2;
    }
    Triangulation *manifold = read_file(argv[1]);
    peripheral_curves(manifold);
    orient(manifold);
    fix_peripheral_orientations(manifold);
    find_complete_hyperbolic_structure(manifold);
    install_shortest_bases(manifold);
    CuspNeighborhoods *cusp_neighborhoods = initialize_cusp_neighborhoods(manifold);
    free_triangulation(manifold);
    if (cusp_neighborhoods == nullptr) {
        std::fprintf(stderr, "no cusp neighbourhoods\n");
        return 2;
    }
    set_cusp_neighborhood_displacement(cusp_neighborhoods, 0, get_cusp_neighborhood_reach(cusp_neighborhoods, 0));

    auto start = std::chrono::steady_clock::now();
    CuspNbhdHoroballList *list = get_cusp_neighborhood_horoballs(cusp_neighborhoods, 0, TRUE, std::atof(argv[2]));
    double seconds = seconds_since(start);
    std::printf("%d %.3f\n", list == nullptr ? -1 : list->num_horoballs, seconds);
    free_cusp_neighborhood_horoball_list(list);
    free_cusp_neighborhoods(cusp_neighborhoods);
    return 0;
}
