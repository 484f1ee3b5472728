// Entry point: options and settings, then one flow per application.
#include <exception>
#include <iostream>

#include "base/exception/exception.h"
#include "tools/process.h"
#include "tools/settings.h"

int main(int argc, char **argv)
{
    try
    {
        if (!initialize(argc, argv))
            return 1;
        bool ok = processInputs(globalSettings.outputStream);
        globalSettings.outputStream.flush();
        if (!globalSettings.outputStream)
            throw CException("Failed writing '" +
                             (globalSettings.outputFile.empty() ? CString("standard output")
                                                                : globalSettings.outputFile) +
                             "'.");
        return ok ? 0 : 1;
    }
    catch (const CException &e)
    {
        std::cerr << e;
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
