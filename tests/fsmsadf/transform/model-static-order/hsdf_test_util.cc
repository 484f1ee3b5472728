// Helpers for the tests of the conversion to HSDF with static-order
// unfolding (hsdf_test_util.h).
#include "tests/fsmsadf/transform/model-static-order/hsdf_test_util.h"

#include <gtest/gtest.h>

#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;
using apptest::appDocument;
using apptest::readGraphString;
using testutil::errorOf;

namespace hsdftest
{
namespace
{

// The processors are listed as p0 then p1, the order in which the tests index them through
// Bound::processor. Tile and processor names also show up in expected results, as in "t.p0-order",
// so renaming either breaks those comparisons.
const char *const twoProcessors =
    "<ryvo type='fsmsadf'><architectureGraph name='arch'><tile name='t'>"
    "<processor name='p0' type='x'><arbitration type='TDMA' wheelsize='10' contextSwitchOverhead='0' slotLength='1' preemptive='true'/></processor>"
    "<processor name='p1' type='x'><arbitration type='TDMA' wheelsize='10' contextSwitchOverhead='0' slotLength='1' preemptive='true'/></processor>"
    "<memory name='m' size='100' type='data'/>"
    "<networkInterface name='ni' nrInConnections='1' nrOutConnections='1' inBandwidth='1' outBandwidth='1'/>"
    "</tile></architectureGraph></ryvo>";

// The document is read inside errorOf so that a failure shows up as message text in the test
// output. EXPECT_EQ does not stop the function: if the read throws, the pointer returned is still
// null.
std::unique_ptr<PlatformGraph> readTwoProcessors()
{
    std::unique_ptr<PlatformGraph> arch;
    const std::string error = errorOf([&] { arch = plattest::readArchString(twoProcessors); });
    EXPECT_EQ(error, "");
    return arch;
}

} // namespace

// The graph is assembled as XML text and read by the normal parser. A cRate of 0 leaves out actor
// C, port R and channel d together, so A never has an unconnected input. With chain(1, 1, 0, 2), C
// fires once per iteration and A and B twice each; with chain(2, 1, 0), A fires once and B twice.
std::unique_ptr<Graph> chain(unsigned p, unsigned q, unsigned tokens, unsigned cRate)
{
    std::string actors = "<actor name='A' type='TA'><port name='P' type='out' rate='" + std::to_string(p) + "'/>" +
                         (cRate ? "<port name='R' type='in' rate='1'/>" : "") + "</actor>" +
                         "<actor name='B' type='TB'><port name='Q' type='in' rate='" + std::to_string(q) +
                         "'/></actor>";
    std::string channels = "<channel name='c' srcActor='A' srcPort='P' dstActor='B' dstPort='Q' initialTokens='" +
                           std::to_string(tokens) + "'/>";
    std::string props;
    if (cRate)
    {
        actors += "<actor name='C' type='TC'><port name='S' type='out' rate='" + std::to_string(cRate) +
                  "'/></actor>";
        // Channel d follows c and C follows A and B; the expected lists in the tests depend on
        // this order.
        channels += "<channel name='d' srcActor='C' srcPort='S' dstActor='A' dstPort='R'/>";
    }
    // The state machine has one state with a transition to itself, so scenario s repeats forever.
    return readGraphString(appDocument("<applicationGraph name='app'><fsmsadf><scenariograph name='g' type='t'>" +
                                       actors + channels +
                                       "</scenariograph></fsmsadf><fsmsadfProperties><defaultProperties>"
                                       "<channelProperties channel='c'><tokenSize sz='4'/></channelProperties>"
                                       "</defaultProperties><scenarios><scenario name='s' graph='g'/></scenarios>"
                                       "</fsmsadfProperties><fsm initialstate='q'><state name='q' scenario='s'>"
                                       "<transition destination='q'/></state></fsm></applicationGraph>"));
}

// Channels keep the graph's own order, so comparing the result also checks the order in which they
// were created.
std::vector<std::string> edges(const ScenarioGraph *h)
{
    std::vector<std::string> out;
    for (const auto &c : h->getChannels())
        out.push_back(c->getName() + ":" + c->getSrcActor()->getName() + "." + c->getSrcPort()->getName() + "->" +
                      c->getDstActor()->getName() + "." + c->getDstPort()->getName() + "/" +
                      CString(c->getInitialTokens()));
    return out;
}

std::vector<std::string> actorNames(const ScenarioGraph *h)
{
    std::vector<std::string> out;
    for (const auto &a : h->getActors())
        out.push_back(a->getName());
    return out;
}

std::vector<std::string> entryNames(const StaticOrderSchedule &s)
{
    std::vector<std::string> out;
    for (const auto &e : s)
        out.push_back(e.getActor()->getName());
    return out;
}

// Names may repeat, one entry per firing. With {"A", "B"}, start 0 makes both entries periodic,
// while start 1 leaves A as a prefix.
StaticOrderSchedule scheduleOf(const ScenarioGraph *sg, const std::vector<std::string> &names, int start)
{
    StaticOrderSchedule s;
    for (const std::string &n : names)
        s.appendActor(sg->getActor(n));
    s.setStartOfPeriodicRegime(start);
    return s;
}

// The binding is built from raw pointers to app and arch, so both must be declared before it: they
// are then constructed first and destroyed last.
Bound::Bound(std::unique_ptr<Graph> graph)
    : app(std::move(graph)), arch(readTwoProcessors()),
      binding(new PlatformBinding(GraphComponent(nullptr, 0, "b"), arch.get(), app.get(), true))
{
}

} // namespace hsdftest
