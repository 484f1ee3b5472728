// Range-checked reading of numbers from document text.
#include "base/string/checked_number.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "base/exception/exception.h"

namespace Base
{

// The bounds arrive as text so that signed, unsigned and floating-point callers can share one
// message.
void throwNumberOutOfRange(const CString &text, const CString &where, const CString &lowest,
                           const CString &highest)
{
    throw CException("Value '" + text + "' of " + where + " is out of range (" + lowest + " to " + highest + ").");
}

bool readWideInteger(const CString &text, bool isSigned, long long &signedValue, unsigned long long &unsignedValue)
{
    // The conversion functions set errno on overflow but never reset it, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    if (isSigned)
    {
        signedValue = std::strtoll(text.c_str(), nullptr, 0);
        return errno != ERANGE;
    }
    // The end pointer limits the search for a minus sign to the characters actually read: "5-3" is
    // read as 5 and accepted, "-0" is accepted as zero.
    char *end = nullptr;
    unsignedValue = std::strtoull(text.c_str(), &end, 0);
    if (errno == ERANGE)
        return false;
    // strtoull accepts a minus sign and negates: "-1" would read as the
    // largest value.
    for (const char *c = text.c_str(); c != end; ++c)
        if (*c == '-')
            return unsignedValue == 0;
    return true;
}

// The text must be a number as a whole, with blanks allowed around it: "1.5 " is read, "1.5x" and
// blank text are refused.
double checkedDouble(const CString &text, const CString &where)
{
    const char *begin = text.c_str();
    char *end = nullptr;
    errno = 0;
    double value = std::strtod(begin, &end);
    bool blank = true;
    for (const char *c = end; *c != 0; ++c)
        if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r')
            blank = false;
    if (end == begin || !blank || std::isnan(value))
        throw CException("Value '" + text + "' of " + where + " is not a number.");
    // ERANGE is also reported for values too close to zero, which are kept; only overflow such as
    // "1e999" is refused. A literal "inf" passes here.
    if (errno == ERANGE && std::isinf(value))
        throw CException("Value '" + text + "' of " + where + " is out of range.");
    return value;
}

double checkedDoubleInRange(const CString &text, const CString &where, double lowest, double highest)
{
    const double value = checkedDouble(text, where);
    // Both bounds are inclusive.
    if (!(value >= lowest && value <= highest))
        throwNumberOutOfRange(text, where, CString(lowest), CString(highest));
    return value;
}

} // namespace Base
