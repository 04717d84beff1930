// Cusps: building them from the vertex classes of the gluings, fake cusps
// for finite vertices, and the link Euler characteristic of each cusp.

#ifndef CUSPS_H
#define CUSPS_H

#include "kernel.h"

void create_cusps(Triangulation *manifold);
void error_check_for_create_cusps(Triangulation *manifold);
void create_fake_cusps(Triangulation *manifold);
void create_one_cusp(Triangulation *manifold, Tetrahedron *tet, Boolean is_finite, VertexIndex v, int cusp_index);
void count_cusps(Triangulation *manifold);
Boolean mark_fake_cusps(Triangulation *manifold);
void compute_cusp_Euler_characteristics(Triangulation *manifold);

#endif
