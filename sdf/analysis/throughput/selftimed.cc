// Self-timed execution engine of the state-space analyses (see the header).
#include "sdf/analysis/throughput/selftimed.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "base/exception/exception.h"
#include "sdf/base/algo/repetition_vector.h"
#include "sdf/base/timed/graph.h"

namespace SDF
{

namespace
{
// The clock step treats a remaining time of 4294967295 (an execution time
// of -1, "not given") like no firing at all: the graph is deadlocked.
constexpr uint64_t noRemainingTime = 0xffffffffULL;

CString quoted(const CString &name)
{
    return "'" + name + "'";
}

template <class T> T gcdOf(T a, T b)
{
    while (b != 0)
    {
        T t = a % b;
        a = b;
        b = t;
    }
    return a;
}
} // namespace

SelfTimedGraph flattenGraph(const TimedSDFgraph *g)
{
    const CString graphName = quoted(g->getName());
    if (g->nrActors() == 0)
        throw CException("Graph " + graphName + " has no actors; its throughput cannot be computed.");

    SelfTimedGraph f;
    f.name = g->getName();
    const uint32_t n = g->nrActors();
    const uint32_t m = g->nrChannels();

    uint32_t pos = 0;
    for (auto it = g->channelsBegin(); it != g->channelsEnd(); ++it, ++pos)
    {
        const SDFchannel *c = *it;
        if (c->getId() != pos)
            throw CException("Graph " + graphName + " does not number its channels 0 to " +
                             CString(m - 1) + " in list order.");
        if (!c->isConnected())
            throw CException("Channel " + quoted(c->getName()) + " of graph " + graphName +
                             " is not connected at both ends.");
        const uint32_t srcRate = c->getSrcPort()->getRate();
        const uint32_t dstRate = c->getDstPort()->getRate();
        if (srcRate == 0 || dstRate == 0)
            throw CException("Channel " + quoted(c->getName()) + " of graph " + graphName +
                             " has a rate of 0; every rate must be positive.");
        f.srcActor.push_back(c->getSrcActor()->getId());
        f.dstActor.push_back(c->getDstActor()->getId());
        f.srcRate.push_back(srcRate);
        f.dstRate.push_back(dstRate);
        f.initialTokens.push_back(c->getInitialTokens());
    }

    pos = 0;
    f.inBegin.push_back(0);
    f.outBegin.push_back(0);
    for (auto it = g->actorsBegin(); it != g->actorsEnd(); ++it, ++pos)
    {
        const SDFactor *a = *it;
        if (a->getId() != pos)
            throw CException("Graph " + graphName + " does not number its actors 0 to " + CString(n - 1) +
                             " in list order.");
        const TimedSDFactor *ta = dynamic_cast<const TimedSDFactor *>(a);
        if (ta == nullptr)
            throw CException("Actor " + quoted(a->getName()) + " of graph " + graphName + " is not a timed actor.");
        f.actorNames.push_back(a->getName());
        // An execution time of -1 is taken as the largest unsigned time.
        f.execTime.push_back(static_cast<uint32_t>(ta->getExecutionTime()));
        for (auto p = a->portsBegin(); p != a->portsEnd(); ++p)
        {
            const SDFchannel *c = (*p)->getChannel();
            if (c == nullptr)
                throw CException("Port " + quoted(a->getName() + "." + (*p)->getName()) + " of graph " +
                                 graphName + " is not connected to a channel.");
            const SelfTimedGraph::Port port{c->getId(), (*p)->getRate()};
            if ((*p)->getType() == SDFport::In)
                f.inPorts.push_back(port);
            else if ((*p)->getType() == SDFport::Out)
                f.outPorts.push_back(port);
        }
        f.inBegin.push_back(static_cast<uint32_t>(f.inPorts.size()));
        f.outBegin.push_back(static_cast<uint32_t>(f.outPorts.size()));
    }

    const RepetitionVector q = computeRepetitionVector(g);
    if (q.size() != n || q[0] == 0)
        throw CException("Graph " + graphName +
                         " is inconsistent (its repetition vector is all zeros); it has no periodic "
                         "execution, so its throughput cannot be computed.");
    for (int entry : q)
        f.repetitions.push_back(static_cast<uint64_t>(entry));
    return f;
}

std::vector<SelfTimedGraph> partGraphs(const SelfTimedGraph &g, const std::vector<std::vector<uint32_t>> &parts,
                                       std::vector<uint64_t> &scales)
{
    const uint32_t none = std::numeric_limits<uint32_t>::max();
    // Position of every actor in its part and of every channel among the
    // channels inside its part (none for a channel between parts).
    std::vector<uint32_t> partOf(g.nrActors(), none);
    std::vector<uint32_t> newActor(g.nrActors(), none);
    for (uint32_t k = 0; k < parts.size(); k++)
        for (uint32_t i = 0; i < parts[k].size(); i++)
        {
            partOf[parts[k][i]] = k;
            newActor[parts[k][i]] = i;
        }

    std::vector<SelfTimedGraph> graphs(parts.size());
    std::vector<uint32_t> newChannel(g.nrChannels(), none);
    for (uint32_t c = 0; c < g.nrChannels(); c++)
    {
        const uint32_t k = partOf[g.srcActor[c]];
        if (k != partOf[g.dstActor[c]])
            continue;
        SelfTimedGraph &s = graphs[k];
        newChannel[c] = s.nrChannels();
        s.srcActor.push_back(newActor[g.srcActor[c]]);
        s.dstActor.push_back(newActor[g.dstActor[c]]);
        s.srcRate.push_back(g.srcRate[c]);
        s.dstRate.push_back(g.dstRate[c]);
        s.initialTokens.push_back(g.initialTokens[c]);
    }

    scales.assign(parts.size(), 0);
    for (uint32_t k = 0; k < parts.size(); k++)
    {
        SelfTimedGraph &s = graphs[k];
        s.name = g.name;
        s.inBegin.push_back(0);
        s.outBegin.push_back(0);
        for (uint32_t a : parts[k])
        {
            s.actorNames.push_back(g.actorNames[a]);
            s.execTime.push_back(g.execTime[a]);
            s.repetitions.push_back(g.repetitions[a]);
            scales[k] = gcdOf(scales[k], g.repetitions[a]);
            for (uint32_t i = g.inBegin[a]; i < g.inBegin[a + 1]; i++)
                if (newChannel[g.inPorts[i].channel] != none)
                    s.inPorts.push_back({newChannel[g.inPorts[i].channel], g.inPorts[i].rate});
            for (uint32_t i = g.outBegin[a]; i < g.outBegin[a + 1]; i++)
                if (newChannel[g.outPorts[i].channel] != none)
                    s.outPorts.push_back({newChannel[g.outPorts[i].channel], g.outPorts[i].rate});
            s.inBegin.push_back(static_cast<uint32_t>(s.inPorts.size()));
            s.outBegin.push_back(static_cast<uint32_t>(s.outPorts.size()));
        }
        for (uint64_t &r : s.repetitions)
            r /= scales[k];
    }
    return graphs;
}

double ThroughputRatio::value() const
{
    if (iterations == 0)
        return 0.0;
    const unsigned __int128 d = gcdOf(iterations, time);
    return static_cast<double>(iterations / d) / static_cast<double>(time / d);
}

std::ostream &SelfTimedState::print(std::ostream &out) const
{
    out << "### State ###" << std::endl;
    for (size_t i = 0; i < actClk.size(); i++)
    {
        out << "actClk[" << i << "] =";
        for (uint32_t t : actClk[i])
            out << " " << t << ", ";
        out << std::endl;
    }
    for (size_t j = 0; j < ch.size(); j++)
        out << "ch[" << j << "] = " << ch[j] << std::endl;
    if (bounded)
        for (size_t j = 0; j < sp.size(); j++)
            out << "sp[" << j << "] = " << sp[j] << std::endl;
    out << "glbClk = " << glbClk << std::endl;
    return out;
}

void SelfTimedExecution::FiringQueue::push(uint64_t end, uint64_t count)
{
    if (!empty() && runs.back().end == end)
        runs.back().count += count;
    else
        runs.push_back(Run{end, count});
}

void SelfTimedExecution::FiringQueue::pop()
{
    head++;
    if (head == runs.size())
        clear();
    else if (head >= 32 && head * 2 >= runs.size())
    {
        runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(head));
        head = 0;
    }
}

