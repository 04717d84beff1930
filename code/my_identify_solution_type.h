// Classification of orbifold solutions, with the cusp identification
// that the reader calls and the cusps' orbifold Euler characteristics.

#ifndef MY_IDENTIFY_SOLUTION_TYPE_H
#define MY_IDENTIFY_SOLUTION_TYPE_H

#include "kernel.h"

void identify_cusps(Triangulation *manifold);
void compute_cusp_euler_characteristics(Triangulation *manifold);
void my_identify_solution_type(Triangulation *manifold);

#endif
