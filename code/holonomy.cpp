// Holonomies and edge sums of the shape-parameter solver: the current values
// of its gluing equations. A curve's logarithmic holonomy sums, over every
// corner of a vertex triangle that its strands pass round, the number of
// strands times the log edge parameter at that corner, conjugated on the
// left-handed sheet. An edge sum adds the log parameters of the tetrahedron
// edges in the class, with the real part negated on a left-handed edge.

#include "kernel.h"
#include "holonomy.h"

namespace {
void copy_holonomies_ultimate_to_penultimate(Triangulation *manifold)
{
    for (Cusp *cusp : all_cusps(manifold))
        for (int c = M; c <= L; c++)
            cusp->holonomy[penultimate][c] = cusp->holonomy[ultimate][c];
}
}  // namespace

int corner_flow(int a, int b)
{
    if ((a >= 0) == (b >= 0))
        return 0;
    // sign(a) * min(|a|, |b|), in long long so that no negation overflows.
    long long size_a = a < 0 ? -static_cast<long long>(a) : a;
    long long size_b = b < 0 ? -static_cast<long long>(b) : b;
    long long size = size_a < size_b ? size_a : size_b;
    return static_cast<int>(a < 0 ? -size : size);
}

void compute_holonomies(Triangulation *manifold)
{
    copy_holonomies_ultimate_to_penultimate(manifold);
    compute_the_holonomies(manifold, ultimate);
}

void compute_the_holonomies(Triangulation *manifold, Ultimateness which_iteration)
{
    for (Cusp *cusp : all_cusps(manifold)) {
        cusp->holonomy[which_iteration][M] = Zero;
        cusp->holonomy[which_iteration][L] = Zero;
    }

    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int v = 0; v < 4; v++)
            for (int initial_side = 0; initial_side < 4; initial_side++) {
                if (initial_side == v)
                    continue;
                int terminal_side = remaining_face[v][initial_side];
                int k = edge3_between_faces[initial_side][terminal_side];

                Complex log_z[2];
                log_z[right_handed] = tet->shape[filled]->cwl[which_iteration][k].log;
                log_z[left_handed] = complex_conjugate(log_z[right_handed]);

                for (int c = M; c <= L; c++) {
                    int (*curve)[4][4] = tet->curve[c];
                    Complex temp = complex_plus(
                        complex_real_mult(corner_flow(curve[right_handed][v][initial_side],
                                                      curve[right_handed][v][terminal_side]),
                                          log_z[right_handed]),
                        complex_real_mult(corner_flow(curve[left_handed][v][initial_side],
                                                      curve[left_handed][v][terminal_side]),
                                          log_z[left_handed]));
                    Complex *holonomy = &tet->cusp[v]->holonomy[which_iteration][c];
                    *holonomy = complex_plus(*holonomy, temp);
                }
            }
}

void compute_edge_angle_sums(Triangulation *manifold)
{
    for (EdgeClass *edge : all_edge_classes(manifold))
        edge->edge_angle_sum = Zero;

    for (Tetrahedron *tet : all_tetrahedra(manifold))
        for (int e = 0; e < 6; e++) {
            Complex log_z = tet->shape[filled]->cwl[ultimate][edge3[e]].log;
            Complex *sum = &tet->edge_class[e]->edge_angle_sum;
            sum->imag += log_z.imag;
            if (tet->edge_orientation[e] == right_handed)
                sum->real += log_z.real;
            else if (tet->edge_orientation[e] == left_handed)
                sum->real -= log_z.real;
        }
}
