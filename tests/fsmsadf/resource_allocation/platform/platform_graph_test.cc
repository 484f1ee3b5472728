// Architecture graphs: tiles, connections and the platform graph, their
// XML, lookups, reading order and copies.
#include <gtest/gtest.h>

#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;
using apptest::errorOf;
using plattest::readArchFile;
using plattest::readArchString;
using plattest::writeArch;

namespace
{

// Wraps the body in the root element and a named graph; the name is needed because the reader
// refuses a graph without one.
std::string archDoc(const std::string &body)
{
    return "<ryvo type=\"fsmsadf\"><architectureGraph name=\"g\">" + body + "</architectureGraph></ryvo>";
}

// The interface is called "n" because connection() below names "n" at both ends.
const char *niA = "<networkInterface name=\"n\" nrInConnections=\"1\" nrOutConnections=\"1\" "
                  "inBandwidth=\"1\" outBandwidth=\"1\"/>";

// With the default body a tile can be an end of connection(). A test that passes its own body must
// include niA if it wants to connect the tile.
std::string tile(const std::string &name, const std::string &body = niA)
{
    return "<tile name=\"" + name + "\">" + body + "</tile>";
}

std::string connection(const std::string &name, const std::string &src, const std::string &dst)
{
    return "<connection name=\"" + name + "\" srcTile=\"" + src + "\" srcNetworkInterface=\"n\" dstTile=\"" +
           dst + "\" dstNetworkInterface=\"n\" latency=\"1\"/>";
}

} // namespace

TEST(PlatformGraph, ArchitectureDocumentsRoundTrip)
{
    for (const std::string &path : {testutil::dataPath("platform/arch-two-tiles.xml"),
                                    testutil::examplePath("example-arch.xml")})
    {
        // The first written text is the reference, not the input file, whose layout may differ.
        // Reading that text and writing it again must change nothing.
        auto g1 = readArchFile(path);
        std::string w1 = writeArch(*g1);
        // writeArch gives only the architectureGraph element, so the root is put around it again
        // before reading.
        auto g2 = readArchString("<ryvo type=\"fsmsadf\">" + w1 + "</ryvo>");
        EXPECT_EQ(writeArch(*g2), w1) << path;
        EXPECT_EQ(g2->getTiles().size(), 2u);
        EXPECT_EQ(g2->getConnections().size(), 2u);
    }
}

TEST(PlatformGraph, ReadsEveryComponentOfTheFixture)
{
    auto g = readArchFile(testutil::dataPath("platform/arch-two-tiles.xml"));
    EXPECT_EQ(g->getName(), "arch2");
    Tile *t1 = g->getTile("t1");
    // Ids count from 0 in reading order, so the second tile has id 1. The unsigned literal in the
    // next check selects the lookup by id, which must agree with the lookup by name.
    EXPECT_EQ(t1->getId(), 1u);
    EXPECT_EQ(g->getTile(1u), t1);
    EXPECT_EQ(t1->getPlatformGraph(), g.get());
    EXPECT_EQ(t1->getProcessor("p1")->getType(), "dsp");
    EXPECT_EQ(t1->getProcessor("p1")->getWheelsize(), 20);
    // Memories are numbered within their tile, separately from the tiles themselves.
    EXPECT_EQ(t1->getMemory("dmem1")->getId(), 1u);
    EXPECT_EQ(t1->getMemory("dmem1")->getSize(), 400u);
    EXPECT_DOUBLE_EQ(t1->getNetworkInterface("ni1")->getInBandwidth(), 50.5);

    Connection *c10 = g->getConnection("c10");
    EXPECT_EQ(c10->getId(), 1u);
    EXPECT_EQ(g->getConnection(1u), c10);
    EXPECT_EQ(c10->getLatency(), 4);
    // The connection holds pointers to the very interfaces owned by the tiles, so identity is
    // compared here, not just names.
    EXPECT_EQ(c10->getSrcNetworkInterface(), t1->getNetworkInterface("ni1"));
    EXPECT_EQ(c10->getDstNetworkInterface(), g->getTile("t0")->getNetworkInterface("ni0"));
    EXPECT_EQ(c10->getPlatformGraph(), g.get());
    // An assertion rather than an expectation, because front() on an empty list would be
    // undefined. The connection is listed at its source interface.
    ASSERT_EQ(t1->getNetworkInterface("ni1")->getOutConnections().size(), 1u);
    EXPECT_EQ(t1->getNetworkInterface("ni1")->getOutConnections().front(), c10);
}

