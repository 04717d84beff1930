// The complement of a locus graph: preparing the diagram (kinks, Reidemeister
// II moves, nugatory crossings), triangulating its complement with the
// singular edges labelled by arc, and the front end's entry graph2manifold.

#ifndef GRAPH_COMPLEMENT_H
#define GRAPH_COMPLEMENT_H

#include <cstdio>

#include "kernel.h"
#include "locusbuild.h"

// Reads a locus file and labels it (order > -1 labels the arcs), triangulates
// the complement and gives every singular edge cone order `order` when order
// >= 0. num_vertices receives the record count at once. A file without
// records, or a graph without components, is fatal.
Triangulation *graph2manifold(FILE *fp, double order, int *num_vertices, Boolean torus_flag);

// The steps of graph2manifold, for the forms of programs: the triangulation
// of the file's graph (fatal as above), and the cone orders, written when
// order >= 0 (in dedup's build when order > -1).
Triangulation *graph_file_to_triangulation(FILE *fp, double order, int *num_vertices, Boolean torus_flag);
void set_graph_cone_orders(Triangulation *manifold, double order);

// Turns the Locus into a triangulation of the complement, frees the Locus and
// removes the finite vertices; nullptr for no Locus, or one with neither
// components nor free loops.
Triangulation *triangulate_graph_complement(Locus *locus);

// The same up to the cusp identification, before the Locus is freed and the
// finite vertices are removed: the triangulation as the meetings' tetrahedra
// build it, with real cusps 0..num_components-1 and two finite vertices.
Triangulation *graph_complement_with_finite_vertices(Locus *locus);

void free_graph(Locus *locus);

// The position in a graph vertex's tets array of slot j's under tetrahedron.
int under_tet(int j, int d);

// Preparing the diagram; each adds crossings at the end of the meetings.
// "seperate" is spelt so in these names (deliberate).
void prepare_graph_for_triangulation(Locus *locus);
void add_nugatory_crossings_to_free_loops(Locus *locus);
void seperate_necessary_intersections(Locus *locus);
Boolean seperation_is_necessary(Locus *locus, int *meeting_index, int *slot);
void seperate_intersections(Locus *locus, int meeting_index, int slot);
void make_graph_connected(Locus *locus);
Boolean graph_is_connected(Locus *locus, int *reached, int *unreached);
void do_Reidemeister_II(Locus *locus, int first, int second);
void make_all_components_have_crossings(Locus *locus);
void add_nugatory_crossing(Locus *locus, int component);

#endif
