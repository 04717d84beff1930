// One attempt at one cell of ordertable's row: a random retriangulation, then
// eleven solves, each starting from the solution of the one before.

#include "cell_attempt.h"
#include "kernel.h"
#include "my_hyperbolic_structure.h"
#include "simplify_triangulation.h"

void set_labelled_orders(Triangulation *manifold, int k, int cell_value)
{
    for (EdgeClass *edge : all_edge_classes(manifold))
        if (edge->singular_index >= 0 && edge->singular_index <= 2)
            edge->singular_order = static_cast<double>((k / 10 + 2) * cell_value);
}

Boolean attempt_cell(Triangulation *manifold, int cell_value, double (*residual)(Triangulation *manifold))
{
    return cell_attempt_steps::attempt_cell_with_solver(manifold, cell_value, my_find_complete_hyperbolic_structure,
                                                        residual);
}

Boolean cell_attempt_steps::attempt_cell_with_solver(Triangulation *manifold, int cell_value,
                                                     SolutionType (*solver)(Triangulation *manifold,
                                                                            Boolean use_previous_solution),
                                                     double (*residual)(Triangulation *manifold))
{
    randomize_triangulation(manifold);

    for (int k = 10; k >= 0; k--) {
        set_labelled_orders(manifold, k, cell_value);
        solver(manifold, k == 10 ? FALSE : TRUE);

        if (manifold->solution_type[filled] != solution_geometric)
            return FALSE;
        // Written so that a residual that is not a number fails too.
        if (!(residual(manifold) <= 1e-14))
            return FALSE;
    }
    return TRUE;
}
