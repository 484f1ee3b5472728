// TimedSDFactor: an SDF actor with the processor types it can run on (each
// with an execution time and a state size) and the default processor type
// whose execution time the analyses use.
#ifndef RYVO_SDF_BASE_TIMED_ACTOR_H
#define RYVO_SDF_BASE_TIMED_ACTOR_H

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "sdf/base/actor.h"

class CXmlNode;

namespace SDF
{

class TimedSDFactor : public SDFactor
{
public:
    // One processor type of an actor; callers write the fields directly.
    struct _Processor
    {
        CString type;
        // -1 when not given.
        int execTime = -1;
        // 4294967295 when not given.
        int64_t stateSize = 4294967295LL;
    };
    typedef SDFlistIterator<_Processor> ProcessorIterator;

    // No processors, empty default processor.
    TimedSDFactor(const SDFcomponent &c);
    virtual ~TimedSDFactor();

    TimedSDFactor *create(const SDFcomponent &c) const override;
    // Name, type, default processor and a copy of every processor entry.
    TimedSDFactor *createCopy(const SDFcomponent &c) const override;
    TimedSDFactor *clone(const SDFcomponent &c) const override;

    // Throws "Processor already present on actor." for a type listed already.
    _Processor *addProcessor(const CString &type);
    // A new entry with the other entry's type, execution time and state size.
    _Processor *addProcessor(const _Processor *other);
    _Processor *getProcessor(const CString &type) const;
    void removeProcessor(const CString &type);

    ProcessorIterator processorsBegin() const { return ProcessorIterator(processors.begin()); }
    ProcessorIterator processorsEnd() const { return ProcessorIterator(processors.end()); }
    unsigned int nrProcessors() const { return static_cast<unsigned int>(processors.size()); }

    CString getDefaultProcessor() const { return defaultProcessor; }
    void setDefaultProcessor(const CString &type) { defaultProcessor = type; }

    // 0 without default processor; -1 when the default processor has no
    // entry (or its entry no time).
    int getExecutionTime() const;
    // -1 when the type has no entry.
    int getExecutionTime(const CString &type) const;
    // 4294967295 when the default processor is empty or not listed.
    int64_t getStateSize() const;
    int64_t getStateSize(const CString &type) const;

    // Reads the `processor` children of an `actorProperties` element.
    // Defined in sdfxml.cc.
    void readPropertiesXML(CXmlNode *propertiesNode);
    std::ostream &print(std::ostream &out) const;

private:
    std::vector<std::unique_ptr<_Processor>> processors;
    CString defaultProcessor;
};

} // namespace SDF

#endif
