// base/lookup: finding model objects in their owners' lists, by scan (here) or by name index (named_list.h).
//
// Lookups by name and id over an owner's list of children (a vector of
// unique_ptr), shared by the SDF and the application and platform models.
// The first match wins. Lists that grow with the size of a graph keep a
// name index beside them instead (CNamedList, base/lookup/named_list.h);
// these scans serve the short lists.
#ifndef RYVO_BASE_LOOKUP_LOOKUP_H
#define RYVO_BASE_LOOKUP_LOOKUP_H

#include <memory>
#include <vector>

#include "base/string/cstring.h"

namespace Base
{

template <class T> T *findByName(const std::vector<std::unique_ptr<T>> &items, const CString &name)
{
    for (const auto &item : items)
        if (item->getName() == name)
            return item.get();
    return nullptr;
}

// Ids equal list positions wherever the factories made the objects, so the
// position is tried first; the scan runs only when ids were changed.
template <class T> T *findById(const std::vector<std::unique_ptr<T>> &items, unsigned int id)
{
    if (id < items.size() && items[id]->getId() == id)
        return items[id].get();
    for (const auto &item : items)
        if (item->getId() == id)
            return item.get();
    return nullptr;
}

// Takes the entry `item` out of the list and hands it over; null when the
// list does not hold it.
template <class T> std::unique_ptr<T> takeOut(std::vector<std::unique_ptr<T>> &items, const T *item)
{
    for (auto i = items.begin(); i != items.end(); ++i)
    {
        if (i->get() == item)
        {
            std::unique_ptr<T> taken = std::move(*i);
            items.erase(i);
            return taken;
        }
    }
    return nullptr;
}

} // namespace Base

#endif
