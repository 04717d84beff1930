// Chern-Simons bookkeeping: the invariant's value and its fudge term, the
// difference between the value and what compute_CS gets from the current
// triangulation. Whenever both are known, value = computed + fudge holds
// slot by slot (ultimate and penultimate); a quantity that cannot be derived
// is marked unknown and zeroed.

#include <cmath>

#include "kernel.h"
#include "chern_simons.h"

namespace {
// The computation of the invariant from the shape-parameter solution is not
// part of this build yet; until it is, it reports that it cannot compute,
// one of its ordinary outcomes, and the derived quantities become unknown.
FuncResult compute_CS(Triangulation *, double value[2])
{
    value[ultimate] = 0.0;
    value[penultimate] = 0.0;
    return result_failed;
}
}  // namespace

void set_CS_value(Triangulation *manifold, double a_value)
{
    manifold->CS_value_is_known = TRUE;
    manifold->CS_value[ultimate] = a_value;
    manifold->CS_value[penultimate] = a_value;
    compute_CS_fudge_from_value(manifold);
}

void get_CS_value(Triangulation *manifold, Boolean *value_is_known, double *the_value, int *the_precision,
                  Boolean *requires_initialization)
{
    if (manifold->CS_value_is_known) {
        *value_is_known = TRUE;
        *the_value = manifold->CS_value[ultimate];
        *the_precision = decimal_places_of_accuracy(manifold->CS_value[ultimate], manifold->CS_value[penultimate]);
        *requires_initialization = FALSE;

        // Reduce modulo 1/2 into [-0.24999999, 0.25000001]. A value that is
        // not finite has no residue and is handed back as it is (the loops
        // would never end on it); a huge one is first reduced in one step,
        // since adding 0.5 to it changes nothing.
        if (std::isfinite(*the_value)) {
            if (std::fabs(*the_value) > 1.0e6)
                *the_value = std::fmod(*the_value, 0.5);
            while (*the_value < -0.24999999)
                *the_value += 0.5;
            while (*the_value > 0.25000001)
                *the_value -= 0.5;
        }
    } else {
        *value_is_known = FALSE;
        *the_value = 0.0;
        *the_precision = 0;
        *requires_initialization = manifold->CS_fudge_is_known ? FALSE : TRUE;
    }
}

void compute_CS_value_from_fudge(Triangulation *manifold)
{
    double computed[2];
    if (manifold->CS_fudge_is_known && compute_CS(manifold, computed) == result_ok) {
        manifold->CS_value_is_known = TRUE;
        for (int i = ultimate; i <= penultimate; i++)
            manifold->CS_value[i] = computed[i] + manifold->CS_fudge[i];
    } else {
        manifold->CS_value_is_known = FALSE;
        manifold->CS_value[ultimate] = 0.0;
        manifold->CS_value[penultimate] = 0.0;
    }
}

void compute_CS_fudge_from_value(Triangulation *manifold)
{
    double computed[2];
    if (manifold->CS_value_is_known && compute_CS(manifold, computed) == result_ok) {
        manifold->CS_fudge_is_known = TRUE;
        for (int i = ultimate; i <= penultimate; i++)
            manifold->CS_fudge[i] = manifold->CS_value[i] - computed[i];
    } else {
        manifold->CS_fudge_is_known = FALSE;
        manifold->CS_fudge[ultimate] = 0.0;
        manifold->CS_fudge[penultimate] = 0.0;
    }
}
