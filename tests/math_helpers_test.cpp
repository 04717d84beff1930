// Complex arithmetic, the clamped transcendentals, gcd and precision: each
// family one table of inputs against independently known values; fatal cases
// run in a child and are checked by their exact line and status.

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>

#include "kernel.h"
#include "test_support.h"
#include "tolerances.h"

namespace {

// The double nearest to pi. Doubling a double is exact, which is why TwoPiI can later be compared
// with 2 * pi for equality.
const double pi = 3.141592653589793;

// Builds the whole line, newline included, because it is compared for equality with the child's
// error output. For gcd in gcd it gives "A fatal error has occurred in the function gcd() in the
// file gcd."
std::string fatal_line(const char *function, const char *file)
{
    return std::string("A fatal error has occurred in the function ") + function + "() in the file " + file +
           ".\n";
}

// A fatal error ends the process, so the body runs in a child and the test itself goes on. A body
// that returned normally would fail both the status and the message check.
void expect_fatal(const std::function<void()> &body, const char *function, const char *file)
{
    ChildResult child = run_in_child(body);
    EXPECT_EQ(child.exit_status, 1) << function;
    EXPECT_EQ(child.err, fatal_line(function, file));
    EXPECT_EQ(child.out, "");
}

// Keeps the compiler from discarding a call whose result is unused.
volatile double sink;
volatile int int_sink;

}  // namespace

// --- complex ---------------------------------------------------------------

enum ComplexOp { op_plus, op_minus, op_mult, op_div, op_sqrt, op_conjugate, op_negate, op_real_mult, op_exp };

// One row serves every operation: z1 is read only by the two-operand ones and r only by
// op_real_mult, so other rows leave them empty or zero.
struct ComplexCase {
    const char *name;
    ComplexOp op;
    Complex z0, z1;
    double r;
    Complex expected;
    // Zero demands equality, since EXPECT_NEAR accepts a difference equal to the tolerance. It
    // does not tell -0.0 from 0.0.
    double tolerance;
};

// For "div", (1+2i)/(3+4i) = (1+2i)(3-4i)/25 = (11+2i)/25 = 0.44+0.08i. A nonzero number divided
// by zero gives 1e34+0i whatever its sign or imaginary part. The two roots of -4 differ only in
// the sign of the zero imaginary part, which selects the side of the branch cut and so +2i or -2i.
const ComplexCase complex_cases[] = {
    {"plus", op_plus, {1.5, -2.0}, {0.25, 4.0}, 0, {1.75, 2.0}, 0},
    {"minus", op_minus, {1.5, -2.0}, {0.25, 4.0}, 0, {1.25, -6.0}, 0},
    {"mult", op_mult, {1.0, 2.0}, {3.0, 4.0}, 0, {-5.0, 10.0}, 0},
    {"mult by I twice", op_mult, {0.0, 1.0}, {0.0, 1.0}, 0, {-1.0, 0.0}, 0},
    {"div", op_div, {1.0, 2.0}, {3.0, 4.0}, 0, {0.44, 0.08}, 1e-16},
    {"div by I", op_div, {2.0, 0.0}, {0.0, 1.0}, 0, {0.0, -2.0}, 0},
    {"div nonzero by zero", op_div, {1.0, 0.0}, {0.0, 0.0}, 0, {1e34, 0.0}, 0},
    {"div negative by zero", op_div, {-3.0, -7.0}, {0.0, 0.0}, 0, {1e34, 0.0}, 0},
    {"sqrt 3+4i", op_sqrt, {3.0, 4.0}, {}, 0, {2.0, 1.0}, 1e-15},
    {"sqrt -4", op_sqrt, {-4.0, 0.0}, {}, 0, {0.0, 2.0}, 1e-15},
    {"sqrt -4 below the cut", op_sqrt, {-4.0, -0.0}, {}, 0, {0.0, -2.0}, 1e-15},
    {"sqrt -2i", op_sqrt, {0.0, -2.0}, {}, 0, {1.0, -1.0}, 1e-15},
    {"sqrt zero", op_sqrt, {0.0, 0.0}, {}, 0, {0.0, 0.0}, 0},
    {"conjugate", op_conjugate, {1.0, 2.0}, {}, 0, {1.0, -2.0}, 0},
    {"negate", op_negate, {1.0, -2.0}, {}, 0, {-1.0, 2.0}, 0},
    {"real mult", op_real_mult, {1.0, -2.0}, {}, -0.5, {-0.5, 1.0}, 0},
    {"exp i pi", op_exp, {0.0, pi}, {}, 0, {-1.0, 0.0}, 1e-15},
    {"exp 1 + i pi/2", op_exp, {1.0, pi / 2}, {}, 0, {0.0, 2.718281828459045}, 1e-15},
};

