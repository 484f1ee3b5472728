#include "base/exception/exception.h"

std::ostream &CException::print(std::ostream &out) const
{
    if (!message.empty())
        out << message << std::endl;
    if (!cause.empty())
        out << cause;
    return out;
}

std::ostream &operator<<(std::ostream &out, const CException &e)
{
    return e.print(out);
}

namespace Base
{

CString sourceLocation(const char *file, int line)
{
    // The build maps the project root away from __FILE__; strip the
    // extension so that messages name "dir/file".
    CString path(file);
    CString::size_type slash = path.rfind('/');
    CString::size_type dot = path.rfind('.');
    if (dot != CString::npos && (slash == CString::npos || dot > slash))
        path.erase(dot);
    return path + ":" + CString(line) + ": ";
}

} // namespace Base
