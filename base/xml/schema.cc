// Schema validation over libxml2's schema module. See schema.h for the
// invariant.
#include "base/xml/schema.h"

#include <cctype>
#include <climits>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include <libxml/catalog.h>
#include <libxml/parserInternals.h>
#include <libxml/uri.h>
#include <libxml/xmlschemas.h>

#include "base/log/log.h"
#include "base/xml/load.h"
#include "base/xml/tree.h"
#include "base/xml/xml.h"

#ifndef RYVO_INSTALL_DATADIR
#define RYVO_INSTALL_DATADIR "/usr/local/share/ryvoflow-fsmsadf"
#endif

const char *const RYVO_SCHEMA_URL = "http://ryvoflow.org/ryvo/xsd/ryvo-fsmsadf.xsd";

namespace ryvo_xml_detail
{
namespace
{
const char *const catalogFileName = "ryvo-catalog.xml";

// Schemas are read whole into memory: a real one is a few hundred KB at
// most, so a larger file is refused rather than read.
const size_t maxSchemaSize = 8u << 20;

bool hasScheme(const std::string &s)
{
    size_t i = 0;
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '+' ||
                            s[i] == '-' || s[i] == '.'))
        ++i;
    return i > 0 && i < s.size() && s[i] == ':' && std::isalpha(static_cast<unsigned char>(s[0]));
}

