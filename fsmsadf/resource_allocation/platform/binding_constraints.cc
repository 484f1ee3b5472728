// Binding constraints: lookups that create what is missing, copies re-keyed
// by name, and the constraints element of a scenario's mapping.
#include "fsmsadf/resource_allocation/platform/binding_constraints.h"

#include <atomic>

#include <climits>

#include "fsmsadf/base/graph.h"
#include "fsmsadf/base/xml_util.h"
#include "fsmsadf/resource_allocation/platform/binding_lists.h"

// Any text other than "src" or "dst", even a misspelled one, becomes Mem without an error.
BufferLocation::BufferLocation(const CString &text)
{
    if (text == "src")
        value = Src;
    else if (text == "dst")
        value = Dst;
    else
        value = Mem;
}

CString BufferLocation::toString() const
{
    switch (value)
    {
    case Src:
        return "src";
    case Dst:
        return "dst";
    default:
        return "mem";
    }
}

namespace FSMSADF
{

// The zeros are placeholders: until a setter raises the matching flag, the getter throws instead
// of returning them.
ChannelBindingConstraints::ChannelBindingConstraints(const Channel *channel)
    : channel(channel), bufferSizeSet(false), bandwidth(0), bandwidthSet(false), delay(0), delaySet(false)
{
}

BufferSizeVector ChannelBindingConstraints::getBufferSize() const
{
    if (!bufferSizeSet)
        throw CException("Channel '" + channel->getName() + "' has no buffer size.");
    return bufferSize;
}

// An index beyond the stored sizes reads as 0, while a record whose sizes were never set throws.
unsigned int ChannelBindingConstraints::getBufferSize(BufferLocation location) const
{
    if (!bufferSizeSet)
        throw CException("Channel '" + channel->getName() + "' has no buffer size.");
    size_t index = size_t(location.getValue());
    return index < bufferSize.size() ? bufferSize.at(index) : 0;
}

void ChannelBindingConstraints::setBufferSize(BufferSizeVector sizes)
{
    // Counts as a change even when the new sizes equal the old ones.
    noteBufferSizesChanged();
    bufferSize = sizes;
    bufferSizeSet = true;
}

double ChannelBindingConstraints::getBandwidth() const
{
    if (!bandwidthSet)
        throw CException("Channel '" + channel->getName() + "' has no bandwidth.");
    return bandwidth;
}

void ChannelBindingConstraints::setBandwidth(double b)
{
    bandwidth = b;
    bandwidthSet = true;
}

int ChannelBindingConstraints::getDelay() const
{
    if (!delaySet)
        throw CException("Channel '" + channel->getName() + "' has no delay.");
    return delay;
}

void ChannelBindingConstraints::setDelay(int d)
{
    delay = d;
    delaySet = true;
}

namespace
{
// One counter for all records in the process, so a change to any of them moves it.
std::atomic<uint64_t> bufferSizeChanges{0};
} // namespace

// Equal values from two calls mean that no change was noted in between. Relaxed ordering keeps the
// count exact but does not order the buffer sizes themselves between threads.
uint64_t ChannelBindingConstraints::bufferSizeGeneration()
{
    return bufferSizeChanges.load(std::memory_order_relaxed);
}

void ChannelBindingConstraints::noteBufferSizesChanged()
{
    bufferSizeChanges.fetch_add(1, std::memory_order_relaxed);
}

// Only values that were set are copied, so the getters of the copy throw for the same missing
// values. The caller owns the copy.
ChannelBindingConstraints *ChannelBindingConstraints::clone(const Channel *other) const
{
    ChannelBindingConstraints *c = new ChannelBindingConstraints(other);
    if (bufferSizeSet)
        c->setBufferSize(bufferSize);
    if (delaySet)
        c->setDelay(delay);
    if (bandwidthSet)
        c->setBandwidth(bandwidth);
    return c;
}

void ChannelBindingConstraints::readXML(CXmlNode *node)
{
    // A missing bufferSize element leaves the sizes unset, whereas one with only mem="8" sets mem
    // to 8 and the other two to the largest value.
    if (CXmlNodePtr sizes = firstChild(node, "bufferSize"))
    {
        // Sizes whose attribute is absent stay at the largest value, so that
        // no buffer of that kind fits anywhere.
        BufferSizeVector v;
        v[BufferLocation::Mem] = UINT_MAX;
        v[BufferLocation::Src] = UINT_MAX;
        v[BufferLocation::Dst] = UINT_MAX;
        for (int loc : {BufferLocation::Src, BufferLocation::Dst, BufferLocation::Mem})
        {
            CString attr = BufferLocation(loc).toString();
            if (CHasAttribute(sizes.get(), attr))
                v[loc] = numberAttribute<unsigned int>(sizes.get(), attr);
        }
        setBufferSize(v);
    }
    if (CXmlNodePtr bw = firstChild(node, "bandwidth"))
        if (CHasAttribute(bw.get(), "min"))
            setBandwidth(CGetAttribute(bw.get(), "min"));
    if (CXmlNodePtr d = firstChild(node, "delay"))
        if (CHasAttribute(d.get(), "min"))
            setDelay(numberAttribute<int>(d.get(), "min"));
}

// Unset values are left out, so reading the element back leaves them unset too.
void ChannelBindingConstraints::writeXML(CXmlNode *node) const
{
    CAddAttribute(node, "name", channel->getName());
    if (bufferSizeSet)
    {
        CXmlNodePtr sizes = addChild(node, "bufferSize");
        BufferSizeVector v = bufferSize;
        for (int loc : {BufferLocation::Mem, BufferLocation::Src, BufferLocation::Dst})
            CAddAttribute(sizes.get(), BufferLocation(loc).toString(), CString(v[loc]));
    }
    if (bandwidthSet)
        CAddAttribute(addChild(node, "bandwidth").get(), "min", CString(bandwidth));
    if (delaySet)
        CAddAttribute(addChild(node, "delay").get(), "min", CString(delay));
}

ScenarioBindingConstraints::ScenarioBindingConstraints(Scenario *scenario) : scenario(scenario)
{
}

// The map owns the record, so callers must not delete it. Creating one counts as a buffer size
// change even though it has no sizes yet; use hasConstraints to ask without creating.
ChannelBindingConstraints *ScenarioBindingConstraints::getConstraints(const Channel *c)
{
    std::unique_ptr<ChannelBindingConstraints> &record = constraints[c];
    if (!record)
    {
        ChannelBindingConstraints::noteBufferSizesChanged();
        record = std::make_unique<ChannelBindingConstraints>(c);
    }
    return record.get();
}

// Takes ownership of the record and deletes the one it replaces, so earlier pointers to that one
// become invalid.
void ScenarioBindingConstraints::setConstraints(const Channel *c, ChannelBindingConstraints *record)
{
    ChannelBindingConstraints::noteBufferSizesChanged();
    constraints[c].reset(record);
}

bool ScenarioBindingConstraints::hasConstraints(const Channel *c) const
{
    return constraints.find(c) != constraints.end();
}

ScenarioBindingConstraints *ScenarioBindingConstraints::clone(Scenario *other) const
{
    // The smart pointer frees the partial copy if a lookup or a nested clone throws.
    std::unique_ptr<ScenarioBindingConstraints> copy(new ScenarioBindingConstraints(other));
    for (const auto &entry : constraints)
    {
        // Channels are matched by name, because the copy's scenario can have a graph with
        // different channel objects.
        const Channel *c = scenarioGraphOf(other)->getChannel(entry.first->getName());
        copy->setConstraints(c, entry.second->clone(c));
    }
    return copy.release();
}

// Moves the records to the channels of the scenario's current graph. The old channels must still
// exist when this is called, since their graph and name are read through the map keys.
void ScenarioBindingConstraints::rebindToScenarioGraph()
{
    ScenarioGraph *sg = scenario->getScenarioGraph();
    if (sg == nullptr)
        return;
    ChannelBindingConstraints::noteBufferSizesChanged();
    ChannelConstraints rebound;
    // Records of channels of the current graph go first, so that a record
    // set for the isolated channel wins over one of its stale namesake.
    for (auto &entry : constraints)
        if (entry.first->getScenarioGraph() == sg)
            rebound[entry.first] = std::move(entry.second);
    for (auto &entry : constraints)
    {
        // Records moved by the first loop have left a null pointer behind.
        if (!entry.second)
            continue;
        const Channel *c = sg->getChannel(entry.first->getName());
        if (rebound.find(c) != rebound.end())
            continue;
        // The record keeps its own channel pointer, used for error messages and the written name,
        // so it must change along with the key.
        entry.second->channel = c;
        rebound[c] = std::move(entry.second);
    }
    // Frees the records that lost to another one for the same channel; pointers to them become
    // invalid, while moved records keep their address.
    constraints = std::move(rebound);
}

void ScenarioBindingConstraints::readXML(CXmlNode *node)
{
    ScenarioGraph *sg = nullptr;
    forEachChild(node, "channelConstraints", [&](CXmlNode *child) {
        if (!CHasAttribute(child, "name"))
            throw CException("channelConstraints has no name identifier.");
        // The graph is looked up at the first child only, so a node without channelConstraints
        // never asks for it.
        if (sg == nullptr)
            sg = scenarioGraphOf(scenario);
        // A repeated name reads into the same record, so later values overwrite earlier ones.
        getConstraints(sg->getChannel(CGetAttribute(child, "name")))->readXML(child);
    });
}

void ScenarioBindingConstraints::writeXML(CXmlNode *node) const
{
    for (const auto &entry : constraints)
        entry.second->writeXML(addChild(node, "channelConstraints").get());
}

GraphBindingConstraints::GraphBindingConstraints() = default;

// Creates a missing record like the per-channel lookup, and keeps ownership of it.
ScenarioBindingConstraints *GraphBindingConstraints::getConstraints(Scenario *s)
{
    std::unique_ptr<ScenarioBindingConstraints> &record = constraints[s];
    if (!record)
    {
        ChannelBindingConstraints::noteBufferSizesChanged();
        record = std::make_unique<ScenarioBindingConstraints>(s);
    }
    return record.get();
}

void GraphBindingConstraints::setConstraints(Scenario *s, ScenarioBindingConstraints *record)
{
    ChannelBindingConstraints::noteBufferSizesChanged();
    constraints[s].reset(record);
}

bool GraphBindingConstraints::hasConstraints(Scenario *s) const
{
    return constraints.find(s) != constraints.end();
}

GraphBindingConstraints *GraphBindingConstraints::clone(const Graph *graph) const
{
    std::unique_ptr<GraphBindingConstraints> copy(new GraphBindingConstraints());
    for (const auto &entry : constraints)
    {
        // Scenarios are matched by name in the given graph, and the nested clone then matches
        // their channels.
        Scenario *s = graph->getScenario(entry.first->getName());
        copy->setConstraints(s, entry.second->clone(s));
    }
    return copy.release();
}

// Call this after scenario graphs have been replaced but before the old channels are destroyed.
void GraphBindingConstraints::rebindToScenarioGraphs()
{
    for (auto &entry : constraints)
        entry.second->rebindToScenarioGraph();
}

void GraphBindingConstraints::readXML(Scenario *s, CXmlNode *node)
{
    getConstraints(s)->readXML(node);
}

// A scenario without a record gets an empty one here and writes no children, so writing can change
// the map and the change counter.
void GraphBindingConstraints::writeXML(Scenario *s, CXmlNode *node)
{
    getConstraints(s)->writeXML(node);
}

} // namespace FSMSADF
