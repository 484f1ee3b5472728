// Numbers read from documents, checked against the range of the type that
// stores them. The text is read as the CString conversions read it (base
// 0: decimal, "0x" hexadecimal, leading-0 octal; text that is no number
// gives 0), but a value that the type cannot hold is refused with a
// CException that names where it stands and the range, instead of being
// wrapped into the type.
#ifndef RYVO_BASE_STRING_CHECKED_NUMBER_H
#define RYVO_BASE_STRING_CHECKED_NUMBER_H

#include <limits>
#include <type_traits>

#include "base/string/cstring.h"

namespace Base
{

// `where` says what is read, for the message; for example
// "attribute 'rate' of element 'port'".
[[noreturn]] void throwNumberOutOfRange(const CString &text, const CString &where, const CString &lowest,
                                        const CString &highest);

// Reads the text as a 64-bit number of T's signedness; false when even that
// overflows, or when a minus sign stands before a non-zero unsigned value.
bool readWideInteger(const CString &text, bool isSigned, long long &signedValue,
                     unsigned long long &unsignedValue);

// `where` is a CString or a function that returns one; a function is
// called only when the number is refused, so that reading a large
// document builds no message it does not need.
inline const CString &describeWhere(const CString &where)
{
    return where;
}
template <class F> CString describeWhere(const F &where)
{
    return where();
}

// The number, which must lie in [lowest, highest] (within T's range).
template <class T, class Where> T checkedNumberInRange(const CString &text, const Where &where, T lowest, T highest)
{
    static_assert(std::is_integral<T>::value, "checkedNumber reads integers");
    const bool isSigned = std::numeric_limits<T>::is_signed;
    long long s = 0;
    unsigned long long u = 0;
    bool ok = readWideInteger(text, isSigned, s, u);
    if (ok && isSigned)
        ok = s >= (long long)lowest && s <= (long long)highest;
    else if (ok)
        ok = u >= (unsigned long long)lowest && u <= (unsigned long long)highest;
    if (!ok)
    {
        if (isSigned)
            throwNumberOutOfRange(text, describeWhere(where), CString((long long)lowest), CString((long long)highest));
        throwNumberOutOfRange(text, describeWhere(where), CString((unsigned long long)lowest),
                              CString((unsigned long long)highest));
    }
    return isSigned ? (T)s : (T)u;
}

// The number, within T's whole range.
template <class T, class Where> T checkedNumber(const CString &text, const Where &where)
{
    return checkedNumberInRange<T>(text, where, std::numeric_limits<T>::lowest(), std::numeric_limits<T>::max());
}

// "attribute 'x' of element 'y'", the `where` of a number in an attribute.
inline CString attributeWhere(const CString &attribute, const CString &element)
{
    return "attribute '" + attribute + "' of element '" + element + "'";
}

// A floating-point number; text that is no number, or does not fit in a
// double, is refused.
double checkedDouble(const CString &text, const CString &where);

// A floating-point number in [lowest, highest]; text that is no number,
// and a value outside the range (an infinity outside a finite range), is
// refused with a message that names where it stands and the range.
double checkedDoubleInRange(const CString &text, const CString &where, double lowest, double highest);

} // namespace Base

#endif
