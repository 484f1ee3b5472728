// base/xml: the XML layer over libxml2: handles, loading (load.h), schema validation (schema.h), writing.
//
// The XML layer: handle classes over libxml2 documents and nodes, and the
// free functions that every model reader and writer uses.
//
// Handles are created with new and owned by the caller; deleting a handle
// frees only the handle. A document stays alive as long as any handle into
// it (document or node handle) exists.
//
// Loading reads the one file it is given and never touches the network,
// loads no DTD and follows no XInclude. Internal entities are expanded as
// the document is parsed, within libxml2's default expansion limits; a
// document that needs an external entity, refers to an undeclared one or
// exceeds those limits is not loaded (CLastLoadError in base/xml/load.h
// says why).
//
// Validation reads one more kind of file: the schema that a document names
// and the parts that schema includes, each a local regular file of at most
// 8 MB (a remote URL only through the shipped catalog), which is only ever
// compiled as a schema; anything else gives the warning "cannot load schema
// file.".
#ifndef RYVO_BASE_XML_XML_H
#define RYVO_BASE_XML_XML_H

#include <memory>
#include <ostream>

#include "base/string/cstring.h"
#include "base/xml/load.h" // CLastLoadError

struct _xmlDoc;
struct _xmlNode;

namespace ryvo_xml_detail
{
struct DocRef; // reference-counted ownership of one libxml2 document
}

// The URL that result documents name as their schema. Validation maps it
// to the schema file shipped with the tool, offline.
extern const char *const RYVO_SCHEMA_URL;

class CXmlDocument
{
public:
    // A new empty document.
    CXmlDocument();
    // Loads a regular file; throws the integer -1 when it cannot be read or
    // is not well-formed (CLoadDocument turns that into null).
    explicit CXmlDocument(const CString &file);
    explicit CXmlDocument(std::shared_ptr<ryvo_xml_detail::DocRef> doc);
    ~CXmlDocument();

    CXmlDocument(const CXmlDocument &) = delete;
    CXmlDocument &operator=(const CXmlDocument &) = delete;

    void setRootCopy(class CXmlNode *node);
    // A new element of that name (no namespace) as the root, in place of
    // any root the document had.
    class CXmlNode *newRoot(const CString &name);
    void addProcessingInstruction(const CString &target, const CString &data);
    // Writes the document to a file; throws CException when that fails.
    void save(const CString &file);
    class CXmlNode *getRootNode();
    // True when valid against the schema the root element names, or when it
    // names none.
    bool validate();
    // The serialised document (UTF-8, indented, "<?xml ...?>" first).
    CString serialize() const;
    // The same bytes written straight into `out`; a failed write shows in
    // the state of `out`.
    void write(std::ostream &out) const;

    const std::shared_ptr<ryvo_xml_detail::DocRef> &ref() const { return doc; }

private:
    std::shared_ptr<ryvo_xml_detail::DocRef> doc;
};

class CXmlNode
{
public:
    CXmlNode(std::shared_ptr<ryvo_xml_detail::DocRef> doc, _xmlNode *node);
    // A new detached element of that name (no namespace).
    explicit CXmlNode(const CString &name);
    ~CXmlNode();

    CXmlNode(const CXmlNode &) = delete;
    CXmlNode &operator=(const CXmlNode &) = delete;

    // True when the handle holds a node.
    bool isValid() const { return node != nullptr; }

    CString getName() const;
    CXmlNode *getParent() const;
    CXmlNode *getChild(const CString &name) const;
    CXmlNode *getNextSibling(const CString &name) const;
    bool hasChild(const CString &name) const;
    CXmlNode *findDescendant(const CString &name) const;
    CString getText() const;
    void setText(const CString &text);
    CString getXML() const;
    CXmlNode *addChild(const CString &name, const CString &text);
    CXmlNode *appendCopy(CXmlNode *other);
    CXmlNode *clone() const;
    CXmlNode *replaceWith(CXmlNode *other);
    bool hasAttribute(const CString &name) const;
    CString getAttribute(const CString &name) const;
    void setAttribute(const CString &name, const CString &value);
    void removeAttribute(const CString &name);
    // Removes the child from this node; the child stays alive (unlinked)
    // until its document is freed.
    void removeChild(CXmlNode *child);
    // See CNewNodeInDocumentOf and CMoveNode.
    CXmlNode *newElement(const CString &name) const;
    void moveHere(CXmlNode *child);

