// Predicates on the cusps' Dehn filling coefficients (m, l). A complete cusp
// passes every coefficient test; a filled one needs coefficients that an int
// can hold exactly, since the callers go on to take gcds of (int) m and (int) l.

#include <climits>

#include "kernel.h"
#include "Dehn_coefficients.h"

Boolean coefficient_is_integral(double coefficient)
{
    // The range test also refuses NaN and the infinities, for which the
    // cast to int is undefined.
    if (!(coefficient >= static_cast<double>(INT_MIN) && coefficient <= static_cast<double>(INT_MAX)))
        return FALSE;
    return static_cast<double>(static_cast<int>(coefficient)) == coefficient ? TRUE : FALSE;
}

Boolean Dehn_coefficients_are_integers(Cusp *cusp)
{
    if (cusp->is_complete)
        return TRUE;
    return coefficient_is_integral(cusp->m) && coefficient_is_integral(cusp->l) ? TRUE : FALSE;
}

Boolean Dehn_coefficients_are_relatively_prime_integers(Cusp *cusp)
{
    if (cusp->is_complete)
        return TRUE;
    if (!coefficient_is_integral(cusp->m) || !coefficient_is_integral(cusp->l))
        return FALSE;
    return gcd(static_cast<int>(cusp->m), static_cast<int>(cusp->l)) == 1 ? TRUE : FALSE;
}

Boolean all_Dehn_coefficients_are_integers(Triangulation *manifold)
{
    for (Cusp *cusp : all_cusps(manifold))
        if (!Dehn_coefficients_are_integers(cusp))
            return FALSE;
    return TRUE;
}

Boolean all_Dehn_coefficients_are_relatively_prime_integers(Triangulation *manifold)
{
    for (Cusp *cusp : all_cusps(manifold))
        if (!Dehn_coefficients_are_relatively_prime_integers(cusp))
            return FALSE;
    return TRUE;
}

Boolean all_cusps_are_complete(Triangulation *manifold)
{
    for (Cusp *cusp : all_cusps(manifold))
        if (!cusp->is_complete)
            return FALSE;
    return TRUE;
}

Boolean all_cusps_are_filled(Triangulation *manifold)
{
    for (Cusp *cusp : all_cusps(manifold))
        if (cusp->is_complete)
            return FALSE;
    return TRUE;
}
