/*
 * Builds solved triangulations by two branches that meet in solved(): a round trip through an
 * exchange record, or fresh curves and a solve in place. A null from the reader passes through to
 * the caller on either branch. After moves, resolve_after_retriangulation keeps the curves it is
 * given and makes none.
 */
#include "shape_pipeline.h"

#include <cstring>

#include "hyperbolic_structure.h"
#include "move_helpers.h"
#include "orient.h"
#include "peripheral_curves.h"
#include "test_support.h"
#include "triangulation_data.h"
#include "triangulations.h"

const char *const oct2_text = "% ulk\n"
                              "two cusps\n"
                              "1 0 1.000 1uv 4vx 1wx 3xu 4xu 1xu 4wv 2xu\n"
                              " 2 0 1.000 1uw 4wx 2wu 3uw\n"
                              " 3 0 1.000 1vw 2wx 3vw 2uv 4uw 3wx 2vw 3uv\n"
                              " 4 0 1.000 1vx 2vx 3xv 4vu\n"
                              "\n";

Triangulation *as_imported(Triangulation *manifold)
{
    TriangulationData *data;
    triangulation_to_data(manifold, &data);
    // The exported record stands on its own, so the source can go before the rebuild; the caller's
    // pointer is dead from here on.
    free_triangulation(manifold);
    data->orientability = orientability_unknown;
    for (int t = 0; t < data->num_tetrahedra; t++)
        std::memset(data->tetrahedron_data[t].curve, 0, sizeof data->tetrahedron_data[t].curve);
    Triangulation *result;
    data_to_triangulation(data, &result);
    free_triangulation_data(data);
    return result;
}

SolutionType solve_in_real_form(Triangulation *manifold)
{
    // The solver's cusp equations use the meridian and longitude, so the curves must exist before
    // the solve.
    peripheral_curves(manifold);
    return find_complete_hyperbolic_structure(manifold);
}

namespace {

Triangulation *solved(Triangulation *manifold, Boolean orient_it)
{
    // read_fixture has already reported a null as a test failure; read_triangulation_text reports
    // nothing, so callers of solved_text must check the result.
    if (manifold == nullptr)
        return nullptr;
    if (orient_it)
        return as_imported(manifold);
    solve_in_real_form(manifold);
    return manifold;
}

}  // namespace

Triangulation *solved_fixture(const std::string &file_name, Boolean orient_it)
{
    return solved(read_fixture(file_name), orient_it);
}

Triangulation *solved_text(const std::string &text, Boolean orient_it)
{
    return solved(read_triangulation_text(text), orient_it);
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
    // This must precede the growth: the moves carry existing curves along, and no later step here
    // creates any.
    peripheral_curves(manifold);
    grow_by_two_to_three(manifold, moves, seed);
    resolve_after_retriangulation(manifold);
    return manifold;
}

Cusp *first_cusp(Triangulation *manifold)
{
    // cusp_list_begin is a sentinel node, so the first real cusp is its successor.
    return manifold->cusp_list_begin.next;
}