TEST(PlatformGraph, LookupFailures)
{
    auto g = readArchFile(testutil::dataPath("platform/arch-two-tiles.xml"));
    Tile *t0 = g->getTile("t0");
    // A failed lookup, by name or by id, throws an error that quotes the key instead of returning
    // null. Callers therefore use the result without a null check.
    struct Case
    {
        std::function<void()> lookup;
        const char *message;
    } cases[] = {
        {[&] { g->getTile("x"); }, "Platfrom graph does not contain a connection with name 'x'."},
        {[&] { g->getTile(7u); }, "Platfrom graph does not contain a connection with name '7'."},
        {[&] { g->getConnection("x"); }, "Platfrom graph does not contain a connection with name 'x'."},
        {[&] { g->getConnection(7u); }, "Platfrom graph does not contain a connection with id '7'."},
        {[&] { t0->getProcessor("x"); }, "Tile does not contain a processor with name 'x'."},
        {[&] { t0->getMemory("x"); }, "Tile does not contain a memory with name 'x'."},
        {[&] { t0->getNetworkInterface("x"); }, "Tile does not contain a network interface withh name 'x'."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf(c.lookup), c.message);
}

TEST(PlatformGraph, EmptyGraphAndUnknownChildren)
{
    // Children that the graph does not know are skipped without an error, and they are not kept:
    // the graph is written back as an empty element.
    auto g = readArchString(archDoc("<comment/><bus name=\"x\"/>"));
    EXPECT_TRUE(g->getTiles().empty());
    EXPECT_TRUE(g->getConnections().empty());
    EXPECT_EQ(writeArch(*g), "<architectureGraph name=\"g\"/>");

    // The name is required even when the graph has no content.
    EXPECT_EQ(errorOf([] { readArchString("<ryvo type=\"fsmsadf\"><architectureGraph/></ryvo>"); }),
              "Invalid graph, missing platform graph name.");
}

TEST(PlatformGraph, ConnectionsNeedTheirTilesBeforeThem)
{
    // Tiles and connections may interleave as long as a connection comes
    // after the tiles it names; written back, all tiles come first.
    auto g = readArchString(archDoc(tile("A") + connection("c", "A", "A") + tile("B")));
    std::string w = writeArch(*g);
    EXPECT_LT(w.find("<tile name=\"B\""), w.find("<connection name=\"c\""));
    // The connection read between the two tiles does not use up a tile number, so B is still 1.
    EXPECT_EQ(g->getTile("B")->getId(), 1u);

    // End points are looked up while the connection is being read, not after the whole graph. B
    // appears later in the document and is therefore unknown at that moment.
    EXPECT_EQ(errorOf([] { readArchString(archDoc(tile("A") + connection("c", "A", "B") + tile("B"))); }),
              "Platfrom graph does not contain a connection with name 'B'.");
}

TEST(PlatformGraph, DuplicateTileNamesResolveToTheFirst)
{
    // Duplicate names are accepted. A lookup by name, including the one made for a connection's
    // ends, stops at the first match.
    auto g = readArchString(archDoc(tile("A") + tile("A") + connection("c", "A", "A")));
    ASSERT_EQ(g->getTiles().size(), 2u);
    Tile *first = g->getTiles()[0].get();
    EXPECT_EQ(g->getTile("A"), first);
    EXPECT_EQ(g->getConnection("c")->getSrcNetworkInterface()->getTile(), first);
    // The second tile named A can still be reached through its id.
    EXPECT_EQ(g->getTile(1u), g->getTiles()[1].get());
}

TEST(PlatformGraph, TileChildrenAreNumberedPerKindAndWrittenByKind)
{
    // A printf pattern for the lambda below. The names used are two characters long, so the result
    // of about 33 characters fits well inside the buffer; a much longer name would be cut off by
    // snprintf.
    const char *proc = "<processor name=\"%s\" type=\"arm\"/>";
    auto p = [&](const char *n) {
        char buf[80];
        snprintf(buf, sizeof buf, proc, n);
        return std::string(buf);
    };
    // The kinds are mixed deliberately, with a memory ahead of the first processor and an unknown
    // actor in between.
    auto g = readArchString(archDoc(
        tile("T", "<memory name=\"m\" size=\"1\"/>" + p("p0") + "<actor name=\"x\"/>" + niA + p("p1"))));
    Tile *t = g->getTile("T");
    ASSERT_EQ(t->getProcessors().size(), 2u);
    // Each kind has its own counter: p1 is the second processor and gets id 1, while the memory
    // and the interface both get 0.
    EXPECT_EQ(t->getProcessors()[1]->getId(), 1u);
    EXPECT_EQ(t->getMemories()[0]->getId(), 0u);
    EXPECT_EQ(t->getNetworkInterfaces()[0]->getId(), 0u);
    // Writing groups the children as processors, memories, then interfaces, so the original mix is
    // not restored. The unknown actor is dropped.
    std::string w = writeArch(*g);
    EXPECT_LT(w.find("name=\"p1\""), w.find("<memory"));
    EXPECT_LT(w.find("<memory"), w.find("<networkInterface"));
    EXPECT_EQ(w.find("actor"), std::string::npos);
}

TEST(PlatformGraph, TileRemovalsMatchByName)
{
    auto g = readArchString(archDoc(tile("A", "<memory name=\"m\" size=\"1\"/><memory name=\"k\" size=\"2\"/>") +
                                    tile("B", "<memory name=\"m\" size=\"3\"/>")));
    Tile *a = g->getTile("A");
    // This memory belongs to tile B, but it shares its name with one in tile A.
    Memory *otherM = g->getTile("B")->getMemory("m");
    // The argument serves only for its name: A gives up its own "m", the one of size 1, and B's
    // memory of size 3 stays where it is. The returned unique_ptr hands ownership to the caller.
    std::unique_ptr<Memory> taken = a->removeMemory(otherM);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->getSize(), 1u);
    EXPECT_EQ(a->getMemories().size(), 1u);
    // A no longer has an "m", so the result is an empty pointer; unlike a lookup, a removal
    // without a match does not throw.
    EXPECT_FALSE(a->removeMemory(otherM));

    // The removed tile lives on in the returned pointer, and the graph keeps just tile A.
    std::unique_ptr<Tile> b = g->removeTile(g->getTile("B"));
    ASSERT_TRUE(b);
    EXPECT_EQ(g->getTiles().size(), 1u);
}

