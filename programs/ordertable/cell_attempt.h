// One attempt at one cell of ordertable's row: a random retriangulation, then
// eleven solves with the labelled edges at order 3i first and 2i after.

#ifndef CELL_ATTEMPT_H
#define CELL_ATTEMPT_H

#include "kernel.h"

// The solver an attempt calls; my_find_complete_hyperbolic_structure unless a
// test replaces it with a scripted one.
extern SolutionType (*cell_solver)(Triangulation *manifold, Boolean use_previous_solution);

// Gives every edge class of singular_index 0, 1 or 2 the cone order
// (k / 10 + 2) * cell_value, computed in integers.
void set_labelled_orders(Triangulation *manifold, int k, int cell_value);

// Randomizes the triangulation and solves eleven times (k = 10 down to 0).
// TRUE when every solve is geometric and leaves residual(manifold) at most
// 1e-14; a residual that is not a number fails.
Boolean attempt_cell(Triangulation *manifold, int cell_value, double (*residual)(Triangulation *manifold));

#endif
