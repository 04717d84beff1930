// Generators of the fundamental group, recorded per face. A breadth-first
// spanning tree of the tetrahedra leaves one generator per face pair it
// does not cross; edge relations then eliminate or merge generators. After
// choose_generators every face is generator_none (index -1) or one side of a
// generator: generator_outgoing on one face of the pair and
// generator_incoming on the other, both with the same index in
// 0 .. num_generators - 1, and with the edge relations these generators
// present the fundamental group.

#include <utility>

#include "kernel.h"
#include "choose_generators.h"

namespace {

// Tetrahedron.flag of a tetrahedron the tree has not reached yet.
constexpr int unvisited = 2;

void require_filled_shapes(Triangulation *manifold);
void initialize_flags(Triangulation *manifold);
void visit_tetrahedra(Triangulation *manifold, Boolean compute_corners, Boolean centroid_at_origin);
void initial_tetrahedron(Triangulation *manifold, Tetrahedron **initial_tet, Boolean compute_corners,
                         Boolean centroid_at_origin);
void count_incident_generators(Triangulation *manifold);
void eliminate_trivial_generators(Triangulation *manifold);
void kill_the_incident_generator(Triangulation *manifold, EdgeClass *edge);
void merge_equivalent_generators(Triangulation *manifold);
void merge_incident_generators(Triangulation *manifold, EdgeClass *edge);

}  // namespace

void choose_generators(Triangulation *manifold, Boolean compute_corners, Boolean centroid_at_origin)
{
    if (compute_corners)
        require_filled_shapes(manifold);
    initialize_flags(manifold);
    visit_tetrahedra(manifold, compute_corners, centroid_at_origin);
    // 2n face pairs, less the n - 1 that the tree crosses.
    if (manifold->num_generators != manifold->num_tetrahedra + 1)
        uFatalError("choose_generators", "choose_generators");
    count_incident_generators(manifold);
    eliminate_trivial_generators(manifold);
    merge_equivalent_generators(manifold);
}

void compute_fourth_corner(Complex corner[4], VertexIndex missing_corner, Orientation orientation,
                           ComplexWithLog cwl[3])
{
    VertexIndex m = missing_corner;
    VertexIndex a = m == 0 ? 1 : 0;
    for (VertexIndex v = 0; v < 4; v++)
        if (v != m && complex_infinite(corner[v]))
            a = v;
    VertexIndex b = remaining_face[m][a];
    VertexIndex c = remaining_face[a][m];
    if (orientation == left_handed)
        std::swap(b, c);

    Complex z0 = corner[a], z1 = corner[b], z2 = corner[c];
    Complex w = cwl[edge3_between_faces[a][b]].rect;
    if (orientation == left_handed)
        w = complex_conjugate(complex_div(One, w));

    Complex z3;
    if (complex_infinite(z0))
        z3 = complex_plus(z1, complex_mult(w, complex_minus(z2, z1)));
    else
        z3 = complex_div(complex_minus(complex_mult(z1, complex_minus(z2, z0)),
                                       complex_mult(complex_mult(w, z0), complex_minus(z2, z1))),
                         complex_minus(complex_minus(z2, z0), complex_mult(w, complex_minus(z2, z1))));
    corner[m] = z3;
}

namespace {

// Corners are developed from the filled shapes, which the orbifold solver
// does not provide although it sets the filled solution type: every
// tetrahedron must carry one.
void require_filled_shapes(Triangulation *manifold)
{
    if (manifold->solution_type[filled] == solution_none)
        uFatalError("choose_generators", "choose_generators");
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        if (tet->shape[filled] == nullptr)
            uFatalError("choose_generators", "choose_generators");
}

void initialize_flags(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        tet->flag = unvisited;
        for (int f = 0; f < 4; f++) {
            tet->generator_status[f] = generator_unassigned;
            tet->generator_index[f] = -2;
        }
    }
}

// Both sides of the face pair at (tet, f) get the status' partner and index.
void mark_face_pair(Tetrahedron *tet, FaceIndex f, GeneratorStatus status, GeneratorStatus partner_status,
                    int index)
{
    Tetrahedron *nbr = tet->neighbor[f];
    FaceIndex nbr_face = evaluate_permutation(tet->gluing[f], f);
    tet->generator_status[f] = status;
    tet->generator_index[f] = index;
    nbr->generator_status[nbr_face] = partner_status;
    nbr->generator_index[nbr_face] = index;
}

