// The orbifold solver: numbering of the unknowns, Gram matrices and
// dihedral angles, equations and derivatives, the least-norm Newton iteration
// and the tilts.

#ifndef MY_HYPERBOLIC_STRUCTURE_H
#define MY_HYPERBOLIC_STRUCTURE_H

#include "kernel.h"

// The orbifold solver. During a solve the variables (and the equation rows)
// are numbered: edge classes of non-zero order, tetrahedra, cusps.

// The ordinary numbering: edge classes and tetrahedra 0, 1, ..., real cusps
// 0, 1, ... and finite cusps -1, -2, ..., each in list order.
void reindex_cells(Triangulation *manifold);
// Numbers the variables in column order, writes the starting values unless
// use_previous_solution, and brings the Gram data up to date.
FuncResult initialize_settings(Triangulation *manifold, Boolean use_previous_solution);
// Gram and cofactor matrices, form flags, orientation parameters and angles
// from the [ultimate] inner products; result_failed when the geometry is not
// valid, with every orientation parameter as it was.
FuncResult update_Gram_matrices(Triangulation *manifold);
// The angle at edge e by its [ultimate] form, on the branch of its
// [penultimate] value.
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
// The solver's entry: prepares the variables, runs the Newton iteration and
// restores the ordinary numbering; returns the solution type.
SolutionType my_find_complete_hyperbolic_structure(Triangulation *manifold, Boolean use_previous_solution);
// The Newton iteration on a prepared triangulation; sets both solution types.
SolutionType my_do_Dehn_filling(Triangulation *manifold);
// Rows E + T of E + T + K + 1 doubles (right-hand side last), from my_malloc.
void allocate_equations(Triangulation *manifold, double ***equations, int *num_rows, int *num_columns);
void free_matrix(int num_rows, double **matrix);
// The Euclidean norm of the right-hand-side column.
double compute_distance_real(double **equations, int num_rows, int num_columns);
// Updates the residual norm and its ratio to the previous one; TRUE when the
// iteration has converged.
Boolean check_convergence(double **equations, int num_rows, int num_columns, double *distance_to_solution,
                          Boolean *convergence_is_quadratic, double *distance_ratio);
// Copies the rows that depend on no earlier row (within 1e-10) into
// *ind_equations, which the caller frees with free_matrix(*new_rows, ...).
FuncResult select_independent_equations(double **equations, int num_rows, int num_columns, double ***ind_equations,
                                        int *new_rows);
// The least-norm solution of the rows' system into delta (left alone unless
// result_ok), through the normal equations.
FuncResult newton_step(double **ind_equations, int num_rows, int num_columns, double *delta);
// newton_step's normal equations [A A^T | b] into normal (num_rows rows of at
// least num_rows + 1): each entry summed over the columns in increasing
// order, bit for bit the dense sum, formed from the nonzeros of A.
void form_normal_equations(double **ind_equations, int num_rows, int num_columns, double **normal);
// Saves the iterate into [penultimate], applies the step (capped at 0.5 in
// every variable) and halves it until the geometry is valid.
FuncResult update_inner_products(Triangulation *manifold, double *delta, int num_columns);
// Goes back one iterate (the form flags stay) and rebuilds the Gram data.
void copy_penultimate_to_ultimate(Triangulation *manifold);
// Copies slot from into slot to: the inner products of every edge class
// (order 0 included) and cusp, and each tetrahedron's orientation parameter
// and angles, with its form flags when copy_form_flags.
void copy_solver_slot(Triangulation *manifold, int from, int to, Boolean copy_form_flags);
// The face tilts of every tetrahedron from its Gram data.
void my_tilts(Triangulation *manifold);

// The sum over every edge class, in list order, of the square of 2 pi /
// singular_order (0 for order 0) minus the [ultimate] angles round it; the
// drivers' residual is its square root.
double sum_of_squared_cone_angle_residuals(Triangulation *manifold);

#endif
