// The XML layer over libxml2: document and node handles, loading,
// serialisation and schema validation.
//
// Invariants:
// - Every handle shares ownership of its libxml2 document (DocRef); the
//   document and every node ever unlinked from it are freed together when
//   the last handle goes, so a handle never dangles.
// - Nodes never move between documents: insertion always copies into the
//   target document. Removed or replaced nodes stay alive (unlinked) until
//   their document is freed, because handles may still point at them.
// - Nothing a document says can make the tool read another file or reach
//   the network: files are read here (regular files only) and parsed from
//   memory without DTD loading or entity expansion, and the external entity
//   loader refuses everything except the schema files validation asks for.
#include "base/xml/xml.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <libxml/catalog.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>

#include "base/exception/exception.h"
#include "base/log/log.h"

#ifndef RYVO_INSTALL_DATADIR
#define RYVO_INSTALL_DATADIR "/usr/local/share/ryvoflow-fsmsadf"
#endif

const char *const RYVO_SCHEMA_URL = "http://ryvoflow.org/ryvo/xsd/ryvo-fsmsadf.xsd";

namespace ryvo_xml_detail
{
struct DocRef
{
    explicit DocRef(xmlDocPtr d) : doc(d) {}
    ~DocRef()
    {
        // Unlinked nodes first: freeing a node consults its document's
        // dictionary.
        for (xmlNodePtr n : unlinked)
            xmlFreeNode(n);
        xmlFreeDoc(doc);
        for (xmlNsPtr ns : unlinkedNs)
            xmlFreeNs(ns);
    }
    DocRef(const DocRef &) = delete;
    DocRef &operator=(const DocRef &) = delete;

    void keep(xmlNodePtr n) { unlinked.push_back(n); }

    xmlDocPtr doc;
    std::vector<xmlNodePtr> unlinked;
    std::vector<xmlNsPtr> unlinkedNs;
};
} // namespace ryvo_xml_detail

using ryvo_xml_detail::DocRef;

namespace
{
const int parseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
const char *const catalogFileName = "ryvo-catalog.xml";

// Set while a schema is being compiled: only then may the entity loader
// open (local, regular) files, namely the schema's includes and imports.
bool schemaLoading = false;

const xmlChar *xc(const CString &s)
{
    return reinterpret_cast<const xmlChar *>(s.c_str());
}

CString fromXml(const xmlChar *s)
{
    return CString(reinterpret_cast<const char *>(s));
}

// Takes over a string that libxml2 allocated.
CString takeXml(xmlChar *s)
{
    CString r = fromXml(s);
    xmlFree(s);
    return r;
}

void silentGeneric(void *, const char *, ...) {}
void silentStructured(void *, xmlErrorPtr) {}

// Remembers the first error message of a parse or a validation.
struct FirstError
{
    bool seen = false;
    CString message;

