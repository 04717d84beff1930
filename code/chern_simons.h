// Chern-Simons bookkeeping: the value and its fudge.

#ifndef CHERN_SIMONS_H
#define CHERN_SIMONS_H

#include "kernel.h"

// Whenever both are known, value = computed + fudge, slot by slot; a quantity
// that cannot be derived is marked unknown and zeroed.

// Takes a_value as the known value of both slots and derives the fudge.
void set_CS_value(Triangulation *manifold, double a_value);
// The latest value reduced into [-1/4, 1/4] modulo 1/2, with its precision;
// when unknown, 0 and requires_initialization TRUE unless the fudge is known.
void get_CS_value(Triangulation *manifold, Boolean *value_is_known, double *the_value, int *the_precision,
                  Boolean *requires_initialization);
// The value from the fudge and the current triangulation.
void compute_CS_value_from_fudge(Triangulation *manifold);
// The fudge from the value and the current triangulation.
void compute_CS_fudge_from_value(Triangulation *manifold);

// Steps of the computation that the tests call: the dilogarithm continued
// along a shape history, and the logarithms on the sheets a history fixes.
namespace chern_simons_steps {
// The dilogarithm of exp(2 pi i w) on the sheet of z_history; for |w| above
// 1.5, where its series does not converge, *Li2_error_flag is set and the
// value is 0.
Complex Li2(Complex w, ShapeInversion *z_history, Boolean *Li2_error_flag);
// log(w - k) on the sheet of z_history: the branch nearest regular_arg,
// turned by pi at each crossing of the strip of k.
Complex log_w_minus_k_with_history(Complex w, int k, double regular_arg, ShapeInversion *z_history);
// The number of inversions in a history.
int get_history_length(ShapeInversion *z_history);
// The wide angle of the inversion at requested_index, counted from the latest.
int get_wide_angle(ShapeInversion *z_history, int requested_index);
}  // namespace chern_simons_steps

#endif
