// The complement of a labelled locus graph as a triangulation. First the
// diagram is prepared: every change appends crossings and keeps the two ends
// of every edge pointing at each other. Then each crossing gets four
// tetrahedra and each labelled graph-vertex slot two, every face glued by
// 0xB4; vertices 2 and 3 of every tetrahedron lie on the real cusps (one per
// component), vertices 0 and 1 on two finite vertices, which the kernel then
// removes.

#include "kernel.h"
#include "edge_classes.h"
#include "finite_vertices.h"
#include "graph_complement.h"
#include "locusbuild.h"
#include "my_identify_solution_type.h"
#include "triangulations.h"

namespace {

// Every face made here: vertices 0, 1 fixed, 2 and 3 swapped. Face 0 meets
// face 0, face 1 meets face 1, and face 2 meets face 3.
constexpr Permutation complement_gluing = 0xB4;

// One end of an edge, held as an index and not a pointer, so it stays good when growing the
// meeting array moves the meetings to a new block.
struct SlotRef {
    int meeting;
    int slot;
};

// On a paired diagram this undoes itself: the other end of the other end is the slot asked about.
// Slots of a newly added crossing hold -1 until they are joined, so they must not be asked before.
SlotRef other_end(Locus *locus, int meeting, int slot)
{
    return {locus->meetings[meeting].nbr[slot], locus->meetings[meeting].nbr_slot[slot]};
}

// Writes both directions of the edge. The former partners of a and b still point at them, so the
// caller has to join those elsewhere. Components and labels are left as they are.
void join(Locus *locus, SlotRef a, SlotRef b)
{
    locus->meetings[a.meeting].nbr[a.slot] = b.meeting;
    locus->meetings[a.meeting].nbr_slot[a.slot] = b.slot;
    locus->meetings[b.meeting].nbr[b.slot] = a.meeting;
    locus->meetings[b.meeting].nbr_slot[b.slot] = a.slot;
}

int component_at(Locus *locus, SlotRef at) { return locus->meetings[at.meeting].component[at.slot]; }

// The crossing form: added meetings are crossings, label -1 on all slots.
void resize_meeting_array(Locus *locus, int new_size) { grow_meeting_array(locus, new_size, 0, 4); }

// Sets one crossing's four slots: slot s joined to (nbr[s], nbr_slot[s]).
void set_crossing(Locus *locus, int x, const int nbr[4], const int nbr_slot[4], const int component[4])
{
    // Only this crossing's side of the edges is written. A neighbour outside the crossing points
    // back only once the caller has joined the two slots.
    Meeting *crossing = &locus->meetings[x];
    for (int s = 0; s < 4; s++) {
        crossing->nbr[s] = nbr[s];
        crossing->nbr_slot[s] = nbr_slot[s];
        crossing->component[s] = component[s];
        crossing->label[s] = -1;
    }
}

// The component of the strand through the edge at (meeting, slot): a
// crossing slot's at either end, else that of the end whose label is -1 (an
// arc's departing end, whose component its crossings carry).
int strand_component(Locus *locus, SlotRef at)
{
    SlotRef end = other_end(locus, at.meeting, at.slot);
    if (!locus->meetings[at.meeting].is_vertex)
        return component_at(locus, at);
    if (!locus->meetings[end.meeting].is_vertex)
        return component_at(locus, end);
    if (locus->meetings[at.meeting].label[at.slot] == -1)
        return component_at(locus, at);
    return component_at(locus, end);
}

// --- the tetrahedra of the meetings ---

Boolean slot_is_labelled(Meeting *meeting, int j) { return meeting->label[j] >= 0 ? TRUE : FALSE; }

// Returns a reference into tets, so callers can assign through it. At a graph vertex of valence d,
// entries 0..d-1 are the slot tetrahedra and entries d..2d-1 the under ones.
Tetrahedron *&slot_tetrahedron(Meeting *meeting, int j) { return meeting->tets[j]; }

// The under entries are shifted by one slot: with valence 3, slots 0, 1, 2 have theirs at entries
// 5, 3, 4. This makes entries j and j + d neighbours in the fan round the vertex.
Tetrahedron *&under_tetrahedron(Meeting *meeting, int j) { return meeting->tets[under_tet(j, meeting->valence)]; }

int num_tets_of(Meeting *meeting) { return meeting->is_vertex ? 2 * meeting->valence : 4; }

// Works in two passes, since a borrowing slot may belong to a meeting that comes before the one
// owning the tetrahedra. Borrowed entries are second pointers to the same tetrahedra, not new
// ones.
void create_tetrahedra(Locus *locus, Triangulation *manifold)
{
    for (int i = 0; i < locus->num_meetings; i++) {
        Meeting *meeting = &locus->meetings[i];
        meeting->tets = my_new<Tetrahedron *>(static_cast<size_t>(num_tets_of(meeting)));
        // The null entries mark slots that own nothing yet; the check at the end of the borrowing
        // pass relies on them.
        for (int k = 0; k < num_tets_of(meeting); k++)
            meeting->tets[k] = nullptr;
        if (!meeting->is_vertex) {
            for (int k = 0; k < 4; k++)
                meeting->tets[k] = new_appended_tetrahedron(manifold);
            continue;
        }
        for (int j = 0; j < meeting->valence; j++)
            if (slot_is_labelled(meeting, j)) {
                slot_tetrahedron(meeting, j) = new_appended_tetrahedron(manifold);
                under_tetrahedron(meeting, j) = new_appended_tetrahedron(manifold);
            }
    }

    // An unlabelled vertex slot borrows the two tetrahedra at the other end
    // of its edge, a labelled vertex slot's or a crossing's.
    for (int i = 0; i < locus->num_meetings; i++) {
        Meeting *meeting = &locus->meetings[i];
        if (!meeting->is_vertex)
            continue;
        for (int j = 0; j < meeting->valence; j++) {
            if (slot_is_labelled(meeting, j))
                continue;
            SlotRef end = other_end(locus, i, j);
            Meeting *o = &locus->meetings[end.meeting];
            if (o->is_vertex) {
                // The two roles change places, because what is the slot side seen from one end of
                // the edge is the under side seen from the other.
                slot_tetrahedron(meeting, j) = under_tetrahedron(o, end.slot);
                under_tetrahedron(meeting, j) = slot_tetrahedron(o, end.slot);
            } else {
                // Tk of a crossing lies between slots k and k + 1, so the two tetrahedra beside
                // slot s are T(s-1) and Ts. An edge arriving at slot 0 borrows T3 and T0.
                slot_tetrahedron(meeting, j) = o->tets[(end.slot + 3) % 4];
                under_tetrahedron(meeting, j) = o->tets[end.slot];
            }
            // Entries are still null when both ends of an edge are unlabelled vertex slots, as
            // neither has tetrahedra to lend. The separation step prevents this by putting a
            // crossing on such an arc.
            if (slot_tetrahedron(meeting, j) == nullptr || under_tetrahedron(meeting, j) == nullptr)
                uFatalError("create_tetrahedra", "graph_complement");
        }
    }
}

// Glues the faces that lie within one meeting; glue_meetings does those that cross an edge. It
// writes neighbours only, and the permutations follow in create_basic_triangulation.
void glue_meeting(Locus *locus, int i)
{
    Meeting *meeting = &locus->meetings[i];
    Tetrahedron **t = meeting->tets;
    if (!meeting->is_vertex) {
        // A ring through faces 0 and 1; Tk lies between slots k and k + 1.
        constexpr int ring[4][2] = {{1, 3}, {0, 2}, {3, 1}, {2, 0}};
        // Face 0 pairs T0 with T1 and T2 with T3, while face 1 pairs T1 with T2 and T3 with T0.
        // The faces alternate round the ring, so each meets its own number, as the common gluing
        // demands.
        for (int k = 0; k < 4; k++)
            for (int f = 0; f < 2; f++)
                t[k]->neighbor[f] = t[ring[k][f]];
        return;
    }
    const int d = meeting->valence;
    for (int j = 0; j < d; j++) {
        if (slot_is_labelled(meeting, j))
            for (int f = 0; f < 2; f++) {
                // The two tetrahedra of a labelled slot are glued to each other along both face 0
                // and face 1, closing up round the arc's end. Borrowed pairs are skipped because
                // their faces 0 and 1 belong to their owner.
                slot_tetrahedron(meeting, j)->neighbor[f] = under_tetrahedron(meeting, j);
                under_tetrahedron(meeting, j)->neighbor[f] = slot_tetrahedron(meeting, j);
            }
        // The fan round the vertex, borrowed pairs included.
        t[j]->neighbor[3] = t[j + d];
        // This is the reverse of the line above, taken from the next slot. With valence 3, face 3
        // of t[0] meets t[3], and slot 1, whose under entry is 3, sends face 2 of t[3] back to
        // t[0].
        t[under_tet(j, d)]->neighbor[2] = t[under_tet(j, d) - d];
    }
}

// Glues faces 2 and 3 across the edges of one meeting. Each call writes only the faces on its own
// side, so the reverse pointers appear when the meeting at the other end has its turn.
void glue_meetings(Locus *locus, int i)
{
    Meeting *meeting = &locus->meetings[i];
    for (int j = 0; j < meeting->valence; j++) {
        SlotRef end = other_end(locus, i, j);
        Meeting *o = &locus->meetings[end.meeting];
        const int s = end.slot;
        if (!meeting->is_vertex) {
            Tetrahedron **t = meeting->tets;
            if (!o->is_vertex) {
                // Face 2 on one side meets face 3 on the other. If slot 0 is joined to slot 3,
                // T0's face 2 meets the neighbour's T2 and T3's face 3 meets the neighbour's T3;
                // the neighbour's turn writes the same pairs reversed.
                t[j]->neighbor[2] = o->tets[(s + 3) % 4];
                t[(j + 3) % 4]->neighbor[3] = o->tets[s];
            } else if (slot_is_labelled(o, s)) {
                // An unlabelled vertex slot at the other end needs no branch: it borrowed these
                // very tetrahedra, and the fan in glue_meeting sets their outer faces.
                t[j]->neighbor[2] = under_tetrahedron(o, s);
                t[(j + 3) % 4]->neighbor[3] = slot_tetrahedron(o, s);
            }
        } else if (slot_is_labelled(meeting, j) && !o->is_vertex) {
            // Mirrors the crossing's branch for labelled slots. When the other end is a graph
            // vertex, nothing is done here, since that vertex's fan glues the borrowed pair.
            under_tetrahedron(meeting, j)->neighbor[3] = o->tets[s];
            slot_tetrahedron(meeting, j)->neighbor[2] = o->tets[(s + 3) % 4];
        }
    }
}

Triangulation *create_basic_triangulation(Locus *locus)
{
    Triangulation *manifold = my_new<Triangulation>(1);
    initialize_triangulation(manifold);
    create_tetrahedra(locus, manifold);
    for (int i = 0; i < locus->num_meetings; i++) {
        glue_meeting(locus, i);
        glue_meetings(locus, i);
    }
    // One permutation serves both sides of a face because it is its own inverse. Borrowed
    // tetrahedra are written again with the same value.
    for (int i = 0; i < locus->num_meetings; i++) {
        Meeting *meeting = &locus->meetings[i];
        for (int k = 0; k < num_tets_of(meeting); k++)
            for (int f = 0; f < 4; f++)
                meeting->tets[k]->gluing[f] = complement_gluing;
    }
    return manifold;
}

// --- cusps, finite vertices and labels ---

Cusp *new_listed_cusp(Triangulation *manifold, int index, Boolean is_finite)
{
    Cusp *cusp = my_new<Cusp>(1);
    initialize_cusp(cusp);
    cusp->topology = cusp_topology_unknown;
    cusp->index = index;
    cusp->is_finite = is_finite;
    // Inserting before the list's end keeps the cusps in order of creation: the real ones from 0
    // upwards, then the two finite ones.
    insert_cusp_before(cusp, &manifold->cusp_list_end);
    return cusp;
}

void create_real_cusps(Locus *locus, Triangulation *manifold)
{
    manifold->num_cusps = 0;
    manifold->num_or_cusps = 0;
    manifold->num_nonor_cusps = 0;
    const int num_components = locus->num_components;
    Cusp **cusp_of = my_new<Cusp *>(static_cast<size_t>(num_components));
    for (int c = 0; c < num_components; c++) {
        cusp_of[c] = new_listed_cusp(manifold, c, FALSE);
        manifold->num_cusps++;
        manifold->num_or_cusps++;
    }
    // Stops on a component number outside the table, such as the -1 of a slot that was never
    // numbered.
    auto cusp = [&](int comp) {
        if (comp < 0 || comp >= num_components)
            uFatalError("create_real_cusps", "graph_complement");
        return cusp_of[comp];
    };

    for (int i = 0; i < locus->num_meetings; i++) {
        Meeting *meeting = &locus->meetings[i];
        if (!meeting->is_vertex) {
            for (int k = 0; k < 4; k++) {
                // Slots 0 and 1 stand for the two strands, as slots 2 and 3 continue them. The
                // cusps at vertices 2 and 3 alternate with k because the gluing swaps those
                // vertices between ring neighbours.
                Cusp *at_slot0 = cusp(meeting->component[0]);
                Cusp *at_slot1 = cusp(meeting->component[1]);
                meeting->tets[k]->cusp[2] = k % 2 == 0 ? at_slot1 : at_slot0;
                meeting->tets[k]->cusp[3] = k % 2 == 0 ? at_slot0 : at_slot1;
            }
            continue;
        }
        for (int j = 0; j < meeting->valence; j++) {
            if (!slot_is_labelled(meeting, j))
                continue;
            SlotRef end = other_end(locus, i, j);
            Cusp *here = cusp(meeting->component[j]);
            // The far end carries the component of the vertex the arc departs from, which may
            // differ from this vertex's own. Vertices 2 and 3 therefore sit on the two cusps the
            // arc joins, and the under tetrahedron has them swapped to match the gluing.
            Cusp *there = cusp(component_at(locus, end));
            slot_tetrahedron(meeting, j)->cusp[2] = here;
            slot_tetrahedron(meeting, j)->cusp[3] = there;
            under_tetrahedron(meeting, j)->cusp[2] = there;
            under_tetrahedron(meeting, j)->cusp[3] = here;
        }
    }
    my_free(cusp_of);
}

void create_finite_vertices(Locus *locus, Triangulation *manifold)
{
    // Negative indices keep the finite vertices apart from the real cusps, which are numbered from
    // 0.
    Cusp *at_vertex0 = new_listed_cusp(manifold, -2, TRUE);
    Cusp *at_vertex1 = new_listed_cusp(manifold, -1, TRUE);
    for (int i = 0; i < locus->num_meetings; i++) {
        Meeting *meeting = &locus->meetings[i];
        for (int k = 0; k < num_tets_of(meeting); k++) {
            meeting->tets[k]->cusp[0] = at_vertex0;
            meeting->tets[k]->cusp[1] = at_vertex1;
        }
    }
}

void label_edge_classes(Locus *locus, int *num_singular_arcs)
{
    // The reset has to finish before any labelling starts. Several tetrahedra share an edge class,
    // so resetting and labelling in one pass could wipe a label already written.
    for (int i = 0; i < locus->num_meetings; i++) {
        Meeting *meeting = &locus->meetings[i];
        for (int k = 0; k < num_tets_of(meeting); k++)
            for (int e = 0; e < 6; e++) {
                EdgeClass *edge = meeting->tets[k]->edge_class[e];
                edge->is_singular = FALSE;
                edge->singular_index = -1;
                edge->singular_order = 1.0;
            }
    }
    *num_singular_arcs = 0;
    for (int i = 0; i < locus->num_meetings; i++) {
        Meeting *meeting = &locus->meetings[i];
        if (!meeting->is_vertex)
            continue;
        for (int j = 0; j < meeting->valence; j++)
            if (slot_is_labelled(meeting, j)) {
                // Edge 0 joins vertices 2 and 3: the arc's two end cusps.
                EdgeClass *edge = slot_tetrahedron(meeting, j)->edge_class[0];
                edge->is_singular = TRUE;
                edge->singular_index = meeting->label[j];
                // A placeholder that stands until set_graph_cone_orders writes the caller's order,
                // if that order applies.
                edge->singular_order = 0.0;
                (*num_singular_arcs)++;
            }
    }
}

// This file's own form of the cusp identification: the kernel's, except
// that a real cusp without cone points keeps no array (in dedup's build it
// keeps its empty one) and the triangulation is marked oriented.
void identify_cusps(Triangulation *manifold)
{
    ::identify_cusps(manifold);
    for (Cusp *cusp : all_cusps(manifold))
        if (!cusp->is_finite && cusp->num_cone_points == 0 && !kernel_forms->graph_cone_points_for_every_cusp) {
            my_free(cusp->cone_points);
            cusp->cone_points = nullptr;
        }
    manifold->orientability = oriented;
}

// Steps 1 to 7 of the triangulation: the diagram prepared, the tetrahedra
// glued, cusps, finite vertices, edge classes with their labels.
Triangulation *build_complement(Locus *locus)
{
    // Comes first because it adds meetings and components, and the tetrahedra and cusps below are
    // counted from the final diagram.
    prepare_graph_for_triangulation(locus);
    Triangulation *manifold = create_basic_triangulation(locus);
    create_real_cusps(locus, manifold);
    create_finite_vertices(locus, manifold);
    // Needs every neighbour and gluing in place, and must precede the labelling, which writes into
    // the edge classes.
    create_edge_classes(manifold);
    orient_edge_classes(manifold);
    label_edge_classes(locus, &manifold->num_singular_arcs);
    // Parenthesised: argument-dependent lookup would also find the kernel's.
    (identify_cusps)(manifold);
    return manifold;
}

}  // namespace

