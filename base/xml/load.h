// Loading documents from files, and the parser set-up that every parse of
// the XML layer shares.
//
// Invariant: loading a document reads that one file and nothing else,
// never reaches the network, and never reads an entity reference as empty
// (validation reads the schema a document names: see schema.h). A document
// file is read here (regular files only) and parsed from memory without DTD
// loading, network access or XInclude. Internal entities are
// substituted while parsing, under libxml2's default limits on entity
// expansion (never XML_PARSE_HUGE), so an entity bomb fails the parse. The
// external entity loader refuses everything, except while a schema is being
// compiled, when an IncludeWindow hands the schema's own includes and
// imports to validation's opener; a document that asks for an external
// entity, or refers to one that is not declared, is refused.
#ifndef RYVO_BASE_XML_LOAD_H
#define RYVO_BASE_XML_LOAD_H

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "base/string/cstring.h"

struct _xmlDoc;
struct _xmlError;
struct _xmlParserCtxt;
struct _xmlParserInput;

// Why the last CLoadDocument (or CXmlDocument(file)) failed, as the parser
// or the file system gives it: "<file>:<line>: <message>" for a document
// that does not parse or is refused, "<file>: <message>" for a file that
// cannot be read, with the file named as the caller named it. Empty after
// a load that succeeded.
CString CLastLoadError();

namespace ryvo_xml_detail
{
// Initialises libxml2 once: silent error handlers, the refusing external
// entity loader, no catalogs.
void initLibrary();

// Structured error handler that drops the error.
void silentStructured(void *, _xmlError *);

// The first error of a parse or a validation: its line and its message on
// one line (inner line ends become blanks, trailing ones go).
struct FirstError
{
    bool seen = false;
    int line = 0;
    CString message;

    void note(int atLine, const char *text);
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
// Opens a regular file for reading; anything else (missing, a directory, a
// device, a pipe) is refused with -1 without waiting for it, `why` (when
// given) receiving the reason. `size` (when given) receives its size.
int openRegularFile(const std::string &path, CString *why, off_t *size);
// Reads a regular file of at most `maxSize` bytes whole. Anything else
// (missing, a directory, a device, a pipe, a larger file) is refused
// without reading it to the end; `why` (when given) receives the reason.
bool readRegularFile(const std::string &path, size_t maxSize, std::string &content,
                     CString *why = nullptr);

// Parses a document from memory with the layer's parse options; `url` is
// the document's own name (relative references resolve against it). Null
// when the text is not well-formed.
_xmlDoc *parseMemory(const std::string &text, const char *url);

// Reads and parses a document file; null when it cannot be read, is not
// well-formed or is refused (see the invariant), with the reason in
// CLastLoadError.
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
