// Fundamental domains of the cusps: a circular list of FundamentalEdge sides
// per real cusp, owned by the cusp. The cusp's vertex triangles are grown
// into a disc from a base triangle, each side carrying the word of the
// generators (choose_generators' marks) crossed on the tree path from the
// base triangle to its triangle; sides folded back onto their mates are
// cancelled, and each remaining side's word becomes that of its side
// pairing. After cusp_fundamental_domains every side's mate lies across the
// same glued face, mates carry mutually inverse words of equal length and
// indices k and -k, and each cusp's num_generators is half its side count.

#include <initializer_list>
#include <utility>

#include "kernel.h"
#include "cusp_fundamental_domains.h"
#include "cusps.h"

namespace {

// One per vertex of every tetrahedron, for the length of one public call.
struct Extra {
    Boolean visited;
    Tetrahedron *parent_tet;
    VertexIndex parent_vertex;
    FaceIndex this_faces_parent;
    FaceIndex parent_faces_this;
    Orientation orientation;
    FundamentalEdge *its_perimeter_piece[4];
};

// The perimeter of the disc being built: its anchor and how many sides it
// holds, which bounds every walk round it.
struct Perimeter {
    FundamentalEdge *anchor;
    int num_sides;
};

Extra *extra_at(Tetrahedron *tet, VertexIndex v) { return &static_cast<Extra *>(tet->extra)[v]; }

void require_generator_marks(Triangulation *manifold);
void attach_extra(Triangulation *manifold);
void free_extra(Triangulation *manifold);
void initialize_flags(Triangulation *manifold);
void do_one_cusp(Triangulation *manifold, Cusp *cusp);

}  // namespace

void cusp_fundamental_domains(Triangulation *manifold)
{
    require_generator_marks(manifold);
    attach_extra(manifold);
    initialize_flags(manifold);
    for (Cusp *cusp : all_cusps(manifold))
        if (!cusp->is_finite)
            do_one_cusp(manifold, cusp);
    free_extra(manifold);
}

void free_cusp_fundamental_domain(FundamentalEdge *perimeter_anchor)
{
    if (perimeter_anchor == nullptr)
        return;
    FundamentalEdge *side = perimeter_anchor;
    do {
        FundamentalEdge *next_side = side->next;
        if (side->inclusion_map != nullptr)
            my_free(side->inclusion_map);
        if (side->simplified_generator != nullptr)
            my_free(side->simplified_generator);
        my_free(side);
        side = next_side;
    } while (side != perimeter_anchor);
}

namespace {

// Words are spelt with the generator marks; a face left unmarked, or a
// number outside the generators, would write the letter 0, which ends a
// word.
void require_generator_marks(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int f = 0; f < 4; f++) {
            GeneratorStatus status = tet->generator_status[f];
            if (status == generator_none)
                continue;
            if ((status != generator_outgoing && status != generator_incoming) || tet->generator_index[f] < 0 ||
                tet->generator_index[f] >= manifold->num_generators)
                uFatalError("cusp_fundamental_domains", "cusp_fundamental_domains");
        }
}

void attach_extra(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        if (tet->extra != nullptr)
            uFatalError("attach_extra", "cusp_fundamental_domains");
        Extra *extra = my_new<Extra>(4);
        for (int v = 0; v < 4; v++)
            for (int f = 0; f < 4; f++)
                extra[v].its_perimeter_piece[f] = nullptr;
        tet->extra = extra;
    }
}

void free_extra(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        my_free(tet->extra);
        tet->extra = nullptr;
    }
}

void initialize_flags(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (VertexIndex v = 0; v < 4; v++)
            extra_at(tet, v)->visited = FALSE;
}

// --- words ---------------------------------------------------------------------

// The letter for crossing face f of tet: generator k + 1 from its outgoing
// side, -(k + 1) from its incoming side, 0 for a face without a generator.
int letter_of_face(Tetrahedron *tet, FaceIndex f)
{
    switch (tet->generator_status[f]) {
    case generator_outgoing:
        return tet->generator_index[f] + 1;
    case generator_incoming:
        return -(tet->generator_index[f] + 1);
    default:
        return 0;
    }
}

// A new 0-terminated word: the first length letters of word (read backwards
// and negated when inverted), then the letter when it is not 0.
int *spell_word(const int *word, int length, Boolean inverted, int letter, int *new_length)
{
    *new_length = length + (letter != 0 ? 1 : 0);
    int *spelt = my_new<int>(static_cast<size_t>(*new_length) + 1);
    for (int k = 0; k < length; k++)
        spelt[k] = inverted ? -word[length - 1 - k] : word[k];
    if (letter != 0)
        spelt[length] = letter;
    spelt[*new_length] = 0;
    return spelt;
}

// Gives side a word of its own, releasing the one it had.
void replace_word(FundamentalEdge *side, int *word, int length)
{
    if (side->inclusion_map != nullptr)
        my_free(side->inclusion_map);
    side->inclusion_map = word;
    side->inclusion_length = length;
}