// ---------------------------------------------------------------------------
// Preparing the diagram
// ---------------------------------------------------------------------------

void prepare_graph_for_triangulation(Locus *locus)
{
    // Free loops have to go first: both the connectivity test and the component check abort while
    // any remain.
    if (locus->num_free_loops != 0)
        add_nugatory_crossings_to_free_loops(locus);
    seperate_necessary_intersections(locus);
    make_graph_connected(locus);
    make_all_components_have_crossings(locus);
}

void add_nugatory_crossings_to_free_loops(Locus *locus)
{
    if (locus->num_free_loops <= 0)
        uFatalError("add_nugatory_crossings_to_free_loops", "graph_complement");
    // Grown once for the whole batch. With 5 meetings and 2 free loops there is room for 7, and
    // the new crossings become 5 and 6.
    resize_meeting_array(locus, locus->num_meetings + locus->num_free_loops);
    while (locus->num_free_loops > 0) {
        // Slot 0 joined to slot 3 and slot 1 to slot 2 of the crossing itself.
        const int x = locus->num_meetings;
        // The strand runs in at 0, out at 2, in at 1, out at 3 and back to 0: one closed curve
        // crossing itself once, which is why the four slots share a new component number.
        const int self[4] = {x, x, x, x};
        const int slots[4] = {3, 2, 1, 0};
        const int comp[4] = {locus->num_components, locus->num_components, locus->num_components,
                             locus->num_components};
        set_crossing(locus, x, self, slots, comp);
        locus->num_components++;
        locus->num_meetings++;
        locus->num_free_loops--;
    }
}

