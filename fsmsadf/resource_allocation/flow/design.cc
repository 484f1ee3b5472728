// The design document of a flow: the element "ryvo" holding the application
// graph, the architecture graph and one mapping per platform binding, read
// into the flow's models and written back from them in that order, the
// mapping named "initial" first.
#include <iostream>

#include "base/exception/exception.h"
#include "base/xml/xml.h"
#include "fsmsadf/base/xml_util.h"
#include "fsmsadf/resource_allocation/flow/flow.h"

namespace FSMSADF
{

void RyvoFlowBase::readXML(CXmlNode *designNode)
{
    CXmlNodePtr appNode = firstChild(designNode, "applicationGraph");
    if (!appNode)
        throw CException("No application graph in ryvo document.");
    // Stored before it is read, so that the flow owns it whatever the
    // reader throws.
    applicationGraph = std::make_unique<Graph>(GraphComponent(nullptr, 0));
    applicationGraph->readXML(appNode.get());

    CXmlNodePtr archNode = firstChild(designNode, "architectureGraph");
    if (!archNode)
        throw CException("No archtitecture graph in ryvo document.");
    platformGraph = std::make_unique<PlatformGraph>(GraphComponent(nullptr, 0));
    platformGraph->readXML(archNode.get());

    forEachChild(designNode, "mapping", [&](CXmlNode *mappingNode) {
        auto binding = std::make_unique<PlatformBinding>(GraphComponent(nullptr, 0), platformGraph.get(),
                                                         applicationGraph.get(), true);
        binding->readXML(mappingNode);
        platformBindings.push_back(std::move(binding));
    });
}

void RyvoFlowBase::writeXML(CXmlNode *designNode) const
{
    CAddAttribute(designNode, "version", "1.0");
    CAddAttribute(designNode, "type", "fsmsadf");
    CAddAttribute(designNode, "xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    CAddAttribute(designNode, "xmlns", "uri:ryvo");
    CAddAttribute(designNode, "xsi:noNamespaceSchemaLocation", RYVO_SCHEMA_URL);

    applicationGraph->writeXML(addChild(designNode, "applicationGraph").get());
    platformGraph->writeXML(addChild(designNode, "architectureGraph").get());
    for (const auto &binding : platformBindings)
        binding->writeXML(addChild(designNode, "mapping").get());
}

void RyvoFlowBase::printState(std::ostream &out) const
{
    // Built as the root of the document that is written, and written
    // straight into `out`: a large design is never copied.
    CXmlDocumentPtr doc(CNewDocument());
    CXmlNodePtr design(CNewRootNode(doc.get(), "ryvo"));
    writeXML(design.get());
    COutputDocument(out, doc.get());
    // Whoever reads the state has all of it before the tree is freed.
    out.flush();
}

} // namespace FSMSADF
