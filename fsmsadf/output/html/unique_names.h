// UniqueNames: the names given within one scope (the anchors and image
// maps of one page, the files of one output directory), each unique in it.
// A key gets the name it asks for when that is still free, else that name
// with "~2", "~3", ... appended (before the extension, for file names):
// the first to ask keeps the plain name, so giving names in page order
// leaves the later of two colliding names with the suffix. Asked again, a
// key gets the name it was given.
#ifndef RYVO_FSMSADF_OUTPUT_HTML_UNIQUE_NAMES_H
#define RYVO_FSMSADF_OUTPUT_HTML_UNIQUE_NAMES_H

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/string/cstring.h"

namespace FSMSADF
{

class UniqueNames
{
public:
    // The name of `key`: `wanted` + `extension`, or `wanted` + "~N" +
    // `extension` with the smallest N >= 2 that is free.
    const CString &give(const std::string &key, const CString &wanted, const CString &extension = CString());
    // The name given to `key`, null when it has none.
    const CString *find(const std::string &key) const;
    // Takes a name that no key may get (it is written without one).
    void reserve(const CString &name);
    bool isTaken(const CString &name) const { return taken.count(name) != 0; }

private:
    std::unordered_map<std::string, CString> byKey;
    std::unordered_set<std::string> taken;
};

} // namespace FSMSADF

#endif
