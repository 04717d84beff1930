// Shape and Gram bookkeeping of the moves: the shapes and dihedral angles
// that the 2-3 and 3-2 moves carry onto their new tetrahedra.

#ifndef TET_SHAPES_H
#define TET_SHAPES_H

#include "kernel.h"

// Shape and Gram bookkeeping of the moves. minor1 is also the orbifold
// solver's signed cofactor.
void add_edge_angles(Tetrahedron *tet0, EdgeIndex e0, Tetrahedron *tet1, EdgeIndex e1, Tetrahedron *tet2,
                     EdgeIndex e2);
void add_tet_shapes(TetShape *ts0, EdgeIndex e30, Orientation eo0, TetShape *ts1, EdgeIndex e31,
                    Orientation eo1, TetShape *ts2, EdgeIndex e32, Orientation eo2);
void add_complex_with_log(ComplexWithLog *cwl0, Orientation eo0, ComplexWithLog *cwl1, Orientation eo1,
                          ComplexWithLog *cwl2, Orientation eo2);
Boolean angles_sum_to_zero(Tetrahedron *tet0, EdgeIndex e0, Tetrahedron *tet1, EdgeIndex e1);
Boolean logs_sum_to_zero(Complex summand0, Orientation eo0, Complex summand1, Orientation eo1);
void compute_remaining_angles(Tetrahedron *tet, EdgeIndex e);
void compute_cwl(ComplexWithLog cwl[3], EdgeIndex e);
void normalize_angle(double *a);
void update_tet_angles(Tetrahedron *tet);
double minor1(double matrix[4][4], int row, int col);

#endif
