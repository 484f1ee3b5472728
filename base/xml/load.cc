// Loading documents from files and the shared parser set-up. See load.h
// for the invariant.
#include "base/xml/load.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include <libxml/catalog.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include "base/xml/tree.h"

namespace ryvo_xml_detail
{
namespace
{
// NOENT substitutes internal entities as the document is parsed, within
// libxml2's default expansion limits; external ones reach entityLoader.
// NOBLANKS leaves out the white space that only indents elements between
// elements (text beside it, and white space that is an element's whole
// content, stay): the trees are smaller and are written indented anew.
const int parseOptions =
    XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Set while an IncludeWindow lives.
IncludeWindow::Opener includeOpener = nullptr;

// What happened during the parse of one document file.
struct LoadWatch
{
    xmlParserCtxtPtr ctxt = nullptr;
    FirstError first;   // the first error of the parse
    FirstError refusal; // the first thing that makes the parsed tree unusable

    // The line of the document the parser is at: errors inside entity text
    // carry lines of that text, which mean nothing to the reader.
    int documentLine(int fallback) const
    {
        if (ctxt != nullptr && ctxt->inputNr > 0 && ctxt->inputTab[0] != nullptr)
            return ctxt->inputTab[0]->line;
        return fallback;
    }

    void refuse(const CString &message)
    {
        int line = documentLine(0);
        first.note(line, message.c_str());
        refusal.note(line, message.c_str());
    }

    static void record(void *self, xmlErrorPtr error)
    {
        LoadWatch *w = static_cast<LoadWatch *>(self);
        if (error == nullptr)
            return;
        int line = w->documentLine(error->line);
        w->first.note(line, error->message);
        // A reference to an entity that is not declared is only a warning
        // when the document has an external subset (which is never read);
        // the reference would read as empty.
        if (error->code == XML_ERR_UNDECLARED_ENTITY || error->code == XML_WAR_UNDECLARED_ENTITY)
            w->refusal.note(line, error->message);
    }
};

// Set while a document file is parsed.
LoadWatch *activeLoad = nullptr;

CString lastLoadError;

void silentGeneric(void *, const char *, ...) {}

xmlParserInputPtr entityLoader(const char *url, const char *, xmlParserCtxtPtr ctxt)
{
    if (includeOpener != nullptr && url != nullptr)
        return includeOpener(url, ctxt);
    if (activeLoad != nullptr)
        activeLoad->refuse("Refused to read external entity '" + CString(url ? url : "") + "'.");
    return nullptr;
}

// An entity reference left in the tree would read as empty text; NOENT
// leaves none behind for declared internal entities.
xmlNodePtr findEntityReference(xmlNodePtr top)
{
    xmlNodePtr found = nullptr;
    findInSubtree(top, [&found](xmlNodePtr n) {
        if (n->type == XML_ENTITY_REF_NODE)
            found = n;
        else if (n->type == XML_ELEMENT_NODE)
            for (xmlAttrPtr a = n->properties; a != nullptr && found == nullptr; a = a->next)
                for (xmlNodePtr c = a->children; c != nullptr && found == nullptr; c = c->next)
                    if (c->type == XML_ENTITY_REF_NODE)
                        found = c;
        return found != nullptr;
    });
    return found;
}

// Parses a document file from its open descriptor, as it is read (the
// file's text is never held whole beside its tree), keeping track of the
// errors and of what makes the document unusable.
xmlDocPtr parseDocument(int fd, const std::string &url, FirstError &reason)
{
    LoadWatch watch;
    watch.ctxt = xmlNewParserCtxt();
    if (watch.ctxt == nullptr)
    {
        reason.note(0, "Out of memory.");
        return nullptr;
    }
    activeLoad = &watch;
    xmlSetStructuredErrorFunc(&watch, LoadWatch::record);
    xmlDocPtr doc = xmlCtxtReadFd(watch.ctxt, fd, url.c_str(), nullptr, parseOptions);
    xmlSetStructuredErrorFunc(nullptr, silentStructured);
    activeLoad = nullptr;
    xmlFreeParserCtxt(watch.ctxt);

    // Without a document type declaration no entity is declared, and a
    // reference to an undeclared one is a fatal error of the parse.
    const bool declaresEntities = doc != nullptr && (doc->intSubset != nullptr || doc->extSubset != nullptr);
    if (declaresEntities && !watch.refusal.seen)
        if (xmlNodePtr ref = findEntityReference(reinterpret_cast<xmlNodePtr>(doc)))
            watch.refusal.note(static_cast<int>(xmlGetLineNo(ref)),
                               ("Entity '" + fromXml(ref->name) + "' cannot be expanded.").c_str());
    if (doc != nullptr && watch.refusal.seen)
    {
        xmlFreeDoc(doc);
        doc = nullptr;
        reason = watch.refusal;
    }
    else if (doc == nullptr)
    {
        reason = watch.first;
        if (!reason.seen)
            reason.note(0, "Not well-formed XML.");
    }
    return doc;
}
} // namespace

void silentStructured(void *, xmlErrorPtr) {}

void initLibrary()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    xmlInitParser();
    xmlSetGenericErrorFunc(nullptr, silentGeneric);
    xmlSetStructuredErrorFunc(nullptr, silentStructured);
    xmlSetExternalEntityLoader(entityLoader);
    // No catalog processing instructions in documents, no global catalogs.
    xmlCatalogSetDefaults(XML_CATA_ALLOW_NONE);
}

