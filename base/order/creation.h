// Creation numbers: every model object draws a number, increasing over the
// whole run, when it is constructed. Sets and maps keyed by model objects
// order by this number (CreationOrder), never by pointer value, so that
// written output and tie-breaks are the same on every run.
#ifndef RYVO_BASE_ORDER_CREATION_H
#define RYVO_BASE_ORDER_CREATION_H

#include <cstdint>

class CCreationNumbered
{
public:
    CCreationNumbered() : creationNumber(nextCreationNumber()) {}
    // A copy is a new object: it draws a number of its own.
    CCreationNumbered(const CCreationNumbered &) : creationNumber(nextCreationNumber()) {}
    CCreationNumbered &operator=(const CCreationNumbered &) { return *this; }

    uint64_t getCreationNumber() const { return creationNumber; }

private:
    static uint64_t nextCreationNumber()
    {
        static uint64_t counter = 0;
        return ++counter;
    }
    uint64_t creationNumber;
};

// Comparator for pointers to creation-numbered objects (set/map key order).
template <class T> struct CreationOrder
{
    bool operator()(const T *a, const T *b) const
    {
        return a->getCreationNumber() < b->getCreationNumber();
    }
};

#endif
