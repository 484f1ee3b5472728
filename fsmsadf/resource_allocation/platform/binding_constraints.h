// Binding constraints: what the allocation has fixed for each channel in
// each scenario (buffer sizes per location, minimal bandwidth, minimal
// delay), held per channel (ChannelBindingConstraints), per scenario
// (ScenarioBindingConstraints) and per platform binding
// (GraphBindingConstraints). Also the two value types that name and hold
// buffer sizes: BufferLocation and BufferSizeVector.
//
// Both per-scenario and per-channel lookups create an empty record when
// there is none, so the chain binding -> scenario -> channel never fails.
// A value counts only when its flag is set; flags are never cleared.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_BINDING_CONSTRAINTS_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_BINDING_CONSTRAINTS_H

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/order/creation.h"
#include "base/string/cstring.h"
#include "base/xml/xml.h"
#include "fsmsadf/base/channel.h"
#include "fsmsadf/base/scenario.h"
#include "fsmsadf/base/scenario_map.h"

namespace FSMSADF
{
class Graph;
}

// Where a part of a channel's buffer lives: "src" 0 (source tile of a
// channel on a connection), "dst" 1 (its destination tile), "mem" 2 (the
// tile of both actors). Any other text reads as "mem".
class BufferLocation
{
public:
    enum Value
    {
        Src = 0,
        Dst = 1,
        Mem = 2
    };

    BufferLocation(int value = Mem) : value(value) {}
    BufferLocation(const CString &text);
    BufferLocation(const char *text) : BufferLocation(CString(text)) {}

    int getValue() const { return value; }
    bool operator==(const BufferLocation &other) const { return value == other.value; }

    CString toString() const;
    static CString toCString(BufferLocation location) { return location.toString(); }

private:
    int value;
};

// Buffer sizes in tokens indexed by BufferLocation::getValue. Access at an
// index beyond the end first grows the vector to index + 1 entries (new
// entries 0).
class BufferSizeVector : public std::vector<unsigned int>
{
public:
    unsigned int &operator[](size_type index)
    {
        if (index >= size())
            resize(index + 1, 0);
        return std::vector<unsigned int>::operator[](index);
    }
};

namespace FSMSADF
{

class ChannelBindingConstraints
{
public:
    explicit ChannelBindingConstraints(const Channel *channel);

    const Channel *getChannel() const { return channel; }

    BufferSizeVector getBufferSize() const;
    // getBufferSize()[location] without copying the sizes (0 beyond them).
    unsigned int getBufferSize(BufferLocation location) const;
    void setBufferSize(BufferSizeVector sizes);
    bool hasBufferSize() const { return bufferSizeSet; }

    double getBandwidth() const;
    void setBandwidth(double b);
    bool hasBandwidth() const { return bandwidthSet; }

    int getDelay() const;
    void setDelay(int d);
    bool hasDelay() const { return delaySet; }

    // A record for another channel with the values that are set here.
    ChannelBindingConstraints *clone(const Channel *other) const;

    // A number that grows whenever a buffer size may have changed anywhere:
    // a size set, a record created, put in place or re-keyed. Totals kept
    // from buffer sizes are counted again when it has grown since.
    static uint64_t bufferSizeGeneration();
    static void noteBufferSizesChanged();

    void readXML(CXmlNode *channelConstraintsNode);
    void writeXML(CXmlNode *channelConstraintsNode) const;

private:
    friend class ScenarioBindingConstraints;

    const Channel *channel;
    BufferSizeVector bufferSize;
    bool bufferSizeSet;
    double bandwidth;
    bool bandwidthSet;
    int delay;
    bool delaySet;
};

class ScenarioBindingConstraints
{
public:
    typedef std::map<const Channel *, std::unique_ptr<ChannelBindingConstraints>,
                     CreationOrder<Channel>>
        ChannelConstraints;

    explicit ScenarioBindingConstraints(Scenario *scenario);

    Scenario *getScenario() const { return scenario; }
    const ChannelConstraints &getChannelConstraints() const { return constraints; }

    // The channel's record, created empty when there is none.
    ChannelBindingConstraints *getConstraints(const Channel *c);
    // Takes ownership; meant for channels without a record.
    void setConstraints(const Channel *c, ChannelBindingConstraints *record);
    bool hasConstraints(const Channel *c) const;

    // Records for the channels of the same names in the other scenario's
    // scenario graph.
    ScenarioBindingConstraints *clone(Scenario *other) const;

    // Re-keys the records of channels that are not in the scenario's
    // current scenario graph to their namesakes there (after isolation).
    void rebindToScenarioGraph();

    void readXML(CXmlNode *constraintsNode);
    void writeXML(CXmlNode *constraintsNode) const;

private:
    Scenario *scenario;
    ChannelConstraints constraints;
};

class GraphBindingConstraints
{
public:
    typedef ScenarioMap<std::unique_ptr<ScenarioBindingConstraints>> ScenarioConstraints;

    GraphBindingConstraints();

    const ScenarioConstraints &getScenarioConstraints() const { return constraints; }

    // The scenario's record, created empty when there is none.
    ScenarioBindingConstraints *getConstraints(Scenario *s);
    // Takes ownership; meant for scenarios without a record.
    void setConstraints(Scenario *s, ScenarioBindingConstraints *record);
    bool hasConstraints(Scenario *s) const;

    // Records for the scenarios of the same names in another graph.
    GraphBindingConstraints *clone(const Graph *graph) const;

    void rebindToScenarioGraphs();

    void readXML(Scenario *s, CXmlNode *constraintsNode);
    void writeXML(Scenario *s, CXmlNode *constraintsNode);

private:
    ScenarioConstraints constraints;
};

} // namespace FSMSADF

#endif
