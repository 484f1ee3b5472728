// Schema validation: which schema a document names, where that schema is
// found offline, and checking a document against it.
//
// Invariant: validation never reaches the network and reads only local
// regular files of at most 8 MB: the schema a document names, and the parts
// that schema includes or imports. A remote schema URL is used only when
// the shipped catalog maps it to a local file. Pipes, devices, directories
// and larger files give "cannot load schema file." without being read.
// Each schema is compiled once and kept to the end of the process.
#ifndef RYVO_BASE_XML_SCHEMA_H
#define RYVO_BASE_XML_SCHEMA_H

#include <functional>

#include "base/string/cstring.h"

struct _xmlDoc;

namespace ryvo_xml_detail
{
// The local file that a schema location names: a remote URL only through
// the shipped catalog, a relative path against `baseDirectory` (the working
// directory when empty). Empty when the location names nothing readable
// offline.
CString resolveSchemaLocation(const CString &location, const CString &baseDirectory);

// Validates `doc` against the schema that its root element names (true
// when it names none). `writtenForm` gives the document serialised; it is
// the serialised form that is checked. Warns on standard error when the
// schema cannot be loaded or the document does not pass.
bool validateDocument(_xmlDoc *doc, const std::function<CString()> &writtenForm);
} // namespace ryvo_xml_detail

#endif