TEST(Complex, ArithmeticTable)
{
    for (const ComplexCase &c : complex_cases) {
        Complex z;
        switch (c.op) {
        case op_plus: z = complex_plus(c.z0, c.z1); break;
        case op_minus: z = complex_minus(c.z0, c.z1); break;
        case op_mult: z = complex_mult(c.z0, c.z1); break;
        case op_div: z = complex_div(c.z0, c.z1); break;
        case op_sqrt: z = complex_sqrt(c.z0); break;
        case op_conjugate: z = complex_conjugate(c.z0); break;
        case op_negate: z = complex_negate(c.z0); break;
        case op_real_mult: z = complex_real_mult(c.r, c.z0); break;
        case op_exp: z = complex_exp(c.z0); break;
        }
        EXPECT_NEAR(z.real, c.expected.real, c.tolerance) << c.name;
        EXPECT_NEAR(z.imag, c.expected.imag, c.tolerance) << c.name;
    }
}

TEST(Complex, ConstantsAndPredicates)
{
    EXPECT_EQ(TwoPiI.imag, 6.283185307179586);
    EXPECT_EQ(TwoPiI.imag, 2 * pi);
    // The quotient 1/0 is the value 1e34+0i, and the predicate has to recognise exactly that. The
    // next two lines show that a tiny imaginary part, or a real part one double lower, already
    // makes a number finite.
    EXPECT_EQ(complex_infinite(complex_div(One, Zero)), TRUE);
    EXPECT_EQ(complex_infinite(Complex{1e34, 1e-300}), FALSE);
    EXPECT_EQ(complex_infinite(Complex{std::nextafter(1e34, 0.0), 0.0}), FALSE);
    EXPECT_EQ(complex_nonzero(Zero), FALSE);
    // Negative zero compares equal to zero, so it must not count as nonzero, while even 1e-300
    // does.
    EXPECT_EQ(complex_nonzero(Complex{-0.0, 0.0}), FALSE);
    EXPECT_EQ(complex_nonzero(Complex{0.0, 1e-300}), TRUE);
    EXPECT_EQ(complex_modulus(Complex{3.0, -4.0}), 5.0);
    EXPECT_EQ(complex_modulus_squared(Complex{3.0, -4.0}), 25.0);
}

TEST(Complex, DivisionOfZeroByZeroIsFatal)
{
    expect_fatal([] { sink = complex_div(Zero, Zero).real; }, "complex_div", "complex");
}

// The logarithm has infinitely many values 2 pi i apart; approx_arg selects the one whose
// imaginary part lies within pi of it.
struct LogCase {
    const char *name;
    Complex z;
    double approx_arg;
    double expected_real, expected_imag;
    double tolerance;
};

// For i near 100 the candidates are pi/2 plus whole turns: 16 turns give pi/2 + 32 pi = 102.10,
// only 2.10 away. For -1 near -3, the value pi is 6.14 away and -pi only 0.14, so -pi is taken.
// The tolerances grow with the number of turns because the rounding error grows with the size of
// the result.
const LogCase log_cases[] = {
    {"principal", {0.0, 1.0}, 0.0, 0.0, pi / 2, 1e-15},
    {"minus one near -3 takes -pi", {-1.0, 0.0}, -3.0, 0.0, -pi, 0},
    {"minus one near 0 keeps pi (a gap of exactly pi stays)", {-1.0, 0.0}, 0.0, 0.0, pi, 0},
    {"minus one near -pi turns to -pi", {-1.0, 0.0}, -pi, 0.0, -pi, 0},
    {"e^2 near 100", {std::exp(2.0), 0.0}, 100.0, 2.0, 32 * pi, 1e-12},
    {"i near 100", {0.0, 1.0}, 100.0, 0.0, pi / 2 + 32 * pi, 1e-12},
    {"i near -100", {0.0, 1.0}, -100.0, 0.0, pi / 2 - 32 * pi, 1e-12},
    {"one near 1000 turns", {1.0, 0.0}, 1000 * 2 * pi + 0.5, 0.0, 1000 * 2 * pi, 1e-9},
    {"one near -1e6 turns", {1.0, 0.0}, -1e6 * 2 * pi - 0.5, 0.0, -1e6 * 2 * pi, 1e-6},
};

