// The independent throughput check of result documents (see the header).
// Three stages: the document is read into plain records; per mapping and
// scenario a timed dataflow model of the binding is built and one
// iteration of it, in the order of the schedules, is evaluated into a
// max-plus matrix of integers; the maximum cycle ratio of the automaton
// over the scenario FSM is found with Karp's algorithm in exact fractions.
#include "tests/fsmsadf/resource_allocation/flow/throughput_check.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>

#include "base/xml/xml.h"
#include "tests/fsmsadf/resource_allocation/flow/result_xml.h"

namespace flowcheck
{
namespace
{

// Stands for "no dependency" in the max-plus vectors and matrices and for "no walk" in the cycle
// search. It must not enter a sum, where a negative summand would overflow; plus() and the tests
// before each addition see to that.
const int64_t minusInfinity = std::numeric_limits<int64_t>::min();

// ---- Reading the document ---------------------------------------------------

using resultxml::attr;
using resultxml::child;
using resultxml::children;

// The default applies only when the attribute is absent. Text that does not start with a number
// makes stoll throw, and that exception leaves the whole check, as it is not an Unanalysable.
int64_t number(CXmlNode *node, const char *name, int64_t otherwise = 0)
{
    return CHasAttribute(node, name) ? std::stoll(std::string(CGetAttribute(node, name))) : otherwise;
}

struct Port
{
    std::string name;
    // The last resort of ScenarioContext::rate, after the scenario's own and the default
    // properties.
    unsigned int rate = 0; // of the scenariograph element
};

struct ActorRecord
{
    std::string name;
    std::vector<Port> ports;
};

struct ChannelRecord
{
    std::string name, srcActor, srcPort, dstActor, dstPort;
    int64_t tokens = 0;
    // Must hold exactly `tokens` names, because evaluate() looks one up for each token. Tokens are
    // matched between scenarios by these names.
    std::vector<std::string> tokenNames; // one per initial token
};

struct ScenarioGraphRecord
{
    std::vector<ActorRecord> actors;
    std::vector<ChannelRecord> channels;
};

// Per-scenario (or default) properties.
struct Properties
{
    // A missing entry and a stored 0 differ in all three maps: the first lets the lookup go on to
    // the defaults, the second is a value.
    std::map<std::string, std::map<std::string, int64_t>> executionTime; // actor -> processor type
    std::map<std::string, std::map<std::string, unsigned int>> rate;     // actor -> port
    std::map<std::string, int64_t> tokenSize;                            // channel
};

struct ProcessorRecord
{
    std::string type;
    // These stay 0 for a processor without arbitration. With no slice either, an actor with a
    // positive execution time gets no response time there, and the mapping is reported as
    // unanalysable.
    int64_t wheel = 0, slotLength = 0, cso = 0;
};

// What one mapping holds for one scenario.
struct ScenarioBinding
{
    std::map<std::string, std::string> processorOf;              // actor -> "tile.processor"
    std::map<std::string, int64_t> slice;                        // "tile.processor"
    std::map<std::string, std::vector<std::string>> schedule;    // "tile.processor" -> actors
    std::map<std::string, std::string> connectionOf;             // channel -> connection
    struct Constraints
    {
        // Sizes are counted in tokens. `mem` bounds a channel inside a tile; `src` and `dst` bound
        // one that crosses a connection. A channel without constraints keeps zeros: with initial
        // tokens it is rejected, and without them it has no free space inside a tile, so its
        // source cannot fire.
        int64_t mem = 0, src = 0, dst = 0, delay = 0;
        double bandwidth = 0;
    };
    std::map<std::string, Constraints> constraints; // channel
};

struct Mapping
{
    std::string name;
    std::map<std::string, ScenarioBinding> scenarios;
};

struct Document
{
    std::map<std::string, ScenarioGraphRecord> graphs;
    Properties defaults;
    std::vector<std::string> scenarios; // in document order
    std::map<std::string, std::string> graphOf;
    std::map<std::string, Properties> properties;
    std::string constraint; // as written
    std::string initialState;
    std::map<std::string, std::string> scenarioOfState;
    // Every state read has an entry, even one without transitions, so looking up a state fails
    // only when the FSM does not declare it.
    std::map<std::string, std::vector<std::string>> transitions;
    std::map<std::string, ProcessorRecord> processors; // "tile.processor"
    std::map<std::string, int64_t> latency;            // connection
    std::vector<Mapping> mappings;                     // all but "initial"
};

std::vector<std::string> splitNames(const std::string &text)
{
    // The comma added to the text ends the last name. Empty pieces are dropped and blanks are
    // kept, so "a,,b" gives the two names "a" and "b".
    std::vector<std::string> names;
    std::string piece;
    for (char ch : text + ",")
        if (ch == ',')
        {
            if (!piece.empty())
                names.push_back(piece);
            piece.clear();
        }
        else
            piece += ch;
    return names;
}

// Used for the default and the scenario properties alike. It stores only what the element states,
// so that ScenarioContext can tell an unset value from a set one. A null node stores nothing.
void readProperties(CXmlNode *node, Properties &p)
{
    for (auto &a : children(node, "actorProperties"))
    {
        const std::string actor = attr(a.get(), "actor");
        for (auto &proc : children(a.get(), "processor"))
            if (CXmlNodePtr et = child(proc.get(), "executionTime"))
                p.executionTime[actor][attr(proc.get(), "type")] = number(et.get(), "time");
        for (auto &port : children(a.get(), "port"))
            p.rate[actor][attr(port.get(), "name")] = (unsigned int)number(port.get(), "rate");
    }
    for (auto &c : children(node, "channelProperties"))
        if (CXmlNodePtr sz = child(c.get(), "tokenSize"))
            p.tokenSize[attr(c.get(), "channel")] = number(sz.get(), "sz");
}

// Reads everything the analysis needs into plain records, so that the later stages do not touch
// the XML. Missing elements are passed on as null nodes, which child() and children() take as
// having no children. Only a document that does not load is reported here, by a runtime_error.
Document readDocument(const std::string &path)
{
    CXmlDocumentPtr doc(CLoadDocument(path));
    if (!doc)
        throw std::runtime_error("cannot read result document " + path);
    CXmlNodePtr root(CGetRootNode(doc.get()));
    Document d;

    CXmlNodePtr app = child(root.get(), "applicationGraph");
    for (auto &g : children(child(app.get(), "fsmsadf").get(), "scenariograph"))
    {
        ScenarioGraphRecord &record = d.graphs[attr(g.get(), "name")];
        for (auto &a : children(g.get(), "actor"))
        {
            ActorRecord actor{attr(a.get(), "name"), {}};
            for (auto &p : children(a.get(), "port"))
                actor.ports.push_back(Port{attr(p.get(), "name"), (unsigned int)number(p.get(), "rate")});
            record.actors.push_back(actor);
        }
        for (auto &c : children(g.get(), "channel"))
        {
            ChannelRecord ch{attr(c.get(), "name"),    attr(c.get(), "srcActor"), attr(c.get(), "srcPort"),
                             attr(c.get(), "dstActor"), attr(c.get(), "dstPort"),  number(c.get(), "initialTokens"),
                             {}};
            // Given names come first and the rest are made from the channel's name: channel "ab"
            // with 3 tokens and the names "x" holds "x", "ab[1]" and "ab[2]". Names beyond the
            // token count are ignored.
            std::vector<std::string> given = splitNames(attr(c.get(), "persistentTokenNames"));
            for (int64_t k = 0; k < ch.tokens; k++)
                ch.tokenNames.push_back(k < int64_t(given.size()) ? given[size_t(k)]
                                                                  : ch.name + "[" + std::to_string(k) + "]");
            record.channels.push_back(ch);
        }
    }
    CXmlNodePtr props = child(app.get(), "fsmsadfProperties");
    readProperties(child(props.get(), "defaultProperties").get(), d.defaults);
    for (auto &s : children(child(props.get(), "scenarios").get(), "scenario"))
    {
        const std::string name = attr(s.get(), "name");
        d.scenarios.push_back(name);
        d.graphOf[name] = attr(s.get(), "graph");
        // Indexing creates the entry even for a scenario that states no properties;
        // ScenarioContext::props relies on it being there.
        readProperties(s.get(), d.properties[name]);
    }
    // Kept as text so that decimal() can turn it into an exact fraction. Without a throughput
    // element it stays empty, which decimal() reads as 0, that is, no constraint.
    if (CXmlNodePtr tc = child(child(props.get(), "graphProperties").get(), "timeConstraints"))
        if (CXmlNodePtr thr = child(tc.get(), "throughput"))
            d.constraint = std::string(CGetNodeText(thr.get()));
    CXmlNodePtr fsm = child(app.get(), "fsm");
    d.initialState = attr(fsm.get(), "initialstate");
    for (auto &q : children(fsm.get(), "state"))
    {
        const std::string name = attr(q.get(), "name");
        d.scenarioOfState[name] = attr(q.get(), "scenario");
        // Creates the state's entry before any transition is seen, so a state that leads nowhere
        // is known too.
        std::vector<std::string> &to = d.transitions[name];
        for (auto &t : children(q.get(), "transition"))
            to.push_back(attr(t.get(), "destination"));
    }

    CXmlNodePtr arch = child(root.get(), "architectureGraph");
    for (auto &t : children(arch.get(), "tile"))
        for (auto &p : children(t.get(), "processor"))
        {
            // The key must be formed just as for the mappings below, since buildModel looks up an
            // actor's processor by the key stored there.
            ProcessorRecord &r = d.processors[attr(t.get(), "name") + "." + attr(p.get(), "name")];
            r.type = attr(p.get(), "type");
            if (CXmlNodePtr arb = child(p.get(), "arbitration"))
            {
                r.wheel = number(arb.get(), "wheelsize");
                r.slotLength = number(arb.get(), "slotLength");
                r.cso = number(arb.get(), "contextSwitchOverhead");
            }
        }
    for (auto &c : children(arch.get(), "connection"))
        d.latency[attr(c.get(), "name")] = number(c.get(), "latency");

    for (auto &m : children(root.get(), "mapping"))
    {
        if (attr(m.get(), "name") == "initial")
            continue;
        Mapping mapping{attr(m.get(), "name"), {}};
        for (auto &s : children(m.get(), "scenario"))
        {
            ScenarioBinding &b = mapping.scenarios[attr(s.get(), "name")];
            for (auto &t : children(s.get(), "tile"))
                for (auto &p : children(t.get(), "processor"))
                {
                    const std::string key = attr(t.get(), "name") + "." + attr(p.get(), "name");
                    // An actor listed on several processors keeps the last one read. The earlier
                    // processor's schedule then names an actor that runs elsewhere, which
                    // buildModel rejects.
                    for (auto &a : children(p.get(), "actor"))
                        b.processorOf[attr(a.get(), "name")] = key;
                    if (CXmlNodePtr arb = child(p.get(), "arbitration"))
                    {
                        b.slice[key] = number(arb.get(), "timeslice");
                        // The entry exists even when the schedule is empty. Such a processor still
                        // gets an order token in evaluate(), which passes through the iteration
                        // unchanged.
                        std::vector<std::string> &order = b.schedule[key];
                        for (auto &e : children(child(arb.get(), "schedule").get(), "state"))
                            order.push_back(attr(e.get(), "actor"));
                    }
                }
            // Being listed under a connection is what makes a channel cross tiles for buildModel;
            // the tiles of its two actors are not compared.
            for (auto &c : children(s.get(), "connection"))
                for (auto &ch : children(c.get(), "channel"))
                    b.connectionOf[attr(ch.get(), "name")] = attr(c.get(), "name");
            for (auto &c : children(child(s.get(), "constraints").get(), "channelConstraints"))
            {
                ScenarioBinding::Constraints &k = b.constraints[attr(c.get(), "name")];
                if (CXmlNodePtr sz = child(c.get(), "bufferSize"))
                {
                    k.mem = number(sz.get(), "mem");
                    k.src = number(sz.get(), "src");
                    k.dst = number(sz.get(), "dst");
                }
                if (CXmlNodePtr bw = child(c.get(), "bandwidth"))
                    k.bandwidth = std::stod(attr(bw.get(), "min", "0"));
                if (CXmlNodePtr dl = child(c.get(), "delay"))
                    k.delay = number(dl.get(), "min");
            }
        }
        d.mappings.push_back(mapping);
    }
    return d;
}

// ---- The model of one scenario ------------------------------------------------

struct ModelActor
{
    std::string name;
    // The response time on its processor for an application actor, a transfer or waiting time for
    // the actors added to model a connection.
    int64_t time = 0;
};

// An edge on which the source puts srcRate tokens per firing and the destination takes dstRate.
// tokenNames must match `tokens` in length, as evaluate() reads one name per token.
struct ModelChannel
{
    int src = 0, dst = 0;
    int64_t srcRate = 1, dstRate = 1, tokens = 0;
    std::vector<std::string> tokenNames;
};

struct Model
{
    std::vector<ModelActor> actors;
    std::vector<ModelChannel> channels;
    std::map<std::string, int> actorIndex;
    // Per processor its order of application actors (indices).
    std::map<std::string, std::vector<int>> order;
    // Names of the tokens on the application's own channels, without those of buffers and
    // transfers. analyseMapping demands that these occur in every scenario.
    std::set<std::string> applicationTokens;
    // The application's actors come first, this many.
    size_t applicationActors = 0;

