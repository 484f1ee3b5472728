// Processor: reading and writing the processor element.
//
// A processor without arbitration (empty arbitration type) is written
// without an arbitration child: an arbitration child with an empty type
// would be rejected by this very reader, so the written document could not
// be read again.
#include "fsmsadf/resource_allocation/platform/processor.h"

#include "fsmsadf/base/xml_util.h"

namespace FSMSADF
{

// Holds the name, type and arbitration settings of one processor and moves them to and from its
// XML element. The values set here are what a processor without an arbitration element keeps after
// reading: zero sizes, preemptive, and an empty arbitration type, which the writer tests to decide
// whether to add the element. Copies are made by the copy constructor and then placed under their
// new parent.
Processor::Processor(const GraphComponent &c)
    : GraphComponent(c), wheelsize(0), contextSwitchOverhead(0), slotLength(0), preemptive(true)
{
}

// The copy starts with no parent and id 0; clone must reparent it before it belongs to a graph.
Processor::Processor(const Processor &other)
    : GraphComponent(nullptr, 0, other.getName()), type(other.type), arbitrationType(other.arbitrationType),
      wheelsize(other.wheelsize), contextSwitchOverhead(other.contextSwitchOverhead), slotLength(other.slotLength),
      preemptive(other.preemptive)
{
}

Processor::~Processor() = default;

Processor *Processor::create(const GraphComponent &c) const
{
    return new Processor(c);
}

Processor *Processor::clone(const GraphComponent &c) const
{
    Processor *p = new Processor(*this);
    p->reparent(c);
    return p;
}

Processor *Processor::cloneFrom(const GraphComponent &c) const
{
    // The copied fields are plain values that refer to no other component, so both kinds of copy
    // come out the same.
    return clone(c);
}

void Processor::readXML(CXmlNode *processorNode)
{
    setName(requireAttribute(processorNode, "name", "Invalid graph, missing processor name."));
    type = requireAttribute(processorNode, "type", "Invalid graph, missing processor type.");

    if (!CHasChildNode(processorNode, "arbitration"))
        return;
    CXmlNodePtr arb = firstChild(processorNode, "arbitration");
    arbitrationType = requireAttribute(arb.get(), "type", "Invalid graph, missing arbitration type.");
    // TDMA is the only type accepted, and the test comes before the TDMA settings are read.
    if (arbitrationType != "TDMA")
        throw CException("Invalid graph, arbitration type not supported.");
    wheelsize = numberAttribute<int>(arb.get(), "wheelsize", "Invalid graph, missing TDMA wheelsize.");
    contextSwitchOverhead = numberAttribute<int>(arb.get(), "contextSwitchOverhead",
                                             "Invalid graph, missing contextSwitchOverhead.");
    // The one optional setting: when absent, slotLength keeps its value, 0 for a new processor.
    // The writer puts it out regardless, so a document without it comes back with an explicit 0.
    if (CHasAttribute(arb.get(), "slotLength"))
        slotLength = numberAttribute<int>(arb.get(), "slotLength");
    // Required, although the constructor has a default. Only the exact text "true" counts; "True"
    // or "1" is read as false without an error.
    preemptive = requireAttribute(arb.get(), "preemptive", "Invalid graph, missing preemptive.") == "true";
}

void Processor::writeXML(CXmlNode *processorNode) const
{
    CAddAttribute(processorNode, "name", getName());
    CAddAttribute(processorNode, "type", type);
    if (arbitrationType.empty())
        return;
    CXmlNodePtr arb = addChild(processorNode, "arbitration");
    CAddAttribute(arb.get(), "type", arbitrationType);
    CAddAttribute(arb.get(), "wheelsize", CString(wheelsize));
    CAddAttribute(arb.get(), "slotLength", CString(slotLength));
    CAddAttribute(arb.get(), "contextSwitchOverhead", CString(contextSwitchOverhead));
    CAddAttribute(arb.get(), "preemptive", preemptive ? "true" : "false");
}

} // namespace FSMSADF
