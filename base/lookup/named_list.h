// Names of model objects and owning lists that find them by name in
// constant time.
//
// CNamed holds the name of a model object (the SDF, application, platform
// and binding models all derive from it through their component classes)
// and tells the list that owns the object when the name changes, so that
// the list's index follows every setName.
//
// CNamedList<T> owns its objects in a vector of unique_ptr, in list order,
// and keeps beside it an index from name to the first object of that name.
// Invariant: while the index is valid, for every name it maps to the first
// object of that name in list order and to the number of objects that carry
// the name. It is built on the first lookup once the list is longer than a
// few entries (shorter lists are scanned), kept up to date by every append,
// removal and rename, and dropped, to be built again on the next lookup,
// only where keeping it would need a scan: when the first of several
// objects of one name leaves that name, or an object takes a name that
// others already carry. Lookups give the same object as a scan of the list.
#ifndef RYVO_BASE_LOOKUP_NAMED_LIST_H
#define RYVO_BASE_LOOKUP_NAMED_LIST_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/lookup/lookup.h"
#include "base/string/cstring.h"

class CNamed;

// What a list that indexes names must do when one of its objects is
// renamed; called before the name changes.
class CNameIndexHook
{
public:
    virtual void nameChanging(CNamed *item, const CString &newName) = 0;

protected:
    ~CNameIndexHook() = default;
    static void attach(CNamed *item, CNameIndexHook *hook);
};

class CNamed
{
public:
    CNamed() = default;
    explicit CNamed(const CString &n) : name(n) {}
    // A copy has the name, but is in no list.
    CNamed(const CNamed &other) : name(other.name) {}
    CNamed &operator=(const CNamed &other)
    {
        setName(other.name);
        return *this;
    }

    // A reference into the item: valid while the item lives and keeps
    // its name.
    const CString &getName() const { return name; }
    void setName(const CString &n)
    {
        if (hook != nullptr)
            hook->nameChanging(this, n);
        name = n;
    }

private:
    friend class CNameIndexHook;
    CString name;
    CNameIndexHook *hook = nullptr;
};

inline void CNameIndexHook::attach(CNamed *item, CNameIndexHook *h)
{
    item->hook = h;
}

struct CStringHash
{
    std::size_t operator()(const CString &s) const { return std::hash<std::string>()(s); }
};

template <class T> class CNamedList : private CNameIndexHook
{
public:
    typedef std::vector<std::unique_ptr<T>> Items;
    typedef typename Items::const_iterator const_iterator;

    CNamedList() = default;
    CNamedList(const CNamedList &) = delete;
    CNamedList &operator=(const CNamedList &) = delete;
    ~CNamedList() { clear(); }

    // The owning list itself, for iteration and positions.
    const Items &items() const { return list; }
    const_iterator begin() const { return list.begin(); }
    const_iterator end() const { return list.end(); }
    std::size_t size() const { return list.size(); }
    bool empty() const { return list.empty(); }
    T *operator[](std::size_t i) const { return list[i].get(); }

    // Appends; the list owns the object from then on.
    void push_back(T *item) { push_back(std::unique_ptr<T>(item)); }
    void push_back(std::unique_ptr<T> item)
    {
        if (!item)
            return;
        attach(item.get(), this);
        if (indexValid)
        {
            Entry &e = index[item->getName()];
            if (e.count++ == 0)
                e.first = item.get();
        }
        list.push_back(std::move(item));
    }

    // Takes the object out and hands it over; null when it is not here.
    std::unique_ptr<T> takeOut(const T *item)
    {
        for (auto i = list.begin(); i != list.end(); ++i)
        {
            if (i->get() != item)
                continue;
            leaveName(i->get(), item->getName());
            attach(i->get(), nullptr);
            std::unique_ptr<T> taken = std::move(*i);
            list.erase(i);
            return taken;
        }
        return nullptr;
    }

    // Deletes every object, in list order.
    void clear()
    {
        index.clear();
        indexValid = false;
        for (auto &item : list)
        {
            attach(item.get(), nullptr);
            item.reset();
        }
        list.clear();
    }

    // The first object of that name, or null.
    T *find(const CString &name) const
    {
        if (!indexValid)
        {
            if (list.size() < minIndexedSize)
            {
                for (const auto &item : list)
                    if (item->getName() == name)
                        return item.get();
                return nullptr;
            }
            rebuild();
        }
        auto e = index.find(name);
        return e == index.end() ? nullptr : e->second.first;
    }

    // The first object with that id, or null (the position first).
    T *findById(unsigned int id) const { return Base::findById(list, id); }

private:
    struct Entry
    {
        T *first = nullptr;
        std::size_t count = 0;
    };
    static constexpr std::size_t minIndexedSize = 8;

    void rebuild() const
    {
        index.clear();
        index.reserve(list.size());
        for (const auto &item : list)
        {
            Entry &e = index[item->getName()];
            if (e.count++ == 0)
                e.first = item.get();
        }
        indexValid = true;
    }

    void invalidate()
    {
        index.clear();
        indexValid = false;
    }

    // The object no longer carries `name` (removed or renamed).
    void leaveName(T *item, const CString &name)
    {
        if (!indexValid)
            return;
        auto e = index.find(name);
        if (e == index.end())
            return;
        if (--e->second.count == 0)
            index.erase(e);
        else if (e->second.first == item)
            invalidate();
    }

    void nameChanging(CNamed *named, const CString &newName) override
    {
        T *item = static_cast<T *>(named);
        if (!indexValid || item->getName() == newName)
            return;
        leaveName(item, item->getName());
        if (!indexValid)
            return;
        Entry &e = index[newName];
        if (e.count++ == 0)
            e.first = item;
        else
            invalidate(); // which of them comes first needs a scan
    }

    Items list;
    mutable std::unordered_map<CString, Entry, CStringHash> index;
    mutable bool indexValid = false;
};

#endif
