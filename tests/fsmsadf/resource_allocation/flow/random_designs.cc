// The random designs: a small pseudo-random generator of our own (so that
// a seed gives the same design with every standard library), the model of
// a design as plain records, and its XML text.
//
// Rates are consistent by construction: every scenario draws a repetition
// count per actor and each channel from actor i to actor j produces
// q_j / g and consumes q_i / g tokens per firing (g their greatest common
// divisor), times a common factor. The actors form a ring whose back
// channel holds the tokens of a whole iteration of every scenario, so no
// scenario deadlocks; further channels only run forward along the ring.
#include "tests/fsmsadf/resource_allocation/flow/random_designs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <numeric>
#include <tuple>
#include <vector>

#include "tests/test_util.h"

namespace randomdesign
{
namespace
{

// Every draw advances one shared 64-bit state by one step, so a seed fixes the whole sequence. An
// extra, dropped or reordered draw anywhere changes all that is drawn after it for that seed.
class Random
{
public:
    // Seed 0 leaves the nonzero constant itself as the state. A zero state would stay zero for
    // ever, since shifts and xors cannot leave it.
    explicit Random(unsigned int seed) : state(0x9e3779b97f4a7c15ULL ^ (uint64_t(seed) * 0xbf58476d1ce4e5b9ULL))
    {
        // The first four outputs are discarded. Changing this count changes the design of every
        // seed.
        for (int i = 0; i < 4; i++)
            next();
    }
    uint64_t next()
    {
        // xorshift64*
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        // The multiplication, modulo 2^64, alters only the value returned; the state keeps the
        // plain shifted and xored word for the next step.
        return state * 0x2545f4914f6cdd1dULL;
    }
    // Both ends are included: between(1, 3) takes a remainder of 0 to 2 and adds 1. `hi` must not
    // be below `lo`, as hi == lo - 1 would make the divisor zero.
    unsigned int between(unsigned int lo, unsigned int hi) { return lo + unsigned(next() % (hi - lo + 1)); }
    // True for `percent` of the 100 possible remainders: 0 never, 100 always. One draw is used
    // either way.
    bool chance(unsigned int percent) { return next() % 100 < percent; }
    // `v` must not be empty, as its size is the divisor. The result refers into `v` and lives no
    // longer than that element.
    template <class T> const T &oneOf(const std::vector<T> &v) { return v[next() % v.size()]; }

private:
    uint64_t state;
};

struct ProcessorSpec
{
    std::string name, type;
    // Wheel size of the TDMA arbitration. The pinned time slices and the slices already in use are
    // computed as parts of it.
    unsigned int wheel;
};

struct MemorySpec
{
    // The type is the key by which a starting mapping looks for a memory: "instr", "data",
    // "commin" or "commout". "shared" memories are never asked for.
    std::string name, type;
    unsigned int size;
};

struct TileSpec
{
    std::string name;
    std::vector<ProcessorSpec> processors;
    std::vector<MemorySpec> memories;
    // Tiles are built by a positional brace list, so reordering these fields would silently swap
    // counts and bandwidths.
    unsigned int nrIn, nrOut, inBandwidth, outBandwidth;
};

struct ConnectionSpec
{
    std::string name;
    // Indices into Design::tiles. A connection is directed; the opposite direction needs an entry
    // of its own.
    size_t src, dst;
};

struct ActorSpec
{
    std::string name;
    std::vector<std::string> types;           // the first is the default
    // Needs an entry for each name in `types`, because the application's text reads it with at(),
    // which throws on a missing key.
    std::map<std::string, unsigned int> code; // instruction memory per type
    unsigned int state = 0;                   // data memory, 0 for none
};

struct ChannelSpec
{
    std::string name;
    size_t src, dst;
    // Only the back channel of the ring gets tokens later; the others keep 0.
    unsigned int tokens = 0, tokenSize = 1;
};

struct ScenarioSpec
{
    std::string name;
    // The three vectors run parallel to Design::actors, Design::actors and Design::channels, so an
    // index there is an index here.
    std::vector<unsigned int> repetitions;                    // per actor
    std::vector<std::map<std::string, unsigned int>> times;   // per actor, per type
    std::vector<std::pair<unsigned int, unsigned int>> rates; // per channel: produced, consumed
};

// Records refer to each other by position in these vectors, so nothing may be removed or reordered
// once drawn. The ring's channels come first, one per actor, which puts the back channel at index
// actors.size() - 1.
struct Design
{
    std::vector<TileSpec> tiles;
    std::vector<ConnectionSpec> connections;
    std::vector<ActorSpec> actors;
    std::vector<ChannelSpec> channels;
    std::vector<ScenarioSpec> scenarios;
    // Stays 0 when no constraint is drawn, and is then written as "0".
    double throughput = 0;
};

// With the overload for double beside it, a size_t argument would be ambiguous, hence the casts to
// unsigned at the callers.
std::string num(unsigned int n)
{
    return std::to_string(n);
}

// Six significant digits without trailing zeros: 0.25 gives "0.25" and 1/2880, the smallest
// throughput drawn here, gives "0.000347222".
std::string num(double d)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", d);
    return buf;
}

// Draws in order of dependence: tiles, connections between them, actors for the processor types
// present, channels between the actors, then scenarios with rates for those channels. The
// throughput comes last because it is derived from the first scenario's times.
Design drawDesign(Random &r)
{
    Design d;
    const unsigned int nrTiles = r.between(1, 3);
    for (unsigned int t = 0; t < nrTiles; t++)
    {
        // A brace list is evaluated from left to right, so the four draws have a fixed order with
        // every compiler. Plain function arguments would not guarantee that.
        TileSpec tile{"t" + num(t), {}, {}, r.between(1, 5), r.between(1, 5), r.between(10, 1000), r.between(10, 1000)};
        unsigned int nrProcessors = r.chance(30) ? 2 : 1;
        for (unsigned int p = 0; p < nrProcessors; p++)
            tile.processors.push_back({"p" + num(p), r.chance(60) ? "arm" : "dsp", r.between(50, 200)});
        // Every tile has this memory first and a data memory second. A starting mapping falls back
        // on the first one when a tile lacks the kind it wants.
        tile.memories.push_back({"code", "instr", r.between(300, 2000)});
        tile.memories.push_back({"data", "data", r.between(60, 1000)});
        if (r.chance(30))
            tile.memories.push_back({"data2", "data", r.between(60, 1000)});
        // One draw decides both buffers, so a tile has either both communication memories or
        // neither.
        if (r.chance(75))
        {
            tile.memories.push_back({"inbox", "commin", r.between(20, 300)});
            tile.memories.push_back({"outbox", "commout", r.between(20, 300)});
        }
        if (r.chance(30))
            tile.memories.push_back({"shared", "shared", r.between(20, 300)});
        d.tiles.push_back(tile);
    }
    // Each ordered pair of tiles is drawn separately, so three tiles have up to six connections,
    // two tiles may be linked in one direction only, and a single tile has none. No ordered pair
    // has more than one.
    for (size_t s = 0; s < d.tiles.size(); s++)
        for (size_t t = 0; t < d.tiles.size(); t++)
            if (s != t && r.chance(75))
                d.connections.push_back({d.tiles[s].name + "-" + d.tiles[t].name, s, t});

    // The distinct types that some processor really has, in order of first appearance. Each tile
    // has a processor, so the list is not empty, as oneOf requires.
    std::vector<std::string> types;
    for (const TileSpec &t : d.tiles)
        for (const ProcessorSpec &p : t.processors)
            if (std::find(types.begin(), types.end(), p.type) == types.end())
                types.push_back(p.type);

    const unsigned int nrActors = r.between(2, 4);
    for (unsigned int a = 0; a < nrActors; a++)
    {
        ActorSpec actor;
        actor.name = "a" + num(a);
        // The default type is taken from the types present, so at least one processor can run the
        // actor by its default.
        actor.types.push_back(r.oneOf(types));
        // The second type may be one that no tile offers; it then appears in the application
        // without a matching processor.
        if (r.chance(40))
            for (const std::string &t : {std::string("arm"), std::string("dsp")})
                if (t != actor.types.front())
                    actor.types.push_back(t);
        for (const std::string &t : actor.types)
            actor.code[t] = r.between(10, 250);
        actor.state = r.chance(60) ? r.between(5, 60) : 0;
        d.actors.push_back(actor);
    }
    // With two actors this gives c0 from a0 to a1 and c1 from a1 back to a0. The last channel
    // drawn here is the back channel.
    for (size_t a = 0; a < nrActors; a++)
        d.channels.push_back({"c" + num(unsigned(a)), a, (a + 1) % nrActors});
    // Goes from a0 past a1 to a2 or a3, so it closes no cycle without the back channel. It is
    // appended after the ring, which keeps the back channel's index valid. With three actors the
    // range is 2 to 2, but a draw is still used.
    if (nrActors >= 3 && r.chance(50))
        d.channels.push_back({"f0", 0, size_t(r.between(2, nrActors - 1))});
    for (ChannelSpec &c : d.channels)
        c.tokenSize = r.between(1, 16);

    const unsigned int nrScenarios = r.between(1, 3);
    for (unsigned int s = 0; s < nrScenarios; s++)
    {
        ScenarioSpec sc;
        sc.name = "s" + num(s);
        bool multiRate = r.chance(50);
        for (unsigned int a = 0; a < nrActors; a++)
        {
            // In a scenario without multiple rates all counts are 1, so each channel's two rates
            // are equal.
            sc.repetitions.push_back(multiRate ? r.between(1, 3) : 1);
            std::map<std::string, unsigned int> times;
            for (const std::string &t : d.actors[a].types)
                times[t] = r.between(1, 20);
            sc.times.push_back(times);
        }
        for (const ChannelSpec &c : d.channels)
        {
            unsigned int qs = sc.repetitions[c.src], qd = sc.repetitions[c.dst], g = std::gcd(qs, qd);
            unsigned int factor = r.chance(20) ? 2 : 1;
            // For qs = 2 and qd = 3 the source produces 3 and the destination consumes 2, and both
            // sides move 2 x 3 = 3 x 2 = 6 tokens per iteration. Factor 2 makes the rates 6 and 4
            // and keeps the balance.
            sc.rates.push_back({factor * qd / g, factor * qs / g});
        }
        d.scenarios.push_back(sc);
    }
    // The back channel of the ring holds a whole iteration of every
    // scenario: what its destination, the first actor, consumes.
    ChannelSpec &back = d.channels[nrActors - 1];
    // Initial tokens are written once for the graph all scenarios share, so the largest need
    // counts. If a0 fires 3 times and consumes 2 each time, that scenario asks for 6.
    for (const ScenarioSpec &sc : d.scenarios)
        back.tokens = std::max(back.tokens, sc.repetitions[0] * sc.rates[nrActors - 1].second);

    if (r.chance(60))
    {
        // Well below what the actors of the first scenario allow on one
        // processor each.
        unsigned int work = 0;
        for (unsigned int a = 0; a < nrActors; a++)
            for (const auto &[t, time] : d.scenarios[0].times[a])
                work = std::max(work, d.scenarios[0].repetitions[a] * time);
        // `work` is the largest repetitions times execution time over all actors and their types,
        // and is at least 1, so the division is defined. Work 20 with three actors and a drawn 4
        // gives 1/240.
        d.throughput = 1.0 / double(work * nrActors * r.between(4, 12));
    }
    return d;
}

// Uses no draws: the text depends on the design alone. Each tile's interface is called "ni", the
// name that the connections here and the starting mapping refer to.
std::string architectureXml(const Design &d)
{
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ryvo type=\"fsmsadf\">\n"
                    "  <architectureGraph name=\"randomarch\">\n";
    for (const TileSpec &t : d.tiles)
    {
        x += "    <tile name=\"" + t.name + "\">\n";
        for (const ProcessorSpec &p : t.processors)
            x += "      <processor name=\"" + p.name + "\" type=\"" + p.type +
                 "\">\n"
                 "        <arbitration type=\"TDMA\" wheelsize=\"" +
                 num(p.wheel) +
                 "\" contextSwitchOverhead=\"1\" slotLength=\"5\" preemptive=\"true\"/>\n      </processor>\n";
        for (const MemorySpec &m : t.memories)
            x += "      <memory name=\"" + m.name + "\" size=\"" + num(m.size) + "\" type=\"" + m.type + "\"/>\n";
        x += "      <networkInterface name=\"ni\" nrInConnections=\"" + num(t.nrIn) + "\" nrOutConnections=\"" +
             num(t.nrOut) + "\" inBandwidth=\"" + num(t.inBandwidth) + "\" outBandwidth=\"" + num(t.outBandwidth) +
             "\"/>\n    </tile>\n";
    }
    for (const ConnectionSpec &c : d.connections)
        x += "    <connection name=\"" + c.name + "\" srcTile=\"" + d.tiles[c.src].name +
             "\" srcNetworkInterface=\"ni\" dstTile=\"" + d.tiles[c.dst].name +
             "\" dstNetworkInterface=\"ni\" latency=\"2\"/>\n";
    return x + "  </architectureGraph>\n</ryvo>\n";
}

// Port names: "o<channel>" on the source, "i<channel>" on the destination.
std::string portsOf(const Design &d, size_t actor, const ScenarioSpec &sc, bool withDirection)
{
    // Rates come from `sc`, not from the channel, so the same port names can be written again with
    // other rates for each scenario. Actor a0 has two output ports when f0 exists.
    std::string x;
    for (size_t c = 0; c < d.channels.size(); c++)
    {
        if (d.channels[c].src == actor)
            x += "<port name=\"o" + d.channels[c].name + "\"" + (withDirection ? " type=\"out\"" : "") + " rate=\"" +
                 num(sc.rates[c].first) + "\"/>";
        if (d.channels[c].dst == actor)
            x += "<port name=\"i" + d.channels[c].name + "\"" + (withDirection ? " type=\"in\"" : "") + " rate=\"" +
                 num(sc.rates[c].second) + "\"/>";
    }
    return x;
}

// The places a starting mapping pins, per actor: a processor (tile and
// index) with or without its needs on the tile, or only the tile's memory.
struct Pin
{
    // The other fields mean something only when this is true. A pinned actor then has
    // `onProcessor`, `withNeeds` or both.
    bool pinned = false;
    size_t tile = 0, processor = 0;
    bool onProcessor = false, withNeeds = false, firstScenarioOnly = false;
};

// Makes all choices about pins and buffers first and then writes them out once per scenario, so
// the scenarios agree except for actors pinned in the first one only. The draws continue the
// stream that produced the design.
std::string startingMapping(const Design &d, Random &r)
{
    std::vector<Pin> pins(d.actors.size());
    for (size_t a = 0; a < d.actors.size(); a++)
    {
        std::vector<std::pair<size_t, size_t>> places;
        // Only processors of the actor's default type qualify, matching the processor type written
        // with its memory needs below.
        for (size_t t = 0; t < d.tiles.size(); t++)
            for (size_t p = 0; p < d.tiles[t].processors.size(); p++)
                if (d.actors[a].types.front() == d.tiles[t].processors[p].type)
                    places.push_back({t, p});
        if (places.empty() || !r.chance(50))
            continue;
        Pin &pin = pins[a];
        pin.pinned = true;
        std::tie(pin.tile, pin.processor) = r.oneOf(places);
        pin.onProcessor = r.chance(70);
        // An actor not on a processor gets its needs without a draw, since a pin must hold at
        // least one of the two.
        pin.withNeeds = !pin.onProcessor || r.chance(50);
        pin.firstScenarioOnly = r.chance(15);
    }
    // Buffers and channels of channels whose actors are both pinned to
    // processors in every scenario.
    std::vector<int> pinnedChannel(d.channels.size(), -1); // -1 none, else the connection (or -2: one tile)
    for (size_t c = 0; c < d.channels.size(); c++)
    {
        const Pin &s = pins[d.channels[c].src], &t = pins[d.channels[c].dst];
        if (!s.pinned || !t.pinned || !s.onProcessor || !t.onProcessor || s.firstScenarioOnly || t.firstScenarioOnly ||
            !r.chance(60))
            continue;
        // On one tile the channel needs no connection. Between tiles it is pinned only if a
        // connection runs from the source's tile to the destination's; otherwise it keeps -1 and
        // is left out of the mapping.
        if (s.tile == t.tile)
            pinnedChannel[c] = -2;
        else
            for (size_t k = 0; k < d.connections.size(); k++)
                if (d.connections[k].src == s.tile && d.connections[k].dst == t.tile)
                    pinnedChannel[c] = int(k);
    }
    std::vector<unsigned int> bufferSize(d.channels.size());
    std::vector<double> bandwidth(d.channels.size());
    for (size_t c = 0; c < d.channels.size(); c++)
    {
        // Drawn for every channel, pinned or not, so the number of draws in this loop does not
        // depend on the pins.
        bufferSize[c] = r.between(1, 4);
        // Half of the channels get no minimum bandwidth, the others 0.01 to 1 in steps of 0.01.
        bandwidth[c] = r.chance(50) ? 0.0 : double(r.between(1, 100)) / 100;
    }

    // The first memory of the kind wins, so "data" is preferred to "data2". A tile without
    // communication memories yields its first memory, "code".
    auto memoryFor = [&](size_t tile, const char *kind) {
        for (const MemorySpec &m : d.tiles[tile].memories)
            if (m.type == kind)
                return m.name;
        return d.tiles[tile].memories.front().name; // placed by first fit all the same
    };

    std::string x = "  <mapping name=\"initial\" appGraph=\"randomapp\" archGraph=\"randomarch\">\n";
    for (size_t s = 0; s < d.scenarios.size(); s++)
    {
        x += "    <scenario name=\"" + d.scenarios[s].name + "\">\n";
        for (size_t t = 0; t < d.tiles.size(); t++)
        {
            // Gathered separately because one pass over the channels fills both memories and
            // interfaces, while the text needs processors, memories and interfaces in that order,
            // and no tile element if all three are empty.
            std::string processors, memories, interfaces;
            for (size_t p = 0; p < d.tiles[t].processors.size(); p++)
            {
                std::string actors;
                for (size_t a = 0; a < d.actors.size(); a++)
                    if (pins[a].pinned && pins[a].onProcessor && pins[a].tile == t && pins[a].processor == p &&
                        (s == 0 || !pins[a].firstScenarioOnly))
                        actors += "<actor name=\"" + d.actors[a].name + "\"/>";
                // A processor with pinned actors also gets a slice of half
                // its wheel or more; the figure is not drawn, so that the
                // rest of the design stays as it is without slices.
                unsigned int slice =
                    d.tiles[t].processors[p].wheel * (50 + unsigned(13 * t + 7 * p + 5 * s) % 50) / 100;
                // The slice lies between 50 and 99 percent of the wheel, rounded down. A wheel of
                // 100 on tile 1, processor 0, scenario 0 gives 100 x (50 + 13) / 100 = 63.
                if (!actors.empty())
                    processors += "      <processor name=\"" + d.tiles[t].processors[p].name + "\">" + actors +
                                  "<arbitration timeslice=\"" + num(slice) + "\"/></processor>\n";
            }
            for (size_t a = 0; a < d.actors.size(); a++)
                if (pins[a].pinned && pins[a].withNeeds && pins[a].tile == t && (s == 0 || !pins[a].firstScenarioOnly))
                    memories += "      <memory name=\"" + memoryFor(t, "instr") + "\"><actor name=\"" +
                                d.actors[a].name + "\" processorType=\"" + d.actors[a].types.front() +
                                "\"/></memory>\n";
            for (size_t c = 0; c < d.channels.size(); c++)
            {
                const std::string ch = "<channel name=\"" + d.channels[c].name + "\"";
                // A channel within a tile has one buffer, written once, on the tile its two actors
                // share.
                if (pinnedChannel[c] == -2 && pins[d.channels[c].src].tile == t)
                    memories += "      <memory name=\"" + memoryFor(t, "data") + "\">" + ch +
                                " bufferType=\"mem\"/></memory>\n";
                // A channel between tiles is split over two passes of the tile loop: the source's
                // tile gets the "src" buffer and the outgoing entry, the destination's tile the
                // "dst" buffer and the incoming one.
                if (pinnedChannel[c] >= 0 && pins[d.channels[c].src].tile == t)
                {
                    memories += "      <memory name=\"" + memoryFor(t, "commout") + "\">" + ch +
                                " bufferType=\"src\"/></memory>\n";
                    interfaces += ch + " out=\"true\"/>";
                }
                if (pinnedChannel[c] >= 0 && pins[d.channels[c].dst].tile == t)
                {
                    memories += "      <memory name=\"" + memoryFor(t, "commin") + "\">" + ch +
                                " bufferType=\"dst\"/></memory>\n";
                    interfaces += ch + " in=\"true\"/>";
                }
            }
            if (!interfaces.empty())
                interfaces = "      <networkInterface name=\"ni\">" + interfaces + "</networkInterface>\n";
            if (!processors.empty() || !memories.empty() || !interfaces.empty())
                x += "     <tile name=\"" + d.tiles[t].name + "\">\n" + processors + memories + interfaces +
                     "     </tile>\n";
        }
        // Collected while the connections are written, so that all connection elements come before
        // the single constraints element.
        std::string constraints;
        for (size_t c = 0; c < d.channels.size(); c++)
        {
            if (pinnedChannel[c] >= 0)
                x += "     <connection name=\"" + d.connections[size_t(pinnedChannel[c])].name + "\"><channel name=\"" +
                     d.channels[c].name + "\"/></connection>\n";
            // Covers both pinned kinds, -2 and a connection index. One drawn size serves as mem,
            // src and dst alike.
            if (pinnedChannel[c] != -1)
                constraints += "<channelConstraints name=\"" + d.channels[c].name + "\"><bufferSize mem=\"" +
                               num(bufferSize[c]) + "\" src=\"" + num(bufferSize[c]) + "\" dst=\"" +
                               num(bufferSize[c]) + "\"/><bandwidth min=\"" + num(bandwidth[c]) +
                               "\"/></channelConstraints>";
        }
        if (!constraints.empty())
            x += "     <constraints>" + constraints + "</constraints>\n";
        x += "    </scenario>\n";
    }
    if (r.chance(50))
    {
        // What other applications use: a part of every resource.
        x += "    <resourceUsage>\n";
        for (const TileSpec &t : d.tiles)
        {
            x += "     <tile name=\"" + t.name + "\">";
            // Integer division bounds the share: a wheel of 50 has 0 to 16 units in use. Memories
            // and bandwidths below are used up to a quarter in the same way.
            for (const ProcessorSpec &p : t.processors)
                x += "<processor name=\"" + p.name + "\"><arbitration timeslice=\"" + num(r.between(0, p.wheel / 3)) +
                     "\"/></processor>";
            for (const MemorySpec &m : t.memories)
                x += "<memory name=\"" + m.name + "\" size=\"" + num(r.between(0, m.size / 4)) + "\"/>";
            // At most one connection each way is in use, which never exceeds the interface's
            // counts, as these are at least 1.
            x += "<networkInterface name=\"ni\" nrInConnections=\"" + num(r.between(0, 1)) + "\" inBandwidth=\"" +
                 num(r.between(0, t.inBandwidth / 4)) + "\" nrOutConnections=\"" + num(r.between(0, 1)) +
                 "\" outBandwidth=\"" + num(r.between(0, t.outBandwidth / 4)) + "\"/></tile>\n";
        }
        x += "    </resourceUsage>\n";
    }
    return x + "  </mapping>\n";
}

// `mapping` is placed unchanged behind the application graph, so it must be a complete mapping
// element or empty.
std::string applicationXml(const Design &d, const std::string &mapping)
{
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ryvo type=\"fsmsadf\">\n"
                    "  <applicationGraph name=\"randomapp\">\n    <fsmsadf>\n"
                    "      <scenariograph name=\"g\" type=\"random\">\n";
    // The graph itself carries the first scenario's rates and the port directions. Each scenario
    // further down repeats the ports with its own rates and no direction.
    for (size_t a = 0; a < d.actors.size(); a++)
        x += "        <actor name=\"" + d.actors[a].name + "\" type=\"T" + d.actors[a].name + "\">" +
             portsOf(d, a, d.scenarios[0], true) + "</actor>\n";
    // The port names must be built exactly as in portsOf, or the channel would refer to a port no
    // actor has.
    for (const ChannelSpec &c : d.channels)
        x += "        <channel name=\"" + c.name + "\" srcActor=\"" + d.actors[c.src].name + "\" srcPort=\"o" + c.name +
             "\" dstActor=\"" + d.actors[c.dst].name + "\" dstPort=\"i" + c.name + "\" initialTokens=\"" +
             num(c.tokens) + "\"/>\n";
    x += "      </scenariograph>\n    </fsmsadf>\n    <fsmsadfProperties>\n      <defaultProperties>\n";
    for (const ActorSpec &a : d.actors)
    {
        x += "        <actorProperties actor=\"" + a.name + "\">";
        for (const std::string &t : a.types)
        {
            // The default execution time is a constant 1; each scenario below states its own time
            // for every type listed here.
            x += "<processor type=\"" + t + "\"" + (t == a.types.front() ? " default=\"true\"" : "") +
                 "><executionTime time=\"1\"/><memory name=\"code\" size=\"" + num(a.code.at(t)) +
                 "\" type=\"instr\"/>";
            if (a.state != 0)
                x += "<memory name=\"state\" size=\"" + num(a.state) + "\" type=\"data\"/>";
            x += "</processor>";
        }
        x += "</actorProperties>\n";
    }
    for (const ChannelSpec &c : d.channels)
        x += "        <channelProperties channel=\"" + c.name + "\"><tokenSize sz=\"" + num(c.tokenSize) +
             "\"/></channelProperties>\n";
    x += "      </defaultProperties>\n      <scenarios>\n";
    for (const ScenarioSpec &sc : d.scenarios)
    {
        x += "        <scenario name=\"" + sc.name + "\" graph=\"g\">\n";
        for (size_t a = 0; a < d.actors.size(); a++)
        {
            x += "          <actorProperties actor=\"" + d.actors[a].name + "\">";
            for (const auto &[t, time] : sc.times[a])
                x += "<processor type=\"" + t + "\"><executionTime time=\"" + num(time) + "\"/></processor>";
            x += portsOf(d, a, sc, false) + "</actorProperties>\n";
        }
        x += "        </scenario>\n";
    }
    x += "      </scenarios>\n      <graphProperties><timeConstraints><throughput>" + num(d.throughput) +
         "</throughput></timeConstraints></graphProperties>\n    </fsmsadfProperties>\n"
         "    <fsm initialstate=\"q0\">\n";
    // One state per scenario, joined in a ring: three give q0, q1, q2 and back to q0. With a
    // single scenario (0 + 1) % 1 = 0 makes q0 its own successor.
    for (size_t s = 0; s < d.scenarios.size(); s++)
        x += "      <state name=\"q" + num(unsigned(s)) + "\" scenario=\"" + d.scenarios[s].name +
             "\"><transition destination=\"q" + num(unsigned((s + 1) % d.scenarios.size())) + "\"/></state>\n";
    return x + "    </fsm>\n  </applicationGraph>\n" + mapping + "</ryvo>\n";
}

} // namespace

