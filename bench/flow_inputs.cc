// Generated inputs of the whole-flow and state-space measurements at scale.
#include "flow_inputs.h"

#include <numeric>
#include <sstream>

namespace ryvobench
{

namespace
{
// splitmix64: the same sequence on every platform.
class Random
{
public:
    // Any seed will do, 0 included, since the state is stepped and mixed before the first number
    // comes out.
    explicit Random(uint64_t seed) : state(seed) {}
    // Returns a value from 0 to bound - 1; bound must not be 0, as it is the divisor of the final
    // remainder. Each call advances the state by one step, so the results depend on how many draws
    // came before.
    unsigned int below(unsigned int bound)
    {
        // The arithmetic relies on unsigned 64-bit wraparound. The step is odd, so the state
        // repeats only after 2^64 draws; the shifts and multiplications then scramble it into the
        // value returned.
        uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return static_cast<unsigned int>((z ^ (z >> 31)) % bound);
    }

private:
    uint64_t state;
};

// Leaves the scenariograph, fsmsadf, applicationGraph and ryvo elements open. The caller writes
// actors and channels, closes the first two, then opens fsmsadfProperties and scenarios, which
// closeApplication closes. The scenario elements must repeat the `graph` name given here.
void openApplication(std::ostringstream &x, const std::string &name, const std::string &graph)
{
    x << "<?xml version=\"1.0\"?>\n<ryvo type=\"fsmsadf\"><applicationGraph name=\"" << name << "\"><fsmsadf>"
      << "<scenariograph name=\"" << graph << "\" type=\"" << graph << "\">";
}

// The end of an application document: the throughput constraint and an FSM
// q0, q1, ... (scenarios s0, s1, ...) in which every state may follow
// every other one.
void closeApplication(std::ostringstream &x, unsigned int scenarios, double constraint)
{
    // The stream's default format applies, so the constraint is written with up to six significant
    // digits: 0.00001 becomes 1e-05.
    x << "</scenarios><graphProperties><timeConstraints><throughput>" << constraint << "</throughput>"
      << "</timeConstraints></graphProperties></fsmsadfProperties><fsm initialstate=\"q0\">";
    for (unsigned int s = 0; s < scenarios; s++)
    {
        x << "<state name=\"q" << s << "\" scenario=\"s" << s << "\">";
        // t runs over s as well, so a state can also repeat itself; two scenarios give four
        // transitions.
        for (unsigned int t = 0; t < scenarios; t++)
            x << "<transition destination=\"q" << t << "\"/>";
        x << "</state>";
    }
    x << "</fsm></applicationGraph></ryvo>\n";
}
} // namespace

std::string ringApplication(unsigned int n, unsigned int scenarios, bool multiRate)
{
    std::ostringstream x;
    openApplication(x, "ring", "r");
    // Multi-rate (n even): every odd actor fires twice per iteration,
    // taking one token of the two its even predecessor produces and giving
    // one of the two its successor takes.
    for (unsigned int i = 0; i < n; i++)
    {
        // The condition groups as (multiRate && i % 2 == 0). Both ports of an actor get the same
        // rate, so with multiRate a0 produces 2 tokens on c0 and a1 needs two firings to consume
        // them.
        const unsigned int rate = multiRate && i % 2 == 0 ? 2 : 1;
        x << "<actor name=\"a" << i << "\" type=\"A\"><port name=\"in\" type=\"in\" rate=\"" << rate << "\"/>"
          << "<port name=\"out\" type=\"out\" rate=\"" << rate << "\"/></actor>";
    }
    // Channel i leaves actor i, and i = n - 1 wraps round to a0. Only that channel holds tokens,
    // and without them no actor could ever fire: n = 10 gives 10 / 4 + 1 = 3. With multiRate a0
    // needs 2 tokens to fire first, which the formula yields from n = 4 on.
    for (unsigned int i = 0; i < n; i++)
        x << "<channel name=\"c" << i << "\" srcActor=\"a" << i << "\" srcPort=\"out\" dstActor=\"a" << (i + 1) % n
          << "\" dstPort=\"in\" initialTokens=\"" << (i + 1 == n ? n / 4 + 1 : 0) << "\"/>";
    x << "</scenariograph></fsmsadf><fsmsadfProperties><defaultProperties>";
    // The memories are listed only here; the scenarios below give execution times alone.
    for (unsigned int i = 0; i < n; i++)
        x << "<actorProperties actor=\"a" << i << "\"><processor type=\"cpu\" default=\"true\">"
          << "<executionTime time=\"10\"/><memory name=\"code\" size=\"16\" type=\"instr\"/>"
          << "<memory name=\"state\" size=\"8\" type=\"data\"/></processor></actorProperties>";
    for (unsigned int i = 0; i < n; i++)
        x << "<channelProperties channel=\"c" << i << "\"><tokenSize sz=\"4\"/></channelProperties>";
    x << "</defaultProperties><scenarios>";
    for (unsigned int s = 0; s < scenarios; s++)
    {
        x << "<scenario name=\"s" << s << "\" graph=\"r\">";
        // Times lie between 5 and 24 and differ between neighbouring actors and between the first
        // scenarios: a0 takes 5 in s0 and 8 in s1, a3 takes 5 + 21 % 20 = 6 in s0.
        for (unsigned int i = 0; i < n; i++)
            x << "<actorProperties actor=\"a" << i << "\"><processor type=\"cpu\" default=\"true\"><executionTime time=\""
              << 5 + (i * 7 + s * 3) % 20 << "\"/></processor></actorProperties>";
        x << "</scenario>";
    }
    closeApplication(x, scenarios, 0.00001);
    return x.str();
}

std::string meshArchitecture(unsigned int w, unsigned int h)
{
    std::ostringstream x;
    x << "<?xml version=\"1.0\"?>\n<ryvo type=\"fsmsadf\"><architectureGraph name=\"mesh\">";
    for (unsigned int i = 0; i < w * h; i++)
        x << "<tile name=\"t" << i << "\"><processor name=\"p\" type=\"cpu\"><arbitration type=\"TDMA\" "
          << "wheelsize=\"100\" contextSwitchOverhead=\"1\" slotLength=\"10\" preemptive=\"true\"/></processor>"
          << "<memory name=\"imem\" size=\"100000\" type=\"instr\"/><memory name=\"dmem\" size=\"100000\" type=\"data\"/>"
          << "<networkInterface name=\"ni\" nrInConnections=\"64\" nrOutConnections=\"64\" inBandwidth=\"100000\" "
          << "outBandwidth=\"100000\"/></tile>";
    // Shared by all calls of connect, so that every connection gets a name of its own.
    unsigned int k = 0;
    auto connect = [&](unsigned int a, unsigned int b) {
        x << "<connection name=\"k" << k++ << "\" srcTile=\"t" << a << "\" srcNetworkInterface=\"ni\" dstTile=\"t"
          << b << "\" dstNetworkInterface=\"ni\" latency=\"5\"/>";
    };
    for (unsigned int y = 0; y < h; y++)
        for (unsigned int c = 0; c < w; c++)
        {
            // Tiles are numbered row by row. Each one links only to its right and lower neighbour,
            // both ways, so no pair is joined twice: a 2 x 2 mesh gets t0-t1, t0-t2, t1-t3 and
            // t2-t3, 8 connections in all.
            unsigned int i = y * w + c;
            if (c + 1 < w)
            {
                connect(i, i + 1);
                connect(i + 1, i);
            }
            if (y + 1 < h)
            {
                connect(i, i + w);
                connect(i + w, i);
            }
        }
    x << "</architectureGraph></ryvo>\n";
    return x.str();
}

ChordRing makeChordRing(unsigned int n, unsigned int chords, unsigned int extraTokens, unsigned int scenarios,
                        unsigned int blocks, uint64_t seed)
{
    // One generator serves all draws, in the order repetitions, chords, extra tokens, execution
    // times. Moving or adding a draw changes everything drawn after it for the same seed.
    Random random(seed);
    // With n = 10 and 4 blocks, a0 and a1 get block 0, a2 and a3 block 1, a4 to a6 block 2, a7 and
    // a8 block 3, and a9 gives 41 / 10 = 4, which the remainder turns into block 0. The last actor
    // wraps to block 0 like this as long as `blocks` is at most n / 2. The 64-bit cast keeps i *
    // blocks from overflowing.
    ChordRing ring;
    // Block b starts at actor (b n - n / 2) / blocks, counted round the ring.
    for (unsigned int i = 0; i < n; i++)
        ring.block.push_back((static_cast<uint64_t>(i) * blocks + n / 2) / n % blocks);
    for (unsigned int i = 0; i < n; i++)
        ring.repetitions.push_back(1 + random.below(3));
    auto connect = [&](unsigned int src, unsigned int dst) {
        // q is the number of tokens that cross the channel in one iteration. Repetitions 2 and 3
        // give q = 6, so the source produces 3 per firing and the destination consumes 2: 2 * 3 =
        // 3 * 2.
        const unsigned int q = std::lcm(ring.repetitions[src], ring.repetitions[dst]);
        ChordRing::Channel c;
        c.src = src;
        c.dst = dst;
        c.srcRate = q / ring.repetitions[src];
        c.dstRate = q / ring.repetitions[dst];
        // A channel against the actors' order holds what the destination
        // consumes in one iteration, so that firing the actors in order
        // runs a whole iteration.
        c.tokens = src < dst ? 0 : q;
        ring.channels.push_back(c);
    };
    // The ring comes first, so channels 0 to n - 1 are the ring and chords start at index n; later
    // code names channels by this index.
    for (unsigned int i = 0; i < n; i++)
        connect(i, (i + 1) % n);
    for (unsigned int k = 0; k < chords; k++)
    {
        const unsigned int src = random.below(n);
        // A forward chord may end in any block. The redraw ends because the source itself is an
        // acceptable destination; such a self-channel has rates of 1 and as many tokens as the
        // actor's repetition entry. A chord may also run parallel to an existing channel.
        unsigned int dst = random.below(n);
        // A chord back stays in its block: draw again among the actors of
        // the source's block.
        while (dst <= src && ring.block[dst] != ring.block[src])
            dst = random.below(n);
        connect(src, dst);
    }
    // k counts only tokens that were placed, so a draw that hits a channel between blocks is
    // repeated. A nonzero extraTokens therefore needs at least one channel inside a block, such as
    // the closing channel.
    for (unsigned int k = 0; k < extraTokens;)
    {
        ChordRing::Channel &c = ring.channels[random.below(static_cast<unsigned int>(ring.channels.size()))];
        if (ring.block[c.src] == ring.block[c.dst])
        {
            c.tokens++;
            k++;
        }
    }
    // Drawn last and scenario by scenario, so asking for more scenarios keeps the topology and the
    // times of the earlier ones.
    ring.execTimes.assign(scenarios, std::vector<unsigned int>(n));
    for (std::vector<unsigned int> &times : ring.execTimes)
        for (unsigned int &t : times)
            t = 5 + random.below(36);
    return ring;
}

std::string chordRingApplication(const ChordRing &ring, unsigned int tokenSize, double constraint)
{
    const unsigned int n = static_cast<unsigned int>(ring.repetitions.size());
    const unsigned int scenarios = static_cast<unsigned int>(ring.execTimes.size());
    std::ostringstream x;
    openApplication(x, "chordring", "g");
    // Ports: one per channel end, named after the channel.
    std::vector<std::ostringstream> ports(n);
    // An actor element encloses its ports, but the ring lists them by channel. One pass sorts them
    // into a stream per actor, which avoids searching all channels for each actor. The prefixes o
    // and i keep the two ends of a self-channel apart.
    for (size_t c = 0; c < ring.channels.size(); c++)
    {
        const ChordRing::Channel &ch = ring.channels[c];
        ports[ch.src] << "<port name=\"o" << c << "\" type=\"out\" rate=\"" << ch.srcRate << "\"/>";
        ports[ch.dst] << "<port name=\"i" << c << "\" type=\"in\" rate=\"" << ch.dstRate << "\"/>";
    }
    for (unsigned int i = 0; i < n; i++)
        x << "<actor name=\"a" << i << "\" type=\"A\">" << ports[i].str() << "</actor>";
    for (size_t c = 0; c < ring.channels.size(); c++)
    {
        const ChordRing::Channel &ch = ring.channels[c];
        x << "<channel name=\"c" << c << "\" srcActor=\"a" << ch.src << "\" srcPort=\"o" << c << "\" dstActor=\"a"
          << ch.dst << "\" dstPort=\"i" << c << "\" initialTokens=\"" << ch.tokens << "\"/>";
    }
    x << "</scenariograph></fsmsadf><fsmsadfProperties><defaultProperties>";
    // The block number becomes the processor type, so the architecture must offer a type for every
    // block; fullyConnectedArchitecture does so when it has at least as many tiles as there are
    // blocks.
    for (unsigned int i = 0; i < n; i++)
        x << "<actorProperties actor=\"a" << i << "\"><processor type=\"p" << ring.block[i]
          << "\" default=\"true\"><executionTime time=\"10\"/><memory name=\"code\" size=\"16\" type=\"instr\"/>"
          << "<memory name=\"state\" size=\"8\" type=\"data\"/></processor></actorProperties>";
    for (size_t c = 0; c < ring.channels.size(); c++)
        x << "<channelProperties channel=\"c" << c << "\"><tokenSize sz=\"" << tokenSize << "\"/></channelProperties>";
    x << "</defaultProperties><scenarios>";
    for (unsigned int s = 0; s < scenarios; s++)
    {
        x << "<scenario name=\"s" << s << "\" graph=\"g\">";
        for (unsigned int i = 0; i < n; i++)
            x << "<actorProperties actor=\"a" << i << "\"><processor type=\"p" << ring.block[i]
              << "\" default=\"true\"><executionTime time=\"" << ring.execTimes[s][i] << "\"/></processor>"
              << "</actorProperties>";
        x << "</scenario>";
    }
    closeApplication(x, scenarios, constraint);
    return x.str();
}

std::string fullyConnectedArchitecture(unsigned int tiles)
{
    std::ostringstream x;
    x << "<?xml version=\"1.0\"?>\n<ryvo type=\"fsmsadf\"><architectureGraph name=\"full" << tiles << "\">";
    for (unsigned int i = 0; i < tiles; i++)
        x << "<tile name=\"t" << i << "\"><processor name=\"p\" type=\"p" << i << "\"><arbitration type=\"TDMA\" "
          << "wheelsize=\"100\" contextSwitchOverhead=\"1\" slotLength=\"10\" preemptive=\"true\"/></processor>"
          << "<memory name=\"imem\" size=\"1000000\" type=\"instr\"/><memory name=\"dmem\" size=\"1000000\" "
          << "type=\"data\"/><memory name=\"inmem\" size=\"1000000\" type=\"commin\"/><memory name=\"outmem\" "
          << "size=\"1000000\" type=\"commout\"/><networkInterface name=\"ni\" nrInConnections=\"1000\" "
          << "nrOutConnections=\"1000\" inBandwidth=\"1000000\" outBandwidth=\"1000000\"/></tile>";
    // Four tiles give 4 * 3 = 12 connections. The dash keeps the names unique: k1-11 and k11-1
    // would both read k111 without it.
    for (unsigned int a = 0; a < tiles; a++)
        for (unsigned int b = 0; b < tiles; b++)
            if (a != b)
                x << "<connection name=\"k" << a << "-" << b << "\" srcTile=\"t" << a
                  << "\" srcNetworkInterface=\"ni\" dstTile=\"t" << b << "\" dstNetworkInterface=\"ni\" latency=\"5\"/>";
    x << "</architectureGraph></ryvo>\n";
    return x.str();
}

// The strings are inserted as they are, without XML escaping, so they must not contain characters
// such as & or a double quote.
std::string flowSettings(const std::string &platformType, const std::string &architectureFile,
                         const std::string &applicationFile, unsigned int maxNrBindings)
{
    std::ostringstream x;
    x << "<?xml version=\"1.0\"?>\n<ryvo type=\"fsmsadf\"><settings type=\"flow\"><platformType type=\""
      << platformType << "\"/><maxNrBindingsTileBindingAlgo n=\"" << maxNrBindings << "\"/><architectureGraph file=\""
      << architectureFile << "\"/><applicationGraph file=\"" << applicationFile << "\"/></settings></ryvo>\n";
    return x.str();
}

std::unique_ptr<SDF::TimedSDFgraph> chordRingSdf(const ChordRing &ring)
{
    auto g = std::make_unique<SDF::TimedSDFgraph>(SDF::SDFcomponent(nullptr, 0, "chordring"));
    std::vector<SDF::TimedSDFactor *> actors;
    for (unsigned int i = 0; i < ring.repetitions.size(); i++)
    {
        SDF::TimedSDFactor *a = g->createActor();
        // at(0) throws std::out_of_range if the ring has actors but no scenario.
        a->addProcessor("proc")->execTime = static_cast<int>(ring.execTimes.at(0)[i]);
        a->setDefaultProcessor("proc");
        // Kept in ring order, so that the src and dst indices of the channels can look up the
        // actors.
        actors.push_back(a);
    }
    for (const ChordRing::Channel &c : ring.channels)
        g->createChannel(actors[c.src], c.srcRate, actors[c.dst], c.dstRate, c.tokens);
    // A firing holds the single token until it ends, so firings of one actor cannot overlap even
    // when its inputs hold enough for several. A self-channel among the chords does not ensure
    // this, as it may hold up to 3 tokens.
    for (SDF::TimedSDFactor *a : actors)
        g->createChannel(a, 1, a, 1, 1);
    return g;
}

} // namespace ryvobench
