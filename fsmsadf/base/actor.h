// Actor: a task of a scenario graph, with its type, its ports and, per
// processor type and scenario, an execution time and a list of memory
// needs. Its parent component is its scenario graph.
//
// The actor owns its ports. Memory needs are shared records: every copy of
// a processor-type record (copies of the actor, isolated copies, the
// records bindings keep) holds the same objects, so they are shared_ptr.
#ifndef RYVO_FSMSADF_BASE_ACTOR_H
#define RYVO_FSMSADF_BASE_ACTOR_H

#include <list>
#include <memory>
#include <ostream>
#include <vector>

#include "base/xml/xml.h"
#include "fsmsadf/base/component.h"
#include "fsmsadf/base/port.h"
#include "fsmsadf/base/scenario_map.h"
#include "fsmsadf/resource_allocation/platform/memory_type.h"

namespace FSMSADF
{

class ScenarioGraph;

class Actor : public GraphComponent
{
public:
    // One memory need of the actor on a processor type.
    class Memory
    {
    public:
        Memory(const MemoryType &type, const CString &name, unsigned int size)
            : type(type), name(name), size(size)
        {
        }
        const MemoryType &getType() const { return type; }
        const CString &getName() const { return name; }
        unsigned int getSize() const { return size; }

    private:
        MemoryType type;
        CString name;
        unsigned int size;
    };
    typedef std::list<std::shared_ptr<Memory>> Memories;

    // The values of the actor on one processor type, per scenario. Copies
    // have maps of their own but share the memory-need objects.
    class ProcessorType
    {
    public:
        explicit ProcessorType(const CString &type) : type(type) {}
        CString type;
        ScenarioMap<int> executionTimes;
        ScenarioMap<Memories> memories;
    };
    typedef std::list<ProcessorType> ProcessorTypes;
    typedef std::vector<std::unique_ptr<Port>> Ports;

    Actor(const GraphComponent &c);
    ~Actor() override;

    Actor *create(const GraphComponent &c) const;
    // Name, type, processor types (re-keyed by scenario name in the new
    // actor's graph) and default processor type; no ports.
    Actor *copyAs(const GraphComponent &c) const;
    // copyAs plus unconnected copies of the ports.
    Actor *clone(const GraphComponent &c) const;

    CString getType() const { return type; }
    void setType(const CString &t) { type = t; }
    ScenarioGraph *getScenarioGraph() const;
    Scenario *getDefaultScenario() const;
    const CString &getDefaultProcessorType() const { return defaultProcessorType; }
    void setDefaultProcessorType(const CString &t) { defaultProcessorType = t; }
    ProcessorTypes &getProcessorTypes() { return processorTypes; }
    const ProcessorTypes &getProcessorTypes() const { return processorTypes; }
    const Ports &getPorts() const { return ports.items(); }

    // Ports. The actor owns every port added or created.
    void addPort(Port *p);
    Port *createPort(const GraphComponent &c);
    Port *createPort(Port::PortType type);
    Port *getPort(const CString &name) const;
    Port *getPort(unsigned int id) const;
    // Detaches the port from its channel, then deletes it.
    void removePort(const CString &name);
    bool isConnected() const;

    // Processor types and their values.
    ProcessorType &addProcessorType(const CString &type);
    ProcessorType &getProcessorType(const CString &type);
    const ProcessorType &getProcessorType(const CString &type) const;
    void setProcessorTypes(const ProcessorTypes &types);
    int getExecutionTime(Scenario *s, const CString &type) const;
    void setExecutionTime(Scenario *s, const CString &type, int time);
    Memories getMemories(Scenario *s, const CString &type) const;
    void setMemories(Scenario *s, const CString &type, const Memories &memories);
    void addMemory(Scenario *s, const CString &type, const std::shared_ptr<Memory> &memory);

    void readXML(CXmlNode *actorNode);
    void writeXML(CXmlNode *actorNode) const;
    void readPropertiesXML(Scenario *s, CXmlNode *propertiesNode);
    void writePropertiesXML(Scenario *s, CXmlNode *propertiesNode) const;

    void isolateScenario(Scenario *s);

    std::ostream &print(std::ostream &out) const;

private:
    CString type;
    CNamedList<Port> ports;
    ProcessorTypes processorTypes;
    CString defaultProcessorType;
};

} // namespace FSMSADF

#endif
