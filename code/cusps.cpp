// Vertex classes: cusps and finite vertices built from the gluings, their
// counts, the Euler characteristics of their links, and the finite vertices
// that no structure fixes. After create_cusps (or create_fake_cusps) every
// tetrahedron vertex points at the one cusp of its vertex class, and the
// cusp list holds one record per class in the order in which the classes
// were first met.

#include <algorithm>
#include <functional>
#include <string>

#include "kernel.h"
#include "cusps.h"
#include "triangulations.h"

namespace {
struct IdealVertex {
    Tetrahedron *tet;
    VertexIndex v;
};

// The link of one vertex class, counted from the gluings: doubled_euler is
// twice V - E + F of the link (2 per edge end, -1 per corner, as in
// compute_cusp_Euler_characteristics), num_cone_points the singular edge
// ends at the class, and the first corner is met in list order, tetrahedra
// numbered from 1 (0 while none is met).
struct VertexLink {
    Cusp *cusp;
    int doubled_euler;
    int num_cone_points;
    int first_tet_number;
    VertexIndex first_vertex;
};

bool link_precedes(const VertexLink &a, const VertexLink &b)
{
    return std::less<Cusp *>()(a.cusp, b.cusp);
}

VertexLink *find_vertex_link(VertexLink *links, int num_links, Cusp *cusp)
{
    VertexLink key = {cusp, 0, 0, 0, 0};
    VertexLink *found = std::lower_bound(links, links + num_links, key, link_precedes);
    return found != links + num_links && found->cusp == cusp ? found : nullptr;
}

// One pass over the tetrahedra and one over the edge classes, the links
// sorted by cusp so that each corner finds its own: linear in the size of
// the triangulation however many vertex classes it has. Reads only.
VertexLink *count_vertex_links(Triangulation *manifold, int *num_links)
{
    int count = 0;
    for ([[maybe_unused]] Cusp *cusp : all_cusps(manifold))
        count++;
    VertexLink *links = my_new<VertexLink>(count > 0 ? count : 1);
    *num_links = 0;
    for (Cusp *cusp : all_cusps(manifold))
        links[(*num_links)++] = {cusp, 0, 0, 0, 0};
    std::sort(links, links + *num_links, link_precedes);

    int tet_number = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        tet_number++;
        for (VertexIndex v = 0; v < 4; v++) {
            VertexLink *link = find_vertex_link(links, *num_links, tet->cusp[v]);
            if (link == nullptr)
                continue;
            link->doubled_euler -= 1;
            if (link->first_tet_number == 0) {
                link->first_tet_number = tet_number;
                link->first_vertex = v;
            }
        }
    }
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        EdgeIndex e = edge->incident_edge_index;
        const VertexIndex ends[2] = {one_vertex_at_edge[e], other_vertex_at_edge[e]};
        for (VertexIndex end : ends) {
            VertexLink *link = find_vertex_link(links, *num_links, edge->incident_tet->cusp[end]);
            if (link == nullptr)
                continue;
            link->doubled_euler += 2;
            if (edge->is_singular)
                link->num_cone_points++;
        }
    }
    return links;
}

// Only a sphere has Euler characteristic 2; fewer than three cone points
// hold no vertex in place.
bool link_is_free(const VertexLink &link)
{
    return link.doubled_euler == 4 && link.num_cone_points < 3;
}

// Gives every vertex class without a cusp its own, in list order, with the
// indices first_index, first_index + step, ...
void create_cusps_for_empty_vertices(Triangulation *manifold, Boolean is_finite, int first_index, int step)
{
    int cusp_index = first_index;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (VertexIndex v = 0; v < 4; v++)
            if (tet->cusp[v] == nullptr) {
                create_one_cusp(manifold, tet, is_finite, v, cusp_index);
                cusp_index += step;
            }
}
}

void create_cusps(Triangulation *manifold)
{
    error_check_for_create_cusps(manifold);
    create_cusps_for_empty_vertices(manifold, FALSE, 0, 1);
}

void error_check_for_create_cusps(Triangulation *manifold)
{
    if (manifold->num_cusps != 0 || manifold->num_or_cusps != 0 || manifold->num_nonor_cusps != 0 ||
        manifold->cusp_list_begin.next != &manifold->cusp_list_end)
        uFatalError("error_check_for_create_cusps", "cusps");
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++)
            if (tet->cusp[v] != nullptr)
                uFatalError("error_check_for_create_cusps", "cusps");
}

void create_fake_cusps(Triangulation *manifold)
{
    create_cusps_for_empty_vertices(manifold, TRUE, -1, -1);
}