void seperate_necessary_intersections(Locus *locus)
{
    int meeting_index, slot;
    // Ends because each inserted kink is entered once at an odd and once at an even slot from
    // either end of the arc, so that arc is never reported again.
    while (seperation_is_necessary(locus, &meeting_index, &slot))
        seperate_intersections(locus, meeting_index, slot);
}

// Looks for an arc between two unlabelled vertex slots that does not run along both strands of
// crossings, a strand being slots 0 and 2 or slots 1 and 3. The outputs are written only when it
// returns TRUE.
Boolean seperation_is_necessary(Locus *locus, int *meeting_index, int *slot)
{
    // An arc passes a crossing at most twice, so a longer walk means that the pairing is broken.
    const int bound = 4 * locus->num_meetings + 1;
    for (int i = 0; i < locus->num_meetings; i++) {
        if (!locus->meetings[i].is_vertex)
            continue;
        for (int j = 0; j < locus->meetings[i].valence; j++) {
            if (locus->meetings[i].label[j] >= 0)
                continue;
            Boolean entered_even = FALSE, entered_odd = FALSE;
            SlotRef at = other_end(locus, i, j);
            for (int steps = 0; !locus->meetings[at.meeting].is_vertex; steps++) {
                if (steps > bound)
                    uFatalError("seperation_is_necessary", "graph_complement");
                if (at.slot % 2 == 0)
                    entered_even = TRUE;
                else
                    entered_odd = TRUE;
                at = other_end(locus, at.meeting, (at.slot + 2) % 4);
            }
            // An arc with a label at its far end owns two tetrahedra there, so it needs no
            // crossing and counts as done.
            if (locus->meetings[at.meeting].label[at.slot] >= 0)
                entered_even = entered_odd = TRUE;
            if (!entered_even || !entered_odd) {
                *meeting_index = i;
                *slot = j;
                return TRUE;
            }
        }
    }
    return FALSE;
}