SelfTimedExecution::SelfTimedExecution(const SelfTimedGraph &g)
    : graph(g), refActor(0), refCount(0), bounded(false), queues(g.nrActors()),
      ch(g.initialTokens.begin(), g.initialTokens.end()), now(0), lastStored(0), counter(0),
      candidateMark(g.nrActors(), 0), candidateEpoch(0), stepNo(0), touchedAt(g.nrChannels(), 0), prevCh(g.nrChannels(), 0),
      prevSp(g.nrChannels(), 0), replaying(false), firstReplayPhase(false)
{
    uint64_t smallest = std::numeric_limits<uint64_t>::max();
    for (uint32_t a = 0; a < g.nrActors(); a++)
    {
        if (g.repetitions[a] < smallest)
        {
            smallest = g.repetitions[a];
            refActor = a;
        }
    }
    refCount = smallest;
}

void SelfTimedExecution::checkExecutable() const
{
    // Without an input channel an actor is always ready: unbounded, it
    // fires for ever at one instant; bounded, only space holds it back, and
    // no size can bring it to the unbounded throughput, so the exploration
    // would grow without end.
    for (uint32_t a = 0; a < graph.nrActors(); a++)
    {
        if (graph.inBegin[a + 1] > graph.inBegin[a])
            continue;
        const CString actor = "Actor " + quoted(graph.actorNames[a]) + " of graph " + quoted(graph.name);
        if (bounded)
            throw CException(actor + " has no input channel; exploring the storage needs one on every actor "
                                     "(a self-loop will do).");
        throw CException(actor + " has no input channel, so its firings are not bounded and the execution "
                                 "never ends.");
    }
}

