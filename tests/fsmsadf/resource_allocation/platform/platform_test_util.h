// Helpers for the platform and binding tests: reading architecture graphs
// and mappings from fixtures or text, writing them out as canonical text,
// and the two-tile, two-scenario model most binding tests work on.
#ifndef RYVO_TESTS_FSMSADF_PLATFORM_PLATFORM_TEST_UTIL_H
#define RYVO_TESTS_FSMSADF_PLATFORM_PLATFORM_TEST_UTIL_H

#include <memory>
#include <string>
#include <vector>

#include "base/xml/xml.h"
#include "fsmsadf/base/graph.h"
#include "fsmsadf/resource_allocation/platform/platform_binding.h"
#include "fsmsadf/resource_allocation/platform/platform_graph.h"

namespace plattest
{

// The serialised node without the XML declaration and without the blanks
// between tags, so that written trees and indented fixtures compare.
std::string canonical(CXmlNode *node);
std::string canonical(const std::string &xml);

// An empty element of that name with every attribute of the list but the
// one at index `missing`, for tests of mandatory attributes.
std::string elementWithout(const std::string &name, const std::vector<std::string> &attributes, size_t missing);

// The first element of that name below the root of a document (or the
// root itself).
CXmlNodePtr element(CXmlDocument *doc, const std::string &name);

std::unique_ptr<FSMSADF::PlatformGraph> readArch(CXmlDocument *doc);
std::unique_ptr<FSMSADF::PlatformGraph> readArchFile(const std::string &path);
std::unique_ptr<FSMSADF::PlatformGraph> readArchString(const std::string &xml);
std::string writeArch(const FSMSADF::PlatformGraph &g);

// The binding written into a new mapping element, canonical.
std::string writeMapping(const FSMSADF::PlatformBinding &b);
// The same with the resourceUsage element taken out.
std::string writeScenarios(const FSMSADF::PlatformBinding &b);
std::string writeResourceUsage(const FSMSADF::PlatformBinding &b);

// The two-tile platform and the two-scenario application of the fixtures
// (tests/data/platform), with a new empty binding created over both.
struct TwoTileModel
{
    TwoTileModel();

    // A new binding with all its child bindings.
    std::unique_ptr<FSMSADF::PlatformBinding> newBinding(const char *name = "") const;
    // A new binding that read the mapping element of the fixture or text.
    std::unique_ptr<FSMSADF::PlatformBinding> readMappingFile(const std::string &path) const;
    std::unique_ptr<FSMSADF::PlatformBinding> readMappingString(const std::string &xml) const;
    std::unique_ptr<FSMSADF::PlatformBinding> readMapping(CXmlDocument *doc) const;

    FSMSADF::Scenario *scenario(const char *name) const { return app->getScenario(name); }
    FSMSADF::Actor *actor(const char *scenario, const char *name) const;
    FSMSADF::Channel *channel(const char *scenario, const char *name) const;

    std::unique_ptr<FSMSADF::Graph> app;
    std::unique_ptr<FSMSADF::PlatformGraph> arch;
};

// The bindings of one tile of a binding, by tile name.
FSMSADF::TileBinding *tileBinding(const FSMSADF::PlatformBinding &b, const char *tile);
FSMSADF::ProcessorBinding *processorBinding(const FSMSADF::PlatformBinding &b, const char *tile);
FSMSADF::NetworkInterfaceBinding *niBinding(const FSMSADF::PlatformBinding &b, const char *tile);

// A schedule as the names of its actors, "@" and the start of its periodic
// regime ("ab@0").
std::string scheduleText(const FSMSADF::StaticOrderSchedule &s);

} // namespace plattest

#endif
