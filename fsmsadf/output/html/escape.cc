// The encodings of model names for the HTML output.
#include "fsmsadf/output/html/escape.h"

#include <cstdint>

namespace FSMSADF
{

namespace
{
// Turns model names into text for file names, URLs, page markup and DOT, one byte at a time. The
// file-name, URL and graph-name encoders share the ASCII test and the two-digit hex writer, while
// the two markup encoders share one loop that decodes UTF-8. Each function builds a new string
// from its argument alone, so calls may come in any order. Empty text gives an empty result,
// except from dotString, which still writes its two quotes.
const char hexDigits[] = "0123456789ABCDEF";

bool isAlnum(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void appendHex(CString &out, unsigned char c)
{
    out += hexDigits[c >> 4];
    out += hexDigits[c & 15];
}

// FNV-1a, 64 bits: stable across runs and machines.
uint64_t hashOf(const CString &text)
{
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text)
    {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// The code point of the UTF-8 sequence at `at`, which moves past it; a byte
// that starts no valid sequence stands for itself (as iso-8859-1).
unsigned long decodeUtf8(const CString &text, size_t &at)
{
    const unsigned char first = text[at];
    // Bytes 0xC2 to 0xDF start two bytes, 0xE0 to 0xEF three and 0xF0 to 0xF4 four. The middle
    // test also lets 0xF5 and above through as three, which the next check takes back.
    size_t length = first >= 0xF0 && first < 0xF5 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 && first < 0xE0 ? 2 : 0;
    if (first >= 0xF5)
        length = 0;
    if (length == 0 || at + length > text.size())
    {
        at++;
        return first;
    }
    // Keeps the payload bits of the lead byte: for length 2 the mask is 0x1F. Bytes C3 A9 give 3,
    // then (3 << 6) | 0x29 = 233.
    unsigned long cp = first & (0x7F >> length);
    for (size_t i = 1; i < length; i++)
    {
        const unsigned char c = text[at + i];
        if ((c & 0xC0) != 0x80)
        {
            at++;
            return first;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are no characters.
    static const unsigned long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
    {
        at++;
        return first;
    }
    at += length;
    return cp;
}

CString referencesOutsideAscii(const CString &text, bool escapeSpecials)
{
    CString out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();)
    {
        const unsigned char c = text[at];
        if (c >= 0x80)
        {
            // decodeUtf8 moves the index itself, by at least one byte, so the loop ends on
            // malformed text too.
            out += "&#" + CString(decodeUtf8(text, at)) + ";";
            continue;
        }
        at++;
        if (!escapeSpecials)
        {
            out += char(c);
            continue;
        }
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&#39;"; break;
        case '"': out += "&quot;"; break;
        default: out += char(c);
        }
    }
    return out;
}
} // namespace

CString fileNamePart(const CString &name)
{
    const size_t limit = 100;
    CString out;
    for (size_t i = 0; i < name.size(); i++)
    {
        const unsigned char c = name[i];
        if (isAlnum(c) || c == '_' || c == '-' || (c == '.' && i > 0))
            out += char(c);
        else
        {
            out += '%';
            appendHex(out, c);
        }
    }
    if (out.size() <= limit)
        return out;
    // Cut before a "%XX" that would be split; "~" never occurs in an uncut
    // part, so a cut part never equals one.
    size_t cut = limit - 17;
    // A "%" in the output starts an escape, since one in the name is written "%25". Cutting at 83,
    // 82 or 81 and adding "~" and 16 digits gives 98 to 100 bytes.
    if (out[cut - 1] == '%')
        cut -= 1;
    else if (out[cut - 2] == '%')
        cut -= 2;
    out.resize(cut);
    out += '~';
    const uint64_t h = hashOf(name);
    for (int shift = 60; shift >= 0; shift -= 4)
        out += hexDigits[(h >> shift) & 15];
    return out;
}

CString urlEncode(const CString &text)
{
    CString out;
    for (unsigned char c : text)
    {
        if (isAlnum(c) || c == '_' || c == '-' || c == '.' || c == '~')
            out += char(c);
        else
        {
            out += '%';
            appendHex(out, c);
        }
    }
    return out;
}

CString escapeMarkup(const CString &text)
{
    return referencesOutsideAscii(text, true);
}

CString asciiMarkup(const CString &text)
{
    return referencesOutsideAscii(text, false);
}

CString dotString(const CString &text)
{
    CString out("\"");
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

CString dotGraphNamePart(const CString &name)
{
    CString out;
    for (unsigned char c : name)
    {
        // Distinct names can meet here: "s-1" and "s_1" both give "s_1". A caller that needs
        // unique names must separate them itself.
        if (c == '-')
            out += '_';
        else if (isAlnum(c) || c == '_')
            out += char(c);
        else
        {
            out += '_';
            appendHex(out, c);
        }
    }
    return out;
}

} // namespace FSMSADF
