// The XML layer: lookups, attributes, building trees, handle lifetimes,
// serialisation, loading safety and schema validation.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "base/exception/exception.h"
#include "base/xml/schema.h"
#include "base/xml/xml.h"
#include "tests/test_util.h"

namespace
{
// Exercises the XML functions on small trees built in memory and on fixture files, judging them by
// returned values, exact serialised bytes, exceptions and captured standard error. Handles
// returned as raw pointers go into CXmlNodePtr or CXmlDocumentPtr, or straight to CFreeNode, while
// the tree behind them lives on independently. Two handles can stand for one node, so identity is
// tested by comparing raw() and not the handle pointers. The helpers load fixtures, build a
// design-like root and capture validation output; the tests move from lookups and attributes
// through building, lifetimes and writing to loading and schema validation.
const char *const XSI = "http://www.w3.org/2001/XMLSchema-instance";

// The returned path also goes into expected error texts, so it has to be the same string that is
// passed to the loader.
std::string xmlData(const std::string &name)
{
    return testutil::dataPath("xml/" + name);
}

// Throws instead of returning null, so a test can use doc.get() unchecked and a missing fixture
// fails that test with its name. A document that merely fails its schema still comes back, because
// CLoadDocument returns it with a warning.
CXmlDocumentPtr load(const std::string &name)
{
    CXmlDocumentPtr doc(CLoadDocument(xmlData(name)));
    if (!doc)
        throw std::runtime_error("cannot load fixture " + name);
    return doc;
}

// Each call makes a new owning handle. In calls such as root(doc).get() that handle dies at the
// end of the statement, so the raw pointer may be passed on but must not be stored.
CXmlNodePtr root(const CXmlDocumentPtr &doc)
{
    return CXmlNodePtr(CGetRootNode(doc.get()));
}

// A detached design-like root as the design writer builds it.
CXmlNodePtr newRyvo(const CString &schemaLocation)
{
    CXmlNodePtr r(CNewNode("ryvo"));
    CAddAttribute(r.get(), "type", "fsmsadf");
    CAddAttribute(r.get(), "xmlns:xsi", XSI);
    // Attributes and namespace declarations are written in the order they are added here.
    // DetachedTreeBecomesADocument compares the exact bytes of such a root, so reordering these
    // calls changes its expected text.
    CAddAttribute(r.get(), "xmlns", "uri:ryvo");
    CAddAttribute(r.get(), "xsi:noNamespaceSchemaLocation", schemaLocation);
    return r;
}

// Runs validation and returns what it wrote on standard error.
std::string validateCapturingStderr(CXmlDocument *doc, bool &valid)
{
    // The capture spans just the one call, so warnings printed while a document was loaded are not
    // mixed in. Google Test permits a single stderr capture at a time, so a caller must not
    // already be capturing.
    testing::internal::CaptureStderr();
    valid = CValidateDocument(doc);
    return testing::internal::GetCapturedStderr();
}
} // namespace

