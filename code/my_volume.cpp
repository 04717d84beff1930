// Volume of a triangulated orbifold from the dihedral angles the orbifold
// solver leaves in its tetrahedra: each tetrahedron by the Murakami-Yano
// formula (finite, ideal or hyperideal vertices), summed with the sign of its
// orientation parameter. Nothing is written to the triangulation.

#include <cmath>
#include <cstdio>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_dilog.h>

#include "kernel.h"
#include "my_volume.h"
#include "o31_matrices.h"

namespace {

// The edge opposite edge k, for k = 0, 1, 2.
constexpr int opposite_edge[3] = {5, 4, 3};

Complex unit_complex(double angle)
{
    Complex e = {std::cos(angle), std::sin(angle)};
    return e;
}

// Principal branch of the dilogarithm, through GSL's polar form. GSL's error
// handler is switched off around the call so that a GSL error comes back as
// a status instead of ending the process; an error, or a part that is not a
// number, counts as 0 and is reported through ok.
Complex Li_2(Complex z, Boolean *ok)
{
    double r = complex_modulus(z);
    double theta = std::atan2(z.imag, z.real);
    gsl_sf_result re, im;

    gsl_error_handler_t *previous_handler = gsl_set_error_handler_off();
    int status = gsl_sf_complex_dilog_e(r, theta, &re, &im);
    gsl_set_error_handler(previous_handler);

    Complex result;
    if (status != GSL_SUCCESS) {
        *ok = FALSE;
        result.real = 0.0;
        result.imag = 0.0;
        return result;
    }
    if (std::isnan(re.val)) {
        result.real = 0.0;
        *ok = FALSE;
    } else
        result.real = re.val;
    if (std::isnan(im.val)) {
        result.imag = 0.0;
        *ok = FALSE;
    } else
        result.imag = im.val;
    return result;
}

// The Murakami-Yano function U(z) of a tetrahedron with these angles.
Complex U(Complex z, double angles[6], Boolean *ok)
{
    Complex result = Li_2(z, ok);

    // One term per pair of opposite edges: the other two pairs' product.
    for (int i = 0; i < 3; i++) {
        Complex w = One;
        for (int j = 0; j < 3; j++) {
            if (j == i)
                continue;
            w = complex_mult(w, unit_complex(angles[j]));
            w = complex_mult(w, unit_complex(angles[opposite_edge[j]]));
        }
        w = complex_mult(w, z);
        result = complex_plus(result, Li_2(w, ok));
    }

    // One term per vertex: minus the product of its three edges.
    for (int i = 0; i < 4; i++) {
        Complex w = MinusOne;
        for (int j = 0; j < 4; j++) {
            if (j == i)
                continue;
            w = complex_mult(w, unit_complex(angles[edge_between_vertices[i][j]]));
        }
        w = complex_mult(w, z);
        result = complex_minus(result, Li_2(w, ok));
    }

    return complex_real_mult(0.5, result);
}

}  // namespace

double my_volume(Triangulation *manifold, Boolean *ok)
{
    double volume = 0.0;
    *ok = TRUE;

    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        double angles[6];
        for (int e = 0; e < 6; e++)
            angles[e] = tet->dihedral_angle[ultimate][e];

        Boolean tet_ok;
        double tet_volume = tetrahedron_volume(angles, &tet_ok);
        if (!tet_ok) {
            *ok = FALSE;
            std::fprintf(stderr, "gsl_dilog function had an error on tetrahedron %d\n", tet->index);
        }

        if (tet->orientation_parameter[ultimate] > 0)
            volume += tet_volume;
        else
            volume -= tet_volume;
    }

    return volume;
}

double tetrahedron_volume(double angles[6], Boolean *ok)
{
    *ok = TRUE;

    // Gram matrix of the face normals.
    GL4RMatrix G;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            G[i][j] = (i == j) ? 1.0 : -std::cos(angles[edge_between_faces[i][j]]);

    double real_top = 0.0;
    for (int k = 0; k < 3; k++)
        real_top -= 2 * std::sin(angles[k]) * std::sin(angles[opposite_edge[k]]);

    double det = gl4R_determinant(G);
    double sqrt_det = std::sqrt(det < 0 ? -det : det);

    Complex z1 = {real_top, 2 * sqrt_det};
    Complex z2 = {real_top, -2 * sqrt_det};

    Complex bottom = Zero;
    for (int k = 0; k < 3; k++)
        bottom = complex_plus(bottom, complex_mult(unit_complex(angles[k]), unit_complex(angles[opposite_edge[k]])));
    for (int f = 0; f < 4; f++) {
        Complex face_product = One;
        for (int g = 0; g < 4; g++)
            if (g != f)
                face_product = complex_mult(face_product, unit_complex(angles[edge_between_faces[f][g]]));
        bottom = complex_plus(bottom, face_product);
    }
    Complex all_product = One;
    for (int k = 0; k < 6; k++)
        all_product = complex_mult(all_product, unit_complex(angles[k]));
    bottom = complex_plus(bottom, all_product);

    z1 = complex_div(z1, bottom);
    z2 = complex_div(z2, bottom);

    Complex w1 = U(z1, angles, ok);
    Complex w2 = U(z2, angles, ok);
    double volume = complex_minus(w1, w2).imag / 2.0;

    // A volume that is not finite would poison the sum: it counts as 0 and
    // is reported like a failed dilogarithm.
    if (!std::isfinite(volume)) {
        *ok = FALSE;
        return 0.0;
    }
    return volume;
}