// --- the disc ----------------------------------------------------------------

// Twice the Euler characteristic of the cusp's link, from the gluings
// alone: one link vertex per edge end at the cusp, and each of its triangles
// contributes one face and half of three sides.
int doubled_link_euler_characteristic(Triangulation *manifold, Cusp *cusp)
{
    int doubled = 0;
    for (EdgeClass *edge : all_edge_classes(manifold)) {
        Tetrahedron *tet = edge->incident_tet;
        EdgeIndex e = edge->incident_edge_index;
        doubled += 2 * ((tet->cusp[one_vertex_at_edge[e]] == cusp) + (tet->cusp[other_vertex_at_edge[e]] == cusp));
    }
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++)
            doubled -= tet->cusp[v] == cusp;
    return doubled;
}

void pick_base_tet(Triangulation *manifold, Cusp *cusp, Tetrahedron **base_tet, VertexIndex *base_vertex)
{
    if (!first_vertex_at_cusp(manifold, cusp, base_tet, base_vertex))
        uFatalError("pick_base_tet", "cusp_fundamental_domains");
}

FundamentalEdge *new_side(Tetrahedron *tet, VertexIndex v, FaceIndex f, Orientation orientation)
{
    FundamentalEdge *side = my_new<FundamentalEdge>(1);
    side->index = 0;
    side->simplified_generator = nullptr;
    side->tet = tet;
    side->vertex = v;
    side->face = f;
    side->orientation = orientation;
    side->checked = FALSE;
    side->checked_end[0] = side->checked_end[1] = FALSE;
    side->mate = nullptr;
    side->gluing_parity = parity_unset;
    side->next = side->prev = nullptr;
    side->head_mark = side->tail_mark = nullptr;
    side->inner_curve = nullptr;
    side->inclusion_map = nullptr;
    side->inclusion_length = 0;
    return side;
}

void set_up_perimeter(Tetrahedron *base_tet, VertexIndex base_vertex, Perimeter *perimeter)
{
    Extra *base = extra_at(base_tet, base_vertex);
    base->visited = TRUE;
    base->parent_tet = nullptr;
    base->orientation = right_handed;

    FundamentalEdge *side[3];
    for (int i = 0; i < 3; i++)
        side[i] = new_side(base_tet, base_vertex, vt_side[base_vertex][i], right_handed);
    for (int i = 0; i < 3; i++) {
        side[i]->next = side[(i + 1) % 3];
        side[i]->prev = side[(i + 2) % 3];
    }
    perimeter->anchor = side[0];
    perimeter->num_sides = 3;
}

// Adds the triangle across p to the disc: a new side on its right face goes
// in before p, and p moves to its left face. The new side's word is p's,
// with the letter of the face crossed; p takes that word when it grew.
void grow_across(FundamentalEdge *p, Perimeter *perimeter)
{
    Tetrahedron *tet = p->tet;
    FaceIndex f = p->face;
    Permutation g = tet->gluing[f];
    Tetrahedron *nbr = tet->neighbor[f];
    VertexIndex nbr_vertex = evaluate_permutation(g, p->vertex);
    FaceIndex back_face = evaluate_permutation(g, f);

    Orientation orientation = even_gluing(g) ? opposite_orientation(p->orientation) : p->orientation;
    FaceIndex left_face = remaining_face[nbr_vertex][back_face];
    FaceIndex right_face = remaining_face[back_face][nbr_vertex];
    if (orientation == left_handed)
        std::swap(left_face, right_face);

    Extra *record = extra_at(nbr, nbr_vertex);
    record->visited = TRUE;
    record->parent_tet = tet;
    record->parent_vertex = p->vertex;
    record->this_faces_parent = back_face;
    record->parent_faces_this = f;
    record->orientation = orientation;

    FundamentalEdge *right_side = new_side(nbr, nbr_vertex, right_face, orientation);
    right_side->inclusion_map =
        spell_word(p->inclusion_map, p->inclusion_length, FALSE, letter_of_face(tet, f), &right_side->inclusion_length);
    right_side->prev = p->prev;
    right_side->next = p;
    p->prev->next = right_side;
    p->prev = right_side;
    perimeter->num_sides++;

    if (right_side->inclusion_length != p->inclusion_length) {
        int length;
        int *word = spell_word(right_side->inclusion_map, right_side->inclusion_length, FALSE, 0, &length);
        replace_word(p, word, length);
    }
    p->tet = nbr;
    p->vertex = nbr_vertex;
    p->face = left_face;
    p->orientation = orientation;
    p->checked = FALSE;
}

