// Loading documents from files, and the parser set-up that every parse of
// the XML layer shares.
//
// Invariant: nothing a document says can make the tool read another file
// or reach the network. A document file is read here (regular files only)
// and parsed from memory, without DTD loading, network access or XInclude;
// the external entity loader refuses everything, except while a schema is
// being compiled, when an IncludeWindow hands the schema's own includes and
// imports to validation's opener.
#ifndef RYVO_BASE_XML_LOAD_H
#define RYVO_BASE_XML_LOAD_H

#include <string>

#include "base/string/cstring.h"

struct _xmlDoc;
struct _xmlError;
struct _xmlParserCtxt;
struct _xmlParserInput;

namespace ryvo_xml_detail
{
// Initialises libxml2 once: silent error handlers, the refusing external
// entity loader, no catalogs.
void initLibrary();

// Structured error handler that drops the error.
void silentStructured(void *, _xmlError *);

// Remembers the first error message of a parse or a validation, with its
// line ends removed.
struct FirstError
{
    bool seen = false;
    CString message;

    static void record(void *self, _xmlError *error);
};

// Routes the errors of the parser to a FirstError while it lives.
class CaptureParseErrors
{
public:
    explicit CaptureParseErrors(FirstError &e);
    ~CaptureParseErrors();
    CaptureParseErrors(const CaptureParseErrors &) = delete;
    CaptureParseErrors &operator=(const CaptureParseErrors &) = delete;
};

bool isRegularFile(const std::string &path);
// Reads a regular file whole; false for anything else (missing, a
// directory, a device, a pipe), which is refused without reading.
bool readRegularFile(const std::string &path, std::string &content);

// Parses a document from memory with the layer's parse options; `url` is
// the document's own name (relative references resolve against it). Null
// when the text is not well-formed.
_xmlDoc *parseMemory(const std::string &text, const char *url);

// Reads and parses a document file; null when it cannot be read or is not
// well-formed.
_xmlDoc *loadDocumentFile(const CString &file);

// While an IncludeWindow lives, the external entity loader hands every
// request to `opener` instead of refusing it. Schema compilation opens one
// so that a schema can include and import its own parts.
class IncludeWindow
{
public:
    using Opener = _xmlParserInput *(*)(const char *url, _xmlParserCtxt *ctxt);
    explicit IncludeWindow(Opener opener);
    ~IncludeWindow();
    IncludeWindow(const IncludeWindow &) = delete;
    IncludeWindow &operator=(const IncludeWindow &) = delete;
};
} // namespace ryvo_xml_detail

#endif
