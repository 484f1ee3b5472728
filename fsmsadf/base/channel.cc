// Channel: connections to ports, initial and persistent tokens, token sizes
// per scenario; the channel and channelProperties elements.
#include "fsmsadf/base/channel.h"

#include <iostream>

#include "fsmsadf/base/actor.h"
#include "fsmsadf/base/graph.h"
#include "fsmsadf/base/scenariograph.h"
#include "fsmsadf/base/xml_util.h"

namespace FSMSADF
{

// Models one FIFO as a link between two ports it does not own, together with token data, part of
// which is keyed by scenario. The graph and its default scenario are reached through the parent
// pointer, so a channel has to hang under a scenario graph before sizes or ports are looked up.
// Both connect methods end in connectEnd, which sets the port's and the channel's pointers
// together. Copying has two stages: copyAs carries the data over, then clone finds the matching
// ports by name.
Channel::Channel(const GraphComponent &c)
    : GraphComponent(c), srcPort(nullptr), dstPort(nullptr), initialTokens(0)
{
}

Channel::~Channel() = default;

Channel *Channel::create(const GraphComponent &c) const
{
    return new Channel(c);
}

// The parent in c must already be the target scenario graph, because setTokenSizes asks it for the
// graph whose scenarios become the new keys. The names go in through the list overload, which does
// not check them against the number of initial tokens.
Channel *Channel::copyAs(const GraphComponent &c) const
{
    std::unique_ptr<Channel> ch(create(c));
    ch->setName(getName());
    ch->setTokenSizes(tokenSizes);
    ch->setInitialTokens(initialTokens);
    ch->setPersistentTokenNames(persistentTokenNames);
    return ch.release();
}

// Actors and their ports must already be in the new parent graph, since they are looked up there.
// An end that is unconnected here stays unconnected in the copy.
Channel *Channel::clone(const GraphComponent &c) const
{
    std::unique_ptr<Channel> ch(copyAs(c));
    ScenarioGraph *sg = ch->getScenarioGraph();
    if (srcPort != nullptr)
        ch->connectSrc(sg->getActor(getSrcActor()->getName())->getPort(srcPort->getName()));
    if (dstPort != nullptr)
        ch->connectDst(sg->getActor(getDstActor()->getName())->getPort(dstPort->getName()));
    return ch.release();
}

ScenarioGraph *Channel::getScenarioGraph() const
{
    return static_cast<ScenarioGraph *>(getParent());
}

Scenario *Channel::getDefaultScenario() const
{
    return getScenarioGraph()->getDefaultScenario();
}

Actor *Channel::getSrcActor() const
{
    return srcPort == nullptr ? nullptr : srcPort->getActor();
}

Actor *Channel::getDstActor() const
{
    return dstPort == nullptr ? nullptr : dstPort->getActor();
}

// A null p detaches: the old port is told first, while end still points to it. An end in use
// refuses every new port, even the one it already has, until it is detached.
void Channel::connectEnd(Port *&end, Port *p, int direction)
{
    if (p == nullptr)
    {
        if (end != nullptr)
            end->connectToChannel(nullptr);
        end = nullptr;
        return;
    }
    if (end != nullptr)
        throw CException("Channel '" + getName() + "' already connected.");
    // Checked before either side is touched, so a port of the wrong direction leaves both pointers
    // as they were.
    if (p->getType() != direction)
    {
        std::cerr << "type: " << p->getTypeAsString() << std::endl;
        throw CException("Cannot connect port '" + p->getName() + "' to channel '" + getName() +
                         "'; conflicting port type.");
    }
    p->connectToChannel(this);
    end = p;
}

void Channel::connectSrc(Port *p)
{
    connectEnd(srcPort, p, Port::Out);
}

void Channel::connectDst(Port *p)
{
    connectEnd(dstPort, p, Port::In);
}

// The text form is checked against initialTokens, so that count must be set first. With 2 initial
// tokens "a,b" is accepted, while "a,b,c" gives 3 pieces and throws. The list is replaced only
// after the checks, so a refusal keeps the old names.
void Channel::setPersistentTokenNames(const CString &names)
{
    CStrings pieces = names.split(',');
    if (!pieces.empty())
    {
        if (initialTokens == 0)
            throw CException("Channel without initial tokens cannot have persistentTokenNames attribute.");
        if (pieces.size() > initialTokens)
            throw CException("Number of persistent token names should not be larger than the number of "
                             "initial tokens on a channel");
    }
    persistentTokenNames = pieces;
}

void Channel::setTokenSizes(const TokenSizes &sizes)
{
    tokenSizes.assignByName(sizes, getScenarioGraph()->getGraph());
}

unsigned int Channel::getTokenSize(Scenario *s) const
{
    return tokenSizes.lookup(s, getDefaultScenario(),
                             [this] { return "Channel '" + getName() + "' has no token size."; });
}

bool Channel::hasTokenSize(Scenario *s) const
{
    return tokenSizes.hasWithFallback(s, getDefaultScenario());
}

void Channel::readXML(CXmlNode *channelNode)
{
    setName(requireAttribute(channelNode, "name", "Invalid graph, missing channel name."));
    // Has to come before persistentTokenNames, whose check uses this count. Without the attribute
    // the count stays as it was, which is 0 for a new channel.
    if (CHasAttribute(channelNode, "initialTokens"))
        initialTokens = numberAttribute<unsigned int>(channelNode, "initialTokens");
    CString srcActor = requireAttribute(channelNode, "srcActor", "Invalid graph, missing channel srcActor.");
    CString srcPortName = requireAttribute(channelNode, "srcPort", "Invalid graph, missing channel srcPort.");
    CString dstActor = requireAttribute(channelNode, "dstActor", "Invalid graph, missing channel dstActor.");
    CString dstPortName = requireAttribute(channelNode, "dstPort", "Invalid graph, missing channel dstPort.");

    ScenarioGraph *sg = getScenarioGraph();
    Port *src = sg->getActor(srcActor)->getPort(srcPortName);
    Port *dst = sg->getActor(dstActor)->getPort(dstPortName);

    if (CHasAttribute(channelNode, "persistentTokenNames"))
        setPersistentTokenNames(CGetAttribute(channelNode, "persistentTokenNames"));

    connectSrc(src);
    connectDst(dst);
}

void Channel::writeXML(CXmlNode *channelNode) const
{
    if (!isConnected())
        throw CException("Channel '" + getName() + "' is not connected.");
    CAddAttribute(channelNode, "name", getName());
    CAddAttribute(channelNode, "srcActor", getSrcActor()->getName());
    CAddAttribute(channelNode, "srcPort", srcPort->getName());
    CAddAttribute(channelNode, "dstActor", getDstActor()->getName());
    CAddAttribute(channelNode, "dstPort", dstPort->getName());
    CAddAttribute(channelNode, "initialTokens", CString(initialTokens));
    if (!persistentTokenNames.empty())
        CAddAttribute(channelNode, "persistentTokenNames", CString::join(persistentTokenNames, ','));
}

// A missing element or attribute leaves a size already stored for s untouched.
void Channel::readPropertiesXML(Scenario *s, CXmlNode *propertiesNode)
{
    CXmlNodePtr sizeNode = firstChild(propertiesNode, "tokenSize");
    if (sizeNode && CHasAttribute(sizeNode.get(), "sz"))
        setTokenSize(s, numberAttribute<unsigned int>(sizeNode.get(), "sz"));
}

void Channel::writePropertiesXML(Scenario *s, CXmlNode *propertiesNode) const
{
    CAddAttribute(propertiesNode, "channel", getName());
    // Looks for s alone, without the default scenario: a scenario that relies on the default size
    // gets no tokenSize element, so the default is not frozen into it.
    auto size = tokenSizes.find(s);
    if (size != tokenSizes.end())
        CAddAttribute(addChild(propertiesNode, "tokenSize").get(), "sz", CString(size->second));
}

// Reduces the map to the one size that holds for s. With 4 for the default scenario and none for
// s, the map becomes {s: 4}; with 8 for s it becomes {s: 8}. If neither has a size, nothing is
// cleared and entries of other scenarios stay.
void Channel::isolateScenario(Scenario *s)
{
    if (!hasTokenSize(s))
        return;
    // Fetched before the clear, which also drops the default entry it may come from.
    unsigned int size = getTokenSize(s);
    tokenSizes.clear();
    tokenSizes[s] = size;
}

std::ostream &Channel::print(std::ostream &out) const
{
    out << "Channel (" << getName() << ")" << std::endl;
    out << "id:             " << getId() << std::endl;
    out << "initial tokens: " << initialTokens << std::endl;
    if (!persistentTokenNames.empty())
        out << "persistent tokens: " << CString::join(persistentTokenNames, ',') << std::endl;
    out << "connected:      " << (isConnected() ? "true" : "false") << std::endl;
    if (isConnected())
    {
        out << "source:         " << getSrcActor()->getName() << "." << srcPort->getName() << std::endl;
        out << "destination:    " << getDstActor()->getName() << "." << dstPort->getName() << std::endl;
    }
    out << std::endl;
    return out;
}

} // namespace FSMSADF