TEST(PlatformGraph, ConnectionReaderMessagesInOrder)
{
    // The attributes are listed in the order of the messages below, so one index selects both the
    // attribute to leave out and the message to expect.
    const std::vector<std::string> attrs = {"name=\"c\"", "srcTile=\"A\"", "srcNetworkInterface=\"n\"",
                                            "dstTile=\"A\"", "dstNetworkInterface=\"n\"", "latency=\"-5\""};
    const char *messages[] = {"Invalid graph, missing connection name.", "Invalid graph, missing connection src tile.",
                              "Invalid graph, missing connection src ni.", "Invalid graph, missing connection dst tile.",
                              "Invalid graph, missing connection dst ni.", "Invalid graph, missing connection latency."};
    for (size_t missing = 0; missing < attrs.size(); missing++)
    {
        std::string c = plattest::elementWithout("connection", attrs, missing);
        // Tile A with interface "n" has to exist, or resolving the source would fail before a
        // missing destination attribute or latency could be reported.
        EXPECT_EQ(errorOf([&] { readArchString(archDoc(tile("A") + c)); }), messages[missing]);
    }

    // The source is resolved before the destination's attributes are read.
    EXPECT_EQ(errorOf([] {
                  readArchString(archDoc(tile("A") + "<connection name=\"c\" srcTile=\"Z\" srcNetworkInterface=\"n\"/>"));
              }),
              "Platfrom graph does not contain a connection with name 'Z'.");
    // The tile is found this time, so the interface lookup inside it fails, still ahead of the
    // missing dstTile.
    EXPECT_EQ(errorOf([] {
                  readArchString(archDoc(tile("A") + "<connection name=\"c\" srcTile=\"A\" srcNetworkInterface=\"z\"/>"));
              }),
              "Tile does not contain a network interface withh name 'z'.");
}

