// MemoryType: conversions between kind codes and their texts.
#include "fsmsadf/resource_allocation/platform/memory_type.h"

namespace
{
// Index = kind code.
const char *const kindTexts[] = {"instr", "data", "commin", "commout", "shared"};
} // namespace

void MemoryType::setFromString(const CString &text)
{
    kind = MemShared;
    for (int k = MemInstr; k < MemShared; k++)
    {
        if (text == kindTexts[k])
        {
            kind = k;
            return;
        }
    }
}

CString MemoryType::toString() const
{
    if (kind >= MemInstr && kind < MemShared)
        return kindTexts[kind];
    return kindTexts[MemShared];
}
