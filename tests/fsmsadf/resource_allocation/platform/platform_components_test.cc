// Processors, memories, network interfaces and memory kinds: reading,
// writing, copying and the reader's messages.
#include <gtest/gtest.h>

#include <memory>

#include "base/xml/xml.h"
#include "tests/fsmsadf/base/app_test_util.h"
#include "fsmsadf/resource_allocation/platform/memory.h"
#include "fsmsadf/resource_allocation/platform/memory_type.h"
#include "fsmsadf/resource_allocation/platform/networkinterface.h"
#include "fsmsadf/resource_allocation/platform/processor.h"

using namespace FSMSADF;
using apptest::errorOf;

namespace
{

// Starting identity of each component that readElement builds: no parent and id 0. The name
// attribute replaces the placeholder name during reading, as the cpu0 check shows.
const GraphComponent noParent(nullptr, 0, "(no name)");

// Reads the root element of the text into a new component of type T.
template <class T> std::unique_ptr<T> readElement(const std::string &xml)
{
    // The unique_ptr takes the component before readXML runs, so a reader that throws halfway does
    // not leak it; readError depends on such throws.
    std::unique_ptr<T> c(new T(noParent));
    // The parsed element is a temporary that lives until the end of this statement, which covers
    // the whole readXML call. A component must therefore not keep pointers into the XML.
    c->readXML(apptest::parseElement(xml).get());
    return c;
}

// Gives the reader's message, or an empty string when the text reads without an error. The
// component itself is discarded in both cases.
template <class T> std::string readError(const std::string &xml)
{
    return errorOf([&] { readElement<T>(xml); });
}

// The component written into a new element of that name, serialised.
template <class T> std::string written(const T &c, const char *element)
{
    // The caller picks the element name; writeXML fills in only the attributes and children of the
    // node it is given.
    CXmlNodePtr node(CNewNode(element));
    c.writeXML(node.get());
    return apptest::elementText(node.get());
}

} // namespace

TEST(MemoryType, TextsAndCodes)
{
    const char *texts[] = {"instr", "data", "commin", "commout", "shared"};
    // Checks both directions, code to text and text to code, so the order of the array is the
    // numbering: "instr" is 0 and "shared" is 4.
    for (int code = 0; code < 5; code++)
    {
        EXPECT_EQ(MemoryType(code).toString(), texts[code]);
        EXPECT_TRUE(MemoryType(CString(texts[code])) == code);
    }
    // Anything else, also a different case or no text, is shared.
    for (const char *other : {"", "Data", "INSTR", "flash", "shared "})
        EXPECT_TRUE(MemoryType(CString(other)) == MemoryType::MemShared) << other;
    // A code beyond the known range gets the same fallback text as an unknown name.
    EXPECT_EQ(MemoryType(7).toString(), "shared");
    // Equality compares the kind, no matter whether it was built from a text or from a code.
    EXPECT_TRUE(MemoryType("data") == MemoryType(1));
    EXPECT_FALSE(MemoryType("data") == MemoryType("instr"));
}

TEST(Processor, ReadsAndWritesTdmaArbitration)
{
    // The second arbitration child has a type that the reader would reject, so a successful read
    // proves that only the first one is looked at.
    auto p = readElement<Processor>("<processor name=\"cpu0\" type=\"arm\"><arbitration type=\"TDMA\" "
                                    "wheelsize=\"0x10\" contextSwitchOverhead=\"2\" slotLength=\"4\" "
                                    "preemptive=\"true\"/><arbitration type=\"bogus\"/></processor>");
    EXPECT_EQ(p->getName(), "cpu0");
    EXPECT_EQ(p->getType(), "arm");
    EXPECT_EQ(p->getArbitrationType(), "TDMA");
    // The 0x prefix is honoured, so "0x10" is 16; writing turns it into decimal.
    EXPECT_EQ(p->getWheelsize(), 16);
    EXPECT_EQ(p->getContextSwitchOverhead(), 2);
    EXPECT_EQ(p->getSlotLength(), 4);
    EXPECT_TRUE(p->isPreemptive());
    // Attributes come out in the writer's fixed order, with slotLength ahead of
    // contextSwitchOverhead, not in the order of the input. The ignored second arbitration is
    // gone.
    EXPECT_EQ(written(*p, "processor"),
              "<processor name=\"cpu0\" type=\"arm\">\n  <arbitration type=\"TDMA\" wheelsize=\"16\" "
              "slotLength=\"4\" contextSwitchOverhead=\"2\" preemptive=\"true\"/>\n</processor>\n");
}