void SelfTimedExecution::reset()
{
    for (FiringQueue &q : queues)
        q.clear();
    ch.assign(graph.initialTokens.begin(), graph.initialTokens.end());
    sp.assign(bounded ? graph.nrChannels() : 0, 0);
    now = 0;
    lastStored = 0;
    counter = 0;
    events.clear();
    candidates.clear();
    candidateEpoch++;
    for (uint32_t a = 0; a < graph.nrActors(); a++)
        addCandidate(a);
    store.clear();
    replaying = false;
    firstReplayPhase = false;
}

void SelfTimedExecution::addCandidate(uint32_t a)
{
    if (candidateMark[a] != candidateEpoch)
    {
        candidateMark[a] = candidateEpoch;
        candidates.push_back(a);
    }
}

void SelfTimedExecution::touch(uint32_t c)
{
    if (bounded && touchedAt[c] != stepNo)
    {
        touchedAt[c] = stepNo;
        prevCh[c] = ch[c];
        prevSp[c] = sp[c];
    }
}

void SelfTimedExecution::endFirings(uint32_t a, uint64_t n)
{
    for (uint32_t k = graph.outBegin[a]; k < graph.outBegin[a + 1]; k++)
    {
        const SelfTimedGraph::Port &p = graph.outPorts[k];
        touch(p.channel);
        ch[p.channel] += n * p.rate;
        addCandidate(graph.dstActor[p.channel]);
    }
    if (!bounded)
        return;
    // The space of the consumed tokens becomes free.
    for (uint32_t k = graph.inBegin[a]; k < graph.inBegin[a + 1]; k++)
    {
        const SelfTimedGraph::Port &p = graph.inPorts[k];
        touch(p.channel);
        sp[p.channel] += n * p.rate;
        addCandidate(graph.srcActor[p.channel]);
    }
}

namespace
{
// How many times `rate` fits in `amount`; most rates are 1.
inline uint64_t timesFit(uint64_t amount, uint32_t rate)
{
    return rate == 1 ? amount : amount / rate;
}
} // namespace

