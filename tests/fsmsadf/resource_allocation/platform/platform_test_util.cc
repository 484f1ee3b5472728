// Helpers for the platform and binding tests.
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"

#include <regex>

#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;

namespace plattest
{

std::string canonical(const std::string &xml)
{
    // Only whitespace that fills the whole gap between two tags is removed, so ">\n  <" becomes
    // "><" while spaces inside attribute values and next to text remain.
    std::string text = std::regex_replace(xml, std::regex(">\\s+<"), "><");
    text = std::regex_replace(text, std::regex("^\\s*<\\?xml[^>]*\\?>"), "");
    return std::regex_replace(text, std::regex("^\\s+|\\s+$"), "");
}

std::string canonical(CXmlNode *node)
{
    // The node is copied into a temporary document, which is serialised and then freed; the
    // caller's node is left alone.
    CXmlDocumentPtr doc(CCopyDocument(node));
    return canonical(doc->serialize());
}

// Keeps the attributes in their given order. An index at or past the end leaves nothing out and
// gives the complete element.
std::string elementWithout(const std::string &name, const std::vector<std::string> &attributes, size_t missing)
{
    std::string xml = "<" + name;
    for (size_t i = 0; i < attributes.size(); i++)
        if (i != missing)
            xml += " " + attributes[i];
    return xml + "/>";
}

CXmlNodePtr element(CXmlDocument *doc, const std::string &name)
{
    CXmlNodePtr root(CGetRootNode(doc));
    // Accepts both a document whose root is the wanted element and one that holds it directly
    // below the root.
    if (CIsNode(root.get(), name))
        return root;
    return CXmlNodePtr(CGetChildNode(root.get(), name));
}

std::unique_ptr<PlatformGraph> readArch(CXmlDocument *doc)
{
    CXmlNodePtr node = element(doc, "architectureGraph");
    auto g = std::make_unique<PlatformGraph>();
    g->readXML(node.get());
    return g;
}

std::unique_ptr<PlatformGraph> readArchFile(const std::string &path)
{
    // The loaded document is a temporary that lasts until readArch returns, so the graph must not
    // refer to its nodes afterwards.
    return readArch(apptest::loadFile(path).get());
}

std::unique_ptr<PlatformGraph> readArchString(const std::string &xml)
{
    return readArch(apptest::loadString(xml).get());
}

std::string writeArch(const PlatformGraph &g)
{
    CXmlNodePtr node(CNewNode("architectureGraph"));
    g.writeXML(node.get());
    return canonical(node.get());
}

std::string writeMapping(const PlatformBinding &b)
{
    CXmlNodePtr node(CNewNode("mapping"));
    b.writeXML(node.get());
    return canonical(node.get());
}

std::string writeScenarios(const PlatformBinding &b)
{
    std::string text = writeMapping(b);
    // The dot does not match line breaks, so this works only because writeMapping has already
    // closed the gaps between tags. The match is greedy and runs to the last closing resourceUsage
    // tag; a self-closed element would stay.
    return std::regex_replace(text, std::regex("<resourceUsage>.*</resourceUsage>"), "");
}

std::string writeResourceUsage(const PlatformBinding &b)
{
    CXmlNodePtr node(CNewNode("resourceUsage"));
    b.writeResourceUsageXML(node.get());
    return canonical(node.get());
}

TwoTileModel::TwoTileModel()
    : app(apptest::readGraphFile(testutil::dataPath("platform/app-two-scenarios.xml"))),
      arch(readArchFile(testutil::dataPath("platform/arch-two-tiles.xml")))
{
}

std::unique_ptr<PlatformBinding> TwoTileModel::newBinding(const char *name) const
{
    // The binding receives plain pointers to the model's two graphs, so the model must outlive
    // each binding made from it.
    return std::make_unique<PlatformBinding>(GraphComponent(nullptr, 0, name), arch.get(), app.get(), true);
}

std::unique_ptr<PlatformBinding> TwoTileModel::readMapping(CXmlDocument *doc) const
{
    CXmlNodePtr node = element(doc, "mapping");
    std::unique_ptr<PlatformBinding> b = newBinding();
    b->readXML(node.get());
    return b;
}

std::unique_ptr<PlatformBinding> TwoTileModel::readMappingFile(const std::string &path) const
{
    return readMapping(apptest::loadFile(path).get());
}

std::unique_ptr<PlatformBinding> TwoTileModel::readMappingString(const std::string &xml) const
{
    return readMapping(apptest::loadString(xml).get());
}

Actor *TwoTileModel::actor(const char *s, const char *name) const
{
    return app->getScenario(s)->getScenarioGraph()->getActor(name);
}

Channel *TwoTileModel::channel(const char *s, const char *name) const
{
    return app->getScenario(s)->getScenarioGraph()->getChannel(name);
}

TileBinding *tileBinding(const PlatformBinding &b, const char *tile)
{
    // The tile is looked up in the binding's own platform graph, and an unknown name throws there.
    return b.getTileBinding(b.getPlatformGraph()->getTile(tile));
}

ProcessorBinding *processorBinding(const PlatformBinding &b, const char *tile)
{
    // Takes the first binding without a check, so the tile must have at least one processor
    // binding; front() on an empty list is undefined.
    return tileBinding(b, tile)->getProcessorBindings().front().get();
}

NetworkInterfaceBinding *niBinding(const PlatformBinding &b, const char *tile)
{
    // Needs at least one interface binding on the tile, for the same reason.
    return tileBinding(b, tile)->getNetworkInterfaceBindings().front().get();
}

std::string scheduleText(const StaticOrderSchedule &s)
{
    // Actor names are joined without a separator, followed by the start of the periodic part:
    // actors A and B with start 1 give "AB@1". An empty schedule gives just "@" and the number.
    std::string text;
    for (const auto &e : s)
        text += e.getActor()->getName();
    return text + "@" + std::to_string(s.getStartOfPeriodicRegime());
}

} // namespace plattest
