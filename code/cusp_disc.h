// cusp_disc: the disc of a cusp's vertex triangles, which peripheral_curves
// grows and cusp_fundamental_domains grows the same way. An internal header
// of those two modules; its two steps that are not templates are defined in
// peripheral_curves.cpp.
//
// From a base triangle, the triangle across each side of the perimeter joins
// the disc until every side faces a triangle already in it; the parent
// fields then form a spanning tree of the cusp's triangles rooted at the
// base triangle. Each side is paired with its mate across the same face, and
// neighbouring mates glued without a twist are cancelled.
//
// Each caller has its own per-vertex record Extra (an array of four per
// tetrahedron, reached through Tetrahedron.extra), a DiscTriangle or a
// record built on one, and its own record Piece for a side of the
// perimeter, with the fields tet, vertex, face, orientation, checked, mate,
// gluing_parity, next and prev. What the callers do differently comes in
// through their CuspDisc record.

#ifndef CUSP_DISC_H
#define CUSP_DISC_H

#include "kernel.h"

// The growth's record of the triangle at one vertex of a tetrahedron.
template <typename Piece> struct DiscTriangle {
    Boolean visited;                   // the triangle is already in the disc
    Tetrahedron *parent_tet;           // the triangle it was reached from; nullptr at the base
    VertexIndex parent_vertex;
    FaceIndex this_faces_parent;       // the face of this tetrahedron across which the parent lies
    FaceIndex parent_faces_this;       // the face of the parent across which this triangle lies
    Orientation orientation;           // as drawn in the disc
    Piece *its_perimeter_piece[4];     // by face, set by find_disc_mates
};

// What one caller does differently, given once to every step.
template <typename Extra, typename Piece> struct CuspDisc {
    // The record of the triangle at vertex v of tet.
    Extra *(*extra_at)(Tetrahedron *tet, VertexIndex v);
    // A new side with the caller's own fields set; the disc sets the rest.
    Piece *(*new_piece)();
    // What a growth step across face f of tet adds, after grown (which lay
    // in that face) has moved to the new triangle's left face and
    // right_piece has gone in before it on its right face; nullptr: nothing.
    void (*after_growth)(Piece *grown, Piece *right_piece, Tetrahedron *tet, FaceIndex f);
    // Releases a side that the simplification cancels.
    void (*release_piece)(Piece *piece);
    // The file that the fatal errors name.
    const char *module;
};

// The perimeter of the disc: its anchor and how many sides it holds, which
// bounds every walk round it.
template <typename Piece> struct DiscPerimeter {
    Piece *anchor;
    int length;
};

// A new side in face f of the triangle at vertex v of tet: unchecked,
// unlinked, no mate yet.
template <typename Extra, typename Piece>
Piece *new_disc_side(const CuspDisc<Extra, Piece> &disc, Tetrahedron *tet, VertexIndex v, FaceIndex f,
                     Orientation orientation)
{
    Piece *piece = disc.new_piece();
    piece->tet = tet;
    piece->vertex = v;
    piece->face = f;
    piece->orientation = orientation;
    piece->checked = FALSE;
    piece->mate = nullptr;
    piece->gluing_parity = parity_unset;
    piece->next = nullptr;
    piece->prev = nullptr;
    return piece;
}

// Twice the Euler characteristic of the cusp's link, from the gluings
// alone: one link vertex per edge end at the cusp, and each of its
// triangles contributes one face and half of three sides. Only a link of
// value 0, a torus or a Klein bottle, grows into a disc whose simplified
// perimeter has sides that pair up.
int doubled_link_Euler_characteristic(Triangulation *manifold, Cusp *cusp);

// Four records for every tetrahedron, their perimeter entries nullptr;
// fatal ("attach_extra", module) where a tetrahedron already has some.
template <typename Extra, typename Piece>
void attach_disc_records(Triangulation *manifold, const CuspDisc<Extra, Piece> &disc)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        if (tet->extra != nullptr)
            uFatalError("attach_extra", disc.module);
        Extra *extra = my_new<Extra>(4);
        for (int v = 0; v < 4; v++)
            for (int f = 0; f < 4; f++)
                extra[v].its_perimeter_piece[f] = nullptr;
        tet->extra = extra;
    }
}

// Frees every tetrahedron's records and sets Tetrahedron.extra to nullptr.
void free_disc_records(Triangulation *manifold);

// No triangle of any cusp is in a disc yet.
template <typename Extra, typename Piece>
void clear_visited_flags(Triangulation *manifold, const CuspDisc<Extra, Piece> &disc)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (VertexIndex v = 0; v < 4; v++)
            disc.extra_at(tet, v)->visited = FALSE;
}

