// The free functions of the XML layer: each checks its handles (a null or
// empty one throws "(<function>) No XML node given." or "... No XML
// document given.") and hands the work to the handle classes of xml.cc.
#include "base/xml/xml.h"

#include <cstdio>
#include <iostream>

#include "base/log/log.h"
#include "base/xml/tree.h"

using namespace ryvo_xml_detail;

// Returns null when the file cannot be loaded; CLastLoadError then holds the reason. The caller
// owns the document and releases it with CFreeDocument.
CXmlDocument *CLoadDocument(const CString &file)
{
    CXmlDocument *doc;
    try
    {
        // The constructor reports a failed load by throwing an int. Only that type is turned into
        // null; any other exception passes through to the caller.
        doc = new CXmlDocument(file);
    }
    catch (int)
    {
        return nullptr;
    }
    // A document that fails validation is still returned: the failure only produces a warning on
    // std::cerr, so a caller that insists on validity must call CValidateDocument itself.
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
    // The smart pointer holds the new document until release(), so it is freed if setRootCopy
    // throws.
    CXmlDocumentPtr doc(new CXmlDocument());
    doc->setRootCopy(node);
    return doc.release();
}

CXmlNode *CNewRootNode(CXmlDocument *doc, const CString &name)
{
    require(doc, "CNewRootNode");
    return doc->newRoot(name);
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

// The unnamed last argument is accepted but has no effect on what is written.
void COutputDocument(std::ostream &out, CXmlDocument *doc, const CString &)
{
    require(doc, "COutputDocument");
    doc->write(out);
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

// Takes null without complaint, since deleting a null pointer does nothing.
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

// A null node gives null instead of an exception, so lookups can be nested: if the inner call
// finds nothing, the outer one also returns null. CNextNode, by contrast, throws on null.
CXmlNode *CGetChildNode(CXmlNode *node, const CString &name)
{
    return node ? node->getChild(name) : nullptr;
}

// A null node counts as having no children, so the answer is false.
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
    // Null and empty handles both count as having no children. The check must come before raw() is
    // used below.
    if (node == nullptr || !node->isValid())
        return 0;
    unsigned int n = 0;
    // Walks the libxml2 nodes directly instead of going through handles. Each search resumes at
    // c->next, since resuming at c would find the same node again and never end. With children a,
    // b, a and the name "a", it stops at the first and third and returns 2.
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

// The explicit CString selects the text overload, which also checks the node; passing the bare
// pointer on would call this function again.
CXmlNode *CAddNode(CXmlNode *node, const CString &name, const char *text)
{
    return CAddNode(node, name, CString(text));
}

CXmlNode *CAddNode(CXmlNode *node, const CString &name, double value)
{
    // Ten decimals in exponent form keep eleven significant digits: 1234.5 is stored as
    // "1.2345000000e+03". Further digits are rounded away, so a value read back may differ
    // slightly. Even the longest double stays far below 64 characters in this form.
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

CXmlNode *CNewNodeInDocumentOf(CXmlNode *node, const CString &name)
{
    require(node, "CNewNodeInDocumentOf");
    return node->newElement(name);
}

// Returns the very handle that was passed in, not a new one, so the caller can go on using it
// after the move.
CXmlNode *CMoveNode(CXmlNode *parent, CXmlNode *node)
{
    require(parent, "CMoveNode");
    parent->moveHere(node);
    return node;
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

// Like CFreeDocument, accepts null and does nothing then.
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

// Ends in the same setAttribute call as CSetAttribute, so the two behave alike, also for a name
// the node already has.
void CAddAttribute(CXmlNode *node, const CString &name, const CString &value)
{
    require(node, "CAddAttribute");
    node->setAttribute(name, value);
}

void CAddAttribute(CXmlNode *node, const CString &name, const char *value)
{
    CAddAttribute(node, name, CString(value));
}

// Turns the number into text first; the node is checked in the CString overload.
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
