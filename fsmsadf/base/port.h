// Port: an actor's port, with its direction, the channel attached to it and
// its rate per scenario. Its parent component is its actor.
//
// Invariant: every port holds a rate under the default scenario of its
// application graph for its whole life (1 when constructed); lookups for
// other scenarios fall back on it.
#ifndef RYVO_FSMSADF_BASE_PORT_H
#define RYVO_FSMSADF_BASE_PORT_H

#include <ostream>

#include "base/xml/xml.h"
#include "fsmsadf/base/component.h"
#include "fsmsadf/base/scenario_map.h"

namespace FSMSADF
{

class Actor;
class Channel;

class Port : public GraphComponent
{
public:
    enum PortType
    {
        In = 0,
        Out = 1,
        Undef = 2
    };
    typedef ScenarioMap<unsigned int> Rates;

    // The parent must be an actor of a scenario graph of an application
    // graph: the constructor stores rate 1 under its default scenario.
    Port(const GraphComponent &c);
    ~Port() override;

    Port *create(const GraphComponent &c) const;
    // Name, direction and rates (re-keyed by scenario name in the new
    // port's graph); not connected.
    Port *copyAs(const GraphComponent &c) const;
    Port *clone(const GraphComponent &c) const;

    Actor *getActor() const;
    Scenario *getDefaultScenario() const;

    PortType getType() const { return type; }
    void setType(PortType t) { type = t; }
    void setType(const CString &t);
    CString getTypeAsString() const;

    Channel *getChannel() const { return channel; }
    bool isConnected() const { return channel != nullptr; }
    // Attaches c, or detaches with null; attaching to a port that has a
    // channel throws.
    void connectToChannel(Channel *c);

    Rates &getRates() { return rates; }
    const Rates &getRates() const { return rates; }
    void setRates(const Rates &r);
    unsigned int getRate(Scenario *s) const;
    void setRate(Scenario *s, unsigned int rate) { rates[s] = rate; }

    void readXML(CXmlNode *portNode);
    void writeXML(CXmlNode *portNode) const;

    // Keeps s's rate (or the default one), stored under the default scenario.
    void isolateScenario(Scenario *s);

    std::ostream &print(std::ostream &out) const;

private:
    PortType type;
    Channel *channel;
    Rates rates;
};

} // namespace FSMSADF

#endif