TEST(Processor, OptionalSlotLengthAndPreemptiveFlag)
{
    // Only the exact text "true" switches preemption on. Other values, even "True" and "1", read
    // as false without an error, although leaving the attribute out altogether is an error.
    for (const char *value : {"True", "1", "false", "yes"})
    {
        auto p = readElement<Processor>(std::string("<processor name=\"p\" type=\"dsp\"><arbitration type=\"TDMA\" "
                                                    "wheelsize=\"10\" contextSwitchOverhead=\"1\" preemptive=\"") +
                                        value + "\"/></processor>");
        // A missing slotLength is accepted and reads as 0.
        EXPECT_EQ(p->getSlotLength(), 0);
        EXPECT_FALSE(p->isPreemptive()) << value;
        EXPECT_NE(written(*p, "processor").find("preemptive=\"false\""), std::string::npos);
    }
}

// A processor without arbitration keeps no arbitration: it is written
// without an arbitration child, so that the written element reads again.
TEST(Processor, WithoutArbitrationRoundTrips)
{
    auto p = readElement<Processor>("<processor name=\"p\" type=\"arm\"/>");
    EXPECT_EQ(p->getArbitrationType(), "");
    EXPECT_EQ(p->getWheelsize(), 0);
    // The default without arbitration is preemptive, the opposite of what an unrecognised
    // attribute value gives.
    EXPECT_TRUE(p->isPreemptive());
    std::string text = written(*p, "processor");
    EXPECT_EQ(text, "<processor name=\"p\" type=\"arm\"/>\n");
    auto again = readElement<Processor>(text);
    EXPECT_EQ(written(*again, "processor"), text);
}

TEST(Processor, ArbitrationTypeStoredBeforeRejection)
{
    // Built by hand instead of through readElement, because the half-read component has to survive
    // the exception to be inspected.
    std::unique_ptr<Processor> p(new Processor(noParent));
    apptest::ParsedElement e =
        apptest::parseElement("<processor name=\"p\" type=\"arm\"><arbitration type=\"tdma\" wheelsize=\"5\"/></processor>");
    // The type is compared with its case: "tdma" is not "TDMA".
    EXPECT_EQ(errorOf([&] { p->readXML(e.get()); }), "Invalid graph, arbitration type not supported.");
    // The type is stored first and checked afterwards, and the wheel size is read only after the
    // check. A failed read thus leaves "tdma" in place while the given wheel size of 5 never
    // arrives.
    EXPECT_EQ(p->getArbitrationType(), "tdma");
    EXPECT_EQ(p->getWheelsize(), 0);
}

TEST(Processor, CloneCopiesEverySetting)
{
    // Each setting differs from what a processor without arbitration holds; "no" gives false
    // against a default of true. A setting forgotten in the copy would change the written text.
    auto p = readElement<Processor>("<processor name=\"cpu\" type=\"arm\"><arbitration type=\"TDMA\" wheelsize=\"9\" "
                                    "contextSwitchOverhead=\"3\" slotLength=\"2\" preemptive=\"no\"/></processor>");
    GraphComponent tile(nullptr, 4, "t");
    // Parent and id come from the argument, but the name comes from the source: the copy made with
    // "other" still writes "cpu".
    std::unique_ptr<Processor> copies[] = {std::unique_ptr<Processor>(p->clone(GraphComponent(&tile, 5, "other"))),
                                           std::unique_ptr<Processor>(p->cloneFrom(GraphComponent(&tile, 5)))};
    for (const auto &copy : copies)
    {
        EXPECT_EQ(copy->getParent(), &tile);
        EXPECT_EQ(copy->getId(), 5u);
        EXPECT_EQ(written(*copy, "processor"), written(*p, "processor"));
    }
    // Unlike the two copying calls, create takes the name from the argument as well and carries
    // over no settings.
    std::unique_ptr<Processor> empty(p->create(GraphComponent(&tile, 1, "e")));
    EXPECT_EQ(empty->getName(), "e");
    EXPECT_EQ(empty->getType(), "");
}

