/*
 * Builds a template path ending in six X characters, lets mkstemp fill them in and create the
 * file, then closes the descriptor and hands back only the name.
 */
#include "base/tempfile/tempfile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "base/exception/exception.h"

CString tempFileName(const CString &directory, const CString &prefix)
{
    CString pattern = (directory.empty() ? CString(".") : directory) + "/" + prefix + "XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    // mkstemp rewrites this buffer in place and needs a terminated string.
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd < 0)
        throw CException("Cannot create a temporary file in '" + directory + "': " +
                         CString(std::strerror(errno)) + ".");
    close(fd);
    return CString(buf.data());
}
