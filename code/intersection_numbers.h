// intersection_numbers: copies of the peripheral curves in the two scratch
// sets, and per cusp the algebraic intersection numbers of set 0's curves
// with set 1's.

#ifndef INTERSECTION_NUMBERS_H
#define INTERSECTION_NUMBERS_H

#include "kernel.h"

// Fills scratch set which_set (0 or 1) from the curves; with
// double_copy_on_tori a torus cusp's two sheets are summed onto both.
void copy_curves_to_scratch(Triangulation *manifold, int which_set, Boolean double_copy_on_tori);
// Recomputes every cusp's intersection_number[i][j]: set 0's curve i with
// set 1's curve j.
void compute_intersection_numbers(Triangulation *manifold);

#endif
