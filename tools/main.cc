// Entry point: options and settings, then one flow per application.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <new>

#include "base/exception/exception.h"
#include "tools/process.h"
#include "tools/settings.h"

int main(int argc, char **argv)
{
    // A reader that goes away (`| head`) makes writes fail with EPIPE, which
    // the write checks report, instead of killing the process unheard.
    std::signal(SIGPIPE, SIG_IGN);
    // Likewise a write beyond the file-size limit fails with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
    // A printed design of many megabytes goes to a pipe or file in 64 KB
    // writes instead of 4 KB ones; a terminal keeps its line buffering.
    if (!isatty(STDOUT_FILENO))
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    try
    {
        if (!initialize(argc, argv))
            return 1;
        std::ostream &out = globalSettings.getOutputStream();
        bool ok = processInputs(out);
        out.flush();
        if (!out)
            throw CException("Failed writing '" +
                             (globalSettings.outputFile.empty() ? CString("standard output")
                                                                : globalSettings.outputFile) +
                             "'.");
        // A run that failed keeps the previous output file.
        if (ok)
            globalSettings.commitOutput();
        return ok ? 0 : 1;
    }
    catch (const CException &e)
    {
        std::cerr << e;
    }
    catch (const std::bad_alloc &)
    {
        // The flow steps name themselves (see RyvoFlowBase::run); this is
        // the reading of the documents or the writing of a result.
        std::cerr << "Out of memory while reading the documents or writing the result." << std::endl;
    }
    catch (const std::exception &e)
    {
        std::cerr << "Error: " << e.what() << std::endl;
    }
    catch (int)
    {
        // The XML layer's document constructors signal a failure of the
        // XML library itself this way.
        std::cerr << "Error: the XML library failed." << std::endl;
    }
    catch (...)
    {
        std::cerr << "Error: unexpected failure." << std::endl;
    }
    return 1;
}
