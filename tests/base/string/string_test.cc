// CString formatting, conversions and text helpers.
#include <gtest/gtest.h>

#include <climits>

#include "base/string/cstring.h"

// Fixes the text that numbers turn into, the values that text converts back to, and the results of
// the trimming, splitting, joining and replacing helpers. Conversions from text do not report
// errors: unreadable input gives 0 and trailing characters are ignored.
TEST(CStringTest, NumberConstructorsFormatLikePrintf)
{
    EXPECT_EQ(CString(3.0), "3");
    EXPECT_EQ(CString(0.1), "0.1");
    EXPECT_EQ(CString(2.5), "2.5");
    EXPECT_EQ(CString(1e-5), "1e-05");
    EXPECT_EQ(CString(-7), "-7");
    EXPECT_EQ(CString(0), "0");
    EXPECT_EQ(CString(INT_MIN), "-2147483648");
    EXPECT_EQ(CString(-1L), "-1");
    EXPECT_EQ(CString(0UL), "0");
    EXPECT_EQ(CString(4294967295u), "4294967295");
    // Written as a subtraction because 9223372036854775808 does not fit in a long long literal.
    EXPECT_EQ(CString(-9223372036854775807LL - 1), "-9223372036854775808");
    EXPECT_EQ(CString(18446744073709551615ULL), "18446744073709551615");
    EXPECT_EQ(CString('x'), "x");
}

TEST(CStringTest, IntegerConversionsUseBaseZero)
{
    // The prefix picks the base: 0x means hexadecimal and a leading 0 octal, so "010" is 8, not
    // 10. Reading stops at the first character that is no digit, so "12abc" gives 12.
    struct Case
    {
        const char *text;
        int expected;
    } cases[] = {{"0x1F", 31}, {"010", 8}, {"12abc", 12}, {"abc", 0}, {"  42", 42},
                 {"-5", -5},   {"", 0},    {"0X10", 16}, {"2147483647", INT_MAX},
                 {"-2147483648", INT_MIN}};
    for (const Case &c : cases)
        EXPECT_EQ(int(CString(c.text)), c.expected) << c.text;
}

TEST(CStringTest, ConversionsAtThe32BitBoundaries)
{
    EXPECT_EQ((unsigned int)CString("4294967295"), 4294967295u);
    EXPECT_EQ((unsigned int)CString("-1"), 4294967295u);
    // Beyond 32 bits the low 32 bits are kept, the same on every platform.
    EXPECT_EQ((unsigned int)CString("4294967296"), 0u);
    // 2^31 has just the top one of the low 32 bits set, which read as a signed int is the smallest
    // value.
    EXPECT_EQ(int(CString("2147483648")), INT_MIN);
    EXPECT_EQ((long long)CString("9223372036854775807"), LLONG_MAX);
    EXPECT_EQ((unsigned long long)CString("0xffffffffffffffff"), ULLONG_MAX);
    EXPECT_DOUBLE_EQ(double(CString("2.5e3")), 2500.0);
    EXPECT_DOUBLE_EQ(double(CString("abc")), 0.0);
}

TEST(CStringTest, AppendOperators)
{
    CString s("a");
    s += CString("b");
    s += 'c';
    // Numbers are appended as decimal text, not as character codes, which the overloads for each
    // number type ensure.
    s += 1;
    s += 2u;
    s += 3L;
    s += 0.5;
    EXPECT_EQ(s, "abc1230.5");
    EXPECT_EQ("x" + CString("y") + "z", "xyz");
}

TEST(CStringTest, TrimRemovesWhiteSpace)
{
    EXPECT_EQ(CString("  ").rtrim(), "");
    EXPECT_EQ(CString(" a b ").trim(), "a b");
    EXPECT_EQ(CString("\t\n x").ltrim(), "x");
    EXPECT_EQ(CString("AbC").toLower(), "abc");
    EXPECT_EQ(CString("AbC").toUpper(), "ABC");
}

TEST(CStringTest, SplitDropsEmptyPieces)
{
    // Both the gap between two commas and the end after the last one would be empty pieces, so
    // positions in the result do not tell the field number.
    EXPECT_EQ(CString("a,,b,").split(','), (CStrings{"a", "b"}));
    EXPECT_EQ(CString(",a").split(','), (CStrings{"a"}));
    EXPECT_TRUE(CString("").split(',').empty());
    EXPECT_TRUE(CString(",,,").split(',').empty());
}

TEST(CStringTest, JoinPutsDelimiterBetweenPieces)
{
    EXPECT_EQ(CString::join({"a", "b", "c"}, ';'), "a;b;c");
    EXPECT_EQ(CString::join({"a"}, ';'), "a");
    EXPECT_EQ(CString::join({}, ';'), "");
}

TEST(CStringTest, ReplaceDoesNotSearchInsertedText)
{
    // The last two arguments are the start position and the largest number of replacements, where
    // 0 means no limit. With a limit of 2 the third letter stays, giving 2 + 2 + 1 letters.
    EXPECT_EQ(CString("aaa").replace("a", "aa", 0, 0), "aaaaaa");
    EXPECT_EQ(CString("aaa").replace("a", "aa", 0, 2), "aaaaa");
    // Searching from position 1 misses the match at 0 and removes the one at 2.
    EXPECT_EQ(CString("abab").replace("ab", "", 1, 0), "ab");
    EXPECT_EQ(CString("xyz").replace("q", "r"), "xyz");
    // An empty pattern would match everywhere for ever: it replaces nothing.
    EXPECT_EQ(CString("abc").replace("", "x"), "abc");
}

TEST(CStringTest, TokenizeSplitsOnAnyDelimiter)
{
    // The old element shows that tokenize clears the list before filling it.
    CStrings tokens{"old"};
    CString::tokenize(tokens, " a,b  c,", " ,");
    EXPECT_EQ(tokens, (CStrings{"a", "b", "c"}));
    EXPECT_TRUE(isCharInSet(',', " ,"));
    EXPECT_FALSE(isCharInSet('x', " ,"));
}
