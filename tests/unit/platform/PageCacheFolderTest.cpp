/*
 * Tests PageCacheFolder on real folders, each below a TempFolder of its own. Prepare comes first
 * and decides whether the folder may be used; writing, reading, listing and removing files follow
 * only once it has succeeded.
 */
#include "platform/PageCacheFolder.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace websaver::platform;
using websaver::test::ModeOf;
using websaver::test::ReadFile;
using websaver::test::TempFolder;
namespace fs = std::filesystem;

namespace {

TEST(PageCacheFolderTest, IsMadePrivateWithTheFoldersAboveIt)
{
    TempFolder root;
    // Only the root exists, so Prepare has three levels to make: cache, websaver and pages.
    PageCacheFolder folder(root.Path() + "cache/websaver/pages/");
    ASSERT_TRUE(folder.Prepare());
    EXPECT_EQ(ModeOf(root.Path() + "cache/websaver/pages"), 0700u);
    // A second call must accept the folder that the first one made.
    EXPECT_TRUE(folder.Prepare());
}

TEST(PageCacheFolderTest, RefusesAFolderOthersCanEnterOrALink)
{
    TempFolder root;
    fs::create_directory(root.Path() + "open");
    fs::permissions(root.Path() + "open", fs::perms(0755));
    EXPECT_FALSE(PageCacheFolder(root.Path() + "open/").Prepare());
    // A refused folder keeps its mode; Prepare must not tighten it to 0700 on its own.
    EXPECT_EQ(ModeOf(root.Path() + "open"), 0755u);

    fs::create_directory(root.Path() + "elsewhere");
    // The target has the mode that would be accepted, so the link itself must be the reason for
    // the refusal. The path ends with a slash, which makes the system follow a link unless it is
    // stripped.
    fs::permissions(root.Path() + "elsewhere", fs::perms(0700));
    fs::create_directory_symlink(root.Path() + "elsewhere", root.Path() + "link");
    EXPECT_FALSE(PageCacheFolder(root.Path() + "link/").Prepare());

    root.Write("file", "");
    EXPECT_FALSE(PageCacheFolder(root.Path() + "file/").Prepare());
}

TEST(PageCacheFolderTest, FilesAreWrittenWholeForTheUserAloneAndListedWithoutLinksOrFolders)
{
    TempFolder root;
    PageCacheFolder folder(root.Path() + "pages/");
    ASSERT_TRUE(folder.Prepare());
    // A file that does not exist reads as no value, which differs from an empty file.
    EXPECT_EQ(folder.Read("index"), std::nullopt);
    ASSERT_TRUE(folder.Write("index", "one"));
    // The second write has to replace the first: "two", not "onetwo".
    ASSERT_TRUE(folder.Write("index", "two"));
    EXPECT_EQ(folder.Read("index"), "two");
    EXPECT_EQ(ReadFile(folder.PathOf("index")), "two");
    EXPECT_EQ(ModeOf(folder.PathOf("index")), 0600u);

    root.Write("pages/a.mht", "mhtml");
    root.Write("outside", "keep");
    fs::create_symlink(root.Path() + "outside", folder.PathOf("link.mht"));
    fs::create_directory(folder.PathOf("sub"));
    std::vector<std::string> names = folder.Names();
    // Sorted because the order in which a folder lists its entries is not fixed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.mht", "index"}));

    folder.Remove("a.mht");
    // Removing a name that is not there must neither throw nor disturb the other files.
    folder.Remove("missing.mht");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"index"});
    EXPECT_EQ(ReadFile(root.Path() + "outside"), "keep");
}

} // namespace
