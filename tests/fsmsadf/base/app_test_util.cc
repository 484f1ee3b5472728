// Helpers for the application-model tests.
#include "tests/fsmsadf/base/app_test_util.h"

#include <stdexcept>

#include "base/exception/exception.h"
#include "tests/test_util.h"

namespace apptest
{

CXmlDocumentPtr loadString(const std::string &xml)
{
    // The text is loaded by way of loadFile and so shares its null check: text that yields no
    // document ends in the same runtime_error, which names the temporary path and not the text.
    testutil::TempDir dir;
    std::string path = dir.file("doc.xml");
    testutil::writeFile(path, xml);
    return loadFile(path);
}

CXmlDocumentPtr loadFile(const std::string &path)
{
    CXmlDocumentPtr doc(CLoadDocument(path));
    if (!doc)
        throw std::runtime_error("cannot load " + path);
    return doc;
}

std::unique_ptr<FSMSADF::Graph> readGraph(CXmlDocument *doc)
{
    CXmlNodePtr root(CGetRootNode(doc));
    CXmlNodePtr appNode;
    // The move leaves root null. The other branch needs root for the child lookup, and root then
    // stays alive until after readXML.
    if (CIsNode(root.get(), "applicationGraph"))
        appNode = std::move(root);
    else
        appNode.reset(CGetChildNode(root.get(), "applicationGraph"));
    // The graph is owned before readXML runs, so it is freed when the reader throws, which many
    // tests provoke on purpose.
    std::unique_ptr<FSMSADF::Graph> g(new FSMSADF::Graph(FSMSADF::GraphComponent(nullptr, 0)));
    g->readXML(appNode.get());
    return g;
}

std::unique_ptr<FSMSADF::Graph> readGraphString(const std::string &xml)
{
    CXmlDocumentPtr doc = loadString(xml);
    return readGraph(doc.get());
}

std::unique_ptr<FSMSADF::Graph> readGraphFile(const std::string &path)
{
    CXmlDocumentPtr doc = loadFile(path);
    return readGraph(doc.get());
}

std::string writeGraph(const FSMSADF::Graph &g)
{
    CXmlNodePtr root(CNewNode("ryvo"));
    CAddAttribute(root.get(), "type", "fsmsadf");
    CXmlNodePtr appNode(CAddNode(root.get(), "applicationGraph", ""));
    g.writeXML(appNode.get());
    // The document is made from root only after writeXML has filled appNode, so that the
    // serialised text includes the graph.
    CXmlDocumentPtr doc(CCopyDocument(root.get()));
    return doc->serialize();
}

std::string appDocument(const std::string &applicationGraph)
{
    return "<?xml version=\"1.0\"?>\n<ryvo type=\"fsmsadf\">" + applicationGraph + "</ryvo>\n";
}

ParsedElement parseElement(const std::string &xml)
{
    ParsedElement e;
    e.doc = loadString("<?xml version=\"1.0\"?>" + xml);
    e.root.reset(CGetRootNode(e.doc.get()));
    return e;
}

std::string elementText(CXmlNode *node)
{
    CXmlDocumentPtr doc(CCopyDocument(node));
    std::string text = doc->serialize();
    // The search starts at index 1 to pass the '<' of the declaration, so '<?xml ...?>' followed
    // by '<a/>' gives the text from '<a/>' on. Text without a second '<' makes substr throw
    // out_of_range.
    return text.substr(text.find('<', 1));
}

CXmlNodePtr findNode(CXmlDocument *doc, const std::string &name)
{
    CXmlNodePtr root(CGetRootNode(doc));
    CXmlNodePtr found(CFindNode(root.get(), name));
    // An invalid wrapper counts as not found, so callers need to test only the pointer.
    if (found && !found->isValid())
        found.reset();
    return found;
}

SmallModel::SmallModel() : g(FSMSADF::GraphComponent(nullptr, 0, "app"))
{
    sg = new FSMSADF::ScenarioGraph(FSMSADF::GraphComponent(&g, 0, "sg"));
    g.addScenarioGraph(sg);
    s1 = addScenario("s1", sg);
    s2 = addScenario("s2", sg);
    dflt = g.getDefaultScenario();
}

FSMSADF::Scenario *SmallModel::addScenario(const char *name, FSMSADF::ScenarioGraph *on)
{
    // The id is the number of scenarios g holds at this moment, so it has to be taken before
    // addScenario adds the new one.
    auto *s = new FSMSADF::Scenario(FSMSADF::GraphComponent(&g, (unsigned int)g.getScenarios().size(), name));
    s->setScenarioGraph(on);
    g.addScenario(s);
    return s;
}

} // namespace apptest