TEST(Complex, LogTable)
{
    for (const LogCase &c : log_cases) {
        Complex z = complex_log(c.z, c.approx_arg);
        EXPECT_NEAR(z.real, c.expected_real, rounding_tolerance) << c.name;
        EXPECT_NEAR(z.imag, c.expected_imag, c.tolerance) << c.name;
        // The bound is inclusive because a gap of exactly pi is left alone, as in the row for
        // minus one near 0.
        EXPECT_LE(std::fabs(z.imag - c.approx_arg), pi) << c.name;
    }
}

// Far-off or non-finite approximate arguments and non-finite arguments must
// come back, not loop (a hang shows as the test's timeout).
TEST(Complex, LogTerminatesForHugeAndNonFiniteArguments)
{
    const double approx_args[] = {1e15, -1e15, 1e17, 1e300, -1e300, INFINITY, -INFINITY, NAN};
    for (double approx : approx_args) {
        Complex z = complex_log(One, approx);
        EXPECT_EQ(z.real, 0.0);
        // The bound of pi is checked only where doubles are dense enough. Near 1e15 they are 0.125
        // apart, but near 1e17 they are 16 apart, more than a full turn, so no value within pi
        // need exist. For the larger and non-finite inputs it is enough that the call returns with
        // real part 0.
        if (std::isfinite(approx) && std::fabs(approx) < 1e16) {
            EXPECT_LE(std::fabs(z.imag - approx), pi) << approx;
        }
    }
    Complex z = complex_log(Complex{NAN, 1.0}, 0.0);
    EXPECT_TRUE(std::isnan(z.real));
    z = complex_log(Complex{INFINITY, 0.0}, 50.0);
    EXPECT_EQ(z.real, INFINITY);
    // The argument of a positive real infinity is 0, and the multiple of 2 pi nearest to 50 is 16
    // pi = 50.27. An infinite modulus must not disturb the choice of branch.
    EXPECT_NEAR(z.imag, 16 * pi, known_value_tolerance);
}

TEST(Complex, LogOfZeroAcknowledgesAndReturnsTheGivenValue)
{
    ChildResult child = run_in_child([] {
        // The child can report only through its output, so the comparisons are made there and
        // printed as 1 or 0. The real part is the most negative finite double rather than minus
        // infinity, and the imaginary part is the approximate argument handed back.
        Complex z = complex_log(Zero, 1.25);
        std::printf("%d %d", z.real == -1.7976931348623157e308, z.imag == 1.25);
    });
    EXPECT_EQ(child.exit_status, 0);
    EXPECT_EQ(child.out, "1 1");
    // Unlike a fatal error, this message goes with exit status 0: the caller gets a value and
    // carries on.
    EXPECT_EQ(child.err, "log(0 + 0i) encountered\n");
}

// --- transcendentals ---------------------------------------------------------

enum RealFunction { f_acos, f_asin, f_sqrt, f_arccosh, f_arcsinh };

// Gives the five functions one signature, so that a single table can hold the cases of all of
// them.
double apply(RealFunction f, double x)
{
    switch (f) {
    case f_acos: return safe_acos(x);
    case f_asin: return safe_asin(x);
    case f_sqrt: return safe_sqrt(x);
    case f_arccosh: return arccosh(x);
    case f_arcsinh: return arcsinh(x);
    }
    return 0.0;
}

struct ClampCase {
    RealFunction f;
    // Has to be the function's real name, since it is used both in messages and to build the
    // expected fatal line.
    const char *name;
    double x;
    double expected;  // ignored when fatal
    double tolerance;
    bool fatal;
};

