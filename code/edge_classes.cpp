// Edge classes: building them from the gluings, walking round them, and
// giving every tetrahedron edge its orientation relative to its class.
// After create_edge_classes every tetrahedron edge points at exactly one
// class, each class's order is the number of tetrahedron edges pointing at
// it, and (incident_tet, incident_edge_index) is the first edge met.

#include "kernel.h"
#include "edge_classes.h"
#include "triangulations.h"

namespace {
// One tetrahedron edge with its two faces in the order the walk crosses them:
// the walk leaves through face a.
struct EdgeWalk {
    Tetrahedron *tet;
    EdgeIndex e;
    FaceIndex a, b;
};

EdgeWalk walk_start(Tetrahedron *tet, EdgeIndex e)
{
    return {tet, e, one_face_at_edge[e], other_face_at_edge[e]};
}

void walk_step(EdgeWalk *walk)
{
    Permutation gluing = walk->tet->gluing[walk->a];
    FaceIndex new_a = evaluate_permutation(gluing, walk->b);
    FaceIndex new_b = evaluate_permutation(gluing, walk->a);
    walk->tet = walk->tet->neighbor[walk->a];
    walk->a = new_a;
    walk->b = new_b;
    walk->e = edge_between_faces[new_a][new_b];
}
}

void create_edge_classes(Triangulation *manifold)
{
    initialize_tet_edge_classes(manifold);
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (EdgeIndex e = 0; e < 6; e++)
            if (tet->edge_class[e] == nullptr)
                create_one_edge_class(manifold, tet, e);
}

void initialize_tet_edge_classes(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int e = 0; e < 6; e++)
            tet->edge_class[e] = nullptr;
}

void create_one_edge_class(Triangulation *manifold, Tetrahedron *tet, EdgeIndex e)
{
    EdgeClass *edge = my_new<EdgeClass>(1);
    initialize_edge_class(edge);
    insert_edge_class_before(edge, &manifold->edge_list_end);
    edge->is_singular = FALSE;
    edge->singular_order = 1.0;
    edge->singular_index = -1;
    edge->order = 0;
    edge->incident_tet = tet;
    edge->incident_edge_index = e;

    const int max_steps = edge_walk_bound(manifold->num_tetrahedra);
    EdgeWalk walk = walk_start(tet, e);
    do {
        if (edge->order >= max_steps || walk.tet->neighbor[walk.a] == nullptr)
            uFatalError("create_one_edge_class", "edge_classes");
        walk.tet->edge_class[walk.e] = edge;
        edge->order++;
        walk_step(&walk);
    } while (walk.tet != tet || walk.e != e);
}

void replace_edge_classes(Triangulation *manifold)
{
    while (manifold->edge_list_begin.next != &manifold->edge_list_end) {
        EdgeClass *dead_class = manifold->edge_list_begin.next;
        remove_edge_class(dead_class);
        my_free(dead_class);
    }
    create_edge_classes(manifold);
}

void orient_edge_classes(Triangulation *manifold)
{
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        EdgeWalk walk = walk_start(edge->incident_tet, edge->incident_edge_index);
        Orientation orientation = right_handed;
        for (int step = 0; step < edge->order; step++) {
            walk.tet->edge_orientation[walk.e] = orientation;
            Permutation crossed = walk.tet->gluing[walk.a];
            walk_step(&walk);
            if (even_gluing(crossed))
                orientation = opposite_orientation(orientation);
        }
        if (orientation != right_handed) {
            uAcknowledge("The triangulation has a cone-on-a-projective-plane singularity at the midpoint of an edge class.");
            uFatalError("orient_edge_classes", "edge_classes");
        }
    }
}
