// Decorating a timed SDF graph for the max-plus exploration.
#include "sdf/analysis/maxplus/mpdecoration.h"

#include <cstdint>
#include <limits>
#include <unordered_map>

#include "base/exception/exception.h"
#include "sdf/base/algo/repetition_vector.h"
#include "sdf/base/timed/graph.h"

namespace SDF
{
namespace MaxPlusAnalysis
{
RepetitionCounter::RepetitionCounter(unsigned int size) : counts(size, 0) {}

// A graph without a counter yields one zero per actor, so the counts can be indexed by actor in
// either case.
RepetitionCounter::RepetitionCounter(const GraphDecoration::Graph &g)
    : counts(g.repetitions ? g.repetitions->counts : std::vector<int>(g.actors.size(), 0))
{
}

bool RepetitionCounter::allZero() const
{
    for (int c : counts)
        if (c != 0)
            return false;
    return true;
}

// Adds in a 64-bit type, because counts that each fit an int can exceed the int range together.
long long RepetitionCounter::sum() const
{
    long long s = 0;
    for (int c : counts)
        s += c;
    return s;
}

namespace GraphDecoration
{
// Even an empty graph gets a counter of size 0, so code that clones or reads the repetitions need
// not test for null.
Graph::Graph() : repetitions(std::make_unique<RepetitionCounter>(0u)) {}

Graph::Graph(const TimedSDFgraph *g)
{
    // Computed before the channels are built, because each capacity needs the firing count of its
    // source actor. It is read by list position, the same numbering as the actor indices below.
    const RepetitionVector rep = computeRepetitionVector(g);

    // Numbers the actors in list order. The later loop that creates them walks the same list, so
    // srcActor and dstActor are valid positions in the actors vector.
    std::unordered_map<const SDFactor *, unsigned int> actorIndex;
    unsigned int i = 0;
    for (auto a = g->actorsBegin(); a != g->actorsEnd(); ++a)
        actorIndex[*a] = i++;

    std::unordered_map<const SDFchannel *, Channel *> channelOf;
    i = 0;
    for (auto c = g->channelsBegin(); c != g->channelsEnd(); ++c, ++i)
    {
        const SDFchannel *ch = *c;
        auto src = actorIndex.find(ch->getSrcActor());
        auto dst = actorIndex.find(ch->getDstActor());
        if (src == actorIndex.end() || dst == actorIndex.end())
            throw CException(RYVO_SOURCE_LOCATION + "Channel '" + ch->getName() +
                             "' does not connect two actors of the graph.");
        auto dc = std::make_unique<Channel>();
        dc->index = i;
        dc->initialTokens = ch->getInitialTokens();
        dc->srcActor = src->second;
        dc->dstActor = dst->second;
        // Room for the case that the source completes all its firings before anything is consumed.
        // With 2 initial tokens, rate 3 and 4 firings this gives 2 + 3 * 4 = 14. The 64-bit
        // arithmetic keeps the product from wrapping before the range check.
        const uint64_t capacity = uint64_t(ch->getInitialTokens()) +
                                  uint64_t(ch->getSrcPort()->getRate()) * uint64_t(rep[src->second]);
        if (capacity >= std::numeric_limits<unsigned int>::max())
            throw CException(RYVO_SOURCE_LOCATION + "Channel '" + ch->getName() +
                             "' holds too many tokens in one iteration.");
        dc->capacity = static_cast<unsigned int>(capacity);
        // Tested before adding, so the 32-bit total cannot wrap. The explorations use this total
        // as the length of token vectors and symbolic tokens.
        if (uint64_t(nrInitialTokens) + ch->getInitialTokens() >= std::numeric_limits<unsigned int>::max())
            throw CException(RYVO_SOURCE_LOCATION + "Graph has too many initial tokens.");
        nrInitialTokens += ch->getInitialTokens();
        // The raw pointer stays valid after the unique_ptr moves into the vector, since only the
        // owner moves and not the channel itself. Ports keep such pointers for the life of the
        // graph.
        channelOf[ch] = dc.get();
        channels.push_back(std::move(dc));
    }

    i = 0;
    for (auto a = g->actorsBegin(); a != g->actorsEnd(); ++a, ++i)
    {
        auto da = std::make_unique<Actor>();
        da->index = i;
        // An actor that is not a timed one takes no time: the cast gives null and the execution
        // time becomes 0.
        const auto *ta = dynamic_cast<const TimedSDFactor *>(*a);
        // The execution time as an unsigned 32-bit number: a missing entry
        // (-1) reads as 4294967295.
        const unsigned int t = ta ? static_cast<unsigned int>(ta->getExecutionTime()) : 0u;
        da->executionTime = MaxPlus::MPTime(double(t));
        for (auto p = (*a)->portsBegin(); p != (*a)->portsEnd(); ++p)
        {
            auto c = channelOf.find((*p)->getChannel());
            if (c == channelOf.end())
                throw CException(RYVO_SOURCE_LOCATION + "Port '" + (*p)->getName() + "' of actor '" +
                                 (*a)->getName() + "' is not connected to a channel of the graph.");
            auto dp = std::make_unique<Port>();
            dp->rate = (*p)->getRate();
            dp->channel = c->second;
            if ((*p)->getType() == SDFport::In)
                da->inputPorts.push_back(dp.get());
            else
                da->outputPorts.push_back(dp.get());
            ports.push_back(std::move(dp));
        }
        actors.push_back(std::move(da));
    }

    repetitions = std::make_unique<RepetitionCounter>(static_cast<unsigned int>(actors.size()));
    for (unsigned int k = 0; k < actors.size(); k++)
        repetitions->set(k, rep[k]);
}

Graph::~Graph() = default;

// Two searches from actor 0 suffice: one along the channels shows that 0 reaches everyone, one
// against them that everyone reaches 0, so any actor reaches any other by way of 0. A graph
// without actors counts as not connected.
bool Graph::isStronglyConnected() const
{
    const size_t n = actors.size();
    if (n == 0)
        return false;
    std::vector<std::vector<unsigned int>> fwd(n), bwd(n);
    for (const auto &c : channels)
    {
        fwd[c->srcActor].push_back(c->dstActor);
        bwd[c->dstActor].push_back(c->srcActor);
    }
    auto reachesAll = [n](const std::vector<std::vector<unsigned int>> &adj) {
        std::vector<bool> seen(n, false);
        std::vector<unsigned int> stack{0};
        seen[0] = true;
        size_t count = 1;
        while (!stack.empty())
        {
            unsigned int a = stack.back();
            stack.pop_back();
            for (unsigned int b : adj[a])
                if (!seen[b])
                {
                    // Marked when pushed rather than when popped, so parallel channels and
                    // self-loops neither push nor count an actor twice.
                    seen[b] = true;
                    count++;
                    stack.push_back(b);
                }
        }
        return count == n;
    };
    return reachesAll(fwd) && reachesAll(bwd);
}
} // namespace GraphDecoration
} // namespace MaxPlusAnalysis
} // namespace SDF