// The rows sit on both sides of a margin of 0.001 outside each domain. At 1.001 safe_acos still
// returns the value at the edge, exactly 0, while 1.0010001 is fatal; safe_sqrt does the same at
// -0.001 and arccosh at 0.999. The function arcsinh is defined for every real number, so it has no
// fatal row.
const ClampCase clamp_cases[] = {
    {f_acos, "safe_acos", 0.5, pi / 3, 1e-15, false},
    {f_acos, "safe_acos", 1.0005, 0.0, 0, false},
    {f_acos, "safe_acos", 1.001, 0.0, 0, false},
    {f_acos, "safe_acos", -1.001, pi, 0, false},
    {f_acos, "safe_acos", 1.0010001, 0, 0, true},
    {f_acos, "safe_acos", -1.0010001, 0, 0, true},
    {f_acos, "safe_acos", 1.002, 0, 0, true},
    {f_asin, "safe_asin", 0.5, pi / 6, 1e-15, false},
    {f_asin, "safe_asin", 1.001, pi / 2, 0, false},
    {f_asin, "safe_asin", -1.001, -pi / 2, 0, false},
    {f_asin, "safe_asin", 1.0010001, 0, 0, true},
    {f_asin, "safe_asin", -1.0010001, 0, 0, true},
    {f_sqrt, "safe_sqrt", 2.25, 1.5, 0, false},
    {f_sqrt, "safe_sqrt", -0.0005, 0.0, 0, false},
    {f_sqrt, "safe_sqrt", -0.001, 0.0, 0, false},
    {f_sqrt, "safe_sqrt", -0.0010001, 0, 0, true},
    {f_arccosh, "arccosh", std::cosh(2.0), 2.0, 1e-14, false},
    {f_arccosh, "arccosh", 1.0, 0.0, 0, false},
    {f_arccosh, "arccosh", 0.999, 0.0, 0, false},
    {f_arccosh, "arccosh", 0.9989999, 0, 0, true},
    {f_arcsinh, "arcsinh", std::sinh(1.5), 1.5, 1e-15, false},
    {f_arcsinh, "arcsinh", 0.0, 0.0, 0, false},
    {f_arcsinh, "arcsinh", -2.0, -1.4436354751788103, 1e-15, false},
};

TEST(Transcendentals, ClampTable)
{
    for (const ClampCase &c : clamp_cases) {
        if (c.fatal) {
            RealFunction f = c.f;
            double x = c.x;
            expect_fatal([f, x] { sink = apply(f, x); }, c.name, "transcendentals");
        } else {
            EXPECT_NEAR(apply(c.f, c.x), c.expected, c.tolerance) << c.name << "(" << c.x << ")";
        }
    }
}

TEST(Transcendentals, NotANumberPassesThroughWithoutFatalError)
{
    // All five calls are arguments of one printf, so a fatal error in any of them would end the
    // child before anything is printed and change both the status and the output.
    ChildResult child = run_in_child([] {
        std::printf("%d%d%d%d%d", std::isnan(safe_acos(NAN)), std::isnan(safe_asin(NAN)),
                    std::isnan(safe_sqrt(NAN)), std::isnan(arccosh(NAN)), std::isnan(arcsinh(NAN)));
    });
    EXPECT_EQ(child.exit_status, 0);
    EXPECT_EQ(child.out, "11111");
}

// --- gcd ------------------------------------------------------------------------

struct GcdCase {
    int a, b;
    int expected;
};

// Results are positive whatever the signs, and a zero argument gives the absolute value of the
// other. INT_MIN is the hard input, because its absolute value 2^31 does not fit in an int
// although the answers do: with 6 the result is 2, and with INT_MAX, the neighbouring integer 2^31
// - 1, it is 1.
const GcdCase gcd_cases[] = {
    {-12, 18, 6}, {0, -5, 5}, {7, 0, 7}, {17, 5, 1}, {240, 46, 2}, {-9, -6, 3},
    {INT_MIN, 6, 2}, {INT_MIN, INT_MAX, 1}, {INT_MIN, 1 << 30, 1 << 30}, {INT_MAX, INT_MAX, INT_MAX},
};

