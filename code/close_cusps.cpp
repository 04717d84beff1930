// Closing of cusps. The tetrahedra at the chosen cusps leave the
// triangulation's list for a short list of their own, each with an Extra
// naming its vertex at the cusp (its ideal vertex) and, later, the filling
// curve's crossings of its cusp triangle. Cancellations and flips bring each
// cusp's cross section down to two triangles in a standard position with
// respect to the filling curve; folding those two tetrahedra together glues
// in the solid torus. While the short list is in use, a short-list
// tetrahedron's edge classes are kept only at its ideal vertex, and the
// tetrahedra the flips layer onto the triangulation have none; every class
// is made anew at the end.
//
// Faces at an ideal vertex lead to tetrahedra at the same cusp, so to other
// short-list tetrahedra; the outer face, opposite the ideal vertex, leads to
// a tetrahedron of the triangulation's list.

#include <cstdlib>
#include <utility>

#include "kernel.h"
#include "close_cusps.h"
#include "cusps.h"
#include "edge_classes.h"
#include "orient.h"
#include "simplify_triangulation.h"
#include "triangulations.h"

namespace {

struct Extra {
    VertexIndex ideal_vertex_index;
    // For each face f other than the ideal vertex: the signed number of
    // times the filling curve crosses the side of the cusp triangle in f.
    int Dehn_filling_curve[4];
};

// The short list and its two sentinels, of which only prev and next are used.
struct ShortList {
    Tetrahedron *begin;
    Tetrahedron *end;
};

void check_chosen_cusps(Triangulation *manifold, const Boolean fill_cusp[]);
void transfer_to_short_list(Triangulation *manifold, const Boolean fill_cusp[], ShortList short_list);
Boolean incident_to_filled_cusp(Tetrahedron *tet, const Boolean fill_cusp[]);
void simplify_cusps(Triangulation *manifold, ShortList short_list);
Boolean fold_boundary(ShortList short_list);
Boolean cancel_triangles(Tetrahedron *tet, FaceIndex f0, int max_walk_steps);
Boolean further_simplification(Triangulation *manifold, ShortList short_list);
Boolean two_to_two(Triangulation *manifold, Tetrahedron *tet, FaceIndex f0, Boolean require_distinct_edges);
void transfer_curves(ShortList short_list);
void standard_form(Triangulation *manifold, ShortList short_list);
void standard_torus_form(Triangulation *manifold, Tetrahedron *tet);
int max_abs_intersection_number(Tetrahedron *tet);
void apply_two_to_two_to_eliminate(Triangulation *manifold, Tetrahedron *tet, int target);
void standard_Klein_bottle_form(Triangulation *manifold, Tetrahedron *tet);
void fold_cusps(Triangulation *manifold, ShortList short_list);
void fold_one_cusp(Triangulation *manifold, Tetrahedron *tet0, ShortList short_list);
void replace_fake_cusps(Triangulation *manifold);
void renumber_real_cusps(Triangulation *manifold);

}  // namespace

void close_cusps(Triangulation *manifold, const Boolean fill_cusp[])
{
    check_chosen_cusps(manifold, fill_cusp);

    Tetrahedron short_list_begin, short_list_end;
    initialize_tetrahedron(&short_list_begin);
    initialize_tetrahedron(&short_list_end);
    ShortList short_list = {&short_list_begin, &short_list_end};

    transfer_to_short_list(manifold, fill_cusp, short_list);
    simplify_cusps(manifold, short_list);
    transfer_curves(short_list);
    standard_form(manifold, short_list);
    fold_cusps(manifold, short_list);

    replace_edge_classes(manifold);
    // The classes are new; their tetrahedron edges need orientations before
    // any move reads them (orient makes them right-handed only when the
    // triangulation is orientable).
    orient_edge_classes(manifold);
    replace_fake_cusps(manifold);
    renumber_real_cusps(manifold);
    orient(manifold);
}