void seperate_intersections(Locus *locus, int meeting_index, int slot)
{
    // This frees the old array, so a Meeting pointer taken before the call would dangle; indices
    // stay valid.
    resize_meeting_array(locus, locus->num_meetings + 1);
    const int x = locus->num_meetings;
    const int i = meeting_index, j = slot;
    // Must be read before the first join, which overwrites the pointer at (i, j).
    SlotRef end = other_end(locus, i, j);
    join(locus, {i, j}, {x, 3});
    join(locus, end, {x, 0});
    // Slot 1 joined to the crossing's own slot 2: the arc enters at 3, leaves
    // at 1, re-enters at 2 and leaves at 0.
    locus->meetings[x].nbr[1] = x;
    locus->meetings[x].nbr_slot[1] = 2;
    locus->meetings[x].nbr[2] = x;
    locus->meetings[x].nbr_slot[2] = 1;
    const int comp = locus->meetings[i].component[j];
    for (int s = 0; s < 4; s++)
        locus->meetings[x].component[s] = comp;
    locus->num_meetings++;
}

void make_graph_connected(Locus *locus)
{
    int reached, unreached;
    // Each move joins the piece of meeting 0 to another piece, so the number of pieces falls by
    // one per pass and the loop ends.
    while (!graph_is_connected(locus, &reached, &unreached))
        do_Reidemeister_II(locus, reached, unreached);
}

