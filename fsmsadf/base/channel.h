// Channel: a FIFO of a scenario graph from an out port to an in port, with
// its initial tokens, the names of persistent initial tokens and a token
// size per scenario. Its parent component is its scenario graph.
//
// Invariant: when an end is connected, the port refers back to this
// channel; the source is an out port, the destination an in port. The
// channel owns neither port.
#ifndef RYVO_FSMSADF_BASE_CHANNEL_H
#define RYVO_FSMSADF_BASE_CHANNEL_H

#include <ostream>

#include "base/xml/xml.h"
#include "fsmsadf/base/component.h"
#include "fsmsadf/base/scenario_map.h"

namespace FSMSADF
{

class Actor;
class Port;
class ScenarioGraph;

class Channel : public GraphComponent
{
public:
    typedef ScenarioMap<unsigned int> TokenSizes;

    Channel(const GraphComponent &c);
    ~Channel() override;

    Channel *create(const GraphComponent &c) const;
    // Name, token sizes (re-keyed by scenario name), initial tokens and
    // persistent token names; not connected.
    Channel *copyAs(const GraphComponent &c) const;
    // copyAs, then connected to the ports of the same names in the new
    // channel's scenario graph.
    Channel *clone(const GraphComponent &c) const;

    ScenarioGraph *getScenarioGraph() const;
    Scenario *getDefaultScenario() const;

    Port *getSrcPort() const { return srcPort; }
    Port *getDstPort() const { return dstPort; }
    Actor *getSrcActor() const;
    Actor *getDstActor() const;
    bool isConnected() const { return srcPort != nullptr && dstPort != nullptr; }
    void connectSrc(Port *p);
    void connectDst(Port *p);

    unsigned int getInitialTokens() const { return initialTokens; }
    void setInitialTokens(unsigned int n) { initialTokens = n; }
    const CStrings &getPersistentTokenNames() const { return persistentTokenNames; }
    void setPersistentTokenNames(const CStrings &names) { persistentTokenNames = names; }
    void setPersistentTokenNames(const CString &names);

    TokenSizes &getTokenSizes() { return tokenSizes; }
    const TokenSizes &getTokenSizes() const { return tokenSizes; }
    void setTokenSizes(const TokenSizes &sizes);
    unsigned int getTokenSize(Scenario *s) const;
    void setTokenSize(Scenario *s, unsigned int size) { tokenSizes[s] = size; }
    bool hasTokenSize(Scenario *s) const;

    void readXML(CXmlNode *channelNode);
    void writeXML(CXmlNode *channelNode) const;
    void readPropertiesXML(Scenario *s, CXmlNode *propertiesNode);
    void writePropertiesXML(Scenario *s, CXmlNode *propertiesNode) const;

    void isolateScenario(Scenario *s);

    std::ostream &print(std::ostream &out) const;

private:
    // The one place that attaches an end: port first, so that a port that
    // refuses leaves the channel unchanged.
    void connectEnd(Port *&end, Port *p, int direction);

    Port *srcPort;
    Port *dstPort;
    unsigned int initialTokens;
    CStrings persistentTokenNames;
    TokenSizes tokenSizes;
};

} // namespace FSMSADF

#endif
