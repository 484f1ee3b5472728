// Result files written whole or not at all.
#include "tools/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "base/exception/exception.h"

namespace
{
CString directoryOf(const CString &path)
{
    const size_t slash = path.rfind('/');
    if (slash == CString::npos)
        return ".";
    return slash == 0 ? CString("/") : CString(path.substr(0, slash));
}

CString baseNameOf(const CString &path)
{
    const size_t slash = path.rfind('/');
    return slash == CString::npos ? path : CString(path.substr(slash + 1));
}

// The mode a newly created file would get: 0666 without the umask.
mode_t newFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}
} // namespace

CString OutputFile::replacedFile(const CString &target)
{
    struct stat link;
    if (lstat(target.c_str(), &link) != 0)
        return target; // a new file
    CString file = target;
    if (S_ISLNK(link.st_mode))
    {
        std::unique_ptr<char, decltype(&free)> resolved(realpath(target.c_str(), nullptr), &free);
        if (!resolved)
            throw CException("Output file '" + target + "' is a dangling symbolic link.");
        file = CString(resolved.get());
    }
    struct stat st;
    if (stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw CException("Output file '" + target + "' is not a regular file.");
    return file;
}

OutputFile::OutputFile(const CString &target) : targetName(target)
{
    const CString file = replacedFile(target);
    CString pattern = directoryOf(file) + "/" + baseNameOf(file) + ".partial.XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        throw CException("Failed opening '" + target + "'.");
    tempName = pattern;
    // The result gets the mode of the file it replaces, or that of a new file.
    struct stat st;
    const mode_t mode = stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : newFileMode();
    if (fchmod(fd, mode) != 0)
    {
        close(fd);
        unlink(tempName.c_str());
        throw CException("Failed opening '" + target + "'.");
    }
    // The text goes through mkstemp's own descriptor, which the buffer
    // closes: the file is never opened again by name.
    try
    {
        buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::out, size_t(1) << 16);
    }
    catch (...)
    {
        close(fd);
        unlink(tempName.c_str());
        throw;
    }
    out.rdbuf(buffer.get());
}

OutputFile::~OutputFile()
{
    if (!committed)
    {
        if (buffer)
            buffer->close();
        unlink(tempName.c_str());
    }
}

void OutputFile::commit()
{
    out.flush();
    // On disk before the rename, so that the name never points to a file
    // whose text a crash could still lose.
    bool written = bool(out) && fsync(buffer->fd()) == 0;
    written = buffer->close() != nullptr && written;
    if (!written)
        throw CException("Failed writing '" + targetName + "'.");
    // Resolved again: the link may have been changed while the flow ran.
    const CString file = replacedFile(targetName);
    if (rename(tempName.c_str(), file.c_str()) != 0)
        throw CException("Failed writing '" + targetName + "'.");
    committed = true;
}

bool reserveStandardDescriptors()
{
    bool outputClosed = false;
    for (int fd = 0; fd <= 2; fd++)
    {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is this one: the lower ones are open.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd)
            throw CException("Standard stream " + CString(fd) + " is closed and '/dev/null' cannot take its place.");
        if (fd == 1)
            outputClosed = true;
    }
    return outputClosed;
}