    static void record(void *self, xmlErrorPtr error)
    {
        FirstError *e = static_cast<FirstError *>(self);
        if (e->seen || error == nullptr)
            return;
        e->seen = true;
        for (const char *p = error->message ? error->message : ""; *p; ++p)
            if (*p != '\n' && *p != '\r')
                e->message += *p;
    }
};

// Routes the errors of the parser to a FirstError while it lives.
class CaptureParseErrors
{
public:
    explicit CaptureParseErrors(FirstError &e) { xmlSetStructuredErrorFunc(&e, FirstError::record); }
    ~CaptureParseErrors() { xmlSetStructuredErrorFunc(nullptr, silentStructured); }
    CaptureParseErrors(const CaptureParseErrors &) = delete;
    CaptureParseErrors &operator=(const CaptureParseErrors &) = delete;
};

bool isRegularFile(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads a regular file whole. Anything else (missing, a directory, a
// device, a pipe) is refused without reading: /dev/zero would never end and
// a pipe could block.
bool readRegularFile(const std::string &path, std::string &content)
{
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

xmlParserInputPtr entityLoader(const char *url, const char *, xmlParserCtxtPtr ctxt)
{
    if (!schemaLoading || url == nullptr)
        return nullptr;
    // libxml2 has made the location absolute against the including schema.
    CString path = ryvo_xml_detail::resolveSchemaLocation(url, "");
    if (path.empty() || !isRegularFile(path))
        return nullptr;
    return xmlNewInputFromFile(ctxt, path.c_str());
}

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

std::shared_ptr<DocRef> newDocRef()
{
    initLibrary();
    xmlDocPtr d = xmlNewDoc(BAD_CAST "1.0");
    if (d == nullptr)
        throw -1;
    return std::make_shared<DocRef>(d);
}

// ---- names --------------------------------------------------------------

bool qnameEquals(const xmlChar *prefix, const xmlChar *local, const CString &name)
{
    const char *l = reinterpret_cast<const char *>(local ? local : BAD_CAST "");
    if (prefix == nullptr)
        return name == l;
    const char *p = reinterpret_cast<const char *>(prefix);
    size_t pl = std::char_traits<char>::length(p);
    return name.size() > pl && name.compare(0, pl, p) == 0 && name[pl] == ':' &&
           name.compare(pl + 1, CString::npos, l) == 0;
}

const char *fixedDomName(xmlNodePtr n)
{
    switch (n->type)
    {
    case XML_TEXT_NODE:
        return "#text";
    case XML_CDATA_SECTION_NODE:
        return "#cdata-section";
    case XML_COMMENT_NODE:
        return "#comment";
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        return "#document";
    case XML_DOCUMENT_FRAG_NODE:
        return "#document-fragment";
    default:
        return nullptr;
    }
}

// The DOM name: "prefix:local" for elements, the fixed "#..." names for
// text, comments, CDATA and documents, the target or name otherwise.
CString domName(xmlNodePtr n)
{
    if (const char *f = fixedDomName(n))
        return f;
    CString local = fromXml(n->name);
    if (n->type == XML_ELEMENT_NODE && n->ns && n->ns->prefix)
        return fromXml(n->ns->prefix) + ":" + local;
    return local;
}

// An empty name matches any node.
bool nameMatches(xmlNodePtr n, const CString &name)
{
    if (name.empty())
        return true;
    if (const char *f = fixedDomName(n))
        return name == f;
    if (n->type == XML_ELEMENT_NODE && n->ns)
        return qnameEquals(n->ns->prefix, n->name, name);
    return qnameEquals(nullptr, n->name, name);
}

void checkName(const CString &name, const char *operation)
{
    if (xmlValidateQName(xc(name), 0) != 0)
        throw CException(CString("(") + operation + ") Invalid XML name '" + name + "'.");
}

// Only elements and documents have children in the DOM sense. Text nodes
// have none, and libxml2 points an entity reference's children at the
// entity declaration, which must not be walked.
bool hasChildList(xmlNodePtr n)
{
    return n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE ||
           n->type == XML_HTML_DOCUMENT_NODE || n->type == XML_DOCUMENT_FRAG_NODE;
}

xmlNodePtr firstChild(xmlNodePtr n)
{
    return hasChildList(n) ? n->children : nullptr;
}

// The first node of the subtree under `top` (itself included), in document
// order, for which `pred` holds.
template <typename Pred> xmlNodePtr findInSubtree(xmlNodePtr top, Pred pred)
{
    xmlNodePtr cur = top;
    while (cur != nullptr)
    {
        if (pred(cur))
            return cur;
        if (xmlNodePtr child = firstChild(cur))
        {
            cur = child;
            continue;
        }
        while (cur != top && cur->next == nullptr)
            cur = cur->parent;
        if (cur == top)
            break;
        cur = cur->next;
    }
    return nullptr;
}

xmlNodePtr findFrom(xmlNodePtr n, const CString &name)
{
    for (; n != nullptr; n = n->next)
        if (nameMatches(n, name))
            return n;
    return nullptr;
}

// ---- attributes ---------------------------------------------------------

// Attributes are matched on their qualified name; namespace declarations
// count as attributes named "xmlns" and "xmlns:prefix".
xmlAttrPtr findAttribute(xmlNodePtr n, const CString &name)
{
    if (n->type != XML_ELEMENT_NODE)
        return nullptr;
    for (xmlAttrPtr a = n->properties; a != nullptr; a = a->next)
        if (qnameEquals(a->ns ? a->ns->prefix : nullptr, a->name, name))
            return a;
    return nullptr;
}

xmlNsPtr findNsDecl(xmlNodePtr n, const CString &name)
{
    if (n->type != XML_ELEMENT_NODE)
        return nullptr;
    for (xmlNsPtr ns = n->nsDef; ns != nullptr; ns = ns->next)
    {
        if (ns->prefix == nullptr ? name == "xmlns" : qnameEquals(BAD_CAST "xmlns", ns->prefix, name))
            return ns;
    }
    return nullptr;
}

bool attributeValue(xmlNodePtr n, const CString &name, CString &value)
{
    if (xmlAttrPtr a = findAttribute(n, name))
    {
        value = takeXml(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a)));
        return true;
    }
    if (xmlNsPtr ns = findNsDecl(n, name))
    {
        value = fromXml(ns->href);
        return true;
    }
    return false;
}

// ---- copying and serialising --------------------------------------------

bool isCopyable(xmlNodePtr n)
{
    switch (n->type)
    {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE:
        return true;
    default:
        return false;
    }
}

// A deep copy of `src` owned by `doc`; namespaces that the copy uses but
// that were declared above `src` are declared on the copy.
xmlNodePtr copyInto(xmlNodePtr src, xmlDocPtr doc, const char *operation)
{
    if (!isCopyable(src))
        throw CException(CString("(") + operation + ") Node '" + domName(src) + "' cannot be copied.");
    xmlNodePtr copy = xmlDocCopyNode(src, doc, 1);
    if (copy == nullptr)
        throw CException(CString("(") + operation + ") Out of memory.");
    return copy;
}

// Empty text nodes make libxml2 print "<x></x>" and stop indenting the
// whole subtree; they carry nothing, so the written form leaves them out.
void pruneEmptyText(xmlNodePtr top)
{
    std::vector<xmlNodePtr> empty;
    findInSubtree(top, [&empty](xmlNodePtr n) {
        if (n->type == XML_TEXT_NODE && (n->content == nullptr || n->content[0] == 0))
            empty.push_back(n);
        return false;
    });
    for (xmlNodePtr n : empty)
    {
        xmlUnlinkNode(n);
        xmlFreeNode(n);
    }
}

CString saveToString(xmlDocPtr doc, xmlNodePtr node, int options)
{
    xmlBufferPtr buf = xmlBufferCreate();
    if (buf == nullptr)
        throw CException("(XML) Out of memory.");
    xmlSaveCtxtPtr ctxt = xmlSaveToBuffer(buf, "UTF-8", options);
    if (ctxt == nullptr)
    {
        xmlBufferFree(buf);
        throw CException("(XML) Cannot serialise the document.");
    }
    if (node == nullptr)
        xmlSaveDoc(ctxt, doc);
    else
        xmlSaveTree(ctxt, node);
    xmlSaveClose(ctxt);
    CString out(std::string(reinterpret_cast<const char *>(xmlBufferContent(buf)),
                            static_cast<size_t>(xmlBufferLength(buf))));
    xmlBufferFree(buf);
    return out;
}

// ---- schemas ------------------------------------------------------------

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
        if (!readRegularFile(path, text))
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
        schemaLoading = true;
        xmlSchemaPtr schema = xmlSchemaParse(pctxt);
        schemaLoading = false;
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

// ---- argument checks ----------------------------------------------------

void require(const CXmlNode *n, const char *operation)
{
    if (n == nullptr || !n->isValid())
        throw CException(CString("(") + operation + ") No XML node given.");
}

void require(const CXmlDocument *d, const char *operation)
{
    if (d == nullptr)
        throw CException(CString("(") + operation + ") No XML document given.");
}

void requireElement(xmlNodePtr n, const char *operation)
{
    if (n->type != XML_ELEMENT_NODE)
        throw CException(CString("(") + operation + ") Node '" + domName(n) +
                         "' cannot hold child nodes.");
}
} // namespace

CString ryvo_xml_detail::resolveSchemaLocation(const CString &location, const CString &baseDirectory)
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

// ---- CXmlDocument -------------------------------------------------------

CXmlDocument::CXmlDocument() : doc(newDocRef()) {}

CXmlDocument::CXmlDocument(const CString &file)
{
    initLibrary();
    std::string text;
    if (file.empty() || !readRegularFile(file, text))
        throw -1;
    std::error_code ec;
    std::string url = std::filesystem::absolute(std::filesystem::path(static_cast<const std::string &>(file)), ec).lexically_normal().string();
    if (ec)
        throw -1;
    xmlDocPtr d = parseMemory(text, url.c_str());
    if (d == nullptr)
        throw -1;
    doc = std::make_shared<DocRef>(d);
}

CXmlDocument::CXmlDocument(std::shared_ptr<DocRef> d) : doc(std::move(d)) {}

CXmlDocument::~CXmlDocument() = default;

void CXmlDocument::setRootCopy(CXmlNode *node)
{
    require(node, "CSetRootCopy");
    if (node->raw()->type != XML_ELEMENT_NODE)
        throw CException("(CSetRootCopy) Only an element can be the root of a document.");
    xmlNodePtr copy = copyInto(node->raw(), doc->doc, "CSetRootCopy");
    xmlNodePtr old = xmlDocSetRootElement(doc->doc, copy);
    if (old != nullptr)
        doc->keep(old);
}

void CXmlDocument::addProcessingInstruction(const CString &target, const CString &data)
{
    checkName(target, "CAddProcessingInstruction");
    xmlNodePtr pi = xmlNewDocPI(doc->doc, xc(target), xc(data));
    if (pi == nullptr)
        throw CException("(CAddProcessingInstruction) Out of memory.");
    xmlAddChild(reinterpret_cast<xmlNodePtr>(doc->doc), pi);
}

void CXmlDocument::save(const CString &file)
{
    CString text = serialize();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        throw CException("Failed opening '" + file + "'.");
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out)
        throw CException("Failed writing '" + file + "'.");
}