namespace {

Extra *extra_of(Tetrahedron *tet) { return static_cast<Extra *>(tet->extra); }

VertexIndex ideal_vertex(Tetrahedron *tet) { return extra_of(tet)->ideal_vertex_index; }

int short_list_length(ShortList short_list)
{
    int count = 0;
    for (Tetrahedron *tet = short_list.begin->next; tet != short_list.end; tet = tet->next)
        count++;
    return count;
}

// A tetrahedron and the labels of one of its faces f0 other than its ideal
// vertex: f[0] = f0, f[1] the ideal vertex, f[2] and f[3] the other two; and
// the neighbour across f0 with the images nf of those labels.
struct FacePair {
    Tetrahedron *tet[2];  // tet and its neighbour nbr_tet across f0
    VertexIndex f[2][4];  // f[0] = (f0, f1, f2, f3), f[1] = (nf0, nf1, nf2, nf3)
};

FacePair label_face_pair(Tetrahedron *tet, FaceIndex f0)
{
    FacePair pair;
    VertexIndex f1 = ideal_vertex(tet);
    pair.tet[0] = tet;
    pair.tet[1] = tet->neighbor[f0];
    pair.f[0][0] = f0;
    pair.f[0][1] = f1;
    pair.f[0][2] = remaining_face[f0][f1];
    pair.f[0][3] = remaining_face[f1][f0];
    Permutation g = tet->gluing[f0];
    for (int k = 0; k < 4; k++)
        pair.f[1][k] = evaluate_permutation(g, pair.f[0][k]);
    return pair;
}

// The neighbour across f0 must lie at the same cusp, with its ideal vertex
// at the image of this one's.
Boolean neighbor_shares_ideal_vertex(const FacePair &pair)
{
    Tetrahedron *nbr_tet = pair.tet[1];
    return nbr_tet->extra != nullptr && ideal_vertex(nbr_tet) == pair.f[1][1] ? TRUE : FALSE;
}

Boolean in_pair(const FacePair &pair, Tetrahedron *tet)
{
    return tet == pair.tet[0] || tet == pair.tet[1] ? TRUE : FALSE;
}

EdgeClass *edge_class_between(Tetrahedron *tet, VertexIndex a, VertexIndex b)
{
    return tet->edge_class[edge_between_vertices[a][b]];
}

// The sheet of an old tetrahedron that sheet h of a new one reads, through a
// correspondence of vertices: the same across an even one.
int sheet_through(int h, Permutation correspondence) { return even_gluing(correspondence) ? h : 1 - h; }

// The sheet a neighbour reads across a gluing: the same across an odd one.
int sheet_across(int h, Permutation gluing) { return even_gluing(gluing) ? 1 - h : h; }

// A chosen cusp that is neither a torus nor a Klein-bottle cusp has no
// standard form, and its count would be lowered on the wrong side.
void check_chosen_cusps(Triangulation *manifold, const Boolean fill_cusp[])
{
    for (Cusp *cusp : all_cusps(manifold))
        if (!cusp->is_finite && fill_cusp[cusp->index] == TRUE && cusp->topology != torus_cusp &&
            cusp->topology != Klein_bottle_cusp)
            uFatalError("close_cusps", "close_cusps");
}

void transfer_to_short_list(Triangulation *manifold, const Boolean fill_cusp[], ShortList short_list)
{
    short_list.begin->next = short_list.end;
    short_list.end->prev = short_list.begin;
    // A hand-written walk: the tetrahedra move to the short list as it goes.
    Tetrahedron *tet = manifold->tet_list_begin.next;
    while (tet != &manifold->tet_list_end) {
        Tetrahedron *next_tet = tet->next;
        if (incident_to_filled_cusp(tet, fill_cusp)) {
            remove_tetrahedron(tet);
            insert_tetrahedron_before(tet, short_list.end);
            manifold->num_tetrahedra--;
        }
        tet = next_tet;
    }
}

Boolean incident_to_filled_cusp(Tetrahedron *tet, const Boolean fill_cusp[])
{
    for (VertexIndex v = 0; v < 4; v++) {
        Cusp *cusp = tet->cusp[v];
        if (cusp->is_finite || fill_cusp[cusp->index] != TRUE)
            continue;
        if (tet->extra != nullptr)
            uFatalError("incident_to_filled_cusp", "close_cusps");
        Extra *extra = my_new<Extra>(1);
        extra->ideal_vertex_index = v;
        for (int f = 0; f < 4; f++)
            extra->Dehn_filling_curve[f] = 0;
        tet->extra = extra;
        return TRUE;
    }
    return FALSE;
}

// Flips without a cancellation between them are capped: a flip that a later
// one undoes would otherwise go on for ever.
void simplify_cusps(Triangulation *manifold, ShortList short_list)
{
    int flips_since_cancellation = 0;
    for (;;) {
        if (fold_boundary(short_list))
            flips_since_cancellation = 0;
        if (!further_simplification(manifold, short_list))
            return;
        if (++flips_since_cancellation > 4 * short_list_length(short_list) + 16)
            uFatalError("simplify_cusps", "close_cusps");
    }
}

// TRUE when it cancelled any pair.
Boolean fold_boundary(ShortList short_list)
{
    Boolean cancelled = FALSE;
    const int max_walk_steps = edge_walk_bound(short_list_length(short_list));
    Tetrahedron *tet = short_list.begin->next;
    while (tet != short_list.end) {
        Boolean restart = FALSE;
        for (FaceIndex f0 = 0; f0 < 4 && !restart; f0++)
            if (f0 != ideal_vertex(tet) && cancel_triangles(tet, f0, max_walk_steps))
                restart = TRUE;
        if (restart) {
            cancelled = TRUE;
            tet = short_list.begin->next;
        } else
            tet = tet->next;
    }
    return cancelled;
}

// The strands of the pair's curves that cross the side between the cusp
// triangles at f2 move round the corner at the cancelled vertex.
struct CurveFlow {
    int delta[2][2];  // [PeripheralCurve][sheet of tet]
};

CurveFlow curve_flow(const FacePair &pair)
{
    CurveFlow flow;
    Permutation g = pair.tet[0]->gluing[pair.f[0][0]];
    for (int i = 0; i < 2; i++) {
        int nbr_sheet = sheet_across(i, g);
        for (int c = M; c <= L; c++)
            flow.delta[c][i] = pair.tet[1]->curve[c][nbr_sheet][pair.f[1][1]][pair.f[1][2]] +
                               pair.tet[0]->curve[c][i][pair.f[0][1]][pair.f[0][2]];
    }
    return flow;
}

// Round the class of tet's edge f0-f1, the strands move from each position's
// near side to its left side, and each position's edge takes nbr_class.
void move_strands_round_vertex(const FacePair &pair, const CurveFlow &flow, EdgeClass *nbr_class,
                               int max_walk_steps)
{
    const VertexIndex *f = pair.f[0];
    PositionedTet p0;
    p0.tet = pair.tet[0];
    p0.near_face = f[2];
    p0.left_face = f[3];
    p0.right_face = f[0];
    p0.bottom_face = f[1];
    p0.orientation = right_handed;
    PositionedTet p = p0;
    int steps = 0;
    do {
        if (++steps > max_walk_steps)
            uFatalError("cancel_triangles", "close_cusps");
        for (int i = 0; i < 2; i++) {
            int start_sheet = p.orientation == p0.orientation ? i : 1 - i;
            for (int c = M; c <= L; c++) {
                p.tet->curve[c][i][p.bottom_face][p.left_face] += flow.delta[c][start_sheet];
                p.tet->curve[c][i][p.bottom_face][p.near_face] -= flow.delta[c][start_sheet];
            }
        }
        p.tet->edge_class[edge_between_faces[p.near_face][p.left_face]] = nbr_class;
        veer_left(&p);
    } while (!same_positioned_tet(&p, &p0));
}

void release_short_list_tetrahedron(Tetrahedron *tet)
{
    remove_tetrahedron(tet);
    free_tetrahedron(tet);
}

Boolean cancel_triangles(Tetrahedron *tet, FaceIndex f0, int max_walk_steps)
{
    FacePair pair = label_face_pair(tet, f0);
    const VertexIndex *f = pair.f[0];
    const VertexIndex *nf = pair.f[1];
    Tetrahedron *nbr_tet = pair.tet[1];

    if (!neighbor_shares_ideal_vertex(pair))
        uFatalError("cancel_triangles", "close_cusps");
    EdgeClass *e_class = edge_class_between(tet, f[0], f[1]);
    EdgeClass *nbr_class = edge_class_between(nbr_tet, nf[0], nf[1]);
    if (e_class == nbr_class)
        return FALSE;
    if (tet == nbr_tet)
        uFatalError("cancel_triangles", "close_cusps");
    if (tet->neighbor[f[1]] == nbr_tet->neighbor[nf[1]])
        return FALSE;
    // The regluing below follows chains of side faces glued within the pair
    // (each step reads what the one before wrote), and every chain ends in
    // faces outside; a side face folded onto itself ends one in the pair,
    // and the face outside would stay glued to a released tetrahedron.
    for (int k = 2; k < 4; k++)
        if (face_glued_to_itself(tet, f[k]) || face_glued_to_itself(nbr_tet, nf[k]))
            return FALSE;

    CurveFlow flow = curve_flow(pair);
    move_strands_round_vertex(pair, flow, nbr_class, max_walk_steps);
    for (int k = 1; k < 4; k++)
        glue_across_pair_at(pair.tet, pair.f, k);
    release_short_list_tetrahedron(tet);
    release_short_list_tetrahedron(nbr_tet);
    return TRUE;
}

Boolean further_simplification(Triangulation *manifold, ShortList short_list)
{
    for (Tetrahedron *tet = short_list.begin->next; tet != short_list.end; tet = tet->next)
        for (FaceIndex f0 = 0; f0 < 4; f0++)
            if (f0 != ideal_vertex(tet) && two_to_two(manifold, tet, f0, TRUE))
                return TRUE;
    return FALSE;
}

// --- the flip -------------------------------------------------------------

// The flip's frame: the pair and its labels; the four classes at the ideal
// vertex (f0-f1 and nf0-nf1, then tet's f1-f3 and f1-f2); the new
// tetrahedron layered onto the triangulation, and the two whose contents
// take the places of tet and nbr_tet. Within the frame, tet_a and tet_b are
// referred to by the records they end in.
struct Flip {
    FacePair pair;
    EdgeClass *e_class[4];
    Tetrahedron *new_tet;
    Tetrahedron *tet_a;
    Tetrahedron *tet_b;
};

// A face of a new tetrahedron that takes the place of a face of the pair:
// new vertex x corresponds to old vertex old_vertex[x] of pair member k.
struct ReplacedFace {
    int new_tet;  // 0 new_tet, 1 tet_a, 2 tet_b
    FaceIndex new_face;
    int k;
    VertexIndex old_vertex[4];
};

// The record a new tetrahedron of the flip ends in.
Tetrahedron *final_record(const Flip &flip, int which)
{
    return which == 0 ? flip.new_tet : flip.pair.tet[which - 1];
}

// The contents under construction of a new tetrahedron of the flip.
Tetrahedron *contents(const Flip &flip, int which)
{
    return which == 0 ? flip.new_tet : which == 1 ? flip.tet_a : flip.tet_b;
}

Permutation correspondence(const ReplacedFace &face)
{
    int image[4];
    for (int x = 0; x < 4; x++)
        image[x] = face.old_vertex[x];
    return permutation_from_images(image);
}

// The six faces of the pair other than the diagonal, and what takes their
// places.
void replaced_faces(const Flip &flip, ReplacedFace faces[6])
{
    const VertexIndex *f = flip.pair.f[0];
    const VertexIndex *nf = flip.pair.f[1];
    const ReplacedFace table[6] = {
        {0, 0, 1, {nf[1], nf[0], nf[3], nf[2]}},
        {0, 1, 0, {f[0], f[1], f[3], f[2]}},
        {1, 0, 1, {nf[2], nf[1], nf[0], nf[3]}},
        {1, 2, 0, {f[0], f[1], f[2], f[3]}},
        {2, 0, 0, {f[3], f[1], f[2], f[0]}},
        {2, 3, 1, {nf[0], nf[1], nf[2], nf[3]}},
    };
    for (int r = 0; r < 6; r++)
        faces[r] = table[r];
}

// The inner faces: new_tet's 2 and 3 meet tet_b and tet_a, tet_a's 3 meets
// tet_b.
void glue_inner_faces_of_flip(const Flip &flip)
{
    constexpr Permutation new_to_b = 0x93, new_to_a = 0x78, a_to_b = 0x87;
    Tetrahedron *new_tet = flip.new_tet;
    Tetrahedron *a = final_record(flip, 1), *b = final_record(flip, 2);
    new_tet->neighbor[2] = b;
    new_tet->gluing[2] = new_to_b;
    new_tet->neighbor[3] = a;
    new_tet->gluing[3] = new_to_a;
    flip.tet_a->neighbor[1] = new_tet;
    flip.tet_a->gluing[1] = inverse_permutation[new_to_a];
    flip.tet_a->neighbor[3] = b;
    flip.tet_a->gluing[3] = a_to_b;
    flip.tet_b->neighbor[1] = new_tet;
    flip.tet_b->gluing[1] = inverse_permutation[new_to_b];
    flip.tet_b->neighbor[2] = a;
    flip.tet_b->gluing[2] = inverse_permutation[a_to_b];
}

// Each replaced face is glued where the old face was, through its
// correspondence. An old face glued to another face of the pair leads to the
// new face that replaced that one; the tetrahedra outside are re-glued once
// the new contents are in place (glue_back_outside).
void glue_outer_faces_of_flip(const Flip &flip, const ReplacedFace faces[6])
{
    for (int r = 0; r < 6; r++) {
        const ReplacedFace &face = faces[r];
        Tetrahedron *old_tet = flip.pair.tet[face.k];
        FaceIndex old_face = face.old_vertex[face.new_face];
        Permutation g = old_tet->gluing[old_face];
        Permutation through = compose_permutations(g, correspondence(face));
        Tetrahedron *far_tet = old_tet->neighbor[old_face];
        FaceIndex far_face = evaluate_permutation(g, old_face);
        Tetrahedron *tet = contents(flip, face.new_tet);
        if (!in_pair(flip.pair, far_tet)) {
            tet->neighbor[face.new_face] = far_tet;
            tet->gluing[face.new_face] = through;
            continue;
        }
        int s = 0;
        while (s < 6 && !(flip.pair.tet[faces[s].k] == far_tet && faces[s].old_vertex[faces[s].new_face] == far_face))
            s++;
        if (s == 6)
            uFatalError("two_to_two", "close_cusps");
        Permutation back = inverse_permutation[correspondence(faces[s])];
        tet->neighbor[face.new_face] = final_record(flip, faces[s].new_tet);
        tet->gluing[face.new_face] = compose_permutations(back, through);
    }
}

// The tetrahedra beyond the replaced faces now name the new ones.
void glue_back_outside(const Flip &flip, const ReplacedFace faces[6])
{
    for (int r = 0; r < 6; r++) {
        Tetrahedron *tet = final_record(flip, faces[r].new_tet);
        FaceIndex face = faces[r].new_face;
        if (!in_pair(flip.pair, tet->neighbor[face]) && tet->neighbor[face] != flip.new_tet)
            set_inverse_neighbor_and_gluing(tet, face);
    }
}

void set_cusps_of_flip(const Flip &flip)
{
    const VertexIndex *f = flip.pair.f[0];
    Tetrahedron *tet = flip.pair.tet[0];
    Tetrahedron *new_tet = flip.new_tet;
    Cusp *filled_cusp = tet->cusp[f[1]];
    new_tet->cusp[0] = tet->cusp[f[0]];
    new_tet->cusp[1] = flip.pair.tet[1]->cusp[flip.pair.f[1][0]];
    new_tet->cusp[2] = tet->cusp[f[3]];
    new_tet->cusp[3] = tet->cusp[f[2]];
    const int a_from[4] = {0, -1, 1, 2}, b_from[4] = {1, -1, 3, 0};
    for (int v = 0; v < 4; v++) {
        flip.tet_a->cusp[v] = v == 1 ? filled_cusp : new_tet->cusp[a_from[v]];
        flip.tet_b->cusp[v] = v == 1 ? filled_cusp : new_tet->cusp[b_from[v]];
    }
}

// Only the edges at the ideal vertex (vertex 1) get their classes.
void set_edge_classes_of_flip(const Flip &flip)
{
    flip.tet_a->edge_class[5] = flip.e_class[0];
    flip.tet_a->edge_class[2] = flip.e_class[1];
    flip.tet_a->edge_class[1] = flip.e_class[2];
    flip.tet_b->edge_class[1] = flip.e_class[0];
    flip.tet_b->edge_class[5] = flip.e_class[1];
    flip.tet_b->edge_class[2] = flip.e_class[3];
}

// The triangle at the ideal vertex takes two sides from the old triangles,
// read through the correspondences of the faces they lie in, and closes to
// zero with the third.
void carry_curves_of_flip(const Flip &flip, const ReplacedFace faces[6])
{
    const VertexIndex *f = flip.pair.f[0];
    const VertexIndex *nf = flip.pair.f[1];
    Tetrahedron *tet = flip.pair.tet[0], *nbr_tet = flip.pair.tet[1];
    // faces[2..5]: tet_a's faces 0 and 2, tet_b's faces 0 and 3.
    for (int c = M; c <= L; c++)
        for (int h = 0; h < 2; h++) {
            int(*a)[4] = flip.tet_a->curve[c][h];
            int(*b)[4] = flip.tet_b->curve[c][h];
            a[1][2] = tet->curve[c][sheet_through(h, correspondence(faces[3]))][f[1]][f[2]];
            a[1][0] = nbr_tet->curve[c][sheet_through(h, correspondence(faces[2]))][nf[1]][nf[2]];
            a[1][3] = -(a[1][2] + a[1][0]);
            b[1][0] = tet->curve[c][sheet_through(h, correspondence(faces[4]))][f[1]][f[3]];
            b[1][3] = nbr_tet->curve[c][sheet_through(h, correspondence(faces[5]))][nf[1]][nf[3]];
            b[1][2] = -(b[1][0] + b[1][3]);
        }
}

// The filling curve's crossings, when they are already known.
void carry_filling_curve_of_flip(const Flip &flip)
{
    const VertexIndex *f = flip.pair.f[0];
    const VertexIndex *nf = flip.pair.f[1];
    int *tet_count = extra_of(flip.pair.tet[0])->Dehn_filling_curve;
    int *nbr_count = extra_of(flip.pair.tet[1])->Dehn_filling_curve;
    int *a = extra_of(flip.tet_a)->Dehn_filling_curve;
    int *b = extra_of(flip.tet_b)->Dehn_filling_curve;
    a[2] = tet_count[f[2]];
    a[0] = nbr_count[nf[2]];
    a[3] = -(a[2] + a[0]);
    b[0] = tet_count[f[3]];
    b[3] = nbr_count[nf[3]];
    b[2] = -(b[0] + b[3]);
}

// The contents of replacement move into the record old_record, which keeps
// its place in the short list; the spare record, now holding the old
// contents, is released with them.
void take_place_of(Tetrahedron *old_record, Tetrahedron *replacement)
{
    Tetrahedron *prev = old_record->prev, *next = old_record->next;
    std::swap(*old_record, *replacement);
    old_record->prev = prev;
    old_record->next = next;
    free_tetrahedron(replacement);
}

Tetrahedron *new_flip_tetrahedron()
{
    Tetrahedron *tet = my_new<Tetrahedron>(1);
    initialize_tetrahedron(tet);
    return tet;
}

// The filling cusp's Extra of tet_a and tet_b, ideal vertex 1.
void attach_flip_extra(Tetrahedron *tet)
{
    Extra *extra = my_new<Extra>(1);
    extra->ideal_vertex_index = 1;
    for (int f = 0; f < 4; f++)
        extra->Dehn_filling_curve[f] = 0;
    tet->extra = extra;
}

Boolean two_to_two(Triangulation *manifold, Tetrahedron *tet, FaceIndex f0, Boolean require_distinct_edges)
{
    Flip flip;
    flip.pair = label_face_pair(tet, f0);
    const VertexIndex *f = flip.pair.f[0];
    const VertexIndex *nf = flip.pair.f[1];
    Tetrahedron *nbr_tet = flip.pair.tet[1];

    if (!neighbor_shares_ideal_vertex(flip.pair))
        uFatalError("two_to_two", "close_cusps");
    flip.e_class[0] = edge_class_between(tet, f[0], f[1]);
    flip.e_class[1] = edge_class_between(nbr_tet, nf[0], nf[1]);
    flip.e_class[2] = edge_class_between(tet, f[1], f[3]);
    flip.e_class[3] = edge_class_between(tet, f[1], f[2]);
    if (require_distinct_edges && flip.e_class[2] == flip.e_class[3])
        return FALSE;
    if (tet == nbr_tet)
        uFatalError("two_to_two", "close_cusps");
    if (require_distinct_edges)
        for (int k = 2; k < 4; k++)
            if (in_pair(flip.pair, tet->neighbor[f[k]]) || in_pair(flip.pair, nbr_tet->neighbor[nf[k]]))
                return FALSE;

    flip.new_tet = new_flip_tetrahedron();
    flip.tet_a = new_flip_tetrahedron();
    flip.tet_b = new_flip_tetrahedron();
    attach_flip_extra(flip.tet_a);
    attach_flip_extra(flip.tet_b);
    ReplacedFace faces[6];
    replaced_faces(flip, faces);

    // Everything of the old pair is read before its records take the new
    // contents.
    glue_inner_faces_of_flip(flip);
    glue_outer_faces_of_flip(flip, faces);
    set_cusps_of_flip(flip);
    set_edge_classes_of_flip(flip);
    carry_curves_of_flip(flip, faces);
    if (!require_distinct_edges)
        carry_filling_curve_of_flip(flip);

    insert_tetrahedron_before(flip.new_tet, &manifold->tet_list_end);
    take_place_of(tet, flip.tet_a);
    take_place_of(nbr_tet, flip.tet_b);
    glue_back_outside(flip, faces);
    manifold->num_tetrahedra++;
    return TRUE;
}

// --- the filling curve and the standard forms ------------------------------

void transfer_curves(ShortList short_list)
{
    for (Tetrahedron *tet = short_list.begin->next; tet != short_list.end; tet = tet->next) {
        VertexIndex v = ideal_vertex(tet);
        Cusp *cusp = tet->cusp[v];
        // Truncated toward zero.
        int m = static_cast<int>(cusp->m);
        int l = static_cast<int>(cusp->l);
        for (FaceIndex f = 0; f < 4; f++) {
            if (f == v)
                continue;
            int count = 0;
            for (int h = 0; h < 2; h++)
                count += m * tet->curve[M][h][v][f] + l * tet->curve[L][h][v][f];
            extra_of(tet)->Dehn_filling_curve[f] = count;
        }
    }
}

void standard_form(Triangulation *manifold, ShortList short_list)
{
    for (Tetrahedron *tet = short_list.begin->next; tet != short_list.end; tet = tet->next) {
        if (tet->cusp[ideal_vertex(tet)]->topology == torus_cusp)
            standard_torus_form(manifold, tet);
        else
            standard_Klein_bottle_form(manifold, tet);
    }
}

// Each flip at the largest count must lower it; it cannot when the filling
// coefficients have a common factor, and the loop would not end.
void standard_torus_form(Triangulation *manifold, Tetrahedron *tet)
{
    int max = max_abs_intersection_number(tet);
    if (max == 1) {
        apply_two_to_two_to_eliminate(manifold, tet, 0);
        return;
    }
    while (max > 2) {
        apply_two_to_two_to_eliminate(manifold, tet, max);
        int new_max = max_abs_intersection_number(tet);
        if (new_max >= max)
            uFatalError("standard_torus_form", "close_cusps");
        max = new_max;
    }
}

int max_abs_intersection_number(Tetrahedron *tet)
{
    int max = 0;
    for (FaceIndex f = 0; f < 4; f++)
        if (f != ideal_vertex(tet) && std::abs(extra_of(tet)->Dehn_filling_curve[f]) > max)
            max = std::abs(extra_of(tet)->Dehn_filling_curve[f]);
    return max;
}

void apply_two_to_two_to_eliminate(Triangulation *manifold, Tetrahedron *tet, int target)
{
    for (FaceIndex f = 0; f < 4; f++)
        if (f != ideal_vertex(tet) && std::abs(extra_of(tet)->Dehn_filling_curve[f]) == target) {
            two_to_two(manifold, tet, f, FALSE);
            return;
        }
    uFatalError("apply_two_to_two_to_eliminate", "close_cusps");
}

void standard_Klein_bottle_form(Triangulation *manifold, Tetrahedron *tet)
{
    for (FaceIndex f = 0; f < 4; f++)
        if (f != ideal_vertex(tet) && tet->neighbor[f] == tet)
            return;
    for (FaceIndex f = 0; f < 4; f++)
        if (f != ideal_vertex(tet) && extra_of(tet)->Dehn_filling_curve[f] == 0) {
            two_to_two(manifold, tet, f, FALSE);
            return;
        }
}

// --- folding ----------------------------------------------------------------

void fold_cusps(Triangulation *manifold, ShortList short_list)
{
    while (short_list.begin->next != short_list.end)
        fold_one_cusp(manifold, short_list.begin->next, short_list);
}

// The cusp is folded only when its cross section is exactly the triangles of
// tet0 and its neighbour: any other tetrahedron there would be left naming
// the released cusp.
Boolean cusp_is_the_pair(Tetrahedron *const pair[2], const VertexIndex labels[2][4], ShortList short_list)
{
    Tetrahedron *t0 = pair[0], *t1 = pair[1];
    Cusp *cusp = t0->cusp[labels[0][0]];
    if (t1 == t0 || t1->extra == nullptr || ideal_vertex(t1) != labels[1][0] || t1->cusp[labels[1][0]] != cusp)
        return FALSE;
    for (Tetrahedron *tet = short_list.begin->next; tet != short_list.end; tet = tet->next)
        if (tet != t0 && tet != t1 && tet->cusp[ideal_vertex(tet)] == cusp)
            return FALSE;
    return TRUE;
}

void fold_one_cusp(Triangulation *manifold, Tetrahedron *tet0, ShortList short_list)
{
    VertexIndex v = ideal_vertex(tet0);
    FaceIndex a = -1;
    for (FaceIndex f = 0; f < 4 && a < 0; f++)
        if (f != v && (std::abs(extra_of(tet0)->Dehn_filling_curve[f]) == 2 || extra_of(tet0)->Dehn_filling_curve[f] == 0))
            a = f;
    if (a < 0)
        uFatalError("fold_one_cusp", "close_cusps");

    // Faces (v, a, and the other two) of t0, and their images in t1.
    Tetrahedron *const pair[2] = {tet0, tet0->neighbor[a]};
    VertexIndex labels[2][4];
    labels[0][0] = v;
    labels[0][1] = a;
    labels[0][2] = remaining_face[v][a];
    labels[0][3] = remaining_face[a][v];
    for (int k = 0; k < 4; k++)
        labels[1][k] = evaluate_permutation(tet0->gluing[a], labels[0][k]);
    if (!cusp_is_the_pair(pair, labels, short_list))
        uFatalError("fold_one_cusp", "close_cusps");

    glue_across_pair_at(pair, labels, 0);

    Cusp *dead_cusp = tet0->cusp[v];
    if (dead_cusp->topology == torus_cusp)
        manifold->num_or_cusps--;
    else
        manifold->num_nonor_cusps--;
    manifold->num_cusps--;
    remove_cusp(dead_cusp);
    free_cusp(dead_cusp);

    release_short_list_tetrahedron(pair[0]);
    release_short_list_tetrahedron(pair[1]);
}

void replace_fake_cusps(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++)
            if (tet->cusp[v]->is_finite)
                tet->cusp[v] = nullptr;
    // A hand-written walk: the finite cusps are released as it goes.
    Cusp *cusp = manifold->cusp_list_begin.next;
    while (cusp != &manifold->cusp_list_end) {
        Cusp *next_cusp = cusp->next;
        if (cusp->is_finite) {
            remove_cusp(cusp);
            free_cusp(cusp);
        }
        cusp = next_cusp;
    }
    create_fake_cusps(manifold);
}

void renumber_real_cusps(Triangulation *manifold)
{
    int index = 0;
    for (Cusp *cusp : all_cusps(manifold))
        if (!cusp->is_finite)
            cusp->index = index++;
}

}  // namespace