// Draws the design, writes its three input files into `dir` and returns their paths with the
// choices made. The same seed gives the same design, whatever the directory.
DesignFiles writeRandomDesign(unsigned int seed, const std::string &dir)
{
    Random r(seed);
    Design d = drawDesign(r);
    DesignFiles f;
    // Parity picks the platform and the next bit the starting mapping, so any four consecutive
    // seeds cover all four combinations. Seed 2, for example, is Virtual with a mapping. Neither
    // choice uses a draw.
    f.platformType = seed % 2 == 0 ? "Virtual" : "Varnel";
    f.startingMapping = (seed & 2) != 0;
    f.settings = dir + "/design.opt";
    f.architecture = dir + "/arch.xml";
    f.application = dir + "/app.xml";
    f.result = dir + "/result.xml";
    testutil::writeFile(f.architecture, architectureXml(d));
    // The mapping is drawn after the design, so having one does not alter the tiles, actors or
    // channels. It does move the stream on, and with it the number of bindings drawn for the
    // settings, so these two writes must keep their order.
    testutil::writeFile(f.application, applicationXml(d, f.startingMapping ? startingMapping(d, r) : ""));
    // The settings name the files without `dir`, while the returned paths include it.
    testutil::writeFile(f.settings,
                        testutil::settingsText("<platformType type=\"" + f.platformType +
                                               "\"/><maxNrBindingsTileBindingAlgo n=\"" + num(r.between(1, 4)) +
                                               "\"/><output file=\"result.xml\"/><architectureGraph "
                                               "file=\"arch.xml\"/><applicationGraph file=\"app.xml\"/>"));
    return f;
}

} // namespace randomdesign
