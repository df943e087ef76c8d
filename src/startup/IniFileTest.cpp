/*
 * Checks the settings parser through its public functions. Two tables drive the lookup and integer
 * rules, one row per rule, and the tests after them cover fallbacks, key order, writing and odd
 * input. Written files are compared as whole strings, so order, line ends and the empty line after
 * each section are checked together.
 */
#include "startup/IniFile.h"

#include <gtest/gtest.h>

#include <optional>

using namespace websaver;

namespace {

// One text, one lookup and the raw value expected from it; nullopt means that nothing may be
// found, which differs from an empty value.
struct LookupCase {
    // Becomes part of the test's name, so it may hold only characters GoogleTest accepts there and
    // must be unique within its table.
    const char* Name;
    // A std::string, unlike the other fields, so that a row can carry a NUL byte inside its text.
    std::string Text;
    const char* Section;
    const char* Key;
    std::optional<std::string> Expected;
};

class IniLookupTest : public testing::TestWithParam<LookupCase> {};

TEST_P(IniLookupTest, FindsTheRawValue)
{
    const LookupCase& c = GetParam();
    EXPECT_EQ(IniFile::Parse(c.Text).Find(c.Section, c.Key), c.Expected);
}

// In the NUL row the explicit length is needed, as a plain literal would end at the NUL. Its 11
// bytes also leave out the final line feed, so the last line ends with the text.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniLookupTest,
    testing::Values(
        LookupCase{"CrLfLineEnds", "[Set]\r\nA=1\r\nB=2\r\n", "Set", "B", "2"},
        LookupCase{"LfLineEnds", "[Set]\nA=1\nB=2\n", "Set", "A", "1"},
        LookupCase{"CrLineEnds", "[Set]\rA=1\rB=2", "Set", "B", "2"},
        LookupCase{"SectionCaseIgnored", "[SET]\nWebInterval=5\n", "set", "webinterval", "5"},
        LookupCase{"NothingTrimmed", "[Set]\n WebInterval = 5\n", "Set", " WebInterval ", " 5"},
        LookupCase{"PaddedKeyIsAnotherKey", "[Set]\n WebInterval=5\n", "Set", "WebInterval", std::nullopt},
        LookupCase{"ValueKeepsLaterEquals", "[Web]\nhttp://a/?x=1=1\n", "Web", "http://a/?x", "1=1"},
        LookupCase{"FirstDuplicateWins", "[Set]\nA=first\na=second\n", "Set", "A", "first"},
        LookupCase{"FirstDuplicateSectionWins", "[Set]\nA=1\n[set]\nA=2\nB=3\n", "Set", "B", std::nullopt},
        LookupCase{"CommentSkipped", "[Set]\n;A=1\nA=2\n", "Set", "A", "2"},
        LookupCase{"LinesBeforeSectionIgnored", "A=1\n[Set]\n", "Set", "A", std::nullopt},
        LookupCase{"EmptyValue", "[Set]\nA=\n", "Set", "A", ""},
        LookupCase{"LineWithoutEqualsIsKey", "[Web]\nhttp://x/\n", "Web", "http://x/", ""},
        LookupCase{"MissingSection", "[Set]\nA=1\n", "Caption", "A", std::nullopt},
        LookupCase{"UnclosedHeaderIsALine", "[Set]\n[Caption\nA=1\n", "Set", "A", "1"},
        LookupCase{"NulBytesKept", std::string("[Set]\nA=x\0y\n", 11), "Set", "A", std::string("x\0y", 3)}),
    [](const testing::TestParamInfo<LookupCase>& info) { return info.param.Name; });

struct IntegerCase {
    const char* Name;
    const char* Text;
    std::optional<int32_t> Expected;
};

class IniIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(IniIntegerTest, Parses)
{
    EXPECT_EQ(ParseIniInteger(GetParam().Text), GetParam().Expected);
}

// The rows go up to both sides of the limits: 2147483647 passes and 2147483648 does not, while
// $FFFFFFFF wraps to -1 and $100000000, one bit longer, is rejected.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniIntegerTest,
    testing::Values(IntegerCase{"Decimal", "30", 30}, IntegerCase{"Negative", "-1", -1},
                    IntegerCase{"HexLower", "0x1E", 30}, IntegerCase{"HexUpperX", "0X1e", 30},
                    IntegerCase{"Dollar", "$1E", 30}, IntegerCase{"NegativeHex", "-$10", -16},
                    IntegerCase{"HexWrapsTo32Bits", "$FFFFFFFF", -1}, IntegerCase{"Letters", "abc", std::nullopt},
                    IntegerCase{"Empty", "", std::nullopt}, IntegerCase{"TrailingJunk", "12a", std::nullopt},
                    IntegerCase{"TrailingCarriageReturn", "12\r", std::nullopt},
                    IntegerCase{"LeadingBlank", " 12", std::nullopt}, IntegerCase{"OnlyPrefix", "0x", std::nullopt},
                    IntegerCase{"DoubleMinus", "--1", std::nullopt}, IntegerCase{"MaxInt", "2147483647", 2147483647},
                    IntegerCase{"MinInt", "-2147483648", INT32_MIN},
                    IntegerCase{"DecimalOverflow", "2147483648", std::nullopt},
                    IntegerCase{"HexOverflow", "$100000000", std::nullopt}),
    [](const testing::TestParamInfo<IntegerCase>& info) { return info.param.Name; });

