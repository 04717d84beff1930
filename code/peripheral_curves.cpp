// Peripheral curves: a meridian and a longitude on the cross section of every
// real cusp, stored as signed strand counts in Tetrahedron.curve, and the
// cusp's topology. The cusp's vertex triangles are grown into a disc from a
// base triangle (the disc growth, shared with the cusp fundamental domains); once the
// perimeter pieces that fold back onto their mates are cancelled, the
// perimeter is a square or a hexagon, and its side pairings give the
// topology and the curves. Each curve crosses the disc
// along the spanning tree of the growth, so the result depends only on the
// gluings, the tetrahedron list and the vertex numbering.
//
// After every call each curve's counts sum to 0 round every triangle and
// cancel across every glued face, and entries with f = v are 0. A link that
// is neither a torus nor a Klein bottle gets no curves.

#include <cstring>

#include "kernel.h"
#include "cusp_disc.h"
#include "cusps.h"
#include "intersection_numbers.h"
#include "peripheral_curves.h"

namespace {

enum GluingPattern {
    square_torus = 0,
    hexagon_torus = 1,
    square_standard_Klein_bottle = 2,
    square_P2P2_Klein_bottle = 3,
    hexagon_standard_Klein_bottle = 4,
    hexagon_P2P2_Klein_bottle = 5
};

struct PerimeterPiece;

// One per vertex of every tetrahedron, for the length of one public call:
// the growth's record of the triangle, and a copy of the scratch curves.
struct Extra : DiscTriangle<PerimeterPiece> {
    int scratch_curve_backup[2][2][2][4][4];  // only vertex 0's record holds the copy
};

// A side of a vertex triangle on the boundary of the disc.
struct PerimeterPiece {
    Tetrahedron *tet;
    VertexIndex vertex;
    FaceIndex face;
    Orientation orientation;
    Boolean checked;
    PerimeterPiece *mate;
    GluingParity gluing_parity;
    PerimeterPiece *next, *prev;
};

using Perimeter = DiscPerimeter<PerimeterPiece>;

Extra *extra_at(Tetrahedron *tet, VertexIndex v) { return &static_cast<Extra *>(tet->extra)[v]; }
PerimeterPiece *new_piece();
void free_piece(PerimeterPiece *piece);

// The curves' disc: plain pieces, to which a growth step adds nothing.
const CuspDisc<Extra, PerimeterPiece> curve_disc = {extra_at, new_piece, nullptr, free_piece, "peripheral_curves"};

void zero_peripheral_curves(Triangulation *manifold);
void attach_extra(Triangulation *manifold);
void free_extra(Triangulation *manifold);
void initialize_flags(Triangulation *manifold);
Boolean cusp_has_curves(Triangulation *manifold, Cusp *cusp);
void do_one_cusp(Triangulation *manifold, Cusp *cusp);
void adjust_Klein_cusp_orientations(Triangulation *manifold);

// The calling order shared by both public operations, after any zeroing.
void curves_on_cusps(Triangulation *manifold, Boolean only_bare_cusps)
{
    attach_extra(manifold);
    initialize_flags(manifold);
    for (Cusp *cusp : all_cusps(manifold))
        if (cusp->is_finite == FALSE && (only_bare_cusps == FALSE || cusp_has_curves(manifold, cusp) == FALSE))
            do_one_cusp(manifold, cusp);
    adjust_Klein_cusp_orientations(manifold);
    free_extra(manifold);
}
}  // namespace

void peripheral_curves(Triangulation *manifold)
{
    zero_peripheral_curves(manifold);
    curves_on_cusps(manifold, FALSE);
}

void peripheral_curves_as_needed(Triangulation *manifold)
{
    curves_on_cusps(manifold, TRUE);
}

namespace {

void zero_peripheral_curves(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int c = 0; c < 2; c++)
            for (int h = 0; h < 2; h++)
                for (int v = 0; v < 4; v++)
                    for (int f = 0; f < 4; f++)
                        tet->curve[c][h][v][f] = 0;
}

void attach_extra(Triangulation *manifold) { attach_disc_records(manifold, curve_disc); }

void free_extra(Triangulation *manifold) { free_disc_records(manifold); }

void initialize_flags(Triangulation *manifold) { clear_visited_flags(manifold, curve_disc); }

Boolean cusp_has_curves(Triangulation *manifold, Cusp *cusp)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++) {
            if (tet->cusp[v] != cusp)
                continue;
            for (int c = 0; c < 2; c++)
                for (int h = 0; h < 2; h++)
                    for (int f = 0; f < 4; f++)
                        if (f != v && tet->curve[c][h][v][f] != 0)
                            return TRUE;
        }
    return FALSE;
}

// --- the disc ----------------------------------------------------------------

void pick_base_tet(Triangulation *manifold, Cusp *cusp, Tetrahedron **base_tet, VertexIndex *base_vertex)
{
    if (first_vertex_at_cusp(manifold, cusp, base_tet, base_vertex) == FALSE)
        uFatalError("pick_base_tet", "peripheral_curves");
}

