// The encodings that keep model names from changing what the HTML output
// writes: names become file-name parts that stay inside the output
// directory, URL parts, page text and attribute values, DOT strings and
// DOT graph (map) names.
//
// Invariant: every encoding leaves the names made of letters, digits, ".",
// "_" and "-" unchanged (a name starting with "." apart), except
// dotGraphNamePart, which writes "-" as "_".
#ifndef RYVO_FSMSADF_OUTPUT_HTML_ESCAPE_H
#define RYVO_FSMSADF_OUTPUT_HTML_ESCAPE_H

#include "base/string/cstring.h"

namespace FSMSADF
{

// A name as part of a file name: letters, digits, ".", "_" and "-" stay,
// every other byte (and a leading ".") becomes "%XX". Distinct names give
// distinct parts; a part that would grow longer than 100 bytes is cut and
// ends in "~" and a hash of the whole name, so that file names stay within
// the limits of the file system.
CString fileNamePart(const CString &name);

// Percent-encoding of a URL path or fragment: everything but letters,
// digits, ".", "_", "~" and "-" becomes "%XX" (so a "%" of a file name
// becomes "%25").
CString urlEncode(const CString &text);

// Page text and attribute values: "&", "<", ">", "'" and '"' become
// references, and so does every character outside ASCII (the pages declare
// iso-8859-1; names arrive as UTF-8 and are written as their code points).
CString escapeMarkup(const CString &text);

// Only the characters outside ASCII become references; markup stays. For
// the image maps that dot writes, which are markup already.
CString asciiMarkup(const CString &text);

// A double-quoted DOT string with '"' and "\" escaped, so that no name ends
// the string or adds an escape sequence.
CString dotString(const CString &text);

// A name as part of a DOT graph name, which dot also takes as the name of
// the image map: "-" becomes "_" (so the map name of "s-1" is "s_1"),
// letters, digits and "_" stay, every other byte becomes "_" and two hex
// digits.
CString dotGraphNamePart(const CString &name);

} // namespace FSMSADF

#endif
