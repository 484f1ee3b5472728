// CFraction: a rational of two 64-bit integers that also carries its value
// as a double; an inexact fraction is only its double value. gcd and lcm
// are the integer helpers beside it. Arithmetic that does not fit in 64 bits
// throws CException instead of giving a wrong value.
#ifndef RYVO_BASE_MATH_FRACTION_H
#define RYVO_BASE_MATH_FRACTION_H

#include <cstdint>
#include <ostream>

#include "base/string/cstring.h"

class CFraction
{
public:
    CFraction(int numerator = 0, int denominator = 1);
    CFraction(double value);

    // Exact fraction from two 64-bit integers (value 0 when the denominator is 0).
    static CFraction make(int64_t numerator, int64_t denominator);

    // Precision +infinity: an inexact fraction holding `value`. Otherwise
    // the exact fraction found by continued-fraction approximation to
    // within `precision` (> 0). A value that is not finite or does not fit
    // in 64 bits throws CException.
    void setValue(double value, double precision);

    int64_t numerator() const { return num; }
    int64_t denominator() const { return den; }
    double value() const { return val; }
    bool isFraction() const { return exact; }

    // Numerator and denominator divided by their gcd. 0/0 stays 0/0.
    CFraction reduce() const;

    bool operator==(const CFraction &other) const;
    bool operator!=(const CFraction &other) const { return !(*this == other); }
    CFraction operator*(const CFraction &other) const;

private:
    bool exact;
    double val;
    int64_t num;
    int64_t den;
};

std::ostream &operator<<(std::ostream &out, const CFraction &f);

unsigned int gcd(unsigned int a, unsigned int b);
int gcd(int a, int b);
int64_t gcd(int64_t a, int64_t b);
// 0 when a or b is 0; a * b / gcd(a, b) otherwise. Throws CException when
// the result does not fit in 64 bits.
int64_t lcm(int64_t a, int64_t b);

namespace Base
{

// 64-bit products and sums that throw CException on overflow, for callers
// (repetition vectors, schedules) that must never wrap around.
int64_t checkedMultiply(int64_t a, int64_t b);
int64_t checkedAdd(int64_t a, int64_t b);

} // namespace Base

#endif