void SelfTimedExecution::startFirings(uint32_t a)
{
    // Only this actor takes tokens from its input channels and space from
    // its output channels, so all firings it can start now start at once.
    // The channels whose space decides how many start (the smallest share,
    // when it is no larger than the tokens allow) are marked: only they can
    // change the execution when they grow.
    const uint32_t inEnd = graph.inBegin[a + 1];
    const uint32_t outEnd = graph.outBegin[a + 1];
    bool ready = true;
    for (uint32_t k = graph.inBegin[a]; k < inEnd && ready; k++)
        ready = ch[graph.inPorts[k].channel] >= graph.inPorts[k].rate;
    if (bounded)
    {
        bool spaceShort = false;
        for (uint32_t k = graph.outBegin[a]; k < outEnd; k++)
        {
            if (sp[graph.outPorts[k].channel] < graph.outPorts[k].rate)
            {
                spaceLimited[graph.outPorts[k].channel] = 1;
                spaceShort = true;
            }
        }
        ready = ready && !spaceShort;
    }
    if (!ready)
        return;

    uint64_t n = std::numeric_limits<uint64_t>::max();
    for (uint32_t k = graph.inBegin[a]; k < inEnd; k++)
        n = std::min(n, timesFit(ch[graph.inPorts[k].channel], graph.inPorts[k].rate));
    if (bounded)
    {
        uint64_t bySpace = std::numeric_limits<uint64_t>::max();
        for (uint32_t k = graph.outBegin[a]; k < outEnd; k++)
            bySpace = std::min(bySpace, timesFit(sp[graph.outPorts[k].channel], graph.outPorts[k].rate));
        if (bySpace <= n)
            for (uint32_t k = graph.outBegin[a]; k < outEnd; k++)
                if (timesFit(sp[graph.outPorts[k].channel], graph.outPorts[k].rate) == bySpace)
                    spaceLimited[graph.outPorts[k].channel] = 1;
        n = std::min(n, bySpace);
    }

    if (replaying)
    {
        // What the actor waited for: the channels whose space or tokens
        // were short before the firings of this moment ended.
        for (uint32_t k = graph.outBegin[a]; k < graph.outBegin[a + 1]; k++)
            if (graph.outPorts[k].rate > previousSpace(graph.outPorts[k].channel))
                dep[entrySrcToDst[graph.outPorts[k].channel]] = 1;
        for (uint32_t k = graph.inBegin[a]; k < graph.inBegin[a + 1]; k++)
            if (graph.inPorts[k].rate > previousTokens(graph.inPorts[k].channel))
                dep[entryDstToSrc[graph.inPorts[k].channel]] = 1;
    }

    for (uint32_t k = graph.inBegin[a]; k < graph.inBegin[a + 1]; k++)
        ch[graph.inPorts[k].channel] -= n * graph.inPorts[k].rate;
    if (bounded)
        for (uint32_t k = graph.outBegin[a]; k < graph.outBegin[a + 1]; k++)
            sp[graph.outPorts[k].channel] -= n * graph.outPorts[k].rate;

    FiringQueue &q = queues[a];
    const bool wasIdle = q.empty();
    q.push(now + graph.execTime[a], n);
    if (wasIdle)
    {
        events.push_back(Event{q.front().end, a});
        std::push_heap(events.begin(), events.end(), std::greater<Event>());
    }
}

void SelfTimedExecution::encodeState()
{
    encoder.clear();
    // The time comes first: the store measures cycles by it.
    encoder.put(now - lastStored);
    for (const FiringQueue &q : queues)
    {
        encoder.put(q.runs.size() - q.head);
        for (size_t k = q.head; k < q.runs.size(); k++)
        {
            encoder.put(q.runs[k].end - now);
            encoder.put(q.runs[k].count);
        }
    }
    for (uint64_t tokens : ch)
        encoder.put(tokens);
}

bool SelfTimedExecution::completeIteration(std::vector<bool> *dependencies)
{
    if (!replaying)
    {
        encodeState();
        const uint64_t match = store.findOrStore(encoder.bytes());
        if (match == StateStore::npos)
        {
            lastStored = now;
            counter = 0;
            return false;
        }
        uint64_t states, time;
        store.measureCycle(match, states, time);
        result.iterations = states;
        result.time = time;
        if (!bounded)
            return true;
        // Replay the cycle once from here to see what each start waited for.
        recurrent.assign(encoder.bytes());
        dep.assign(adjNode.size(), 0);
        replaying = true;
        firstReplayPhase = true;
        lastStored = now;
        counter = 0;
        return false;
    }
    if (!firstReplayPhase)
    {
        encodeState();
        if (encoder.bytes() == std::string_view(recurrent))
        {
            findDependencyCycles(*dependencies);
            return true;
        }
    }
    lastStored = now;
    counter = 0;
    return false;
}

ThroughputRatio SelfTimedExecution::run()
{
    return execute(nullptr, nullptr);
}

ThroughputRatio SelfTimedExecution::runBounded(const std::vector<unsigned> &sizes, std::vector<bool> &dependencies)
{
    if (sizes.size() != graph.nrChannels())
        throw CException("A storage distribution for graph " + quoted(graph.name) + " must give " +
                         CString(graph.nrChannels()) + " channel sizes.");
    if (adjBegin.empty())
        buildDependencyTable();
    checkConnected();
    return execute(&sizes, &dependencies);
}