// The breadth-first tree from the initial tetrahedron: a face pair to an
// unvisited tetrahedron is a tree edge, any other pair not yet marked a
// new generator, leaving the tetrahedron taken from the queue.
void visit_tetrahedra(Triangulation *manifold, Boolean compute_corners, Boolean centroid_at_origin)
{
    manifold->num_generators = 0;
    Tetrahedron **queue = my_new<Tetrahedron *>(manifold->num_tetrahedra);
    int queue_begin = 0, queue_end = 0;
    Tetrahedron *initial_tet;
    initial_tetrahedron(manifold, &initial_tet, compute_corners, centroid_at_origin);
    initial_tet->generator_path = -1;
    initial_tet->flag = right_handed;
    queue[queue_end++] = initial_tet;

    while (queue_begin < queue_end) {
        Tetrahedron *tet = queue[queue_begin++];
        for (FaceIndex f = 0; f < 4; f++) {
            Tetrahedron *nbr = tet->neighbor[f];
            Permutation g = tet->gluing[f];
            FaceIndex nbr_face = evaluate_permutation(g, f);
            if (nbr->flag == unvisited) {
                mark_face_pair(tet, f, generator_none, generator_none, -1);
                nbr->generator_path = nbr_face;
                nbr->flag = even_gluing(g) ? opposite_orientation(static_cast<Orientation>(tet->flag)) : tet->flag;
                if (compute_corners) {
                    for (int i = 0; i < 4; i++)
                        if (i != f)
                            nbr->corner[evaluate_permutation(g, i)] = tet->corner[i];
                    compute_fourth_corner(nbr->corner, nbr_face, static_cast<Orientation>(nbr->flag),
                                          nbr->shape[filled]->cwl[ultimate]);
                }
                // A list longer than num_tetrahedra says would overrun the
                // queue: the tree reaches more tetrahedra than there are.
                if (queue_end == manifold->num_tetrahedra)
                    uFatalError("visit_tetrahedra", "choose_generators");
                queue[queue_end++] = nbr;
            } else if (tet->generator_status[f] == generator_unassigned) {
                mark_face_pair(tet, f, generator_outgoing, generator_incoming, manifold->num_generators);
                Boolean same_flag = tet->flag == nbr->flag ? TRUE : FALSE;
                GluingParity parity_of_pair =
                    even_gluing(g) != same_flag ? orientation_preserving : orientation_reversing;
                tet->generator_parity[f] = parity_of_pair;
                nbr->generator_parity[nbr_face] = parity_of_pair;
                manifold->num_generators++;
            }
        }
    }
    my_free(queue);
    if (queue_end != manifold->num_tetrahedra)
        uFatalError("visit_tetrahedra", "choose_generators");
}

// The last tetrahedron in list order with two faces at one edge glued to
// the same neighbour (that edge its best edge), else the first tetrahedron
// with best edge 0; with corners, it is placed from its filled shape.
void initial_tetrahedron(Triangulation *manifold, Tetrahedron **initial_tet, Boolean compute_corners,
                         Boolean centroid_at_origin)
{
    Tetrahedron *candidate = manifold->tet_list_begin.next;
    EdgeIndex best_edge = 0;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (EdgeIndex e = 0; e < 6; e++)
            if (tet->neighbor[one_face_at_edge[e]] == tet->neighbor[other_face_at_edge[e]]) {
                candidate = tet;
                best_edge = e;
            }
    *initial_tet = candidate;
    if (!compute_corners)
        return;

    ComplexWithLog *cwl = candidate->shape[filled]->cwl[ultimate];
    if (centroid_at_origin) {
        Complex z = cwl[0].rect;
        Complex w0 = complex_plus(complex_sqrt(z), complex_sqrt(complex_minus(z, One)));
        candidate->corner[0] = w0;
        candidate->corner[1] = complex_div(One, w0);
        candidate->corner[2] = complex_negate(complex_div(One, w0));
        candidate->corner[3] = complex_negate(w0);
    } else {
        VertexIndex a = one_vertex_at_edge[best_edge];
        VertexIndex b = other_vertex_at_edge[best_edge];
        VertexIndex c = remaining_face[b][a];
        VertexIndex d = remaining_face[a][b];
        Complex s = complex_sqrt(cwl[edge3[best_edge]].rect);
        candidate->corner[a] = Infinity;
        candidate->corner[b] = Zero;
        candidate->corner[c] = complex_div(One, s);
        candidate->corner[d] = s;
    }
}

// Per edge class, the generator faces at it, each generator counted on its
// outgoing side only.
void count_incident_generators(Triangulation *manifold)
{
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        edge->num_incident_generators = 0;
        edge->active_relation = TRUE;
    }
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (FaceIndex f = 0; f < 4; f++)
            if (tet->generator_status[f] == generator_outgoing)
                for (FaceIndex j = 0; j < 4; j++)
                    if (j != f)
                        tet->edge_class[edge_between_faces[f][j]]->num_incident_generators++;
}

