// Logging with fixed prefixes, filtered by the global verbosity logLevel.
#ifndef RYVO_BASE_LOG_LOG_H
#define RYVO_BASE_LOG_LOG_H

#include <ostream>

#include "base/string/cstring.h"

extern int logLevel;

bool checkLogLevel(int level);
int getLogLevel();
void setLogLevel(int level);

void logMsg(const CString &msg, int level, std::ostream &out);
void logInfo(const CString &msg, int level, std::ostream &out);
void logWarning(const CString &msg, int level, std::ostream &out);
void logError(const CString &msg, int level, std::ostream &out);

#endif