ThroughputRatio SelfTimedExecution::execute(const std::vector<unsigned> *sizes, std::vector<bool> *dependencies)
{
    bounded = sizes != nullptr;
    checkExecutable();
    reset();
    if (bounded)
    {
        dependencies->assign(graph.nrChannels(), false);
        for (uint32_t c = 0; c < graph.nrChannels(); c++)
        {
            if ((*sizes)[c] < graph.initialTokens[c])
            {
                (*dependencies)[c] = true;
                return ThroughputRatio{};
            }
            sp[c] = (*sizes)[c] - graph.initialTokens[c];
        }
        spaceLimited.assign(graph.nrChannels(), 0);
    }

    for (;;)
    {
        // End phase. Ends are additive, so their order only matters for the
        // state seen at the reference actor's ends: the actors before it in
        // list order have ended their firings of this moment, those after
        // it have not.
        stepNo++;
        due.clear();
        while (!events.empty() && events.front().time == now)
        {
            std::pop_heap(events.begin(), events.end(), std::greater<Event>());
            due.push_back(events.back().actor);
            events.pop_back();
        }
        bool refDue = false;
        for (uint32_t a : due)
        {
            if (a < refActor)
            {
                endFirings(a, queues[a].front().count);
                queues[a].pop();
            }
            else if (a == refActor)
                refDue = true;
        }
        if (refDue)
        {
            FiringQueue &q = queues[refActor];
            while (q.front().count > 0)
            {
                if (++counter == refCount && completeIteration(dependencies))
                    return result;
                endFirings(refActor, 1);
                q.front().count--;
            }
            q.pop();
        }
        for (uint32_t a : due)
        {
            if (a > refActor)
            {
                endFirings(a, queues[a].front().count);
                queues[a].pop();
            }
        }
        firstReplayPhase = false;
        for (uint32_t a : due)
        {
            if (!queues[a].empty())
            {
                events.push_back(Event{queues[a].front().end, a});
                std::push_heap(events.begin(), events.end(), std::greater<Event>());
            }
        }

        // Start phase: only actors whose inputs or output space grew can
        // have become ready.
        for (size_t k = 0; k < candidates.size(); k++)
            startFirings(candidates[k]);
        candidates.clear();
        candidateEpoch++;

        // Clock step.
        if (events.empty() || events.front().time - now >= noRemainingTime)
        {
            if (replaying)
            {
                findDependencyCycles(*dependencies);
                return result;
            }
            if (bounded)
                markDeadlockDependencies(*dependencies);
            return ThroughputRatio{};
        }
        now = events.front().time;
    }
}

SelfTimedState SelfTimedExecution::currentState() const
{
    SelfTimedState s;
    s.bounded = bounded;
    s.actClk.resize(graph.nrActors());
    for (uint32_t a = 0; a < graph.nrActors(); a++)
    {
        const FiringQueue &q = queues[a];
        for (size_t k = q.head; k < q.runs.size(); k++)
            s.actClk[a].insert(s.actClk[a].end(), q.runs[k].count, static_cast<uint32_t>(q.runs[k].end - now));
    }
    s.ch = ch;
    if (bounded)
        s.sp = sp;
    s.glbClk = now - lastStored;
    return s;
}

void SelfTimedExecution::buildDependencyTable()
{
    const uint32_t n = graph.nrActors();
    const uint32_t m = graph.nrChannels();
    std::vector<std::vector<uint32_t>> neighbours(n);
    for (uint32_t c = 0; c < m; c++)
    {
        neighbours[graph.srcActor[c]].push_back(graph.dstActor[c]);
        neighbours[graph.dstActor[c]].push_back(graph.srcActor[c]);
    }
    adjBegin.assign(1, 0);
    adjNode.clear();
    for (std::vector<uint32_t> &list : neighbours)
    {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        adjNode.insert(adjNode.end(), list.begin(), list.end());
        adjBegin.push_back(static_cast<uint32_t>(adjNode.size()));
    }
    adjMirror.resize(adjNode.size());
    for (uint32_t a = 0; a < n; a++)
        for (uint32_t e = adjBegin[a]; e < adjBegin[a + 1]; e++)
            adjMirror[e] = findEntry(adjNode[e], a);

    entrySrcToDst.resize(m);
    entryDstToSrc.resize(m);
    adjChBegin.assign(adjNode.size() + 1, 0);
    for (uint32_t c = 0; c < m; c++)
    {
        entrySrcToDst[c] = findEntry(graph.srcActor[c], graph.dstActor[c]);
        entryDstToSrc[c] = findEntry(graph.dstActor[c], graph.srcActor[c]);
        adjChBegin[entrySrcToDst[c] + 1]++;
    }
    for (size_t e = 0; e < adjNode.size(); e++)
        adjChBegin[e + 1] += adjChBegin[e];
    adjCh.resize(m);
    std::vector<uint32_t> fill(adjChBegin.begin(), adjChBegin.end() - 1);
    for (uint32_t c = 0; c < m; c++)
        adjCh[fill[entrySrcToDst[c]]++] = c;
    dep.assign(adjNode.size(), 0);
}

