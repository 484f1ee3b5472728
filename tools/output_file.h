// A result file that replaces its target only once it is complete. The
// text goes to a private temporary file (mkstemp) in the target's own
// directory and is renamed over the target by commit(); until then the
// previous file stays as it was, and a file that is never committed is
// removed. The target must be a regular file or not exist yet; a symbolic
// link is followed to the file it names, so the link itself stays.
#ifndef RYVO_TOOLS_OUTPUT_FILE_H
#define RYVO_TOOLS_OUTPUT_FILE_H

#include <fstream>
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

    // Closes the text and renames it over the target; throws CException
    // ("Failed writing '<target>'.") when a write or the rename failed.
    void commit();

    // The file that a write to `target` replaces: the target, or the file
    // its symbolic link names. Throws CException as the constructor does.
    static CString replacedFile(const CString &target);

private:
    CString targetName;
    CString tempName;
    std::ofstream out;
    bool committed = false;
};

#endif
