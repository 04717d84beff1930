// Gluing equations of the shape-parameter solver. The unknown of tetrahedron
// k is the change of log z_c (c its coordinate_system). An edge class asks
// that the log parameters round it sum to 2 pi i / n; a complete cusp that
// its meridian's holonomy vanish, a cusp filled (m, l) that m times the
// meridian's plus l times the longitude's holonomy be 2 pi i. Oriented
// triangulations take one complex row per equation; the others two real
// rows (real and imaginary part) on the real and imaginary parts of the
// unknowns. The rows are allocated and attached by the solver.

#include "kernel.h"
#include "gluing_equations.h"
#include "holonomy.h"

const Complex TwoPiI_on[7] = {
    {0.0, 0.0},
    {0.0, 6.283185307179586},
    {0.0, 3.141592653589793},
    {0.0, 2.0943951023931957},
    {0.0, 1.5707963267948966},
    {0.0, 1.2566370614359172},
    {0.0, 1.0471975511965979},
};

namespace {
Boolean complex_form(Triangulation *manifold)
{
    return manifold->orientability == oriented_orbifold || manifold->orientability == oriented ? TRUE : FALSE;
}

Boolean has_cusp_equation(Cusp *cusp)
{
    return cusp->topology == torus_cusp || cusp->topology == Klein_bottle_cusp ? TRUE : FALSE;
}

void zero_real_coefficients(double *re, double *im, int num_tetrahedra)
{
    for (int k = 0; k < num_tetrahedra; k++) {
        re[2 * k] = re[2 * k + 1] = 0.0;
        im[2 * k] = im[2 * k + 1] = 0.0;
    }
}

void zero_complex_coefficients(Complex *row, int num_tetrahedra)
{
    for (int k = 0; k < num_tetrahedra; k++)
        row[k] = Zero;
}

// Adds the term (a + bi) * delta to the real pair of rows: its real part to
// re, its imaginary part to im. The conjugate term, as a left-handed sheet
// contributes it, enters im with the opposite sign.
void add_real_term(double *re, double *im, int i, Complex d, Boolean conjugated)
{
    re[2 * i] += d.real;
    re[2 * i + 1] -= d.imag;
    if (conjugated) {
        im[2 * i] -= d.imag;
        im[2 * i + 1] -= d.real;
    } else {
        im[2 * i] += d.imag;
        im[2 * i + 1] += d.real;
    }
}

// The target minus the current value, stored as the right-hand side.
void store_rhs(Complex rhs, Complex *complex_row, double *re, double *im, Boolean in_complex_form, int num_tetrahedra)
{
    if (in_complex_form)
        complex_row[num_tetrahedra] = rhs;
    else {
        re[2 * num_tetrahedra] = rhs.real;
        im[2 * num_tetrahedra] = rhs.imag;
    }
}

void initialize_gluing_equations(Triangulation *manifold)
{
    int n = manifold->num_tetrahedra;
    Boolean in_complex_form = complex_form(manifold);

    for (EdgeClass *edge : all_edge_classes(manifold))
        if (in_complex_form)
            zero_complex_coefficients(edge->complex_edge_equation, n);
        else
            zero_real_coefficients(edge->real_edge_equation_re, edge->real_edge_equation_im, n);

    for (Cusp *cusp : all_cusps(manifold))
        if (has_cusp_equation(cusp)) {
            if (in_complex_form)
                zero_complex_coefficients(cusp->complex_cusp_equation, n);
            else
                zero_real_coefficients(cusp->real_cusp_equation_re, cusp->real_cusp_equation_im, n);
        }
}

// d[k], the derivative of log z_k with respect to log z_c.
void local_derivatives(Tetrahedron *tet, Complex d[3])
{
    ComplexWithLog *cwl = tet->shape[filled]->cwl[ultimate];
    int c = tet->coordinate_system;
    int c1 = (c + 1) % 3;
    int c2 = (c + 2) % 3;
    d[c] = One;
    d[c1] = complex_div(MinusOne, cwl[c2].rect);
    d[c2] = complex_minus(Zero, cwl[c1].rect);
}

void add_edge_derivatives(Triangulation *manifold, Tetrahedron *tet, const Complex d[3])
{
    int i = tet->index;
    for (int e = 0; e < 6; e++) {
        Complex de = d[edge3[e]];
        EdgeClass *edge = tet->edge_class[e];
        if (complex_form(manifold))
            edge->complex_edge_equation[i] = complex_plus(edge->complex_edge_equation[i], de);
        else if (tet->edge_orientation[e] == right_handed)
            add_real_term(edge->real_edge_equation_re, edge->real_edge_equation_im, i, de, FALSE);
        else if (tet->edge_orientation[e] == left_handed) {
            // The real part of a left-handed edge's logarithm enters the sum
            // with a minus sign: only the real-part row changes sign.
            double *re = edge->real_edge_equation_re;
            double *im = edge->real_edge_equation_im;
            re[2 * i] -= de.real;
            re[2 * i + 1] += de.imag;
            im[2 * i] += de.imag;
            im[2 * i + 1] += de.real;
        }
    }
}

void add_cusp_derivatives(Triangulation *manifold, Tetrahedron *tet, const Complex d[3])
{
    int i = tet->index;
    for (int v = 0; v < 4; v++) {
        Cusp *cusp = tet->cusp[v];
        // A complete cusp's equation is always its meridian's.
        double m = cusp->is_complete ? 1.0 : cusp->m;
        double l = cusp->is_complete ? 0.0 : cusp->l;
        Boolean in_complex_form = complex_form(manifold) && has_cusp_equation(cusp) ? TRUE : FALSE;

        for (int s = 0; s < 4; s++) {
            if (s == v)
                continue;
            int t = remaining_face[v][s];
            int k = edge3_between_faces[s][t];

            Complex dz[2];
            for (int h = right_handed; h <= left_handed; h++) {
                int f_M = corner_flow(tet->curve[M][h][v][s], tet->curve[M][h][v][t]);
                int f_L = corner_flow(tet->curve[L][h][v][s], tet->curve[L][h][v][t]);
                dz[h] = complex_real_mult(m * f_M + l * f_L, d[k]);
            }

            if (in_complex_form)
                cusp->complex_cusp_equation[i] = complex_plus(cusp->complex_cusp_equation[i], dz[right_handed]);
            else {
                add_real_term(cusp->real_cusp_equation_re, cusp->real_cusp_equation_im, i, dz[right_handed], FALSE);
                add_real_term(cusp->real_cusp_equation_re, cusp->real_cusp_equation_im, i, dz[left_handed], TRUE);
            }
        }
    }
}

void compute_derivative(Triangulation *manifold)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        Complex d[3];
        local_derivatives(tet, d);
        add_edge_derivatives(manifold, tet, d);
        add_cusp_derivatives(manifold, tet, d);
    }
}