    _xmlNode *raw() const { return node; }
    const std::shared_ptr<ryvo_xml_detail::DocRef> &ref() const { return doc; }

private:
    std::shared_ptr<ryvo_xml_detail::DocRef> doc;
    _xmlNode *node;
};

CXmlDocument *CLoadDocument(const CString &file);
CXmlDocument *CNewDocument();
CXmlDocument *CCopyDocument(CXmlNode *node);
// Makes a new element the root of `doc` (see CXmlDocument::newRoot): a tree
// built under it is a document without a copy.
CXmlNode *CNewRootNode(CXmlDocument *doc, const CString &name);
void CSetRootCopy(CXmlDocument *doc, CXmlNode *node);
void CSaveDocument(const CString &file, CXmlDocument *doc);
void COutputDocument(std::ostream &out, CXmlDocument *doc, const CString &unused = "");
bool CValidateDocument(CXmlDocument *doc);
void CAddProcessingInstruction(CXmlDocument *doc, const CString &target, const CString &data);
void CFreeDocument(CXmlDocument *doc);
CXmlNode *CGetRootNode(CXmlDocument *doc);

CString CGetNodeName(CXmlNode *node);
bool CIsNode(CXmlNode *node, const CString &name);
CXmlNode *CGetParentNode(CXmlNode *node);
CXmlNode *CGetChildNode(CXmlNode *node, const CString &name = "");
bool CHasChildNode(CXmlNode *node, const CString &name);
CXmlNode *CNextNode(CXmlNode *node, const CString &name = "");
unsigned int CCountChildNodes(CXmlNode *node, const CString &name);
CXmlNode *CFindNode(CXmlNode *node, const CString &name);
CString CGetNodeText(CXmlNode *node);
void CSetNodeText(CXmlNode *node, const CString &text);
CXmlNode *CAddNode(CXmlNode *node, const CString &name, const CString &text);
CXmlNode *CAddNode(CXmlNode *node, const CString &name, const char *text);
CXmlNode *CAddNode(CXmlNode *node, const CString &name, double value);
CXmlNode *CNewNode(const CString &name);
CXmlNode *CCopyNode(CXmlNode *node);
// Appends a deep copy of `node` to `parent` and returns `node` itself (not
// a new handle): the caller must not free the result separately.
CXmlNode *CAppendNodeCopy(CXmlNode *parent, CXmlNode *node);
// A new detached element of that name in the document of `node`, so that
// elements of that document can be moved under it without a copy.
CXmlNode *CNewNodeInDocumentOf(CXmlNode *node, const CString &name);
// Moves the element `node`, with its subtree, from wherever it is to the
// end of `parent`'s children and returns `node` itself. Both must be in one
// document; throws CException for a node of another document, one that is
// no element, or a parent inside `node`.
CXmlNode *CMoveNode(CXmlNode *parent, CXmlNode *node);
CXmlNode *CReplaceNode(CXmlNode *node, CXmlNode *other);
void CRemoveChildNode(CXmlNode *parent, CXmlNode *child);
void CFreeNode(CXmlNode *node);
bool CHasAttribute(CXmlNode *node, const CString &name);
CString CGetAttribute(CXmlNode *node, const CString &name);
void CAddAttribute(CXmlNode *node, const CString &name, const CString &value);
void CAddAttribute(CXmlNode *node, const CString &name, const char *value);
void CAddAttribute(CXmlNode *node, const CString &name, long value);
void CSetAttribute(CXmlNode *node, const CString &name, const CString &value);
void CRemoveAttribute(CXmlNode *node, const CString &name);

// Owning handles for code that wants the handles freed on every path.
struct CXmlNodeDeleter
{
    void operator()(CXmlNode *n) const { CFreeNode(n); }
};
struct CXmlDocumentDeleter
{
    void operator()(CXmlDocument *d) const { CFreeDocument(d); }
};
typedef std::unique_ptr<CXmlNode, CXmlNodeDeleter> CXmlNodePtr;
typedef std::unique_ptr<CXmlDocument, CXmlDocumentDeleter> CXmlDocumentPtr;

#endif
