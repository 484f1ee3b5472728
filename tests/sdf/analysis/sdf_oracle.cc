// Homogeneous-graph oracle for throughput tests (see the header).
#include "tests/sdf/analysis/sdf_oracle.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/howard_cycle_ratio.hpp>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <stdexcept>

#include "base/exception/exception.h"
#include "base/xml/xml.h"
#include "tests/test_util.h"

namespace testsdf
{

namespace
{
// Floor division for a possibly negative numerator.
int64_t floorDiv(int64_t a, int64_t b)
{
    // C++ division rounds towards zero, so a negative inexact quotient is one too high: -3 / 2
    // gives -1 and is lowered to -2, while -4 / 2 stays -2.
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        q--;
    return q;
}

// The repetition vector by plain rational propagation over the channels.
std::vector<int64_t> repetitions(const GraphTable &table)
{
    // Each entry is the fraction num / den, and a num of 0 means not reached yet. Rates must
    // therefore be positive, or a reached actor would still look unreached.
    const size_t n = table.execTimes.size();
    std::vector<int64_t> num(n, 0), den(n, 1);
    for (size_t root = 0; root < n; root++)
    {
        if (num[root] != 0)
            continue;
        num[root] = 1;
        bool changed = true;
        // Channels may be listed in any order, so the sweep repeats until it reaches no new actor.
        while (changed)
        {
            changed = false;
            for (const Channel &c : table.channels)
            {
                // q[src] * srcRate == q[dst] * dstRate
                if (num[c.src] != 0 && num[c.dst] == 0)
                {
                    // With rates 2 and 3 and q[src] = 1, q[dst] becomes 2/3.
                    num[c.dst] = num[c.src] * c.srcRate;
                    den[c.dst] = den[c.src] * c.dstRate;
                    changed = true;
                }
                else if (num[c.dst] != 0 && num[c.src] == 0)
                {
                    num[c.src] = num[c.dst] * c.dstRate;
                    den[c.src] = den[c.dst] * c.srcRate;
                    changed = true;
                }
            }
        }
    }
    // The least common multiple of the reduced denominators makes all entries whole: 1 and 2/3
    // give l = 3 and the entries 3 and 2.
    int64_t l = 1;
    for (size_t a = 0; a < n; a++)
    {
        const int64_t g = std::gcd(num[a], den[a]);
        num[a] /= g;
        den[a] /= g;
        l = std::lcm(l, den[a]);
    }
    std::vector<int64_t> q(n);
    int64_t g = 0;
    for (size_t a = 0; a < n; a++)
    {
        q[a] = num[a] * (l / den[a]);
        g = std::gcd(g, q[a]);
    }
    for (int64_t &v : q)
        v /= g;
    // Each actor got its value from a single channel, so the channels that close a cycle,
    // self-loops included, are checked only here.
    for (const Channel &c : table.channels)
        if (q[c.src] * c.srcRate != q[c.dst] * c.dstRate)
            throw std::logic_error("oracle: inconsistent graph");
    return q;
}

// A dependency between two firings, which are numbered through all actors: to can start once from
// has ended. time is the execution time of the producer, and delay is how many iterations earlier
// from belongs.
struct HsdfEdge
{
    size_t from, to;
    double time;
    int64_t delay;
};

// Depth-first search over the edges without delay. Colour 0 is unvisited, 1 is on the current path
// and 2 is finished, so meeting a node of colour 1 closes a cycle.
bool hasZeroDelayCycle(size_t nodes, const std::vector<HsdfEdge> &edges)
{
    std::vector<std::vector<size_t>> next(nodes);
    for (const HsdfEdge &e : edges)
        if (e.delay == 0)
            next[e.from].push_back(e.to);
    std::vector<int> colour(nodes, 0);
    std::function<bool(size_t)> visit = [&](size_t v) {
        colour[v] = 1;
        for (size_t u : next[v])
            if (colour[u] == 1 || (colour[u] == 0 && visit(u)))
                return true;
        colour[v] = 2;
        return false;
    };
    for (size_t v = 0; v < nodes; v++)
        if (colour[v] == 0 && visit(v))
            return true;
    return false;
}
} // namespace

std::unique_ptr<SDF::TimedSDFgraph> buildGraph(const GraphTable &table, const std::string &name)
{
    std::unique_ptr<SDF::TimedSDFgraph> g(new SDF::TimedSDFgraph(SDF::SDFcomponent(nullptr, 0, name)));
    for (size_t i = 0; i < table.execTimes.size(); i++)
    {
        SDF::TimedSDFactor *a = g->createActor();
        a->setName(CString(char('a' + i)));
        a->addProcessor("p")->execTime = table.execTimes[i];
        a->setDefaultProcessor("p");
    }
    // Channels look up their end actors, so all actors have to exist by now.
    for (const Channel &c : table.channels)
        g->createChannel(g->getActor(c.src), c.srcRate, g->getActor(c.dst), c.dstRate, c.tokens);
    return g;
}

// The table is taken by value, so the caller's stays as it is. Appending keeps the positions of
// the existing channels, and the single token lets an actor run only one firing at a time.
GraphTable withSelfLoops(GraphTable table)
{
    for (unsigned int a = 0; a < table.execTimes.size(); a++)
        table.channels.push_back(Channel{a, 1, a, 1, 1});
    return table;
}

GraphTable ringWithSelfLoops(unsigned int n)
{
    GraphTable table;
    for (unsigned int a = 0; a < n; a++)
    {
        table.execTimes.push_back(1 + a % 3);
        // For n = 4 the channel from actor 3 back to actor 0 gets 2 tokens and the others none.
        // With n = 1 it gets 0 tokens, so the actor can never fire.
        table.channels.push_back(Channel{a, 1, (a + 1) % n, 1, a + 1 == n ? n / 2 : 0});
    }
    return withSelfLoops(table);
}

GraphTable withBuffers(const GraphTable &table, const std::vector<unsigned int> &sizes)
{
    GraphTable b = table;
    for (size_t i = 0; i < table.channels.size(); i++)
    {
        const Channel &c = table.channels[i];
        // The subtraction below is unsigned and would wrap round to a huge number of free spaces.
        // A size of 5 with 2 tokens leaves 3.
        if (sizes[i] < c.tokens)
            throw std::logic_error("oracle: size below the initial tokens");
        b.channels.push_back(Channel{c.dst, c.dstRate, c.src, c.srcRate, sizes[i] - c.tokens});
    }
    return b;
}

std::vector<int64_t> repetitionVector(const GraphTable &table)
{
    return repetitions(table);
}

double oracleThroughput(const GraphTable &table)
{
    const std::vector<int64_t> q = repetitions(table);
    // Firing j of actor a is node base[a] + j. For q = [2, 1, 3] base is [0, 2, 3, 6], and its
    // last entry is the number of nodes.
    std::vector<size_t> base(q.size() + 1, 0);
    for (size_t a = 0; a < q.size(); a++)
        base[a + 1] = base[a] + static_cast<size_t>(q[a]);

    // Firing j of the consumer in iteration k takes the tokens
    // k*q[dst]*dstRate + j*dstRate + i; token t >= tokens was produced by
    // producer firing (t - tokens) / srcRate, so the edge from that firing
    // carries the number of iterations between the two.
    std::vector<HsdfEdge> edges;
    for (const Channel &c : table.channels)
    {
        for (int64_t j = 0; j < q[c.dst]; j++)
        {
            for (int64_t i = 0; i < c.dstRate; i++)
            {
                const int64_t token = j * c.dstRate + i;
                // Initial tokens count as made by firings before time 0, hence the negative
                // numbers. Token 0 with 4 initial tokens and srcRate 2 comes from firing -2; with
                // q[src] = 3 that is iteration -1, local firing 1, so the edge has delay 1.
                const int64_t firing = floorDiv(token - c.tokens, c.srcRate);
                const int64_t iteration = floorDiv(firing, q[c.src]);
                const int64_t local = firing - iteration * q[c.src];
                edges.push_back(HsdfEdge{base[c.src] + static_cast<size_t>(local),
                                         base[c.dst] + static_cast<size_t>(j),
                                         static_cast<double>(table.execTimes[c.src]), -iteration});
            }
        }
    }
    // This must come before the cycle ratio, which divides by the total delay of a cycle.
    if (hasZeroDelayCycle(base.back(), edges))
        return 0.0;

    typedef boost::adjacency_list<
        boost::vecS, boost::vecS, boost::directedS, boost::property<boost::vertex_index_t, int>,
        boost::property<boost::edge_weight_t, double, boost::property<boost::edge_weight2_t, double>>>
        Hsdf;
    Hsdf h(base.back());
    for (const HsdfEdge &e : edges)
    {
        auto added = boost::add_edge(e.from, e.to, h).first;
        boost::put(boost::edge_weight, h, added, e.time);
        boost::put(boost::edge_weight2, h, added, static_cast<double>(e.delay));
    }
    // The ratio is the time one iteration takes on the slowest cycle. Execution times 2 and 3 in a
    // cycle with one token give 5, and so a throughput of 0.2.
    const double ratio = boost::maximum_cycle_ratio(h, boost::get(boost::vertex_index, h),
                                                    boost::get(boost::edge_weight, h),
                                                    boost::get(boost::edge_weight2, h));
    if (!std::isfinite(ratio))
        return 2147483647.0;
    // Here every cycle consists of firings that take no time, so nothing limits the rate and the
    // division below would be by 0.
    if (ratio <= 0)
        return INFINITY;
    return 1.0 / ratio;
}

std::unique_ptr<SDF::TimedSDFgraph> readGraphFile(const std::string &fixture)
{
    CXmlDocumentPtr doc(CLoadDocument(testutil::dataPath(fixture)));
    if (doc == nullptr)
        throw std::logic_error("cannot load " + fixture);
    CXmlNodePtr root(CGetRootNode(doc.get()));
    // A null holder means that sdf sits directly under the root, which then serves as the parent.
    CXmlNodePtr holder(CHasChildNode(root.get(), "sdf") ? nullptr : CGetChildNode(root.get(), "applicationGraph"));
    CXmlNode *parent = holder != nullptr ? holder.get() : root.get();
    CXmlNodePtr sdf(CGetChildNode(parent, "sdf"));
    CXmlNodePtr properties(CGetChildNode(parent, "sdfProperties"));
    std::unique_ptr<SDF::TimedSDFgraph> g(new SDF::TimedSDFgraph());
    g->readXML(sdf.get(), properties.get());
    return g;
}

// Only a CException becomes a message; anything else, such as the std::logic_error of the oracle,
// passes through to the caller.
std::string messageOf(const std::function<void()> &f)
{
    try
    {
        f();
    }
    catch (const CException &e)
    {
        return e.getMessage();
    }
    return "(no exception)";
}

} // namespace testsdf
