// TimedSDFactor: processor entries and the default processor of an actor.
#include "sdf/base/timed/actor.h"

#include "base/exception/exception.h"

namespace SDF
{

TimedSDFactor::TimedSDFactor(const SDFcomponent &c) : SDFactor(c)
{
}

TimedSDFactor::~TimedSDFactor()
{
}

TimedSDFactor *TimedSDFactor::create(const SDFcomponent &c) const
{
    return new TimedSDFactor(c);
}

TimedSDFactor *TimedSDFactor::createCopy(const SDFcomponent &c) const
{
    // The copy has no ports; this function transfers the actor's own data only.
    TimedSDFactor *a = create(c);
    a->setName(getName());
    a->setType(getType());
    // The default is just a name, looked up when a time or size is asked for, so it can be set
    // before the entries exist.
    a->setDefaultProcessor(defaultProcessor);
    // Each entry is duplicated, so later changes to a copied entry do not reach this actor.
    for (const auto &p : processors)
        a->addProcessor(p.get());
    return a;
}

TimedSDFactor *TimedSDFactor::clone(const SDFcomponent &c) const
{
    // The cast relies on SDFactor::clone building its result through the createCopy override
    // above.
    return static_cast<TimedSDFactor *>(SDFactor::clone(c));
}

TimedSDFactor::_Processor *TimedSDFactor::addProcessor(const CString &type)
{
    if (getProcessor(type) != nullptr)
        throw CException("Processor already present on actor.");
    // Entries are allocated one by one, so a returned pointer stays valid when the vector grows.
    // It ends with removeProcessor or with the actor, which owns the entry.
    processors.push_back(std::make_unique<_Processor>());
    processors.back()->type = type;
    return processors.back().get();
}

TimedSDFactor::_Processor *TimedSDFactor::addProcessor(const _Processor *other)
{
    // A type already listed throws here, before any field is written.
    _Processor *p = addProcessor(other->type);
    p->execTime = other->execTime;
    p->stateSize = other->stateSize;
    return p;
}

TimedSDFactor::_Processor *TimedSDFactor::getProcessor(const CString &type) const
{
    // A linear search in insertion order; the comparison is exact and null means no entry.
    for (const auto &p : processors)
        if (p->type == type)
            return p.get();
    return nullptr;
}

void TimedSDFactor::removeProcessor(const CString &type)
{
    for (auto i = processors.begin(); i != processors.end(); ++i)
    {
        if ((*i)->type == type)
        {
            // erase invalidates the iterator, so the function must return at once. An unknown type
            // changes nothing. The default processor's name is kept even when its entry goes, and
            // getExecutionTime() then gives -1.
            processors.erase(i);
            return;
        }
    }
}

int TimedSDFactor::getExecutionTime() const
{
    // No default counts as taking no time. With default "p" the result is 5 if the entry for "p"
    // has time 5, and -1 if "p" has no entry.
    if (defaultProcessor.empty())
        return 0;
    return getExecutionTime(defaultProcessor);
}

int TimedSDFactor::getExecutionTime(const CString &type) const
{
    const _Processor *p = getProcessor(type);
    return p != nullptr ? p->execTime : -1;
}

int64_t TimedSDFactor::getStateSize() const
{
    // Unlike the execution time, a missing default gives the "not given" value here, not 0.
    if (defaultProcessor.empty())
        return 4294967295LL;
    return getStateSize(defaultProcessor);
}

int64_t TimedSDFactor::getStateSize(const CString &type) const
{
    const _Processor *p = getProcessor(type);
    return p != nullptr ? p->stateSize : 4294967295LL;
}

std::ostream &TimedSDFactor::print(std::ostream &out) const
{
    out << "Actor (" << getName() << ")" << std::endl;
    out << "id:         " << getId() << std::endl;
    out << "type:       " << getType() << std::endl;
    for (const auto &p : processors)
    {
        out << "processor:  " << p->type;
        // The mark is found by comparing names, so a default without an entry shows up nowhere in
        // the output.
        if (p->type == defaultProcessor)
            out << " (default)";
        out << std::endl;
        if (p->execTime == -1)
            out << "exec time:  (max)" << std::endl;
        else
            out << "exec time:  " << p->execTime << std::endl;
        if (p->stateSize == 4294967295LL)
            out << "state size: (max)" << std::endl;
        else
            out << "state size: " << p->stateSize << std::endl;
    }
    out << std::endl;
    for (auto p = portsBegin(); p != portsEnd(); ++p)
        (*p)->print(out);
    return out;
}

} // namespace SDF
