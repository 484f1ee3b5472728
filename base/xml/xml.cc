// The handle classes over libxml2 documents and nodes; the free functions
// of the XML layer over them are in functions.cc.
//
// Invariants:
// - Every handle shares ownership of its libxml2 document (DocRef); the
//   document and every node ever unlinked from it are freed together when
//   the last handle goes, so a handle never dangles.
// - Nodes never move between documents: insertion always copies into the
//   target document, and CMoveNode moves an element only within its own.
//   Removed or replaced nodes stay alive (unlinked) until their document is
//   freed, because handles may still point at them.
// - A document holds an empty text node only when `mayHoldEmptyText` is
//   set: the parser makes none and elements are built without them, so
//   only setting "" on a text node, or copying from a document that may
//   hold one, sets it.
#include "base/xml/xml.h"

#include <fstream>
#include <iostream>
#include <vector>

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include "base/exception/exception.h"
#include "base/xml/load.h"
#include "base/xml/schema.h"
#include "base/xml/tree.h"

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
    // `n` is linked into a tree of this document again.
    void release(xmlNodePtr n)
    {
        for (auto it = unlinked.begin(); it != unlinked.end(); ++it)
            if (*it == n)
            {
                unlinked.erase(it);
                return;
            }
    }
    // A copy from `from` is inserted into this document.
    void copiedFrom(const DocRef &from) { mayHoldEmptyText = mayHoldEmptyText || from.mayHoldEmptyText; }

    xmlDocPtr doc;
    std::vector<xmlNodePtr> unlinked;
    std::vector<xmlNsPtr> unlinkedNs;
    bool mayHoldEmptyText = false;
};
} // namespace ryvo_xml_detail

using namespace ryvo_xml_detail;

void ryvo_xml_detail::require(const CXmlNode *n, const char *operation)
{
    if (n == nullptr || !n->isValid())
        throw CException(CString("(") + operation + ") No XML node given.");
}

void ryvo_xml_detail::require(const CXmlDocument *d, const char *operation)
{
    if (d == nullptr)
        throw CException(CString("(") + operation + ") No XML document given.");
}

namespace
{
std::shared_ptr<DocRef> newDocRef()
{
    initLibrary();
    xmlDocPtr d = xmlNewDoc(BAD_CAST "1.0");
    if (d == nullptr)
        throw -1;
    // Element and attribute names from a dictionary, as in a parsed
    // document: a built tree repeats a few names many times, and each
    // would otherwise be a string of its own. Freed with the document.
    d->dict = xmlDictCreate();
    if (d->dict == nullptr)
    {
        xmlFreeDoc(d);
        throw -1;
    }
    return std::make_shared<DocRef>(d);
}

// ---- argument checks ----------------------------------------------------

void requireElement(xmlNodePtr n, const char *operation)
{
    if (n->type != XML_ELEMENT_NODE)
        throw CException(CString("(") + operation + ") Node '" + domName(n) +
                         "' cannot hold child nodes.");
}
} // namespace

// ---- CXmlDocument -------------------------------------------------------

CXmlDocument::CXmlDocument() : doc(newDocRef()) {}

CXmlDocument::CXmlDocument(const CString &file)
{
    xmlDocPtr d = loadDocumentFile(file);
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
    doc->copiedFrom(*node->ref());
    xmlNodePtr old = xmlDocSetRootElement(doc->doc, copy);
    if (old != nullptr)
        doc->keep(old);
}

CXmlNode *CXmlDocument::newRoot(const CString &name)
{
    checkName(name, "CNewRootNode");
    xmlNodePtr root = xmlNewDocNode(doc->doc, nullptr, xc(name), nullptr);
    if (root == nullptr)
        throw CException("(CNewRootNode) Out of memory.");
    xmlNodePtr old = xmlDocSetRootElement(doc->doc, root);
    if (old != nullptr)
        doc->keep(old);
    return new CXmlNode(doc, root);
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
    return validateDocument(doc->doc, [this] { return serialize(); });
}

namespace
{
// The document as it is written: empty text nodes make libxml2 print
// "<x></x>" and stop indenting the whole subtree, so they are left out.
// Elements are built without them; only when the tree holds one (text set
// to "" on a text node) is a pruned copy written instead, since the nodes
// themselves may still have handles.
class WrittenForm
{
public:
    explicit WrittenForm(const DocRef &ref) : doc(ref.doc)
    {
        xmlDocPtr d = ref.doc;
        if (!ref.mayHoldEmptyText || !hasEmptyText(reinterpret_cast<xmlNodePtr>(d)))
            return;
        copy = xmlCopyDoc(d, 1);
        if (copy == nullptr)
            throw CException("(COutputDocument) Out of memory.");
        pruneEmptyText(reinterpret_cast<xmlNodePtr>(copy));
        doc = copy;
    }
    ~WrittenForm()
    {
        if (copy != nullptr)
            xmlFreeDoc(copy);
    }
    WrittenForm(const WrittenForm &) = delete;
    WrittenForm &operator=(const WrittenForm &) = delete;

    xmlDocPtr doc;

private:
    xmlDocPtr copy = nullptr;
};
} // namespace

CString CXmlDocument::serialize() const
{
    WrittenForm form(*doc);
    return saveToString(form.doc, nullptr, XML_SAVE_FORMAT);
}

void CXmlDocument::write(std::ostream &out) const
{
    WrittenForm form(*doc);
    saveToStream(form.doc, out, XML_SAVE_FORMAT);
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
        if (text.empty() && node->type == XML_TEXT_NODE)
            doc->mayHoldEmptyText = true;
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
    // No text node for empty text: it would carry nothing and only be
    // pruned again when the document is written.
    xmlNodePtr e = xmlNewDocNode(node->doc, nullptr, xc(name), nullptr);
    xmlNodePtr t = text.empty() ? nullptr : xmlNewDocText(node->doc, xc(text));
    if (e == nullptr || (t == nullptr && !text.empty()))
    {
        xmlFreeNode(e);
        xmlFreeNode(t);
        throw CException("(CAddNode) Out of memory.");
    }
    if (t != nullptr)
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
    doc->copiedFrom(*other->ref());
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
    doc->copiedFrom(*other->ref());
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

CXmlNode *CXmlNode::newElement(const CString &name) const
{
    require(this, "CNewNodeInDocumentOf");
    checkName(name, "CNewNodeInDocumentOf");
    xmlNodePtr e = xmlNewDocNode(node->doc, nullptr, xc(name), nullptr);
    if (e == nullptr)
        throw CException("(CNewNodeInDocumentOf) Out of memory.");
    doc->keep(e);
    return new CXmlNode(doc, e);
}

void CXmlNode::moveHere(CXmlNode *child)
{
    require(this, "CMoveNode");
    require(child, "CMoveNode");
    requireElement(node, "CMoveNode");
    xmlNodePtr c = child->raw();
    // Only elements: a text node could be merged into a text neighbour
    // and freed under its handle.
    if (c->type != XML_ELEMENT_NODE)
        throw CException("(CMoveNode) Node '" + domName(c) + "' is not an element.");
    if (child->ref() != doc)
        throw CException("(CMoveNode) Node '" + domName(c) + "' is in another document.");
    for (xmlNodePtr p = node; p != nullptr; p = p->parent)
        if (p == c)
            throw CException("(CMoveNode) Node '" + domName(c) + "' cannot be moved into itself.");
    if (c->parent == nullptr)
        doc->release(c);
    xmlUnlinkNode(c);
    xmlAddChild(node, c);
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
