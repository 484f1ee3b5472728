// Helpers for the application-model tests: loading documents from text or
// fixtures, reading a graph from them, writing a graph out as text, and
// catching the message of a CException.
#ifndef RYVO_TESTS_FSMSADF_BASE_APP_TEST_UTIL_H
#define RYVO_TESTS_FSMSADF_BASE_APP_TEST_UTIL_H

#include <functional>
#include <memory>
#include <string>

#include "base/xml/xml.h"
#include "tests/test_util.h"
#include "fsmsadf/base/graph.h"

namespace apptest
{

// A document parsed from the text (through a temporary file).
CXmlDocumentPtr loadString(const std::string &xml);
CXmlDocumentPtr loadFile(const std::string &path);

// The application graph of a document whose root holds an
// applicationGraph element (the element itself may also be the root).
std::unique_ptr<FSMSADF::Graph> readGraph(CXmlDocument *doc);
std::unique_ptr<FSMSADF::Graph> readGraphString(const std::string &xml);
std::unique_ptr<FSMSADF::Graph> readGraphFile(const std::string &path);

// The graph written into a document <ryvo type="fsmsadf"><applicationGraph>,
// serialised.
std::string writeGraph(const FSMSADF::Graph &g);

// Wraps an applicationGraph element's text in a document.
std::string appDocument(const std::string &applicationGraph);

using testutil::errorOf;

// An element parsed from its text (no declaration needed), kept with its
// document.
struct ParsedElement
{
    CXmlDocumentPtr doc;
    CXmlNodePtr root;
    CXmlNode *get() const { return root.get(); }
};
ParsedElement parseElement(const std::string &xml);

// A detached element serialised on its own, without the XML declaration.
std::string elementText(CXmlNode *node);

// The first element of that name in the document (depth first).
CXmlNodePtr findNode(CXmlDocument *doc, const std::string &name);

// An application graph built in memory: scenario graph "sg" and two
// scenarios "s1" and "s2" that run it.
struct SmallModel
{
    SmallModel();
    FSMSADF::Scenario *addScenario(const char *name, FSMSADF::ScenarioGraph *on);

    FSMSADF::Graph g;
    FSMSADF::ScenarioGraph *sg;
    FSMSADF::Scenario *s1;
    FSMSADF::Scenario *s2;
    FSMSADF::Scenario *dflt;
};

} // namespace apptest

#endif