// An empty name acts as a wildcard for the child, sibling and count lookups. Nodes that are not
// elements answer to fixed names beginning with '#', and these can be searched for like element
// names.
TEST(XmlLookupTest, EmptyNameMatchesChildrenOfEveryKind)
{
    CXmlDocumentPtr doc = load("lookup.xml");
    CXmlNodePtr tile = root(doc);
    EXPECT_EQ(CGetNodeName(tile.get()), "tile");

    // Children in document order: comment, text, CDATA, a, c, b, b, text.
    std::vector<CString> names;
    // CNextNode runs before reset() releases the old handle, so the search starts from a live
    // node. The loop ends when no sibling follows and the result is null.
    for (CXmlNodePtr n(CGetChildNode(tile.get(), "")); n; n.reset(CNextNode(n.get(), "")))
        names.push_back(CGetNodeName(n.get()));
    EXPECT_EQ(names, (std::vector<CString>{"#comment", "#text", "#cdata-section", "a", "c", "b", "b",
                                           "#text"}));
    EXPECT_EQ(CCountChildNodes(tile.get(), ""), 8u);
    EXPECT_EQ(CCountChildNodes(tile.get(), "b"), 2u);
    EXPECT_EQ(CCountChildNodes(tile.get(), "B"), 0u); // case-sensitive

    CXmlNodePtr text(CGetChildNode(tile.get(), "#text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(CGetNodeText(text.get()), "text before");
    CXmlNodePtr cdata(CGetChildNode(tile.get(), "#cdata-section"));
    EXPECT_EQ(CGetNodeText(cdata.get()), "raw <data>");
    EXPECT_TRUE(CIsNode(cdata.get(), "#cdata-section"));
    // The wildcard meaning of "" belongs to the lookups; CIsNode compares it as a name and finds
    // no match.
    EXPECT_FALSE(CIsNode(cdata.get(), ""));
}

TEST(XmlLookupTest, NextNodeLooksForTheGivenNameNotTheNodesOwn)
{
    CXmlDocumentPtr doc = load("lookup.xml");
    CXmlNodePtr tile = root(doc);
    CXmlNodePtr a(CGetChildNode(tile.get(), "a"));
    // The search starts at a, passes over c and stops at the first b, whose id is 3. Looking for
    // a's own name instead would run off the end and give null.
    CXmlNodePtr b(CNextNode(a.get(), "b"));
    ASSERT_TRUE(b);
    EXPECT_EQ(CGetAttribute(b.get(), "id"), "3");
    CXmlNodePtr b2(CNextNode(b.get(), "b"));
    EXPECT_EQ(CGetAttribute(b2.get(), "id"), "4");
    EXPECT_EQ(CNextNode(b2.get(), "b"), nullptr);
    EXPECT_EQ(CNextNode(b2.get(), "a"), nullptr); // only following siblings
    // After the second b (id 4) only the closing text is left, so the wildcard finds it although
    // both named searches above gave null.
    CXmlNodePtr tail(CNextNode(b2.get(), ""));
    EXPECT_EQ(CGetNodeName(tail.get()), "#text");
}

TEST(XmlLookupTest, TextNodesHaveNoChildrenAndNoAttributes)
{
    CXmlDocumentPtr doc = load("lookup.xml");
    CXmlNodePtr tile = root(doc);
    CXmlNodePtr text(CGetChildNode(tile.get(), "#text"));
    EXPECT_EQ(CGetChildNode(text.get(), ""), nullptr);
    EXPECT_FALSE(CHasChildNode(text.get(), ""));
    EXPECT_EQ(CCountChildNodes(text.get(), ""), 0u);
    EXPECT_FALSE(CHasAttribute(text.get(), "id"));
    // CFindNode considers the starting node itself before anything below it, so a text node can
    // find itself. The handles differ, the node behind them is the same.
    CXmlNodePtr self(CFindNode(text.get(), "#text"));
    EXPECT_EQ(self->raw(), text->raw());
    CXmlNodePtr none(CFindNode(text.get(), "a"));
    // A failed CFindNode gives a handle that holds nothing, whereas CGetChildNode gives null.
    // Callers must therefore test isValid(), and the empty handle still has to be freed.
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->isValid());

    // Attribute changes on a text node do nothing.
    CAddAttribute(text.get(), "id", "9");
    CRemoveAttribute(text.get(), "id");
    EXPECT_FALSE(CHasAttribute(text.get(), "id"));
    EXPECT_EQ(CGetNodeText(text.get()), "text before");
}

// Null falls into three groups: the child queries read it as a node without children, calls that
// need a node to work on throw CException, and the two free functions ignore it.
TEST(XmlLookupTest, NullNodeIsAcceptedOnlyWhereDocumented)
{
    EXPECT_EQ(CGetChildNode(nullptr, "a"), nullptr);
    EXPECT_FALSE(CHasChildNode(nullptr, ""));
    EXPECT_EQ(CCountChildNodes(nullptr, ""), 0u);
    EXPECT_THROW(CNextNode(nullptr, "a"), CException);
    EXPECT_THROW(CGetAttribute(nullptr, "a"), CException);
    EXPECT_THROW(CAddNode(nullptr, "a", ""), CException);
    CFreeNode(nullptr);
    CFreeDocument(nullptr);

    // A handle holding nothing (a detached element's parent) reads as null.
    CXmlNodePtr detached(CNewNode("x"));
    CXmlNodePtr parent(CGetParentNode(detached.get()));
    ASSERT_NE(parent, nullptr);
    EXPECT_FALSE(parent->isValid());
    // The empty handle follows the same split as a null pointer: the child lookup finds nothing,
    // and asking for a name throws.
    EXPECT_EQ(CGetChildNode(parent.get(), ""), nullptr);
    EXPECT_THROW(CGetNodeName(parent.get()), CException);
}

// The tree is top with first/mid/target ("inner") and second/target ("later"). The wanted target
// is three levels down and the other two, so a breadth-first search would return "later" and fail
// here.
TEST(XmlLookupTest, FindDescendantSearchesDepthFirstInDocumentOrder)
{
    CXmlNodePtr top(CNewNode("top"));
    CXmlNodePtr first(CAddNode(top.get(), "first", ""));
    CXmlNodePtr mid(CAddNode(first.get(), "mid", ""));
    CXmlNodePtr target(CAddNode(mid.get(), "target", "inner"));
    CXmlNodePtr second(CAddNode(top.get(), "second", ""));
    // CAddNode hands back a handle even when it is not needed. Freeing it at once avoids a leak
    // and leaves the new node in the tree.
    CFreeNode(CAddNode(second.get(), "target", "later"));

    CXmlNodePtr found(CFindNode(top.get(), "target"));
    ASSERT_TRUE(found->isValid());
    EXPECT_EQ(found->raw(), target->raw());
    CXmlNodePtr self(CFindNode(top.get(), "top"));
    EXPECT_EQ(self->raw(), top->raw());
    // The search stays within the subtree it is given: mid exists, but under first and not under
    // second.
    CXmlNodePtr missing(CFindNode(second.get(), "mid"));
    EXPECT_FALSE(missing->isValid());
}

TEST(XmlLookupTest, QualifiedNamesAreComparedAsWritten)
{
    CXmlDocumentPtr doc = load("qualified.xml");
    CXmlNodePtr r = root(doc);
    // The prefix is part of the name being compared, so "p:item" and "item" are two different
    // children, even though their local names are equal.
    CXmlNodePtr prefixed(CGetChildNode(r.get(), "p:item"));
    ASSERT_TRUE(prefixed);
    EXPECT_EQ(CGetNodeText(prefixed.get()), "prefixed");
    CXmlNodePtr plain(CGetChildNode(r.get(), "item"));
    EXPECT_EQ(CGetNodeText(plain.get()), "unprefixed");

    // A prefixed attribute is not found by its local name, and namespace
    // declarations read as attributes.
    EXPECT_FALSE(CHasAttribute(r.get(), "name"));
    EXPECT_EQ(CGetAttribute(r.get(), "p:name"), "qualified");
    EXPECT_EQ(CGetAttribute(r.get(), "xmlns"), "uri:ryvo");
    EXPECT_EQ(CGetAttribute(r.get(), "xmlns:p"), "uri:other");
    EXPECT_FALSE(CHasAttribute(r.get(), "xmlns:q"));

    // Indentation between elements is not kept: the first child of any
    // kind is the first element.
    CXmlNodePtr first(CGetChildNode(r.get(), ""));
    EXPECT_EQ(CGetNodeName(first.get()), "p:item");

    // A declaration that names in the tree still use stays; an unused one
    // goes, and either way the written document reads back.
    CAddAttribute(r.get(), "xmlns:unused", "uri:unused");
    // p is still used by p:item and p:name, and the default namespace by the unprefixed elements,
    // so neither removal takes effect. Dropping them would leave names in the tree whose prefix is
    // declared nowhere.
    CRemoveAttribute(r.get(), "xmlns:p");
    CRemoveAttribute(r.get(), "xmlns");
    CXmlNodePtr q(CNewNode("q"));
    CAddAttribute(q.get(), "xmlns:z", "uri:z");
    // Nothing in q uses the prefix z. The copy therefore provides the opposite case, a declaration
    // that can really be removed.
    CAppendNodeCopy(r.get(), q.get());
    CXmlNodePtr qCopy(CGetChildNode(r.get(), "q"));
    CRemoveAttribute(qCopy.get(), "xmlns:z");
    EXPECT_TRUE(CHasAttribute(r.get(), "xmlns:p"));
    EXPECT_TRUE(CHasAttribute(r.get(), "xmlns"));
    EXPECT_FALSE(CHasAttribute(qCopy.get(), "xmlns:z"));
    testutil::TempDir dir;
    // Reading the saved file back shows that the prefixes are still bound. xmlns:unused was added
    // but never removed, so it has to survive the trip even though no name uses it.
    doc->save(dir.file("q.xml"));
    CXmlDocumentPtr again(CLoadDocument(dir.file("q.xml")));
    ASSERT_TRUE(again);
    EXPECT_EQ(CGetAttribute(root(again).get(), "xmlns:unused"), "uri:unused");
    EXPECT_TRUE(CXmlNodePtr(CGetChildNode(root(again).get(), "p:item")));
}

TEST(XmlAttributeTest, MissingAttributeReportsNodeAndNameThenThrows)
{
    CXmlNodePtr tile(CNewNode("tile"));
    // The failure is reported in two places: the node and attribute names go to standard error,
    // the general message into the exception. Capturing has to start before the call to see the
    // first part.
    testing::internal::CaptureStderr();
    try
    {
        CGetAttribute(tile.get(), "name");
        ADD_FAILURE() << "no exception";
    }
    catch (const CException &e)
    {
        EXPECT_EQ(e.getMessage(), "(CGetAttribute) Node does not have requested attribute.");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tile name\n");
}

TEST(XmlAttributeTest, AddOverwritesRemoveRemovesAndNumbersAreFormatted)
{
    CXmlNodePtr n(CNewNode("processor"));
    CAddAttribute(n.get(), "name", "p0");
    // A second add with the same name replaces the value and keeps the position: in the XML below,
    // name comes first and appears once, as "p1".
    CAddAttribute(n.get(), "name", "p1");
    // 4294967296 is 2 to the power 32, one more than an unsigned 32-bit integer can hold, so a
    // value cut to 32 bits on the way would show up as 0.
    CAddAttribute(n.get(), "size", 4294967296L);
    CAddAttribute(n.get(), "neg", -3L);
    // Values are given and read back unescaped. The escapes for '&', the quotes and '<' appear
    // only in what getXML() writes.
    CSetAttribute(n.get(), "note", "a & \"b\" < c");
    EXPECT_EQ(CGetAttribute(n.get(), "name"), "p1");
    EXPECT_EQ(CGetAttribute(n.get(), "size"), "4294967296");
    EXPECT_EQ(CGetAttribute(n.get(), "neg"), "-3");
    EXPECT_EQ(CGetAttribute(n.get(), "note"), "a & \"b\" < c");
    EXPECT_EQ(n->getXML(), "<processor name=\"p1\" size=\"4294967296\" neg=\"-3\" "
                           "note=\"a &amp; &quot;b&quot; &lt; c\"/>");
    CRemoveAttribute(n.get(), "size");
    // Removing an attribute that is not there is allowed and changes nothing, so callers need not
    // check first.
    CRemoveAttribute(n.get(), "absent");
    EXPECT_FALSE(CHasAttribute(n.get(), "size"));
    EXPECT_TRUE(CHasAttribute(n.get(), "neg"));
    // A name with a blank in it cannot be written as XML, so it is refused when the attribute is
    // added and not later when the document is saved.
    EXPECT_THROW(CAddAttribute(n.get(), "bad name", "x"), CException);
}

TEST(XmlBuildTest, AddNodeWritesDoublesWithTenDecimals)
{
    CXmlNodePtr n(CNewNode("throughput"));
    // The numeric argument picks the double form, which writes one digit, ten decimals and an
    // exponent. So 0.5 becomes 5.0000000000e-01, and -1234.5678 becomes -1.2345678000e+03.
    CXmlNodePtr half(CAddNode(n.get(), "value", 0.5));
    CXmlNodePtr big(CAddNode(n.get(), "value", -1234.5678));
    EXPECT_EQ(CGetNodeText(half.get()), "5.0000000000e-01");
    EXPECT_EQ(CGetNodeText(big.get()), "-1.2345678000e+03");
    CXmlNodePtr parent(CGetParentNode(half.get()));
    EXPECT_EQ(parent->raw(), n->raw());
    // The empty name is a wildcard in lookups, but here it would have to become an element's name,
    // so it is an error.
    EXPECT_THROW(CAddNode(n.get(), "", "x"), CException);
}

TEST(XmlBuildTest, TextIsStoredAsGivenAndEscapedWhenWritten)
{
    CXmlNodePtr n(CNewNode("t"));
    CXmlNodePtr text(CAddNode(n.get(), "x", "old"));
    // This handle is taken before the text is replaced, so that the old text node can be examined
    // after it has left the tree.
    CXmlNodePtr oldText(CGetChildNode(text.get(), ""));
    // The text is taken literally, with no entity decoding: "&amp;" stays five characters, reads
    // back unchanged and is written as "&amp;amp;".
    CSetNodeText(text.get(), "a & b < c &amp;");
    EXPECT_EQ(CGetNodeText(text.get()), "a & b < c &amp;");
    EXPECT_EQ(text->getXML(), "<x>a &amp; b &lt; c &amp;amp;</x>");
    // The replaced text node stays usable through its handle.
    EXPECT_EQ(CGetNodeText(oldText.get()), "old");
    CSetNodeText(oldText.get(), "x &lt; y");
    EXPECT_EQ(CGetNodeText(oldText.get()), "x &lt; y");
    // The text of n is gathered from the elements below it. It still shows the replacement text,
    // so the change to the detached old node did not reach the tree.
    EXPECT_EQ(CGetNodeText(n.get()), "a & b < c &amp;");
}

TEST(XmlBuildTest, DetachedTreeBecomesADocument)
{
    CXmlNodePtr r = newRyvo("design.xsd");
    CXmlNodePtr app(CAddNode(r.get(), "applicationGraph", ""));
    CAddAttribute(app.get(), "name", "g");
    CFreeNode(CAddNode(app.get(), "x", "1 & 2 < 3"));
    CXmlNodePtr part(CNewNode("mapping"));
    CAddAttribute(part.get(), "name", "initial");
    // An empty text argument adds no text node, which is why the element is written as
    // <resourceUsage/> in the output below.
    CFreeNode(CAddNode(part.get(), "resourceUsage", ""));
    // The return value is the source handle that was passed in, not a handle to the copy. It must
    // not be freed a second time; to change the copy, look it up under its new parent.
    EXPECT_EQ(CAppendNodeCopy(r.get(), part.get()), part.get());

    // The copy is independent of the original.
    CAddAttribute(part.get(), "name", "changed");

    // The tree is copied into the new document, so r stays detached and unchanged and can be used
    // again for CSetRootCopy below.
    CXmlDocumentPtr doc(CCopyDocument(r.get()));
    std::ostringstream out;
    COutputDocument(out, doc.get(), "");
    EXPECT_EQ(out.str(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<ryvo type=\"fsmsadf\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns=\"uri:ryvo\" xsi:noNamespaceSchemaLocation=\"design.xsd\">\n"
              "  <applicationGraph name=\"g\">\n"
              "    <x>1 &amp; 2 &lt; 3</x>\n"
              "  </applicationGraph>\n"
              "  <mapping name=\"initial\">\n"
              "    <resourceUsage/>\n"
              "  </mapping>\n"
              "</ryvo>\n");
    EXPECT_EQ(doc->serialize(), out.str());

    // The same through CSetRootCopy on a new document; a processing
    // instruction added first stays in front of the root.
    CXmlDocumentPtr other(CNewDocument());
    CAddProcessingInstruction(other.get(), "xml-stylesheet", "href=\"s.xsl\"");
    CSetRootCopy(other.get(), r.get());
    std::string text = other->serialize();
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". Other tests in this file use the same idiom.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?xml-stylesheet href=\"s.xsl\"?>\n<ryvo ", 0),
              0u);
    // Everything from the root's start tag on must equal the first output; only the part in front
    // of it differs, by the processing instruction.
    EXPECT_EQ(text.substr(text.find("<ryvo ")), out.str().substr(out.str().find("<ryvo ")));
}

TEST(XmlBuildTest, TreeBuiltUnderADocumentRootIsWrittenAsACopyOfItWouldBe)
{
    // The same tree once detached and copied into a document, once built
    // straight under the root of a document; written to a stream and to a
    // string, all four give the same bytes.
    auto build = [](CXmlNode *r) {
        CAddAttribute(r, "type", "fsmsadf");
        CXmlNodePtr app(CAddNode(r, "applicationGraph", ""));
        CAddAttribute(app.get(), "name", "g");
        CFreeNode(CAddNode(app.get(), "x", "1 & 2"));
        // This element is created with empty text and then given a child. If the empty text had
        // left a text node behind, inner would not get its own indented line in the expected
        // output.
        CXmlNodePtr empty(CAddNode(app.get(), "empty", ""));
        CFreeNode(CAddNode(empty.get(), "inner", ""));
        CFreeNode(CAddNode(r, "mapping", ""));
    };
    CXmlNodePtr detached(CNewNode("ryvo"));
    build(detached.get());
    CXmlDocumentPtr copied(CCopyDocument(detached.get()));

    CXmlDocumentPtr direct(CNewDocument());
    // A document has one root element, so the second CNewRootNode replaces this one. Holding on to
    // the handle lets the test look at the replaced root afterwards.
    CXmlNodePtr old(CNewRootNode(direct.get(), "old"));
    CXmlNodePtr r(CNewRootNode(direct.get(), "ryvo"));
    build(r.get());
    // The replaced root stays usable through its handle.
    EXPECT_EQ(CGetNodeName(old.get()), "old");
    CXmlNodePtr rootAgain(CGetRootNode(direct.get()));
    EXPECT_EQ(rootAgain->raw(), r->raw());

    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<ryvo type=\"fsmsadf\">\n"
                                 "  <applicationGraph name=\"g\">\n"
                                 "    <x>1 &amp; 2</x>\n"
                                 "    <empty>\n"
                                 "      <inner/>\n"
                                 "    </empty>\n"
                                 "  </applicationGraph>\n"
                                 "  <mapping/>\n"
                                 "</ryvo>\n";
    // Each document is written both to a stream and to a string. All four results are compared
    // with one fixed text, so an error common to both ways of building is caught as well.
    for (CXmlDocument *doc : {copied.get(), direct.get()})
    {
        std::ostringstream out;
        COutputDocument(out, doc);
        EXPECT_EQ(out.str(), expected);
        EXPECT_EQ(doc->serialize(), expected);
    }
    EXPECT_THROW(CNewRootNode(direct.get(), "bad name"), CException);
    EXPECT_THROW(CNewRootNode(nullptr, "ryvo"), CException);
}

TEST(XmlWriteTest, EmptyTextIsLeftOutOfTheWrittenFormOnly)
{
    // A text node whose text is set to "" would stop the indentation; the
    // written form leaves it out, the tree and the handle keep it.
    CXmlDocumentPtr doc(CNewDocument());
    CXmlNodePtr r(CNewRootNode(doc.get(), "ryvo"));
    // Created with text and then given a child element, a starts out with mixed content, which
    // libxml2 does not indent. The indented output below is possible only because the emptied text
    // is passed over.
    CXmlNodePtr a(CAddNode(r.get(), "a", "text"));
    CFreeNode(CAddNode(a.get(), "b", ""));
    CXmlNodePtr text(CGetChildNode(a.get(), "#text"));
    ASSERT_TRUE(text);
    CSetNodeText(text.get(), "");
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<ryvo>\n"
                                 "  <a>\n"
                                 "    <b/>\n"
                                 "  </a>\n"
                                 "</ryvo>\n";
    std::ostringstream out;
    COutputDocument(out, doc.get());
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(doc->serialize(), expected);
    CXmlNodePtr first(CGetChildNode(a.get(), ""));
    // Writing did not alter the tree: the emptied text node is still the first child of a, in
    // front of b. That is why setting its text to "back" shows up again as the text of a.
    EXPECT_EQ(first->raw(), text->raw());
    CSetNodeText(text.get(), "back");
    EXPECT_EQ(CGetNodeText(a.get()), "back");
}

TEST(XmlLifetimeTest, HandlesFreeOnlyThemselves)
{
    CXmlDocumentPtr doc = load("lookup.xml");
    // The temporary root handle is gone once this statement ends, yet the child handle obtained
    // through it stays usable. It is kept as a raw pointer so that it can be freed by hand below.
    CXmlNode *a = CGetChildNode(root(doc).get(), "a");
    ASSERT_NE(a, nullptr);
    CFreeNode(a);
    CXmlNodePtr again(CGetChildNode(root(doc).get(), "a"));
    ASSERT_TRUE(again);
    EXPECT_EQ(CGetAttribute(again.get(), "id"), "1");
}

TEST(XmlLifetimeTest, NodeHandleOutlivesItsDocumentHandle)
{
    CXmlDocument *doc = CLoadDocument(xmlData("lookup.xml"));
    ASSERT_NE(doc, nullptr);
    CXmlNodePtr tile(CGetRootNode(doc));
    // The document handle goes first, on purpose. The node handle alone must keep the whole tree
    // alive: its children can be read, new nodes can be added and the parent can be reached.
    CFreeDocument(doc);
    CXmlNodePtr b(CGetChildNode(tile.get(), "b"));
    ASSERT_TRUE(b);
    EXPECT_EQ(CGetAttribute(b.get(), "id"), "3");
    CFreeNode(CAddNode(b.get(), "more", "x"));
    CXmlNodePtr parent(CGetParentNode(tile.get()));
    // The parent of a document's root is a node named "#document". A detached element gives an
    // empty handle instead, so code walking upwards meets both endings.
    EXPECT_EQ(CGetNodeName(parent.get()), "#document");

    // A child handle keeps a detached tree alive as well.
    CXmlNode *top = CNewNode("top");
    CXmlNodePtr child(CAddNode(top, "child", "kept"));
    CFreeNode(top);
    CXmlNodePtr up(CGetParentNode(child.get()));
    EXPECT_EQ(CGetNodeName(up.get()), "top");
    EXPECT_EQ(CGetNodeText(up.get()), "kept");
}

TEST(XmlLifetimeTest, RemovedAndReplacedNodesStayUsable)
{
    CXmlNodePtr mapping(CNewNode("mapping"));
    CXmlNodePtr usage(CAddNode(mapping.get(), "resourceUsage", ""));
    CAddAttribute(usage.get(), "from", "own");
    CXmlNodePtr tile(CAddNode(mapping.get(), "tile", ""));

    // Removal unlinks the element without destroying it: the handle still reads its attributes,
    // and its parent handle is now empty, as for a newly made node.
    CRemoveChildNode(mapping.get(), usage.get());
    EXPECT_FALSE(CHasChildNode(mapping.get(), "resourceUsage"));
    EXPECT_EQ(CGetAttribute(usage.get(), "from"), "own");
    CXmlNodePtr noParent(CGetParentNode(usage.get()));
    EXPECT_FALSE(noParent->isValid());
    // Not a child (any more): refused with a message, nothing changes.
    EXPECT_THROW(CRemoveChildNode(mapping.get(), usage.get()), CException);

    CXmlNodePtr carried(CNewNode("resourceUsage"));
    CAddAttribute(carried.get(), "from", "carried");
    // The call returns its first argument, still standing for the old tile element. Both handles
    // remain the caller's to free, and the inserted element has to be looked up separately.
    EXPECT_EQ(CReplaceNode(tile.get(), carried.get()), tile.get());
    EXPECT_EQ(CGetNodeName(tile.get()), "tile"); // the handle keeps the old node
    CXmlNodePtr now(CGetChildNode(mapping.get(), ""));
    EXPECT_EQ(CGetAttribute(now.get(), "from"), "carried");
    EXPECT_NE(now->raw(), carried->raw()); // a copy was inserted
    // usage was removed and tile was exchanged for the copy, so of the two children added at the
    // start one place is left.
    EXPECT_EQ(CCountChildNodes(mapping.get(), ""), 1u);
    EXPECT_THROW(CReplaceNode(mapping.get(), carried.get()), CException); // no parent

    // The copy starts out detached, and changing its attribute leaves the element it was copied
    // from as it was.
    CXmlNodePtr copy(CCopyNode(now.get()));
    EXPECT_FALSE(CXmlNodePtr(CGetParentNode(copy.get()))->isValid());
    CAddAttribute(copy.get(), "from", "copy");
    EXPECT_EQ(CGetAttribute(now.get(), "from"), "carried");
    // Appending text next to text merges it in libxml2; the result is right.
    CXmlNodePtr t(CAddNode(mapping.get(), "t", "ab"));
    CXmlNodePtr textChild(CGetChildNode(t.get(), ""));
    // The node's own text child is copied behind itself, so "ab" becomes "abab". The source handle
    // stays valid because only a copy is merged.
    CAppendNodeCopy(t.get(), textChild.get());
    EXPECT_EQ(CGetNodeText(t.get()), "abab");
}

TEST(XmlLifetimeTest, ElementsMoveWithinTheirDocumentOnly)
{
    CXmlDocumentPtr doc = load("lookup.xml");
    CXmlNodePtr tile = root(doc);
    CXmlNodePtr b(CGetChildNode(tile.get(), "b"));
    // CMoveNode refuses to cross documents, so the holder has to be created in tile's document. It
    // belongs to that document without having a place in its tree yet.
    CXmlNodePtr holder(CNewNodeInDocumentOf(tile.get(), "holder"));
    EXPECT_FALSE(CXmlNodePtr(CGetParentNode(holder.get()))->isValid());

    // The element itself moves, subtree and handles included.
    EXPECT_EQ(CMoveNode(holder.get(), b.get()), b.get());
    EXPECT_EQ(CGetNodeName(CXmlNodePtr(CGetParentNode(b.get())).get()), "holder");
    EXPECT_TRUE(CHasChildNode(b.get(), "deep"));
    // With the b of id 3 moved away, the first b left under tile is the one with id 4. This shows
    // a move and not a copy.
    CXmlNodePtr nextB(CGetChildNode(tile.get(), "b"));
    EXPECT_EQ(CGetAttribute(nextB.get(), "id"), "4");
    EXPECT_EQ(holder->getXML(), "<holder><b id=\"3\"><deep/></b></holder>");

    // A removed element can move back into a tree; the document frees it
    // once (the sanitizer build checks that).
    CXmlNodePtr c(CGetChildNode(tile.get(), "c"));
    CRemoveChildNode(tile.get(), c.get());
    CMoveNode(holder.get(), c.get());
    EXPECT_EQ(CCountChildNodes(holder.get(), ""), 2u);

    // Each case gives a target parent, the node to move and the exact message. None of these calls
    // may change the tree, so the cases can share nodes and run one after another.
    struct Case
    {
        const char *what;
        CXmlNode *parent;
        CXmlNode *node;
        const char *message;
    };
    // Made with CNewNode, this element has a document of its own, apart from the loaded one, and
    // serves as the foreign target.
    CXmlNodePtr other(CNewNode("other"));
    // deep lies inside b, so moving b below it would close a loop and cut both off from the tree.
    // The refusal must cover descendants as well as the node itself.
    CXmlNodePtr deep(CGetChildNode(b.get(), "deep"));
    CXmlNodePtr text(CGetChildNode(tile.get(), "#text"));
    for (const Case &k : std::vector<Case>{
             {"other document", other.get(), c.get(), "(CMoveNode) Node 'c' is in another document."},
             {"into itself", b.get(), b.get(), "(CMoveNode) Node 'b' cannot be moved into itself."},
             {"into its subtree", deep.get(), b.get(), "(CMoveNode) Node 'b' cannot be moved into itself."},
             {"text", holder.get(), text.get(), "(CMoveNode) Node '#text' is not an element."},
         })
    {
        SCOPED_TRACE(k.what);
        try
        {
            CMoveNode(k.parent, k.node);
            ADD_FAILURE() << "no exception";
        }
        catch (const CException &e)
        {
            EXPECT_EQ(e.getMessage(), k.message);
        }
    }
    // The holder contains just the two elements moved earlier, so the refused moves left nothing
    // half done.
    EXPECT_EQ(holder->getXML(), "<holder><b id=\"3\"><deep/></b><c id=\"2\"/></holder>");
    EXPECT_THROW(CNewNodeInDocumentOf(tile.get(), "no name"), CException);
}

TEST(XmlWriteTest, EmptyTextCopiedIntoAnotherDocumentIsLeftOutThereToo)
{
    CXmlNodePtr a(CNewNode("a"));
    CXmlNodePtr t(CAddNode(a.get(), "t", "text"));
    CFreeNode(CAddNode(t.get(), "u", ""));
    // The text is emptied before t is copied, so the copy below takes an already empty text node
    // along. The temporary handle lives until the end of the statement, long enough for the call.
    CSetNodeText(CXmlNodePtr(CGetChildNode(t.get(), "#text")).get(), "");
    CXmlDocumentPtr doc(CNewDocument());
    CXmlNodePtr r(CNewRootNode(doc.get(), "ryvo"));
    CAppendNodeCopy(r.get(), t.get());
    EXPECT_EQ(doc->serialize(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<ryvo>\n"
                                "  <t>\n"
                                "    <u/>\n"
                                "  </t>\n"
                                "</ryvo>\n");
}

TEST(XmlWriteTest, LoadSerialiseLoadIsAFixedPoint)
{
    CXmlDocumentPtr doc = load("roundtrip.xml");
    CXmlNodePtr r = root(doc);
    EXPECT_EQ(CGetAttribute(r.get(), "name"), "g & h");
    CXmlNodePtr text(CGetChildNode(r.get(), "text"));
    EXPECT_EQ(CGetNodeText(text.get()), "1 & 2 < 3 \u2013 \u00fcn\u00efcode"); // bytes pass through
    std::string first = doc->serialize();
    // The comment in front of the root has to be kept, and to stand on the line right after the
    // XML declaration.
    EXPECT_EQ(first.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--", 0), 0u);
    EXPECT_NE(first.find("name=\"g &amp; h\" note=\"a &lt; b\""), std::string::npos);
    EXPECT_NE(first.find("<text>1 &amp; 2 &lt; 3 \u2013 \u00fcn\u00efcode</text>"), std::string::npos);
    EXPECT_EQ(first.find('\r'), std::string::npos);

    testutil::TempDir dir;
    CSaveDocument(dir.file("a.xml"), doc.get());
    // The saved file must hold exactly the bytes that serialize() returns.
    EXPECT_EQ(testutil::readFile(dir.file("a.xml")), first);
    CXmlDocumentPtr again(CLoadDocument(dir.file("a.xml")));
    ASSERT_TRUE(again);
    // White space used as indentation is dropped on loading and produced afresh on writing.
    // Repeated load and save cycles therefore do not pile up blank lines or shift the text.
    EXPECT_EQ(again->serialize(), first);
}

TEST(XmlWriteTest, SaveToAnUnwritablePlaceThrows)
{
    CXmlDocumentPtr doc = load("roundtrip.xml");
    testutil::TempDir dir;
    try
    {
        // The parent directories do not exist and are not created. The failure has to surface as
        // an exception naming the full path, because save() gives no result that could be checked.
        doc->save(dir.file("missing/dir/out.xml"));
        ADD_FAILURE() << "no exception";
    }
    catch (const CException &e)
    {
        EXPECT_EQ(e.getMessage(), "Failed opening '" + dir.file("missing/dir/out.xml") + "'.");
    }
    // No temporary files are left in the working directory either.
    testutil::ScopedChdir cd(dir.path());
    std::ostringstream out;
    COutputDocument(out, doc.get());
    // An empty directory shows two things: the failed save left neither a file nor a "missing"
    // directory, and writing to a stream created no file in the working directory.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(XmlLoadTest, UnloadableFilesGiveNullSilently)
{
    testutil::TempDir dir;
    // In order: a file that is absent, one that is not well formed, a directory, a device that
    // never reaches its end, an empty name, and a file of no length, which is written just below.
    const std::string cases[] = {xmlData("does-not-exist.xml"), xmlData("malformed.xml"), dir.path(),
                                 "/dev/zero", "", dir.file("empty.xml")};
    testutil::writeFile(dir.file("empty.xml"), "");
    for (const std::string &file : cases)
    {
        testing::internal::CaptureStderr();
        CXmlDocument *doc = CLoadDocument(file);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(doc, nullptr) << file;
        EXPECT_EQ(err, "") << file;
        CFreeDocument(doc);
        // The constructor reports the same failures by throwing an int, not a CException, so a
        // handler for CException alone would not catch it.
        EXPECT_THROW(CXmlDocument d(file), int) << file;
    }
}

TEST(XmlLoadTest, IndentationBetweenElementsIsLeftOutOtherTextKept)
{
    testutil::TempDir dir;
    testutil::writeFile(dir.file("x.xml"), "<r>\n  <a>  </a>\n  <b>x <c/> y</b>\n  <d> <![CDATA[q]]> </d>\n</r>\n");
    CXmlDocumentPtr doc(CLoadDocument(dir.file("x.xml")));
    ASSERT_TRUE(doc);
    CXmlNodePtr r(CGetRootNode(doc.get()));
    std::vector<CString> names;
    for (CXmlNodePtr n(CGetChildNode(r.get(), "")); n; n.reset(CNextNode(n.get(), "")))
        names.push_back(CGetNodeName(n.get()));
    // No "#text" appears: the four runs of line breaks and blanks, before a, b and d and after d,
    // are gone from the tree.
    EXPECT_EQ(names, (std::vector<CString>{"a", "b", "d"}));
    // These two blanks have no markup beside them inside a, so they count as content and are kept.
    EXPECT_EQ(CGetNodeText(CXmlNodePtr(CGetChildNode(r.get(), "a")).get()), "  ");
    // The text is joined across the child element: "x " before c and " y" after it give "x  y"
    // with two blanks.
    EXPECT_EQ(CGetNodeText(CXmlNodePtr(CGetChildNode(r.get(), "b")).get()), "x  y");
    // White space beside markup only (here a CDATA section) counts as
    // indentation too.
    EXPECT_EQ(CGetNodeText(CXmlNodePtr(CGetChildNode(r.get(), "d")).get()), "q");
}

TEST(XmlLoadTest, InternalEntitiesAreExpandedAlsoInCopies)
{
    CXmlDocumentPtr doc = load("internal-entities.xml");
    CXmlNodePtr actor(CGetChildNode(root(doc).get(), "actor"));
    CXmlNodePtr ports(CGetChildNode(root(doc).get(), "ports"));
    ASSERT_TRUE(actor);
    ASSERT_TRUE(ports);

    // Copied into a design built in memory, as the driver copies the
    // application and architecture elements: another document, which
    // declares no entities.
    CXmlNodePtr design(CNewNode("ryvo"));
    CAppendNodeCopy(design.get(), actor.get());
    CAppendNodeCopy(design.get(), ports.get());
    // The elements are now two copies away from the document that declares the entities, first in
    // the detached design and then in this document. A reference left unexpanded would have no
    // declaration to resolve against.
    CXmlDocumentPtr copy(CCopyDocument(design.get()));
    // A copy made directly from the loaded element covers the third way the expanded values have
    // to survive.
    CXmlNodePtr cloned(CCopyNode(actor.get()));
    CXmlNodePtr copiedActor(CGetChildNode(root(copy).get(), "actor"));

    for (CXmlNode *a : {actor.get(), copiedActor.get(), cloned.get()})
    {
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(CGetAttribute(a, "name"), "a1");
        EXPECT_EQ(CGetAttribute(a, "rate"), "1");
        // The cast goes through CString's conversion to a number, which works only if the
        // attribute holds the expanded digits and not the entity reference.
        EXPECT_EQ((int)CGetAttribute(a, "rate"), 1);
        EXPECT_EQ(CGetNodeText(a), "xa1y&A");
    }
    // Markup in an entity becomes elements of the tree.
    CXmlNodePtr copiedPorts(CGetChildNode(root(copy).get(), "ports"));
    CXmlNodePtr port(CGetChildNode(copiedPorts.get(), "port"));
    ASSERT_TRUE(port);
    EXPECT_EQ(CGetAttribute(port.get(), "name"), "p1");
    EXPECT_EQ(CGetAttribute(port.get(), "rate"), "1");
    // The copy holds plain text: the only '&' it writes is the escaped one.
    const std::string written = copy->serialize();
    // The first '&' has to be the start of the first "&amp;". An entity reference written before
    // it would give a smaller position and fail.
    EXPECT_EQ(written.find('&'), written.find("&amp;"));
}

TEST(XmlLoadTest, DocumentsThatWouldReadOtherFilesOrExplodeAreRefusedWithTheReason)
{
    // Documents of about 32 KB that refer thousands of times to an entity
    // of 20000 characters, in one attribute and in the text of elements.
    testutil::TempDir dir;
    // In the attribute, 4000 references to 20000 characters would grow to 80 million; in the
    // elements, 1200 references would give 24 million. Each file itself stays near 32 KB.
    const std::string big(20000, 'x');
    std::string refs, elements;
    for (int i = 0; i < 4000; ++i)
        refs += "&a;";
    for (int i = 0; i < 1200; ++i)
        elements += "<e>&a;</e>";
    const std::string head = "<?xml version=\"1.0\"?>\n<!DOCTYPE ryvo [\n<!ENTITY a \"" + big + "\">\n]>\n";
    testutil::writeFile(dir.file("attribute-blowup.xml"), head + "<ryvo rate=\"" + refs + "\"/>\n");
    testutil::writeFile(dir.file("text-blowup.xml"), head + "<ryvo>" + elements + "</ryvo>\n");

    struct Case
    {
        std::string file;
        std::string reason; // after "<file>:"
    } cases[] = {
        {xmlData("external-entity.xml"),
         "5: Refused to read external entity '" + xmlData("secret.txt") + "'."},
        {xmlData("external-parameter-entity.xml"),
         "4: Refused to read external entity '" + xmlData("entities.dtd") + "'."},
        // The external subset is never read: its entities are undeclared.
        {xmlData("external-dtd.xml"), "3: Entity 'fromdtd' not defined"},
        {xmlData("entity-bomb.xml"), "13: Detected an entity reference loop"},
        {dir.file("text-blowup.xml"), "5: Detected an entity reference loop"},
        {dir.file("attribute-blowup.xml"), "5: "},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.file);
        auto start = std::chrono::steady_clock::now();
        testing::internal::CaptureStderr();
        CXmlDocument *doc = CLoadDocument(c.file);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // The time limit separates an early refusal from one that comes only after the text has
        // been expanded.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(doc, nullptr);
        CFreeDocument(doc);
        // The reason describes the latest load, so it has to be read before another document is
        // loaded.
        std::string reason = CLastLoadError();
        // Only the beginning is compared. For the attribute case this fixes the file and the line
        // but leaves the parser's wording open.
        EXPECT_EQ(reason.rfind(c.file + ":" + c.reason, 0), 0u) << reason;
        // The reason may name a refused file but must not carry text out of it. These two strings
        // would show that the secret fixture or the DTD had been read into the message.
        EXPECT_EQ(reason.find("SECRET-FILE-CONTENT"), std::string::npos);
        EXPECT_EQ(reason.find("LOADED-FROM-DTD"), std::string::npos);
        EXPECT_EQ(reason.find('\n'), std::string::npos);
    }
    // A load that succeeds clears the reason left by the failures above, so an empty string means
    // that the last load worked.
    load("internal-entities.xml");
    EXPECT_EQ(CLastLoadError(), "");
}

TEST(XmlLoadTest, ReasonsNameFileLineAndParserMessage)
{
    testutil::TempDir dir;
    testutil::writeFile(dir.file("empty.xml"), "");
    const std::string missing = xmlData("does-not-exist.xml");
    struct Case
    {
        std::string file;
        // Compared in full, unlike the prefixes in the test above. The line number appears only
        // where the parser reached the content; a missing file, a directory and a device give just
        // the name and the cause.
        std::string reason;
    } cases[] = {
        {xmlData("mismatched-tags.xml"),
         xmlData("mismatched-tags.xml") + ":4: Opening and ending tag mismatch: a line 3 and b"},
        {xmlData("bad-encoding.xml"), xmlData("bad-encoding.xml") +
                                          ":3: Input is not proper UTF-8, indicate encoding ! Bytes: "
                                          "0xE9 0x22 0x2F 0x3E"},
        {dir.file("empty.xml"), dir.file("empty.xml") + ":1: Document is empty"},
        {missing, missing + ": No such file or directory"},
        {dir.path(), dir.path() + ": Not a regular file."},
        {"/dev/zero", "/dev/zero: Not a regular file."},
        {"", "No file name given."},
    };
    for (const Case &c : cases)
    {
        // The constructor records its reason in the same place as CLoadDocument, so CLastLoadError
        // serves callers of both.
        EXPECT_THROW(CXmlDocument d(c.file), int) << c.file;
        EXPECT_EQ(CLastLoadError(), c.reason);
    }
}

TEST(XmlValidateTest, LocalSchemaPassesAndFails)
{
    // schemaLocation "uri:ryvo     items.xsd": the last word, extra blanks
    // and all, relative to the document.
    bool valid = false;
    CXmlDocumentPtr good = load("valid.xml");
    EXPECT_EQ(validateCapturingStderr(good.get(), valid), "");
    EXPECT_TRUE(valid);
    CXmlDocumentPtr noNs = load("no-namespace-location.xml");
    EXPECT_EQ(validateCapturingStderr(noNs.get(), valid), "");
    EXPECT_TRUE(valid);

    // Loading this fixture already prints warnings, but outside the capture, so the text compared
    // below comes from the explicit validation alone.
    CXmlDocumentPtr bad = load("invalid.xml");
    EXPECT_EQ(validateCapturingStderr(bad.get(), valid),
              "[WARNING] Document does not pass schema validation. Reason: Element '{uri:ryvo}item': "
              "'one' is not a valid value of the atomic type 'xs:int'.\n");
    EXPECT_FALSE(valid);

    // CLoadDocument warns and returns the document all the same.
    testing::internal::CaptureStderr();
    CXmlDocumentPtr loaded(CLoadDocument(xmlData("invalid.xml")));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(loaded);
    // Only the presence of this line is required, because loading may print more than this one
    // line, such as the reason for the failure.
    EXPECT_NE(err.find("[WARNING] The document '" + xmlData("invalid.xml") + "' is not valid.\n"),
              std::string::npos);
}

TEST(XmlValidateTest, DocumentWithoutSchemaIsValid)
{
    bool valid = false;
    CXmlDocumentPtr doc = load("lookup.xml");
    EXPECT_EQ(validateCapturingStderr(doc.get(), valid), "");
    EXPECT_TRUE(valid);
    CXmlDocumentPtr empty(CNewDocument());
    // A document without any root element also passes, since it has nothing that could name a
    // schema.
    EXPECT_TRUE(CValidateDocument(empty.get()));
}

TEST(XmlValidateTest, InMemoryDocumentValidatesAsItsWrittenForm)
{
    CXmlNodePtr r = newRyvo("items.xsd");
    CFreeNode(CAddNode(r.get(), "item", "5"));
    CXmlDocumentPtr doc(CCopyDocument(r.get()));
    bool valid = false;
    {
        // A relative location resolves against the working directory.
        testutil::ScopedChdir cd(testutil::dataPath("xml"));
        // The block keeps the change of directory to this one validation. The relative name
        // items.xsd must be found from the working directory because a document built in memory
        // has no file of its own.
        EXPECT_EQ(validateCapturingStderr(doc.get(), valid), "");
    }
    EXPECT_TRUE(valid);

    CXmlNodePtr docRoot = root(doc);
    // The document is edited after it was validated once, so the second run has to judge the
    // present tree and not an earlier result. The message shows that the new unprefixed element
    // took the namespace of its root.
    CFreeNode(CAddNode(docRoot.get(), "other", ""));
    // This replaces the relative location with a full path, because the working directory is no
    // longer the fixture directory.
    CAddAttribute(docRoot.get(), "xsi:noNamespaceSchemaLocation", xmlData("items.xsd"));
    std::string err = validateCapturingStderr(doc.get(), valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(err.rfind("[WARNING] Document does not pass schema validation. Reason: Element "
                        "'{uri:ryvo}other': This element is not expected.",
                        0),
              0u)
        << err;
    // The first line break is also the last character, so the whole warning takes up exactly one
    // line.
    EXPECT_EQ(err.find('\n'), err.size() - 1);
}

TEST(XmlValidateTest, CopiesOfReadElementsTakeTheDesignNamespace)
{
    // Items from a document in the namespace and from one without any,
    // copied into a design built in memory, as the driver builds designs.
    CXmlDocumentPtr inNamespace = load("valid.xml");
    CXmlNodePtr r = newRyvo(xmlData("items.xsd"));
    CAppendNodeCopy(r.get(), CXmlNodePtr(CGetChildNode(root(inNamespace).get(), "item")).get());
    // This item is created on its own, with no namespace declaration anywhere around it. It can
    // pass the schema only by taking on the root's default namespace when it is copied in.
    CXmlNodePtr plain(CNewNode("item"));
    CSetNodeText(plain.get(), "8");
    CAppendNodeCopy(r.get(), plain.get());
    CXmlDocumentPtr doc(CCopyDocument(r.get()));
    bool valid = false;
    EXPECT_EQ(validateCapturingStderr(doc.get(), valid), "");
    EXPECT_TRUE(valid);
    // Guards against passing for the wrong reason: both items must have arrived, one from the
    // loaded document and one built here.
    EXPECT_EQ(CCountChildNodes(root(doc).get(), "item"), 2u);
}

TEST(XmlValidateTest, SchemaIncludesAreLoadedButNeverFromTheNetwork)
{
    CXmlNodePtr r = newRyvo(xmlData("included.xsd"));
    CFreeNode(CAddNode(r.get(), "item", "5"));
    CXmlDocumentPtr doc(CCopyDocument(r.get()));
    bool valid = false;
    EXPECT_EQ(validateCapturingStderr(doc.get(), valid), "");
    EXPECT_TRUE(valid);

    // Setting the attribute again points the same document at a second schema. An include that may
    // not be fetched makes the whole schema fail to load, so the document is reported as invalid
    // and not checked against the rest.
    CAddAttribute(root(doc).get(), "xsi:noNamespaceSchemaLocation", xmlData("remote-include.xsd"));
    EXPECT_EQ(validateCapturingStderr(doc.get(), valid), "[WARNING] cannot load schema file.\n");
    EXPECT_FALSE(valid);
}

TEST(XmlValidateTest, UnloadableSchemasWarn)
{
    // Unknown remote URLs are not fetched, an empty location or a missing or
    // broken file cannot be loaded: all give the same warning, at once.
    const CString locations[] = {"http://schemas.invalid.example/ryvo/x.xsd",
                                 "https://schemas.invalid.example/x.xsd",
                                 "ftp://schemas.invalid.example/x.xsd",
                                 "",
                                 "   ",
                                 xmlData("missing.xsd"),
                                 xmlData("malformed.xml"),
                                 xmlData("secret.txt"),
                                 "/dev/zero"};
    for (const CString &location : locations)
    {
        // Built by hand because newRyvo sets xsi:noNamespaceSchemaLocation, while this test goes
        // through xsi:schemaLocation, whose value puts a namespace before the location.
        CXmlNodePtr r(CNewNode("ryvo"));
        CAddAttribute(r.get(), "xmlns:xsi", XSI);
        CAddAttribute(r.get(), "xsi:schemaLocation", "uri:ryvo " + location);
        CXmlDocumentPtr doc(CCopyDocument(r.get()));
        // Starts as true so that the false expected below must have been set by the validation.
        bool valid = true;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(validateCapturingStderr(doc.get(), valid), "[WARNING] cannot load schema file.\n")
            << location;
        // A connection attempt or an endless read of /dev/zero would run past this limit, even if
        // the warning in the end were the same.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << location;
        EXPECT_FALSE(valid) << location;
    }
}

TEST(XmlValidateTest, SchemaFilesAreRegularFilesOfBoundedSize)
{
    // The items schema padded with a comment: a little (still loads) and
    // past 8 MB (refused unread), named directly or included.
    testutil::TempDir dir;
    const std::string items = testutil::readFile(xmlData("items.xsd"));
    const std::string types = testutil::readFile(xmlData("included-types.xsd"));
    // A comment after the root element is legal XML and leaves the meaning of the schema
    // unchanged, so size is the only thing that varies.
    auto padded = [](const std::string &schema, size_t bytes) {
        return schema + "<!--" + std::string(bytes, ' ') + "-->\n";
    };
    testutil::writeFile(dir.file("padded.xsd"), padded(items, 100000));
    // 9u << 20 is 9437184 bytes, which is above 8 MB (8388608) before the schema text itself is
    // counted.
    testutil::writeFile(dir.file("huge.xsd"), padded(items, 9u << 20));
    testutil::writeFile(dir.file("huge-types.xsd"), padded(types, 9u << 20));
    std::string includer = testutil::readFile(xmlData("included.xsd"));
    // 18 is the length of "included-types.xsd", and 14 below is the length of "huge-types.xsd".
    // These counts must match the names, or parts of the old name stay behind or the following
    // text is cut.
    includer.replace(includer.find("included-types.xsd"), 18, "huge-types.xsd");
    testutil::writeFile(dir.file("includes-huge.xsd"), includer);
    // Opening a pipe for reading normally blocks until someone opens it for writing, which nobody
    // does here. The kind of file has to be checked first, or the validation would hang.
    ASSERT_EQ(mkfifo(dir.file("pipe.xsd").c_str(), 0600), 0);
    // Works on the string already changed above, so it has to search for the new name, and only
    // after includes-huge.xsd has been written.
    includer.replace(includer.find("huge-types.xsd"), 14, "pipe.xsd");
    testutil::writeFile(dir.file("includes-pipe.xsd"), includer);

    struct Case
    {
        std::string schema;
        std::string err;
    } cases[] = {
        {dir.file("padded.xsd"), ""},
        {dir.file("huge.xsd"), "[WARNING] cannot load schema file.\n"},
        {dir.file("includes-huge.xsd"), "[WARNING] cannot load schema file.\n"},
        {dir.file("pipe.xsd"), "[WARNING] cannot load schema file.\n"},
        {dir.file("includes-pipe.xsd"), "[WARNING] cannot load schema file.\n"},
        {"/dev/zero", "[WARNING] cannot load schema file.\n"},
    };
    for (const Case &c : cases)
    {
        CXmlNodePtr r = newRyvo(c.schema);
        CFreeNode(CAddNode(r.get(), "item", "5"));
        CXmlDocumentPtr doc(CCopyDocument(r.get()));
        bool valid = false;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(validateCapturingStderr(doc.get(), valid), c.err) << c.schema;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.schema;
        // A case that expects no warning also expects a valid document, so the expected result
        // follows from the expected text and needs no field of its own.
        EXPECT_EQ(valid, c.err.empty()) << c.schema;
    }
}

TEST(XmlValidateTest, SchemaLocationsResolveOffline)
{
    using ryvo_xml_detail::resolveSchemaLocation;
    // The directory of the running test program, read through the Linux link to its own
    // executable. The expected path depends on it and not on the working directory.
    std::string programDir = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    // The design schema's URL maps through the catalog next to the program.
    EXPECT_EQ(resolveSchemaLocation(RYVO_SCHEMA_URL, "/elsewhere"), programDir + "/ryvo-fsmsadf.xsd");
    // An empty result means that the location cannot be used. This URL is not in the catalog, so
    // it is given up and not turned into a local path.
    EXPECT_EQ(resolveSchemaLocation("http://ryvoflow.org/ryvo/xsd/other.xsd", ""), "");
    // The scheme is recognised whatever its case; otherwise this would be taken for a relative
    // file name.
    EXPECT_EQ(resolveSchemaLocation("HTTP://x/y.xsd", ""), "");
    EXPECT_EQ(resolveSchemaLocation("s.xsd", "/a/b"), "/a/b/s.xsd");
    // The ".." is resolved in the text of the path: "/a/b" and "../s.xsd" give "/a/s.xsd", with no
    // such directories needed.
    EXPECT_EQ(resolveSchemaLocation("../s.xsd", "/a/b"), "/a/s.xsd");
    EXPECT_EQ(resolveSchemaLocation("/abs/s.xsd", "/a/b"), "/abs/s.xsd");
    // A file URL loses its scheme and its escapes are decoded, so "%20" becomes a blank. The base
    // directory plays no part because the path is absolute.
    EXPECT_EQ(resolveSchemaLocation("file:///abs/s%20t.xsd", "/a"), "/abs/s t.xsd");
    // A file URL naming another host would mean a file on a different machine, so it gives an
    // empty result like an unknown remote URL.
    EXPECT_EQ(resolveSchemaLocation("file://otherhost/s.xsd", "/a"), "");
    testutil::ScopedChdir cd("/tmp");
    // With no base directory, a relative location falls back to the working directory, which is
    // how documents built in memory find their schema.
    EXPECT_EQ(resolveSchemaLocation("s.xsd", ""), "/tmp/s.xsd");
}

TEST(XmlValidateTest, DesignSchemaUrlLoadsTheSchemaShippedWithTheProgram)
{
    // Loaded offline through the catalog: the document is judged by the
    // schema (a missing mandatory attribute), not refused as unloadable.
    CXmlNodePtr r(CNewNode("ryvo"));
    CAddAttribute(r.get(), "xmlns:xsi", XSI);
    CAddAttribute(r.get(), "xmlns", "uri:ryvo");
    CAddAttribute(r.get(), "xsi:noNamespaceSchemaLocation", RYVO_SCHEMA_URL);
    CXmlDocumentPtr doc(CCopyDocument(r.get()));
    bool valid = true;
    std::string err = validateCapturingStderr(doc.get(), valid);
    EXPECT_FALSE(valid);
    // valid is false for an unloadable schema too, so the flag alone would prove little. This
    // opening appears only when the schema was loaded and applied; the rest of the reason depends
    // on the schema and is left open.
    EXPECT_EQ(err.rfind("[WARNING] Document does not pass schema validation. Reason: ", 0), 0u) << err;
}