// Searches breadth first from meeting 0. If the diagram is in pieces, it names one meeting inside
// and one outside that piece; if connected, both outputs are -1.
Boolean graph_is_connected(Locus *locus, int *reached, int *unreached)
{
    if (locus->num_components == 0 || locus->num_free_loops > 0)
        uFatalError("graph_is_connected", "graph_complement");
    const int n = locus->num_meetings;
    for (int i = 0; i < n; i++)
        locus->meetings[i].visited = FALSE;
    int *queue = my_new<int>(static_cast<size_t>(n));
    int head = 0, tail = 0;
    locus->meetings[0].visited = TRUE;
    queue[tail++] = 0;
    while (head < tail) {
        Meeting *meeting = &locus->meetings[queue[head++]];
        for (int s = 0; s < meeting->valence; s++) {
            Meeting *nbr = &locus->meetings[meeting->nbr[s]];
            if (nbr->visited)
                continue;
            if (tail == n)
                uFatalError("graph_is_connected", "graph_complement");
            // Marked on entering the queue, not on leaving it, so no meeting is queued twice and n
            // places are enough.
            nbr->visited = TRUE;
            queue[tail++] = meeting->nbr[s];
        }
    }
    my_free(queue);

    *reached = -1;
    *unreached = -1;
    // The queue is never reused, so tail is the number of meetings reached.
    if (tail == n)
        return TRUE;
    // The last index of each kind wins: with 0, 1 and 3 reached out of 5, reached is 3 and
    // unreached is 4.
    for (int i = 0; i < n; i++) {
        if (locus->meetings[i].visited)
            *reached = i;
        else
            *unreached = i;
    }
    return FALSE;
}

