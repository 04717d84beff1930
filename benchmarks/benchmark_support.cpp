// Helpers shared by the benchmark programs.

#include "benchmark_support.h"

#include <cstdio>
#include <cstdlib>

#include "simplify_triangulation.h"
#include "triangulations.h"
#include "triangulation_text.h"

// Loads a triangulation, enlarges it in place and measures elapsed time; a failed load exits with
// status 2, so callers never receive null.
Triangulation *read_file(const char *path)
{
    FILE *fp = std::fopen(path, "r");
    if (fp == nullptr) {
        std::fprintf(stderr, "cannot open %s\n", path);
        std::exit(2);
    }
    Triangulation *manifold = readTriangulation(fp);
    std::fclose(fp);
    if (manifold == nullptr)
        std::exit(2);
    return manifold;
}

void grow(Triangulation *manifold, int target)
{
    // Counts refusals over the whole call, not in a row, so growth can stop short of target.
    int refusals = 0;
    while (manifold->num_tetrahedra < target && refusals < 100000) {
        // Drawn afresh each pass, since a successful move frees the tetrahedra it replaces and
        // adds one to the count.
        Tetrahedron *tet = get_tet(manifold, std::rand() % manifold->num_tetrahedra);
        if (two_to_three(tet, static_cast<FaceIndex>(std::rand() % 4), &manifold->num_tetrahedra, FALSE) != result_ok)
            refusals++;
    }
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
