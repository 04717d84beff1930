// Shortest bases of torus cusps. A cusp shape s is the ratio of the
// longitude's translation to the meridian's, so the cusp's lattice, scaled so
// that the meridian is 1, is spanned by 1 and s. Reducing that pair gives a
// basis whose meridian is a shortest lattice vector and whose shape lies in
// the half-strip -1/2 < Re <= 1/2, |s| >= 1 (Re >= 0 on the unit circle), up
// to the module's tolerance, which a reduction step takes relative to the
// shorter vector of its pair. Every basis change returned has determinant 1,
// or is the zero matrix when the shape has no lattice to reduce or its basis
// change does not fit.

#include <climits>
#include <cmath>
#include <cstdlib>

#include "kernel.h"
#include "change_peripheral_curves.h"
#include "shortest_cusp_basis.h"

namespace {
// 100000 times the double-precision machine epsilon.
constexpr double epsilon = 2.220446049250313e-11;
static_assert(epsilon == 3125.0 / 140737488355328.0, "epsilon is exactly 3125 * 2^-47");

// Basis changes are worked out in 64-bit entries of at most 2^53, each of
// which a double holds exactly, so that the shape they give is exact in its
// coefficients.
constexpr long long max_entry = 1LL << 53;

// The pair being reduced: vector[0] is u (it starts as the meridian, 1) and
// vector[1] is v (it starts as the longitude, the shape), with their stored
// moduli, and row[k] expresses vector[k] in the original basis.
struct LatticeBasis {
    Complex vector[2];
    double modulus[2];
    long long row[2][2];
    Boolean too_long;  // an entry would have passed max_entry
};

void set_identity(MatrixInt22 m)
{
    m[0][0] = 1;
    m[0][1] = 0;
    m[1][0] = 0;
    m[1][1] = 1;
}

void set_zero(MatrixInt22 m)
{
    m[0][0] = m[0][1] = m[1][0] = m[1][1] = 0;
}

// Row target += k * row source, or FALSE (nothing changed) when an entry
// would pass max_entry.
Boolean add_rows(long long row[2][2], int target, int source, long long k)
{
    long long sum[2];
    for (int j = 0; j < 2; j++) {
        long long entry = row[source][j];
        if (entry != 0 && std::llabs(k) > 2 * max_entry / std::llabs(entry))
            return FALSE;
        sum[j] = row[target][j] + k * entry;
        if (sum[j] > max_entry || sum[j] < -max_entry)
            return FALSE;
    }
    row[target][0] = sum[0];
    row[target][1] = sum[1];
    return TRUE;
}

// Row 0 becomes the old row 1 and row 1 minus the old row 0, which keeps the
// determinant 1.
void exchange_rows(long long row[2][2])
{
    for (int j = 0; j < 2; j++) {
        long long old_row_0 = row[0][j];
        row[0][j] = row[1][j];
        row[1][j] = -old_row_0;
    }
}

// x + k y, rounded once in each part.
Complex add_multiple(Complex x, double k, Complex y)
{
    return {std::fma(k, y.real, x.real), std::fma(k, y.imag, x.imag)};
}

// How much shorter w = x + sign y is than x, with w and |w| as out-parameters.
// Written as (|x|^2 - |w|^2) / (|x| + |w|), so that a long x loses nothing
// of the difference to rounding.
double shortening(Complex x, double mod_x, Complex y, double sign, Complex *w, double *mod_w)
{
    *w = add_multiple(x, sign, y);
    *mod_w = complex_modulus(*w);
    double dot = x.real * y.real + x.imag * y.imag;
    return -(2.0 * sign * dot + complex_modulus_squared(y)) / (mod_x + *mod_w);
}

// A vector is replaced only when it gains more than the tolerance, taken
// relative to the shorter vector of the pair: while the meridian 1 is the
// shorter, that is the tolerance itself.
double tolerance(const LatticeBasis &b)
{
    return epsilon * std::fmin(b.modulus[0], b.modulus[1]);
}

// vector[x] becomes vector[x] + sign vector[other] when that is shorter by
// more than the tolerance; TRUE when it did.
Boolean replace_if_shorter(LatticeBasis *b, int x, int sign)
{
    int other = 1 - x;
    Complex w;
    double mod_w;
    if (shortening(b->vector[x], b->modulus[x], b->vector[other], sign, &w, &mod_w) <= tolerance(*b))
        return FALSE;
    if (!add_rows(b->row, x, other, sign)) {
        b->too_long = TRUE;
        return FALSE;
    }
    b->vector[x] = w;
    b->modulus[x] = mod_w;
    return TRUE;
}

// One reduction pass: u + v, then u - v, each in place of u when that is
// shorter and otherwise in place of v.
Boolean reduction_pass(LatticeBasis *b)
{
    Boolean progress = FALSE;
    if (replace_if_shorter(b, 0, 1) || replace_if_shorter(b, 1, 1))
        progress = TRUE;
    if (replace_if_shorter(b, 0, -1) || replace_if_shorter(b, 1, -1))
        progress = TRUE;
    return progress;
}

// While one vector is more than 2.5 times the other after its step, a pass
// does nothing but move the longer one by the shorter, in the same direction
// each time, until the step no longer gains the tolerance. All those passes
// are taken here at once: the last one is found by bisection on the
// vector the passes would reach, which gets shorter with every step.
void skip_run(LatticeBasis *b)
{
    int longer = b->modulus[1] >= b->modulus[0] ? 1 : 0;
    int shorter = 1 - longer;
    Complex l = b->vector[longer];
    Complex s = b->vector[shorter];
    double mod_s = b->modulus[shorter];
    double along = (l.real * s.real + l.imag * s.imag) / (mod_s * mod_s);  // Re(l / s)
    double sign = along > 0.0 ? -1.0 : 1.0;
    double span = std::floor(std::fabs(along));
    if (!(span >= 2.0))
        return;
    if (span > static_cast<double>(max_entry))
        span = static_cast<double>(max_entry);

    // Whether the pass at l + sign i s makes exactly its run step.
    auto takes_run_step = [&](long long i) -> Boolean {
        Complex here = add_multiple(l, sign * static_cast<double>(i), s);
        Complex next = add_multiple(l, sign * static_cast<double>(i + 1), s);
        if (complex_modulus(next) < 2.5 * mod_s)
            return FALSE;
        Complex w;
        double mod_w;
        return shortening(here, complex_modulus(here), s, sign, &w, &mod_w) > epsilon * mod_s ? TRUE : FALSE;
    };
    if (!takes_run_step(0))
        return;
    long long last = 0;
    long long beyond = static_cast<long long>(span);
    while (beyond - last > 1) {
        long long middle = last + (beyond - last) / 2;
        if (takes_run_step(middle))
            last = middle;
        else
            beyond = middle;
    }

    long long steps = last + 1;
    if (!add_rows(b->row, longer, shorter, sign > 0.0 ? steps : -steps)) {
        b->too_long = TRUE;
        return;
    }
    b->vector[longer] = add_multiple(l, sign * static_cast<double>(steps), s);
    b->modulus[longer] = complex_modulus(b->vector[longer]);
}

// The reduced shape into the half-strip, taking Re >= 0 on the unit circle.
void normalize_reduced_shape(LatticeBasis *b)
{
    Complex t = complex_div(b->vector[1], b->vector[0]);
    if (t.imag < 0.0)
        uFatalError("cusp_modulus", "cusp_modulus");
    if (t.real < -(0.5 - epsilon)) {
        t.real = 0.5;
        if (!add_rows(b->row, 1, 0, 1))
            b->too_long = TRUE;
    }
    if (complex_modulus(t) < 1.0 + epsilon && t.real < -epsilon) {
        t.real = -t.real;
        exchange_rows(b->row);
    }
}

// The basis change to the shortest basis in wide entries, or FALSE when the
// shape has no lattice or an entry would pass max_entry.
Boolean reduce_lattice(Complex cusp_shape, long long basis_change[2][2])
{
    if (std::fabs(cusp_shape.imag) < epsilon)
        return FALSE;

    LatticeBasis b = {{One, cusp_shape}, {complex_modulus(One), complex_modulus(cusp_shape)}, {{1, 0}, {0, 1}}, FALSE};
    // The passes are repeated until one makes no progress; runs of passes
    // that make the same step are taken at once.
    for (;;) {
        skip_run(&b);
        if (b.too_long)
            return FALSE;
        Boolean progress = reduction_pass(&b);
        if (b.too_long)
            return FALSE;
        if (!progress)
            break;
    }

    if (b.modulus[0] > b.modulus[1] + tolerance(b)) {
        exchange_rows(b.row);
        Complex old_u = b.vector[0];
        b.vector[0] = b.vector[1];
        b.vector[1] = complex_negate(old_u);
    }
    normalize_reduced_shape(&b);
    if (b.too_long)
        return FALSE;
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            basis_change[i][j] = b.row[i][j];
    return TRUE;
}

// (c + d s) / (a + b s), or Infinity when the denominator vanishes.
Complex shape_in_basis(Complex cusp_shape, double a, double b, double c, double d)
{
    Complex denominator = complex_plus(complex_real_mult(a, One), complex_real_mult(b, cusp_shape));
    Complex numerator = complex_plus(complex_real_mult(c, One), complex_real_mult(d, cusp_shape));
    if (complex_modulus(denominator) < epsilon)
        return Infinity;
    return complex_div(numerator, denominator);
}
}  // namespace

