// Processor: a processor of a tile, with its processor type and the
// settings of its TDMA arbitration. Its parent component is its tile.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_PROCESSOR_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_PROCESSOR_H

#include "base/xml/xml.h"
#include "fsmsadf/base/component.h"

namespace FSMSADF
{

class Tile;

class Processor : public GraphComponent
{
public:
    Processor(const GraphComponent &c);
    // The name and settings of other under no parent (parent null, id 0);
    // clone places the copy.
    Processor(const Processor &other);
    ~Processor() override;

    Processor *create(const GraphComponent &c) const;
    Processor *clone(const GraphComponent &c) const;
    Processor *cloneFrom(const GraphComponent &c) const;

    CString getType() const { return type; }
    void setType(const CString &t) { type = t; }
    CString getArbitrationType() const { return arbitrationType; }
    void setArbitrationType(const CString &t) { arbitrationType = t; }
    int getWheelsize() const { return wheelsize; }
    void setWheelsize(int w) { wheelsize = w; }
    int getContextSwitchOverhead() const { return contextSwitchOverhead; }
    void setContextSwitchOverhead(int o) { contextSwitchOverhead = o; }
    int getSlotLength() const { return slotLength; }
    void setSlotLength(int l) { slotLength = l; }
    bool isPreemptive() const { return preemptive; }
    void setPreemptive(bool p) { preemptive = p; }

    // The parent as a tile, unchecked. (A template so that this header
    // needs only the declaration of Tile; callers see Tile complete.)
    template <class T = Tile> T *getTile() const { return static_cast<T *>(getParent()); }

    void readXML(CXmlNode *processorNode);
    void writeXML(CXmlNode *processorNode) const;

private:
    CString type;
    CString arbitrationType;
    int wheelsize;
    int contextSwitchOverhead;
    int slotLength;
    bool preemptive;
};

} // namespace FSMSADF

#endif
