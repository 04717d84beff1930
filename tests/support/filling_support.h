// Helpers of the tests of subdivision, the closing and filling of cusps and
// the exchange record: the fixtures by name, a cusp's filling set by hand,
// and the count of finite vertices.

#ifndef FILLING_SUPPORT_H
#define FILLING_SUPPORT_H

#include <string>

#include "kernel.h"
#include "cusp_fixtures.h"
#include "shape_pipeline.h"
#include "test_support.h"

// A file in tests/data, the Gieseking manifold built as records ("GIES"), or
// the two-cusped OCT2 from its text ("OCT2").
inline Triangulation *fixture_by_name(const std::string &name)
{
    if (name == "GIES")
        return new_gieseking();
    if (name == "OCT2")
        return read_triangulation_text(oct2_text);
    return read_fixture(name);
}

inline void set_filling(Cusp *cusp, double m, double l)
{
    cusp->is_complete = FALSE;
    cusp->m = m;
    cusp->l = l;
}

inline int count_finite_vertices(Triangulation *manifold)
{
    int count = 0;
    for (Cusp *cusp : all_cusps(manifold))
        count += cusp->is_finite ? 1 : 0;
    return count;
}

#endif
