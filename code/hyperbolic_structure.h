// The shape-parameter solutions of a triangulation: the solver by Newton's
// method on shape parameters, with Dehn filling, and their removal.

#ifndef HYPERBOLIC_STRUCTURE_H
#define HYPERBOLIC_STRUCTURE_H

#include "kernel.h"

// Discards the shape-parameter solutions; both solution types become solution_none.
void remove_hyperbolic_structures(Triangulation *manifold);

// The complete structure, from the regular shape; afterwards the filled
// structure equals it and every cusp carries its old filling again.
SolutionType find_complete_hyperbolic_structure(Triangulation *manifold);
// The filled structure, from its current shapes, with the cusps' fillings.
SolutionType do_Dehn_filling(Triangulation *manifold);
// Completes every cusp and solves the filled structure again.
SolutionType remove_Dehn_fillings(Triangulation *manifold);
// Both structures solved again from their current shapes.
void polish_hyperbolic_structures(Triangulation *manifold);
void initialize_tet_shapes(Triangulation *manifold);
// Regular filled shapes in both iterates and no filled shape history, as a
// start for do_Dehn_filling; the complete structure is left as it is. Every
// tetrahedron must have its shapes.
void initialize_filled_shapes(Triangulation *manifold);
void complete_all_cusps(Triangulation *manifold);
void copy_solution(Triangulation *manifold, FillingStatus source, FillingStatus dest);
// Both shapes are present in every tetrahedron (the orbifold solver sets
// solution types but no shapes).
Boolean every_tetrahedron_has_shapes(Triangulation *manifold);

// Steps of the solver that the tests call. They live in a namespace of their
// own because the orbifold solver has public operations of the same names.
namespace hyperbolic_structure_steps {
// The regular ideal tetrahedron: every edge parameter e^(i pi/3).
extern const ComplexWithLog regular_shape;
// Fatal on a complete cusp with a coefficient other than 0, a filled cusp
// at (0, 0) or with a coefficient that is not finite, and a filled Klein
// bottle cusp with l other than 0.
void verify_coefficients(Triangulation *manifold);
void choose_coordinate_system(Triangulation *manifold);
// The equations of one solve, complex or real by the orientability, attached
// to the edge classes and cusps; a system that cannot fit in the machine's
// memory ends the process as out of memory before anything is allocated.
void allocate_equations(Triangulation *manifold, Complex ***complex_equations, double ***real_equations,
                        int *num_rows, int *num_columns);
void free_equations(Triangulation *manifold, Complex **complex_equations, double **real_equations, int num_rows);
Boolean check_convergence(Orientability orientability, Complex **complex_equations, double **real_equations,
                          int num_rows, int num_columns, double *distance_to_solution,
                          Boolean *convergence_is_quadratic, double *distance_ratio);
// The state of one Newton loop, in the order do_Dehn_filling sets it.
struct NewtonLoop {
    double distance_to_solution;
    Boolean convergence_is_quadratic;
    double distance_ratio;
    int iterations;
    Boolean iteration_limit_exceeded;
    Boolean solution_was_found;
    FuncResult result;
};
// The loop of do_Dehn_filling on equations already allocated: it ends when a
// solution is found (or accepted as degenerate), at the iteration limit, or
// when a step cannot be taken.
void run_newton_loop(Triangulation *manifold, Complex **complex_equations, double **real_equations, int num_rows,
                     int num_columns, Complex *delta, NewtonLoop *loop);
double compute_distance_complex(Complex **complex_equations, int num_rows, int num_columns);
double compute_distance_real(double **real_equations, int num_rows, int num_columns);
}  // namespace hyperbolic_structure_steps

#endif
