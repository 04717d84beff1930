// dedup's graph2manifold: the shared front end with the torus flag off and a
// count of its own; the rest of its difference lies in dedup's forms.

#include "graph2manifold.h"
#include "graph_complement.h"

Triangulation *graph2manifold(FILE *fp, double order)
{
    int num_vertices;
    Triangulation *manifold = graph_file_to_triangulation(fp, order, &num_vertices, FALSE);
    set_graph_cone_orders(manifold, order);
    return manifold;
}