TEST(Memory, SizesKindsAndCopies)
{
    // Number texts follow C prefixes: "0x100" is 256 and "010" is octal 8. Digits are read up to
    // the first foreign character, so "12kb" is 12 and "abc" is 0. 4294967295 is the largest size
    // that fits.
    struct Case
    {
        const char *size;
        unsigned int expected;
    } sizes[] = {{"0x100", 256}, {"010", 8}, {"4294967295", 4294967295u}, {"12kb", 12}, {"abc", 0}};
    for (const Case &c : sizes)
        EXPECT_EQ(readElement<Memory>(std::string("<memory name=\"m\" size=\"") + c.size + "\"/>")->getSize(),
                  c.expected)
            << c.size;

    // The type is optional; a memory without one becomes shared, and the writer then states that
    // explicitly.
    auto untyped = readElement<Memory>("<memory name=\"m\" size=\"4\"/>");
    EXPECT_EQ(written(*untyped, "memory"), "<memory name=\"m\" size=\"4\" type=\"shared\"/>\n");
    auto oddCase = readElement<Memory>("<memory name=\"m\" size=\"4\" type=\"Instr\"/>");
    EXPECT_EQ(oddCase->getType().toString(), "shared");
    auto data = readElement<Memory>("<memory name=\"m\" size=\"4\" type=\"data\"/>");
    std::unique_ptr<Memory> copy(data->clone(GraphComponent(nullptr, 2)));
    EXPECT_EQ(written(*copy, "memory"), "<memory name=\"m\" size=\"4\" type=\"data\"/>\n");
}

TEST(NetworkInterface, ReadWriteAndClone)
{
    auto ni = readElement<NetworkInterface>("<networkInterface name=\"ni\" nrInConnections=\"3\" "
                                            "nrOutConnections=\"0x2\" inBandwidth=\"0.1234567\" "
                                            "outBandwidth=\"1e3\"/>");
    EXPECT_EQ(ni->getNrInConnections(), 3u);
    EXPECT_EQ(ni->getNrOutConnections(), 2u);
    // Bandwidths are written with six significant digits, so 0.1234567 becomes 0.123457 and a
    // written file may not restore the exact value.
    EXPECT_EQ(written(*ni, "networkInterface"),
              "<networkInterface name=\"ni\" nrInConnections=\"3\" nrOutConnections=\"2\" "
              "inBandwidth=\"0.123457\" outBandwidth=\"1000\"/>\n");

    Connection *fake = reinterpret_cast<Connection *>(ni.get()); // never dereferenced
    ni->addOutConnection(fake);
    // Adding the same connection twice keeps two entries: the list does not filter duplicates, so
    // callers must attach a connection once.
    ni->addOutConnection(fake);
    EXPECT_EQ(ni->getOutConnections().size(), 2u);
    std::unique_ptr<NetworkInterface> copy(ni->clone(GraphComponent(nullptr, 1)));
    // A clone starts without connections. The text comparison below cannot show this, because
    // connections are not part of an interface's element.
    EXPECT_TRUE(copy->getOutConnections().empty());
    EXPECT_EQ(written(*copy, "networkInterface"), written(*ni, "networkInterface"));
}

