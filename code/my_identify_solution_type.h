// Classification of orbifold solutions, with the cusp identification
// that the reader calls and the cusps' orbifold Euler characteristics.

#ifndef MY_IDENTIFY_SOLUTION_TYPE_H
#define MY_IDENTIFY_SOLUTION_TYPE_H

#include "kernel.h"

// Sets the link Euler characteristic and the cone points (the singular_index
// of each singular edge end, in edge-list order) of every real cusp; finite
// vertices get a count but no array. Fatal unless every real cusp's index
// lies in 0..num_cusps-1 and no cusp's index is beyond.
void identify_cusps(Triangulation *manifold);
// The orbifold Euler characteristic of every vertex link at the current cone
// orders: the link's euler_characteristic (2 for a finite vertex) less
// 1 - 1/n per cone point of order n, 1 for order 0. Not to be confused with
// compute_cusp_Euler_characteristics (cusps.h), the link's Euler
// characteristic from the gluings: the two names differ only in the case of
// one letter, and both are fixed.
void compute_cusp_euler_characteristics(Triangulation *manifold);
// Classifies the ultimate iterate into solution_type[filled]: invalid when
// some vertex's inner product does not fit the sign of its link's orbifold
// Euler characteristic, else geometric, nongeometric or small volume by the
// orientation parameters and the volume.
void my_identify_solution_type(Triangulation *manifold);

#endif
