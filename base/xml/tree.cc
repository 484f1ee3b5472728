// The DOM view of a libxml2 tree: names, lookups, copies, serialisation.
// See tree.h for the invariants.
#include "base/xml/tree.h"

#include <string>
#include <vector>

#include <libxml/xmlsave.h>

#include "base/exception/exception.h"

namespace ryvo_xml_detail
{
// Presents libxml2 nodes under their qualified names and turns failed allocations, bad names and
// node kinds that cannot be copied into CException. Apart from the fixed "#..." names, lookups of
// nodes, attributes and namespace declarations all compare through qnameEquals while following
// libxml2's sibling lists. Whole-subtree work goes through findInSubtree, which descends by way of
// firstChild. Serialising writes the tree as it stands, so a caller that wants empty text nodes
// left out has to call pruneEmptyText first.
CString takeXml(xmlChar *s)
{
    CString r = fromXml(s);
    xmlFree(s);
    return r;
}

// ---- names --------------------------------------------------------------

namespace
{
bool qnameEquals(const xmlChar *prefix, const xmlChar *local, const CString &name)
{
    const char *l = reinterpret_cast<const char *>(local ? local : BAD_CAST "");
    if (prefix == nullptr)
        return name == l;
    const char *p = reinterpret_cast<const char *>(prefix);
    size_t pl = std::char_traits<char>::length(p);
    // Compares in place, without joining prefix and local part into a new string. For prefix "xs",
    // local "element" and name "xs:element", pl is 2, name[2] is the colon and the rest from index
    // 3 must equal "element". The size test comes first so that name[pl] is inside the string.
    return name.size() > pl && name.compare(0, pl, p) == 0 && name[pl] == ':' &&
           name.compare(pl + 1, CString::npos, l) == 0;
}

// Null means that the kind has no fixed name, and callers then go on to n->name.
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

// Only elements and documents have children in the DOM sense. Text nodes
// have none, and libxml2 points an entity reference's children at the
// entity declaration, which must not be walked.
bool hasChildList(xmlNodePtr n)
{
    return n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE ||
           n->type == XML_HTML_DOCUMENT_NODE || n->type == XML_DOCUMENT_FRAG_NODE;
}

// Documents, attributes and DTD declarations fall to the default; copyInto turns that answer into
// an exception.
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
} // namespace

CString domName(xmlNodePtr n)
{
    if (const char *f = fixedDomName(n))
        return f;
    CString local = fromXml(n->name);
    // The type is tested before ns is read because libxml2's DTD structures hold other fields at
    // that place.
    if (n->type == XML_ELEMENT_NODE && n->ns && n->ns->prefix)
        return fromXml(n->ns->prefix) + ":" + local;
    return local;
}

bool nameMatches(xmlNodePtr n, const CString &name)
{
    if (name.empty())
        return true;
    if (const char *f = fixedDomName(n))
        return name == f;
    // An element in a default namespace has an ns without a prefix, so it matches on its local
    // name alone. The namespace URI is never compared.
    if (n->type == XML_ELEMENT_NODE && n->ns)
        return qnameEquals(n->ns->prefix, n->name, name);
    return qnameEquals(nullptr, n->name, name);
}

namespace
{
// Characters of an ASCII name without a prefix: 1 may start it, 2 only
// follow.
struct PlainNameTable
{
    // Bytes not set below stay 0, among them the colon and all non-ASCII bytes, which sends such
    // names to libxml2's own check.
    unsigned char kind[256] = {};
    PlainNameTable()
    {
        for (int c = 'a'; c <= 'z'; c++)
            kind[c] = kind[c - 'a' + 'A'] = 1;
        kind[static_cast<unsigned char>('_')] = 1;
        for (int c = '0'; c <= '9'; c++)
            kind[c] = 2;
        kind[static_cast<unsigned char>('-')] = kind[static_cast<unsigned char>('.')] = 2;
    }
};
const PlainNameTable plainName;

// An ASCII name without a prefix, as writers use them by the hundred
// thousand: a valid name without asking libxml2.
bool isPlainName(const CString &name)
{
    // "a-1" passes, "1a" fails here on its first character, and "x:a" fails in the loop on the
    // colon. The casts keep bytes above 127 from becoming negative indexes.
    if (name.empty() || plainName.kind[static_cast<unsigned char>(name[0])] != 1)
        return false;
    for (char c : name)
        if (plainName.kind[static_cast<unsigned char>(c)] == 0)
            return false;
    return true;
}
} // namespace

void checkName(const CString &name, const char *operation)
{
    if (isPlainName(name))
        return;
    // Names that are not plain can still be valid, such as "xs:element". The 0 means that
    // surrounding blanks are not tolerated.
    if (xmlValidateQName(xc(name), 0) != 0)
        throw CException(CString("(") + operation + ") Invalid XML name '" + name + "'.");
}

xmlNodePtr firstChild(xmlNodePtr n)
{
    return hasChildList(n) ? n->children : nullptr;
}

xmlNodePtr findFrom(xmlNodePtr n, const CString &name)
{
    // Starts at `n` itself, and a null `n` gives null, so the result of firstChild can be passed
    // in unchecked.
    for (; n != nullptr; n = n->next)
        if (nameMatches(n, name))
            return n;
    return nullptr;
}

// ---- attributes ---------------------------------------------------------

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
        // The default declaration has no prefix and answers to "xmlns"; one for "xs" is compared
        // as prefix "xmlns" with local part "xs".
        if (ns->prefix == nullptr ? name == "xmlns" : qnameEquals(BAD_CAST "xmlns", ns->prefix, name))
            return ns;
    }
    return nullptr;
}

