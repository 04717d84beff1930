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

#endif
