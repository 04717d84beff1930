// The steps of the Chern-Simons computation below its public operations,
// declared for the tests only: the dilogarithm continued along a shape
// history, and the logarithms on the sheets a history fixes.

#ifndef CHERN_SIMONS_INTERNALS_H
#define CHERN_SIMONS_INTERNALS_H

#include "kernel.h"

namespace chern_simons_internals {
Complex Li2(Complex w, ShapeInversion *z_history, Boolean *Li2_error_flag);
Complex log_w_minus_k_with_history(Complex w, int k, double regular_arg, ShapeInversion *z_history);
int get_history_length(ShapeInversion *z_history);
int get_wide_angle(ShapeInversion *z_history, int requested_index);
}  // namespace chern_simons_internals

#endif
