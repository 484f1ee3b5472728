// Random designs for end-to-end runs of the flow: from a seed, an
// architecture, an application and a settings file written into a
// directory. The same seed always gives the same files.
//
// The seed picks the platform type ("Virtual" for even seeds, "Varnel" for
// odd ones) and whether the application holds a starting mapping (seeds
// whose second bit is set): one that pins actors to processors (with a
// time slice) or only to a tile's memory, buffers to memories and channels
// to connections, and may record what other applications use. Applications have one to three
// scenarios with their own execution times and rates (multi-rate channels
// included) and consistent rates in every scenario; the throughput
// constraint is 0 or a small positive figure.
#ifndef RYVO_TESTS_FSMSADF_RESOURCE_ALLOCATION_FLOW_RANDOM_DESIGNS_H
#define RYVO_TESTS_FSMSADF_RESOURCE_ALLOCATION_FLOW_RANDOM_DESIGNS_H

#include <string>

namespace randomdesign
{

struct DesignFiles
{
    std::string settings;     // the settings file, naming the two documents
    std::string architecture; // the architecture document
    std::string application;  // the application document
    std::string result;       // where the settings have the result written
    std::string platformType;
    bool startingMapping = false;
};

// Writes the design of the seed into `dir` (which must exist). File names
// in the settings are relative to `dir`: run the program there.
DesignFiles writeRandomDesign(unsigned int seed, const std::string &dir);

} // namespace randomdesign

#endif
