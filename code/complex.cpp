// Complex arithmetic on a value type, with the named constants every module
// shares.

#include <cmath>

#include "kernel.h"

namespace {
// complex_log removes up to this many whole turns one at a time.
constexpr int max_turns_by_loop = 64;
}

const Complex Zero = {0.0, 0.0};
const Complex One = {1.0, 0.0};
const Complex Two = {2.0, 0.0};
const Complex Four = {4.0, 0.0};
const Complex MinusOne = {-1.0, 0.0};
const Complex I = {0.0, 1.0};
const Complex TwoPiI = {0.0, 6.283185307179586};
const Complex Infinity = {1e34, 0.0};

Complex complex_plus(Complex z0, Complex z1)
{
    Complex sum = {z0.real + z1.real, z0.imag + z1.imag};
    return sum;
}

Complex complex_minus(Complex z0, Complex z1)
{
    Complex diff = {z0.real - z1.real, z0.imag - z1.imag};
    return diff;
}

Complex complex_mult(Complex z0, Complex z1)
{
    Complex product = {z0.real * z1.real - z0.imag * z1.imag, z0.real * z1.imag + z0.imag * z1.real};
    return product;
}

// Division by zero gives the point at infinity whatever the direction of
// z0; only 0/0 has no meaning.
Complex complex_div(Complex z0, Complex z1)
{
    double mod_sq = z1.real * z1.real + z1.imag * z1.imag;
    if (mod_sq == 0.0) {
        if (z0.real != 0.0 || z0.imag != 0.0)
            return Infinity;
        uFatalError("complex_div", "complex");
    }
    Complex quotient = {(z0.real * z1.real + z0.imag * z1.imag) / mod_sq,
                        (z0.imag * z1.real - z0.real * z1.imag) / mod_sq};
    return quotient;
}

// The principal root: non-negative real part, cut along the negative real axis.
Complex complex_sqrt(Complex z)
{
    double mod = std::sqrt(complex_modulus(z));
    if (mod == 0.0)
        return Zero;
    double arg = std::atan2(z.imag, z.real);
    Complex root = {mod * std::cos(arg / 2), mod * std::sin(arg / 2)};
    return root;
}

Complex complex_conjugate(Complex z)
{
    z.imag = -z.imag;
    return z;
}

Complex complex_negate(Complex z)
{
    z.real = -z.real;
    z.imag = -z.imag;
    return z;
}

Complex complex_real_mult(double r, Complex z)
{
    Complex product = {r * z.real, r * z.imag};
    return product;
}

Complex complex_exp(Complex z)
{
    double modulus = std::exp(z.real);
    Complex result = {modulus * std::cos(z.imag), modulus * std::sin(z.imag)};
    return result;
}

// The logarithm whose argument lies within pi of approx_arg. A small number
// of whole turns is removed one at a time, so the result is exactly what
// repeated subtraction gives; a far-off or non-finite approx_arg would make
// that loop endless or take billions of steps, so there the turns are
// counted first and removed at once.
Complex complex_log(Complex z, double approx_arg)
{
    if (z.real == 0.0 && z.imag == 0.0) {
        uAcknowledge("log(0 + 0i) encountered");
        Complex result = {-1.7976931348623157e308, approx_arg};
        return result;
    }

    Complex result;
    result.real = 0.5 * std::log(z.real * z.real + z.imag * z.imag);
    result.imag = std::atan2(z.imag, z.real);

    if (!std::isfinite(approx_arg) || !std::isfinite(result.imag))
        return result;

    if (std::fabs(result.imag - approx_arg) > max_turns_by_loop * 6.283185307179586) {
        double turns = std::floor((approx_arg - result.imag) / 6.283185307179586 + 0.5);
        result.imag += turns * 6.283185307179586;
    }

    // Bounded as well: near 1e16 and beyond a turn is below the spacing of
    // doubles, and the loops would never close the gap.
    int steps = 0;
    while (result.imag - approx_arg > 3.141592653589793 && steps++ <= max_turns_by_loop)
        result.imag -= 6.283185307179586;
    steps = 0;
    while (approx_arg - result.imag > 3.141592653589793 && steps++ <= max_turns_by_loop)
        result.imag += 6.283185307179586;
    return result;
}

double complex_modulus(Complex z)
{
    return std::sqrt(z.real * z.real + z.imag * z.imag);
}

double complex_modulus_squared(Complex z)
{
    return z.real * z.real + z.imag * z.imag;
}

Boolean complex_nonzero(Complex z)
{
    return (z.real != 0.0 || z.imag != 0.0) ? TRUE : FALSE;
}

Boolean complex_infinite(Complex z)
{
    return (z.real == Infinity.real && z.imag == Infinity.imag) ? TRUE : FALSE;
}
