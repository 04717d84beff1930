// The number of decimal places on which two successive iterates agree,
// less a margin of four for rounding.

#include <cmath>

#include "kernel.h"

int decimal_places_of_accuracy(double x, double y)
{
    // A non-finite iterate agrees with nothing; log10 of it would give a
    // ceiling that no int can hold.
    if (!std::isfinite(x) || !std::isfinite(y))
        return 0;

    int digits;
    if (x == y) {
        if (x == 0.0)
            digits = 15;
        else
            digits = 15 - static_cast<int>(std::ceil(std::log10(std::fabs(x))));
    } else {
        double difference = std::fabs(x - y);
        if (!std::isfinite(difference))  // two huge values of opposite sign
            return 0;
        digits = -static_cast<int>(std::ceil(std::log10(difference)));
    }

    digits -= 4;
    return digits < 0 ? 0 : digits;
}

int complex_decimal_places_of_accuracy(Complex x, Complex y)
{
    int real_digits = decimal_places_of_accuracy(x.real, y.real);
    int imag_digits = decimal_places_of_accuracy(x.imag, y.imag);
    return real_digits < imag_digits ? real_digits : imag_digits;
}
