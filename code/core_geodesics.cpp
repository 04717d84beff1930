// Core geodesics of Dehn fillings. A cusp filled along m M + l L, with
// n = gcd(m, l), closes up round a geodesic whose complex length is the
// holonomy of the dual curve -c M + d L (d m + c l = n); the singular locus
// has order n along it. The length is taken with non-negative real part and
// its imaginary part (the rotation) in [-pi/n + 1e-5, pi/n + 1e-5].

#include <cmath>
#include <limits>

#include "kernel.h"
#include "core_geodesics.h"
#include "Dehn_coefficients.h"
#include "find_cusp.h"

namespace {
constexpr double pi = 3.141592653589793;

// Beyond this many turns the rotation is reduced modulo 2 pi/n in one step
// instead of one turn at a time.
constexpr double reduce_one_turn_at_a_time_below = 1.0e4;

// Brings the rotation into [-pi/n + 1e-5, pi/n + 1e-5]. A rotation that is
// not finite has no such representative.
double reduced_rotation(double rotation, int n)
{
    if (!std::isfinite(rotation))
        return std::numeric_limits<double>::quiet_NaN();

    double pi_over_n = pi / n;
    if (std::fabs(rotation) >= reduce_one_turn_at_a_time_below * pi_over_n)
        rotation = std::remainder(rotation, 2.0 * pi_over_n);

    while (rotation < 1e-5 - pi_over_n)
        rotation += 2.0 * pi_over_n;
    while (rotation > pi_over_n + 1e-5)
        rotation -= 2.0 * pi_over_n;
    return rotation;
}
}  // namespace

void core_geodesic(Triangulation *manifold, int cusp_index, int *singularity_index, Complex *core_length,
                   int *precision)
{
    Cusp *cusp = find_cusp(manifold, cusp_index);

    Complex length[2];
    compute_core_geodesic(cusp, singularity_index, length);

    if (*singularity_index == 0) {
        *core_length = Zero;
        if (precision != nullptr)
            *precision = 0;
    } else {
        *core_length = length[ultimate];
        if (precision != nullptr)
            *precision = complex_decimal_places_of_accuracy(length[ultimate], length[penultimate]);
    }
}

void compute_core_geodesic(Cusp *cusp, int *singularity_index, Complex length[2])
{
    if (cusp->is_complete || !Dehn_coefficients_are_integers(cusp)) {
        *singularity_index = 0;
        length[ultimate] = Zero;
        length[penultimate] = Zero;
        return;
    }

    int positive_d, negative_c;
    int n = euclidean_algorithm(static_cast<int>(cusp->m), static_cast<int>(cusp->l), &positive_d, &negative_c);
    *singularity_index = n;

    for (int u = ultimate; u <= penultimate; u++) {
        length[u] = complex_plus(complex_real_mult(-static_cast<double>(negative_c), cusp->holonomy[u][M]),
                                 complex_real_mult(static_cast<double>(positive_d), cusp->holonomy[u][L]));

        if (length[u].real < 0.0)
            length[u] = complex_negate(length[u]);

        length[u].imag = reduced_rotation(length[u].imag, n);

        if (cusp->topology == Klein_bottle_cusp)
            length[u].real *= 0.5;
    }
}
