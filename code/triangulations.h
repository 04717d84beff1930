// Triangulations: the records' constructors and release, numbering,
// checking and copying.

#ifndef TRIANGULATIONS_H
#define TRIANGULATIONS_H

#include "kernel.h"

void initialize_triangulation(Triangulation *manifold);
void initialize_tetrahedron(Tetrahedron *tet);
void initialize_edge_class(EdgeClass *edge_class);
void initialize_cusp(Cusp *cusp);
void free_triangulation(Triangulation *manifold);
// A new tetrahedron, set up, appended to the list and counted.
Tetrahedron *new_appended_tetrahedron(Triangulation *manifold);
void free_tetrahedron(Tetrahedron *tet);
// Releases an unlinked cusp with its fundamental domain and (where the build
// frees them) its cone points.
void free_cusp(Cusp *cusp);
void clear_shape_history(Tetrahedron *tet);
void clear_one_shape_history(Tetrahedron *tet, FillingStatus which_history);
FuncResult check_Euler_characteristic_of_boundary(Triangulation *manifold);

// Numbering, checking and copying.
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
void copy_shape_history(ShapeInversion *source, ShapeInversion **dest);

#endif