TEST(Gcd, GcdTable)
{
    for (const GcdCase &c : gcd_cases)
        EXPECT_EQ(gcd(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST(Gcd, EuclideanAlgorithmTable)
{
    for (const GcdCase &c : gcd_cases) {
        // The starting values make a coefficient that is never written show up: for 17 and 5 they
        // would give 12345 * 22 instead of 1 in the identity below.
        int a = 12345, b = 12345;
        EXPECT_EQ(euclidean_algorithm(c.a, c.b, &a, &b), c.expected) << c.a << " " << c.b;
        // The products are formed in long long because a coefficient times INT_MIN can overflow an
        // int. Only the identity is checked here, since the coefficients are not unique: for -4
        // and 6, both (1, 1) and (-2, -1) give 2.
        EXPECT_EQ((long long) a * c.a + (long long) b * c.b, (long long) c.expected) << c.a << " " << c.b;
    }
    int a, b;
    EXPECT_EQ(euclidean_algorithm(-4, 6, &a, &b), 2);
    EXPECT_EQ(a * -4 + b * 6, 2);
    // With one argument zero, the coefficients themselves are pinned: the zero argument gets 0 and
    // the other gets its sign, so -5 and 0 give -1 * -5 = 5.
    EXPECT_EQ(euclidean_algorithm(0, 5, &a, &b), 5);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(euclidean_algorithm(-5, 0, &a, &b), 5);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, 0);
}

TEST(Gcd, ZqInverseTable)
{
    // Each row is p, q and the inverse of p modulo q: 3 * 5 = 15 = 2 * 7 + 1, and 10 * 12 = 120 =
    // 7 * 17 + 1. In the last row the product is 2^31 = INT_MAX + 1, which leaves 1 but is itself
    // too large for an int.
    const int cases[][3] = {{3, 7, 5}, {1, 2, 1}, {10, 17, 12}, {5, 6, 5}, {2, INT_MAX, 1073741824}};
    for (const auto &c : cases)
        EXPECT_EQ(Zq_inverse(c[0], c[1]), c[2]) << c[0] << " mod " << c[1];
}

TEST(Gcd, FatalCases)
{
    expect_fatal([] { int_sink = gcd(0, 0); }, "gcd", "gcd");
    // 2^31 has no int.
    expect_fatal([] { int_sink = gcd(INT_MIN, 0); }, "gcd", "gcd");
    expect_fatal([] { int_sink = gcd(INT_MIN, INT_MIN); }, "gcd", "gcd");
    int a, b;
    expect_fatal([&] { int_sink = euclidean_algorithm(0, 0, &a, &b); }, "euclidean_algorithm", "gcd");
    expect_fatal([&] { int_sink = euclidean_algorithm(INT_MIN, 0, &a, &b); }, "euclidean_algorithm", "gcd");
    // An inverse needs 0 < p < q and no common factor. The pair 2, 4 fails by the factor 2 and the
    // others by range; 6, 5 is refused although 6 is 1 modulo 5, so p is not reduced first.
    const int bad_inverse[][2] = {{7, 7}, {2, 4}, {0, 5}, {-1, 5}, {6, 5}};
    for (const auto &c : bad_inverse) {
        int p = c[0], q = c[1];
        expect_fatal([p, q] { int_sink = Zq_inverse(p, q); }, "Zq_inverse", "gcd");
    }
}

// --- precision ------------------------------------------------------------------

struct PrecisionCase {
    double x, y;
    int expected;
};

// The count is of places after the decimal point, not of significant digits: equal values give 11
// places at 1, 8 at 123 and 31 at 1e-20, and it never drops below 0, as 1e20 shows. Non-finite
// input gives 0 even when both values are the same. In the last row both inputs are finite, but
// their difference overflows to infinity.
const PrecisionCase precision_cases[] = {
    {1.0, 1.0, 11},
    {0.0, 0.0, 11},
    {123.0, 123.0, 8},
    {1e-20, 1e-20, 31},
    {1e20, 1e20, 0},
    {1.0, 1.0 + 1e-10, 5},
    {1.0, 1.0 + 1e-6, 2},
    {1.0, 2.0, 0},
    {NAN, NAN, 0},
    {1.0, NAN, 0},
    {INFINITY, INFINITY, 0},
    {-INFINITY, 1.0, 0},
    {1e308, -1e308, 0},
};

TEST(Precision, DecimalPlacesTable)
{
    for (const PrecisionCase &c : precision_cases)
        EXPECT_EQ(decimal_places_of_accuracy(c.x, c.y), c.expected) << c.x << " " << c.y;
}

TEST(Precision, ComplexTakesTheWorseOfTheParts)
{
    // The real parts agree to 11 places and the imaginary parts to 5, so the result is 5. The next
    // line puts the difference in the real part, which shows that both parts are examined.
    EXPECT_EQ(complex_decimal_places_of_accuracy(Complex{1.0, 1.0}, Complex{1.0, 1.0 + 1e-10}), 5);
    EXPECT_EQ(complex_decimal_places_of_accuracy(Complex{1.0 + 1e-10, 0.0}, Complex{1.0, 0.0}), 5);
    // Equal numbers are still limited by the larger part: 123 allows 8 places and the zero part
    // 11, so 8 is returned.
    EXPECT_EQ(complex_decimal_places_of_accuracy(Complex{123.0, 0.0}, Complex{123.0, 0.0}), 8);
}
