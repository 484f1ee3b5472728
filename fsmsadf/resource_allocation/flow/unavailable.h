// Steps of the allocation that are not built yet. Each reports that it is
// not available and fails, so that a flow ends as failed ("Failed to
// complete flow.") instead of handing on a mapping nobody computed.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_UNAVAILABLE_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_UNAVAILABLE_H

#include <iostream>

#include "base/exception/exception.h"
#include "base/log/log.h"

namespace FSMSADF
{

// Logs "<what> is not available." as an error; the step's result, false.
inline bool stepNotAvailable(const CString &what)
{
    logError(what + " is not available.", 0, std::cerr);
    return false;
}

// For operations that give a value instead of a step result.
[[noreturn]] inline void operationNotAvailable(const CString &what)
{
    throw CException(what + " is not available.");
}

} // namespace FSMSADF

#endif
