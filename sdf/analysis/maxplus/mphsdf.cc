// The iteration matrix of a timed SDF graph as a homogeneous timed SDF
// graph: one "cross" actor per present entry (i, j) (the delay from initial
// token j to final token i), synchronisation actors where a token fans out
// to or gathers from several of them, and one channel with one token per
// token index that closes the iteration.
#include <climits>
#include <cmath>
#include <vector>

#include "base/exception/exception.h"
#include "sdf/analysis/maxplus/mpexplore.h"
#include "sdf/base/timed/graph.h"

using MaxPlus::MPTime;

namespace SDF
{
namespace MaxPlusAnalysis
{
namespace
{
class HsdfBuilder
{
public:
    explicit HsdfBuilder(TimedSDFgraph *g) : graph(g) {}

    // An actor with the single processor type "default".
    TimedSDFactor *addActor(const CString &name, int executionTime)
    {
        auto a = std::make_unique<TimedSDFactor>(SDFcomponent(graph, graph->nrActors(), name));
        TimedSDFactor::_Processor *p = a->addProcessor(CString("default"));
        p->execTime = executionTime;
        p->stateSize = 1;
        a->setDefaultProcessor("default");
        TimedSDFactor *raw = a.get();
        graph->addActor(a.release());
        return raw;
    }

    SDFport *addPort(SDFactor *a, const CString &name, SDFport::SDFportType type)
    {
        auto p = std::make_unique<SDFport>(SDFcomponent(a, a->nrPorts(), name));
        p->setRate(1);
        p->setType(type);
        SDFport *raw = p.get();
        a->addPort(p.release());
        return raw;
    }

    void addChannel(const CString &name, SDFport *src, SDFport *dst, unsigned int tokens)
    {
        auto c = std::make_unique<TimedSDFchannel>(SDFcomponent(graph, graph->nrChannels()));
        c->setName(name);
        c->connectSrc(src);
        c->connectDst(dst);
        c->setInitialTokens(tokens);
        graph->addChannel(c.release());
    }

private:
    TimedSDFgraph *graph;
};

bool present(MPTime t)
{
    return double(t) >= 0;
}

// Truncated toward zero; entries beyond the range of an execution time
// are clamped instead of converted out of range.
int executionTimeOf(MPTime t)
{
    const double d = std::trunc(double(t));
    return d >= double(INT_MAX) ? INT_MAX : static_cast<int>(d);
}
} // namespace

TimedSDFgraph *Exploration::convertMatrixToHSDF()
{
    if (sdfGraph == nullptr)
        throw CException(RYVO_SOURCE_LOCATION + "Exploration holds no timed SDF graph.");
    std::unique_ptr<MaxPlus::Matrix> m(computeIterationMatrix());
    const unsigned int n = m->getSize();

    std::unique_ptr<TimedSDFgraph> g(sdfGraph->createCopy(SDFcomponent(nullptr, 0)));
    HsdfBuilder b(g.get());

    std::vector<SDFactor *> cross(static_cast<size_t>(n) * n, nullptr);
    for (unsigned int i = 0; i < n; i++)
        for (unsigned int j = 0; j < n; j++)
            if (present(m->get(i, j)))
                cross[size_t(i) * n + j] = b.addActor("CrossActor_" + CString(i) + "_" + CString(j),
                                                      executionTimeOf(m->get(i, j)));

    std::vector<SDFactor *> start(n, nullptr), end(n, nullptr);
    for (unsigned int h = 0; h < n; h++)
    {
        unsigned int inColumn = 0, inRow = 0;
        SDFactor *columnActor = nullptr, *rowActor = nullptr;
        for (unsigned int k = 0; k < n; k++)
        {
            if (SDFactor *x = cross[size_t(k) * n + h])
            {
                inColumn++;
                columnActor = x;
            }
            if (SDFactor *x = cross[size_t(h) * n + k])
            {
                inRow++;
                rowActor = x;
            }
        }
        start[h] = inColumn > 1 ? b.addActor("SyncActorL_" + CString(h), 0) : columnActor;
        end[h] = inRow > 1 ? b.addActor("SyncActorR_" + CString(h), 0) : rowActor;
    }

    for (unsigned int l = 0; l < n; l++)
        for (unsigned int mIdx = 0; mIdx < n; mIdx++)
        {
            SDFactor *x = cross[size_t(l) * n + mIdx];
            if (x == nullptr)
                continue;
            const CString ls(l), ms(mIdx);
            if (start[mIdx] != x)
            {
                SDFport *out = b.addPort(start[mIdx], "toCross_" + ls, SDFport::Out);
                SDFport *in = b.addPort(x, "fromSync_" + ms, SDFport::In);
                b.addChannel("Sync_" + ms + "_toCross_" + ls, out, in, 0);
            }
            if (end[l] != x)
            {
                SDFport *in = b.addPort(end[l], "fromCross_" + ms, SDFport::In);
                SDFport *out = b.addPort(x, "toSync_" + ls, SDFport::Out);
                b.addChannel("Cross_" + ms + "_toSync_" + ls, out, in, 0);
            }
        }

    for (unsigned int h = 0; h < n; h++)
    {
        if (end[h] == nullptr || start[h] == nullptr)
            continue;
        const CString hs(h);
        SDFport *out = b.addPort(end[h], "toInitialTokenEdge_" + hs, SDFport::Out);
        SDFport *in = b.addPort(start[h], "fromInitialEdge_" + hs, SDFport::In);
        b.addChannel("InitialEdge_" + hs, out, in, 1);
    }
    return g.release();
}
} // namespace MaxPlusAnalysis
} // namespace SDF
