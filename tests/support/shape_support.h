// Helpers for the tests of the shape-parameter machinery: shapes set by
// hand, and the check that a call ends in a given fatal error.

#ifndef SHAPE_SUPPORT_H
#define SHAPE_SUPPORT_H

#include <cmath>
#include <functional>

#include "kernel.h"
#include "cusp_fixtures.h"
#include "test_support.h"

// The three edge parameters z0, 1/(1 - z0), 1 - 1/z0 of one iterate, with
// logarithms on the principal branch (arguments in (-pi, pi]).
inline void set_edge_parameters(TetShape *shape, int iterate, Complex z0)
{
    Complex z[3];
    z[0] = z0;
    z[1] = complex_div(One, complex_minus(One, z0));
    z[2] = complex_minus(One, complex_div(One, z0));
    for (int k = 0; k < 3; k++) {
        shape->cwl[iterate][k].rect = z[k];
        shape->cwl[iterate][k].log.real = 0.5 * std::log(z[k].real * z[k].real + z[k].imag * z[k].imag);
        shape->cwl[iterate][k].log.imag = std::atan2(z[k].imag, z[k].real);
    }
}

// Gives tet both shapes (allocating them when absent), every structure and
// iterate set from z0.
inline void set_tet_shapes(Tetrahedron *tet, Complex z0)
{
    for (int h = complete; h <= filled; h++) {
        if (tet->shape[h] == nullptr)
            tet->shape[h] = static_cast<TetShape *>(my_malloc(sizeof(TetShape)));
        for (int u = ultimate; u <= penultimate; u++)
            set_edge_parameters(tet->shape[h], u, z0);
    }
}

inline void set_all_tet_shapes(Triangulation *manifold, Complex z0)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        set_tet_shapes(tet, z0);
}

// body, run in a child process, ends in exactly this fatal error.
inline void expect_fatal_error(const std::function<void()> &body, const char *function, const char *file)
{
    expect_fatal_errors({{function, body, function, file}});
}

#endif
