// Classification of shape solutions, read off the logarithms of the filled
// structure's latest iterate: a tetrahedron squashed to a point (log |z|
// below -6) makes the solution degenerate, arguments all near 0 or pi make
// it flat, arguments all in [0, pi] (up to 0.01) make it geometric.

#include <cmath>

#include "kernel.h"
#include "identify_solution_type.h"
#include "volume.h"

namespace {
constexpr double pi = 3.141592653589793;
constexpr double degenerate_log_modulus = -6.0;
constexpr double angle_tolerance = 0.01;
constexpr double largest_geometric_angle = 3.151592653589793;  // pi + 0.01, as a double
constexpr double smallest_nongeometric_volume = 0.01;           // above it: nongeometric, else small volume

Boolean solution_is_flat(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int k = 0; k < 3; k++) {
            double a = tet->shape[filled]->cwl[ultimate][k].log.imag;
            // Written as the negation of the flat test, so that an argument
            // that is not a number is not flat.
            if (!(std::fabs(a) <= angle_tolerance || std::fabs(a - pi) <= angle_tolerance))
                return FALSE;
        }
    return TRUE;
}

Boolean solution_is_geometric(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        if (!tetrahedron_is_geometric(tet))
            return FALSE;
    return TRUE;
}
}  // namespace

void identify_solution_type(Triangulation *manifold)
{
    SolutionType type;
    if (solution_is_degenerate(manifold))
        type = solution_degenerate;
    else if (solution_is_flat(manifold))
        type = solution_flat;
    else if (solution_is_geometric(manifold))
        type = solution_geometric;
    else if (volume(manifold, nullptr) > smallest_nongeometric_volume)
        type = solution_nongeometric;
    else
        type = solution_small_volume;
    manifold->solution_type[filled] = type;
}

Boolean solution_is_degenerate(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int k = 0; k < 3; k++)
            if (tet->shape[filled]->cwl[ultimate][k].log.real < degenerate_log_modulus)
                return TRUE;
    return FALSE;
}

Boolean tetrahedron_is_geometric(Tetrahedron *tet)
{
    for (int k = 0; k < 3; k++) {
        double a = tet->shape[filled]->cwl[ultimate][k].log.imag;
        // An argument that is not a number is not geometric either.
        if (!(a >= -angle_tolerance && a <= largest_geometric_angle))
            return FALSE;
    }
    return TRUE;
}
