// A result file that replaces its target only once it is complete. The
// text goes to a private temporary file, NAME.partial.XXXXXX (mkstemp) in
// the target's own directory, written through the descriptor that mkstemp
// opened, and is flushed to disk and renamed over the target by commit();
// until then the previous file stays as it was, and a file that is never
// committed is removed (a run killed during the write leaves it behind).
// The target must be a regular file or not exist yet; a symbolic link is
// followed to the file it names, so the link itself stays.
#ifndef RYVO_TOOLS_OUTPUT_FILE_H
#define RYVO_TOOLS_OUTPUT_FILE_H

#include <ext/stdio_filebuf.h>

#include <memory>
#include <ostream>

#include "base/string/cstring.h"

class OutputFile
{
public:
    // Creates the temporary file. Throws CException for a target that is
    // not a regular file, a dangling symbolic link, or a directory where no
    // file can be created ("Failed opening '<target>'.").
    explicit OutputFile(const CString &target);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    std::ostream &stream() { return out; }
    const CString &target() const { return targetName; }
    // The temporary file that receives the text.
    const CString &temporaryFile() const { return tempName; }

    // Writes the text to disk, closes it and renames it over the target;
    // throws CException ("Failed writing '<target>'.") when a write, the
    // flush to disk or the rename failed. The target is then as it was.
    void commit();

    // The file that a write to `target` replaces: the target, or the file
    // its symbolic link names. Throws CException as the constructor does.
    static CString replacedFile(const CString &target);

private:
    CString targetName;
    CString tempName;
    std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> buffer;
    std::ostream out{nullptr};
    bool committed = false;
};

// Opens /dev/null on every standard descriptor (0, 1, 2) that is closed, so
// that no file the run opens later gets one of these numbers: a result
// file on descriptor 1 would also receive everything written to standard
// output. Call it before any file is opened; it returns whether standard
// output was closed.
bool reserveStandardDescriptors();

#endif
