// MaxPlus::MPTime: a time value of the max-plus algebra, one double.
// Every value below -1e20 counts as minus infinity (MP_ISMINUSINFINITY);
// sums and products that involve minus infinity give exactly -1e30
// (MP_MINUSINFINITY), so minus infinity never drifts towards finite values.
#ifndef RYVO_BASE_MAXPLUS_MPTYPE_H
#define RYVO_BASE_MAXPLUS_MPTYPE_H

#include "base/string/cstring.h"

namespace MaxPlus
{
class MPTime
{
public:
    // A default time is a large positive value, not minus infinity.
    constexpr MPTime() : myVal(1e30) {}
    constexpr MPTime(double d) : myVal(d) {}

    constexpr operator double() const { return myVal; }

    // Negation; the caller makes sure the value is not minus infinity.
    MPTime operator-() const { return MPTime(-myVal); }
    MPTime &operator+=(MPTime b);
    MPTime &operator-=(MPTime b);

    static MPTime max(MPTime a, MPTime b) { return b.myVal < a.myVal ? a : b; }
    static MPTime min(MPTime a, MPTime b) { return b.myVal <= a.myVal ? b : a; }

private:
    double myVal;
};

inline constexpr MPTime MP_MINUSINFINITY(-1e30);
inline constexpr MPTime MP_EPSILON(1e-10);

// Every value below -1e20 is minus infinity, not only -1e30 exactly.
constexpr bool MP_ISMINUSINFINITY(MPTime x) { return double(x) < -1e20; }

// Sum: minus infinity absorbs. Offered with a double on either side so that
// mixed expressions take the max-plus rule rather than the double one.
inline MPTime operator+(MPTime a, MPTime b)
{
    if (MP_ISMINUSINFINITY(a) || MP_ISMINUSINFINITY(b))
        return MP_MINUSINFINITY;
    return MPTime(double(a) + double(b));
}
inline MPTime operator+(MPTime a, double b) { return a + MPTime(b); }
inline MPTime operator+(double a, MPTime b) { return MPTime(a) + b; }

// Difference a + (-b); b must not be minus infinity.
inline MPTime operator-(MPTime a, MPTime b) { return a + (-b); }
inline MPTime operator-(MPTime a, double b) { return a + MPTime(-b); }
inline MPTime operator-(double a, MPTime b) { return MPTime(a) + (-b); }

// Product (scaling): minus infinity stays minus infinity; the caller makes
// sure the other operand is positive then.
inline MPTime operator*(MPTime a, MPTime b)
{
    if (MP_ISMINUSINFINITY(a) || MP_ISMINUSINFINITY(b))
        return MP_MINUSINFINITY;
    return MPTime(double(a) * double(b));
}
inline MPTime operator*(double a, MPTime b) { return MPTime(a) * b; }
inline MPTime operator*(MPTime a, double b) { return a * MPTime(b); }

inline MPTime &MPTime::operator+=(MPTime b)
{
    *this = *this + b;
    return *this;
}

inline MPTime &MPTime::operator-=(MPTime b)
{
    *this = *this + (-b);
    return *this;
}

// "-mp_inf" for exactly -1e30, else the value in "%g".
CString timeToString(MPTime t);
} // namespace MaxPlus

#endif
