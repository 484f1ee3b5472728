// CString number formatting and conversions.
#include "base/string/cstring.h"

#include <charconv>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace
{
// The format must match T, as snprintf cannot check it. With "%g" a double keeps six significant
// digits, so 1234567 becomes "1.23457e+06".
template <class T> CString format(const char *fmt, T value)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), fmt, value);
    return CString(std::string(buf));
}

// Whole numbers in decimal, as "%i" and its kin print them, without the
// format string's parsing: designs print hundreds of thousands of them.
template <class T> std::string decimal(T value)
{
    // The longest 64-bit number, -9223372036854775808, takes 20 characters, so the conversion
    // always fits. No terminating zero is written, which is why the end pointer delimits the text.
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof(buf), value).ptr;
    return std::string(buf, end);
}

bool isBlank(char c)
{
    // The cast is needed because isspace is undefined for negative values, which a plain char
    // above 127 may have.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
} // namespace

CString::CString(int n) : std::string(decimal(n)) {}
CString::CString(unsigned int n) : std::string(decimal(n)) {}
CString::CString(long n) : std::string(decimal(n)) {}
CString::CString(unsigned long n) : std::string(decimal(n)) {}
CString::CString(long long n) : std::string(decimal(n)) {}
CString::CString(unsigned long long n) : std::string(decimal(n)) {}
CString::CString(double n) : std::string(format("%g", n)) {}

CString::operator long long() const
{
    // Overflow goes unreported: the result is the nearest limit of the type.
    return std::strtoll(c_str(), nullptr, 0);
}

CString::operator unsigned long long() const
{
    return std::strtoull(c_str(), nullptr, 0);
}

CString::operator long() const
{
    return std::strtol(c_str(), nullptr, 0);
}

CString::operator unsigned long() const
{
    return std::strtoul(c_str(), nullptr, 0);
}

CString::operator int() const
{
    // The low 32 bits of the 64-bit reading (two's complement).
    return static_cast<int>(static_cast<unsigned int>(std::strtoull(c_str(), nullptr, 0)));
}

// Text "4294967297" gives 1, and "-1" gives 4294967295, because strtoull negates in 64 bits before
// the upper half is cut off.
CString::operator unsigned int() const
{
    return static_cast<unsigned int>(std::strtoull(c_str(), nullptr, 0));
}

CString::operator double() const
{
    return std::strtod(c_str(), nullptr);
}

CString &CString::trim()
{
    ltrim();
    return rtrim();
}

CString &CString::ltrim()
{
    size_type i = 0;
    while (i < size() && isBlank((*this)[i]))
        i++;
    // When the text is all blanks, i equals the size and the string becomes empty.
    erase(0, i);
    return *this;
}

CString &CString::rtrim()
{
    size_type n = size();
    while (n > 0 && isBlank((*this)[n - 1]))
        n--;
    erase(n);
    return *this;
}

// Changes the string in place, byte by byte under the current C locale, so multi-byte characters
// are not converted as units.
CString &CString::toLower()
{
    for (char &c : *this)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return *this;
}

CString &CString::toUpper()
{
    for (char &c : *this)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return *this;
}

// Empty pieces are dropped: "a,,b," gives "a" and "b". Joining the pieces again therefore need not
// restore the original text.
CStrings CString::split(char delimiter) const
{
    CStrings pieces;
    size_type start = 0;
    // After a trailing delimiter start equals the size; the search then finds nothing and the loop
    // ends without adding a piece.
    while (start <= size())
    {
        size_type pos = find(delimiter, start);
        size_type end = (pos == npos) ? size() : pos;
        if (end > start)
            pieces.push_back(CString(substr(start, end - start)));
        if (pos == npos)
            break;
        start = pos + 1;
    }
    return pieces;
}

CString CString::join(const CStrings &pieces, char delimiter)
{
    CString result;
    // A flag rather than a test for an empty result, so that an empty first piece still gets its
    // delimiter: "" and "a" join to ",a".
    bool first = true;
    for (const CString &p : pieces)
    {
        if (!first)
            result += delimiter;
        result += p;
        first = false;
    }
    return result;
}

CString &CString::replace(const CString &from, const CString &to, size_type startPosition,
                          unsigned int maxCount)
{
    // An empty pattern is found at every position, so the loop below might never end.
    if (from.empty())
        return *this;
    unsigned int count = 0;
    size_type p = find(from, startPosition);
    while (p != npos)
    {
        std::string::replace(p, from.size(), to);
        count++;
        if (maxCount > 0 && count >= maxCount)
            break;
        // The search resumes behind the inserted text, so replacing "a" by "aa" does not match its
        // own output again.
        p = find(from, p + to.size());
    }
    return *this;
}

// A null set counts as empty, and the zero character never matches because it ends the set.
bool isCharInSet(char c, const char *set)
{
    for (const char *s = set; s && *s; s++)
        if (*s == c)
            return true;
    return false;
}

// Each character of delimiters separates on its own, and runs of them yield no empty tokens: "a,
// b" with ", " gives "a" and "b". The list is cleared before text is read, so text must not be one
// of its elements.
void CString::tokenize(CStrings &tokens, const CString &text, const char *delimiters)
{
    tokens.clear();
    CString current;
    for (char c : text)
    {
        if (isCharInSet(c, delimiters))
        {
            if (!current.empty())
                tokens.push_back(current);
            current.clear();
        }
        else
            current += c;
    }
    // The last token has no delimiter behind it to store it in the loop.
    if (!current.empty())
        tokens.push_back(current);
}
