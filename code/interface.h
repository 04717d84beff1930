// Read and write access to a triangulation for a user interface: its name,
// counts and solution types, each cusp's filling, shape and holonomies, and
// each tetrahedron's shape with its precision. The prefix initial_ stands
// for the complete structure, current_ for the filled one.

#ifndef INTERFACE_H
#define INTERFACE_H

#include "kernel.h"

// The name itself, not a copy.
char *get_triangulation_name(Triangulation *manifold);
// The name becomes a copy of new_name, which may be the current name.
void set_triangulation_name(Triangulation *manifold, const char *new_name);
SolutionType get_complete_solution_type(Triangulation *manifold);
SolutionType get_filled_solution_type(Triangulation *manifold);
int get_num_tetrahedra(Triangulation *manifold);
Orientability get_orientability(Triangulation *manifold);
int get_num_cusps(Triangulation *manifold);
int get_num_or_cusps(Triangulation *manifold);
int get_num_nonor_cusps(Triangulation *manifold);
int get_num_generators(Triangulation *manifold);
// The largest gcd of the integral fillings, at least 1.
int get_max_singularity(Triangulation *manifold);
// Edge classes of order edge_class_order, or at least that when
// greater_than_or_equal is TRUE.
int get_num_edge_classes(Triangulation *manifold, int edge_class_order, Boolean greater_than_or_equal);

// Every output pointer may be nullptr.
void get_cusp_info(Triangulation *manifold, int cusp_index, CuspTopology *topology, Boolean *is_complete, double *m,
                   double *l, Complex *initial_shape, Complex *current_shape, int *initial_shape_precision,
                   int *current_shape_precision, Complex *initial_modulus, Complex *current_modulus);
// Sets a cusp's filling without solving; refuses (0, 0) and, on a Klein
// bottle cusp, l other than 0, with a notice and result_bad_input.
FuncResult set_cusp_info(Triangulation *manifold, int cusp_index, Boolean cusp_is_complete, double m, double l);
// Every output pointer may be nullptr.
void get_holonomy(Triangulation *manifold, int cusp_index, Complex *meridional_holonomy,
                  Complex *longitudinal_holonomy, int *meridional_precision, int *longitudinal_precision);
// The filled shape of the tetrahedron at position which_tet of the list, in
// its own parameter 0 (fixed_alignment) or in the parameter after the one
// opposite its longest side; zeros and FALSE when there is no shape.
void get_tet_shape(Triangulation *manifold, int which_tet, Boolean fixed_alignment, double *shape_rect_real,
                   double *shape_rect_imag, double *shape_log_real, double *shape_log_imag, int *precision_rect_real,
                   int *precision_rect_imag, int *precision_log_real, int *precision_log_imag,
                   Boolean *is_geometric);

#endif
