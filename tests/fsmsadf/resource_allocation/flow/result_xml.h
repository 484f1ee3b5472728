// Plain access to the elements and attributes of a result document for the
// independent checks of results, which read it through the XML layer only.
#ifndef RYVO_TESTS_FSMSADF_RESOURCE_ALLOCATION_FLOW_RESULT_XML_H
#define RYVO_TESTS_FSMSADF_RESOURCE_ALLOCATION_FLOW_RESULT_XML_H

#include <string>
#include <vector>

#include "base/xml/xml.h"

namespace resultxml
{

// The child elements of node with the name, in document order; none for a
// null node.
inline std::vector<CXmlNodePtr> children(CXmlNode *node, const char *name)
{
    std::vector<CXmlNodePtr> list;
    if (node == nullptr)
        return list;
    CXmlNodePtr n(CGetChildNode(node, name));
    while (n)
    {
        CXmlNodePtr next(CNextNode(n.get(), name));
        list.push_back(std::move(n));
        n = std::move(next);
    }
    return list;
}

// The first child element of node with the name, or null.
inline CXmlNodePtr child(CXmlNode *node, const char *name)
{
    return CXmlNodePtr(node != nullptr ? CGetChildNode(node, name) : nullptr);
}

// The attribute's text, or `otherwise` when node lacks it.
inline std::string attr(CXmlNode *node, const char *name, const std::string &otherwise = "")
{
    return CHasAttribute(node, name) ? std::string(CGetAttribute(node, name)) : otherwise;
}

} // namespace resultxml

#endif
