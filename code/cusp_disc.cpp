// The disc of a cusp's vertex triangles: the parts that do not depend on the
// caller's records. The growth itself is in cusp_disc.h.

#include "kernel.h"
#include "cusp_disc.h"

int doubled_link_Euler_characteristic(Triangulation *manifold, Cusp *cusp)
{
    int doubled = 0;
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        EdgeIndex e = edge->incident_edge_index;
        if (edge->incident_tet->cusp[one_vertex_at_edge[e]] == cusp)
            doubled += 2;
        if (edge->incident_tet->cusp[other_vertex_at_edge[e]] == cusp)
            doubled += 2;
    }
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++)
            if (tet->cusp[v] == cusp)
                doubled -= 1;
    return doubled;
}

void free_disc_records(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        my_free(tet->extra);
        tet->extra = nullptr;
    }
}