void expand_perimeter(Perimeter *perimeter)
{
    int num_unchecked = 3;
    FundamentalEdge *p = perimeter->anchor;
    while (num_unchecked != 0) {
        if (!p->checked) {
            Tetrahedron *nbr = p->tet->neighbor[p->face];
            if (extra_at(nbr, evaluate_permutation(p->tet->gluing[p->face], p->vertex))->visited) {
                p->checked = TRUE;
                num_unchecked--;
            } else {
                grow_across(p, perimeter);
                num_unchecked++;
            }
        }
        p = p->next;
    }
}

// Each side's mate lies across the same face; the pairs are numbered k and
// -k in perimeter order from the anchor.
void find_mates(const Perimeter *perimeter)
{
    FundamentalEdge *p = perimeter->anchor;
    for (int k = 0; k < perimeter->num_sides; k++, p = p->next) {
        extra_at(p->tet, p->vertex)->its_perimeter_piece[p->face] = p;
        p->index = 0;
    }

    for (int k = 0; k < perimeter->num_sides; k++, p = p->next) {
        Permutation g = p->tet->gluing[p->face];
        Tetrahedron *nbr = p->tet->neighbor[p->face];
        p->mate = extra_at(nbr, evaluate_permutation(g, p->vertex))->its_perimeter_piece[evaluate_permutation(g, p->face)];
        Boolean odd = even_gluing(g) ? FALSE : TRUE;
        Boolean same_orientation = p->orientation == p->mate->orientation ? TRUE : FALSE;
        p->gluing_parity = odd == same_orientation ? orientation_preserving : orientation_reversing;
    }

    int pair_number = 0;
    for (int k = 0; k < perimeter->num_sides; k++, p = p->next)
        if (p->index == 0) {
            p->index = ++pair_number;
            p->mate->index = -pair_number;
        }
}

// Cancels every pair of neighbouring sides glued to each other without a
// twist, with their words. The anchor ends before the last pair cancelled.
void simplify_perimeter(Perimeter *perimeter)
{
    FundamentalEdge *p = perimeter->anchor;
    FundamentalEdge *stop = nullptr;
    while (p != stop) {
        if (p->next == p->mate && p->gluing_parity == orientation_preserving) {
            FundamentalEdge *before = p->prev;
            FundamentalEdge *after = p->next->next;
            for (FundamentalEdge *dead : {p->next, p}) {
                if (dead->inclusion_map != nullptr)
                    my_free(dead->inclusion_map);
                my_free(dead);
            }
            before->next = after;
            after->prev = before;
            perimeter->num_sides -= 2;
            p = before;
            perimeter->anchor = before;
            stop = nullptr;
        } else {
            if (stop == nullptr)
                stop = p;
            p = p->next;
        }
    }
}

// Each side pairing's word: the path from the base triangle to p's
// triangle, across p's face, and back from its mate's triangle; the mate
// takes the inverse.
void find_inclusion_maps(const Perimeter *perimeter)
{
    FundamentalEdge *p = perimeter->anchor;
    for (int k = 0; k < perimeter->num_sides; k++, p = p->next)
        p->checked = FALSE;

    for (int k = 0; k < perimeter->num_sides; k++, p = p->next) {
        if (p->checked)
            continue;
        FundamentalEdge *q = p->mate;
        int to_p_length, p_length, q_length;
        int *to_p = spell_word(p->inclusion_map, p->inclusion_length, FALSE, letter_of_face(p->tet, p->face),
                               &to_p_length);
        int *p_word = my_new<int>(static_cast<size_t>(to_p_length + q->inclusion_length) + 1);
        p_length = to_p_length + q->inclusion_length;
        for (int j = 0; j < to_p_length; j++)
            p_word[j] = to_p[j];
        for (int j = 0; j < q->inclusion_length; j++)
            p_word[to_p_length + j] = -q->inclusion_map[q->inclusion_length - 1 - j];
        p_word[p_length] = 0;
        my_free(to_p);
        int *q_word = spell_word(p_word, p_length, TRUE, 0, &q_length);
        replace_word(p, p_word, p_length);
        replace_word(q, q_word, q_length);
        p->checked = TRUE;
        q->checked = TRUE;
    }
}

void do_one_cusp(Triangulation *manifold, Cusp *cusp)
{
    // Only a torus or a Klein bottle is grown into a disc whose sides pair
    // up; any other link could fold away to nothing. It gets no domain.
    if (doubled_link_euler_characteristic(manifold, cusp) != 0) {
        cusp->fundamental_domain = nullptr;
        cusp->num_generators = 0;
        return;
    }
    Tetrahedron *base_tet;
    VertexIndex base_vertex;
    Perimeter perimeter;
    pick_base_tet(manifold, cusp, &base_tet, &base_vertex);
    set_up_perimeter(base_tet, base_vertex, &perimeter);
    expand_perimeter(&perimeter);
    find_mates(&perimeter);
    simplify_perimeter(&perimeter);
    find_inclusion_maps(&perimeter);
    cusp->fundamental_domain = perimeter.anchor;
    cusp->num_generators = perimeter.num_sides / 2;
}

}  // namespace