// Lays the edge at slot 0 of first across the edge at slot 0 of second. The two meetings must lie
// in different pieces, which makes the edges distinct and keeps the joins below from disturbing
// one another.
void do_Reidemeister_II(Locus *locus, int first, int second)
{
    resize_meeting_array(locus, locus->num_meetings + 2);
    locus->num_meetings += 2;
    const int x = locus->num_meetings - 2, y = locus->num_meetings - 1;
    const int A = first, B = second;
    // Both far ends and both strand components are read through the old edges, so this comes
    // before any join.
    const SlotRef a = other_end(locus, A, 0);
    const SlotRef b = other_end(locus, B, 0);

    // Both new crossings carry each strand's own component on its two slots,
    // as the cusps read them (slots 0 and 1 of every crossing).
    const int cA = strand_component(locus, {A, 0});
    const int cB = strand_component(locus, {B, 0});
    const int comp[4] = {cA, cB, cA, cB};

    // The first strand runs A, x0, x2, y0, y2, a and the second B, x1, x3, y3, y1, b. One keeps to
    // even slots and the other to odd slots at both crossings, so the strands overlap without
    // linking.
    const int x_nbr[4] = {A, B, y, y};
    const int x_nbr_slot[4] = {0, 0, 0, 3};
    const int y_nbr[4] = {x, b.meeting, a.meeting, x};
    const int y_nbr_slot[4] = {2, b.slot, a.slot, 3};
    set_crossing(locus, x, x_nbr, x_nbr_slot, comp);
    set_crossing(locus, y, y_nbr, y_nbr_slot, comp);
    join(locus, {A, 0}, {x, 0});
    join(locus, {B, 0}, {x, 1});
    join(locus, a, {y, 2});
    join(locus, b, {y, 1});
}

