// Fundamental domains of the cusps: a circular list of FundamentalEdge sides
// per real cusp, owned by the cusp. The cusp's vertex triangles are grown
// into a disc from a base triangle (the disc growth of
// peripheral_curves), each side carrying the word of the generators (choose_generators'
// marks) crossed on the tree path from the base triangle to its triangle;
// sides folded back onto their mates are cancelled, and each remaining
// side's word becomes that of its side pairing. After
// cusp_fundamental_domains every side's mate lies across the same glued
// face, mates carry mutually inverse words of equal length and indices k
// and -k, and each cusp's num_generators is half its side count.

#include "kernel.h"
#include "cusp_disc.h"
#include "cusp_fundamental_domains.h"
#include "cusps.h"

namespace {

// One per vertex of every tetrahedron, for the length of one public call.
using Extra = DiscTriangle<FundamentalEdge>;

using Perimeter = DiscPerimeter<FundamentalEdge>;

Extra *extra_at(Tetrahedron *tet, VertexIndex v) { return &static_cast<Extra *>(tet->extra)[v]; }
FundamentalEdge *new_side();
void extend_words(FundamentalEdge *grown, FundamentalEdge *right_side, Tetrahedron *tet, FaceIndex f);
void release_side(FundamentalEdge *side);

// The domain's disc: its sides carry words, which each growth step extends
// and a cancellation releases with the side.
const CuspDisc<Extra, FundamentalEdge> domain_disc = {extra_at, new_side, extend_words, release_side,
                                                      "cusp_fundamental_domains"};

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
        release_side(side);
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

void attach_extra(Triangulation *manifold) { attach_disc_records(manifold, domain_disc); }

void free_extra(Triangulation *manifold) { free_disc_records(manifold); }

void initialize_flags(Triangulation *manifold) { clear_visited_flags(manifold, domain_disc); }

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

void pick_base_tet(Triangulation *manifold, Cusp *cusp, Tetrahedron **base_tet, VertexIndex *base_vertex)
{
    if (!first_vertex_at_cusp(manifold, cusp, base_tet, base_vertex))
        uFatalError("pick_base_tet", "cusp_fundamental_domains");
}

// A side's fields beyond those the disc sets: no index, no words yet.
FundamentalEdge *new_side()
{
    FundamentalEdge *side = my_new<FundamentalEdge>(1);
    side->index = 0;
    side->simplified_generator = nullptr;
    side->checked_end[0] = side->checked_end[1] = FALSE;
    side->head_mark = side->tail_mark = nullptr;
    side->inner_curve = nullptr;
    side->inclusion_map = nullptr;
    side->inclusion_length = 0;
    return side;
}

// A side that leaves the disc takes its words with it.
void release_side(FundamentalEdge *side)
{
    if (side->inclusion_map != nullptr)
        my_free(side->inclusion_map);
    if (side->simplified_generator != nullptr)
        my_free(side->simplified_generator);
    my_free(side);
}

// A growth step across face f of tet: the new side's word is the grown
// side's with the letter of the face crossed, and the grown side takes that
// word when it got longer.
void extend_words(FundamentalEdge *grown, FundamentalEdge *right_side, Tetrahedron *tet, FaceIndex f)
{
    right_side->inclusion_map = spell_word(grown->inclusion_map, grown->inclusion_length, FALSE,
                                           letter_of_face(tet, f), &right_side->inclusion_length);
    if (right_side->inclusion_length != grown->inclusion_length) {
        int length;
        int *word = spell_word(right_side->inclusion_map, right_side->inclusion_length, FALSE, 0, &length);
        replace_word(grown, word, length);
    }
}

void set_up_perimeter(Tetrahedron *base_tet, VertexIndex base_vertex, Perimeter *perimeter)
{
    set_up_disc(domain_disc, base_tet, base_vertex, perimeter);
}

void expand_perimeter(Perimeter *perimeter) { expand_disc(domain_disc, perimeter); }

// Each side's mate lies across the same face; the pairs are numbered k and
// -k in perimeter order from the anchor.
void find_mates(const Perimeter *perimeter)
{
    find_disc_mates(domain_disc, perimeter);
    FundamentalEdge *p = perimeter->anchor;
    for (int k = 0; k < perimeter->length; k++, p = p->next)
        p->index = 0;
    int pair_number = 0;
    for (int k = 0; k < perimeter->length; k++, p = p->next)
        if (p->index == 0) {
            p->index = ++pair_number;
            p->mate->index = -pair_number;
        }
}

// Cancelled sides go with their words.
void simplify_perimeter(Perimeter *perimeter) { simplify_disc(domain_disc, perimeter); }

// Each side pairing's word: the path from the base triangle to p's
// triangle, across p's face, and back from its mate's triangle; the mate
// takes the inverse.
void find_inclusion_maps(const Perimeter *perimeter)
{
    FundamentalEdge *p = perimeter->anchor;
    for (int k = 0; k < perimeter->length; k++, p = p->next)
        p->checked = FALSE;

    for (int k = 0; k < perimeter->length; k++, p = p->next) {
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
    if (doubled_link_Euler_characteristic(manifold, cusp) != 0) {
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
    cusp->num_generators = perimeter.length / 2;
}

}  // namespace
