// The warning both solving programs give before their output for fixtures
// (paths from tests/data/programs) with finite vertices that no structure
// holds in place, none of which has a structure at any order.

#ifndef FREE_VERTEX_WARNINGS_H
#define FREE_VERTEX_WARNINGS_H

struct FreeVertexWarning {
    const char *file;
    const char *err;
};

inline const FreeVertexWarning free_vertex_warnings[] = {
    {"folded_nonsingular.tri", "warning: free finite vertices (vertex 0 of tetrahedron 1, 2 cone points; "
                               "vertex 2 of tetrahedron 1, 2 cone points): volumes may be wrong\n"},
    {"../F2L.tri", "warning: free finite vertex (vertex 0 of tetrahedron 1, 1 cone point): volumes may be wrong\n"},
    {"../one_tetrahedron_two_order_three.tri",
     "warning: free finite vertex (vertex 0 of tetrahedron 1, 0 cone points): volumes may be wrong\n"},
    {"../two_A_singular.tri", "warning: free finite vertices (vertex 0 of tetrahedron 1, 0 cone points; "
                              "vertex 0 of tetrahedron 2, 2 cone points): volumes may be wrong\n"},
};

#endif
