// The shared schedule construction per tile and throughput analysis of a
// binding. The search works on all processors at once; per candidate it
// keeps a work list (first in, first out) of tries and a found list of the
// tries that met the constraint, named by one counter over the whole call.
#include "fsmsadf/resource_allocation/flow/base_platform/time_slice_allocation.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <iostream>
#include <set>
#include <vector>

#include "base/exception/exception.h"
#include "base/log/log.h"
#include "fsmsadf/analysis/base/maxplus_automaton.h"
#include "fsmsadf/resource_allocation/flow/base_platform/bandwidth_raise.h"
#include "fsmsadf/resource_allocation/scheduling/static_order/construct_schedules.h"
#include "fsmsadf/transform/model-static-order/hsdf-bambha.h"

namespace FSMSADF
{

TimeSliceSearchRule::~TimeSliceSearchRule() = default;

CString TimeSliceSearchRule::whyNotAnalysable(PlatformBinding *pb) const
{
    for (const auto &tb : pb->getTileBindings())
        for (const auto &procBinding : tb->getProcessorBindings())
        {
            const Processor *p = procBinding->getProcessor();
            for (const auto &[s, actors] : procBinding->getActorBindings())
            {
                int slice = procBinding->getAllocatedTimeSlice(s);
                for (const Actor *a : actors)
                    if (!hasFiniteResponseTime(p, slice, a->getExecutionTime(s, p->getType())))
                        return "Actor '" + a->getName() + "' gets no time on processor '" + p->getName() +
                               "' with time slice " + CString(slice) + " in scenario '" + s->getName() + "'.";
            }
        }
    return "";
}

namespace
{

// The search state of one candidate, from one call.
struct Search
{
    TileBindingAlgoBase &algo;
    const TimeSliceSearchRule &rule;
    Graph *applicationGraph;
    const GraphBindingBase::RepetitionVectors &repetitionVectors;
    std::vector<Processor *> processors;
    unsigned int nameCounter = 0;

    // Steps 2.2 and 2.3: the same interval on every used processor in
    // every scenario; idle processors get 0 to 0.
    void setIntervals(GraphBindingBase &g) const
    {
        std::set<const Processor *, CreationOrder<Processor>> used;
        for (auto &[s, bindings] : g.getActorBindings())
            for (auto &[a, binding] : bindings)
            {
                // A binding taken over from a memory placement alone names
                // no processor.
                const Processor *p = binding.processor;
                if (p == nullptr)
                    continue;
                int m = rule.smallestSlice(p, a, s);
                g.setMinTimeSlice(s, p, std::max(m, g.getMinTimeSlice(s, p)));
                g.setMaxTimeSlice(s, p, g.getMaxTimeSlice(s, p));
                used.insert(p);
            }
        for (const Processor *p : processors)
        {
            int lo = 0;
            int hi = INT_MAX;
            for (Scenario *s : applicationGraph->getScenarios())
            {
                lo = std::max(lo, g.getMinTimeSlice(s, p));
                hi = std::min(hi, g.getMaxTimeSlice(s, p));
            }
            bool isUsed = used.count(p) != 0;
            for (Scenario *s : applicationGraph->getScenarios())
            {
                g.setMinTimeSlice(s, p, isUsed ? lo : 0);
                g.setMaxTimeSlice(s, p, isUsed ? hi : 0);
            }
        }
    }

    // After step 2.3: false, with a message, when an actor needs a larger
    // slice than its processor's interval allows. No slice of the search
    // could then fit its wheel, and the candidate is dropped.
    bool fitsWheels(GraphBindingBase &g) const
    {
        for (auto &[s, bindings] : g.getActorBindings())
            for (auto &[a, binding] : bindings)
            {
                const Processor *p = binding.processor;
                if (p == nullptr)
                    continue;
                int need = rule.smallestSlice(p, a, s);
                int free = g.getMaxTimeSlice(s, p);
                if (need <= free)
                    continue;
                logInfo("Actor '" + a->getName() + "' needs a time slice of " + CString(need) + " on processor '" +
                            p->getTile()->getName() + "." + p->getName() + "', whose free wheel is " +
                            CString(free) + ": binding '" + g.getPlatformBinding()->getName() + "' is dropped.",
                        0, std::cerr);
                return false;
            }
        return true;
    }

    void allocateSlices(GraphBindingBase &d) const
    {
        for (Scenario *s : applicationGraph->getScenarios())
            for (const Processor *p : processors)
            {
                d.allocateTimeSlice(s, p, rule.slice(d.getMinTimeSlice(s, p), d.getMaxTimeSlice(s, p)));
                logMsg("Set time slice in scenario '" + s->getName() + "' on processor '" +
                           p->getTile()->getName() + "." + p->getName() + "' to " +
                           CString(d.getTimeSlice(s, p)) + " time-units",
                       0, std::cerr);
            }
    }

    bool meetsConstraint(GraphBindingBase &d) const
    {
        CString reason = rule.whyNotAnalysable(d.getPlatformBinding());
        if (!reason.empty())
        {
            logInfo(reason + " Binding does not meet throughput constraint.", 0, std::cerr);
            return false;
        }
        if (!constructTrySchedules(rule, d.getPlatformBinding()))
        {
            logInfo("Binding deadlocks within an iteration with its buffer sizes. Binding does not meet "
                    "throughput constraint.",
                    0, std::cerr);
            return false;
        }
        return algo.checkThroughputConstraint(d.getPlatformBinding());
    }

