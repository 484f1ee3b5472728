// The resource check of result documents: the document is read into plain
// tables of names and numbers (architecture, application properties,
// mappings), which the checks then walk.
#include "tests/fsmsadf/resource_allocation/flow/resource_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "base/xml/xml.h"
#include "tests/fsmsadf/resource_allocation/flow/result_xml.h"

namespace rescheck
{
namespace
{

// --- XML access -----------------------------------------------------------

using resultxml::attr;
using resultxml::child;
using resultxml::children;

// Reads the leading decimal digits and ignores what follows, so "12kB" gives 12. Text that does
// not begin with a number gives 0, without an error.
uint64_t unsignedAttr(CXmlNode *n, const char *name)
{
    return std::strtoull(attr(n, name).c_str(), nullptr, 10);
}

// The signed variant, for wheel sizes and time slices: they are subtracted from each other in
// othersFrom, where an intermediate result may fall below zero before it is clamped.
int64_t signedAttr(CXmlNode *n, const char *name)
{
    return std::strtoll(attr(n, name).c_str(), nullptr, 10);
}

// Goes through strtod, which takes its decimal point from the C locale. Text that does not begin
// with a number gives 0.
double doubleAttr(CXmlNode *n, const char *name)
{
    return std::strtod(attr(n, name).c_str(), nullptr);
}

// --- The tables -------------------------------------------------------------

struct MemorySpec
{
    // The type is the memory's kind ("data", "commin", "commout" or "shared" in bufferKindFits).
    // Actor needs are matched against it by plain equality, so for them "shared" is a kind of its
    // own and holds no others.
    std::string name, type;
    uint64_t size = 0;
};

// Both arrays are indexed with Side, so their order must stay that of In and Out. The same holds
// for each two-element array of maps further down.
struct InterfaceSpec
{
    uint64_t connections[2] = {0, 0}; // in, out
    double bandwidth[2] = {0, 0};
};

struct TileSpec
{
    // The wheel size stays 0 for a processor without an arbitration element. Slice 0 is then
    // within it and a positive slice exceeds it.
    std::map<std::string, std::pair<std::string, int64_t>> processors; // type, wheel size
    std::vector<MemorySpec> memories;
    std::map<std::string, InterfaceSpec> interfaces;