    // The index returned is the order of insertion. buildModel depends on it when it adds all
    // application actors before any other, so that the first applicationActors indices are theirs.
    int addActor(const std::string &name, int64_t time)
    {
        actors.push_back(ModelActor{name, time});
        actorIndex[name] = int(actors.size()) - 1;
        return int(actors.size()) - 1;
    }
    // A model channel; its tokens are named after the channel.
    void addChannel(const std::string &name, int src, int dst, int64_t p, int64_t q, int64_t tokens)
    {
        ModelChannel c{src, dst, p, q, tokens, {}};
        // The name depends only on the channel and the position, as in "model:ab/buffer#0". The
        // same edge in two scenarios therefore shares its tokens, and a delay on it carries over
        // from one scenario to the next.
        for (int64_t k = 0; k < tokens; k++)
            c.tokenNames.push_back("model:" + name + "#" + std::to_string(k));
        channels.push_back(c);
    }
};

// A failure of the mapping to give a model (not an error of the check).
struct Unanalysable
{
    // Becomes the `problem` of the mapping's result in analyseMapping, so one such mapping does
    // not stop the analysis of the others.
    std::string why;
};

int64_t ceilDiv(int64_t a, int64_t b)
{
    // Holds for a >= 0 and b > 0: 7 and 3 give 9 / 3 = 3, while 6 and 3 give 8 / 3, cut to 2.
    return (a + b - 1) / b;
}

// TDMA response time: per wheel the slice minus one context switch of
// work; the rest in one more wheel, after waiting for the slice.
std::optional<int64_t> virtualResponseTime(int64_t et, int64_t cso, int64_t slice, int64_t wheel)
{
    if (et <= 0)
        return 0;
    // A slice no longer than the context switch leaves no time for work, so the actor would not
    // finish; the caller reports that.
    const int64_t perWheel = slice - cso;
    if (perWheel <= 0)
        return std::nullopt;
    // Example: execution time 25, switch 2, slice 12 and wheel 50 leave 10 per wheel. Two full
    // wheels take 100, and the rest of 5 takes 50 - 12 + 5 + 2 = 45, together 145. With execution
    // time 20 there is no rest and the result is 100.
    const int64_t full = et / perWheel;
    const int64_t rest = et % perWheel;
    return full * wheel + (rest > 0 ? wheel - slice + rest + cso : 0);
}

// Slotted TDMA: the slice holds n whole slots, each slotLength of work
// after its context switch; the rest takes as many slots as it needs.
std::optional<int64_t> varnelResponseTime(int64_t et, int64_t cso, int64_t slotLength, int64_t slice, int64_t wheel)
{
    if (et <= 0)
        return 0;
    if (slice < 1 || slotLength <= 0)
        return std::nullopt;
    // Division cuts off a started slot, so a slice shorter than one slot and its switch gives n =
    // 0 and no response time.
    const int64_t n = slice / (slotLength + cso);
    const int64_t perWheel = n * slotLength;
    if (perWheel <= 0)
        return std::nullopt;
    // Example: slots of 10 with switch 2, slice 24 and wheel 100 give n = 2 and 20 per wheel.
    // Execution time 45 fills two wheels, 200, and the rest of 5 needs one whole slot after the
    // wait: 76 + 12 = 88, together 288.
    const int64_t full = et / perWheel;
    const int64_t rest = et % perWheel;
    int64_t wcrt = full * (wheel - slice + n * (slotLength + cso));
    if (rest > 0)
        wcrt += wheel - slice + ceilDiv(rest, slotLength) * (slotLength + cso);
    return wcrt;
}

struct ScenarioContext
{
    // The context holds references, so the document, the scenario's name and the binding must
    // outlive it. analyseMapping makes it only for the length of one buildModel call.
    const Document &d;
    const std::string &scenario;
    const ScenarioBinding &binding;
    Platform platform;

