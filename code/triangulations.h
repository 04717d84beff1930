// Triangulations: the records' constructors and release, numbering,
// checking and copying.

#ifndef TRIANGULATIONS_H
#define TRIANGULATIONS_H

#include "kernel.h"

// The constructors write their record's defaults (fields without one are
// zeroed); the caller allocates. initialize_triangulation also links its
// sentinels into three empty lists, the others link nothing.
void initialize_triangulation(Triangulation *manifold);
void initialize_tetrahedron(Tetrahedron *tet);
void initialize_edge_class(EdgeClass *edge_class);
void initialize_cusp(Cusp *cusp);
// Frees the triangulation and everything it owns; nothing for nullptr.
void free_triangulation(Triangulation *manifold);
// A new tetrahedron, set up, appended to the list and counted.
Tetrahedron *new_appended_tetrahedron(Triangulation *manifold);
// Frees tet with its shapes, histories and attachments; the caller unlinks it first.
void free_tetrahedron(Tetrahedron *tet);
// Releases an unlinked cusp with its fundamental domain and (where the build
// frees them) its cone points.
void free_cusp(Cusp *cusp);
// Empties both shape histories of tet.
void clear_shape_history(Tetrahedron *tet);
void clear_one_shape_history(Tetrahedron *tet, FillingStatus which_history);
// result_ok when there are as many edge classes as tetrahedra (the boundary
// then has Euler characteristic 0), else result_failed.
FuncResult check_Euler_characteristic_of_boundary(Triangulation *manifold);

// Numbering, checking and copying.
// index = 0, 1, 2, ... in list order.
void number_the_tetrahedra(Triangulation *manifold);
void number_the_edge_classes(Triangulation *manifold);
// The number of records in each list, counted by walking it.
int count_the_tetrahedra(Triangulation *manifold);
int count_the_edge_classes(Triangulation *manifold);
int count_the_cusps(Triangulation *manifold);
// Fatal (after a notice) on a neighbour or gluing that is not mutual.
void check_neighbors_and_gluings(Triangulation *manifold);
// A deep copy; renumbers the source's tetrahedra and edge classes.
void copy_triangulation(Triangulation *source, Triangulation **destination_ptr);
// *dest = a new stack with the nodes of source, in the same order.
void copy_shape_history(ShapeInversion *source, ShapeInversion **dest);
// Writes into copy, a cusp of another triangulation, the data of source.
// What source's triangulation alone owns is not carried: the equation rows,
// the fundamental domain (with its number of generators) and the list links.
// The cone-point array is the copy's own unless share_cone_points. The
// links to other records of source's triangulation (matching_cusp,
// stopper_cusp, basepoint_tet) stay as in source, for the caller to carry
// into the new triangulation or clear.
void copy_cusp_data(Cusp *source, Cusp *copy, Boolean share_cone_points);

#endif