TEST(PlatformGraph, SelfLoopAndNegativeLatency)
{
    auto g = readArchString(archDoc(tile("A") + "<connection name=\"c\" srcTile=\"A\" srcNetworkInterface=\"n\" "
                                                "dstTile=\"A\" dstNetworkInterface=\"n\" latency=\"-5\"/>"));
    Connection *c = g->getConnection("c");
    EXPECT_EQ(c->getSrcNetworkInterface(), c->getDstNetworkInterface());
    // Only the source end registers a connection, so a loop on one interface appears once in its
    // list and not twice.
    EXPECT_EQ(c->getSrcNetworkInterface()->getOutConnections().size(), 1u);
    // Latency is signed and has no lower bound at zero; a negative value survives reading and
    // writing.
    EXPECT_EQ(c->getLatency(), -5);
    EXPECT_NE(writeArch(*g).find("latency=\"-5\""), std::string::npos);
}

TEST(PlatformGraph, CloneKeepsOldInterfacesCloneFromBindsNewOnes)
{
    auto g = readArchFile(testutil::dataPath("platform/arch-two-tiles.xml"));
    NetworkInterface *ni0 = g->getTile("t0")->getNetworkInterface("ni0");

    // clone copies the connections but leaves their ends on the interfaces of the original graph,
    // so g has to outlive any use of those ends.
    std::unique_ptr<PlatformGraph> plain(g->clone(GraphComponent(nullptr, 5)));
    EXPECT_EQ(plain->getId(), 5u);
    // Text alone cannot reveal the difference, because connections are written with the names of
    // their ends, which are equal in both graphs.
    EXPECT_EQ(writeArch(*plain), writeArch(*g));
    EXPECT_EQ(plain->getConnection("c01")->getSrcNetworkInterface(), ni0);
    // The copied connection is not added to the original interface, nor to the copied one below.
    EXPECT_EQ(ni0->getOutConnections().size(), 1u);
    EXPECT_TRUE(plain->getTile("t0")->getNetworkInterface("ni0")->getOutConnections().empty());

    // cloneFrom looks up the ends again in the new graph and attaches each connection to its new
    // source interface, which makes the copy self-contained.
    std::unique_ptr<PlatformGraph> bound(g->cloneFrom(GraphComponent(nullptr, 0)));
    EXPECT_EQ(writeArch(*bound), writeArch(*g));
    NetworkInterface *newNi0 = bound->getTile("t0")->getNetworkInterface("ni0");
    Connection *c01 = bound->getConnection("c01");
    EXPECT_EQ(c01->getSrcNetworkInterface(), newNi0);
    EXPECT_EQ(c01->getPlatformGraph(), bound.get());
    ASSERT_EQ(newNi0->getOutConnections().size(), 1u);
    EXPECT_EQ(newNi0->getOutConnections().front(), c01);
    // Binding the copy leaves the original interface with just its own connection.
    EXPECT_EQ(ni0->getOutConnections().size(), 1u);
}

