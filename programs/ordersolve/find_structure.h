// ordersolve's continuation solver: it reaches the true cone angles from
// smaller ones in steps of approach_value, keeping the last good solution in
// the solver's saved slot, and the driver's retries after a poor solve.

#ifndef FIND_STRUCTURE_H
#define FIND_STRUCTURE_H

#include "kernel.h"

// save TRUE copies the solution in slot ultimate into saved_slot; FALSE
// copies it back into slots ultimate and penultimate and rebuilds the Gram
// matrices, so the restored angles keep their branches.
void my_copy_solution(Triangulation *manifold, Boolean save);

// Solves at approach_value 1.5, 1.5, 1.0, ... (halving the step after a
// failed solve) and returns the type of the last solve. Each solve is
// my_find_complete_hyperbolic_structure.
SolutionType find_structure(Triangulation *manifold);

// While residual(manifold) exceeds 1e-7 (or is not a number) and fewer than
// 30 retries have been made: randomize_triangulation, then find_structure.
// Returns the number of retries made.
int retry_find_structure(Triangulation *manifold, double (*residual)(Triangulation *manifold));

// Steps of the continuation that the tests call: the two operations above
// with solver for each solve (the tests give a scripted one).
namespace find_structure_steps {
SolutionType find_structure_with_solver(Triangulation *manifold,
                                        SolutionType (*solver)(Triangulation *manifold,
                                                               Boolean use_previous_solution));
int retry_find_structure_with_solver(Triangulation *manifold,
                                     SolutionType (*solver)(Triangulation *manifold, Boolean use_previous_solution),
                                     double (*residual)(Triangulation *manifold));
}  // namespace find_structure_steps

#endif
