// Names unique within one scope.
#include "fsmsadf/output/html/unique_names.h"

namespace FSMSADF
{

// Keeps two records, the name each key got and the set of names in use, so that reserve can block
// a name that belongs to no key.
const CString &UniqueNames::give(const std::string &key, const CString &wanted, const CString &extension)
{
    auto known = byKey.find(key);
    if (known != byKey.end())
        return known->second;
    CString name = wanted + extension;
    for (unsigned int n = 2; taken.count(name); n++)
        name = wanted + "~" + CString(n) + extension;
    taken.insert(name);
    // The returned reference survives later calls, since unordered_map does not move its elements
    // when it grows.
    return byKey.emplace(key, name).first->second;
}

const CString *UniqueNames::find(const std::string &key) const
{
    auto known = byKey.find(key);
    return known == byKey.end() ? nullptr : &known->second;
}

void UniqueNames::reserve(const CString &name)
{
    taken.insert(name);
}

} // namespace FSMSADF