void shortest_cusp_basis(Complex cusp_shape, MatrixInt22 basis_change)
{
    long long wide[2][2];
    set_zero(basis_change);
    if (!reduce_lattice(cusp_shape, wide))
        return;
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            if (wide[i][j] < INT_MIN || wide[i][j] > INT_MAX)
                return;
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            basis_change[i][j] = static_cast<int>(wide[i][j]);
}

Complex transformed_cusp_shape(Complex cusp_shape, const MatrixInt22 basis_change)
{
    return shape_in_basis(cusp_shape, basis_change[0][0], basis_change[0][1], basis_change[1][0],
                          basis_change[1][1]);
}

Complex cusp_modulus(Complex cusp_shape)
{
    // A matrix of its own, in wide entries: a long lattice such as that of 1
    // and 1e12 + i has a shortest basis beyond int.
    long long basis_change[2][2];
    if (!reduce_lattice(cusp_shape, basis_change))
        return Infinity;
    return shape_in_basis(cusp_shape, static_cast<double>(basis_change[0][0]),
                          static_cast<double>(basis_change[0][1]), static_cast<double>(basis_change[1][0]),
                          static_cast<double>(basis_change[1][1]));
}

void install_shortest_bases(Triangulation *manifold)
{
    // Every entry starts as the identity: the determinant test reads all
    // num_cusps of them, and finite vertices (negative indices) have none.
    MatrixInt22 *change_matrices = my_new<MatrixInt22>(static_cast<size_t>(manifold->num_cusps));
    for (int k = 0; k < manifold->num_cusps; k++)
        set_identity(change_matrices[k]);

    for (Cusp *cusp : all_cusps(manifold)) {
        if (cusp->index < 0 || cusp->index >= manifold->num_cusps)
            continue;
        if (cusp->topology == torus_cusp)
            shortest_cusp_basis(cusp->cusp_shape[complete], change_matrices[cusp->index]);
        else
            set_identity(change_matrices[cusp->index]);
    }

    if (change_peripheral_curves(manifold, change_matrices) != result_ok)
        uFatalError("install_shortest_bases", "shortest_cusp_basis");
    my_free(change_matrices);
}