// The base triangle alone, right-handed, its three sides in vt_side order
// with the first as anchor.
template <typename Extra, typename Piece>
void set_up_disc(const CuspDisc<Extra, Piece> &disc, Tetrahedron *base_tet, VertexIndex base_vertex,
                 DiscPerimeter<Piece> *perimeter)
{
    Extra *base = disc.extra_at(base_tet, base_vertex);
    base->visited = TRUE;
    base->parent_tet = nullptr;
    base->orientation = right_handed;

    Piece *piece[3];
    for (int i = 0; i < 3; i++)
        piece[i] = new_disc_side(disc, base_tet, base_vertex, vt_side[base_vertex][i], right_handed);
    for (int i = 0; i < 3; i++) {
        piece[i]->next = piece[(i + 1) % 3];
        piece[i]->prev = piece[(i + 2) % 3];
    }
    perimeter->anchor = piece[0];
    perimeter->length = 3;
}

// Adds the triangle across p to the disc: a new side on its right face goes
// in before p, and p moves to its left face.
template <typename Extra, typename Piece>
void grow_disc_across(const CuspDisc<Extra, Piece> &disc, Piece *p, DiscPerimeter<Piece> *perimeter)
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
    if (orientation == left_handed) {
        FaceIndex swap = left_face;
        left_face = right_face;
        right_face = swap;
    }

    Extra *record = disc.extra_at(nbr, nbr_vertex);
    record->visited = TRUE;
    record->parent_tet = tet;
    record->parent_vertex = p->vertex;
    record->this_faces_parent = back_face;
    record->parent_faces_this = f;
    record->orientation = orientation;

    Piece *right_piece = new_disc_side(disc, nbr, nbr_vertex, right_face, orientation);
    right_piece->prev = p->prev;
    right_piece->next = p;
    p->prev->next = right_piece;
    p->prev = right_piece;
    perimeter->length++;

    p->tet = nbr;
    p->vertex = nbr_vertex;
    p->face = left_face;
    p->orientation = orientation;
    p->checked = FALSE;

    if (disc.after_growth != nullptr)
        disc.after_growth(p, right_piece, tet, f);
}

// Grows the disc until every side faces a triangle already in it: the disc
// then holds each of the cusp's triangles once. A full round without an
// unchecked side while some are counted is fatal ("expand_perimeter",
// module).
template <typename Extra, typename Piece>
void expand_disc(const CuspDisc<Extra, Piece> &disc, DiscPerimeter<Piece> *perimeter)
{
    int num_unchecked = 3;
    int steps_without_change = 0;
    Piece *p = perimeter->anchor;
    while (num_unchecked != 0) {
        if (p->checked == FALSE) {
            steps_without_change = 0;
            Tetrahedron *nbr = p->tet->neighbor[p->face];
            if (disc.extra_at(nbr, evaluate_permutation(p->tet->gluing[p->face], p->vertex))->visited) {
                p->checked = TRUE;
                num_unchecked--;
            } else {
                grow_disc_across(disc, p, perimeter);
                num_unchecked++;
            }
        } else if (++steps_without_change > perimeter->length) {
            uFatalError("expand_perimeter", disc.module);
        }
        p = p->next;
    }
}

// Each side's mate is the side across the same face, and its gluing parity
// is orientation_preserving exactly when (the gluing is odd) equals (the
// two were drawn with the same orientation). A face whose far side is not
// on the perimeter is fatal ("find_mates", module).
template <typename Extra, typename Piece>
void find_disc_mates(const CuspDisc<Extra, Piece> &disc, const DiscPerimeter<Piece> *perimeter)
{
    Piece *p = perimeter->anchor;
    for (int k = 0; k < perimeter->length; k++, p = p->next)
        disc.extra_at(p->tet, p->vertex)->its_perimeter_piece[p->face] = p;

    for (int k = 0; k < perimeter->length; k++, p = p->next) {
        Permutation g = p->tet->gluing[p->face];
        Tetrahedron *nbr = p->tet->neighbor[p->face];
        p->mate = disc.extra_at(nbr, evaluate_permutation(g, p->vertex))
                      ->its_perimeter_piece[evaluate_permutation(g, p->face)];
        if (p->mate == nullptr)
            uFatalError("find_mates", disc.module);
        Boolean odd = even_gluing(g) ? FALSE : TRUE;
        Boolean same_orientation = p->orientation == p->mate->orientation ? TRUE : FALSE;
        p->gluing_parity = odd == same_orientation ? orientation_preserving : orientation_reversing;
    }
}

// Cancels every pair of neighbouring sides that are glued to each other
// without a twist, releasing both. The anchor ends on the side before the
// last pair cancelled. A torus or a Klein bottle never folds away to
// nothing: a cancellation that would leave no side is fatal
// ("simplify_perimeter", module).
template <typename Extra, typename Piece>
void simplify_disc(const CuspDisc<Extra, Piece> &disc, DiscPerimeter<Piece> *perimeter)
{
    Piece *p = perimeter->anchor;
    Piece *stop = nullptr;
    while (p != stop) {
        if (p->next == p->mate && p->gluing_parity == orientation_preserving) {
            if (perimeter->length <= 2)
                uFatalError("simplify_perimeter", disc.module);
            Piece *before = p->prev;
            Piece *after = p->next->next;
            disc.release_piece(p->next);
            disc.release_piece(p);
            before->next = after;
            after->prev = before;
            perimeter->length -= 2;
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

#endif
