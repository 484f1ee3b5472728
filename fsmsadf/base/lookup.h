// Linear lookups by name and id over an owner's list of children. The
// models keep no index: lists are short and the first match wins.
#ifndef RYVO_FSMSADF_BASE_LOOKUP_H
#define RYVO_FSMSADF_BASE_LOOKUP_H

#include <memory>
#include <vector>

#include "base/string/cstring.h"

namespace FSMSADF
{

template <class T> T *findByName(const std::vector<std::unique_ptr<T>> &items, const CString &name)
{
    for (const auto &item : items)
        if (item->getName() == name)
            return item.get();
    return nullptr;
}

template <class T> T *findById(const std::vector<std::unique_ptr<T>> &items, unsigned int id)
{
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

} // namespace FSMSADF

#endif
