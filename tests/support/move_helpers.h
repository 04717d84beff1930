// What the move tests do to triangulations besides the moves under test:
// replaying and counting rand draws, growing a fixture by 2-3 moves,
// relabelling tetrahedra so that the moves meet even gluings, adding
// consistent peripheral curves, and walking every site of an exhaustive
// move test on a fresh triangulation of its own.

#ifndef MOVE_HELPERS_H
#define MOVE_HELPERS_H

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "kernel.h"
#include "validator.h"

// How many rand() draws body makes, counted by replaying the sequence:
// rand is reset with srand(1) before body and the value it would draw next is
// looked up in a fresh replay. The kernel's own calls are untouched. The
// recorded draw counts and triangulations of the randomization tests come
// from this replay, so a deliberate change of the draws regenerates them by
// running those tests and reading the values they report.
int count_rand_draws(const std::function<void()> &body, int limit = 1000000);

// Resets rand to its unseeded state and skips k draws.
void rand_skip(int k);

// Applies two_to_three(get_tet(m, k), f, ...) for each (k, f) in order,
// failing the test when a move is refused or breaks an invariant.
void apply_two_to_three_moves(Triangulation *manifold, const std::vector<std::pair<int, int>> &moves,
                              const TriangulationBaseline &baseline);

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

// One place where an exhaustive move test acts, with a fresh triangulation
// of its own that for_each_move_site frees after the test's body.
struct MoveSite {
    std::string fixture;
    bool mixed = false;                // on the pass with mixed orientations
    int tet = -1, face = -1;           // a face site: tetrahedron by list position, and face
    unsigned seed = 0;                 // a class site: the seed of the growth ...
    int position = -1;                 // ... and the class's list position after it
    EdgeClass *edge = nullptr;         // the class at position
    Triangulation *manifold = nullptr;
    TriangulationBaseline baseline;    // of the fixture as read
};

// Face sites: every tetrahedron and face of each fixture, first as read,
// then read with mixed orientations.
void for_each_move_site(std::initializer_list<const char *> fixtures, const std::function<void(MoveSite &)> &body);

// A second copy of a face site's fixture, read as the site's was.
Triangulation *read_site_fixture(const MoveSite &site);

// Class sites: every edge-class position of the triangulations grown from a
// fixture by grow_by_two_to_three with seeds 1 .. last_seed, first with the
// orientations as read, then on the mixed pass. Seeds alternate between two
// fixtures, and each seed tries its own number of moves.
struct GrowthPlan {
    const char *fixture_for_odd_seeds;
    const char *fixture_for_even_seeds;
    unsigned last_seed;
    int base_moves, moves_modulus;              // base_moves + seed % moves_modulus moves tried
    bool mixed_when_read = false;               // the mixed pass reads the fixture mixed, before the growth
    void (*before_growth)(Triangulation *) = nullptr;  // run on the fixture as read, before the growth
};
void for_each_move_site(const GrowthPlan &plan, const std::function<void(MoveSite &)> &body);

// The usual start of a class site's body: mixed orientations on the mixed
// pass (the tetrahedra the growth made disagree too), then curve loops round
// every edge, so that the moves carry curve counts.
void mix_and_add_loops(MoveSite &site);

#endif
