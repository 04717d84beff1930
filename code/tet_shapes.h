// Shape and Gram bookkeeping of the moves: the shapes and dihedral angles
// that the 2-3 and 3-2 moves carry onto their new tetrahedra.

#ifndef TET_SHAPES_H
#define TET_SHAPES_H

#include "kernel.h"

// For both filling statuses and both iterates: the shape parameter of tet2 at
// e2 becomes the sum of those of tet0 at e0 and tet1 at e1 (logarithms added
// with the signs of the edge orientations).
void add_edge_angles(Tetrahedron *tet0, EdgeIndex e0, Tetrahedron *tet1, EdgeIndex e1, Tetrahedron *tet2,
                     EdgeIndex e2);
// The same for one TetShape each, given parameter numbers 0..2 and orientations.
void add_tet_shapes(TetShape *ts0, EdgeIndex e30, Orientation eo0, TetShape *ts1, EdgeIndex e31,
                    Orientation eo1, TetShape *ts2, EdgeIndex e32, Orientation eo2);
// cwl2 = cwl0 + cwl1 in logarithms, a left_handed orientation negating a real
// part; the sum's argument is normalized and its rectangular form recomputed.
void add_complex_with_log(ComplexWithLog *cwl0, Orientation eo0, ComplexWithLog *cwl1, Orientation eo1,
                          ComplexWithLog *cwl2, Orientation eo2);
// TRUE when, for either filling status, the latest parameters of tet0 at e0
// and tet1 at e1 sum to nearly 0 (logs_sum_to_zero).
Boolean angles_sum_to_zero(Tetrahedron *tet0, EdgeIndex e0, Tetrahedron *tet1, EdgeIndex e1);
// TRUE when the two logarithms (the second's real part negated when the
// orientations differ) sum, after normalizing the argument, to a modulus
// below 1e-4.
Boolean logs_sum_to_zero(Complex summand0, Orientation eo0, Complex summand1, Orientation eo1);
// For both statuses and both iterates, the other two parameters of tet
// recomputed from the one at edge e.
void compute_remaining_angles(Tetrahedron *tet, EdgeIndex e);
// The other two of the three parameters recomputed from parameter e (0..2):
// each is 1/(1 - its predecessor), its logarithm's argument taken near pi/2.
void compute_cwl(ComplexWithLog cwl[3], EdgeIndex e);
// Brings *a into [-pi/2, 3pi/2] by whole turns; a value that is not finite
// stays as it is.
void normalize_angle(double *a);
// Rebuilds the ultimate Gram matrix, its cofactors, orientation parameter and
// dihedral angles of tet from the inner products of its cusps and edge
// classes; fatal when the data admit no tetrahedron.
void update_tet_angles(Tetrahedron *tet);
// The signed (row, col) cofactor of a 4x4 matrix; the orbifold solver keeps
// an identical copy.
double minor1(double matrix[4][4], int row, int col);

#endif
