// Helpers shared by the benchmark programs: reading a file, growing a
// triangulation by random 2-3 moves, and the clock.

#ifndef BENCHMARK_SUPPORT_H
#define BENCHMARK_SUPPORT_H

#include <chrono>

#include "kernel.h"

// Reads a triangulation file; a file that cannot be read ends the program.
Triangulation *read_file(const char *path);

// Random 2-3 moves (no simplification) until the triangulation has at least
// target tetrahedra, or 100000 moves have been refused.
void grow(Triangulation *manifold, int target);

double seconds_since(std::chrono::steady_clock::time_point start);

#endif
