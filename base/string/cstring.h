// base/string: the string type of the system and range-checked numbers from documents (checked_number.h).
//
// CString: the string type of the whole system. A std::string with no data
// of its own, number formatting constructors, base-0 number conversions and
// a few text helpers (split, join, replace, tokenize, trim).
#ifndef RYVO_BASE_STRING_CSTRING_H
#define RYVO_BASE_STRING_CSTRING_H

#include <list>
#include <string>
#include <vector>

class CString;
typedef std::list<CString> CStrings;

class CString : public std::string
{
public:
    CString() = default;
    CString(char c) : std::string(1, c) {}
    CString(const char *s) : std::string(s ? s : "") {}
    CString(const std::string &s) : std::string(s) {}
    CString(const CString &s) = default;
    CString(CString &&s) = default;
    CString(int n);
    CString(unsigned int n);
    CString(long n);
    CString(unsigned long n);
    CString(long long n);
    CString(unsigned long long n);
    CString(double n);

    CString &operator=(const CString &s) = default;
    CString &operator=(CString &&s) = default;

    CString &operator+=(const CString &s) { append(s); return *this; }
    CString &operator+=(const char *s) { append(s ? s : ""); return *this; }
    CString &operator+=(char c) { push_back(c); return *this; }
    CString &operator+=(int n) { return *this += CString(n); }
    CString &operator+=(unsigned int n) { return *this += CString(n); }
    CString &operator+=(long n) { return *this += CString(n); }
    CString &operator+=(unsigned long n) { return *this += CString(n); }
    CString &operator+=(long long n) { return *this += CString(n); }
    CString &operator+=(double n) { return *this += CString(n); }

    // Conversions. Integer conversions read with base 0 (decimal, "0x" hex,
    // leading-0 octal), stop at the first character that does not fit and
    // give 0 for text that is no number. 32-bit results are the low 32 bits
    // of the 64-bit reading, so they are well defined for any input.
    operator const char *() const { return c_str(); }
    operator int() const;
    operator unsigned int() const;
    operator long() const;
    operator unsigned long() const;
    operator long long() const;
    operator unsigned long long() const;
    operator double() const;

    CString &trim();
    CString &ltrim();
    CString &rtrim();
    CString &toLower();
    CString &toUpper();

    CStrings split(char delimiter) const;
    static CString join(const CStrings &pieces, char delimiter);
    // Replaces occurrences of `from` (which must not be empty; an empty
    // pattern replaces nothing) by `to`; maxCount 0 means all.
    CString &replace(const CString &from, const CString &to,
                     size_type startPosition = 0, unsigned int maxCount = 0);
    using std::string::replace;

    static void tokenize(CStrings &tokens, const CString &text, const char *delimiters);
};

bool isCharInSet(char c, const char *set);

inline CString operator+(const CString &a, const CString &b)
{
    CString r(a);
    r.append(b);
    return r;
}
inline CString operator+(const CString &a, const char *b)
{
    CString r(a);
    r.append(b ? b : "");
    return r;
}
inline CString operator+(const char *a, const CString &b)
{
    CString r(a);
    r.append(b);
    return r;
}
inline CString operator+(const CString &a, char b)
{
    CString r(a);
    r.push_back(b);
    return r;
}

#endif
