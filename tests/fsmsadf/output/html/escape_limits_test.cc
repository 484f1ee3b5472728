// The edges of the name encodings: the length at which a file-name part is
// cut, where the cut falls among escapes, and byte sequences that look like
// UTF-8 but are no characters.
#include <gtest/gtest.h>

#include <string>

#include "fsmsadf/output/html/escape.h"

using namespace FSMSADF;

namespace
{

TEST(HtmlEscapeLimits, PartsUpTo100BytesStayWhole)
{
    const std::string hundred(100, 'n');
    EXPECT_EQ(fileNamePart(hundred), hundred);
    // 100 bytes once encoded: 97 letters and one escape.
    EXPECT_EQ(fileNamePart(std::string(97, 'n') + "/"), std::string(97, 'n') + "%2F");

    const std::string cut = fileNamePart(hundred + "n");
    EXPECT_LE(cut.size(), 100u);
    EXPECT_NE(cut.find('~'), std::string::npos) << cut;
}

TEST(HtmlEscapeLimits, ACutNeverSplitsAnEscape)
{
    // Letters first, then escapes: every offset of the escapes against the
    // cut, each of which must leave whole escapes before the "~".
    for (size_t letters = 75; letters < 90; letters++)
    {
        SCOPED_TRACE(letters);
        const std::string part = fileNamePart(std::string(letters, 'x') + std::string(40, '/'));
        const size_t tilde = part.find('~');
        ASSERT_NE(tilde, std::string::npos) << part;
        EXPECT_LE(part.size(), 100u);
        const std::string kept = part.substr(0, tilde);
        ASSERT_GE(kept.size(), std::min<size_t>(letters, 80));
        const std::string escapes = kept.substr(std::min(letters, kept.size()));
        EXPECT_EQ(escapes.size() % 3, 0u) << part;
        for (size_t i = 0; i < escapes.size(); i += 3)
            EXPECT_EQ(escapes.substr(i, 3), "%2F") << part;
        // The hash after the "~": 16 hexadecimal digits.
        EXPECT_EQ(part.size() - tilde - 1, 16u) << part;
    }
}

TEST(HtmlEscapeLimits, OverlongAndInvalidSequencesBecomeOneReferencePerByte)
{
    struct Case
    {
        std::string text, markup;
    } cases[] = {
        // "/" as two and as three bytes, NUL as two: no characters.
        {"\xC0\xAF", "&#192;&#175;"},
        {"\xE0\x80\xAF", "&#224;&#128;&#175;"},
        {"\xC0\x80", "&#192;&#128;"},
        // "<" as four bytes must not come back as markup.
        {"\xF0\x80\x80\xBC", "&#240;&#128;&#128;&#188;"},
        // A surrogate and a value beyond Unicode.
        {"\xED\xA0\x80", "&#237;&#160;&#128;"},
        {"\xF4\x90\x80\x80", "&#244;&#144;&#128;&#128;"},
        // The shortest forms are characters.
        {"\xC2\x80", "&#128;"},
        {"\xE0\xA0\x80", "&#2048;"},
        {"\xF0\x90\x80\x80", "&#65536;"},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(escapeMarkup(c.text), c.markup) << c.markup;
        EXPECT_EQ(asciiMarkup(c.text), c.markup) << c.markup;
    }
}

} // namespace