bool attributeValue(xmlNodePtr n, const CString &name, CString &value)
{
    // Real attributes win over declarations, and `value` is left untouched when neither is found.
    if (xmlAttrPtr a = findAttribute(n, name))
    {
        // A value of one text node, as nearly every value is, is read in
        // place; xmlNodeGetContent would return a copy to be freed again.
        xmlNodePtr t = a->children;
        if (t != nullptr && t->next == nullptr && t->type == XML_TEXT_NODE)
            value = fromXml(t->content != nullptr ? t->content : BAD_CAST "");
        else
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

xmlNodePtr copyInto(xmlNodePtr src, xmlDocPtr doc, const char *operation)
{
    if (!isCopyable(src))
        throw CException(CString("(") + operation + ") Node '" + domName(src) + "' cannot be copied.");
    // The 1 asks for a recursive copy with attributes and namespaces. The result is not linked
    // anywhere yet, so the caller must insert it, keep it or free it.
    xmlNodePtr copy = xmlDocCopyNode(src, doc, 1);
    if (copy == nullptr)
        throw CException(CString("(") + operation + ") Out of memory.");
    return copy;
}

// Empty text nodes make libxml2 print "<x></x>" and stop indenting the
// whole subtree; they carry nothing, so the written form leaves them out.
void pruneEmptyText(xmlNodePtr top)
{
    // Nodes are collected first and freed afterwards, because findInSubtree still reads a node's
    // links after the predicate returns. Returning false each time makes the walk cover the whole
    // subtree.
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

bool hasEmptyText(xmlNodePtr top)
{
    return findInSubtree(top, [](xmlNodePtr n) {
               return n->type == XML_TEXT_NODE && (n->content == nullptr || n->content[0] == 0);
           }) != nullptr;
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
    // Closing flushes what the save context still holds, so the buffer is read only after this.
    xmlSaveClose(ctxt);
    CString out(std::string(reinterpret_cast<const char *>(xmlBufferContent(buf)),
                            static_cast<size_t>(xmlBufferLength(buf))));
    xmlBufferFree(buf);
    return out;
}
} // namespace ryvo_xml_detail

namespace ryvo_xml_detail
{
namespace
{
int writeToStream(void *context, const char *buffer, int len)
{
    static_cast<std::ostream *>(context)->write(buffer, len);
    return len;
}

// Called when the save context closes; the stream belongs to the caller, so it is left open and
// success is reported.
int keepStreamOpen(void *)
{
    return 0;
}
} // namespace

void saveToStream(xmlDocPtr doc, std::ostream &out, int options)
{
    xmlSaveCtxtPtr ctxt = xmlSaveToIO(writeToStream, keepStreamOpen, &out, "UTF-8", options);
    if (ctxt == nullptr)
        throw CException("(XML) Cannot serialise the document.");
    xmlSaveDoc(ctxt, doc);
    xmlSaveClose(ctxt);
}
} // namespace ryvo_xml_detail
