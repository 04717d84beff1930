// Timing helper for the benchmark script: grows a triangulation by random
// 2-3 moves (no simplification; or only moves after which a fresh solve stays
// geometric) and writes it in the text format; times one
// orbifold solve of a file (the shared solver from fresh starting values, or
// ordersolve's continuation with its forms); times the reader on a file.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "benchmark_support.h"
#include "find_structure.h"
#include "kernel.h"
#include "my_hyperbolic_structure.h"
#include "my_volume.h"
#include "simplify_triangulation.h"
#include "triangulations.h"
#include "ordersolve_forms.h"
#include "print_tri.h"
#include "triangulation_text.h"

namespace {

// Random 2-3 moves, each kept only when a fresh solve of the result (at the
// given order on every singular edge) is still geometric, until the target
// size or a number of rejected moves is reached.
void grow_solvable(Triangulation **manifold, int target, double order)
{
    for (EdgeClass *edge : all_edge_classes(*manifold))
        if (edge->singular_index >= 0)
            edge->singular_order = order;
    for (int tries = 0; (*manifold)->num_tetrahedra < target && tries < 5000; tries++) {
        Triangulation *backup;
        copy_triangulation(*manifold, &backup);
        Tetrahedron *tet = get_tet(*manifold, std::rand() % (*manifold)->num_tetrahedra);
        if (two_to_three(tet, static_cast<FaceIndex>(std::rand() % 4), &(*manifold)->num_tetrahedra, FALSE) == result_ok &&
            my_find_complete_hyperbolic_structure(*manifold, FALSE) == solution_geometric) {
            free_triangulation(backup);
        } else {
            free_triangulation(*manifold);
            *manifold = backup;
        }
    }
}

void write_triangulation(Triangulation *manifold, const char *comment)
{
    std::printf("%% ulk\n%d tetrahedra %s\n", manifold->num_tetrahedra, comment);
    printTri(manifold);
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "grow") == 0) {
        Triangulation *manifold = read_file(argv[2]);
        grow(manifold, std::atoi(argv[3]));
        write_triangulation(manifold, "grown by random 2-3 moves");
        free_triangulation(manifold);
        return 0;
    }

    if (argc == 5 && std::strcmp(argv[1], "grow-solvable") == 0) {
        Triangulation *manifold = read_file(argv[2]);
        grow_solvable(&manifold, std::atoi(argv[3]), std::atof(argv[4]));
        write_triangulation(manifold, "grown by 2-3 moves that keep a geometric solve");
        free_triangulation(manifold);
        return 0;
    }

    // Cones the first tetrahedron from a new finite vertex (the 1-4 move).
    if (argc == 3 && std::strcmp(argv[1], "cone") == 0) {
        Triangulation *manifold = read_file(argv[2]);
        one_to_four(manifold->tet_list_begin.next, &manifold->num_tetrahedra, -1);
        write_triangulation(manifold, "coned from a finite vertex");
        free_triangulation(manifold);
        return 0;
    }

    if (argc == 4 && (std::strcmp(argv[1], "solve") == 0 || std::strcmp(argv[1], "continue") == 0)) {
        const Boolean continuation = std::strcmp(argv[1], "continue") == 0;
        if (continuation)
            kernel_forms = &ordersolve_forms;
        const int repeats = std::atoi(argv[3]);
        double total = 0.0;
        SolutionType type = solution_none;
        double volume = 0.0;
        int tetrahedra = 0;
        for (int r = 0; r < repeats; r++) {
            Triangulation *manifold = read_file(argv[2]);
            tetrahedra = manifold->num_tetrahedra;
            auto start = std::chrono::steady_clock::now();
            type = continuation ? find_structure(manifold) : my_find_complete_hyperbolic_structure(manifold, FALSE);
            total += seconds_since(start);
            Boolean ok;
            volume = my_volume(manifold, &ok);
            free_triangulation(manifold);
        }
        std::printf("%d %.6f %d %.10f\n", tetrahedra, total / repeats, static_cast<int>(type), volume);
        return 0;
    }

    if (argc == 4 && std::strcmp(argv[1], "read") == 0) {
        const int repeats = std::atoi(argv[3]);
        double total = 0.0;
        int tetrahedra = 0;
        for (int r = 0; r < repeats; r++) {
            auto start = std::chrono::steady_clock::now();
            Triangulation *manifold = read_file(argv[2]);
            total += seconds_since(start);
            tetrahedra = manifold->num_tetrahedra;
            free_triangulation(manifold);
        }
        std::printf("%d %.6f\n", tetrahedra, total / repeats);
        return 0;
    }

    std::fprintf(stderr, "usage: solve_benchmark grow <file> <tetrahedra> | grow-solvable <file> <tetrahedra> <order> | cone <file>\n"
                    "       | solve|continue <file> <repeats> | read <file> <repeats>\n");
    return 1;
}
