// Predicates on the cusps' Dehn filling coefficients.

#ifndef DEHN_COEFFICIENTS_H
#define DEHN_COEFFICIENTS_H

#include "kernel.h"

// A coefficient is integral when it is a finite number inside int's range
// that equals its truncation to an int; only then may it be cast to int.
Boolean coefficient_is_integral(double coefficient);

// TRUE for a complete cusp, whatever m and l hold.
Boolean Dehn_coefficients_are_integers(Cusp *cusp);
Boolean Dehn_coefficients_are_relatively_prime_integers(Cusp *cusp);

// The predicate for every cusp; TRUE for an empty cusp list.
Boolean all_Dehn_coefficients_are_integers(Triangulation *manifold);
Boolean all_Dehn_coefficients_are_relatively_prime_integers(Triangulation *manifold);
Boolean all_cusps_are_complete(Triangulation *manifold);
Boolean all_cusps_are_filled(Triangulation *manifold);

#endif