    const Properties &props() const { return d.properties.at(scenario); }

    unsigned int rate(const ActorRecord &a, const std::string &port) const
    {
        // The order of this list is the precedence: the scenario first, then the defaults. It is
        // applied per port, so a scenario that sets one port of an actor still takes the others
        // from the defaults or from the graph.
        for (const Properties *p : {&props(), &d.defaults})
        {
            auto i = p->rate.find(a.name);
            if (i != p->rate.end() && i->second.count(port))
                return i->second.at(port);
        }
        for (const Port &p : a.ports)
            if (p.name == port)
                return p.rate;
        throw Unanalysable{"port '" + port + "' of actor '" + a.name + "' has no rate"};
    }
    std::optional<int64_t> executionTime(const std::string &actor, const std::string &type) const
    {
        for (const Properties *p : {&props(), &d.defaults})
        {
            auto i = p->executionTime.find(actor);
            if (i != p->executionTime.end() && i->second.count(type))
                return i->second.at(type);
        }
        // No value means that the actor does not support the processor type, which buildModel
        // treats as a failure of the mapping. A stored time of 0 is valid and gives response time
        // 0.
        return std::nullopt;
    }
    int64_t tokenSize(const std::string &channel) const
    {
        for (const Properties *p : {&props(), &d.defaults})
            if (p->tokenSize.count(channel))
                return p->tokenSize.at(channel);
        return 0;
    }
    int64_t sliceOf(const std::string &processor) const
    {
        // A processor without a stored slice counts as having none, so a positive execution time
        // on it finds no response time.
        auto i = binding.slice.find(processor);
        return i == binding.slice.end() ? 0 : i->second;
    }
};

// Turns the bound scenario into one timed dataflow graph: actors with their response times first,
// then each channel with the edges for its buffers and transfer, and last the processor orders as
// actor indices. The schedule itself adds no edges; evaluate() enforces it. Throws Unanalysable
// when the binding does not allow a model.
Model buildModel(const ScenarioContext &ctx)
{
    const ScenarioGraphRecord &g = ctx.d.graphs.at(ctx.d.graphOf.at(ctx.scenario));
    Model m;
    std::map<std::string, const ActorRecord *> actorOf;

    // The application's actors with their response times and self-edges.
    for (const ActorRecord &a : g.actors)
    {
        actorOf[a.name] = &a;
        auto bound = ctx.binding.processorOf.find(a.name);
        if (bound == ctx.binding.processorOf.end())
            throw Unanalysable{"actor '" + a.name + "' is bound to no processor"};
        const ProcessorRecord &p = ctx.d.processors.at(bound->second);
        std::optional<int64_t> et = ctx.executionTime(a.name, p.type);
        if (!et)
            throw Unanalysable{"actor '" + a.name + "' has no execution time on '" + p.type + "'"};
        const int64_t slice = ctx.sliceOf(bound->second);
        std::optional<int64_t> wcrt = ctx.platform == Platform::Varnel
                                          ? varnelResponseTime(*et, p.cso, p.slotLength, slice, p.wheel)
                                          : virtualResponseTime(*et, p.cso, slice, p.wheel);
        if (!wcrt)
            throw Unanalysable{"actor '" + a.name + "' never completes on slice " + std::to_string(slice)};
        const int i = m.addActor(a.name, *wcrt);
        // One token on a self-edge lets the next firing start only when the previous one has
        // ended. Evaluating it records that end for the following iteration.
        m.addChannel(a.name + "/self", i, i, 1, 1, 1);
    }
    // Must be taken before the channels are handled, since they add actors of their own.
    // evaluate() demands a schedule only for actors below this count.
    m.applicationActors = m.actors.size();

    for (const ChannelRecord &c : g.channels)
    {
        const int A = m.actorIndex.at(c.srcActor);
        const int B = m.actorIndex.at(c.dstActor);
        const int64_t p = ctx.rate(*actorOf.at(c.srcActor), c.srcPort);
        const int64_t q = ctx.rate(*actorOf.at(c.dstActor), c.dstPort);
        const int64_t t = c.tokens;
        ModelChannel own{A, B, p, q, t, c.tokenNames};
        // The channel itself stays in the model in each case. The edges added below run beside it
        // or back from the destination, and can only delay firings further.
        m.channels.push_back(own);
        for (const std::string &n : c.tokenNames)
            m.applicationTokens.insert(n);

        auto k = ctx.binding.constraints.find(c.name);
        const ScenarioBinding::Constraints cbc =
            k != ctx.binding.constraints.end() ? k->second : ScenarioBinding::Constraints{};
        auto conn = ctx.binding.connectionOf.find(c.name);
        const std::string &n = c.name;
        if (conn == ctx.binding.connectionOf.end())
        {
            // The free space of the buffer inside the tile.
            if (cbc.mem < t)
                throw Unanalysable{"buffer of channel '" + n + "' cannot hold its initial tokens"};
            // The edge runs backwards: the source takes p places when it fires and the destination
            // gives q back when it is done. A buffer of 4 with 1 initial token starts with 3 free
            // places.
            m.addChannel(n + "/buffer", B, A, q, p, cbc.mem - t);
            continue;
        }
        const int64_t latency = ctx.d.latency.at(conn->second);
        if (cbc.src < t)
            throw Unanalysable{"source buffer of channel '" + n + "' cannot hold its initial tokens"};
        if (ctx.platform == Platform::Virtual)
        {
            const std::string &dstProcessor = ctx.binding.processorOf.at(c.dstActor);
            // The time to send one token, rounded up: size 100 at bandwidth 8 takes 13. A
            // bandwidth of 0 counts as no sending time and avoids the division.
            const int64_t send = cbc.bandwidth > 0 ? int64_t(std::ceil(double(ctx.tokenSize(n)) / cbc.bandwidth)) : 0;
            const int lat = m.addActor(n + "/latency", latency);
            const int rate = m.addActor(n + "/rate", send);
            // A token may arrive just as the destination's slice ends and then waits for the rest
            // of the wheel: with wheel 100 and slice 30, for 70.
            const int tdma =
                m.addActor(n + "/tdma", ctx.d.processors.at(dstProcessor).wheel - ctx.sliceOf(dstProcessor));
            const int delay = m.addActor(n + "/delay", cbc.delay);
            // Sending a token frees one place in the source buffer.
            m.addChannel(n + "/src-space", rate, A, 1, p, cbc.src - t);
            // A place at the destination is claimed before a token is sent and given back when the
            // destination has fired, so the transfer stalls while the destination buffer is full.
            m.addChannel(n + "/dst-space", B, rate, q, 1, cbc.dst);
            // The initial tokens lie before the sending step, in the source buffer, which is why
            // they were taken off its free space and not off the destination's.
            m.addChannel(n + "/sent", A, rate, p, 1, t);
            // The self-edge sends one token at a time. The latency, waiting and delay actors have
            // none, so several tokens can be under way in them at once.
            m.addChannel(n + "/rate-self", rate, rate, 1, 1, 1);
            m.addChannel(n + "/to-latency", rate, lat, 1, 1, 0);
            m.addChannel(n + "/to-tdma", lat, tdma, 1, 1, 0);
            m.addChannel(n + "/to-dst", tdma, B, 1, q, 0);
            // A second path beside the transfer with the same token counts. The destination needs
            // tokens from both and so starts after the slower one.
            m.addChannel(n + "/to-delay", A, delay, p, 1, t);
            m.addChannel(n + "/delayed", delay, B, 1, q, 0);
            continue;
        }
        // Varnel: DMA transfer in 2p + 1 steps, and a return chain that
        // gives the source one token of space per firing of the
        // destination, at rates that keep the graph consistent.
        const int64_t steps = 2 * p + 1;
        const int fakesrc = m.addActor(n + "/fakesrc", 0);
        const int dmastart = m.addActor(n + "/dmastart", 2000);
        const int dmasend = m.addActor(n + "/dmasend", 2000);
        const int dmaend = m.addActor(n + "/dmaend", 6000);
        const int fakedmaend = m.addActor(n + "/fakedmaend", 0);
        const int rate = m.addActor(n + "/rate", 1);
        const int lat = m.addActor(n + "/latency", latency);
        const int fakedst = m.addActor(n + "/fakedst", 0);
        m.addChannel(n + "/1", A, fakesrc, p, p, t);
        // Returns one token per fakesrc firing, so this edge counts firings of the source, not its
        // tokens.
        m.addChannel(n + "/2", fakesrc, A, 1, 1, cbc.src - t);
        m.addChannel(n + "/3", fakesrc, dmastart, steps, 1, 0);
        m.addChannel(n + "/4", dmastart, dmasend, 1, 1, 0);
        m.addChannel(n + "/5", dmasend, dmaend, 1, 1, 0);
        // The single token lets a step start only after the previous one has ended.
        m.addChannel(n + "/6", dmaend, dmastart, 1, 1, 1);
        m.addChannel(n + "/7", dmaend, fakedmaend, 1, steps, 0);
        // Holds back the next series until all steps of the present one are done.
        m.addChannel(n + "/8", fakedmaend, fakesrc, 1, 1, 1);
        m.addChannel(n + "/9", dmasend, rate, 1, 1, 0);
        // Three tokens let the DMA get at most three sends ahead of the connection, which handles
        // one at a time by edge 11.
        m.addChannel(n + "/10", rate, dmasend, 1, 1, 3);
        m.addChannel(n + "/11", rate, rate, 1, 1, 1);
        m.addChannel(n + "/12", rate, lat, 1, 1, 0);
        m.addChannel(n + "/13", lat, fakedst, 1, steps, 0);
        // Hands over the p tokens of one source firing together, once all steps of its series have
        // arrived.
        m.addChannel(n + "/14", fakedst, B, p, q, 0);
        const int bStart = m.addActor(n + "/be_dmastart", 2000);
        const int bSend = m.addActor(n + "/be_dmasend", 2000);
        const int bEnd = m.addActor(n + "/be_dmaend", 6000);
        const int bLat = m.addActor(n + "/be_latency", latency);
        const int bRate = m.addActor(n + "/be_rate", 1);
        m.addChannel(n + "/15", B, bStart, 1, 1, 0);
        m.addChannel(n + "/16", bStart, bSend, 1, 1, 0);
        m.addChannel(n + "/17", bSend, bEnd, 1, 1, 0);
        m.addChannel(n + "/18", bEnd, B, 1, 1, 1);
        // With one token here the destination cannot fire again before the return transfer of its
        // previous firing has ended.
        m.addChannel(n + "/19", bEnd, bStart, 1, 1, 1);
        m.addChannel(n + "/20", bSend, bRate, 1, 1, 0);
        m.addChannel(n + "/21", bRate, bSend, 1, 1, 3);
        m.addChannel(n + "/22", bRate, bLat, 1, 1, 0);
        m.addChannel(n + "/23", bRate, bRate, 1, 1, 1);
        // Hides the scenario graph of the same name. The return chain fires once per destination
        // firing, so its rates towards the source must balance as the channel's do: p = 2 and q =
        // 4 give g = 2, thus 2 tokens produced and 1 taken, which fits a source firing twice as
        // often as the destination.
        const int64_t g = std::gcd(p, q);
        m.addChannel(n + "/24", bLat, A, q / g, p / g, 5 + cbc.dst);
    }

    for (const auto &[processor, entries] : ctx.binding.schedule)
    {
        std::vector<int> &order = m.order[processor];
        for (const std::string &a : entries)
        {
            // A name in the schedule must belong to an actor of this scenario that is bound to
            // this very processor. Otherwise the order would hold back a firing for an actor that
            // does not run there.
            auto i = m.actorIndex.find(a);
            if (i == m.actorIndex.end())
                throw Unanalysable{"the schedule of '" + processor + "' names actor '" + a +
                                   "', which scenario '" + ctx.scenario + "' lacks"};
            if (ctx.binding.processorOf.at(a) != processor)
                throw Unanalysable{"the schedule of '" + processor + "' names actor '" + a +
                                   "', which runs elsewhere"};
            order.push_back(i->second);
        }
    }
    return m;
}

// Smallest positive integer firing counts that balance every channel
// (each connected part starts from 1; one common factor over all);
// empty when the rates are inconsistent.
std::vector<int64_t> repetitionVector(const Model &m)
{
    const size_t n = m.actors.size();
    // A numerator of 0 marks an actor the walk has not reached, so the rates must be above zero.
    std::vector<std::pair<int64_t, int64_t>> f(n, {0, 1}); // numerator, denominator
    std::vector<std::vector<std::pair<int, const ModelChannel *>>> adjacent(n);
    for (const ModelChannel &c : m.channels)
    {
        // Each channel is entered at both ends, so the walk also goes against its direction and
        // reaches the whole connected part.
        adjacent[size_t(c.src)].push_back({c.dst, &c});
        adjacent[size_t(c.dst)].push_back({c.src, &c});
    }
    for (size_t root = 0; root < n; root++)
    {
        if (f[root].first != 0)
            continue;
        f[root] = {1, 1};
        std::vector<size_t> work{root};
        while (!work.empty())
        {
            const size_t a = work.back();
            work.pop_back();
            for (auto [b, c] : adjacent[a])
            {
                // r[src] * srcRate = r[dst] * dstRate
                std::pair<int64_t, int64_t> want =
                    size_t(c->src) == a ? std::make_pair(f[a].first * c->srcRate, f[a].second * c->dstRate)
                                        : std::make_pair(f[a].first * c->dstRate, f[a].second * c->srcRate);
                // Reducing makes equal fractions equal as pairs, which the comparison below
                // depends on.
                const int64_t g = std::gcd(want.first, want.second);
                want = {want.first / g, want.second / g};
                if (f[size_t(b)].first == 0)
                {
                    // The first channel to reach an actor fixes its count; each later one must ask
                    // for the same. Two paths that disagree mean that no firing counts balance the
                    // graph.
                    f[size_t(b)] = want;
                    work.push_back(size_t(b));
                }
                else if (f[size_t(b)] != want)
                    return {};
            }
        }
    }
    // Scaling by the least common multiple of the denominators makes all counts whole. A source
    // rate of 2 and a destination rate of 3 give 1 and 2/3, then 3 and 2 firings, both moving 6
    // tokens.
    int64_t l = 1;
    for (auto &x : f)
        l = std::lcm(l, x.second);
    std::vector<int64_t> r(n);
    int64_t g = 0;
    for (size_t i = 0; i < n; i++)
    {
        r[i] = f[i].first * (l / f[i].second);
        g = std::gcd(g, r[i]);
    }
    for (int64_t &x : r)
        x /= g;
    return r;
}

int64_t plus(int64_t a, int64_t b)
{
    // A missing dependency stays missing whatever delay is added to it.
    return a == minusInfinity || b == minusInfinity ? minusInfinity : a + b;
}

// Entry k is the least delay from initial token k to the moment described. The moment itself is
// the maximum over k of the time of token k plus entry k.
typedef std::vector<int64_t> Symbolic; // max-plus vector over the initial tokens

// The iteration of one scenario as a max-plus matrix over the scenario's
// tokens (name -> row/column); nothing when it deadlocks.
struct Iteration
{
    std::vector<std::string> tokens;       // names, index = row/column
    std::vector<std::vector<int64_t>> matrix; // matrix[after][before]
};

// Fires each actor r times on symbolic times, then reads off the matrix from the tokens left
// behind. Tokens are numbered channel by channel, followed by one per processor; the rows at the
// end must follow that same numbering.
std::optional<Iteration> evaluate(const Model &m, const std::vector<int64_t> &r, const std::string &scenario)
{
    Iteration it;
    std::vector<std::deque<Symbolic>> fifo(m.channels.size());
    size_t n = 0;
    for (const ModelChannel &c : m.channels)
        n += size_t(c.tokens);
    n += m.order.size();
    // An initial token depends on itself with delay 0 and on nothing else.
    auto unit = [&](size_t k) {
        Symbolic v(n, minusInfinity);
        v[k] = 0;
        return v;
    };
    for (size_t c = 0; c < m.channels.size(); c++)
        for (int64_t k = 0; k < m.channels[c].tokens; k++)
        {
            fifo[c].push_back(unit(it.tokens.size()));
            it.tokens.push_back(m.channels[c].tokenNames[size_t(k)]);
        }

    // Each processor's order, repeated so that every actor on it fires as
    // often as the iteration needs; one token per processor closes it.
    struct Order
    {
        // The processor's firings for the whole iteration, with the position of the next one. The
        // token holds the end of the latest firing on the processor.
        std::vector<int> entries;
        size_t next = 0;
        Symbolic token;
    };
    std::map<std::string, Order> orders;
    std::map<int, std::string> processorOf;
    for (const auto &[processor, entries] : m.order)
    {
        Order o;
        // The number is taken before the name is added, so vector and name share the same index.
        o.token = unit(it.tokens.size());
        it.tokens.push_back("order:" + processor);
        if (!entries.empty())
        {
            std::map<int, int64_t> count;
            for (int a : entries)
                count[a]++;
            int64_t factor = 0;
            for (auto [a, k] : count)
            {
                // Example: the order A, B, B with 2 firings of A and 4 of B needs factor 2 for
                // both and becomes A, B, B, A, B, B. Three firings of B do not divide by its 2
                // entries and are rejected, as are actors that need different factors.
                if (r[size_t(a)] % k != 0 || (factor != 0 && r[size_t(a)] / k != factor))
                    throw Unanalysable{"the schedule of '" + processor + "' in scenario '" + scenario +
                                       "' does not cover whole iterations"};
                factor = r[size_t(a)] / k;
                processorOf[a] = processor;
            }
            for (int64_t i = 0; i < factor; i++)
                o.entries.insert(o.entries.end(), entries.begin(), entries.end());
        }
        orders[processor] = std::move(o);
    }

    // Every firing of the application runs in the order of its processor.
    for (size_t a = 0; a < m.applicationActors; a++)
        if (r[a] > 0 && !processorOf.count(int(a)))
            throw Unanalysable{"actor '" + m.actors[a].name + "' is in no schedule in scenario '" + scenario + "'"};

    std::vector<std::vector<size_t>> inputs(m.actors.size()), outputs(m.actors.size());
    for (size_t c = 0; c < m.channels.size(); c++)
    {
        inputs[size_t(m.channels[c].dst)].push_back(c);
        outputs[size_t(m.channels[c].src)].push_back(c);
    }
    std::vector<int64_t> fired(m.actors.size(), 0);
    int64_t remaining = std::accumulate(r.begin(), r.end(), int64_t(0));
    // Passes over the actors until all firings are done. Which enabled actor goes first does not
    // matter for the result, since each channel is a FIFO with fixed rates and the processor
    // orders are fixed.
    while (remaining > 0)
    {
        bool progress = false;
        for (size_t a = 0; a < m.actors.size(); a++)
        {
            while (fired[a] < r[a])
            {
                Order *o = nullptr;
                auto on = processorOf.find(int(a));
                if (on != processorOf.end())
                {
                    o = &orders[on->second];
                    // Only the actor at the head of the processor's order may fire. Another one
                    // waits for a later pass, even if its inputs are ready.
                    if (o->next >= o->entries.size() || o->entries[o->next] != int(a))
                        break;
                }
                bool enabled = true;
                for (size_t c : inputs[a])
                    if (int64_t(fifo[c].size()) < m.channels[c].dstRate)
                        enabled = false;
                if (!enabled)
                    break;
                // A firing starts at the latest of the tokens it takes, hence the maximum entry by
                // entry. Inputs (0, -inf) and (-inf, 4) with time 5 give (5, 9).
                Symbolic start(n, minusInfinity);
                auto join = [&](const Symbolic &v) {
                    for (size_t k = 0; k < n; k++)
                        start[k] = std::max(start[k], v[k]);
                };
                for (size_t c : inputs[a])
                    for (int64_t k = 0; k < m.channels[c].dstRate; k++)
                    {
                        join(fifo[c].front());
                        fifo[c].pop_front();
                    }
                // Makes the firing wait for the previous one on the same processor, which may
                // belong to an actor it shares no channel with.
                if (o != nullptr)
                    join(o->token);
                // From here on `start` holds the end of the firing, which all tokens it produces
                // carry.
                for (int64_t &x : start)
                    x = plus(x, m.actors[a].time);
                for (size_t c : outputs[a])
                    for (int64_t k = 0; k < m.channels[c].srcRate; k++)
                        fifo[c].push_back(start);
                if (o != nullptr)
                {
                    o->token = start;
                    o->next++;
                }
                fired[a]++;
                remaining--;
                progress = true;
            }
        }
        // A full pass without a firing means that none can follow, as nothing will change the
        // FIFOs any more: the model deadlocks.
        if (!progress)
            return std::nullopt;
    }

    it.matrix.assign(n, std::vector<int64_t>(n, minusInfinity));
    size_t row = 0;
    for (size_t c = 0; c < m.channels.size(); c++)
    {
        // Balanced firing counts leave each channel with as many tokens as it had at first. Only
        // then does each row stand for the token that takes the old one's place.
        if (int64_t(fifo[c].size()) != m.channels[c].tokens)
            throw Unanalysable{"the iteration of scenario '" + scenario + "' does not return the tokens"};
        for (const Symbolic &v : fifo[c])
            it.matrix[row++] = v;
    }
    // Both maps are sorted by processor name, so these rows match the order in which the order
    // tokens were numbered.
    for (auto &[processor, o] : orders)
        it.matrix[row++] = o.token;
    return it;
}

// ---- Exact maximum cycle ratio ------------------------------------------------

struct Fraction
{
    // 128 bits leave room for the cross products of the comparison below.
    __int128 num = 0, den = 1; // den > 0
};

bool less(const Fraction &a, const Fraction &b)
{
    // Multiplying across keeps the order only because both denominators are positive: 5/2 is above
    // 7/3 since 15 is above 14.
    return a.num * b.den < b.num * a.den;
}

struct Edge
{
    size_t to;
    int64_t weight;
};

// The largest mean weight of a cycle (every edge one step); nothing when
// the graph has no cycle. Karp's algorithm per strongly connected part.
std::optional<Fraction> maximumCycleMean(const std::vector<std::vector<Edge>> &graph)
{
    // Every cycle lies within one strongly connected component, so the components are found first
    // and each is then searched alone.
    const size_t n = graph.size();
    // Tarjan's components, without recursion.
    std::vector<int> index(n, -1), low(n, 0), component(n, -1);
    std::vector<bool> onStack(n, false);
    std::vector<size_t> stack;
    int counter = 0, components = 0;
    for (size_t root = 0; root < n; root++)
    {
        if (index[root] != -1)
            continue;
        // Replaces the call stack: each entry is a node on the current path and the next of its
        // edges to follow.
        std::vector<std::pair<size_t, size_t>> path{{root, 0}};
        index[root] = low[root] = counter++;
        stack.push_back(root);
        onStack[root] = true;
        while (!path.empty())
        {
            // These are references into `path`. Adding an entry may move them, so the loop goes
            // straight on after doing so.
            auto &[v, e] = path.back();
            if (e < graph[v].size())
            {
                const size_t w = graph[v][e++].to;
                if (index[w] == -1)
                {
                    index[w] = low[w] = counter++;
                    stack.push_back(w);
                    onStack[w] = true;
                    path.push_back({w, 0});
                }
                else if (onStack[w])
                    low[v] = std::min(low[v], index[w]);
                continue;
            }
            // Copied because v refers to the entry that is removed next.
            const size_t done = v;
            path.pop_back();
            if (!path.empty())
                low[path.back().first] = std::min(low[path.back().first], low[done]);
            // No edge from here leads back to an earlier node still on the stack, so this node and
            // all above it on the stack form one component.
            if (low[done] == index[done])
            {
                size_t w;
                do
                {
                    w = stack.back();
                    stack.pop_back();
                    onStack[w] = false;
                    component[w] = components;
                } while (w != done);
                components++;
            }
        }
    }

    std::optional<Fraction> best;
    std::vector<std::vector<size_t>> members(static_cast<size_t>(components));
    for (size_t v = 0; v < n; v++)
        members[size_t(component[v])].push_back(v);
    // The position of a node within its own component, which indexes the columns of D.
    std::vector<size_t> local(n);
    for (const std::vector<size_t> &part : members)
    {
        const size_t k = part.size();
        // A single node without an edge to itself holds no cycle and has no mean.
        bool hasEdge = false;
        for (size_t i = 0; i < k; i++)
        {
            local[part[i]] = i;
            for (const Edge &e : graph[part[i]])
                hasEdge = hasEdge || component[e.to] == component[part[0]];
        }
        if (!hasEdge)
            continue;
        // D[s][v]: the heaviest walk of s edges from part[0] to v.
        std::vector<std::vector<int64_t>> D(k + 1, std::vector<int64_t>(k, minusInfinity));
        // Any start node would do, since each node of the component can be reached from every
        // other.
        D[0][0] = 0;
        for (size_t s = 0; s < k; s++)
            for (size_t i = 0; i < k; i++)
            {
                if (D[s][i] == minusInfinity)
                    continue;
                for (const Edge &e : graph[part[i]])
                    if (component[e.to] == component[part[0]])
                        D[s + 1][local[e.to]] = std::max(D[s + 1][local[e.to]], D[s][i] + e.weight);
            }
        for (size_t i = 0; i < k; i++)
        {
            // No walk of k edges ends here, so this node gives no bound; another node of the
            // component does.
            if (D[k][i] == minusInfinity)
                continue;
            // Per node the smallest mean over s counts, and over the nodes the largest. Two nodes
            // joined by edges of weight 3 and 5 have a heaviest walk of 8 over two edges back to
            // the first node, so (8 - 0) / 2 = 4, the mean of their cycle.
            std::optional<Fraction> worst;
            for (size_t s = 0; s < k; s++)
                if (D[s][i] != minusInfinity)
                {
                    Fraction f{__int128(D[k][i]) - D[s][i], __int128(k - s)};
                    if (!worst || less(f, *worst))
                        worst = f;
                }
            if (worst && (!best || less(*best, *worst)))
                best = worst;
        }
    }
    return best;
}

// The constraint as written ("2.0000000000e-03", "0.001", ...) as an
// exact fraction.
Fraction decimal(const std::string &text)
{
    // Digits are gathered into one whole number and the point only lowers the exponent: "2.5e-03"
    // gives 25 with exponent -1 - 3 = -4, thus 25/10000. The fraction is not reduced. Empty text
    // gives 0. Numerator and denominator must fit 128 bits.
    Fraction f{0, 1};
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int exponent = 0;
    bool fraction = false;
    for (; i < text.size() && (std::isdigit((unsigned char)text[i]) || text[i] == '.'); i++)
    {
        if (text[i] == '.')
        {
            fraction = true;
            continue;
        }
        f.num = f.num * 10 + (text[i] - '0');
        if (fraction)
            exponent--;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
        exponent += std::stoi(text.substr(i + 1));
    for (; exponent > 0; exponent--)
        f.num *= 10;
    for (; exponent < 0; exponent++)
        f.den *= 10;
    if (negative)
        f.num = -f.num;
    return f;
}

// Joins the stages for one mapping: a matrix per scenario, one graph over FSM states and tokens,
// and the largest cycle mean in it as the worst period per iteration. If a stage throws
// Unanalysable, only the name and the problem are set, so a caller must look at the problem first.
MappingThroughput analyseMapping(const Document &d, const Mapping &mapping, Platform platform)
{
    MappingThroughput result;
    result.mapping = mapping.name;
    try
    {
        // Per scenario its iteration matrix over its own tokens.
        std::map<std::string, Iteration> iterations;
        std::set<std::string> names;
        std::map<std::string, std::set<std::string>> applicationTokens;
        // Covers all scenarios of the document, so a scenario that no reachable state uses must
        // have a working binding too.
        for (const std::string &s : d.scenarios)
        {
            auto b = mapping.scenarios.find(s);
            if (b == mapping.scenarios.end())
                throw Unanalysable{"the mapping has no binding for scenario '" + s + "'"};
            Model m = buildModel(ScenarioContext{d, s, b->second, platform});
            const std::vector<int64_t> r = repetitionVector(m);
            if (r.empty())
                throw Unanalysable{"the model of scenario '" + s + "' is inconsistent"};
            std::optional<Iteration> it = evaluate(m, r, s);
            if (!it)
                throw Unanalysable{"the model deadlocks in scenario '" + s + "'"};
            names.insert(it->tokens.begin(), it->tokens.end());
            // Only these have to agree between scenarios. The tokens of buffers and orders depend
            // on the binding and may differ, as when a buffer is larger in one scenario.
            applicationTokens[s] = m.applicationTokens;
            iterations[s] = std::move(*it);
        }
        // The application's own tokens must be the same in every scenario.
        for (const auto &[s, tokens] : applicationTokens)
            for (const auto &[other, others] : applicationTokens)
                for (const std::string &t : tokens)
                    if (!others.count(t))
                        throw Unanalysable{"token '" + t + "' of scenario '" + s + "' is missing in scenario '" +
                                           other + "'"};

        // The global token numbering and, per scenario, each token's row
        // there (none: it passes through unchanged).
        std::map<std::string, size_t> global;
        // The size is read before the insertion, so the names get 0, 1, 2 and so on in sorted
        // order.
        for (const std::string &t : names)
            global.emplace(t, global.size());
        const size_t N = global.size();

        // FSM states reachable from the initial state.
        std::map<std::string, size_t> stateIndex;
        std::vector<std::string> states{d.initialState};
        stateIndex[d.initialState] = 0;
        // The list grows while it is walked. emplace succeeds only for a state not seen before, so
        // each is added once and cycles in the FSM end the walk.
        for (size_t i = 0; i < states.size(); i++)
            for (const std::string &to : d.transitions.at(states[i]))
                if (stateIndex.emplace(to, states.size()).second)
                    states.push_back(to);

        // The automaton: (state, token) -> (next state, token') weighing
        // the delay through the next state's scenario.
        std::vector<std::vector<Edge>> graph(states.size() * N);
        for (size_t q = 0; q < states.size(); q++)
            for (const std::string &to : d.transitions.at(states[q]))
            {
                const size_t q2 = stateIndex.at(to);
                const Iteration &it = iterations.at(d.scenarioOfState.at(to));
                // -1 marks a token this scenario does not have.
                std::vector<long> row(N, -1);
                for (size_t k = 0; k < it.tokens.size(); k++)
                    row[global.at(it.tokens[k])] = long(k);
                for (size_t before = 0; before < N; before++)
                    for (size_t after = 0; after < N; after++)
                    {
                        int64_t w;
                        // An entry of the matrix applies only when the scenario has both tokens. A
                        // token it lacks keeps its time, an edge of weight 0 to itself, and so
                        // carries its delay over to a later scenario that uses it.
                        if (row[before] >= 0 && row[after] >= 0)
                            w = it.matrix[size_t(row[after])][size_t(row[before])];
                        else
                            w = before == after ? 0 : minusInfinity;
                        // Missing dependencies get no edge, as the cycle search would otherwise
                        // add their weight as a number.
                        if (w != minusInfinity)
                            graph[q * N + before].push_back(Edge{q2 * N + after, w});
                    }
            }
        std::optional<Fraction> mcm = maximumCycleMean(graph);
        if (!mcm)
            throw Unanalysable{"no scenario sequence repeats"};
        // Brings the period to lowest terms, for example 8/2 to 4/1. The casts require that both
        // parts fit 64 bits.
        const __int128 g = std::gcd((long long)mcm->num, (long long)mcm->den);
        result.periodNumerator = int64_t(mcm->num / (g == 0 ? 1 : g));
        result.periodDenominator = int64_t(mcm->den / (g == 0 ? 1 : g));

        // Met when 1 / period >= constraint, that is period * c <= 1; a
        // relative margin of 1e-12 allows for the constraint's rounding
        // to a double in the flow.
        const Fraction c = decimal(d.constraint);
        // With the constraint 0.002 a period of 400 gives 0.8 and meets it, while 600 gives 1.2
        // and does not.
        const long double product = (long double)result.periodNumerator / result.periodDenominator *
                                    ((long double)c.num / (long double)c.den);
        result.meetsConstraint = c.num <= 0 || product <= 1.0L + 1e-12L;
    }
    catch (const Unanalysable &u)
    {
        result.problem = u.why;
    }
    return result;
}

} // namespace

// One result per mapping in document order, including those with a problem. Exceptions from
// reading the document are passed on to the caller.
std::vector<MappingThroughput> mappingThroughputs(const std::string &resultPath, Platform platform)
{
    const Document d = readDocument(resultPath);
    std::vector<MappingThroughput> list;
    for (const Mapping &m : d.mappings)
        list.push_back(analyseMapping(d, m, platform));
    return list;
}

std::vector<std::string> throughputViolations(const std::string &resultPath, Platform platform)
{
    const Document d = readDocument(resultPath);
    std::vector<std::string> violations;
    // Without a positive constraint nothing can be violated. The mappings are not analysed then,
    // so one that has no model is not reported here either.
    if (decimal(d.constraint).num <= 0)
        return violations;
    for (const Mapping &m : d.mappings)
    {
        const MappingThroughput t = analyseMapping(d, m, platform);
        // A problem comes first, because the figures are not set in that case. The throughput is
        // the inverse of the period, so its denominator is printed on top.
        if (!t.problem.empty())
            violations.push_back("mapping '" + t.mapping + "': " + t.problem);
        else if (!t.meetsConstraint)
            violations.push_back("mapping '" + t.mapping + "': throughput " + std::to_string(t.periodDenominator) +
                                 "/" + std::to_string(t.periodNumerator) + " is below the constraint " +
                                 d.constraint);
    }
    return violations;
}

} // namespace flowcheck
