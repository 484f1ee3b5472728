// A source that stands where the application model stands and calls into
// the layers above it. It is built only by the test
// Layers.UpwardCallFailsToLink, against the model's library alone: every
// call must stay an undefined reference, for the model declares none of
// these libraries.
#include <iostream>

#include "fsmsadf/analysis/base/repetition_vector.h"
#include "fsmsadf/output/html/html.h"
#include "fsmsadf/resource_allocation/flow/flow.h"
#include "fsmsadf/resource_allocation/platform/platform_graph.h"

void callUpwards(FSMSADF::ScenarioGraph *g, FSMSADF::Scenario *s, FSMSADF::PlatformGraph *arch, CXmlNode *node,
                 FSMSADF::RyvoFlowBase *flow, FSMSADF::HtmlOutput *html)
{
    FSMSADF::computeScenarioRepetitionVector(g, s);
    arch->readXML(node);
    flow->printState(std::cout);
    html->writeAll(*flow);
}

int main()
{
    return 0;
}
