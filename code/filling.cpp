// Filling of cusps: the given triangulation is subdivided, so that each
// tetrahedron meets a cusp in at most one vertex, the chosen cusps of the
// subdivision are closed, the finite vertices left over are removed, and the
// hyperbolic structure and the Chern-Simons value are carried over. The
// fill_cusp arrays are indexed by cusp index, so every operation here first
// requires the cusps to be indexed 0..num_cusps-1.

#include "kernel.h"
#include "filling.h"
#include "chern_simons.h"
#include "close_cusps.h"
#include "Dehn_coefficients.h"
#include "find_cusp.h"
#include "finite_vertices.h"
#include "hyperbolic_structure.h"
#include "simplify_triangulation.h"
#include "subdivide.h"
#include "triangulations.h"

namespace {

void check_cusp_indices(Triangulation *manifold, const char *function);
Boolean check_fill_cusp_array(Triangulation *manifold, const Boolean fill_cusp[]);
Boolean cusp_is_fillable_x(Cusp *cusp);
Boolean no_cusps_to_be_filled(int num_cusps, const Boolean fill_cusp[]);
void carry_structure(Triangulation *manifold, Triangulation *new_triangulation);
void forget_matching_cusps(Triangulation *manifold);

}  // namespace

Triangulation *fill_cusps(Triangulation *manifold, const Boolean fill_cusp[], const char *new_name,
                          Boolean fill_all_cusps)
{
    check_cusp_indices(manifold, "fill_cusps");

    if (!fill_all_cusps && no_cusps_to_be_filled(manifold->num_cusps, fill_cusp)) {
        Triangulation *copy;
        copy_triangulation(manifold, &copy);
        return copy;
    }

    Boolean *all_true = nullptr;
    if (fill_all_cusps) {
        all_true = my_new<Boolean>(manifold->num_cusps);
        for (int i = 0; i < manifold->num_cusps; i++)
            all_true[i] = TRUE;
        // Only its fatal case matters here: every cusp must be fillable.
        check_fill_cusp_array(manifold, all_true);
    } else if (!check_fill_cusp_array(manifold, fill_cusp))
        uFatalError("fill_cusps", "filling");

    Triangulation *new_triangulation = subdivide(manifold, new_name, TRUE);
    close_cusps(new_triangulation, fill_all_cusps ? all_true : fill_cusp);
    if (all_true != nullptr)
        my_free(all_true);

    if (!fill_all_cusps) {
        remove_finite_vertices(new_triangulation);
        if (manifold->solution_type[complete] != solution_none)
            carry_structure(manifold, new_triangulation);
    } else
        basic_simplification(new_triangulation);

    // The subdivision matched the given cusps with records of the new
    // triangulation, the filled ones since released.
    forget_matching_cusps(manifold);
    return new_triangulation;
}

Triangulation *fill_reasonable_cusps(Triangulation *manifold)
{
    check_cusp_indices(manifold, "fill_reasonable_cusps");

    Boolean *fill_cusp = my_new<Boolean>(manifold->num_cusps);
    for (int i = 0; i < manifold->num_cusps; i++)
        fill_cusp[i] = FALSE;
    Boolean all_fillable = TRUE;
    for (Cusp *cusp : all_cusps(manifold)) {
        fill_cusp[cusp->index] = cusp_is_fillable_x(cusp);
        if (!fill_cusp[cusp->index])
            all_fillable = FALSE;
    }
    if (all_fillable && manifold->num_cusps > 0)
        fill_cusp[0] = FALSE;

    Triangulation *new_triangulation = fill_cusps(manifold, fill_cusp, manifold->name, FALSE);
    my_free(fill_cusp);
    return new_triangulation;
}

Boolean cusp_is_fillable(Triangulation *manifold, int cusp_index)
{
    return cusp_is_fillable_x(find_cusp(manifold, cusp_index));
}

Boolean is_closed_manifold(Triangulation *manifold)
{
    return all_cusps_are_filled(manifold) && all_Dehn_coefficients_are_relatively_prime_integers(manifold) ? TRUE
                                                                                                       : FALSE;
}

namespace {

// A cusp indexed outside the array, a finite vertex among them, would be
// read (and written) beyond its end.
void check_cusp_indices(Triangulation *manifold, const char *function)
{
    for (Cusp *cusp : all_cusps(manifold))
        if (cusp->index < 0 || cusp->index >= manifold->num_cusps)
            uFatalError(function, "filling");
}

// TRUE when at least one cusp is left open; every cusp to be filled must be
// fillable.
Boolean check_fill_cusp_array(Triangulation *manifold, const Boolean fill_cusp[])
{
    Boolean at_least_one_cusp_is_left = FALSE;
    for (Cusp *cusp : all_cusps(manifold)) {
        if (!fill_cusp[cusp->index])
            at_least_one_cusp_is_left = TRUE;
        else if (!cusp_is_fillable_x(cusp))
            uFatalError("check_fill_cusp_array", "filling");
    }
    return at_least_one_cusp_is_left;
}

Boolean cusp_is_fillable_x(Cusp *cusp)
{
    return !cusp->is_complete && Dehn_coefficients_are_relatively_prime_integers(cusp) ? TRUE : FALSE;
}

// Only an entry of exactly TRUE asks for a filling, as in close_cusps, which
// fills no other: any other value leaves the cusp as it is.
Boolean no_cusps_to_be_filled(int num_cusps, const Boolean fill_cusp[])
{
    for (int i = 0; i < num_cusps; i++)
        if (fill_cusp[i] == TRUE)
            return FALSE;
    return TRUE;
}

// The new triangulation is solved; a known Chern-Simons value is carried
// over and only its fudge computed anew.
void carry_structure(Triangulation *manifold, Triangulation *new_triangulation)
{
    find_complete_hyperbolic_structure(new_triangulation);
    do_Dehn_filling(new_triangulation);
    if (manifold->CS_value_is_known) {
        new_triangulation->CS_value_is_known = manifold->CS_value_is_known;
        new_triangulation->CS_value[ultimate] = manifold->CS_value[ultimate];
        new_triangulation->CS_value[penultimate] = manifold->CS_value[penultimate];
        compute_CS_fudge_from_value(new_triangulation);
    }
}

void forget_matching_cusps(Triangulation *manifold)
{
    for (Cusp *cusp : all_cusps(manifold))
        cusp->matching_cusp = nullptr;
}

}  // namespace
