// Chern-Simons bookkeeping: the value and its fudge.

#ifndef CHERN_SIMONS_H
#define CHERN_SIMONS_H

#include "kernel.h"

// The Chern-Simons value and its fudge (value = computed + fudge, slot by slot).
void set_CS_value(Triangulation *manifold, double a_value);
void get_CS_value(Triangulation *manifold, Boolean *value_is_known, double *the_value, int *the_precision,
                  Boolean *requires_initialization);
void compute_CS_value_from_fudge(Triangulation *manifold);
void compute_CS_fudge_from_value(Triangulation *manifold);

#endif
