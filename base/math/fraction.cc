/*
 * Exact fractions carry an integer pair plus its quotient as a double; once an operand is inexact,
 * comparison and multiplication use the doubles alone. Products and sums are formed in 128 bits
 * and return to 64 through narrow, which throws instead of wrapping. Construction does not reduce,
 * so operator== reduces both sides first, while multiplication divides by the gcd before
 * narrowing.
 */
#include "base/math/fraction.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "base/exception/exception.h"

namespace
{
const CString overflowMessage = "Fraction arithmetic overflows 64-bit integers.";

// a mod b with the sign of a; well defined for INT64_MIN mod -1.
template <class T> T remainder(T a, T b)
{
    // Signed types only: in an unsigned T, -1 converts to the largest value, and 5 mod that value
    // is 5, not 0.
    if constexpr (std::is_signed_v<T>)
        if (b == -1)
            return 0;
    return a % b;
}

// Euclid's steps with truncating remainders: the sign of a signed result
// follows from the steps (gcd(4, -6) is -2).
template <class T> T euclid(T a, T b)
{
    while (b != 0)
    {
        T t = remainder(a, b);
        a = b;
        b = t;
    }
    return a;
}

// gcd on the values widened to 128 bits, so that no step overflows.
__int128 gcd128(__int128 a, __int128 b)
{
    while (b != 0)
    {
        __int128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

int64_t narrow(__int128 v)
{
    if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min())
        throw CException(overflowMessage);
    return static_cast<int64_t>(v);
}
} // namespace

CFraction::CFraction(int numerator, int denominator)
    : exact(true), val(denominator == 0 ? 0.0 : double(numerator) / double(denominator)),
      num(numerator), den(denominator)
{
}

CFraction::CFraction(double value) : exact(false), val(value), num(0), den(1)
{
}

CFraction CFraction::make(int64_t numerator, int64_t denominator)
{
    CFraction f;
    f.exact = true;
    f.num = numerator;
    f.den = denominator;
    f.val = denominator == 0 ? 0.0 : double(numerator) / double(denominator);
    return f;
}

void CFraction::setValue(double value, double precision)
{
    if (std::isinf(precision) && precision > 0)
    {
        exact = false;
        num = 0;
        den = 1;
        val = value;
        return;
    }
    const double p = precision;
    // Just below 2^63, so the casts to int64_t that follow stay in range.
    const double limit = 9.2e18;
    if (!std::isfinite(value) || !(p > 0) || std::fabs(value) + p >= limit)
        throw CException("Cannot convert the value " + CString(value) + " to a fraction.");

    // Adding the precision before truncating lets 2.9999 with precision 0.001 give 3 instead of 2.
    int64_t whole = static_cast<int64_t>(value + p);
    double f = std::fabs(value - double(whole));
    double x = f;
    double e = f;
    int64_t n = 1, d = 0, q = 0, r = 0;
    // Each pass adds one term of the continued fraction; 64 terms exceed
    // what a double can distinguish, so the bound only guards against
    // rounding noise keeping the loop alive.
    for (int pass = 0; p <= e && pass < 64; pass++)
    {
        if (x == 0)
            break;
        x = 1 / x;
        if (!std::isfinite(x) || x + p >= limit)
            break;
        int64_t a = static_cast<int64_t>(x + p);
        x = x - double(a);
        // Numerator recurrence, with q and r the previous two numerators; the first pass keeps n
        // at 1. For 0.75 with precision 0.01 the terms are 1 and 3: n/d goes 1/1, then 3/4, where
        // the error drops below the precision.
        if (q != 0)
            n = narrow(__int128(a) * n + r);
        // The denominator has no recurrence of its own: it is n / f rounded to nearest, 3 / 0.75 +
        // 0.5 = 4.5 giving 4.
        double dd = double(n) / f + 0.5;
        if (!std::isfinite(dd) || dd >= limit)
            throw CException(overflowMessage);
        d = static_cast<int64_t>(dd);
        e = std::fabs(double(n) / double(d) - f);
        r = q;
        q = n;
    }
    if (n == d)
    {
        whole = whole + 1;
        n = 0;
        d = 1;
    }
    else if (d == 0)
    {
        n = 0;
        d = 1;
    }
    // f is a distance without sign, so it is subtracted when value lies below whole: -2.25 has
    // whole -2 and 1/4, giving (-2 * 4 - 1) / 4 = -9/4.
    if (value >= double(whole))
        num = narrow(__int128(whole) * d + n);
    else
        num = narrow(__int128(whole) * d - n);
    den = d;
    val = double(num) / double(den);
    exact = true;
}

CFraction CFraction::reduce() const
{
    int64_t g = gcd(num, den);
    if (g == 0)
        return make(num, den);
    // The gcd may be negative, which settles where the sign goes: 4/-6 divides by -2 and -4/6 by
    // 2, both giving -2/3, so operator== can compare the parts directly.
    return make(narrow(__int128(num) / g), narrow(__int128(den) / g));
}

bool CFraction::operator==(const CFraction &other) const
{
    if (!exact || !other.exact)
        return val == other.val;
    if (den == 0 && other.den == 0)
        return num == other.num;
    if (den != 0 && other.den != 0)
    {
        CFraction a = reduce(), b = other.reduce();
        return a.num == b.num && a.den == b.den;
    }
    // Exactly one denominator is 0: unequal, even though 1/0 and 0/1 both have value 0.
    return false;
}

CFraction CFraction::operator*(const CFraction &other) const
{
    if (!exact || !other.exact)
        return CFraction(val * other.val);
    __int128 n = __int128(num) * other.num;
    __int128 d = __int128(den) * other.den;
    // Reducing before narrowing keeps products whose unreduced parts exceed 64 bits but whose
    // result fits.
    __int128 g = gcd128(n, d);
    if (g != 0)
    {
        n /= g;
        d /= g;
    }
    return make(narrow(n), narrow(d));
}

std::ostream &operator<<(std::ostream &out, const CFraction &f)
{
    if (f.isFraction())
        return out << f.numerator() << "/" << f.denominator();
    return out << f.value();
}

unsigned int gcd(unsigned int a, unsigned int b)
{
    return euclid(a, b);
}

int gcd(int a, int b)
{
    return euclid(a, b);
}

int64_t gcd(int64_t a, int64_t b)
{
    return euclid(a, b);
}

int64_t lcm(int64_t a, int64_t b)
{
    if (a == 0 || b == 0)
        return 0;
    int64_t g = gcd(a, b);
    return narrow(__int128(a) * b / g);
}

namespace Base
{

int64_t checkedMultiply(int64_t a, int64_t b)
{
    return narrow(__int128(a) * b);
}

int64_t checkedAdd(int64_t a, int64_t b)
{
    return narrow(__int128(a) + b);
}

} // namespace Base
