// Clamped inverse trigonometric functions and square root: a value just
// outside the domain (rounding) is taken as the nearest bound, one further
// out is a fatal error. A NaN fails every comparison and passes unchanged.

#include <cmath>

#include "kernel.h"

double safe_acos(double x)
{
    if (x > 1.0) {
        if (x > 1.001)
            uFatalError("safe_acos", "transcendentals");
        x = 1.0;
    } else if (x < -1.0) {
        if (x < -1.001)
            uFatalError("safe_acos", "transcendentals");
        x = -1.0;
    }
    return std::acos(x);
}

double safe_asin(double x)
{
    if (x > 1.0) {
        if (x > 1.001)
            uFatalError("safe_asin", "transcendentals");
        x = 1.0;
    } else if (x < -1.0) {
        if (x < -1.001)
            uFatalError("safe_asin", "transcendentals");
        x = -1.0;
    }
    return std::asin(x);
}

double safe_sqrt(double x)
{
    if (x < 0.0) {
        if (x < -0.001)
            uFatalError("safe_sqrt", "transcendentals");
        x = 0.0;
    }
    return std::sqrt(x);
}

double arcsinh(double x)
{
    return std::log(std::sqrt(x * x + 1.0) + x);
}

double arccosh(double x)
{
    if (x < 1.0) {
        if (x < 0.999)
            uFatalError("arccosh", "transcendentals");
        x = 1.0;
    }
    return std::log(x + std::sqrt(x * x - 1.0));
}
