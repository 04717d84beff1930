// Cusps: building them from the vertex classes of the gluings, fake cusps
// for finite vertices, the link Euler characteristic of each cusp, and the
// finite vertices that no structure fixes.

#ifndef CUSPS_H
#define CUSPS_H

#include "kernel.h"

// Gives every vertex class a real cusp, indexed 0, 1, ... in the order the
// classes are first met (tetrahedra in list order, vertices 0..3).
void create_cusps(Triangulation *manifold);
// Fatal when the triangulation already has cusps or cusp counts, or some
// tetrahedron vertex already has a cusp.
void error_check_for_create_cusps(Triangulation *manifold);
// Gives every vertex class still without a cusp a finite vertex, indexed
// -1, -2, ... in the order the classes are first met.
void create_fake_cusps(Triangulation *manifold);
// Appends one cusp with this finiteness and index and sets it at every
// vertex of the class of (tet, v).
void create_one_cusp(Triangulation *manifold, Tetrahedron *tet, Boolean is_finite, VertexIndex v, int cusp_index);
// The first tetrahedron in list order with a vertex at cusp, and its lowest
// such vertex; FALSE, with nothing written, when no vertex is at cusp.
Boolean first_vertex_at_cusp(Triangulation *manifold, Cusp *cusp, Tetrahedron **tet, VertexIndex *v);
// Sets num_cusps (finite vertices included), num_nonor_cusps (Klein-bottle
// cusps) and num_or_cusps (all others) from the cusp list.
void count_cusps(Triangulation *manifold);
// Makes every cusp whose link is a sphere a finite vertex and every other
// cusp real, renumbering both kinds in list order; TRUE when it made a
// finite vertex.
Boolean mark_fake_cusps(Triangulation *manifold);
// The Euler characteristic (V - E + F) of every cusp's link, finite vertices
// included, from the gluings alone; cone orders take no part. Not to be
// confused with compute_cusp_euler_characteristics (my_identify_solution_type.h),
// the orbifold Euler characteristic at the current cone orders: the two names
// differ only in the case of one letter, and both are fixed.
void compute_cusp_Euler_characteristics(Triangulation *manifold);

// TRUE when the link of cusp's vertex class is a sphere with fewer than three
// cone points: a finite vertex that no structure holds in place, so the
// solver may move it freely and the volumes found there may be wrong.
// num_cone_points receives the number of singular edge ends at the class (an
// edge with both ends there counts twice), whatever the answer. Counted from
// the gluings alone, finite and real cusps alike; reads only.
Boolean is_free_finite_vertex(Triangulation *manifold, Cusp *cusp, int *num_cone_points);
// Gives one notice through uAcknowledge (standard error in the programs)
// naming every free finite vertex (by its
// first corner: the vertex of the first tetrahedron in list order, numbered
// from 1, that lies at it) with its cone points, and that volumes may be
// wrong; nothing when there is none. Reads only, draws no rand.
void report_free_finite_vertices(Triangulation *manifold);

#endif
