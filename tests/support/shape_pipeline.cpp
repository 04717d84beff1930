#include "shape_pipeline.h"

#include "hyperbolic_structure.h"
#include "move_helpers.h"
#include "orient.h"
#include "peripheral_curves.h"
#include "shortest_cusp_basis.h"
#include "simplify_triangulation.h"
#include "test_support.h"

const char *const oct2_text = "% ulk\n"
                              "two cusps\n"
                              "1 0 1.000 1uv 4vx 1wx 3xu 4xu 1xu 4wv 2xu\n"
                              " 2 0 1.000 1uw 4wx 2wu 3uw\n"
                              " 3 0 1.000 1vw 2wx 3vw 2uv 4uw 3wx 2vw 3uv\n"
                              " 4 0 1.000 1vx 2vx 3xv 4vu\n"
                              "\n";

SolutionType solve_like_an_import(Triangulation *manifold, Boolean orient_it)
{
    peripheral_curves(manifold);
    if (orient_it) {
        orient(manifold);
        if (manifold->orientability == oriented)
            fix_peripheral_orientations(manifold);
    }
    SolutionType type = find_complete_hyperbolic_structure(manifold);
    if (orient_it && (type == solution_geometric || type == solution_nongeometric))
        install_shortest_bases(manifold);
    return type;
}

Triangulation *solved_fixture(const std::string &file_name, Boolean orient_it)
{
    Triangulation *manifold = read_fixture(file_name);
    if (manifold != nullptr)
        solve_like_an_import(manifold, orient_it);
    return manifold;
}

Triangulation *solved_text(const std::string &text, Boolean orient_it)
{
    Triangulation *manifold = read_triangulation_text(text);
    if (manifold != nullptr)
        solve_like_an_import(manifold, orient_it);
    return manifold;
}

SolutionType resolve_after_retriangulation(Triangulation *manifold)
{
    orient(manifold);
    if (manifold->orientability == oriented)
        fix_peripheral_orientations(manifold);
    return find_complete_hyperbolic_structure(manifold);
}

Triangulation *grown_fixture(const std::string &file_name, int moves, unsigned seed)
{
    Triangulation *manifold = read_fixture(file_name);
    if (manifold == nullptr)
        return nullptr;
    peripheral_curves(manifold);
    grow_by_two_to_three(manifold, moves, seed);
    resolve_after_retriangulation(manifold);
    return manifold;
}

Cusp *first_cusp(Triangulation *manifold)
{
    return manifold->cusp_list_begin.next;
}
