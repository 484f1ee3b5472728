// MemoryType: the kind of a memory and of an actor's memory need. Five
// kinds with fixed codes and texts; any text that is not exactly one of the
// first four reads as "shared".
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_MEMORY_TYPE_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_MEMORY_TYPE_H

#include "base/string/cstring.h"

class MemoryType
{
public:
    enum Kind
    {
        MemInstr = 0,
        MemData = 1,
        MemCommIn = 2,
        MemCommOut = 3,
        MemShared = 4
    };

    MemoryType(int kind = MemShared) : kind(kind) {}
    MemoryType(const CString &text) { setFromString(text); }
    MemoryType(const char *text) { setFromString(text); }

    void setFromString(const CString &text);
    void setValue(int k) { kind = k; }
    int getValue() const { return kind; }

    bool operator==(const MemoryType &other) const { return kind == other.kind; }
    bool operator==(int k) const { return kind == k; }

    CString toString() const;

private:
    int kind;
};

#endif