// Makes sure each component appears both at a slot 0 and on a second strand. A component at slot 0
// of a graph vertex meets both conditions at once.
void make_all_components_have_crossings(Locus *locus)
{
    if (locus->num_free_loops != 0)
        uFatalError("make_all_components_have_crossings", "graph_complement");
    const int num_components = locus->num_components;
    Boolean *on_second_strand = my_new<Boolean>(static_cast<size_t>(num_components));
    Boolean *at_slot0 = my_new<Boolean>(static_cast<size_t>(num_components));
    for (int c = 0; c < num_components; c++)
        on_second_strand[c] = at_slot0[c] = FALSE;
    auto mark = [&](Boolean *table, int comp) {
        if (comp < 0 || comp >= num_components)
            uFatalError("make_all_components_have_crossings", "graph_complement");
        table[comp] = TRUE;
    };
    for (int i = 0; i < locus->num_meetings; i++) {
        Meeting *meeting = &locus->meetings[i];
        // A crossing's second strand is read at slot 1. One slot is enough at a graph vertex, as
        // locusbuild gives its slots a single component.
        mark(on_second_strand, meeting->component[meeting->is_vertex ? 0 : 1]);
        mark(at_slot0, meeting->component[0]);
    }
    // A component seen only at slots 1 and 3 of crossings fails the slot 0 test and gets a kink,
    // which carries it on both strands. Kinks leave other components alone, so the tables stay
    // valid throughout.
    for (int c = 0; c < num_components; c++)
        if (!on_second_strand[c] || !at_slot0[c])
            add_nugatory_crossing(locus, c);
    my_free(on_second_strand);
    my_free(at_slot0);
}

