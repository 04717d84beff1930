// Chern-Simons bookkeeping: the invariant's value and its fudge term, the
// difference between the value and what compute_CS gets from the current
// triangulation. Whenever both are known, value = computed + fudge holds
// slot by slot (ultimate and penultimate); a quantity that cannot be derived
// is marked unknown and zeroed.

#include <cmath>

#include "kernel.h"
#include "chern_simons.h"
#include "core_geodesics.h"
#include "hyperbolic_structure.h"
#include "Dehn_coefficients.h"

// The computation of the invariant from the shape-parameter solution: the
// complex volume of the filled structure, corrected by the lengths of the
// core geodesics, with the dilogarithms of the tetrahedra continued along
// their histories of inversions. Its steps below the dilogarithm are named
// in their own namespace so that the tests can reach them.
namespace {

constexpr double pi = 3.141592653589793;
const Complex minus_i = {0.0, -1.0};
const Complex pi_squared_over_6 = {1.6449340668482264, 0.0};
const Complex four_pi_i = {0.0, 12.566370614359172};
const Complex minus_pi_i = {0.0, -3.141592653589793};
const Complex log_minus_two_pi_i = {1.8378770664093456, -1.5707963267948966};  // log(2 pi) - (pi/2) i
constexpr double pi_squared = 9.869604401089358;
constexpr double pi_over_2 = 1.5707963267948966;
constexpr double two_pi_squared = 19.739208802178716;
constexpr double largest_dilogarithm_argument = 1.5;
constexpr int num_terms = 30;
constexpr int n = 2;  // the terms of the zeta series taken out of a[k]

// a[k] = (zeta(2k) - 1 - 2^(-2k)) / (2k (2k + 1)), k = 1, ..., 30.
const double a[num_terms + 1] = {
    0.0,
    0.0658223444747044,
    0.0009911616855569096,
    4.090623772497952e-05,
    2.376474971449158e-06,
    1.6375116198259398e-07,
    1.2473899410566017e-08,
    1.0141848033563298e-09,
    8.628803732305784e-11,
    7.590641446900165e-12,
    6.850415870145551e-13,
    6.309017029741107e-14,
    5.9071264480910206e-15,
    5.607329307478414e-16,
    5.3850155841123543e-17,
    5.223445365233599e-18,
    5.110925955684601e-19,
    5.039122655602174e-20,
    5.0020083576796464e-21,
    4.9951885171294e-22,
    5.015454920142578e-23,
    5.060483495040931e-24,
    5.128625460722635e-25,
    5.218760548215163e-26,
    5.3301924931729796e-27,
    5.462573952826289e-28,
    5.615852333643167e-29,
    5.790230779816762e-30,
    5.986140374510335e-31,
    6.204220804220413e-32,
    6.445307548700346e-33,
};

}  // namespace

namespace chern_simons_steps {
// log(w - k) on the sheet that the history of inversions fixes: each
// inversion moves w to a neighbouring strip, and crossing the strip of k
// turns the argument by pi.
Complex log_w_minus_k_with_history(Complex w, int k, double regular_arg, ShapeInversion *z_history)
{
    int which_strip = 0;
    double estimated_argument = regular_arg;

    for (ShapeInversion *node = z_history; node != nullptr; node = node->next) {
        Boolean even = which_strip % 2 == 0 ? TRUE : FALSE;
        switch (node->wide_angle) {
        case 0:
            which_strip += even ? 1 : -1;
            break;
        case 1:
            if (even) {
                which_strip -= 1;
                if (which_strip == 2 * k - 1)
                    estimated_argument -= pi;
            } else {
                which_strip += 1;
                if (which_strip == 2 * k)
                    estimated_argument += pi;
            }
            break;
        case 2:
            if (even) {
                which_strip -= 1;
                if (which_strip == 2 * k - 1)
                    estimated_argument += pi;
            } else {
                which_strip += 1;
                if (which_strip == 2 * k)
                    estimated_argument -= pi;
            }
            break;
        default:
            uFatalError("log_w_minus_k_with_history", "chern_simons");
        }
    }

    Complex w_minus_k = {w.real - k, w.imag};
    return complex_log(w_minus_k, estimated_argument);
}

// The dilogarithm of exp(2 pi i w), continued along the history of the
// tetrahedron's inversions; with an empty history the principal branch.
// The series converges only for |w| up to 1.5: beyond, the flag is set.
Complex Li2(Complex w, ShapeInversion *z_history, Boolean *Li2_error_flag)
{
    if (complex_modulus(w) > largest_dilogarithm_argument) {
        *Li2_error_flag = TRUE;
        return Zero;
    }

    Complex w_squared = complex_mult(w, w);
    Complex two_pi_i_w = complex_mult(TwoPiI, w);

    Complex s0 = complex_plus(pi_squared_over_6, two_pi_i_w);
    s0 = complex_minus(s0, complex_mult(two_pi_i_w, complex_plus(log_minus_two_pi_i,
                                                                 log_w_minus_k_with_history(w, 0, 0.0, z_history))));
    s0 = complex_plus(s0, complex_real_mult(pi_squared, w_squared));

    // s = sum over k of a[k] w^(2k + 1), by Horner's rule.
    Complex s = Zero;
    for (int k = num_terms; k >= 1; k--) {
        s.real += a[k];
        s = complex_mult(s, w_squared);
    }
    s = complex_mult(s, w);

    Complex t = Zero;
    for (int k = 1; k <= n; k++) {
        t = complex_plus(t, complex_real_mult(log(static_cast<double>(k)), w));
        Complex k_plus_w = {k + w.real, w.imag};
        t = complex_minus(t, complex_real_mult(0.5, complex_mult(k_plus_w, log_w_minus_k_with_history(w, -k, 0.0, z_history))));
        Complex k_minus_w = {k - w.real, -w.imag};
        t = complex_plus(t, complex_real_mult(0.5, complex_mult(k_minus_w, complex_plus(log_w_minus_k_with_history(w, k, pi, z_history), minus_pi_i))));
    }
    t = complex_plus(t, complex_real_mult(n, w));

    return complex_plus(s0, complex_mult(four_pi_i, complex_plus(s, t)));
}

int get_history_length(ShapeInversion *z_history)
{
    int length = 0;
    for (ShapeInversion *node = z_history; node != nullptr; node = node->next)
        length++;
    return length;
}

int get_wide_angle(ShapeInversion *z_history, int requested_index)
{
    ShapeInversion *node = z_history;
    for (int k = 0; k < requested_index; k++)
        node = node->next;
    return node->wide_angle;
}
}  // namespace chern_simons_steps

