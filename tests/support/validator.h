// The invariant validator the move tests call after every move: it walks a
// triangulation afresh and reports every way in which its stored structure
// disagrees with its gluings, or with a baseline taken before the moves.

#ifndef VALIDATOR_H
#define VALIDATOR_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kernel.h"

// What the moves must preserve: the singular locus as a multiset of
// (singular_index, singular_order), and each cusp's link Euler characteristic.
struct TriangulationBaseline {
    std::vector<std::pair<int, double>> singular;
    std::vector<std::pair<const Cusp *, int>> cusp_euler;
};

TriangulationBaseline take_baseline(Triangulation *manifold);

// Empty when every invariant holds; otherwise one line per fault found:
// gluings mutual and inverse; stored edge classes and valences equal a fresh
// walk round each edge, which must close; edge orientations change exactly
// across even gluings; every class's incident_tet holds it; one cusp per
// vertex class; corner triangles' curve counts sum to 0 and match across
// faces; the singular locus and the cusps' Euler characteristics as in the
// baseline; num_tetrahedra counts the list and valences sum to 6 per
// tetrahedron.
std::string invariant_faults(Triangulation *manifold, const TriangulationBaseline &baseline);

// The edge list in order: each class's valence, followed by "s" and its
// singular_index when singular ("7s1 17s0 4 3").
std::string edge_list_summary(Triangulation *manifold);

// "8 tets; " followed by the edge-list summary.
std::string tets_and_edge_list(Triangulation *manifold);

// Applies two_to_three(get_tet(m, k), f, ...) for each (k, f) in order,
// failing the test when a move is refused or breaks an invariant.
void apply_two_to_three_moves(Triangulation *manifold, const std::vector<std::pair<int, int>> &moves,
                              const TriangulationBaseline &baseline);

// Per tetrahedron in list order, per face 0..3: the neighbour's list position
// and the gluing byte in hex ("[1:8D,1:4B,1:B4,1:27] [0:27,...]").
std::string gluing_fingerprint(Triangulation *manifold);

// The list position of a record, -1 when it is not in the list.
int tet_list_position(Triangulation *manifold, const Tetrahedron *tet);
int edge_list_position(Triangulation *manifold, const EdgeClass *edge);
EdgeClass *edge_in_list(Triangulation *manifold, int position);

// How many rand() draws body makes, counted by replaying the sequence:
// rand is reset with srand(1) before body and the value it would draw next is
// looked up in a fresh replay. The kernel's own calls are untouched.
int count_rand_draws(const std::function<void()> &body, int limit = 1000000);

// Resets rand to its unseeded state and skips k draws.
void rand_skip(int k);

// Makes up to `moves` 2-3 moves at tetrahedra and faces chosen by a generator
// of the test's own (rand is left alone); returns the moves made.
int grow_by_two_to_three(Triangulation *manifold, int moves, unsigned seed);

// Renames the vertices of one tetrahedron: old vertex x becomes sigma(x).
// Gluings on both sides, cusps, edge classes, representatives, curve counts
// and shapes follow; with an odd sigma the tetrahedron's sheets swap and its edge
// orientations invert. The triangulation is the same, but its tetrahedra no
// longer all agree in orientation, so the moves meet even gluings.
void relabel_tetrahedron(Tetrahedron *tet, Permutation sigma);

// Relabels every second tetrahedron in the list by the transposition of
// vertices 2 and 3; and a fixture read and so relabelled.
void mix_orientations(Triangulation *manifold);
Triangulation *read_fixture_with_mixed_orientations(const std::string &file_name);

// Adds a loop of curve c (sign strands) round end 0 or 1 of an edge class,
// starting on sheet 0 of the class's incident tetrahedron and changing sheet
// across every orientation-reversing gluing: consistent counts on every
// face, which the moves must keep consistent. The second form gives every
// class a loop of M round one end and of L round the other, alternating in
// sign along the edge list.
void add_loop_round_edge_end(EdgeClass *edge, int end, int c, int sign);
void add_loops_round_every_edge(Triangulation *manifold);

#endif
