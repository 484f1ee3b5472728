// sdf/base/timed: the timed SDF model: execution times, storage and token sizes, throughput constraint.
//
// TimedSDFgraph: an SDF graph whose factories create timed actors and
// timed channels, with a throughput constraint.
#ifndef RYVO_SDF_BASE_TIMED_GRAPH_H
#define RYVO_SDF_BASE_TIMED_GRAPH_H

#include <ostream>

#include "base/math/fraction.h"
#include "sdf/base/graph.h"
#include "sdf/base/timed/actor.h"
#include "sdf/base/timed/channel.h"

class CXmlNode;

namespace SDF
{

class TimedSDFgraph : public SDFgraph
{
public:
    // Parent none, id 0, empty name, throughput constraint 0/1.
    TimedSDFgraph();
    TimedSDFgraph(const SDFcomponent &c);
    virtual ~TimedSDFgraph();

    TimedSDFgraph *create(const SDFcomponent &c) const override;
    // Name, type and throughput constraint; no actors or channels.
    TimedSDFgraph *createCopy(const SDFcomponent &c) const override;
    TimedSDFgraph *clone(const SDFcomponent &c) const override;
    // clone under this graph's own parent, id and name.
    TimedSDFgraph *clone() const;

    TimedSDFactor *createActor(const SDFcomponent &c) override;
    TimedSDFactor *createActor() override;
    TimedSDFchannel *createChannel(const SDFcomponent &c) override;
    TimedSDFchannel *createChannel(SDFactor *src, unsigned int srcRate, SDFactor *dst,
                                   unsigned int dstRate, unsigned int initialTokens);

    CFraction getThroughputConstraint() const { return throughputConstraint; }
    void setThroughputConstraint(const CFraction &t) { throughputConstraint = t; }

    // Reads the structure from an `sdf` element and, when given, the
    // properties from an `sdfProperties` element.
    // Both readers are defined in sdfxml.cc.
    void readXML(CXmlNode *sdfNode, CXmlNode *propertiesNode = nullptr);
    // Reads the throughput constraint from a `graphProperties` element.
    void readGraphPropertiesXML(CXmlNode *graphPropertiesNode);
    std::ostream &print(std::ostream &out) const;

private:
    CFraction throughputConstraint;
};

} // namespace SDF

#endif
