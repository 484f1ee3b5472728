// SDFcomponent: the base of every SDF model class (graph, actor, port,
// channel) and the value that tells a constructor or factory under which
// parent, with which id and with which name a new object hangs.
//
// Invariant kept by the factories: the id of an actor or channel is its
// position in its graph's list (0 to n-1), and the id of a port its
// position in its actor's list; the analyses index their tables by id.
#ifndef RYVO_SDF_BASE_COMPONENT_H
#define RYVO_SDF_BASE_COMPONENT_H

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

#include "base/lookup/named_list.h"
#include "base/order/creation.h"
#include "base/string/cstring.h"

namespace SDF
{

class SDFcomponent : public CCreationNumbered, public CNamed
{
public:
    SDFcomponent(SDFcomponent *parent, unsigned int id);
    SDFcomponent(SDFcomponent *parent, unsigned int id, const CString &name);
    SDFcomponent(const SDFcomponent &other);
    SDFcomponent &operator=(const SDFcomponent &other);
    virtual ~SDFcomponent();

    SDFcomponent *getParent() const { return parent; }
    unsigned int getId() const { return id; }
    void setId(unsigned int newId) { id = newId; }

protected:
    // Hangs the object under c's parent with c's id and keeps its own name:
    // the step after a copy constructor when a copy is placed.
    void reparent(const SDFcomponent &c)
    {
        parent = c.parent;
        id = c.id;
    }

private:
    SDFcomponent *parent;
    unsigned int id;
};

// Iterator over an owning list (vector of unique_ptr) that yields the raw
// pointers, so that owners keep ownership and callers see plain pointers.
template <class T> class SDFlistIterator
{
    typedef typename std::vector<std::unique_ptr<T>>::const_iterator Base;

public:
    typedef std::random_access_iterator_tag iterator_category;
    typedef T *value_type;
    typedef std::ptrdiff_t difference_type;
    typedef T *const *pointer;
    typedef T *reference;

    SDFlistIterator() = default;
    explicit SDFlistIterator(Base b) : it(b) {}

    T *operator*() const { return it->get(); }
    T *operator[](difference_type n) const { return it[n].get(); }
    SDFlistIterator &operator++() { ++it; return *this; }
    SDFlistIterator operator++(int) { SDFlistIterator r = *this; ++it; return r; }
    SDFlistIterator &operator--() { --it; return *this; }
    SDFlistIterator operator--(int) { SDFlistIterator r = *this; --it; return r; }
    SDFlistIterator &operator+=(difference_type n) { it += n; return *this; }
    SDFlistIterator &operator-=(difference_type n) { it -= n; return *this; }
    SDFlistIterator operator+(difference_type n) const { return SDFlistIterator(it + n); }
    SDFlistIterator operator-(difference_type n) const { return SDFlistIterator(it - n); }
    difference_type operator-(const SDFlistIterator &o) const { return it - o.it; }
    bool operator==(const SDFlistIterator &o) const { return it == o.it; }
    bool operator!=(const SDFlistIterator &o) const { return it != o.it; }
    bool operator<(const SDFlistIterator &o) const { return it < o.it; }

private:
    Base it;
};

} // namespace SDF

#endif
