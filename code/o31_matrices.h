// 4x4 matrix helpers: O(3,1) and GL(4,R) matrices and Minkowski vectors.
// Every result may overwrite an input.

#ifndef O31_MATRICES_H
#define O31_MATRICES_H

#include "kernel.h"

extern O31Matrix O31_identity;
void o31_copy(O31Matrix dest, O31Matrix source);
// The inverse of an O(3,1) matrix, by transposing and negating the mixed
// time-space entries; meaningless for a matrix outside O(3,1).
void o31_invert(O31Matrix m, O31Matrix m_inverse);
// The inverse of a general matrix; result_bad_input, m_inverse untouched,
// when a pivot is below 1e-4 in absolute value or not a number.
FuncResult gl4R_invert(GL4RMatrix m, GL4RMatrix m_inverse);
double gl4R_determinant(GL4RMatrix m);
void o31_product(O31Matrix a, O31Matrix b, O31Matrix product);
// TRUE when every entry of a is within epsilon of that of b.
Boolean o31_equal(O31Matrix a, O31Matrix b, double epsilon);
double o31_trace(O31Matrix m);
// How far m lies from O(3,1): the largest entry of m times its O(3,1)
// inverse minus the identity.
double o31_deviation(O31Matrix m);
// Orthonormalizes the columns for the Minkowski form, column 0 first.
void o31_GramSchmidt(O31Matrix m);
// Tmt = t^-1 m t, with t in O(3,1).
void o31_conjugate(O31Matrix m, O31Matrix t, O31Matrix Tmt);
// The Minkowski inner product -u0 v0 + u1 v1 + u2 v2 + u3 v3.
double o31_inner_product(O31Vector u, O31Vector v);
void o31_matrix_times_vector(O31Matrix m, O31Vector v, O31Vector product);
void o31_constant_times_vector(double r, O31Vector v, O31Vector product);
void o31_copy_vector(O31Vector dest, O31Vector source);
void o31_vector_sum(O31Vector a, O31Vector b, O31Vector sum);
void o31_vector_diff(O31Vector a, O31Vector b, O31Vector diff);

#endif