namespace
{
// Checks that the copied tile t holds copies of its own of the components
// that `list` gives for the original tile: each hangs under t, keeps its
// id, is what t finds by its name, and shares nothing with the component
// it was copied from (`change` and a new name leave the original alone).
template <class List, class Find, class Change>
void expectOwnCopies(const Tile &original, Tile *t, List list, Find find, Change change)
{
    // Guards the shared index below. A failed assertion leaves only this helper; the calling test
    // goes on with its next check.
    ASSERT_EQ(list(*t).size(), list(original).size());
    for (size_t i = 0; i < list(original).size(); i++)
    {
        const auto *o = list(original)[i].get();
        auto *c = list(*t)[i].get();
        EXPECT_NE(c, o);
        EXPECT_EQ(c->getTile(), t);
        EXPECT_EQ(c->getId(), o->getId());
        // The lookup in the copy must come before the renaming, after which the old name would no
        // longer find c.
        EXPECT_EQ(find(*t, o->getName()), c);
        change(*c);
        c->setName("renamed");
        // Had the name been shared, the original would now be called "renamed" and this lookup
        // would throw.
        EXPECT_EQ(find(original, o->getName()), o);
    }
}
} // namespace

TEST(PlatformGraph, CopiedComponentsBelongToTheCopy)
{
    auto g = readArchFile(testutil::dataPath("platform/arch-two-tiles.xml"));
    // Reference text of the untouched original, compared again after the copy's components have
    // been altered.
    const std::string before = writeArch(*g);
    for (bool from : {false, true})
    {
        std::unique_ptr<PlatformGraph> copy(from ? g->cloneFrom(GraphComponent(nullptr, 0))
                                                 : g->clone(GraphComponent(nullptr, 0)));
        for (const auto &tile : g->getTiles())
        {
            Tile *t = copy->getTile(tile->getName());
            ASSERT_NE(t, tile.get());
            // The list lambdas return auto & because the tile's lists hold unique_ptr elements; a
            // plain auto return would try to copy the list, which is not possible.
            expectOwnCopies(
                *tile, t, [](const Tile &x) -> auto & { return x.getProcessors(); },
                [](const Tile &x, const CString &n) { return x.getProcessor(n); },
                [](Processor &p) {
                    p.setType("changed");
                    // Adding one guarantees a value different from the original, whatever the
                    // fixture holds.
                    p.setWheelsize(p.getWheelsize() + 1);
                });
            expectOwnCopies(
                *tile, t, [](const Tile &x) -> auto & { return x.getMemories(); },
                [](const Tile &x, const CString &n) { return x.getMemory(n); },
                [](Memory &m) {
                    m.setSize(m.getSize() + 1);
                    m.setType("data");
                });
            // This change callback also checks the connection count. One is right for each
            // interface after cloneFrom, since c01 starts at ni0 and c10 at ni1.
            expectOwnCopies(
                *tile, t, [](const Tile &x) -> auto & { return x.getNetworkInterfaces(); },
                [](const Tile &x, const CString &n) { return x.getNetworkInterface(n); },
                [from](NetworkInterface &n) {
                    // A plain clone leaves the copy's interfaces without
                    // connections; cloneFrom attaches the copied ones.
                    EXPECT_EQ(n.getOutConnections().size(), from ? 1u : 0u);
                    n.setInBandwidth(n.getInBandwidth() + 1);
                });
        }
        EXPECT_EQ(writeArch(*g), before);
    }
}

TEST(PlatformGraph, CloneFromFailsCleanlyWhenTheTargetLacksAnInterface)
{
    auto g = readArchFile(testutil::dataPath("platform/arch-two-tiles.xml"));
    // A target with only the source half of c01: tile t0 and ni0 exist, t1 does not.
    PlatformGraph other;
    Tile *t0 = other.createTile("t0");
    NetworkInterface *ni0 = t0->createNetworkInterface("ni0");
    // The parent passed in decides where the ends are looked up, so the search runs in other and
    // not in g. The source resolves and the destination tile fails.
    EXPECT_EQ(errorOf([&] { std::unique_ptr<Connection> c(g->getConnection("c01")->cloneFrom(GraphComponent(&other, 0))); }),
              "Platfrom graph does not contain a connection with name 't1'.");
    // The source was found but not attached to the discarded copy.
    EXPECT_TRUE(ni0->getOutConnections().empty());
}