CXmlNode *CXmlDocument::getRootNode()
{
    return new CXmlNode(doc, xmlDocGetRootElement(doc->doc));
}

bool CXmlDocument::validate()
{
    initLibrary();
    xmlNodePtr root = xmlDocGetRootElement(doc->doc);
    CString location;
    if (root == nullptr || !schemaLocationOf(root, location))
        return true;

    const SchemaCache::Entry *schema = nullptr;
    CString path = ryvo_xml_detail::resolveSchemaLocation(location, documentDirectory(doc->doc));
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
        written = parseMemory(serialize(), reinterpret_cast<const char *>(doc->doc->URL));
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

CString CXmlDocument::serialize() const
{
    xmlDocPtr copy = xmlCopyDoc(doc->doc, 1);
    if (copy == nullptr)
        throw CException("(COutputDocument) Out of memory.");
    pruneEmptyText(reinterpret_cast<xmlNodePtr>(copy));
    CString text;
    try
    {
        text = saveToString(copy, nullptr, XML_SAVE_FORMAT);
    }
    catch (...)
    {
        xmlFreeDoc(copy);
        throw;
    }
    xmlFreeDoc(copy);
    return text;
}

// ---- CXmlNode -----------------------------------------------------------

CXmlNode::CXmlNode(std::shared_ptr<DocRef> d, _xmlNode *n) : doc(std::move(d)), node(n) {}

CXmlNode::CXmlNode(const CString &name) : doc(), node(nullptr)
{
    initLibrary();
    checkName(name, "CNewNode");
    doc = newDocRef();
    node = xmlNewDocNode(doc->doc, nullptr, xc(name), nullptr);
    if (node == nullptr)
        throw CException("(CNewNode) Out of memory.");
    doc->keep(node);
}

CXmlNode::~CXmlNode() = default;

CString CXmlNode::getName() const
{
    require(this, "CGetNodeName");
    return domName(node);
}

CXmlNode *CXmlNode::getParent() const
{
    require(this, "CGetParentNode");
    return new CXmlNode(doc, node->parent);
}

CXmlNode *CXmlNode::getChild(const CString &name) const
{
    if (node == nullptr)
        return nullptr;
    xmlNodePtr c = findFrom(firstChild(node), name);
    return c ? new CXmlNode(doc, c) : nullptr;
}

CXmlNode *CXmlNode::getNextSibling(const CString &name) const
{
    require(this, "CNextNode");
    xmlNodePtr s = findFrom(node->next, name);
    return s ? new CXmlNode(doc, s) : nullptr;
}

bool CXmlNode::hasChild(const CString &name) const
{
    return node != nullptr && findFrom(firstChild(node), name) != nullptr;
}

CXmlNode *CXmlNode::findDescendant(const CString &name) const
{
    require(this, "CFindNode");
    return new CXmlNode(doc, findInSubtree(node, [&](xmlNodePtr n) { return nameMatches(n, name); }));
}

CString CXmlNode::getText() const
{
    require(this, "CGetNodeText");
    xmlChar *t = xmlNodeGetContent(node);
    return t ? takeXml(t) : CString();
}

void CXmlNode::setText(const CString &text)
{
    require(this, "CSetNodeText");
    switch (node->type)
    {
    case XML_ELEMENT_NODE:
    {
        // The old children may still have handles: unlink, keep.
        while (xmlNodePtr c = node->children)
        {
            xmlUnlinkNode(c);
            doc->keep(c);
        }
        if (!text.empty())
            xmlAddChild(node, xmlNewDocText(node->doc, xc(text)));
        break;
    }
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        // For these kinds the content is stored as given (no entity parsing).
        xmlNodeSetContent(node, xc(text));
        break;
    default:
        throw CException("(CSetNodeText) The text of node '" + domName(node) + "' cannot be set.");
    }
}

CString CXmlNode::getXML() const
{
    require(this, "getXML");
    return saveToString(node->doc, node, 0);
}

CXmlNode *CXmlNode::addChild(const CString &name, const CString &text)
{
    require(this, "CAddNode");
    requireElement(node, "CAddNode");
    checkName(name, "CAddNode");
    xmlNodePtr e = xmlNewDocNode(node->doc, nullptr, xc(name), nullptr);
    xmlNodePtr t = xmlNewDocText(node->doc, xc(text));
    if (e == nullptr || t == nullptr)
    {
        xmlFreeNode(e);
        xmlFreeNode(t);
        throw CException("(CAddNode) Out of memory.");
    }
    xmlAddChild(e, t);
    xmlAddChild(node, e);
    return new CXmlNode(doc, e);
}

CXmlNode *CXmlNode::appendCopy(CXmlNode *other)
{
    require(this, "CAppendNodeCopy");
    require(other, "CAppendNodeCopy");
    requireElement(node, "CAppendNodeCopy");
    xmlNodePtr copy = copyInto(other->raw(), node->doc, "CAppendNodeCopy");
    // A text copy may be merged into a text last child and freed: never use
    // `copy` after this.
    if (xmlAddChild(node, copy) == nullptr)
        xmlFreeNode(copy);
    return other;
}

CXmlNode *CXmlNode::clone() const
{
    require(this, "CCopyNode");
    xmlNodePtr copy = copyInto(node, node->doc, "CCopyNode");
    doc->keep(copy);
    return new CXmlNode(doc, copy);
}

CXmlNode *CXmlNode::replaceWith(CXmlNode *other)
{
    require(this, "CReplaceNode");
    require(other, "CReplaceNode");
    if (node->parent == nullptr)
        throw CException("(CReplaceNode) Node '" + domName(node) + "' has no parent.");
    xmlNodePtr copy = copyInto(other->raw(), node->doc, "CReplaceNode");
    xmlReplaceNode(node, copy);
    doc->keep(node);
    return this;
}

bool CXmlNode::hasAttribute(const CString &name) const
{
    require(this, "CHasAttribute");
    return findAttribute(node, name) != nullptr || findNsDecl(node, name) != nullptr;
}

CString CXmlNode::getAttribute(const CString &name) const
{
    require(this, "CGetAttribute");
    CString value;
    if (!attributeValue(node, name, value))
    {
        std::cerr << domName(node) << " " << name << std::endl;
        throw CException("(CGetAttribute) Node does not have requested attribute.");
    }
    return value;
}

void CXmlNode::setAttribute(const CString &name, const CString &value)
{
    require(this, "CSetAttribute");
    if (node->type != XML_ELEMENT_NODE)
        return;
    checkName(name, "CSetAttribute");
    if (xmlAttrPtr a = findAttribute(node, name))
    {
        xmlSetNsProp(node, a->ns, a->name, xc(value));
        return;
    }
    if (xmlNsPtr ns = findNsDecl(node, name))
    {
        xmlFree(const_cast<xmlChar *>(ns->href));
        ns->href = xmlStrdup(xc(value));
        return;
    }
    // A prefix bound in scope gives a namespaced attribute; otherwise (and
    // for xmlns declarations) the attribute keeps its qualified name as is,
    // which keeps the written attributes in the order they were added.
    size_t colon = name.find(':');
    if (colon != CString::npos && name.compare(0, colon, "xmlns") != 0)
    {
        CString prefix = name.substr(0, colon);
        if (xmlNsPtr ns = xmlSearchNs(node->doc, node, xc(prefix)))
        {
            xmlNewNsProp(node, ns, xc(name.substr(colon + 1)), xc(value));
            return;
        }
    }
    xmlNewNsProp(node, nullptr, xc(name), xc(value));
}

void CXmlNode::removeAttribute(const CString &name)
{
    require(this, "CRemoveAttribute");
    if (node->type != XML_ELEMENT_NODE)
        return;
    if (xmlAttrPtr a = findAttribute(node, name))
    {
        xmlRemoveProp(a);
        return;
    }
    if (xmlNsPtr ns = findNsDecl(node, name))
    {
        // In a parsed tree a declaration is part of the names of the nodes
        // that use it; without it the written document would not be
        // well-formed. Only an unused declaration goes.
        auto uses = [ns](xmlNodePtr n) {
            if (n->type != XML_ELEMENT_NODE)
                return false;
            if (n->ns == ns)
                return true;
            for (xmlAttrPtr a = n->properties; a != nullptr; a = a->next)
                if (a->ns == ns)
                    return true;
            return false;
        };
        if (findInSubtree(node, uses) != nullptr)
            return;
        // Nodes removed earlier (kept for their handles) may still refer to
        // it: unlink it, keep it.
        xmlNsPtr *link = &node->nsDef;
        while (*link != ns)
            link = &(*link)->next;
        *link = ns->next;
        ns->next = nullptr;
        doc->unlinkedNs.push_back(ns);
    }
}

void CXmlNode::removeChild(CXmlNode *child)
{
    require(this, "CRemoveChildNode");
    require(child, "CRemoveChildNode");
    if (child->raw()->parent != node)
        throw CException("(CRemoveChildNode) Node '" + domName(child->raw()) + "' is not a child of '" +
                         domName(node) + "'.");
    xmlUnlinkNode(child->raw());
    doc->keep(child->raw());
}

// ---- free functions -----------------------------------------------------

CXmlDocument *CLoadDocument(const CString &file)
{
    CXmlDocument *doc;
    try
    {
        doc = new CXmlDocument(file);
    }
    catch (int)
    {
        return nullptr;
    }
    if (!doc->validate())
        logWarning("The document '" + file + "' is not valid.", 0, std::cerr);
    return doc;
}

CXmlDocument *CNewDocument()
{
    return new CXmlDocument();
}

CXmlDocument *CCopyDocument(CXmlNode *node)
{
    require(node, "CCopyDocument");
    CXmlDocumentPtr doc(new CXmlDocument());
    doc->setRootCopy(node);
    return doc.release();
}

void CSetRootCopy(CXmlDocument *doc, CXmlNode *node)
{
    require(doc, "CSetRootCopy");
    doc->setRootCopy(node);
}

void CSaveDocument(const CString &file, CXmlDocument *doc)
{
    require(doc, "CSaveDocument");
    doc->save(file);
}

void COutputDocument(std::ostream &out, CXmlDocument *doc, const CString &)
{
    require(doc, "COutputDocument");
    out << doc->serialize();
}

bool CValidateDocument(CXmlDocument *doc)
{
    require(doc, "CValidateDocument");
    return doc->validate();
}

void CAddProcessingInstruction(CXmlDocument *doc, const CString &target, const CString &data)
{
    require(doc, "CAddProcessingInstruction");
    doc->addProcessingInstruction(target, data);
}

void CFreeDocument(CXmlDocument *doc)
{
    delete doc;
}

CXmlNode *CGetRootNode(CXmlDocument *doc)
{
    require(doc, "CGetRootNode");
    return doc->getRootNode();
}

CString CGetNodeName(CXmlNode *node)
{
    require(node, "CGetNodeName");
    return node->getName();
}

bool CIsNode(CXmlNode *node, const CString &name)
{
    require(node, "CIsNode");
    return node->getName() == name;
}

CXmlNode *CGetParentNode(CXmlNode *node)
{
    require(node, "CGetParentNode");
    return node->getParent();
}

CXmlNode *CGetChildNode(CXmlNode *node, const CString &name)
{
    return node ? node->getChild(name) : nullptr;
}

bool CHasChildNode(CXmlNode *node, const CString &name)
{
    return node && node->hasChild(name);
}

CXmlNode *CNextNode(CXmlNode *node, const CString &name)
{
    require(node, "CNextNode");
    return node->getNextSibling(name);
}

unsigned int CCountChildNodes(CXmlNode *node, const CString &name)
{
    if (node == nullptr || !node->isValid())
        return 0;
    unsigned int n = 0;
    for (xmlNodePtr c = findFrom(firstChild(node->raw()), name); c; c = findFrom(c->next, name))
        ++n;
    return n;
}

CXmlNode *CFindNode(CXmlNode *node, const CString &name)
{
    require(node, "CFindNode");
    return node->findDescendant(name);
}

CString CGetNodeText(CXmlNode *node)
{
    require(node, "CGetNodeText");
    return node->getText();
}

void CSetNodeText(CXmlNode *node, const CString &text)
{
    require(node, "CSetNodeText");
    node->setText(text);
}

CXmlNode *CAddNode(CXmlNode *node, const CString &name, const CString &text)
{
    require(node, "CAddNode");
    return node->addChild(name, text);
}

CXmlNode *CAddNode(CXmlNode *node, const CString &name, const char *text)
{
    return CAddNode(node, name, CString(text));
}

CXmlNode *CAddNode(CXmlNode *node, const CString &name, double value)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%.10e", value);
    return CAddNode(node, name, CString(buf));
}