TEST(PlatformComponents, MissingAttributeMessages)
{
    // slotLength is left out on purpose, since it is optional. This complete set is the
    // counterpart to the failing cases.
    const std::string tdma = "type=\"TDMA\" wheelsize=\"1\" contextSwitchOverhead=\"1\" preemptive=\"true\"";
    struct Case
    {
        std::string xml;
        std::string message;
    };
    // The reader stops at the first problem, so each case supplies whatever is checked before the
    // attribute it leaves out. "RR" lacks a wheel size too, yet the type is what gets reported.
    const Case processorCases[] = {
        {"<processor type=\"arm\"/>", "Invalid graph, missing processor name."},
        {"<processor name=\"p\"/>", "Invalid graph, missing processor type."},
        {"<processor name=\"p\" type=\"arm\"><arbitration wheelsize=\"1\"/></processor>",
         "Invalid graph, missing arbitration type."},
        {"<processor name=\"p\" type=\"arm\"><arbitration type=\"RR\"/></processor>",
         "Invalid graph, arbitration type not supported."},
        {"<processor name=\"p\" type=\"arm\"><arbitration type=\"TDMA\" contextSwitchOverhead=\"1\" "
         "preemptive=\"true\"/></processor>",
         "Invalid graph, missing TDMA wheelsize."},
        {"<processor name=\"p\" type=\"arm\"><arbitration type=\"TDMA\" wheelsize=\"1\" "
         "preemptive=\"true\"/></processor>",
         "Invalid graph, missing contextSwitchOverhead."},
        {"<processor name=\"p\" type=\"arm\"><arbitration type=\"TDMA\" wheelsize=\"1\" "
         "contextSwitchOverhead=\"1\"/></processor>",
         "Invalid graph, missing preemptive."},
    };
    for (const Case &c : processorCases)
        EXPECT_EQ(readError<Processor>(c.xml), c.message) << c.xml;
    // With nothing required missing the message is empty, which shows that the failures above come
    // from the omitted attributes.
    EXPECT_EQ(readError<Processor>("<processor name=\"p\" type=\"arm\"><arbitration " + tdma + "/></processor>"), "");

    EXPECT_EQ(readError<Memory>("<memory size=\"1\"/>"), "Invalid graph, missing memory name.");
    EXPECT_EQ(readError<Memory>("<memory name=\"m\"/>"), "Invalid graph, missing memory size.");

    const char *niAttributes[] = {"name", "nrInConnections", "nrOutConnections", "inBandwidth", "outBandwidth"};
    const char *niMessages[] = {"Invalid graph, missing network interface name.",
                                "Invalid graph, missing nrInConnections.", "Invalid graph, missing nrOutConnections.",
                                "Invalid graph, missing inBandwidth.", "Invalid graph, missing outBandwidth."};
    // Each round leaves out one attribute and keeps the other four. The value "1" serves as a name
    // and as a number, so nothing else can fail.
    for (int missing = 0; missing < 5; missing++)
    {
        std::string xml = "<networkInterface";
        for (int a = 0; a < 5; a++)
            if (a != missing)
                xml += std::string(" ") + niAttributes[a] + "=\"1\"";
        xml += "/>";
        EXPECT_EQ(readError<NetworkInterface>(xml), niMessages[missing]) << xml;
    }
}

namespace
{

// Sizes, counts and times that their type cannot hold are refused with the
// element, the attribute and the value, instead of wrapping.
TEST(PlatformComponents, OutOfRangeNumbersAreRefused)
{
    const std::string u32 = " is out of range (0 to 4294967295).";
    const std::string i32 = " is out of range (-2147483648 to 2147483647).";
    // Ends right after the equals sign so that a test can append the quoted value and close the
    // element.
    const std::string ni = "<networkInterface name=\"n\" nrOutConnections=\"1\" inBandwidth=\"1\" "
                           "outBandwidth=\"1\" nrInConnections=";
    // 4294967296 is 2 to the power 32, one past the limit; cut to 32 bits it would silently become
    // 0.
    EXPECT_EQ(readError<Memory>("<memory name=\"m\" size=\"4294967296\" type=\"data\"/>"),
              "Value '4294967296' of attribute 'size' of element 'memory'" + u32);
    // A negative size must not turn into 4294967295 through unsigned conversion.
    EXPECT_EQ(readError<Memory>("<memory name=\"m\" size=\"-1\" type=\"data\"/>"),
              "Value '-1' of attribute 'size' of element 'memory'" + u32);
    EXPECT_EQ(readError<NetworkInterface>(ni + "\"8589934592\"/>"),
              "Value '8589934592' of attribute 'nrInConnections' of element 'networkInterface'" + u32);
    // The wheel size is signed, so its limit is 2147483647 and this value is one too many. The
    // message names the arbitration element that carries the attribute, not the processor around
    // it.
    EXPECT_EQ(readError<Processor>("<processor name=\"p\" type=\"arm\"><arbitration type=\"TDMA\" "
                                   "wheelsize=\"2147483648\" contextSwitchOverhead=\"0\" preemptive=\"true\"/>"
                                   "</processor>"),
              "Value '2147483648' of attribute 'wheelsize' of element 'arbitration'" + i32);
}

} // namespace
