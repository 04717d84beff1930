// Volume from shapes: each ideal tetrahedron of the filled structure adds the
// Lobachevsky function of its three dihedral angles (the arguments of its
// edge parameters). Also the Lobachevsky function by its power series, and
// the volume of an orthoscheme from its vertices. Nothing is written to the
// triangulation.

#include <cmath>
#include <limits>

#include "kernel.h"
#include "volume.h"
#include "o31_matrices.h"

namespace {
constexpr double pi = 3.141592653589793;
constexpr double pi_over_2 = 1.5707963267948966;
constexpr double double_epsilon = 2.220446049250313e-16;

// Beyond this size theta is reduced modulo pi in one step: subtracting pi
// one turn at a time would take too long, and from about 1e16 on it no
// longer changes theta at all.
constexpr double reduce_one_turn_at_a_time_below = 1.0e4;

// lobcoef[k - 1] = zeta(2k) / (k (2k + 1)), k = 1, ..., 30.
const double lobcoef[30] = {
    0.5483113556160755,    0.10823232337111383,   0.0484449077135452,    0.02789103767216512,
    0.01819990136596033,   0.012823667776324462,  0.009524392839381512,  0.007353053546025064,
    0.005847975539726696,  0.004761909304581114,  0.00395257011245258,   0.0033333335320272967,
    0.002849002891457421,  0.002463054196367818,  0.0021505376364114566, 0.001893939394380362,
    0.0016806722690053911, 0.0015015015015233512, 0.0013495276653220486, 0.0012195121951230604,
    0.0011074197120711266, 0.0010101010101010676, 0.0009250693802035284, 0.0008503401360544248,
    0.0007843137254901968, 0.0007256894049346882, 0.0006734006734006734, 0.0006265664160401002,
    0.0005844535359438924, 0.000546448087431694,
};
constexpr int num_lobcoef = 30;

// The columns of an inverted vertex matrix, scaled to unit Minkowski length.
void unit_column(GL4RMatrix m, int column, O31Vector v)
{
    for (int i = 0; i < 4; i++)
        v[i] = m[i][column];
    o31_constant_times_vector(1.0 / safe_sqrt(o31_inner_product(v, v)), v, v);
}
}  // namespace

double volume(Triangulation *manifold, int *precision)
{
    double vol[2] = {0.0, 0.0};

    for (Tetrahedron *tet : all_tetrahedra(manifold))
        if (tet->shape[filled] != nullptr)
            for (int u = ultimate; u <= penultimate; u++)
                for (int k = 0; k < 3; k++)
                    vol[u] += Lobachevsky(tet->shape[filled]->cwl[u][k].log.imag);

    if (precision != nullptr)
        *precision = decimal_places_of_accuracy(vol[ultimate], vol[penultimate]);

    return vol[ultimate];
}

double Lobachevsky(double theta)
{
    // An angle that is not finite has no value, and reducing it would never end.
    if (!std::isfinite(theta))
        return std::numeric_limits<double>::quiet_NaN();
    if (std::fabs(theta) >= reduce_one_turn_at_a_time_below)
        theta = std::remainder(theta, pi);

    while (theta > pi_over_2)
        theta -= pi;
    while (theta < -pi_over_2)
        theta += pi;

    if (theta < 0.0)
        return -Lobachevsky(-theta);
    if (theta == 0.0)
        return 0.0;

    // After the reduction (theta/pi)^2 <= 1/4, so the terms fall below the
    // epsilon well within the 30 coefficients.
    double theta_over_pi_squared = (theta / pi) * (theta / pi);
    double product = 1.0;
    double sum = 0.0;
    for (int k = 1; k <= num_lobcoef; k++) {
        product *= theta_over_pi_squared;
        double term = lobcoef[k - 1] * product;
        sum += term;
        if (!(term > double_epsilon))
            break;
    }

    return theta * (1.0 - log(2.0 * theta) + sum);
}

double birectangular_tetrahedron_volume(O31Vector a, O31Vector b, O31Vector c, O31Vector d)
{
    // Rows a, b, c, d with the first coordinate negated: the columns of the
    // inverse are then the normals of the faces, each dual to one vertex.
    GL4RMatrix m, m_inverse;
    double *vertices[4] = {a, b, c, d};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            m[i][j] = j == 0 ? -vertices[i][j] : vertices[i][j];

    if (gl4R_invert(m, m_inverse) != result_ok)
        return 0.0;

    O31Vector aa, bb, cc, dd;
    unit_column(m_inverse, 0, aa);
    unit_column(m_inverse, 1, bb);
    unit_column(m_inverse, 2, cc);
    unit_column(m_inverse, 3, dd);

    double alpha = pi - safe_acos(o31_inner_product(aa, bb));
    double beta = pi - safe_acos(o31_inner_product(bb, cc));
    double gamma = pi - safe_acos(o31_inner_product(cc, dd));

    double big_delta = sin(alpha) * sin(alpha) * sin(gamma) * sin(gamma) - cos(beta) * cos(beta);
    if (big_delta >= 0.0)
        uFatalError("birectangular_tetrahedron_volume", "volume");

    double delta = atan(safe_sqrt(-big_delta) / (cos(alpha) * cos(gamma)));

    return 0.25 * (Lobachevsky(alpha + delta) - Lobachevsky(alpha - delta) + Lobachevsky(gamma + delta) -
                   Lobachevsky(gamma - delta) - Lobachevsky(pi_over_2 - beta + delta) +
                   Lobachevsky(pi_over_2 - beta - delta) + 2.0 * Lobachevsky(pi_over_2 - delta));
}
