// Reading SDF graphs from their XML description: the `sdf` element with the
// structure and the `sdfProperties` element with the timing and storage
// properties. Every error is a CException; names that the graph lacks are
// errors too, so that no lookup hands back a null object.
#include <memory>

#include "base/exception/exception.h"
#include "base/string/checked_number.h"
#include "base/xml/xml.h"
#include "sdf/base/graph.h"
#include "sdf/base/timed/graph.h"

namespace SDF
{

namespace
{
// The attribute's text; `missing` is thrown when the element lacks it.
CString requiredAttribute(CXmlNode *node, const char *name, const char *missing)
{
    // Presence alone is tested, so an attribute that is there passes whatever its text, and the
    // caller judges the content.
    if (!CHasAttribute(node, name))
        throw CException(missing);
    return CGetAttribute(node, name);
}

// The attribute's text as a number of type T, refused when T cannot hold
// it (checkedNumber).
template <class T> T numberAttribute(CXmlNode *node, const char *name, const CString &text)
{
    // The location is passed as a callable, so its text is built only if checkedNumber asks for
    // it.
    return Base::checkedNumber<T>(text, [&] { return Base::attributeWhere(name, CGetNodeName(node)); });
}

// Calls visit for every child element of node named `name`, in document order.
template <class Visit> void forEachChild(CXmlNode *node, const char *name, Visit visit)
{
    // CNextNode runs on the current node before reset lets go of it, so the walk does not lose its
    // place. The node handed to visit is held only for that call and must not be kept.
    for (CXmlNodePtr child(CGetChildNode(node, name)); child; child.reset(CNextNode(child.get(), name)))
        visit(child.get());
}

// Turns the null that getActor gives for an unknown name into an exception, so callers can use the
// result without a test.
SDFactor *actorNamed(const SDFgraph *g, const CString &name)
{
    SDFactor *a = g->getActor(name);
    if (a == nullptr)
        throw CException("Graph '" + g->getName() + "' has no actor '" + name + "'.");
    return a;
}
} // namespace

// Leaves the port unattached; SDFchannel::readXML connects it once both end actors exist. A type
// other than "in" or "out" is not an error here but gives Undef, while a rate that does not fit an
// unsigned int is refused.
void SDFport::readFromXML(CXmlNode *portNode)
{
    setName(requiredAttribute(portNode, "name", "Invalid SDF graph, missing port name."));
    setType(requiredAttribute(portNode, "type", "Invalid SDF graph, missing port type."));
    setRate(numberAttribute<unsigned int>(
        portNode, "rate", requiredAttribute(portNode, "rate", "Invalid SDF graph, missing port rate.")));
}

// Reads the actor's own attributes only. Its ports are created by SDFgraph::readXML and its
// processors by TimedSDFactor::readPropertiesXML.
void SDFactor::readFromXML(CXmlNode *actorNode)
{
    setName(requiredAttribute(actorNode, "name", "Invalid SDF graph, missing actor name."));
    setType(requiredAttribute(actorNode, "type", "Invalid SDF graph, missing actor type."));
}

// Actors and their ports are read in a first pass and channels in a second, because a channel
// names its end ports and looks them up at once. The order of elements in the document therefore
// does not matter between the two kinds.
void SDFgraph::readXML(CXmlNode *sdfNode)
{
    setName(requiredAttribute(sdfNode, "name", "Invalid SDF graph, missing graph name."));
    setType(requiredAttribute(sdfNode, "type", "Invalid SDF graph, missing graph type."));

    forEachChild(sdfNode, "actor", [&](CXmlNode *actorNode) {
        // createActor is virtual, so a TimedSDFgraph gets timed actors from this same loop. The
        // count is taken before the actor is appended: the first gets id 0, the second id 1.
        SDFactor *a = createActor(SDFcomponent(this, nrActors()));
        a->readFromXML(actorNode);
        forEachChild(actorNode, "port", [&](CXmlNode *portNode) {
            // The port is held here until its attributes are read, so an exception from
            // readFromXML deletes it. After release the actor owns it. Its id is the number of
            // ports already added, starting at 0.
            std::unique_ptr<SDFport> p(new SDFport(SDFcomponent(a, a->nrPorts())));
            p->readFromXML(portNode);
            a->addPort(p.release());
        });
    });
    forEachChild(sdfNode, "channel", [&](CXmlNode *channelNode) {
        // The channel gets this graph as parent before it is read, since readXML finds the actors
        // through getGraph.
        createChannel(SDFcomponent(this, nrChannels()))->readXML(channelNode);
    });
}

// Needs a channel that already sits in a graph holding all its actors and ports.
void SDFchannel::readXML(CXmlNode *channelNode)
{
    setName(requiredAttribute(channelNode, "name", "Invalid SDF graph, missing channel name."));
    // The attribute is optional; without it the channel keeps the token count it was constructed
    // with.
    if (CHasAttribute(channelNode, "initialTokens"))
        setInitialTokens(
            numberAttribute<unsigned int>(channelNode, "initialTokens", CGetAttribute(channelNode, "initialTokens")));
    // All four end attributes are fetched before any lookup, so a missing attribute is reported
    // ahead of an unknown actor name.
    CString srcActor = requiredAttribute(channelNode, "srcActor", "Invalid SDF graph, missing channel srcActor.");
    CString srcPortName = requiredAttribute(channelNode, "srcPort", "Invalid SDF graph, missing channel srcPort.");
    CString dstActor = requiredAttribute(channelNode, "dstActor", "Invalid SDF graph, missing channel dstActor.");
    CString dstPortName = requiredAttribute(channelNode, "dstPort", "Invalid SDF graph, missing channel dstPort.");

    // Both ends are looked up before either is connected, so an unknown actor name throws while
    // neither port is attached.
    SDFport *src = actorNamed(getGraph(), srcActor)->getPort(srcPortName);
    SDFport *dst = actorNamed(getGraph(), dstActor)->getPort(dstPortName);
    connectSrc(src);
    connectDst(dst);
}

// The structure comes first because the properties refer to actors and channels by name. Without a
// properties node the graph keeps the constructors' "not given" values. An exception part way
// leaves what was read so far in the graph.
void TimedSDFgraph::readXML(CXmlNode *sdfNode, CXmlNode *propertiesNode)
{
    SDFgraph::readXML(sdfNode);
    if (propertiesNode == nullptr)
        return;

    // Properties are applied in document order, and elements of other names are skipped.
    for (CXmlNodePtr n(CGetChildNode(propertiesNode)); n; n.reset(CNextNode(n.get())))
    {
        if (CIsNode(n.get(), "actorProperties"))
        {
            CString name = requiredAttribute(n.get(), "actor", "Missing 'actor' in 'actorProperties'");
            // The actor list holds plain SDFactor pointers and addActor accepts a plain actor, so
            // the class has to be checked before timed properties are stored.
            TimedSDFactor *a = dynamic_cast<TimedSDFactor *>(actorNamed(this, name));
            if (a == nullptr)
                throw CException("Actor '" + name + "' of graph '" + getName() + "' is not timed.");
            a->readPropertiesXML(n.get());
        }
        else if (CIsNode(n.get(), "channelProperties"))
        {
            CString name = requiredAttribute(n.get(), "channel", "Missing 'channel' in 'channelProperties'");
            SDFchannel *c = getChannel(name);
            if (c == nullptr)
                throw CException("Graph '" + getName() + "' has no channel '" + name + "'.");
            // The same check as for actors: addChannel also accepts channels without timed
            // properties.
            TimedSDFchannel *t = dynamic_cast<TimedSDFchannel *>(c);
            if (t == nullptr)
                throw CException("Channel '" + name + "' of graph '" + getName() + "' is not timed.");
            t->readPropertiesXML(n.get());
        }
        else if (CIsNode(n.get(), "graphProperties"))
        {
            readGraphPropertiesXML(n.get());
        }
    }
}

// Without a throughput element the constraint stays as it was, 0/1 in a new graph. If several
// timeConstraints elements carry one, the last in document order wins, since each call overwrites
// the value.
void TimedSDFgraph::readGraphPropertiesXML(CXmlNode *graphPropertiesNode)
{
    forEachChild(graphPropertiesNode, "timeConstraints", [&](CXmlNode *constraints) {
        CXmlNodePtr throughput(CGetChildNode(constraints, "throughput"));
        if (throughput)
            setThroughputConstraint(CFraction(double(CGetNodeText(throughput.get()))));
    });
}

void TimedSDFactor::readPropertiesXML(CXmlNode *propertiesNode)
{
    forEachChild(propertiesNode, "processor", [&](CXmlNode *processorNode) {
        CString type = requiredAttribute(processorNode, "type", "Processor must have a type");
        // The entry is added before its details are read, so a type listed twice throws here,
        // before the second entry can change the first.
        _Processor *p = addProcessor(type);

        CXmlNodePtr execTime(CGetChildNode(processorNode, "executionTime"));
        if (execTime)
        {
            // Stored as a signed 32-bit number, where -1 means "not given".
            int time = numberAttribute<int>(execTime.get(), "time",
                                            requiredAttribute(execTime.get(), "time", "Execution time not specified"));
            // Without this test a time of -1 in the document would read back as "not given". A
            // time of 0 is accepted.
            if (time < 0)
                throw CException("Actor '" + getName() + "' has a negative execution time on processor '" +
                                 type + "'.");
            p->execTime = time;
        }

        CXmlNodePtr memory(CGetChildNode(processorNode, "memory"));
        if (memory)
        {
            // A memory element without stateSize leaves the entry at 4294967295. That value
            // exceeds the largest 32-bit signed number, 2147483647, which is why sizes are read as
            // int64_t.
            CXmlNodePtr stateSize(CGetChildNode(memory.get(), "stateSize"));
            if (stateSize)
                p->stateSize = numberAttribute<int64_t>(stateSize.get(), "max",
                                                    requiredAttribute(stateSize.get(), "max", "No maximum state size given."));
        }

        // Only the attribute's presence counts; its value is not read. With several marked
        // processors the last one becomes the default.
        if (CHasAttribute(processorNode, "default"))
            setDefaultProcessor(type);
    });
}

void TimedSDFchannel::readPropertiesXML(CXmlNode *propertiesNode)
{
    CXmlNodePtr buffer(CGetChildNode(propertiesNode, "bufferSize"));
    if (buffer)
    {
        // Gives -1 for an absent attribute, so an element with only sz="8" yields sz 8 and src,
        // dst and mem -1.
        auto size = [&](const char *name) {
            return CHasAttribute(buffer.get(), name)
                       ? numberAttribute<int>(buffer.get(), name, CGetAttribute(buffer.get(), name))
                       : -1;
        };
        BufferSize b;
        b.sz = size("sz");
        b.src = size("src");
        b.dst = size("dst");
        b.mem = size("mem");
        // The four numbers are stored as one value, so parts missing from the element reset to -1
        // rather than keep earlier values.
        setBufferSize(b);
    }

    // From here on, an absent element or attribute leaves the property untouched, so a new channel
    // keeps token size -1, an empty token type, and bandwidth and latency 0.
    CXmlNodePtr token(CGetChildNode(propertiesNode, "tokenSize"));
    if (token && CHasAttribute(token.get(), "sz"))
        setTokenSize(numberAttribute<int>(token.get(), "sz", CGetAttribute(token.get(), "sz")));

    CXmlNodePtr tokenTypeNode(CGetChildNode(propertiesNode, "tokenType"));
    if (tokenTypeNode && CHasAttribute(tokenTypeNode.get(), "type"))
        setTokenType(CGetAttribute(tokenTypeNode.get(), "type"));

    CXmlNodePtr bandwidth(CGetChildNode(propertiesNode, "bandwidth"));
    if (bandwidth && CHasAttribute(bandwidth.get(), "min"))
        setMinBandwidth(CGetAttribute(bandwidth.get(), "min"));

    CXmlNodePtr latency(CGetChildNode(propertiesNode, "latency"));
    if (latency && CHasAttribute(latency.get(), "min"))
        setMinLatency(numberAttribute<int>(latency.get(), "min", CGetAttribute(latency.get(), "min")));
}

} // namespace SDF
