// Result files written whole or not at all.
#include "tools/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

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
    CString pattern = directoryOf(file) + "/." + baseNameOf(file) + ".XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        throw CException("Failed opening '" + target + "'.");
    tempName = pattern;
    // The result gets the mode of the file it replaces, or that of a new file.
    struct stat st;
    const mode_t mode = stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : newFileMode();
    const bool modeSet = fchmod(fd, mode) == 0;
    close(fd);
    out.open(tempName.c_str(), std::ios::out | std::ios::trunc);
    if (!modeSet || !out.is_open())
    {
        unlink(tempName.c_str());
        throw CException("Failed opening '" + target + "'.");
    }
}

OutputFile::~OutputFile()
{
    if (!committed)
    {
        out.close();
        unlink(tempName.c_str());
    }
}

void OutputFile::commit()
{
    out.flush();
    out.close();
    if (out.fail())
        throw CException("Failed writing '" + targetName + "'.");
    // Resolved again: the link may have been changed while the flow ran.
    const CString file = replacedFile(targetName);
    if (rename(tempName.c_str(), file.c_str()) != 0)
        throw CException("Failed writing '" + targetName + "'.");
    committed = true;
}