    // meetsConstraint, with the bandwidth between tiles raised from the
    // candidate's estimates when the platform allows it.
    bool meetsRaisingBandwidth(GraphBindingBase &d, const ChannelBandwidthEstimates &estimates) const
    {
        if (!rule.raisesBandwidth())
            return meetsConstraint(d);
        return meetsConstraintRaisingBandwidth(d.getPlatformBinding(), estimates,
                                               [&] { return meetsConstraint(d); });
    }

    // The follow-up of a try: the clone with its new bounds, or null when
    // the end test fires for some entry or nothing changed (the same try
    // again would never end).
    std::unique_ptr<GraphBindingBase> followUp(GraphBindingBase &d, bool met) const
    {
        std::unique_ptr<GraphBindingBase> c(d.clone());
        bool changed = false;
        bool ends = false;
        GraphBindingBase::TimeSlices &bounds = met ? c->getMaxTimeSlices() : c->getMinTimeSlices();
        for (auto &[p, slices] : bounds)
            for (auto &[s, value] : slices)
            {
                int held = d.getTimeSlice(s, p);
                int next = met ? rule.maximalAfterMet(held, p) : held;
                changed = changed || next != value;
                value = next;
                int minimal = c->getMinTimeSlice(s, p);
                int maximal = c->getMaxTimeSlice(s, p);
                if (met ? rule.endsAfterMet(minimal, maximal) : rule.endsAfterMissed(minimal, maximal))
                    ends = true;
            }
        if (ends || !changed)
            return nullptr;
        return c;
    }

    // Step 2 for one candidate; the found tries, pruned.
    GraphBindings search(std::unique_ptr<GraphBindingBase> g)
    {
        logInfo("Creating schedule for binding '" + g->getPlatformBinding()->getName() + "'", 0, std::cerr);
        setIntervals(*g);
        if (!fitsWheels(*g))
            return {};

        const ChannelBandwidthEstimates estimates(g->getPlatformBinding());
        std::deque<std::unique_ptr<GraphBindingBase>> work;
        work.push_back(std::move(g));
        GraphBindings found;
        while (!work.empty())
        {
            std::unique_ptr<GraphBindingBase> d = std::move(work.front());
            work.pop_front();
            allocateSlices(*d);
            bool met = meetsRaisingBandwidth(*d, estimates);
            if (met)
            {
                d->computeParetoQuantities(repetitionVectors, true);
                d->getPlatformBinding()->setName(CString(nameCounter++));
            }
            if (std::unique_ptr<GraphBindingBase> c = followUp(*d, met))
                work.push_back(std::move(c));
            if (met)
                found.push_back(std::move(d));
        }
        algo.removeDominatedBindings(found);
        return found;
    }
};

} // namespace

bool constructTileSchedules(TileBindingAlgoBase &algo, unsigned int maxNrBindings)
{
    const TimeSliceSearchRule *rule = algo.getSliceRule();
    if (rule == nullptr)
        throw CException("FSMSADF::constructTileSchedules: the tile binding algorithm has no time-slice rules.");
    Search search{algo, *rule, algo.getApplicationGraph(), algo.getRepetitionVectors(), {}};
    for (const auto &tile : algo.getPlatformGraph()->getTiles())
        for (const auto &p : tile->getProcessors())
            search.processors.push_back(p.get());

    GraphBindings candidates;
    for (const auto &pb : *algo.getPlatformBindings())
        if (!pb->isInitial())
            candidates.emplace_back(algo.createGraphBinding(pb.get()));

    GraphBindings result;
    for (auto &g : candidates)
    {
        GraphBindings found = search.search(std::move(g));
        result.splice(result.end(), found);
    }
    candidates.clear();

    algo.selectDiverseBindings(result, maxNrBindings);
    algo.storeGraphBindings(result);
    if (result.empty())
        return false;
    for (const auto &g : result)
    {
        std::cerr << "Pareto quantities of mapping '" << g->getPlatformBinding()->getName() << "'" << std::endl;
        g->getParetoQuantities().print(std::cerr);
    }
    return true;
}

bool constructTrySchedules(const TimeSliceSearchRule &rule, PlatformBinding *pb)
{
    std::unique_ptr<BindingAwareGraphBase> g(rule.createBindingAwareGraph(pb));
    g->construct();
    const BindingAwareGraphBase *model = g.get();
    return constructAcyclicStaticOrderSchedules(pb, model,
                                                [model](const Actor *a) { return model->getOriginalActor(a); });
}

double analyzeThroughput(const TimeSliceSearchRule &rule, PlatformBinding *pb)
{
    std::unique_ptr<BindingAwareGraphBase> g(rule.createBindingAwareGraph(pb));
    g->construct();
    if (!g->hasFiniteResponseTimes())
        return 0;
    // construct() refused a model whose rates are inconsistent.
    // Every firing of an iteration becomes an actor of its own, and each
    // processor's firings are chained in the order of its schedule.
    g->modelStaticOrderSchedules();
    for (const auto &sg : g->getScenarioGraphs())
        if (deadlocksWithinIteration(sg.get()))
            return 0;
    // The graph is this call's own: it is analysed in place, not copied.
    const BindingAwareGraphBase *model = g.get();
    return MPExploreMaxPlusAutomaton().analyze(model,
                                               [model](const CString &name) { return model->isModelToken(name); });
}

} // namespace FSMSADF
