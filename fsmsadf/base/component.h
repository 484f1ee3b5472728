// GraphComponent: the common base of every object of the application,
// platform and binding models. It says under which parent an object hangs,
// with which id and under which name. A component value is passed by value
// to the model constructors and factories to place the new object.
//
// Every component also carries a creation number (CCreationNumbered): sets
// and maps keyed by model objects are ordered by it, never by address.
#ifndef RYVO_FSMSADF_BASE_COMPONENT_H
#define RYVO_FSMSADF_BASE_COMPONENT_H

#include "base/lookup/named_list.h"
#include "base/order/creation.h"
#include "base/string/cstring.h"

namespace FSMSADF
{

class GraphComponent : public CCreationNumbered, public CNamed
{
public:
    GraphComponent(GraphComponent *parent, unsigned int id);
    GraphComponent(GraphComponent *parent, unsigned int id, const CString &name);
    GraphComponent(const GraphComponent &c);
    GraphComponent &operator=(const GraphComponent &c);
    virtual ~GraphComponent();

    GraphComponent *getParent() const { return parent; }
    unsigned int getId() const { return id; }
    void setId(unsigned int i) { id = i; }

protected:
    // Hangs the object under c's parent with c's id and keeps its own name:
    // the step after a copy constructor when a clone is placed.
    void reparent(const GraphComponent &c)
    {
        parent = c.parent;
        id = c.id;
    }

private:
    GraphComponent *parent;
    unsigned int id;
};

} // namespace FSMSADF

#endif