// A piece has no fields beyond those the disc sets.
PerimeterPiece *new_piece() { return my_new<PerimeterPiece>(1); }

void free_piece(PerimeterPiece *piece) { my_free(piece); }

void set_up_perimeter(Tetrahedron *base_tet, VertexIndex base_vertex, Perimeter *perimeter)
{
    set_up_disc(curve_disc, base_tet, base_vertex, perimeter);
}

void expand_perimeter(Perimeter *perimeter) { expand_disc(curve_disc, perimeter); }

void find_mates(const Perimeter *perimeter) { find_disc_mates(curve_disc, perimeter); }

// The anchor it leaves decides which side the side search finds first.
void simplify_perimeter(Perimeter *perimeter) { simplify_disc(curve_disc, perimeter); }

void free_perimeter(Perimeter *perimeter)
{
    PerimeterPiece *p = perimeter->anchor;
    for (int k = 0; k < perimeter->length; k++) {
        PerimeterPiece *next = p->next;
        free_piece(p);
        p = next;
    }
    perimeter->anchor = nullptr;
    perimeter->length = 0;
}

// --- sides, pattern and curves -------------------------------------------------

// One step round the perimeter; a walk that needs more steps than the
// perimeter has pieces has lost its way.
PerimeterPiece *step_round(PerimeterPiece *p, int *steps, const Perimeter *perimeter, const char *function)
{
    if (++*steps > perimeter->length)
        uFatalError(function, "peripheral_curves");
    return p->next;
}

// From a side's first piece to the first piece of the next side: a side is a
// run of pieces whose mates run along one other run, backwards for an
// orientation-preserving pairing and forwards for a reversing one.
void advance_to_next_side(PerimeterPiece **pp, const Perimeter *perimeter)
{
    PerimeterPiece *p0 = *pp;
    PerimeterPiece *p1 = p0->mate;
    int steps = 0;
    if (p0->gluing_parity == orientation_preserving) {
        do {
            p0 = step_round(p0, &steps, perimeter, "advance_to_next_side");
            p1 = p1->prev;
        } while (p1 == p0->mate && p0->gluing_parity == orientation_preserving);
    } else {
        do {
            p0 = step_round(p0, &steps, perimeter, "advance_to_next_side");
            p1 = p1->next;
        } while (p1 == p0->mate && p0->gluing_parity == orientation_reversing);
    }
    *pp = p0;
}

GluingPattern determine_gluing_pattern(PerimeterPiece *side[6], int num_sides)
{
    const Boolean square = num_sides == 4 ? TRUE : FALSE;
    for (int i = 0; i < num_sides; i++) {
        if (side[i]->gluing_parity != orientation_reversing)
            continue;
        if (side[i]->mate == side[(i + 1) % num_sides] || side[i]->mate == side[(i + num_sides - 1) % num_sides])
            return square ? square_P2P2_Klein_bottle : hexagon_P2P2_Klein_bottle;
        return square ? square_standard_Klein_bottle : hexagon_standard_Klein_bottle;
    }
    return square ? square_torus : hexagon_torus;
}

// Adds one crossing per triangle along the path from start's triangle to the
// base triangle: out through start's side and in along the tree for a
// forwards trace, the reverse for a backwards one.
void trace_curve(PerimeterPiece *start, PeripheralCurve trace_which_curve, TraceDirection trace_direction,
                 Boolean use_opposite_orientation)
{
    const int out_sign = trace_direction == trace_forwards ? 1 : -1;
    const int in_sign = -out_sign;
    auto sheet = [use_opposite_orientation](Orientation orientation) {
        return use_opposite_orientation ^ static_cast<int>(orientation);
    };

    Tetrahedron *tet = start->tet;
    VertexIndex v = start->vertex;
    tet->curve[trace_which_curve][sheet(start->orientation)][v][start->face] += out_sign;

    for (Extra *record = extra_at(tet, v); record->parent_tet != nullptr;) {
        tet->curve[trace_which_curve][sheet(record->orientation)][v][record->this_faces_parent] += in_sign;
        Tetrahedron *parent = record->parent_tet;
        VertexIndex parent_vertex = record->parent_vertex;
        Extra *parent_record = extra_at(parent, parent_vertex);
        parent->curve[trace_which_curve][sheet(parent_record->orientation)][parent_vertex]
                     [record->parent_faces_this] += out_sign;
        tet = parent;
        v = parent_vertex;
        record = parent_record;
    }
}

// A closed curve that enters through side and leaves through its mate, on
// one sheet (use_opposite_orientation FALSE) or the other.
void trace_side_and_mate(PerimeterPiece *side, PeripheralCurve which_curve, Boolean use_opposite_orientation)
{
    trace_curve(side, which_curve, trace_backwards, use_opposite_orientation);
    trace_curve(side->mate, which_curve, trace_forwards, use_opposite_orientation);
}

int first_side_of_parity(PerimeterPiece *side[6], int num_sides, GluingParity gluing_parity, const char *function)
{
    for (int i = 0; i < num_sides; i++)
        if (side[i]->gluing_parity == gluing_parity)
            return i;
    uFatalError(function, "peripheral_curves");
}

