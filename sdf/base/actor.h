// SDFactor: an actor of an SDF graph. It owns its ports, kept in creation
// order in a list indexed by name; ports made through createPort or clone get their position as id.
#ifndef RYVO_SDF_BASE_ACTOR_H
#define RYVO_SDF_BASE_ACTOR_H

#include <memory>
#include <ostream>
#include <vector>

#include "sdf/base/component.h"
#include "sdf/base/port.h"

class CXmlNode;

namespace SDF
{

class SDFgraph;

class SDFactor : public SDFcomponent
{
public:
    typedef SDFlistIterator<SDFport> PortIterator;

    // Empty type, no ports.
    SDFactor(const SDFcomponent &c);
    virtual ~SDFactor();

    // New objects owned by the caller.
    virtual SDFactor *create(const SDFcomponent &c) const;
    // Same class, this actor's name and type, no ports.
    virtual SDFactor *createCopy(const SDFcomponent &c) const;
    // createCopy plus a copy of every port (ids 0..k-1), attached to nothing.
    virtual SDFactor *clone(const SDFcomponent &c) const;

    // Creates a port under the component and appends it.
    virtual SDFport *createPort(const SDFcomponent &c);
    // An unnamed port with the next id, the type and the rate, appended.
    SDFport *createPort(SDFport::SDFportType type, unsigned int rate);

    // Appends; the actor owns the port from then on.
    void addPort(SDFport *p);
    // First port with that id or name; throws when there is none.
    SDFport *getPort(unsigned int id) const;
    SDFport *getPort(const CString &name) const;
    // Deletes the first port of that name; a channel attached to it loses
    // that end, so that no channel keeps a pointer to a deleted port.
    void removePort(const CString &name);

    unsigned int nrPorts() const { return static_cast<unsigned int>(ports.size()); }
    PortIterator portsBegin() const { return PortIterator(ports.begin()); }
    PortIterator portsEnd() const { return PortIterator(ports.end()); }

    // True when every port is attached to a channel.
    bool isConnected() const;

    CString getType() const { return type; }
    void setType(const CString &t) { type = t; }

    SDFgraph *getGraph() const;

    // Reads name and type of an `actor` element (the graph reads the ports).
    // Defined in sdfxml.cc.
    void readFromXML(CXmlNode *actorNode);
    std::ostream &print(std::ostream &out) const;

protected:
    // Appends copies of this actor's ports to `copy`.
    void clonePortsInto(SDFactor *copy) const;

private:
    CString type;
    CNamedList<SDFport> ports;
};

} // namespace SDF

#endif
