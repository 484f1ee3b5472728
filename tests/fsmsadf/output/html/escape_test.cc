// The encodings of model names for the HTML output: ordinary names stay as
// they are, every other name becomes a distinct file-name part that cannot
// leave the directory, text that cannot become markup, and DOT strings and
// graph names that cannot end early.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fsmsadf/output/html/escape.h"

using namespace FSMSADF;

namespace
{

TEST(HtmlEscape, FileNameParts)
{
    struct Case
    {
        std::string name, part;
    } cases[] = {
        {"video", "video"},
        {"s-1_b.2", "s-1_b.2"},
        {"a/b", "a%2Fb"},
        {"..", "%2E."},
        {".hidden", "%2Ehidden"},
        {"100%", "100%25"},
        {"a b'c\"<&>", "a%20b%27c%22%3C%26%3E"},
        {"$(x)`y`", "%24%28x%29%60y%60"},
        {"\xC3\xA9", "%C3%A9"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fileNamePart(c.name), c.part) << c.name;

    // Long names are cut with a hash of the whole name: short enough for a
    // file name, and still distinct.
    const std::string longName(300, 'x');
    std::set<std::string> parts;
    for (const std::string &n : {longName + "1", longName + "2", std::string(300, '/') + "1"})
    {
        const std::string part = fileNamePart(n);
        EXPECT_LE(part.size(), 100u) << part;
        EXPECT_EQ(part.find('/'), std::string::npos);
        parts.insert(part);
    }
    EXPECT_EQ(parts.size(), 3u);
    // A cut never splits an escape.
    const std::string cut = fileNamePart(std::string(82, 'x') + "////////////////////");
    EXPECT_NE(cut.find("~"), std::string::npos);
    EXPECT_EQ(cut.substr(0, cut.find('~')).find_first_not_of("x%2F"), std::string::npos) << cut;
    EXPECT_EQ(cut.substr(0, cut.find('~')).size() % 3, 82u % 3) << cut;
}

TEST(HtmlEscape, UrlsMarkupAndDot)
{
    EXPECT_EQ(urlEncode("application-graph-a%2Fb.html"), "application-graph-a%252Fb.html");
    EXPECT_EQ(urlEncode("a~b c#d"), "a~b%20c%23d");

    EXPECT_EQ(escapeMarkup("a'b\"c<d>e&f"), "a&#39;b&quot;c&lt;d&gt;e&amp;f");
    // Text outside ASCII as code points; a byte that is no UTF-8 stands
    // for itself.
    EXPECT_EQ(escapeMarkup("caf\xC3\xA9 \xE2\x82\xAC \xE9!"), "caf&#233; &#8364; &#233;!");
    EXPECT_EQ(asciiMarkup("<area title=\"\xC3\xA9&amp;\"/>"), "<area title=\"&#233;&amp;\"/>");

    EXPECT_EQ(dotString("x\" URL=\"javascript:1"), "\"x\\\" URL=\\\"javascript:1\"");
    EXPECT_EQ(dotString("a\\Nb"), "\"a\\\\Nb\"");
    EXPECT_EQ(dotGraphNamePart("s-1"), "s_1");
    EXPECT_EQ(dotGraphNamePart("s_1"), "s_1");
    EXPECT_EQ(dotGraphNamePart("a b\"#"), "a_20b_22_23");
}

} // namespace