void do_torus(PerimeterPiece *side[6])
{
    trace_side_and_mate(side[0], L, FALSE);
    trace_side_and_mate(side[1], M, FALSE);
}

void Klein_bottle_longitude(PerimeterPiece *side[6], int num_sides, const char *function)
{
    PerimeterPiece *longitude_side = side[first_side_of_parity(side, num_sides, orientation_reversing, function)];
    trace_side_and_mate(longitude_side, L, FALSE);
    trace_side_and_mate(longitude_side, L, TRUE);
}

void do_standard_Klein_bottle(PerimeterPiece *side[6], int num_sides)
{
    int meridian_side = first_side_of_parity(side, num_sides, orientation_preserving, "do_standard_Klein_bottle");
    trace_side_and_mate(side[meridian_side], M, FALSE);
    Klein_bottle_longitude(side, num_sides, "do_standard_Klein_bottle");
}

void do_P2P2_Klein_bottle(PerimeterPiece *side[6], int num_sides)
{
    Klein_bottle_longitude(side, num_sides, "do_P2P2_Klein_bottle");

    int i = 0;
    while (side[i]->mate != side[(i + 1) % num_sides])
        if (++i == num_sides)
            uFatalError("do_P2P2_Klein_bottle", "peripheral_curves");
    PerimeterPiece *side0a = side[i];
    PerimeterPiece *side0b = side[(i + 1) % num_sides];
    PerimeterPiece *side1a = side[(i + num_sides / 2) % num_sides];
    PerimeterPiece *side1b = side[(i + num_sides / 2 + 1) % num_sides];
    trace_curve(side0a, M, trace_backwards, FALSE);
    trace_curve(side1b, M, trace_forwards, FALSE);
    trace_curve(side1a, M, trace_backwards, TRUE);
    trace_curve(side0b, M, trace_forwards, TRUE);
}

void find_meridian_and_longitude(const Perimeter *perimeter, CuspTopology *cusp_topology)
{
    PerimeterPiece *side[6];
    PerimeterPiece *pp = perimeter->anchor;
    for (int k = 0; k < 6; k++) {
        advance_to_next_side(&pp, perimeter);
        side[k] = pp;
    }
    const int num_sides = side[0] == side[4] ? 4 : 6;

    switch (determine_gluing_pattern(side, num_sides)) {
    case square_torus:
    case hexagon_torus:
        *cusp_topology = torus_cusp;
        do_torus(side);
        break;
    case square_standard_Klein_bottle:
    case hexagon_standard_Klein_bottle:
        *cusp_topology = Klein_bottle_cusp;
        do_standard_Klein_bottle(side, num_sides);
        break;
    case square_P2P2_Klein_bottle:
    case hexagon_P2P2_Klein_bottle:
        *cusp_topology = Klein_bottle_cusp;
        do_P2P2_Klein_bottle(side, num_sides);
        break;
    }
}

void do_one_cusp(Triangulation *manifold, Cusp *cusp)
{
    // Only a torus or a Klein bottle (Euler characteristic 0) folds down to
    // the four or six sides that the side search reads; any other link keeps
    // its topology and gets no curves.
    if (doubled_link_Euler_characteristic(manifold, cusp) != 0)
        return;

    Tetrahedron *base_tet;
    VertexIndex base_vertex;
    pick_base_tet(manifold, cusp, &base_tet, &base_vertex);
    Perimeter perimeter;
    set_up_perimeter(base_tet, base_vertex, &perimeter);
    expand_perimeter(&perimeter);
    find_mates(&perimeter);
    simplify_perimeter(&perimeter);
    find_meridian_and_longitude(&perimeter, &cusp->topology);
    free_perimeter(&perimeter);
}

// --- the meridian adjustment ---------------------------------------------------

void backup_scratch_curves(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        std::memcpy(extra_at(tet, 0)->scratch_curve_backup, tet->scratch_curve, sizeof tet->scratch_curve);
}

void restore_scratch_curves(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        std::memcpy(tet->scratch_curve, extra_at(tet, 0)->scratch_curve_backup, sizeof tet->scratch_curve);
}

void reverse_meridians_where_necessary(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++)
            if (tet->cusp[v]->intersection_number[L][M] == -1)
                for (int h = 0; h < 2; h++)
                    for (int f = 0; f < 4; f++)
                        if (f != v)
                            tet->curve[M][h][v][f] = -tet->curve[M][h][v][f];
}

// Where no orientation fixes the sense of the curves, each meridian is
// turned so that the longitude meets it with +1. The caller's scratch curves
// survive; the cusps keep the intersection numbers from before the turn.
void adjust_Klein_cusp_orientations(Triangulation *manifold)
{
    if (manifold->orientability == oriented)
        return;
    backup_scratch_curves(manifold);
    copy_curves_to_scratch(manifold, 0, FALSE);
    copy_curves_to_scratch(manifold, 1, FALSE);
    compute_intersection_numbers(manifold);
    restore_scratch_curves(manifold);
    reverse_meridians_where_necessary(manifold);
}

}  // namespace

// The disc growth's parts that do not depend on the caller's records.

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
