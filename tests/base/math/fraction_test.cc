// Exact fractions, gcd, lcm and the overflow checks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/exception/exception.h"
#include "base/math/fraction.h"

namespace
{
// Pins down when a fraction stays an exact pair of 64-bit integers, when it falls back to a
// double, and when it throws instead of overflowing. This helper compares numerator and
// denominator separately, because equality of fractions reduces first and would hide an unreduced
// result or a misplaced sign.
void expectExact(const CFraction &f, int64_t n, int64_t d)
{
    EXPECT_TRUE(f.isFraction());
    EXPECT_EQ(f.numerator(), n);
    EXPECT_EQ(f.denominator(), d);
}
} // namespace

TEST(CFractionTest, ZeroDenominators)
{
    CFraction f(1, 0);
    EXPECT_TRUE(f.isFraction());
    EXPECT_EQ(f.value(), 0.0);
    // Dividing 2/0 by its gcd 2 would give 1/0, yet the two must differ: a zero denominator is not
    // reduced before comparing.
    EXPECT_NE(CFraction(1, 0), CFraction(2, 0));
    EXPECT_EQ(CFraction(3, 0), CFraction(3, 0));
    EXPECT_NE(CFraction(1, 2), CFraction(1, 0));
}

TEST(CFractionTest, EqualityReduces)
{
    EXPECT_EQ(CFraction(2, 4), CFraction(1, 2));
    EXPECT_EQ(CFraction(0.5), CFraction(1, 2)); // inexact: compared as doubles
}

TEST(CFractionTest, ReduceKeepsSignsAsTheSteps)
{
    // The sign comes from the gcd: gcd(4, -6) is -2, which gives -2/3, while gcd(6, -4) is 2 and
    // leaves the minus in the denominator.
    expectExact(CFraction(4, -6).reduce(), -2, 3);
    expectExact(CFraction(6, -4).reduce(), 3, -2);
    expectExact(CFraction(-4, -6).reduce(), 2, 3);
    // 0/0 has no gcd to divide by: it stays as it is.
    expectExact(CFraction(0, 0).reduce(), 0, 0);
    // The most negative value over -1 has no 64-bit reduced form.
    EXPECT_THROW(CFraction::make(std::numeric_limits<int64_t>::min(), -1).reduce(), CException);
}

TEST(CFractionTest, Multiplication)
{
    CFraction p = CFraction(2, 3) * CFraction(3, 4);
    expectExact(p, 1, 2);
    CFraction q = CFraction(0.5) * CFraction(1, 2);
    EXPECT_FALSE(q.isFraction());
    EXPECT_DOUBLE_EQ(q.value(), 0.25);
    // Products that cancel are computed without overflow.
    int64_t big = int64_t(1) << 40;
    expectExact(CFraction::make(big, 3) * CFraction::make(3, big), 1, 1);
    // The product 2^80 has nothing to cancel and does not fit in 64 bits.
    EXPECT_THROW(CFraction::make(big, 1) * CFraction::make(big, 1), CException);
}

TEST(CFractionTest, ContinuedFractionApproximation)
{
    // The case 2.75 with precision 0.25 tests the stopping rule: the approximations are 2, 3 and
    // 11/4, and 3 is off by exactly 0.25, so an error equal to the precision must not end the
    // search.
    struct Case
    {
        double value, precision;
        int64_t n, d;
    } cases[] = {{0.75, 0.001, 3, 4}, {2.5, 0.001, 5, 2},  {-2.5, 0.001, -5, 2},
                 {3.0, 0.001, 3, 1},  {2.75, 0.25, 11, 4}, {1.0 / 3.0, 1e-9, 1, 3},
                 {0.0, 0.001, 0, 1}};
    for (const Case &c : cases)
    {
        CFraction f;
        f.setValue(c.value, c.precision);
        SCOPED_TRACE(c.value);
        expectExact(f, c.n, c.d);
    }
}

TEST(CFractionTest, InfinitePrecisionGivesInexactValue)
{
    CFraction f;
    f.setValue(0.3, std::numeric_limits<double>::infinity());
    EXPECT_FALSE(f.isFraction());
    EXPECT_EQ(f.numerator(), 0);
    EXPECT_EQ(f.denominator(), 1);
    EXPECT_DOUBLE_EQ(f.value(), 0.3);
}

TEST(CFractionTest, NonFiniteValuesDoNotConvert)
{
    for (double v : {std::nan(""), std::numeric_limits<double>::infinity(), -1e300})
    {
        CFraction f;
        EXPECT_THROW(f.setValue(v, 0.001), CException) << v;
    }
}

TEST(IntegerHelpersTest, GcdAndLcm)
{
    EXPECT_EQ(gcd(12u, 18u), 6u);
    EXPECT_EQ(gcd(12, 18), 6);
    EXPECT_EQ(gcd(4, -6), -2);
    EXPECT_EQ(gcd(-4, 6), 2);
    EXPECT_EQ(gcd(int64_t(7), int64_t(0)), 7);
    EXPECT_EQ(gcd(int64_t(0), int64_t(0)), 0);
    // In C++ the remainder of the most negative value by -1 is undefined, so this pair cannot go
    // through a plain remainder step.
    EXPECT_EQ(gcd(std::numeric_limits<int64_t>::min(), int64_t(-1)), -1);
    EXPECT_EQ(lcm(4, 6), 12);
    EXPECT_EQ(lcm(0, 7), 0);
    // The product 2^123 would overflow although the result fits, so the division by the gcd has to
    // come before the multiplication.
    EXPECT_EQ(lcm(int64_t(1) << 62, int64_t(1) << 61), int64_t(1) << 62);
    EXPECT_THROW(lcm((int64_t(1) << 62) + 1, (int64_t(1) << 62) - 1), CException);
    // 2^32 times 2^31 is 2^63, one more than the largest int64_t.
    EXPECT_THROW(Base::checkedMultiply(int64_t(1) << 32, int64_t(1) << 31), CException);
    EXPECT_THROW(Base::checkedAdd(std::numeric_limits<int64_t>::max(), 1), CException);
    EXPECT_EQ(Base::checkedAdd(-1, 1), 0);
}
