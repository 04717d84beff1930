// ordersolve's continuation solver. approach_value scales the target cone
// angles (2 pi / (order * approach_value)); it starts at 1.5 and comes down to
// exactly 1.0 in steps that halve after each failed solve. Slot saved_slot of
// the solver arrays holds the last successful solution, and only
// my_copy_solution reads or writes it.

#include "find_structure.h"
#include "kernel.h"
#include "my_hyperbolic_structure.h"
#include "simplify_triangulation.h"

using namespace find_structure_steps;

namespace {

Boolean step_failed(SolutionType type)
{
    return type == solution_not_found || type == solution_unrealizable;
}

}  // namespace

// Copies, in this order, the inner products of the edge classes, each
// tetrahedron's orientation parameter with the form flag and angle of each
// edge, and the inner products of the cusps. A restore writes the saved
// solution into slot penultimate as well as ultimate: update_Gram_matrices
// takes the forms, the branches of the angles and the sign of t from
// penultimate, which still holds the failed solve and would otherwise put the
// restored angles on that solve's branches.
void my_copy_solution(Triangulation *manifold, Boolean save)
{
    copy_solver_slot(manifold, save ? ultimate : saved_slot, save ? saved_slot : ultimate, TRUE);
    if (!save) {
        copy_solver_slot(manifold, saved_slot, penultimate, TRUE);
        update_Gram_matrices(manifold);
    }
}

SolutionType find_structure(Triangulation *manifold)
{
    return find_structure_with_solver(manifold, my_find_complete_hyperbolic_structure);
}

int retry_find_structure(Triangulation *manifold, double (*residual)(Triangulation *manifold))
{
    return retry_find_structure_with_solver(manifold, my_find_complete_hyperbolic_structure, residual);
}

SolutionType find_structure_steps::find_structure_with_solver(
    Triangulation *manifold, SolutionType (*solver)(Triangulation *manifold, Boolean use_previous_solution))
{
    double step_size = 0.5;
    manifold->approach_value = 1.5;

    SolutionType result = solver(manifold, FALSE);
    if (step_failed(result))
        return result;
    my_copy_solution(manifold, TRUE);

    while (manifold->approach_value >= 1.0) {
        result = solver(manifold, TRUE);
        if (step_failed(result)) {
            if (step_size < 0.001) {
                manifold->approach_value = 1.0;
                return result;
            }
            my_copy_solution(manifold, FALSE);
            manifold->approach_value += step_size;
            step_size /= 2.0;
            manifold->approach_value -= step_size;
        } else {
            my_copy_solution(manifold, TRUE);
            manifold->approach_value -= step_size;
        }
    }

    manifold->approach_value = 1.0;
    return result;
}

int find_structure_steps::retry_find_structure_with_solver(
    Triangulation *manifold, SolutionType (*solver)(Triangulation *manifold, Boolean use_previous_solution),
    double (*residual)(Triangulation *manifold))
{
    int retries = 0;
    // Written so that a residual that is not a number asks for another retry.
    while (!(residual(manifold) <= 1e-7) && retries < 30) {
        randomize_triangulation(manifold);
        find_structure_with_solver(manifold, solver);
        retries++;
    }
    return retries;
}
