// Greatest common divisors, the extended Euclidean algorithm and inverses
// modulo q, for Dehn filling coefficients and changes of curve basis.
// The work is done in long long so that INT_MIN has an absolute value; a
// result of 2^31, which no int holds, is fatal like gcd(0, 0).

#include <climits>

#include "kernel.h"

int gcd(int a, int b)
{
    long long x = a < 0 ? -static_cast<long long>(a) : a;
    long long y = b < 0 ? -static_cast<long long>(b) : b;

    long long g;
    if (x == 0) {
        if (y == 0)
            uFatalError("gcd", "gcd");
        g = y;
    } else {
        for (;;) {
            y = y % x;
            if (y == 0) {
                g = x;
                break;
            }
            x = x % y;
            if (x == 0) {
                g = y;
                break;
            }
        }
    }

    if (g > INT_MAX)
        uFatalError("gcd", "gcd");
    return static_cast<int>(g);
}

int euclidean_algorithm(int m, int n, int *a, int *b)
{
    if (m == 0 && n == 0)
        uFatalError("euclidean_algorithm", "gcd");

    // Invariant: mm*m0 + mn*n0 == m and nm*m0 + nn*n0 == n, with m0 and n0
    // the arguments given.
    long long cur_m = m, cur_n = n;
    long long mm = 1, mn = 0, nm = 0, nn = 1;
    if (cur_m < 0) {
        cur_m = -cur_m;
        mm = -1;
    }
    if (cur_n < 0) {
        cur_n = -cur_n;
        nn = -1;
    }

    long long g, ga, gb;
    for (;;) {
        if (cur_m == 0) {
            ga = nm;
            gb = nn;
            g = cur_n;
            break;
        }
        long long q = cur_n / cur_m;
        nm -= q * mm;
        nn -= q * mn;
        cur_n -= q * cur_m;

        if (cur_n == 0) {
            ga = mm;
            gb = mn;
            g = cur_m;
            break;
        }
        q = cur_m / cur_n;
        mm -= q * nm;
        mn -= q * nn;
        cur_m -= q * cur_n;
    }

    if (g > INT_MAX || ga > INT_MAX || ga < INT_MIN || gb > INT_MAX || gb < INT_MIN)
        uFatalError("euclidean_algorithm", "gcd");
    *a = static_cast<int>(ga);
    *b = static_cast<int>(gb);
    return static_cast<int>(g);
}

int Zq_inverse(int p, int q)
{
    if (!(0 < p && p < q))
        uFatalError("Zq_inverse", "gcd");

    int a, b;
    if (euclidean_algorithm(p, q, &a, &b) != 1)
        uFatalError("Zq_inverse", "gcd");

    while (a < 0)
        a += q;
    while (a > q)
        a -= q;
    return a;
}