void FirstError::note(int atLine, const char *text)
{
    if (seen)
        return;
    seen = true;
    line = atLine;
    message.clear();
    bool lineEnd = false;
    for (const char *p = text ? text : ""; *p; ++p)
    {
        if (*p == '\n' || *p == '\r')
        {
            lineEnd = true;
            continue;
        }
        if (lineEnd && !message.empty())
            message += ' ';
        lineEnd = false;
        message += *p;
    }
}

void FirstError::record(void *self, xmlErrorPtr error)
{
    if (error != nullptr)
        static_cast<FirstError *>(self)->note(error->line, error->message);
}

CaptureParseErrors::CaptureParseErrors(FirstError &e)
{
    xmlSetStructuredErrorFunc(&e, FirstError::record);
}

CaptureParseErrors::~CaptureParseErrors()
{
    xmlSetStructuredErrorFunc(nullptr, silentStructured);
}

bool isRegularFile(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int openRegularFile(const std::string &path, CString *why, off_t *size)
{
    auto fail = [why](const CString &reason) {
        if (why != nullptr)
            *why = reason;
        return -1;
    };
    // O_NONBLOCK: opening a pipe must not wait for a writer; it is refused
    // below like every other kind of file that is not regular.
    int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(std::strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(fd);
        return fail("Not a regular file.");
    }
    if (size != nullptr)
        *size = st.st_size;
    return fd;
}

bool readRegularFile(const std::string &path, size_t maxSize, std::string &content, CString *why)
{
    auto fail = [why](const CString &reason) {
        if (why != nullptr)
            *why = reason;
        return false;
    };
    off_t size = 0;
    int fd = openRegularFile(path, why, &size);
    if (fd < 0)
        return false;
    const CString tooLarge = "Larger than " + CString(static_cast<unsigned long>(maxSize)) + " bytes.";
    if (static_cast<unsigned long long>(size) > maxSize)
    {
        close(fd);
        return fail(tooLarge);
    }
    content.clear();
    content.reserve(static_cast<size_t>(size));
    char buf[65536];
    for (;;)
    {
        ssize_t n = read(fd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            int e = errno;
            close(fd);
            return fail(std::strerror(e));
        }
        if (n == 0)
            break;
        // The file may grow while it is read.
        if (content.size() + static_cast<size_t>(n) > maxSize)
        {
            close(fd);
            return fail(tooLarge);
        }
        content.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

xmlDocPtr parseMemory(const std::string &text, const char *url)
{
    if (text.size() > static_cast<size_t>(INT_MAX))
        return nullptr;
    return xmlReadMemory(text.data(), static_cast<int>(text.size()), url, nullptr, parseOptions);
}

xmlDocPtr loadDocumentFile(const CString &file)
{
    initLibrary();
    lastLoadError.clear();
    if (file.empty())
    {
        lastLoadError = "No file name given.";
        return nullptr;
    }
    CString why;
    const int fd = openRegularFile(file, &why, nullptr);
    if (fd < 0)
    {
        lastLoadError = file + ": " + why;
        return nullptr;
    }
    std::error_code ec;
    std::string url = std::filesystem::absolute(std::filesystem::path(static_cast<const std::string &>(file)), ec)
                          .lexically_normal()
                          .string();
    if (ec)
    {
        close(fd);
        lastLoadError = file + ": " + CString(ec.message());
        return nullptr;
    }
    FirstError reason;
    xmlDocPtr doc = parseDocument(fd, url, reason);
    close(fd);
    if (doc == nullptr)
        lastLoadError = file + (reason.line > 0 ? ":" + CString(reason.line) : CString()) + ": " + reason.message;
    return doc;
}

IncludeWindow::IncludeWindow(Opener opener)
{
    includeOpener = opener;
}

IncludeWindow::~IncludeWindow()
{
    includeOpener = nullptr;
}
} // namespace ryvo_xml_detail

CString CLastLoadError()
{
    return ryvo_xml_detail::lastLoadError;
}