void SelfTimedExecution::checkConnected() const
{
    // With bounded channels every channel also holds its producer back, so
    // the actors of one connected graph depend on each other both ways: the
    // reference actor goes on firing unless the whole graph deadlocks. A
    // part not connected to it could run on alone for ever.
    const uint32_t n = graph.nrActors();
    std::vector<uint8_t> seen(n, 0);
    std::vector<uint32_t> todo(1, 0);
    seen[0] = 1;
    uint32_t reached = 1;
    while (!todo.empty())
    {
        const uint32_t a = todo.back();
        todo.pop_back();
        for (uint32_t e = adjBegin[a]; e < adjBegin[a + 1]; e++)
        {
            if (!seen[adjNode[e]])
            {
                seen[adjNode[e]] = 1;
                reached++;
                todo.push_back(adjNode[e]);
            }
        }
    }
    if (reached != n)
        throw CException("Graph " + quoted(graph.name) +
                         " is not connected; the storage of each connected part must be explored on its own.");
}

uint32_t SelfTimedExecution::findEntry(uint32_t a, uint32_t b) const
{
    const auto first = adjNode.begin() + adjBegin[a];
    const auto last = adjNode.begin() + adjBegin[a + 1];
    return static_cast<uint32_t>(std::lower_bound(first, last, b) - adjNode.begin());
}

void SelfTimedExecution::markDeadlockDependencies(std::vector<bool> &dependencies)
{
    dep.assign(adjNode.size(), 0);
    for (uint32_t c = 0; c < graph.nrChannels(); c++)
    {
        if (ch[c] < graph.dstRate[c])
            dep[entryDstToSrc[c]] = 1;
        if (sp[c] < graph.srcRate[c])
            dep[entrySrcToDst[c]] = 1;
    }
    findDependencyCycles(dependencies);
}

void SelfTimedExecution::flagEntry(uint32_t e, std::vector<bool> &dependencies) const
{
    for (uint32_t k = adjChBegin[e]; k < adjChBegin[e + 1]; k++)
        dependencies[adjCh[k]] = true;
}

void SelfTimedExecution::findDependencyCycles(std::vector<bool> &dependencies)
{
    // Depth-first search over the dependency edges from every actor in id
    // order, neighbours in id order. An edge back to an actor on the search
    // path closes a cycle, whose edges flag the channels they run along. A
    // finished actor's row and column are cleared, so no later search
    // enters it again.
    const uint32_t n = graph.nrActors();
    dependencies.assign(graph.nrChannels(), false);
    std::vector<uint8_t> onPath(n, 0);
    std::vector<uint32_t> parent(n, 0);
    std::vector<uint32_t> parentEntry(n, 0);
    struct Frame
    {
        uint32_t actor;
        uint32_t next;
    };
    std::vector<Frame> stack;
    for (uint32_t root = 0; root < n; root++)
    {
        parent[root] = root;
        onPath[root] = 1;
        stack.push_back(Frame{root, adjBegin[root]});
        while (!stack.empty())
        {
            const uint32_t v = stack.back().actor;
            const uint32_t end = adjBegin[v + 1];
            uint32_t e = stack.back().next;
            while (e < end && dep[e] == 0)
                e++;
            if (e == end)
            {
                for (uint32_t k = adjBegin[v]; k < end; k++)
                {
                    dep[k] = 0;
                    dep[adjMirror[k]] = 0;
                }
                onPath[v] = 0;
                stack.pop_back();
                continue;
            }
            stack.back().next = e + 1;
            const uint32_t u = adjNode[e];
            if (onPath[u])
            {
                flagEntry(e, dependencies);
                for (uint32_t x = v; x != u; x = parent[x])
                    flagEntry(parentEntry[x], dependencies);
            }
            else
            {
                parent[u] = v;
                parentEntry[u] = e;
                onPath[u] = 1;
                stack.push_back(Frame{u, adjBegin[u]});
            }
        }
    }

    // A channel whose space never decided how many firings its producer
    // started runs the same with any larger size: enlarging it would only
    // repeat this execution, and the exploration would grow it for ever
    // (parallel channels are flagged together, for instance).
    for (uint32_t c = 0; c < graph.nrChannels(); c++)
        if (!spaceLimited[c])
            dependencies[c] = false;
}

} // namespace SDF
