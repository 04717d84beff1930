// Shape and Gram bookkeeping of the moves: when a 2-3 or 3-2 move replaces
// tetrahedra that carry geometric data, the new tetrahedra get consistent data.
// Classic shape parameters add their logarithms along an edge, so a new edge's
// parameter is the sum of the two old ones it replaces and the other two follow
// from it; the orbifold solver's Gram data of a new tetrahedron is rebuilt from
// the inner products of its cusps and edge classes.
//
// What holds after every operation: a TetShape's three parameters of one
// status and iterate satisfy z1 = 1/(1 - z0), z2 = 1/(1 - z1) once
// compute_remaining_angles has run, and every angle this module writes lies
// in [-pi/2, 3pi/2].

#include <cmath>
#include <cstdio>

#include "kernel.h"
#include "tet_shapes.h"
#include "o31_matrices.h"

namespace {
constexpr double pi_over_2 = 1.5707963267948966;
constexpr double three_pi_over_2 = 4.71238898038469;
constexpr double two_pi = 6.283185307179586;

// Beyond this size the subtraction loop of normalize_angle would take
// millions of steps (or never end once 2pi is below the value's spacing),
// so such angles are first reduced by one remainder operation.
constexpr double large_angle = 1.0e7;

constexpr double log_sum_epsilon = 1e-4;
constexpr double Gram_determinant_limit = 0.001;
constexpr double cosine_limit = 1.001;

Complex log_with_orientation(Complex log, Orientation eo)
{
    if (eo == left_handed)
        log.real = -log.real;
    return log;
}
}  // namespace

void add_edge_angles(Tetrahedron *tet0, EdgeIndex e0, Tetrahedron *tet1, EdgeIndex e1, Tetrahedron *tet2,
                     EdgeIndex e2)
{
    for (int i = complete; i <= filled; i++)
        add_tet_shapes(tet0->shape[i], edge3[e0], tet0->edge_orientation[e0], tet1->shape[i], edge3[e1],
                       tet1->edge_orientation[e1], tet2->shape[i], edge3[e2], tet2->edge_orientation[e2]);
}

void add_tet_shapes(TetShape *ts0, EdgeIndex e30, Orientation eo0, TetShape *ts1, EdgeIndex e31,
                    Orientation eo1, TetShape *ts2, EdgeIndex e32, Orientation eo2)
{
    for (int i = ultimate; i <= penultimate; i++)
        add_complex_with_log(&ts0->cwl[i][e30], eo0, &ts1->cwl[i][e31], eo1, &ts2->cwl[i][e32], eo2);
}

void add_complex_with_log(ComplexWithLog *cwl0, Orientation eo0, ComplexWithLog *cwl1, Orientation eo1,
                          ComplexWithLog *cwl2, Orientation eo2)
{
    Complex s0 = log_with_orientation(cwl0->log, eo0);
    Complex s1 = log_with_orientation(cwl1->log, eo1);
    Complex sum = log_with_orientation(complex_plus(s0, s1), eo2);
    normalize_angle(&sum.imag);
    cwl2->log = sum;
    cwl2->rect = complex_exp(sum);
}

Boolean logs_sum_to_zero(Complex summand0, Orientation eo0, Complex summand1, Orientation eo1)
{
    if (eo0 != eo1)
        summand1.real = -summand1.real;
    Complex sum = complex_plus(summand0, summand1);
    normalize_angle(&sum.imag);
    return complex_modulus(sum) < log_sum_epsilon ? TRUE : FALSE;
}

Boolean angles_sum_to_zero(Tetrahedron *tet0, EdgeIndex e0, Tetrahedron *tet1, EdgeIndex e1)
{
    for (int i = complete; i <= filled; i++)
        if (logs_sum_to_zero(tet0->shape[i]->cwl[ultimate][edge3[e0]].log, tet0->edge_orientation[e0],
                             tet1->shape[i]->cwl[ultimate][edge3[e1]].log, tet1->edge_orientation[e1]))
            return TRUE;
    return FALSE;
}

void compute_remaining_angles(Tetrahedron *tet, EdgeIndex e)
{
    for (int i = complete; i <= filled; i++)
        for (int j = ultimate; j <= penultimate; j++)
            compute_cwl(tet->shape[i]->cwl[j], edge3[e]);
}

void compute_cwl(ComplexWithLog cwl[3], EdgeIndex e)
{
    for (int k = 1; k <= 2; k++) {
        ComplexWithLog *z = &cwl[(e + k) % 3];
        z->rect = complex_div(One, complex_minus(One, cwl[(e + k - 1) % 3].rect));
        z->log = complex_log(z->rect, pi_over_2);
    }
}

void normalize_angle(double *a)
{
    if (!std::isfinite(*a))
        return;
    if (std::fabs(*a) > large_angle)
        *a = std::fmod(*a, two_pi);
    while (*a > three_pi_over_2)
        *a -= two_pi;
    while (*a < -pi_over_2)
        *a += two_pi;
}

double minor1(double matrix[4][4], int row, int col)
{
    double m[3][3];
    for (int i = 0, mi = 0; i < 4; i++) {
        if (i == row)
            continue;
        for (int j = 0, mj = 0; j < 4; j++) {
            if (j == col)
                continue;
            m[mi][mj++] = matrix[i][j];
        }
        mi++;
    }

    double det = 0;
    for (int i = 0; i < 3; i++) {
        det = det + (m[0][i] * m[1][(i + 1) % 3]) * m[2][(i + 2) % 3];
        det = det - (m[2][i] * m[1][(i + 1) % 3]) * m[0][(i + 2) % 3];
    }
    return (row + col) % 2 == 0 ? det : -det;
}

void update_tet_angles(Tetrahedron *tet)
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            tet->Gram_matrix[i][j] = i == j ? tet->cusp[i]->inner_product[ultimate]
                                            : tet->edge_class[edge_between_vertices[i][j]]->inner_product[ultimate];

    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            tet->inverse_Gram_matrix[i][j] = minor1(tet->Gram_matrix, i, j);

    if (gl4R_determinant(tet->Gram_matrix) > Gram_determinant_limit)
        // "triangularion" is the system's own spelling, deliberate and pinned by a test.
        uFatalError("update_tet_angles", "simplify_triangularion");

    tet->orientation_parameter[ultimate] = safe_sqrt(-gl4R_determinant(tet->Gram_matrix));

    for (int e = 0; e < 6; e++) {
        if (tet->edge_class[e]->singular_order == 0.0) {
            tet->dihedral_angle[ultimate][e] = 0;
            continue;
        }
        int f1 = one_face_at_edge[e];
        int f2 = other_face_at_edge[e];
        double w = tet->inverse_Gram_matrix[f1][f2];
        double w1 = tet->inverse_Gram_matrix[f1][f1];
        double w2 = tet->inverse_Gram_matrix[f2][f2];
        if ((w * w) / (w1 * w2) > cosine_limit || w1 * w2 < 0.0) {
            std::printf("w = %10.6f w1 = %10.6f w2 = %10.6f\n", w, w1, w2);
            // "simpilify" is the system's own spelling, deliberate and pinned by a test.
            uFatalError("update_tet_angles", "simpilify_triangulation");
        }
        tet->dihedral_angle[ultimate][e] = safe_acos(w / safe_sqrt(w1 * w2));
    }
}
