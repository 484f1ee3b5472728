// Small helpers over the XML layer that the model readers and writers
// share: mandatory attributes with a reader's own message, walking the
// children of one name, and adding an empty child element. Every handle
// they create is freed on every path.
#ifndef RYVO_FSMSADF_BASE_XML_UTIL_H
#define RYVO_FSMSADF_BASE_XML_UTIL_H

#include "base/exception/exception.h"
#include "base/xml/xml.h"

namespace FSMSADF
{

// The attribute's value; throws CException(message) when it is missing.
CString requireAttribute(CXmlNode *node, const CString &name, const CString &message);

// The first child of that name, or null.
inline CXmlNodePtr firstChild(CXmlNode *node, const CString &name)
{
    return CXmlNodePtr(CGetChildNode(node, name));
}

// Calls f(child) for every child of that name, in document order.
template <class F> void forEachChild(CXmlNode *node, const CString &name, F f)
{
    for (CXmlNodePtr child(CGetChildNode(node, name)); child;
         child.reset(CNextNode(child.get(), name)))
        f(child.get());
}

// Appends a new child element with empty text and returns its handle.
inline CXmlNodePtr addChild(CXmlNode *node, const CString &name)
{
    return CXmlNodePtr(CAddNode(node, name, CString()));
}

} // namespace FSMSADF

#endif