void add_nugatory_crossing(Locus *locus, int component)
{
    // The function texts begin with a blank and a digit (deliberate).
    if (locus->num_free_loops != 0)
        uFatalError(" 1add_nugatory_crossing", "graph_complement");
    resize_meeting_array(locus, locus->num_meetings + 1);
    const int x = locus->num_meetings;

    // Takes the last slot carrying the component. The scan stops before x, whose own slots still
    // hold the component -1.
    SlotRef last = {-1, -1};
    for (int i = 0; i < x; i++)
        for (int j = 0; j < locus->meetings[i].valence; j++)
            if (locus->meetings[i].component[j] == component)
                last = {i, j};
    if (last.meeting < 0)
        uFatalError(" 2add_nugatory_crossing", "graph_complement");

    // A Reidemeister I kink: the strand enters at 0, leaves at 2, re-enters
    // at 3 and leaves at 1.
    const SlotRef end = other_end(locus, last.meeting, last.slot);
    const int nbr[4] = {last.meeting, end.meeting, x, x};
    const int nbr_slot[4] = {last.slot, end.slot, 3, 2};
    const int comp[4] = {component, component, component, component};
    set_crossing(locus, x, nbr, nbr_slot, comp);
    join(locus, last, {x, 0});
    join(locus, end, {x, 1});
    locus->num_meetings++;
}

// ---------------------------------------------------------------------------
// The triangulation and the entry
// ---------------------------------------------------------------------------

int under_tet(int j, int d) { return j == 0 ? 2 * d - 1 : j + d - 1; }

// Alters the Locus in place but does not free it, so the caller still owns it and can read the
// prepared diagram and its tetrahedra.
Triangulation *graph_complement_with_finite_vertices(Locus *locus)
{
    if (locus == nullptr || (locus->num_components == 0 && locus->num_free_loops == 0))
        return nullptr;
    return build_complement(locus);
}

Triangulation *triangulate_graph_complement(Locus *locus)
{
    Triangulation *manifold = graph_complement_with_finite_vertices(locus);
    if (manifold == nullptr)
        return nullptr;
    // Releases only the meetings' lists of pointers; the tetrahedra themselves belong to the
    // manifold.
    free_graph(locus);
    remove_finite_vertices(manifold);
    return manifold;
}

void free_graph(Locus *locus)
{
    if (locus == nullptr)
        return;
    if (locus->meetings != nullptr) {
        for (int i = 0; i < locus->num_meetings; i++) {
            Meeting *meeting = &locus->meetings[i];
            my_free(meeting->component);
            my_free(meeting->label);
            my_free(meeting->nbr_slot);
            my_free(meeting->tets);
            my_free(meeting->nbr);
        }
        my_free(locus->meetings);
    }
    my_free(locus);
}

Triangulation *graph_file_to_triangulation(FILE *fp, double order, int *num_vertices, Boolean torus_flag)
{
    int **vertices = nullptr;
    // read_file closes fp once it has read the records, so the caller must not use or close it
    // after a successful call.
    const int n = read_file(fp, &vertices);
    *num_vertices = n;
    if (n == 0)
        uFatalError("graph2manifold", "graph2manifold");
    // The order also decides the labelling: above -1 the arcs get labels and become singular
    // edges, otherwise the graph is built without any.
    Locus *locus = plantri2locus(n, vertices, order, torus_flag);
    Triangulation *manifold = triangulate_graph_complement(locus);
    // The function text is misspelt (deliberate).
    if (manifold == nullptr)
        uFatalError("graph2manfiold", "graph2manifold");
    return manifold;
}

void set_graph_cone_orders(Triangulation *manifold, double order)
{
    // An order of -0.5 labels the arcs but is written to the edges only in the build with the
    // wider range; elsewhere the edges keep the order they have.
    const Boolean applies = kernel_forms->graph_orders_above_minus_one ? order > -1 : order >= 0;
    if (!applies)
        return;
    for (EdgeClass *edge : all_edge_classes(manifold))
        if (edge->is_singular)
            edge->singular_order = order;
}

Triangulation *graph2manifold(FILE *fp, double order, int *num_vertices, Boolean torus_flag)
{
    Triangulation *manifold = graph_file_to_triangulation(fp, order, num_vertices, torus_flag);
    set_graph_cone_orders(manifold, order);
    return manifold;
}
