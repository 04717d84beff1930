// The orbifold solver: numbering of the unknowns, Gram matrices and
// dihedral angles, equations and derivatives, the least-norm Newton iteration
// and the tilts.

#ifndef MY_HYPERBOLIC_STRUCTURE_H
#define MY_HYPERBOLIC_STRUCTURE_H

#include "kernel.h"

// The orbifold solver. During a solve the variables (and the equation rows)
// are numbered: edge classes of non-zero order, tetrahedra, cusps.
void reindex_cells(Triangulation *manifold);
FuncResult initialize_settings(Triangulation *manifold, Boolean use_previous_solution);
FuncResult update_Gram_matrices(Triangulation *manifold);
FuncResult update_dihedral_angle(Tetrahedron *tet, EdgeIndex e);
// Partial derivatives of the dihedral angle of tet at edge_between_faces[i][j].
double derivative_ij_t(VertexIndex i, VertexIndex j, Tetrahedron *tet, VertexIndex m, VertexIndex n);
double derivative_ij_ij(VertexIndex i, VertexIndex j, Tetrahedron *tet, VertexIndex m, VertexIndex n);
double derivative_ij_in(VertexIndex i, VertexIndex j, VertexIndex n, Tetrahedron *tet, VertexIndex m);
double derivative_ij_mn(VertexIndex i, VertexIndex j, VertexIndex m, VertexIndex n, Tetrahedron *tet);
double derivative_ij_ii(VertexIndex i, VertexIndex j, Tetrahedron *tet, VertexIndex m, VertexIndex n);
double derivative_ij_nn(VertexIndex i, VertexIndex j, VertexIndex n, Tetrahedron *tet, VertexIndex m);
// Rows: Jacobian entries, then the right-hand side (target minus current value).
void compute_equations(Triangulation *manifold, double **equations, int num_rows, int num_columns);
SolutionType my_find_complete_hyperbolic_structure(Triangulation *manifold, Boolean use_previous_solution);
SolutionType my_do_Dehn_filling(Triangulation *manifold);
void allocate_equations(Triangulation *manifold, double ***equations, int *num_rows, int *num_columns);
void free_matrix(int num_rows, double **matrix);
double compute_distance_real(double **equations, int num_rows, int num_columns);
Boolean check_convergence(double **equations, int num_rows, int num_columns, double *distance_to_solution,
                          Boolean *convergence_is_quadratic, double *distance_ratio);
FuncResult select_independent_equations(double **equations, int num_rows, int num_columns, double ***ind_equations,
                                        int *new_rows);
FuncResult newton_step(double **ind_equations, int num_rows, int num_columns, double *delta);
FuncResult update_inner_products(Triangulation *manifold, double *delta, int num_columns);
void copy_penultimate_to_ultimate(Triangulation *manifold);
void my_tilts(Triangulation *manifold);

#endif
