/*
 * Filters messages by one process-wide verbosity: a message is written only when its level is at
 * or below logLevel, so raising logLevel lets more through and the initial 0 passes level 0 and
 * below. The printers differ only in prefix.
 */
#include "base/log/log.h"

int logLevel = 0;

bool checkLogLevel(int level)
{
    return logLevel >= level;
}

int getLogLevel()
{
    return logLevel;
}

void setLogLevel(int level)
{
    logLevel = level;
}

namespace
{
void write(const char *prefix, const CString &msg, int level, std::ostream &out)
{
    if (checkLogLevel(level))
        out << prefix << msg << std::endl;
}
} // namespace

void logMsg(const CString &msg, int level, std::ostream &out)
{
    write("          ", msg, level, out);
}

void logInfo(const CString &msg, int level, std::ostream &out)
{
    write("[INFO   ] ", msg, level, out);
}

void logWarning(const CString &msg, int level, std::ostream &out)
{
    write("[WARNING] ", msg, level, out);
}

void logError(const CString &msg, int level, std::ostream &out)
{
    write("[ERROR] ", msg, level, out);
}
