// The DOM view of a libxml2 tree that the handle classes and validation
// share: node and attribute names as the DOM writes them, lookups by name,
// deep copies into a document and serialisation to a string.
//
// Invariants: a name compares against the qualified name as written
// ("prefix:local"; text, comments and CDATA by their fixed "#..." names),
// and only elements and documents have children, so a walk never enters
// an entity declaration or the inside of a text node.
#ifndef RYVO_BASE_XML_TREE_H
#define RYVO_BASE_XML_TREE_H

#include <libxml/tree.h>

#include <ostream>

#include "base/string/cstring.h"

class CXmlDocument;
class CXmlNode;

namespace ryvo_xml_detail
{
// The argument checks of the XML layer's operations: a null handle, or a
// node handle that holds no node, throws "(<operation>) No XML node
// given." or "(<operation>) No XML document given.". Defined in xml.cc.
void require(const CXmlNode *n, const char *operation);
void require(const CXmlDocument *d, const char *operation);

inline const xmlChar *xc(const CString &s)
{
    return reinterpret_cast<const xmlChar *>(s.c_str());
}

inline CString fromXml(const xmlChar *s)
{
    return CString(reinterpret_cast<const char *>(s));
}

// Takes over a string that libxml2 allocated.
CString takeXml(xmlChar *s);

// The DOM name: "prefix:local" for elements, the fixed "#..." names for
// text, comments, CDATA and documents, the target or name otherwise.
CString domName(xmlNodePtr n);
// An empty name matches any node.
bool nameMatches(xmlNodePtr n, const CString &name);
// Throws "(<operation>) Invalid XML name '<name>'." for a name that is no
// qualified XML name.
void checkName(const CString &name, const char *operation);

// The first child of a node that has a child list in the DOM sense.
xmlNodePtr firstChild(xmlNodePtr n);
// The first node from `n` on (n, n->next, ...) whose name matches.
xmlNodePtr findFrom(xmlNodePtr n, const CString &name);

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

// Attributes are matched on their qualified name; namespace declarations
// count as attributes named "xmlns" and "xmlns:prefix".
xmlAttrPtr findAttribute(xmlNodePtr n, const CString &name);
xmlNsPtr findNsDecl(xmlNodePtr n, const CString &name);
// The value of an attribute or namespace declaration; false when the node
// has neither of that name.
bool attributeValue(xmlNodePtr n, const CString &name, CString &value);

// A deep copy of `src` owned by `doc`; namespaces that the copy uses but
// that were declared above `src` are declared on the copy. Throws
// "(<operation>) ..." for a node kind that cannot be copied.
xmlNodePtr copyInto(xmlNodePtr src, xmlDocPtr doc, const char *operation);
// Removes the empty text nodes under `top` (and frees them).
void pruneEmptyText(xmlNodePtr top);
// True when the subtree under `top` holds an empty text node.
bool hasEmptyText(xmlNodePtr top);
// `node` (the whole document when null) serialised in UTF-8.
CString saveToString(xmlDocPtr doc, xmlNodePtr node, int options);
// The whole document serialised in UTF-8 straight into `out`, in chunks;
// a failed write shows in the state of `out`.
void saveToStream(xmlDocPtr doc, std::ostream &out, int options);
} // namespace ryvo_xml_detail

#endif