// Each ReadBool fallback is the opposite of the result a wrong rule would give. An empty value
// read as 0 would turn the first check false, and "yes" taken as true would fail the fourth.
TEST(IniFileTest, ReadIntegerAndBoolFallBackOnEmptyOrJunk)
{
    const IniFile file = IniFile::Parse("[Set]\nEmpty=\nZero=0\nTwo=2\nJunk=yes\n");
    EXPECT_TRUE(file.ReadBool("Set", "Empty", true));
    EXPECT_FALSE(file.ReadBool("Set", "Zero", true));
    EXPECT_TRUE(file.ReadBool("Set", "Two", false));
    EXPECT_FALSE(file.ReadBool("Set", "Junk", false));
    EXPECT_EQ(file.ReadInteger("Set", "Absent", 42), 42);
}

// The commented key is dropped, but the second "b" is listed although lookups reach only the
// first.
TEST(IniFileTest, SectionKeysInFileOrder)
{
    const IniFile file = IniFile::Parse("[Web]\nb=1\na=0\n;c=1\nb=1\n[Music]\nx=1\n");
    EXPECT_EQ(file.SectionKeys("web"), (std::vector<std::string>{"b", "a", "b"}));
    EXPECT_TRUE(file.SectionKeys("Pictures").empty());
}

// Writing "a" changes the value of "A" and leaves its spelling. The comment and the stray line are
// gone from the output, since parsing does not store them.
TEST(IniFileTest, WritesInPlaceAppendAndNewSectionsAndKeepsLineEnd)
{
    IniFile file = IniFile::Parse("; comment\nstray=1\n[Set]\nA=1\nB=2\n[Web]\nx=1\n");
    file.WriteString("set", "a", "9");
    file.WriteInteger("Set", "C", -3);
    file.WriteBool("Caption", "FontBold", true);
    EXPECT_EQ(file.Serialize(), "[Set]\nA=9\nB=2\nC=-3\n\n[Web]\nx=1\n\n[Caption]\nFontBold=1\n\n");

    IniFile crlf = IniFile::Parse("[Set]\r\nA=1\r\n");
    crlf.WriteString("Set", "B", "2");
    EXPECT_EQ(crlf.Serialize(), "[Set]\r\nA=1\r\nB=2\r\n\r\n");

    // An empty text has no line end to take over, so CR LF is used.
    IniFile fresh = IniFile::Parse("");
    fresh.WriteString("Set", "A", "1");
    EXPECT_EQ(fresh.Serialize(), "[Set]\r\nA=1\r\n\r\n");
}

// The second line keeps its 2: writing follows the same first-wins index as reading, so a value
// just written is the one read back.
TEST(IniFileTest, WritingADuplicateKeyChangesTheFirstLine)
{
    IniFile file = IniFile::Parse("[Set]\nA=1\nA=2\n");
    file.WriteString("Set", "A", "3");
    EXPECT_EQ(file.Serialize(), "[Set]\nA=3\nA=2\n\n");
}

TEST(IniFileTest, HostileInputStaysUsable)
{
    std::string binary;
    // 37 is odd, so the low byte runs through all 256 values before it repeats, and 4096 steps
    // cover them 16 times, NUL and both line-end bytes included.
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 37) & 0xFF);
    const IniFile noise = IniFile::Parse(binary);
    EXPECT_EQ(noise.ReadInteger("Set", "WebInterval", 10), 10);

    // The key after the 1 MiB line must still be found, which shows that the long line ended where
    // it should.
    const std::string longLine = "[Set]\nScrName=" + std::string(1 << 20, 'x') + "\nWebInterval=7\n";
    const IniFile longFile = IniFile::Parse(longLine);
    EXPECT_EQ(longFile.ReadString("Set", "ScrName", "").size(), size_t{1} << 20);
    EXPECT_EQ(longFile.ReadInteger("Set", "WebInterval", 10), 7);

    // Sections grows many times here. Finding the last numbered section and the one after it shows
    // that stored positions outlive the moves, and the lookup also differs in case from the text.
    std::string manySections;
    for (int i = 0; i < 100000; ++i)
        manySections += "[S" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
    manySections += "[Set]\nWebInterval=3\n";
    const IniFile many = IniFile::Parse(manySections);
    EXPECT_EQ(many.ReadInteger("s99999", "K", 0), 99999);
    EXPECT_EQ(many.ReadInteger("Set", "WebInterval", 10), 3);
}

} // namespace