bool startsWith(const std::string &s, const char *prefix)
{
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// "file:///a/b" and "file://localhost/a/b" name /a/b, "file:x" names x;
// a file URL on another host names nothing.
std::string fileUrlToPath(const std::string &url)
{
    std::string rest = url.substr(5);
    if (startsWith(rest, "//"))
    {
        rest = rest.substr(2);
        if (startsWith(rest, "localhost/"))
            rest = rest.substr(9);
        else if (!startsWith(rest, "/"))
            return "";
    }
    char *plain = xmlURIUnescapeString(rest.c_str(), 0, nullptr);
    if (plain == nullptr)
        return "";
    std::string path(plain);
    xmlFree(plain);
    return path;
}

std::string programDirectory()
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

// Opens the includes and imports of a schema being compiled, under the
// same rule as the schema itself (libxml2 has made the location absolute
// against the including schema).
xmlParserInputPtr openSchemaPart(const char *url, xmlParserCtxtPtr ctxt)
{
    CString path = resolveSchemaLocation(url, "");
    std::string text;
    if (path.empty() || !readRegularFile(path, maxSchemaSize, text) || text.size() > static_cast<size_t>(INT_MAX))
        return nullptr;
    xmlParserInputBufferPtr buf =
        xmlParserInputBufferCreateMem(text.data(), static_cast<int>(text.size()), XML_CHAR_ENCODING_NONE);
    if (buf == nullptr)
        return nullptr;
    xmlParserInputPtr input = xmlNewIOInputStream(ctxt, buf, XML_CHAR_ENCODING_NONE);
    if (input == nullptr)
    {
        xmlFreeParserInputBuffer(buf);
        return nullptr;
    }
    // The part's own includes resolve against its name.
    input->filename = reinterpret_cast<char *>(xmlStrdup(xc(path)));
    return input;
}

// Validated schemas by resolved path, and the catalog that maps the design
// schema's URL to the shipped file. Lives to the end of the process.
class SchemaCache
{
public:
    struct Entry
    {
        xmlDocPtr doc;
        xmlSchemaPtr schema;
    };

    ~SchemaCache()
    {
        for (auto &e : entries)
        {
            xmlSchemaFree(e.second.schema);
            xmlFreeDoc(e.second.doc);
        }
        if (catalog != nullptr)
            xmlFreeCatalog(catalog);
    }

    // The catalog beside the program, else the installed one. A private
    // catalog object: no environment variable and no global catalog takes
    // part in the lookup.
    std::string catalogLookup(const std::string &url)
    {
        if (!catalogTried)
        {
            catalogTried = true;
            std::string dir = programDirectory();
            std::string path = dir + "/" + catalogFileName;
            if (dir.empty() || !isRegularFile(path))
                path = std::string(RYVO_INSTALL_DATADIR) + "/" + catalogFileName;
            if (isRegularFile(path))
                catalog = xmlLoadACatalog(path.c_str());
        }
        if (catalog == nullptr)
            return "";
        xmlChar *r = xmlACatalogResolveURI(catalog, BAD_CAST url.c_str());
        if (r == nullptr)
            r = xmlACatalogResolveSystem(catalog, BAD_CAST url.c_str());
        return r == nullptr ? std::string() : std::string(takeXml(r));
    }

    const Entry *load(const CString &path)
    {
        auto it = entries.find(path);
        if (it != entries.end())
            return &it->second;
        std::string text;
        if (!readRegularFile(path, maxSchemaSize, text))
            return nullptr;
        xmlDocPtr doc = parseMemory(text, path.c_str());
        if (doc == nullptr)
            return nullptr;
        xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewDocParserCtxt(doc);
        if (pctxt == nullptr)
        {
            xmlFreeDoc(doc);
            return nullptr;
        }
        xmlSchemaSetParserStructuredErrors(pctxt, silentStructured, nullptr);
        xmlSchemaPtr schema;
        {
            IncludeWindow includes(openSchemaPart);
            schema = xmlSchemaParse(pctxt);
        }
        xmlSchemaFreeParserCtxt(pctxt);
        if (schema == nullptr)
        {
            xmlFreeDoc(doc);
            return nullptr;
        }
        // The compiled schema may refer into its document: keep both.
        return &entries.emplace(path, Entry{doc, schema}).first->second;
    }

private:
    std::map<std::string, Entry> entries;
    xmlCatalogPtr catalog = nullptr;
    bool catalogTried = false;
};

SchemaCache &schemaCache()
{
    static SchemaCache cache;
    return cache;
}

CString documentDirectory(xmlDocPtr doc)
{
    if (doc->URL == nullptr)
        return "";
    std::filesystem::path p(reinterpret_cast<const char *>(doc->URL));
    return p.is_absolute() ? CString(p.parent_path().string()) : CString();
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The schema location the root names: the last word of xsi:schemaLocation,
// else xsi:noNamespaceSchemaLocation. False when it names none.
bool schemaLocationOf(xmlNodePtr root, CString &location)
{
    CString value;
    if (attributeValue(root, "xsi:schemaLocation", value))
    {
        location.clear();
        size_t end = value.size();
        while (end > 0 && isBlank(value[end - 1]))
            --end;
        size_t begin = end;
        while (begin > 0 && !isBlank(value[begin - 1]))
            --begin;
        location = value.substr(begin, end - begin);
        return true;
    }
    if (attributeValue(root, "xsi:noNamespaceSchemaLocation", value))
    {
        location = value;
        location.trim();
        return true;
    }
    return false;
}
} // namespace

CString resolveSchemaLocation(const CString &location, const CString &baseDirectory)
{
    initLibrary();
    std::string loc = location;
    if (loc.empty())
        return "";
    if (hasScheme(loc) && !startsWith(loc, "file:"))
    {
        // Remote locations are never fetched: only the catalog can map one
        // to a local file.
        loc = schemaCache().catalogLookup(loc);
        if (loc.empty() || (hasScheme(loc) && !startsWith(loc, "file:")))
            return "";
    }
    if (startsWith(loc, "file:"))
    {
        loc = fileUrlToPath(loc);
        if (loc.empty())
            return "";
    }
    std::filesystem::path p(loc);
    if (p.is_relative())
    {
        std::error_code ec;
        std::filesystem::path base =
            baseDirectory.empty() ? std::filesystem::current_path(ec) : std::filesystem::path(static_cast<const std::string &>(baseDirectory));
        if (ec)
            return "";
        p = base / p;
    }
    return p.lexically_normal().string();
}

bool validateDocument(xmlDocPtr doc, const std::function<CString()> &writtenForm)
{
    initLibrary();
    xmlNodePtr root = xmlDocGetRootElement(doc);
    CString location;
    if (root == nullptr || !schemaLocationOf(root, location))
        return true;

    const SchemaCache::Entry *schema = nullptr;
    CString path = resolveSchemaLocation(location, documentDirectory(doc));
    if (!path.empty())
        schema = schemaCache().load(path);
    if (schema == nullptr)
    {
        logWarning("cannot load schema file.", 0, std::cerr);
        return false;
    }

    // Validate the written form read back: a tree built in memory carries
    // its xmlns declarations as plain attributes and its elements have no
    // namespace until the text is parsed again.
    FirstError parseError, error;
    xmlDocPtr written;
    {
        CaptureParseErrors capture(parseError);
        written = parseMemory(writtenForm(), reinterpret_cast<const char *>(doc->URL));
    }
    bool valid = false;
    if (written == nullptr)
        error = parseError;
    else
    {
        xmlSchemaValidCtxtPtr vctxt = xmlSchemaNewValidCtxt(schema->schema);
        if (vctxt != nullptr)
        {
            xmlSchemaSetValidStructuredErrors(vctxt, FirstError::record, &error);
            valid = xmlSchemaValidateDoc(vctxt, written) == 0;
            xmlSchemaFreeValidCtxt(vctxt);
        }
        xmlFreeDoc(written);
    }
    if (!valid)
        logWarning("Document does not pass schema validation. Reason: " + error.message, 0, std::cerr);
    return valid;
}
} // namespace ryvo_xml_detail