    // Returns the first memory of that name, or nullptr when the tile has none. The pointer goes
    // into the vector, so it is valid only as long as no memory is added to the tile.
    const MemorySpec *memory(const std::string &name) const
    {
        for (const MemorySpec &m : memories)
            if (m.name == name)
                return &m;
        return nullptr;
    }
};

// A connection has a direction: a channel leaves through the source interface, listed there as
// "out", and arrives at the destination interface, listed there as "in". checkChannelPlace relies
// on this.
struct ConnectionSpec
{
    std::string srcTile, srcInterface, dstTile, dstInterface;
};

struct ChannelSpec
{
    std::string src, dst;
};

// Actors and channels that the graph requires to be placed. The checks start from these lists, so
// an actor that a mapping leaves out is found as missing.
struct GraphSpec
{
    std::vector<std::string> actors;
    std::map<std::string, ChannelSpec> channels;
};

// An actor's values on one processor type in one scope (a scenario, or ""
// for the default properties).
struct TypeProperties
{
    // Time and needs have separate flags because they fall back to the defaults separately: a
    // scenario may give its own execution time for a type and still take the memory needs from the
    // default properties.
    bool hasTime = false;
    bool hasNeeds = false;
    std::vector<std::pair<std::string, uint64_t>> needs; // kind, size
};
typedef std::map<std::string, std::map<std::string, TypeProperties>> ActorProperties; // actor, type

// Left unscoped so that the values convert to int and serve directly as array indices, as in the
// loops over {In, Out}.
enum Side
{
    In = 0,
    Out = 1
};

// What a mapping places on one tile in one scenario. The names are taken over as they stand in the
// document; whether they exist in the architecture is left to the checks.
struct TileUse
{
    std::map<std::string, std::pair<std::vector<std::string>, int64_t>> processors;     // actors, slice
    // One entry per placed need, so an actor with two needs in a memory appears there twice with
    // the same pair. The repeats carry meaning: memoryUse and checkActorPlace count them, and a
    // set would lose them.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> actorNeeds; // memory: actor, type
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> buffers;    // memory: channel, location
    std::map<std::string, std::vector<std::string>> interfaceChannels[2];               // interface: channels
};

// The flags and the absent map keys tell "not given" from "given as 0". A missing size or
// bandwidth is reported as a problem, while a stated 0 is an ordinary value.
struct ChannelConstraints
{
    bool hasSizes = false;
    std::map<std::string, uint64_t> sizes; // location
    bool hasBandwidth = false;
    double bandwidth = 0;
};

// Everything of a mapping that holds in one scenario. The scenarios are alternatives, so their
// uses are checked one by one against the capacities and are not added up.
struct ScenarioUse
{
    std::map<std::string, TileUse> tiles;
    std::map<std::string, std::vector<std::string>> connections;
    std::map<std::string, ChannelConstraints> constraints;
};

// The totals a mapping's resource usage states, keyed "tile.component".
struct Usage
{
    // A resource that the document does not mention has no entry here. checkUsage reads it as 0,
    // while othersFrom derives no use by other applications from it.
    std::map<std::string, int64_t> slices;
    std::map<std::string, uint64_t> memories;
    std::map<std::string, uint64_t> connections[2];
    std::map<std::string, double> bandwidth[2];
};

struct Mapping
{
    std::string name;
    std::map<std::string, ScenarioUse> scenarios;
    Usage usage;
};

struct Design
{
    std::map<std::string, TileSpec> tiles;
    std::map<std::string, ConnectionSpec> connections;
    // Drives the check: each scenario named here must have an element in each checked mapping, and
    // its graph decides which actors and channels must be placed.
    std::map<std::string, std::string> graphOfScenario;
    std::map<std::string, GraphSpec> graphs;
    // The default properties are stored under the empty scope name, so one look-up function serves
    // both levels.
    std::map<std::string, ActorProperties> properties; // scope
    std::vector<Mapping> mappings;
};

// The one place that builds the names of components, for the map keys as well as for the messages.
// Writers and readers of the Usage and Others maps must both go through it, or look-ups silently
// give 0.
std::string key(const std::string &tile, const std::string &component)
{
    return tile + "." + component;
}

// --- Reading ----------------------------------------------------------------

void readArchitecture(CXmlNode *arch, Design &d)
{
    for (const auto &t : children(arch, "tile"))
    {
        TileSpec &tile = d.tiles[attr(t.get(), "name")];
        for (const auto &p : children(t.get(), "processor"))
        {
            CXmlNodePtr arbitration = child(p.get(), "arbitration");
            tile.processors[attr(p.get(), "name")] = {attr(p.get(), "type"),
                                                      arbitration ? signedAttr(arbitration.get(), "wheelsize") : 0};
        }
        // Memories are appended, whereas processors and interfaces are stored by name, where a
        // later element of the same name overwrites the values of the earlier one.
        for (const auto &m : children(t.get(), "memory"))
            tile.memories.push_back({attr(m.get(), "name"), attr(m.get(), "type"), unsignedAttr(m.get(), "size")});
        for (const auto &n : children(t.get(), "networkInterface"))
        {
            InterfaceSpec &ni = tile.interfaces[attr(n.get(), "name")];
            ni.connections[In] = unsignedAttr(n.get(), "nrInConnections");
            ni.connections[Out] = unsignedAttr(n.get(), "nrOutConnections");
            ni.bandwidth[In] = doubleAttr(n.get(), "inBandwidth");
            ni.bandwidth[Out] = doubleAttr(n.get(), "outBandwidth");
        }
    }
    for (const auto &c : children(arch, "connection"))
        d.connections[attr(c.get(), "name")] = {attr(c.get(), "srcTile"), attr(c.get(), "srcNetworkInterface"),
                                                attr(c.get(), "dstTile"), attr(c.get(), "dstNetworkInterface")};
}

// Adds to what the scope already holds: several elements for the same actor and type are merged,
// their needs appended to one list. An actor listed without any processor element leaves no entry.
void readActorProperties(CXmlNode *scope, ActorProperties &props)
{
    for (const auto &a : children(scope, "actorProperties"))
        for (const auto &p : children(a.get(), "processor"))
        {
            TypeProperties &t = props[attr(a.get(), "actor")][attr(p.get(), "type")];
            t.hasTime = t.hasTime || child(p.get(), "executionTime") != nullptr;
            // A memory element without a type names no kind to place it in and is not taken as a
            // need. If no element has a type, hasNeeds stays false and needsOf goes on to the
            // default list.
            for (const auto &m : children(p.get(), "memory"))
                if (CHasAttribute(m.get(), "type"))
                {
                    t.hasNeeds = true;
                    t.needs.push_back({attr(m.get(), "type"), unsignedAttr(m.get(), "size")});
                }
        }
}

void readApplication(CXmlNode *app, Design &d)
{
    if (CXmlNodePtr structure = child(app, "fsmsadf"))
        for (const auto &g : children(structure.get(), "scenariograph"))
        {
            GraphSpec &graph = d.graphs[attr(g.get(), "name")];
            for (const auto &a : children(g.get(), "actor"))
                graph.actors.push_back(attr(a.get(), "name"));
            for (const auto &c : children(g.get(), "channel"))
                graph.channels[attr(c.get(), "name")] = {attr(c.get(), "srcActor"), attr(c.get(), "dstActor")};
        }
    // Without properties no scenario is known, and the check of a mapping then covers its resource
    // usage alone.
    CXmlNodePtr props = child(app, "fsmsadfProperties");
    if (!props)
        return;
    if (CXmlNodePtr defaults = child(props.get(), "defaultProperties"))
        readActorProperties(defaults.get(), d.properties[""]);
    if (CXmlNodePtr scenarios = child(props.get(), "scenarios"))
        for (const auto &s : children(scenarios.get(), "scenario"))
        {
            // A scenario is registered even if it has no actor properties of its own; supports and
            // needsOf then find everything in the defaults.
            d.graphOfScenario[attr(s.get(), "name")] = attr(s.get(), "graph");
            readActorProperties(s.get(), d.properties[attr(s.get(), "name")]);
        }
}

void readTileUse(CXmlNode *t, TileUse &use)
{
    for (const auto &p : children(t, "processor"))
    {
        // The names are bound to the map entry itself, so the lines below fill the table directly.
        // A new entry starts with no actors and slice 0, which is what a processor without
        // arbitration keeps.
        auto &[actors, slice] = use.processors[attr(p.get(), "name")];
        for (const auto &a : children(p.get(), "actor"))
            actors.push_back(attr(a.get(), "name"));
        if (CXmlNodePtr arbitration = child(p.get(), "arbitration"))
            slice = signedAttr(arbitration.get(), "timeslice");
    }
    for (const auto &m : children(t, "memory"))
    {
        const std::string name = attr(m.get(), "name");
        for (const auto &a : children(m.get(), "actor"))
            use.actorNeeds[name].push_back({attr(a.get(), "name"), attr(a.get(), "processorType")});
        for (const auto &c : children(m.get(), "channel"))
            use.buffers[name].push_back({attr(c.get(), "name"), attr(c.get(), "bufferType")});
    }
    for (const auto &n : children(t, "networkInterface"))
        for (const auto &c : children(n.get(), "channel"))
        {
            // The two flags are independent, and a channel with both set goes into both lists.
            // Other spellings than "true" count as not set.
            if (attr(c.get(), "in") == "true")
                use.interfaceChannels[In][attr(n.get(), "name")].push_back(attr(c.get(), "name"));
            if (attr(c.get(), "out") == "true")
                use.interfaceChannels[Out][attr(n.get(), "name")].push_back(attr(c.get(), "name"));
        }
}

// Fills a local mapping and appends it to the design at the end. The scenario part holds the
// placements and constraints; the resource usage is stated once for the whole mapping.
void readMapping(CXmlNode *m, Design &d)
{
    Mapping mapping;
    mapping.name = attr(m, "name");
    for (const auto &s : children(m, "scenario"))
    {
        ScenarioUse &use = mapping.scenarios[attr(s.get(), "name")];
        for (const auto &t : children(s.get(), "tile"))
            readTileUse(t.get(), use.tiles[attr(t.get(), "name")]);
        for (const auto &c : children(s.get(), "connection"))
        {
            std::vector<std::string> &channels = use.connections[attr(c.get(), "name")];
            for (const auto &ch : children(c.get(), "channel"))
                channels.push_back(attr(ch.get(), "name"));
        }
        if (CXmlNodePtr constraints = child(s.get(), "constraints"))
            for (const auto &c : children(constraints.get(), "channelConstraints"))
            {
                ChannelConstraints &cc = use.constraints[attr(c.get(), "name")];
                if (CXmlNodePtr sizes = child(c.get(), "bufferSize"))
                {
                    cc.hasSizes = true;
                    // Only the locations that are present get a key. Storing 0 for an absent one
                    // would hide it from memoryUse, which reports a buffer whose location has no
                    // size.
                    for (const char *loc : {"mem", "src", "dst"})
                        if (CHasAttribute(sizes.get(), loc))
                            cc.sizes[loc] = unsignedAttr(sizes.get(), loc);
                }
                // A bandwidth element without "min" is treated like a missing one, so bandwidthUse
                // reports the channel if it lies on an interface.
                if (CXmlNodePtr bandwidth = child(c.get(), "bandwidth"))
                    if (CHasAttribute(bandwidth.get(), "min"))
                    {
                        cc.hasBandwidth = true;
                        cc.bandwidth = doubleAttr(bandwidth.get(), "min");
                    }
            }
    }
    if (CXmlNodePtr usage = child(m, "resourceUsage"))
        for (const auto &t : children(usage.get(), "tile"))
        {
            // Usage elements are filed under tile and component together, because component names
            // need only be unique within their tile for these keys to differ.
            const std::string tile = attr(t.get(), "name");
            for (const auto &p : children(t.get(), "processor"))
                if (CXmlNodePtr arbitration = child(p.get(), "arbitration"))
                    mapping.usage.slices[key(tile, attr(p.get(), "name"))] = signedAttr(arbitration.get(), "timeslice");
            for (const auto &mem : children(t.get(), "memory"))
                mapping.usage.memories[key(tile, attr(mem.get(), "name"))] = unsignedAttr(mem.get(), "size");
            for (const auto &n : children(t.get(), "networkInterface"))
            {
                const std::string ni = key(tile, attr(n.get(), "name"));
                mapping.usage.connections[In][ni] = unsignedAttr(n.get(), "nrInConnections");
                mapping.usage.connections[Out][ni] = unsignedAttr(n.get(), "nrOutConnections");
                mapping.usage.bandwidth[In][ni] = doubleAttr(n.get(), "inBandwidth");
                mapping.usage.bandwidth[Out][ni] = doubleAttr(n.get(), "outBandwidth");
            }
        }
    d.mappings.push_back(std::move(mapping));
}

// --- Application look-ups ---------------------------------------------------

const TypeProperties *typeProperties(const Design &d, const std::string &scope, const std::string &actor,
                                     const std::string &type)
{
    // Uses find on each level because the design is const and a missing scope, actor or type is an
    // ordinary case, answered with nullptr. The pointer goes into the design and lives as long as
    // it does.
    auto s = d.properties.find(scope);
    if (s == d.properties.end())
        return nullptr;
    auto a = s->second.find(actor);
    if (a == s->second.end())
        return nullptr;
    auto t = a->second.find(type);
    return t == a->second.end() ? nullptr : &t->second;
}

// The actor supports the type in the scenario: it has an execution time
// for it there or in the default properties.
bool supports(const Design &d, const std::string &scenario, const std::string &actor, const std::string &type)
{
    // Either scope is enough, so a type that the defaults give a time for stays supported even
    // when the scenario lists that type with memory needs only.
    for (const std::string &scope : {scenario, std::string()})
        if (const TypeProperties *t = typeProperties(d, scope, actor, type))
            if (t->hasTime)
                return true;
    return false;
}

// The actor's memory needs on the type in the scenario: the scenario's own
// list, else the default one.
std::vector<std::pair<std::string, uint64_t>> needsOf(const Design &d, const std::string &scenario,
                                                      const std::string &actor, const std::string &type)
{
    // Here the order decides: the first scope with a list wins as a whole and the lists are not
    // merged. With data 10 in the scenario and data 20 and commin 5 in the defaults, the result is
    // data 10 alone.
    for (const std::string &scope : {scenario, std::string()})
        if (const TypeProperties *t = typeProperties(d, scope, actor, type))
            if (t->hasNeeds)
                return t->needs;
    // No needs at all is a valid answer. checkActorPlace then expects no entry of the actor in any
    // memory.
    return {};
}

// Which memory kind holds a buffer at the location ("shared" holds any).
bool bufferKindFits(const std::string &location, const std::string &kind)
{
    if (kind == "shared")
        return true;
    if (location == "src")
        return kind == "commout";
    if (location == "dst")
        return kind == "commin";
    // What remains is the "mem" location, the single buffer of a channel whose two actors share a
    // tile. A location of any other name is treated the same way.
    return kind == "data";
}

// --- Use of one mapping in one scenario -------------------------------------

struct MemoryUse
{
    // Kept apart because they combine differently: actor needs by their maximum, buffers by their
    // sum. The message of the memory check also prints them separately.
    uint64_t actors = 0;
    uint64_t buffers = 0;
};

// The use of memory m of the tile: the largest need placed in it plus the
// sizes of its buffers. An actor whose needs of m's kind are split over
// several memories counts, in m, at the smallest (lowerBound) or largest
// value that its k needs there may have.
MemoryUse memoryUse(const Design &d, const std::string &scenario, const ScenarioUse &use, const std::string &tile,
                    const MemorySpec &m, bool lowerBound, std::vector<std::string> *problems)
{
    MemoryUse u;
    auto t = use.tiles.find(tile);
    if (t == use.tiles.end())
        return u;
    // The tile must exist in the architecture, or at() throws. Both callers take the name from
    // d.tiles while walking it.
    const TileSpec &spec = d.tiles.at(tile);
    auto needsHere = t->second.actorNeeds.find(m.name);
    if (needsHere != t->second.actorNeeds.end())
    {
        // Groups equal entries, so that k below is the number of needs the actor has placed in
        // this memory for one processor type.
        std::map<std::pair<std::string, std::string>, unsigned int> count;
        for (const auto &entry : needsHere->second)
            count[entry]++;
        for (const auto &[entry, k] : count)
        {
            // The document says how many needs lie here but not which ones. Sorting all sizes of
            // this kind in ascending order lets the bounds below be read off by index.
            std::vector<uint64_t> sizes;
            for (const auto &[kind, size] : needsOf(d, scenario, entry.first, entry.second))
                if (kind == m.type)
                    sizes.push_back(size);
            std::sort(sizes.begin(), sizes.end());
            // Counts over all memories of the same kind on this tile, m included. If the total
            // equals k, nothing is placed elsewhere and the uncertainty about which needs lie here
            // is gone.
            unsigned int ofKind = 0; // entries of the actor in memories of m's kind
            for (const auto &[name, entries] : t->second.actorNeeds)
            {
                const MemorySpec *other = spec.memory(name);
                if (other != nullptr && other->type == m.type)
                    ofKind += unsigned(std::count(entries.begin(), entries.end(), entry));
            }
            // Also protects the next line, which reads the last element and the one at k - 1.
            if (sizes.empty() || k > sizes.size())
                continue; // reported by the actor check
            // Take needs 10, 20 and 30 with two entries here and one in another memory of the
            // kind: k is 2 and ofKind 3. Any two of the needs have a maximum of at least 20, so
            // the lower bound is sizes[1] = 20 and the upper one 30. With all three here, both are
            // 30.
            uint64_t need = (ofKind == k || !lowerBound) ? sizes.back() : sizes[k - 1];
            u.actors = std::max(u.actors, need);
        }
    }
    auto buffersHere = t->second.buffers.find(m.name);
    if (buffersHere != t->second.buffers.end())
        for (const auto &[channel, location] : buffersHere->second)
        {
            auto cc = use.constraints.find(channel);
            // A buffer without a size is reported, if the caller wants problems, and adds nothing
            // to the sum. The remaining buffers are still counted, so a memory that is too full
            // without it is found as well.
            if (cc == use.constraints.end() || !cc->second.hasSizes || cc->second.sizes.count(location) == 0)
            {
                if (problems != nullptr)
                    problems->push_back("buffer of channel '" + channel + "' in memory '" + key(tile, m.name) +
                                        "' has no size at '" + location + "'");
                continue;
            }
            u.buffers += cc->second.sizes.at(location);
        }
    return u;
}

// Sums the minimum bandwidths of the channels. One without a bandwidth adds nothing and becomes a
// problem line if a list is given; `where` is used for that text alone.
double bandwidthUse(const ScenarioUse &use, const std::vector<std::string> &channels,
                    std::vector<std::string> *problems, const std::string &where)
{
    double total = 0;
    for (const std::string &c : channels)
    {
        auto cc = use.constraints.find(c);
        if (cc == use.constraints.end() || !cc->second.hasBandwidth)
        {
            if (problems != nullptr)
                problems->push_back("channel '" + c + "' on '" + where + "' has no bandwidth");
            continue;
        }
        total += cc->second.bandwidth;
    }
    return total;
}

// Returns a reference, so the empty list must outlive the call and is static. For a found key the
// reference goes into the map passed in, which therefore must not be a temporary.
const std::vector<std::string> &listAt(const std::map<std::string, std::vector<std::string>> &m, const std::string &k)
{
    static const std::vector<std::string> none;
    auto i = m.find(k);
    return i == m.end() ? none : i->second;
}

// What other applications use of each resource: the usage that "initial"
// states less what "initial" takes itself (at its largest, so that the
// others' part is never overstated).
struct Others
{
    std::map<std::string, int64_t> slices;
    std::map<std::string, uint64_t> memories;
    std::map<std::string, uint64_t> connections[2];
    std::map<std::string, double> bandwidth[2];
};

// Entries arise only for resources whose usage "initial" states; the rest read as 0 later. Without
// such a mapping all tables are empty and the whole platform is available.
Others othersFrom(const Design &d, const Mapping *initial)
{
    Others o;
    if (initial == nullptr)
        return o;
    for (const auto &[tileName, tile] : d.tiles)
    {
        for (const auto &[p, spec] : tile.processors)
        {
            // The largest slice over the scenarios, not their sum, since the scenarios are
            // alternatives. With slices 20 and 35 and a stated usage of 60, the application's own
            // part is 35 and 25 remains for the others.
            int64_t own = 0;
            for (const auto &[s, use] : initial->scenarios)
            {
                auto t = use.tiles.find(tileName);
                if (t != use.tiles.end() && t->second.processors.count(p) != 0)
                    own = std::max(own, t->second.processors.at(p).second);
            }
            auto stated = initial->usage.slices.find(key(tileName, p));
            if (stated != initial->usage.slices.end())
                o.slices[key(tileName, p)] = std::max<int64_t>(0, stated->second - own);
        }
        for (const MemorySpec &m : tile.memories)
        {
            uint64_t own = 0;
            for (const auto &[s, use] : initial->scenarios)
            {
                // Asks for the upper bound: needs 10 and 30 split over two memories count as 30 in
                // each. Problems are not collected, as this pass derives figures and does not
                // judge the starting mapping.
                MemoryUse u = memoryUse(d, s, use, tileName, m, false, nullptr);
                own = std::max(own, u.actors + u.buffers);
            }
            auto stated = initial->usage.memories.find(key(tileName, m.name));
            // Compares before subtracting because the values are unsigned: stated 100 less own 130
            // would wrap around to a huge number instead of giving 0.
            if (stated != initial->usage.memories.end())
                o.memories[key(tileName, m.name)] = stated->second > own ? stated->second - own : 0;
        }
        for (const auto &[n, spec] : tile.interfaces)
            for (int side : {In, Out})
            {
                uint64_t ownCount = 0;
                double ownBandwidth = 0;
                for (const auto &[s, use] : initial->scenarios)
                {
                    auto t = use.tiles.find(tileName);
                    if (t == use.tiles.end())
                        continue;
                    const std::vector<std::string> &channels = listAt(t->second.interfaceChannels[side], n);
                    // Count and bandwidth are maximised separately and may come from different
                    // scenarios: one with three slow channels sets the count, one with a single
                    // fast channel the bandwidth.
                    ownCount = std::max<uint64_t>(ownCount, channels.size());
                    ownBandwidth = std::max(ownBandwidth, bandwidthUse(use, channels, nullptr, ""));
                }
                const std::string k = key(tileName, n);
                auto count = initial->usage.connections[side].find(k);
                if (count != initial->usage.connections[side].end())
                    o.connections[side][k] = count->second > ownCount ? count->second - ownCount : 0;
                auto bandwidth = initial->usage.bandwidth[side].find(k);
                if (bandwidth != initial->usage.bandwidth[side].end())
                    o.bandwidth[side][k] = std::max(0.0, bandwidth->second - ownBandwidth);
            }
    }
    return o;
}

// Looks up without inserting, so it works on const maps. The value-initialised default is 0 for
// each of the number types stored in these tables.
template <class Map> typename Map::mapped_type valueOr0(const Map &m, const std::string &k)
{
    auto i = m.find(k);
    return i == m.end() ? typename Map::mapped_type() : i->second;
}

// Bandwidths are written with six significant digits.
bool bandwidthExceeds(double used, double capacity)
{
    // The margin is relative to the larger figure, so that sums of rounded values do not count as
    // violations. At a capacity of 100 it is about 0.001: 100.0005 passes and 100.01 does not.
    return used > capacity + 1e-5 * std::max(std::fabs(capacity), std::fabs(used)) + 1e-12;
}

// Default stream formatting keeps six significant digits, where std::to_string would print six
// decimals and show a very small bandwidth as 0.000000.
std::string str(double v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

// --- The checks -------------------------------------------------------------

class Checker
{
public:
    // Keeps references to all three arguments, which must outlive the checker. Violations are
    // appended, so one checker can go through several mappings and collect into the same list.
    Checker(const Design &d, const Others &others, std::vector<std::string> &violations)
        : d(d), others(others), violations(violations)
    {
    }

    void check(const Mapping &m)
    {
        // Walks the scenarios of the application, not those of the mapping, so that a scenario the
        // mapping forgot is reported. A missing graph or element ends the check of that scenario
        // only.
        for (const auto &[scenario, graphName] : d.graphOfScenario)
        {
            where = "mapping '" + m.name + "', scenario '" + scenario + "': ";
            auto use = m.scenarios.find(scenario);
            auto graph = d.graphs.find(graphName);
            if (graph == d.graphs.end())
            {
                report("scenario graph '" + graphName + "' is not in the document");
                continue;
            }
            if (use == m.scenarios.end())
            {
                report("the mapping has no element for the scenario");
                continue;
            }
            checkScenario(scenario, graph->second, use->second);
        }
        where = "mapping '" + m.name + "', resource usage: ";
        // Needs the prefix set just above; otherwise its lines would carry the name of the last
        // scenario.
        checkUsage(m.usage);
    }

private:
    // Puts the current prefix before the text, so `where` must be set before any check that can
    // report.
    void report(const std::string &text) { violations.push_back(where + text); }

    void checkScenario(const std::string &scenario, const GraphSpec &graph, const ScenarioUse &use)
    {
        // memoryUse and bandwidthUse know neither mapping nor scenario, so they leave bare texts
        // here, which are reported with the prefix at the end of this method.
        std::vector<std::string> problems;
        // Each actor on one processor, of a type it supports.
        std::map<std::string, std::pair<std::string, std::string>> placed; // actor: tile, processor
        for (const auto &[tileName, tile] : use.tiles)
            for (const auto &[p, entry] : tile.processors)
                for (const std::string &a : entry.first)
                {
                    // The message must be built before the new place overwrites the old one. After
                    // a duplicate, the last place found counts for the checks that follow.
                    if (placed.count(a) != 0)
                        report("actor '" + a + "' runs on '" + key(placed[a].first, placed[a].second) + "' and on '" +
                               key(tileName, p) + "'");
                    placed[a] = {tileName, p};
                }
        for (const std::string &a : graph.actors)
        {
            auto at = placed.find(a);
            if (at == placed.end())
            {
                report("actor '" + a + "' runs on no processor");
                continue;
            }
            checkActorPlace(scenario, use, a, at->second.first, at->second.second);
        }

        // Goes over the tiles of the architecture, including those the mapping leaves empty,
        // because each capacity is compared with the mapping's use plus that of other
        // applications.
        for (const auto &[tileName, tile] : d.tiles)
        {
            for (const MemorySpec &m : tile.memories)
            {
                // Takes the lower bound here, while the others' part was derived with the upper
                // one. Both err towards less use, so uncertainty about which need lies where does
                // not produce a violation by itself.
                MemoryUse u = memoryUse(d, scenario, use, tileName, m, true, &problems);
                uint64_t other = valueOr0(others.memories, key(tileName, m.name));
                if (u.actors + u.buffers + other > m.size)
                    report("memory '" + key(tileName, m.name) + "' holds " +
                           std::to_string(u.actors + u.buffers + other) + " (actor needs " + std::to_string(u.actors) +
                           ", buffers " + std::to_string(u.buffers) + ", other applications " + std::to_string(other) +
                           ") but has " + std::to_string(m.size));
            }
            auto t = use.tiles.find(tileName);
            for (const auto &[p, spec] : tile.processors)
            {
                // A processor the mapping does not use has slice 0, and what other applications
                // take is still held against its wheel.
                int64_t slice = 0;
                if (t != use.tiles.end() && t->second.processors.count(p) != 0)
                    slice = t->second.processors.at(p).second;
                int64_t other = valueOr0(others.slices, key(tileName, p));
                if (slice + other > spec.second)
                    report("processor '" + key(tileName, p) + "' gives slice " + std::to_string(slice) + " with " +
                           std::to_string(other) + " used by other applications on a wheel of " +
                           std::to_string(spec.second));
            }
            for (const auto &[n, spec] : tile.interfaces)
                for (int side : {In, Out})
                {
                    const char *dir = side == In ? "in" : "out";
                    // Stands in for the channel list on a tile the mapping does not use. It is a
                    // named variable so that the reference below has something that lives through
                    // the loop body.
                    std::vector<std::string> none;
                    const std::vector<std::string> &channels =
                        t == use.tiles.end() ? none : listAt(t->second.interfaceChannels[side], n);
                    const std::string k = key(tileName, n);
                    // Each channel on an interface takes one connection in that direction, so the
                    // length of the list is the number of connections.
                    uint64_t count = channels.size() + valueOr0(others.connections[side], k);
                    if (count > spec.connections[side])
                        report("network interface '" + k + "' (" + dir + ") carries " + std::to_string(count) +
                               " connections with other applications but has " +
                               std::to_string(spec.connections[side]));
                    double bandwidth = bandwidthUse(use, channels, &problems, k) + valueOr0(others.bandwidth[side], k);
                    if (bandwidthExceeds(bandwidth, spec.bandwidth[side]))
                        report("network interface '" + k + "' (" + dir + ") carries bandwidth " + str(bandwidth) +
                               " with other applications but has " + str(spec.bandwidth[side]));
                }
        }

        // Comes after the actors because the tiles in `placed` decide whether a channel needs one
        // buffer or two buffers and a connection.
        for (const auto &[name, channel] : graph.channels)
            checkChannelPlace(use, name, channel, placed);
        for (const std::string &p : problems)
            report(p);
    }

    // The actor's needs lie on its processor's tile, in memories of their
    // kinds, one entry per need.
    void checkActorPlace(const std::string &scenario, const ScenarioUse &use, const std::string &a,
                         const std::string &tileName, const std::string &processor)
    {
        // The processor's type selects both the support test and the list of needs, so an actor on
        // a processor of the wrong type is also measured against the needs of that type.
        const std::string type = d.tiles.at(tileName).processors.at(processor).first;
        if (!supports(d, scenario, a, type))
            report("actor '" + a + "' runs on '" + key(tileName, processor) + "' of type '" + type +
                   "', which it does not support");
        // Needs count up and placed entries count down. Needs data, data, commin with data,
        // commin, commin placed leave data at 1 and commin at -1: one fewer and one more. A
        // balance of 0 is correct.
        std::map<std::string, int> kinds; // needed minus placed, per kind
        for (const auto &[kind, size] : needsOf(d, scenario, a, type))
            kinds[kind]++;
        // Searches all tiles of the mapping, not just the processor's own, since a need on a
        // foreign tile would otherwise show up merely as missing.
        for (const auto &[otherTile, tile] : use.tiles)
            for (const auto &[memory, entries] : tile.actorNeeds)
                for (const auto &[actor, placedType] : entries)
                {
                    if (actor != a)
                        continue;
                    const MemorySpec *m = d.tiles.count(otherTile) ? d.tiles.at(otherTile).memory(memory) : nullptr;
                    // A need in the wrong place is not counted as placed. It therefore gives two
                    // lines: this one and, unless something else makes up for it, one for its kind
                    // having fewer than needed.
                    if (otherTile != tileName || m == nullptr)
                        report("a need of actor '" + a + "' lies in '" + key(otherTile, memory) +
                               "', off the tile of its processor '" + key(tileName, processor) + "'");
                    else
                        kinds[m->type]--;
                    if (placedType != type)
                        report("a need of actor '" + a + "' is placed for type '" + placedType + "', it runs on '" +
                               type + "'");
                }
        // Covers kinds the actor has no need of as well: the first placed entry of such a kind
        // creates it at 0 and takes it to -1.
        for (const auto &[kind, missing] : kinds)
            if (missing != 0)
                report("actor '" + a + "' has " + std::to_string(std::abs(missing)) +
                       (missing > 0 ? " fewer" : " more") + " needs of kind '" + kind + "' placed than it has");
    }

    // Buffers on the tiles of the channel's actors and, between two tiles,
    // one connection that joins them with its two interfaces.
    void checkChannelPlace(const ScenarioUse &use, const std::string &name, const ChannelSpec &channel,
                           const std::map<std::string, std::pair<std::string, std::string>> &placed)
    {
        auto src = placed.find(channel.src), dst = placed.find(channel.dst);
        if (src == placed.end() || dst == placed.end())
            return; // reported with the actors
        const std::string &st = src->second.first, &dt = dst->second.first;
        // Collected from all tiles, so that a surplus buffer anywhere makes the comparison with
        // the expected list fail.
        std::vector<std::pair<std::string, std::string>> buffers; // tile, location
        for (const auto &[tileName, tile] : use.tiles)
            for (const auto &[memory, entries] : tile.buffers)
                for (const auto &[c, location] : entries)
                    if (c == name)
                    {
                        buffers.push_back({tileName, location});
                        const MemorySpec *m = d.tiles.count(tileName) ? d.tiles.at(tileName).memory(memory) : nullptr;
                        // Tests the kind of memory only. Whether the tile and the number of
                        // buffers are right is decided further down, so one buffer can cause both
                        // messages.
                        if (m == nullptr || !bufferKindFits(location, m->type))
                            report("the '" + location + "' buffer of channel '" + name + "' lies in '" +
                                   key(tileName, memory) + "', which is no memory for it");
                    }
        std::vector<std::string> connections;
        for (const auto &[c, channels] : use.connections)
            if (std::count(channels.begin(), channels.end(), name) != 0)
                connections.push_back(c);
        // The interfaces that carry the channel, per direction, as "tile.interface" keys. For a
        // channel between two tiles each list must come down to the one end of its connection.
        std::vector<std::string> sides[2];
        for (const auto &[tileName, tile] : use.tiles)
            for (int side : {In, Out})
                for (const auto &[n, channels] : tile.interfaceChannels[side])
                    if (std::count(channels.begin(), channels.end(), name) != 0)
                        sides[side].push_back(key(tileName, n));

        typedef std::vector<std::pair<std::string, std::string>> Buffers;
        if (st == dt)
        {
            // Comparing whole lists covers a missing buffer, a second one, a wrong location and a
            // wrong tile at once. A channel from an actor to itself takes this branch too.
            if (buffers != Buffers{{st, "mem"}} || !connections.empty() || !sides[In].empty() || !sides[Out].empty())
                report("channel '" + name + "' between actors on tile '" + st +
                       "' does not have exactly one 'mem' buffer there and no connection");
            return;
        }
        // Both lists are sorted so that order does not matter. From tile t2 to t1 the expected
        // list starts as (t2, src), (t1, dst), while the buffers were collected by tile name with
        // t1 first.
        std::sort(buffers.begin(), buffers.end());
        Buffers expected{{st, "src"}, {dt, "dst"}};
        std::sort(expected.begin(), expected.end());
        // The order of the tests matters: the size is checked before element 0 is read, and the
        // name is looked up before at() is used on it below.
        bool joined = connections.size() == 1 && d.connections.count(connections[0]) != 0;
        if (joined)
        {
            const ConnectionSpec &c = d.connections.at(connections[0]);
            // The direction must match: a connection from t1 to t2 does not serve a channel from
            // t2 to t1. The source end must be the sole "out" interface and the destination end
            // the sole "in" interface.
            joined = c.srcTile == st && c.dstTile == dt &&
                     sides[Out] == std::vector<std::string>{key(st, c.srcInterface)} &&
                     sides[In] == std::vector<std::string>{key(dt, c.dstInterface)};
        }
        if (buffers != expected || !joined)
            report("channel '" + name + "' from tile '" + st + "' to tile '" + dt +
                   "' does not have a 'src' and a 'dst' buffer on those tiles and one connection between them "
                   "through its two interfaces");
    }

    // Compares the totals as the mapping states them, so the use by other applications is not
    // added here. They are not compared with the placements either; a component without a stated
    // total counts as 0.
    void checkUsage(const Usage &u)
    {
        for (const auto &[tileName, tile] : d.tiles)
        {
            for (const auto &[p, spec] : tile.processors)
                if (valueOr0(u.slices, key(tileName, p)) > spec.second)
                    report("processor '" + key(tileName, p) + "' is used " +
                           std::to_string(valueOr0(u.slices, key(tileName, p))) + " of a wheel of " +
                           std::to_string(spec.second));
            for (const MemorySpec &m : tile.memories)
                if (valueOr0(u.memories, key(tileName, m.name)) > m.size)
                    report("memory '" + key(tileName, m.name) + "' is used " +
                           std::to_string(valueOr0(u.memories, key(tileName, m.name))) + " of " +
                           std::to_string(m.size));
            for (const auto &[n, spec] : tile.interfaces)
                for (int side : {In, Out})
                {
                    const std::string k = key(tileName, n);
                    const char *dir = side == In ? "in" : "out";
                    if (valueOr0(u.connections[side], k) > spec.connections[side])
                        report("network interface '" + k + "' (" + dir + ") is used " +
                               std::to_string(valueOr0(u.connections[side], k)) + " connections of " +
                               std::to_string(spec.connections[side]));
                    // Bandwidths go through the tolerant comparison, as in the scenario check,
                    // while the integer totals above must hold exactly.
                    if (bandwidthExceeds(valueOr0(u.bandwidth[side], k), spec.bandwidth[side]))
                        report("network interface '" + k + "' (" + dir + ") is used bandwidth " +
                               str(valueOr0(u.bandwidth[side], k)) + " of " + str(spec.bandwidth[side]));
                }
        }
    }

    const Design &d;
    const Others &others;
    std::vector<std::string> &violations;
    // Prefix of each reported line, changed by check() as it moves from scenario to scenario and
    // on to the resource usage.
    std::string where;
};

} // namespace

// Returns one line per violation, and an empty list for a document that passes. A document that
// cannot be read or lacks one of its graphs also gives a line, so it is not mistaken for a pass.
std::vector<std::string> resourceViolations(const std::string &resultPath)
{
    CXmlDocumentPtr doc(CLoadDocument(resultPath));
    if (!doc)
        return {"cannot read result document '" + resultPath + "'"};
    CXmlNodePtr root(CGetRootNode(doc.get()));
    CXmlNodePtr app = child(root.get(), "applicationGraph");
    CXmlNodePtr arch = child(root.get(), "architectureGraph");
    if (!app || !arch)
        return {"result document '" + resultPath + "' lacks its application or architecture graph"};
    Design d;
    readArchitecture(arch.get(), d);
    readApplication(app.get(), d);
    // All mappings must be read before the loop below takes the address of one, because appending
    // to the vector may move its elements.
    for (const auto &m : children(root.get(), "mapping"))
        readMapping(m.get(), d);

    // The first mapping named "initial" is the starting point and not a result: it supplies the
    // others' usage and is left out of the check. A later one of the same name is checked like the
    // rest.
    const Mapping *initial = nullptr;
    for (const Mapping &m : d.mappings)
        if (m.name == "initial" && initial == nullptr)
            initial = &m;
    Others others = othersFrom(d, initial);
    std::vector<std::string> violations;
    Checker checker(d, others, violations);
    for (const Mapping &m : d.mappings)
        if (&m != initial)
            checker.check(m);
    return violations;
}

} // namespace rescheck
