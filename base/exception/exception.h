// CException: the one exception type of the system. Thrown by value, caught
// by reference; only the entry point catches it.
#ifndef RYVO_BASE_EXCEPTION_EXCEPTION_H
#define RYVO_BASE_EXCEPTION_EXCEPTION_H

#include <ostream>

#include "base/string/cstring.h"

class CException
{
public:
    CException(const CString &message) : message(message) {}
    CException(const CException &e) = default;
    virtual ~CException() = default;

    CString getMessage() const { return message; }
    CString getCause() const { return cause; }

    // Writes the message and a line end (when not empty), then the cause
    // (when not empty) without a line end.
    std::ostream &print(std::ostream &out) const;

private:
    CString message;
    CString cause;
};

std::ostream &operator<<(std::ostream &out, const CException &e);

namespace Base
{

// "path:line: " with the path relative to the project root and without its
// extension, for messages that name their source position.
CString sourceLocation(const char *file, int line);

} // namespace Base

#define RYVO_SOURCE_LOCATION Base::sourceLocation(__FILE__, __LINE__)

#endif
