// One attempt at one cell of ordertable's row: a random retriangulation, then
// eleven solves with the labelled edges at order 3i first and 2i after.

#ifndef CELL_ATTEMPT_H
#define CELL_ATTEMPT_H

#include "kernel.h"

// Gives every edge class of singular_index 0, 1 or 2 the cone order
// (k / 10 + 2) * cell_value, computed in integers.
void set_labelled_orders(Triangulation *manifold, int k, int cell_value);

// Randomizes the triangulation and solves eleven times (k = 10 down to 0).
// TRUE when every solve is geometric and leaves residual(manifold) at most
// 1e-14; a residual that is not a number fails.
// Each solve is my_find_complete_hyperbolic_structure.
Boolean attempt_cell(Triangulation *manifold, int cell_value, double (*residual)(Triangulation *manifold));

// Steps of the attempt that the tests call.
namespace cell_attempt_steps {
// attempt_cell with solver for each solve (the tests give a scripted one).
Boolean attempt_cell_with_solver(Triangulation *manifold, int cell_value,
                                 SolutionType (*solver)(Triangulation *manifold, Boolean use_previous_solution),
                                 double (*residual)(Triangulation *manifold));
}  // namespace cell_attempt_steps

#endif
