// Shape updates of the shape-parameter solver. A step moves log z_c of each
// tetrahedron (c its coordinate_system) by its entry of delta, recomputes
// the other two edge parameters, and keeps the previous iterate in
// cwl[penultimate]. Afterwards every argument lies within pi of the one
// before it, and the filled shape history records each turn of z0 through
// the real axis, an inversion undoing the one on top when it happens in the
// same coordinate system.

#include <cmath>

#include "kernel.h"
#include "update_shapes.h"

namespace {
// The largest change of one step in the log modulus and in the argument.
const Complex allowable_change = {0.5, 0.5};

void scale_delta(Triangulation *manifold, Complex *delta)
{
    Complex max = {0.0, 0.0};
    for (int k = 0; k < manifold->num_tetrahedra; k++) {
        if (std::fabs(delta[k].real) > max.real)
            max.real = std::fabs(delta[k].real);
        if (std::fabs(delta[k].imag) > max.imag)
            max.imag = std::fabs(delta[k].imag);
    }

    double scaled_real = max.real / allowable_change.real;
    double scaled_imag = max.imag / allowable_change.imag;
    double scaled_max = scaled_real > scaled_imag ? scaled_real : scaled_imag;

    if (scaled_max > 1.0) {
        double factor = 1.0 / scaled_max;
        for (int k = 0; k < manifold->num_tetrahedra; k++)
            delta[k] = complex_real_mult(factor, delta[k]);
    }
}

// Records that z0 crossed the real axis while coordinate c was moved.
void record_inversion(Tetrahedron *tet, int c)
{
    ShapeInversion *top = tet->shape_history[filled];
    if (top != nullptr && top->wide_angle == c) {
        tet->shape_history[filled] = top->next;
        my_free(top);
    } else {
        ShapeInversion *node = my_new<ShapeInversion>(1);
        node->wide_angle = static_cast<EdgeIndex>(c);
        node->next = top;
        tet->shape_history[filled] = node;
    }
}

void recompute_shapes(Triangulation *manifold, Complex *delta)
{
    for (Tetrahedron *tet : all_tetrahedra(manifold)) {
        ComplexWithLog *latest = tet->shape[filled]->cwl[ultimate];
        ComplexWithLog *previous = tet->shape[filled]->cwl[penultimate];
        int c0 = tet->coordinate_system;
        int c1 = (c0 + 1) % 3;
        int c2 = (c0 + 2) % 3;

        Complex z[3];
        z[c0] = complex_exp(complex_plus(latest[c0].log, delta[tet->index]));
        z[c1] = complex_div(One, complex_minus(One, z[c0]));
        z[c2] = complex_div(One, complex_minus(One, z[c1]));

        Complex old_z = latest[0].rect;
        Complex new_z = z[0];
        if ((old_z.imag >= 0.0) != (new_z.imag >= 0.0))
            record_inversion(tet, c0);

        for (int k = 0; k < 3; k++) {
            previous[k] = latest[k];
            latest[k].rect = z[k];
            latest[k].log = complex_log(z[k], previous[k].log.imag);
        }
    }
}
}  // namespace

void update_shapes(Triangulation *manifold, Complex *delta)
{
    scale_delta(manifold, delta);
    recompute_shapes(manifold, delta);
}
