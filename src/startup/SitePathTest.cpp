/*
 * Tests the path rules and the site name rules, mostly as tables whose rows each run as a test of
 * their own. A path row gives the components expected, a name row only whether the name is usable.
 * The limits that a caller passes in are tested by direct calls instead, since the path table runs
 * with the defaults.
 */
#include "startup/SitePath.h"

#include <gtest/gtest.h>

using namespace websaver;

namespace {

// No components means a refusal is expected. That is unambiguous, because an accepted path has at
// least one.
struct PathCase {
    const char* Name;
    std::string Path;
    std::vector<std::string> Components; // empty when refused
};

class SitePathTest : public testing::TestWithParam<PathCase> {};

TEST_P(SitePathTest, OnlyRelativePathsThatStayInsideTheSitePass)
{
    const SitePathCheck check = CheckSitePath(GetParam().Path);
    EXPECT_EQ(check.Components, GetParam().Components);
    // Together with the line before, this fails both for a refusal that still carries components
    // and for an accepted path that carries none.
    EXPECT_EQ(check.Refusal.empty(), !GetParam().Components.empty()) << check.Refusal;
}

// A path of `count` components, the file included: Levels(3) is "d/d/f.html". A count of 0 gives
// one component, as 1 does.
std::string Levels(size_t count)
{
    std::string path = "f.html";
    for (size_t i = 1; i < count; ++i)
        path = "d/" + path;
    return path;
}

using C = std::vector<std::string>;

// Limits come in pairs, the last value that passes and the first that fails: names of 255 and 256
// bytes, paths 32 and 33 levels deep. GoogleTest needs row names that are unique and free of
// spaces and punctuation, hence names such as "DotsInsideNames".
INSTANTIATE_TEST_SUITE_P(
    Table, SitePathTest,
    testing::Values(PathCase{"File", "index.html", C{"index.html"}},
                    PathCase{"Nested", "dist/theme/black.css", C{"dist", "theme", "black.css"}},
                    PathCase{"DotsInsideNames", "..a../.b", C{"..a..", ".b"}},
                    PathCase{"Parent", "../outside.html", {}},
                    PathCase{"ParentHalfWay", "css/../../outside.html", {}},
                    PathCase{"Current", "./index.html", {}},
                    PathCase{"Absolute", "/etc/passwd", {}},
                    PathCase{"Backslash", "..\\..\\outside.html", {}},
                    PathCase{"DriveLetter", "C:/Windows/x.html", {}},
                    PathCase{"DriveRelative", "C:x.html", {}},
                    PathCase{"EmptyComponent", "css//site.css", {}},
                    PathCase{"TrailingSlash", "css/", {}},
                    PathCase{"Empty", "", {}},
                    PathCase{"ControlCharacter", "a\nb.html", {}},
                    PathCase{"LongestName", std::string(255, 'n'), C{std::string(255, 'n')}},
                    PathCase{"NameTooLong", std::string(256, 'n'), {}},
                    PathCase{"Deepest", Levels(32), [] { C c(31, "d"); c.push_back("f.html"); return c; }()},
                    PathCase{"TooDeep", Levels(33), {}}),
    [](const testing::TestParamInfo<PathCase>& info) { return info.param.Name; });

TEST(SitePathTest, APathMustFitTheRoomLeftBehindTheSitesFolderAndTheFileSystemsNames)
{
    // "abc/def" is 7 bytes with its slash and just fits; one more byte does not.
    EXPECT_TRUE(CheckSitePath("abc/def", 7).Refusal.empty());
    EXPECT_FALSE(CheckSitePath("abc/defg", 7).Refusal.empty());
    // Here the room is ample and the component length decides: "def" has the 3 bytes allowed,
    // "defg" has 4.
    EXPECT_TRUE(CheckSitePath("abc/def", MaximumPathBytes, 3).Refusal.empty());
    EXPECT_FALSE(CheckSitePath("abc/defg", MaximumPathBytes, 3).Refusal.empty());
    // A caller may lower the limit for a name but not raise it: 256 bytes are refused although
    // 1000 were asked for.
    EXPECT_FALSE(CheckSitePath(std::string(256, 'n'), MaximumPathBytes, 1000).Refusal.empty())
        << "never longer than Linux allows";
}

struct NameCase {
    const char* Name;
    std::string Site;
    bool Usable;
};

class SiteNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(SiteNameTest, ASiteNameIsOneFolderAndASettingsKey)
{
    // Compares only whether there is a reason, so a refusal can be reworded without touching the
    // table.
    EXPECT_EQ(WhyNotASiteName(GetParam().Site).empty(), GetParam().Usable);
}

INSTANTIATE_TEST_SUITE_P(Table, SiteNameTest,
                         testing::Values(NameCase{"Plain", "deck", true},
                                         NameCase{"WithSpaceAndDots", "My deck.v2", true},
                                         NameCase{"Empty", "", false},
                                         NameCase{"Parent", "..", false},
                                         NameCase{"TwoLevels", "a/b", false},
                                         NameCase{"WorkFoldersOwn", "tmp", false},
                                         NameCase{"Equals", "a=b", false},
                                         NameCase{"Asterisks", "a**b", false},
                                         NameCase{"Comment", ";deck", false},
                                         NameCase{"Section", "[deck]", false},
                                         NameCase{"KindPrefix", "(File) deck", false}),
                         [](const testing::TestParamInfo<NameCase>& info) { return info.param.Name; });

} // namespace
