// Loading documents from files and the shared parser set-up. See load.h
// for the invariant.
#include "base/xml/load.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>

#include <libxml/catalog.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace ryvo_xml_detail
{
namespace
{
const int parseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Set while an IncludeWindow lives.
IncludeWindow::Opener includeOpener = nullptr;

void silentGeneric(void *, const char *, ...) {}

xmlParserInputPtr entityLoader(const char *url, const char *, xmlParserCtxtPtr ctxt)
{
    if (includeOpener == nullptr || url == nullptr)
        return nullptr;
    return includeOpener(url, ctxt);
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

void FirstError::record(void *self, xmlErrorPtr error)
{
    FirstError *e = static_cast<FirstError *>(self);
    if (e->seen || error == nullptr)
        return;
    e->seen = true;
    for (const char *p = error->message ? error->message : ""; *p; ++p)
        if (*p != '\n' && *p != '\r')
            e->message += *p;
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

bool readRegularFile(const std::string &path, std::string &content)
{
    // O_NONBLOCK: opening a pipe must not wait for a writer; it is refused
    // below like every other kind of file that is not regular.
    int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(fd);
        return false;
    }
    content.clear();
    char buf[65536];
    for (;;)
    {
        ssize_t n = read(fd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            close(fd);
            return false;
        }
        if (n == 0)
            break;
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
    std::string text;
    if (file.empty() || !readRegularFile(file, text))
        return nullptr;
    std::error_code ec;
    std::string url = std::filesystem::absolute(std::filesystem::path(static_cast<const std::string &>(file)), ec)
                          .lexically_normal()
                          .string();
    if (ec)
        return nullptr;
    return parseMemory(text, url.c_str());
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
