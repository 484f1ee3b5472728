// The per-application driver: loads the documents named in the global
// settings and runs one flow per application.
#ifndef RYVO_TOOLS_PROCESS_H
#define RYVO_TOOLS_PROCESS_H

#include <ostream>

// True when every flow completed. Errors are thrown as CException.
bool processInputs(std::ostream &out);

#endif