// A relation round an edge that one generator crosses once makes that
// generator trivial; passes repeat until one eliminates nothing.
void eliminate_trivial_generators(Triangulation *manifold)
{
    Boolean eliminated;
    do {
        eliminated = FALSE;
        for (EdgeClass *edge : all_edge_classes(manifold))
            if (edge->num_incident_generators == 1 && !edge->is_singular) {
                kill_the_incident_generator(manifold, edge);
                eliminated = TRUE;
            }
    } while (eliminated);
}

// Walks round the edge from its left edge and stores in *ptet the next
// position, after skip such positions, whose near face carries a generator;
// FALSE when the walk comes back to its start first. The walk is bounded,
// so gluings that never close it up end it too.
Boolean find_generator_face_round(Triangulation *manifold, EdgeClass *edge, int skip, PositionedTet *ptet)
{
    PositionedTet start;
    set_left_edge(edge, &start);
    *ptet = start;
    int steps = 0;
    do {
        if (ptet->tet->generator_status[ptet->near_face] != generator_none && skip-- == 0)
            return TRUE;
        veer_left(ptet);
    } while (!same_positioned_tet(ptet, &start) && ++steps < edge_walk_bound(manifold->num_tetrahedra));
    return FALSE;
}

void kill_the_incident_generator(Triangulation *manifold, EdgeClass *edge)
{
    PositionedTet ptet;
    if (!find_generator_face_round(manifold, edge, 0, &ptet))
        uFatalError("kill_the_incident_generator", "choose_generators");

    int dead_index = ptet.tet->generator_index[ptet.near_face];
    mark_face_pair(ptet.tet, ptet.near_face, generator_none, generator_none, -1);
    edge->active_relation = FALSE;
    ptet.tet->edge_class[edge_between_faces[ptet.near_face][ptet.left_face]]->num_incident_generators--;
    ptet.tet->edge_class[edge_between_faces[ptet.near_face][ptet.right_face]]->num_incident_generators--;
    ptet.tet->edge_class[edge_between_faces[ptet.near_face][ptet.bottom_face]]->num_incident_generators--;

    // The last generator takes the eliminated one's number, so the numbers
    // stay 0 .. num_generators - 1.
    manifold->num_generators--;
    if (dead_index == manifold->num_generators)
        return;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (FaceIndex f = 0; f < 4; f++)
            if (tet->generator_index[f] == manifold->num_generators) {
                if (tet->generator_status[f] == generator_none)
                    uFatalError("kill_the_incident_generator", "choose_generators");
                Tetrahedron *nbr = tet->neighbor[f];
                tet->generator_index[f] = dead_index;
                nbr->generator_index[evaluate_permutation(tet->gluing[f], f)] = dead_index;
                return;
            }
    uFatalError("kill_the_incident_generator", "choose_generators");
}

void merge_equivalent_generators(Triangulation *manifold)
{
    for (EdgeClass *edge : all_edge_classes(manifold))
        if (edge->num_incident_generators == 2 && !edge->is_singular)
            merge_incident_generators(manifold, edge);
}

// The relation round the edge reads a^(+-1) b^(+-1) = 1 for the generators a
// and b of the two generator faces met, A and B: a is replaced by b, or by
// b's inverse when both faces are entered the same way, and the last
// generator takes a's number.
void merge_incident_generators(Triangulation *manifold, EdgeClass *edge)
{
    PositionedTet a, b;
    // The texts name the other operation: deliberate.
    if (!find_generator_face_round(manifold, edge, 0, &a) || !find_generator_face_round(manifold, edge, 1, &b))
        uFatalError("kill_the_incident_generator", "choose_generators");

    int a_index = a.tet->generator_index[a.near_face];
    int b_index = b.tet->generator_index[b.near_face];
    if (a_index == b_index)
        return;
    Boolean directions_agree =
        a.tet->generator_status[a.near_face] != b.tet->generator_status[b.near_face] ? TRUE : FALSE;

    int last = --manifold->num_generators;
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (FaceIndex f = 0; f < 4; f++) {
            if (tet->generator_index[f] == a_index) {
                if (!directions_agree) {
                    if (tet->generator_status[f] == generator_outgoing)
                        tet->generator_status[f] = generator_incoming;
                    else if (tet->generator_status[f] == generator_incoming)
                        tet->generator_status[f] = generator_outgoing;
                    else
                        uFatalError("merge_incident_generators", "choose_generators");
                }
                tet->generator_index[f] = b_index;
            }
            if (tet->generator_index[f] == last)
                tet->generator_index[f] = a_index;
        }
    edge->active_relation = FALSE;
}

}  // namespace
