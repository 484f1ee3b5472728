// Temporary files. The file is created (empty, mode 0600) so that no other
// process can take the name between choosing it and using it; the caller
// uses and removes it.
#ifndef RYVO_BASE_TEMPFILE_TEMPFILE_H
#define RYVO_BASE_TEMPFILE_TEMPFILE_H

#include "base/string/cstring.h"

// Returns the name of a new, empty file in `directory` whose name starts
// with `prefix`. Throws CException when no such file can be created.
CString tempFileName(const CString &directory, const CString &prefix);

#endif
