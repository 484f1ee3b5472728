// TimedSDFgraph: factories of timed actors and channels, the throughput
// constraint and the timed text form.
#include "sdf/base/timed/graph.h"

namespace SDF
{

// Throughput starts at 0/1 in both constructors, and readGraphPropertiesXML or a setter call
// replaces it.
TimedSDFgraph::TimedSDFgraph() : SDFgraph(), throughputConstraint(0, 1)
{
}

TimedSDFgraph::TimedSDFgraph(const SDFcomponent &c) : SDFgraph(c), throughputConstraint(0, 1)
{
}

TimedSDFgraph::~TimedSDFgraph()
{
}

TimedSDFgraph *TimedSDFgraph::create(const SDFcomponent &c) const
{
    return new TimedSDFgraph(c);
}

TimedSDFgraph *TimedSDFgraph::createCopy(const SDFcomponent &c) const
{
    // Copies the graph's own data only; clone adds the actors and channels. A new graph-level
    // property must be copied here as well, or clones lose it.
    TimedSDFgraph *g = create(c);
    g->setName(getName());
    g->setType(getType());
    g->setThroughputConstraint(throughputConstraint);
    return g;
}

TimedSDFgraph *TimedSDFgraph::clone(const SDFcomponent &c) const
{
    // The cast relies on SDFgraph::clone making the new graph through the createCopy override
    // above.
    return static_cast<TimedSDFgraph *>(SDFgraph::clone(c));
}

TimedSDFgraph *TimedSDFgraph::clone() const
{
    // The clone gets the same parent, id and name, but nothing here registers it with that parent,
    // so the caller owns it.
    return clone(SDFcomponent(getParent(), getId(), getName()));
}

TimedSDFactor *TimedSDFgraph::createActor(const SDFcomponent &c)
{
    // addActor does not touch ids, so c must already carry the actor's list position, as in
    // SDFgraph::readXML, which passes nrActors().
    TimedSDFactor *a = new TimedSDFactor(c);
    addActor(a);
    return a;
}

TimedSDFactor *TimedSDFgraph::createActor()
{
    // The base version chooses id and name. The cast relies on it creating the actor through the
    // virtual createActor above, which makes a timed one.
    return static_cast<TimedSDFactor *>(SDFgraph::createActor());
}

TimedSDFchannel *TimedSDFgraph::createChannel(const SDFcomponent &c)
{
    // As with actors, the id in c is taken as given and the graph owns the channel once it is
    // added.
    TimedSDFchannel *ch = new TimedSDFchannel(c);
    addChannel(ch);
    return ch;
}

TimedSDFchannel *TimedSDFgraph::createChannel(SDFactor *src, unsigned int srcRate, SDFactor *dst,
                                              unsigned int dstRate, unsigned int initialTokens)
{
    // The base version makes the ports and connects them; the cast relies on the channel itself
    // coming from the override above.
    return static_cast<TimedSDFchannel *>(
        SDFgraph::createChannel(src, srcRate, dst, dstRate, initialTokens));
}

std::ostream &TimedSDFgraph::print(std::ostream &out) const
{
    printHeader(out);
    // A plain actor or channel added to a timed graph prints in its own form.
    for (auto a = actorsBegin(); a != actorsEnd(); ++a)
    {
        // The list's element type is the plain actor, so the timed form is chosen by testing each
        // object's class.
        if (const TimedSDFactor *t = dynamic_cast<const TimedSDFactor *>(*a))
            t->print(out);
        else
            (*a)->print(out);
    }
    for (auto c = channelsBegin(); c != channelsEnd(); ++c)
    {
        if (const TimedSDFchannel *t = dynamic_cast<const TimedSDFchannel *>(*c))
            t->print(out);
        else
            (*c)->print(out);
    }
    out << std::endl;
    return out;
}

} // namespace SDF
