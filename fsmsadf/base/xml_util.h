// Small helpers over the XML layer that the model readers and writers
// share: mandatory attributes with a reader's own message, numbers checked
// against the range of their type, walking the
// children of one name, and adding an empty child element. Every handle
// they create is freed on every path.
#ifndef RYVO_FSMSADF_BASE_XML_UTIL_H
#define RYVO_FSMSADF_BASE_XML_UTIL_H

#include "base/exception/exception.h"
#include "base/string/checked_number.h"
#include "base/xml/xml.h"

namespace FSMSADF
{

// The attribute's value; throws CException(message) when it is missing.
CString requireAttribute(CXmlNode *node, const CString &name, const CString &message);

// "attribute 'x' of element 'y'": where a number is read, for messages.
inline CString attributeWhere(CXmlNode *node, const CString &name)
{
    return Base::attributeWhere(name, CGetNodeName(node));
}

// The attribute as a number of type T; a value outside T's range throws
// (checkedNumber). Without a message of its own a missing attribute gives
// the XML layer's error.
template <class T> T numberAttribute(CXmlNode *node, const CString &name)
{
    return Base::checkedNumber<T>(CGetAttribute(node, name), [&] { return attributeWhere(node, name); });
}
template <class T> T numberAttribute(CXmlNode *node, const CString &name, const CString &message)
{
    return Base::checkedNumber<T>(requireAttribute(node, name, message), [&] { return attributeWhere(node, name); });
}

// The same within [lowest, highest]: an amount that may not be negative,
// say, though its type could hold it.
template <class T> T numberAttributeInRange(CXmlNode *node, const CString &name, T lowest, T highest)
{
    return Base::checkedNumberInRange<T>(CGetAttribute(node, name), [&] { return attributeWhere(node, name); }, lowest,
                                   highest);
}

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