void compute_rhs(Triangulation *manifold)
{
    int n = manifold->num_tetrahedra;
    Boolean in_complex_form = complex_form(manifold);

    for (EdgeClass *edge : all_edge_classes(manifold)) {
        Complex rhs = complex_minus(TwoPiI_on[static_cast<int>(edge->singular_order)], edge->edge_angle_sum);
        store_rhs(rhs, edge->complex_edge_equation, edge->real_edge_equation_re, edge->real_edge_equation_im,
                  in_complex_form, n);
    }

    for (Cusp *cusp : all_cusps(manifold)) {
        if (!has_cusp_equation(cusp))
            continue;
        Complex desired, current;
        if (cusp->is_complete) {
            desired = Zero;
            current = cusp->holonomy[ultimate][M];
        } else {
            desired = TwoPiI;
            current = complex_plus(complex_real_mult(cusp->m, cusp->holonomy[ultimate][M]),
                                   complex_real_mult(cusp->l, cusp->holonomy[ultimate][L]));
        }
        store_rhs(complex_minus(desired, current), cusp->complex_cusp_equation, cusp->real_cusp_equation_re,
                  cusp->real_cusp_equation_im, in_complex_form, n);
    }
}
}  // namespace

void compute_gluing_equations(Triangulation *manifold)
{
    compute_holonomies(manifold);
    compute_edge_angle_sums(manifold);
    initialize_gluing_equations(manifold);
    compute_derivative(manifold);
    compute_rhs(manifold);
}