namespace {
using namespace chern_simons_steps;

Boolean has_a_value(SolutionType type)
{
    return type == solution_geometric || type == solution_nongeometric || type == solution_flat ? TRUE : FALSE;
}

Complex alg1_compute_Fu(Triangulation *manifold, int which_approximation, Boolean *Li2_error_flag)
{
    Complex Fu = Zero;
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        Complex L0f = tet->shape[filled]->cwl[which_approximation][0].log;
        Complex L1f = tet->shape[filled]->cwl[which_approximation][1].log;
        Complex L0c = tet->shape[complete]->cwl[which_approximation][0].log;
        Complex L1c = tet->shape[complete]->cwl[which_approximation][1].log;
        Fu = complex_minus(Fu, complex_mult(L0f, L1f));
        Fu = complex_plus(Fu, complex_mult(L0f, complex_conjugate(L1c)));
        Fu = complex_minus(Fu, complex_mult(L1f, complex_conjugate(L0c)));
        Fu = complex_minus(Fu, complex_mult(L0c, complex_conjugate(L1c)));
    }
    Fu = complex_real_mult(0.5, Fu);

    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        Complex w = complex_div(tet->shape[filled]->cwl[which_approximation][0].log, TwoPiI);
        Fu = complex_plus(Fu, Li2(w, tet->shape_history[filled], Li2_error_flag));
    }

    return complex_mult(minus_i, Fu);
}

FuncResult algorithm_one(Triangulation *manifold, double value[2])
{
    // The orbifold solver sets solution types without shapes.
    if (!has_a_value(manifold->solution_type[complete]) || !has_a_value(manifold->solution_type[filled]) ||
        !every_tetrahedron_has_shapes(manifold))
        return result_failed;

    Boolean Li2_error_flag = FALSE;
    Complex Fu[2];
    Fu[ultimate] = alg1_compute_Fu(manifold, ultimate, &Li2_error_flag);
    Fu[penultimate] = alg1_compute_Fu(manifold, penultimate, &Li2_error_flag);
    if (Li2_error_flag) {
        uAcknowledge("An argument in the dilogarithm function is too large to guarantee an accurate value for the "
                     "Chern-Simons invariant.");
        return result_failed;
    }

    Complex core_length_sum[2] = {Zero, Zero};
    for (Cusp *cusp : all_cusps(manifold)) {
        int singularity_index;
        Complex length[2];
        compute_core_geodesic(cusp, &singularity_index, length);
        if (singularity_index == 0)
            continue;
        if (singularity_index != 1)
            uFatalError("algorithm_one", "chern_simons");
        for (int u = ultimate; u <= penultimate; u++)
            core_length_sum[u] = complex_plus(core_length_sum[u], length[u]);
    }

    for (int u = ultimate; u <= penultimate; u++) {
        Complex complex_volume = complex_minus(Fu[u], complex_real_mult(pi_over_2, core_length_sum[u]));
        value[u] = complex_volume.imag / two_pi_squared;
    }
    return result_ok;
}

// The invariant for both iterates, of an oriented manifold whose fillings
// all close up (relatively prime integers).
FuncResult compute_CS(Triangulation *manifold, double value[2])
{
    if (manifold->orientability != oriented)
        return result_failed;
    for (Cusp *cusp : all_cusps(manifold))
        if (!Dehn_coefficients_are_relatively_prime_integers(cusp))
            return result_failed;
    return algorithm_one(manifold, value);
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
        *requires_initialization = !manifold->CS_fudge_is_known ? TRUE : FALSE;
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
