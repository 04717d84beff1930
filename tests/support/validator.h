// The invariant validator the move tests call after every move: it walks a
// triangulation afresh and reports every way in which its stored structure
// disagrees with its gluings, or with a baseline taken before the moves. And
// the short descriptions of a triangulation that tests compare before and
// after a move.

#ifndef VALIDATOR_H
#define VALIDATOR_H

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

// Per tetrahedron in list order, per face 0..3: the neighbour's list position
// and the gluing byte in hex ("[1:8D,1:4B,1:B4,1:27] [0:27,...]").
std::string gluing_fingerprint(Triangulation *manifold);

#endif