void create_one_cusp(Triangulation *manifold, Tetrahedron *tet, Boolean is_finite, VertexIndex v, int cusp_index)
{
    Cusp *cusp = my_new<Cusp>(1);
    initialize_cusp(cusp);
    insert_cusp_before(cusp, &manifold->cusp_list_end);
    cusp->is_finite = is_finite;
    cusp->index = cusp_index;

    // Breadth-first over the vertex class. A vertex is queued only when its
    // cusp is set, so no vertex is queued twice and 4 x num_tetrahedra
    // entries suffice for a triangulation whose count is right.
    const size_t capacity = 4 * static_cast<size_t>(manifold->num_tetrahedra);
    if (capacity == 0)
        uFatalError("create_one_cusp", "cusps");
    IdealVertex *queue = my_new<IdealVertex>(capacity);
    size_t queue_begin = 0, queue_end = 0;
    tet->cusp[v] = cusp;
    queue[queue_end++] = {tet, v};
    while (queue_begin < queue_end) {
        IdealVertex vertex = queue[queue_begin++];
        for (FaceIndex f = 0; f < 4; f++) {
            if (f == vertex.v)
                continue;
            Tetrahedron *nbr = vertex.tet->neighbor[f];
            VertexIndex nbr_v = evaluate_permutation(vertex.tet->gluing[f], vertex.v);
            if (nbr->cusp[nbr_v] == nullptr) {
                if (queue_end == capacity)
                    uFatalError("create_one_cusp", "cusps");
                nbr->cusp[nbr_v] = cusp;
                queue[queue_end++] = {nbr, nbr_v};
            }
        }
    }
    my_free(queue);
}

Boolean first_vertex_at_cusp(Triangulation *manifold, Cusp *cusp, Tetrahedron **tet, VertexIndex *v)
{
    for (Tetrahedron *candidate : all_tetrahedra(manifold))
        for (VertexIndex w = 0; w < 4; w++)
            if (candidate->cusp[w] == cusp) {
                *tet = candidate;
                *v = w;
                return TRUE;
            }
    return FALSE;
}

void count_cusps(Triangulation *manifold)
{
    manifold->num_cusps = 0;
    manifold->num_or_cusps = 0;
    manifold->num_nonor_cusps = 0;
    for (Cusp *cusp : all_cusps(manifold)) {
        manifold->num_cusps++;
        if (cusp->topology == Klein_bottle_cusp)
            manifold->num_nonor_cusps++;
        else
            manifold->num_or_cusps++;
    }
}

Boolean mark_fake_cusps(Triangulation *manifold)
{
    compute_cusp_Euler_characteristics(manifold);
    int real_index = 0, finite_index = -1;
    Boolean marked_one = FALSE;
    for (Cusp *cusp : all_cusps(manifold)) {
        if (cusp->euler_characteristic == 2) {
            cusp->is_finite = TRUE;
            cusp->index = finite_index--;
            marked_one = TRUE;
        } else {
            cusp->is_finite = FALSE;
            cusp->index = real_index++;
        }
    }
    return marked_one;
}

void compute_cusp_Euler_characteristics(Triangulation *manifold)
{
    // Doubled V - E + F of every link: 2 per edge end, -3 + 2 per corner
    // (a corner is one triangle and three half edges of the link).
    for (Cusp *cusp : all_cusps(manifold))
        cusp->euler_characteristic = 0;
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        EdgeIndex e = edge->incident_edge_index;
        edge->incident_tet->cusp[one_vertex_at_edge[e]]->euler_characteristic += 2;
        edge->incident_tet->cusp[other_vertex_at_edge[e]]->euler_characteristic += 2;
    }
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++)
            tet->cusp[v]->euler_characteristic -= 3;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++)
            tet->cusp[v]->euler_characteristic += 2;
    for (Cusp *cusp : all_cusps(manifold)) {
        if (kernel_forms->cusp_euler_rejects_odd_count && cusp->euler_characteristic % 2 != 0)
            uFatalError("compute_cusp_Euler_characteristics", "cusps");
        cusp->euler_characteristic /= 2;
    }
}

Boolean is_free_finite_vertex(Triangulation *manifold, Cusp *cusp, int *num_cone_points)
{
    int num_links;
    VertexLink *links = count_vertex_links(manifold, &num_links);
    const VertexLink *link = find_vertex_link(links, num_links, cusp);
    *num_cone_points = link != nullptr ? link->num_cone_points : 0;
    Boolean is_free = link != nullptr && link_is_free(*link) ? TRUE : FALSE;
    my_free(links);
    return is_free;
}

void report_free_finite_vertices(Triangulation *manifold)
{
    int num_links;
    VertexLink *links = count_vertex_links(manifold, &num_links);
    int num_free = 0;
    for (int k = 0; k < num_links; k++)
        if (link_is_free(links[k]))
            num_free++;
    if (num_free == 0) {
        my_free(links);
        return;
    }

    // Built whole, then handed to uAcknowledge like every other kernel notice.
    std::string message = "warning: free finite ";
    message += num_free == 1 ? "vertex (" : "vertices (";
    const char *separator = "";
    for (Cusp *cusp : all_cusps(manifold)) {
        const VertexLink *link = find_vertex_link(links, num_links, cusp);
        if (link == nullptr || !link_is_free(*link) || link->first_tet_number == 0)
            continue;
        message += separator;
        message += "vertex " + std::to_string(link->first_vertex) + " of tetrahedron " +
                   std::to_string(link->first_tet_number) + ", " + std::to_string(link->num_cone_points) +
                   (link->num_cone_points == 1 ? " cone point" : " cone points");
        separator = "; ";
    }
    my_free(links);
    message += "): volumes may be wrong";
    uAcknowledge(message.c_str());
}