CXmlNode *CNewNode(const CString &name)
{
    return new CXmlNode(name);
}

CXmlNode *CCopyNode(CXmlNode *node)
{
    require(node, "CCopyNode");
    return node->clone();
}

CXmlNode *CAppendNodeCopy(CXmlNode *parent, CXmlNode *node)
{
    require(parent, "CAppendNodeCopy");
    return parent->appendCopy(node);
}

CXmlNode *CReplaceNode(CXmlNode *node, CXmlNode *other)
{
    require(node, "CReplaceNode");
    return node->replaceWith(other);
}

void CRemoveChildNode(CXmlNode *parent, CXmlNode *child)
{
    require(parent, "CRemoveChildNode");
    parent->removeChild(child);
}

void CFreeNode(CXmlNode *node)
{
    delete node;
}

bool CHasAttribute(CXmlNode *node, const CString &name)
{
    require(node, "CHasAttribute");
    return node->hasAttribute(name);
}

CString CGetAttribute(CXmlNode *node, const CString &name)
{
    require(node, "CGetAttribute");
    return node->getAttribute(name);
}

void CAddAttribute(CXmlNode *node, const CString &name, const CString &value)
{
    require(node, "CAddAttribute");
    node->setAttribute(name, value);
}

void CAddAttribute(CXmlNode *node, const CString &name, const char *value)
{
    CAddAttribute(node, name, CString(value));
}

void CAddAttribute(CXmlNode *node, const CString &name, long value)
{
    CAddAttribute(node, name, CString(value));
}

void CSetAttribute(CXmlNode *node, const CString &name, const CString &value)
{
    require(node, "CSetAttribute");
    node->setAttribute(name, value);
}

void CRemoveAttribute(CXmlNode *node, const CString &name)
{
    require(node, "CRemoveAttribute");
    node->removeAttribute(name);
}
