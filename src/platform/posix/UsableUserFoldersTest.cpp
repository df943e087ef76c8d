#include "platform/posix/UsableUserFolders.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

using namespace websaver;
using websaver::platform::StandInForUnusableUserFolders;
using websaver::platform::WhyFolderUnusable;
using websaver::test::TempFolder;

namespace fs = std::filesystem;

namespace {

struct FaultCase {
    const char* Name;
    // Makes the folder at `path` what the case says, inside `root`.
    std::function<void(const TempFolder& root, const std::string& path)> Make;
    // Compared whole, so a reason that ends in strerror text depends on the C library's wording.
    std::optional<std::string> Why;
};

class WhyFolderUnusableTest : public testing::TestWithParam<FaultCase> {};

TEST_P(WhyFolderUnusableTest, SaysWhyAFolderCannotBeUsed)
{
    TempFolder root;
    // The slash at the end is how UserFolders gives its folders. The check strips it, or lstat
    // would follow a link instead of seeing it.
    const std::string path = root.Path() + "user/folder/";
    // Only the parent is made, so a case that does nothing leaves the folder missing.
    fs::create_directories(root.Path() + "user");
    GetParam().Make(root, path);
    EXPECT_EQ(WhyFolderUnusable(path), GetParam().Why);
    // A nullopt also promises that the folder exists now, so a missing one must have been made.
    if (!GetParam().Why) {
        EXPECT_TRUE(fs::is_directory(path));
    }
}

// The page cache refuses a folder open to others: what the check makes is
// private.
TEST(UsableUserFoldersTest, MissingFoldersAreMadePrivate)
{
    TempFolder root;
    EXPECT_EQ(WhyFolderUnusable(root.Path() + "cache/websaver/pages/"), std::nullopt);
    for (const char* made : {"cache", "cache/websaver", "cache/websaver/pages"})
        EXPECT_EQ(test::ModeOf(root.Path() + made), 0700u) << made;
}

// Read-only mounts, which root meets, are tried by the integration tests.
INSTANTIATE_TEST_SUITE_P(
    Table, WhyFolderUnusableTest,
    testing::Values(
        FaultCase{"AFolder", [](const TempFolder&, const std::string& path) { fs::create_directories(path); },
                  std::nullopt},
        FaultCase{"MissingIsMade", [](const TempFolder&, const std::string&) {}, std::nullopt},
        FaultCase{"ALinkToAFolder",
                  [](const TempFolder& root, const std::string& path) {
                      fs::create_directories(root.Path() + "elsewhere");
                      // The last slash is cut off because a link cannot be made at a name that
                      // ends in one.
                      fs::create_directory_symlink(root.Path() + "elsewhere", path.substr(0, path.size() - 1));
                  },
                  std::nullopt},
        FaultCase{"AFile", [](const TempFolder& root, const std::string&) { root.Write("user/folder", "x"); },
                  "it is not a folder"},
        FaultCase{"ALinkToNothing",
                  [](const TempFolder& root, const std::string& path) {
                      // The target is not made, so stat reports ENOENT just as for a missing
                      // folder, and only lstat tells the two apart.
                      fs::create_symlink(root.Path() + "nowhere", path.substr(0, path.size() - 1));
                  },
                  "it is a link to nothing"},
        FaultCase{"BeneathAFile",
                  [](const TempFolder& root, const std::string&) {
                      // The parent is still empty, so remove can take it away. With a file in its
                      // place stat fails with ENOTDIR, not ENOENT, and the check does not try to
                      // make folders.
                      fs::remove(root.Path() + "user");
                      root.Write("user", "x");
                  },
                  "it cannot be reached: Not a directory"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.Name; });

// Points the variables at folders of one test and puts back what was there.
class UserFolderVariables {
public:
    // `values` must hold all five names, as at() throws for one it lacks.
    explicit UserFolderVariables(const std::map<std::string, std::string>& values)
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const char* old = std::getenv(name);
            // An unset variable is kept apart from an empty one, so that it is unset again rather
            // than set to "".
            Saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
            ::setenv(name, values.at(name).c_str(), 1);
        }
    }
    ~UserFolderVariables()
    {
        for (const auto& [name, value] : Saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> Saved;
};

class StandInTest : public testing::Test {
protected:
    std::map<std::string, std::string> Usable()
    {
        std::map<std::string, std::string> values;
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            values[name] = Root.Path() + name;
            fs::create_directories(values[name]);
        }
        return values;
    }

    TempFolder Root;
    // Built from Root, so it must stay declared after it.
    const std::string Area = Root.Path() + "area/";
};

TEST_F(StandInTest, UsableFoldersAreKept)
{
    fs::create_directories(Area);
    const std::map<std::string, std::string> values = Usable();
    UserFolderVariables variables(values);
    EXPECT_EQ(StandInForUnusableUserFolders(Area), "");
    // The fresh folder is made only once a first folder fails, so here nothing may appear.
    EXPECT_TRUE(fs::is_empty(Area));
    EXPECT_STREQ(std::getenv("XDG_CACHE_HOME"), values.at("XDG_CACHE_HOME").c_str());
    // Usable() made only the cache folder itself; the check of the folders beneath it made this
    // one.
    EXPECT_TRUE(fs::is_directory(values.at("XDG_CACHE_HOME") + "/websaver/webkit"));
}

// The cache folder is a file and the engine's data folder beneath a usable
// data folder is a link to nothing: each is stood in for by a private folder,
// and the user's own are left as they are.
TEST_F(StandInTest, UnusableFoldersAreStoodInForPrivately)
{
    fs::create_directories(Area);
    std::map<std::string, std::string> values = Usable();
    fs::remove(values["XDG_CACHE_HOME"]);
    Root.Write("XDG_CACHE_HOME", "a file");
    fs::create_directories(values["XDG_DATA_HOME"] + "/websaver");
    // The data folder itself passes; the link beneath it alone must be enough to have the whole
    // variable replaced.
    fs::create_symlink(Root.Path() + "nowhere", values["XDG_DATA_HOME"] + "/websaver/webkit");
    UserFolderVariables variables(values);

    const std::string made = StandInForUnusableUserFolders(Area);
    // The user id and the rest of the name follow this prefix. The checks below build on `made`,
    // so a wrong one ends the test here.
    ASSERT_TRUE(made.starts_with(Area + "websaver-folders-")) << made;
    EXPECT_EQ(test::ModeOf(made), 0700u);
    EXPECT_EQ(std::string(std::getenv("XDG_CACHE_HOME")), made + "cache");
    EXPECT_EQ(std::string(std::getenv("XDG_DATA_HOME")), made + "data");
    EXPECT_EQ(test::ModeOf(made + "cache"), 0700u);
    EXPECT_EQ(test::ModeOf(made + "data"), 0700u);
    for (const char* kept : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        EXPECT_EQ(std::string(std::getenv(kept)), values.at(kept)) << kept;
    EXPECT_EQ(test::ReadFile(Root.Path() + "XDG_CACHE_HOME"), "a file");
    EXPECT_EQ(fs::read_symlink(values["XDG_DATA_HOME"] + "/websaver/webkit"), Root.Path() + "nowhere");
}

} // namespace
