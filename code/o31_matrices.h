// 4x4 matrix helpers: O(3,1) and GL(4,R) matrices and Minkowski vectors.

#ifndef O31_MATRICES_H
#define O31_MATRICES_H

#include "kernel.h"

extern O31Matrix O31_identity;
void o31_copy(O31Matrix dest, O31Matrix source);
void o31_invert(O31Matrix m, O31Matrix m_inverse);
FuncResult gl4R_invert(GL4RMatrix m, GL4RMatrix m_inverse);
double gl4R_determinant(GL4RMatrix m);
void o31_product(O31Matrix a, O31Matrix b, O31Matrix product);
Boolean o31_equal(O31Matrix a, O31Matrix b, double epsilon);
double o31_trace(O31Matrix m);
double o31_deviation(O31Matrix m);
void o31_GramSchmidt(O31Matrix m);
void o31_conjugate(O31Matrix m, O31Matrix t, O31Matrix Tmt);
double o31_inner_product(O31Vector u, O31Vector v);
void o31_matrix_times_vector(O31Matrix m, O31Vector v, O31Vector product);
void o31_constant_times_vector(double r, O31Vector v, O31Vector product);
void o31_copy_vector(O31Vector dest, O31Vector source);
void o31_vector_sum(O31Vector a, O31Vector b, O31Vector sum);
void o31_vector_diff(O31Vector a, O31Vector b, O31Vector diff);

#endif
