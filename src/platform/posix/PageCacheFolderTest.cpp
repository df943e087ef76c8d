/*
 * Runs PageCacheFolder on real temporary folders, checking which folders it accepts, what it
 * leaves on disk and how its writer thread orders the writes. Where a test needs the finished
 * files, it lets the object go out of scope first, since the destructor waits for the writer. The
 * last test replaces the durable write with one it can hold back, so the timing does not depend on
 * a real disk.
 */
#include "platform/posix/PageCacheFolder.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>

using namespace websaver::platform;
using websaver::test::ModeOf;
using websaver::test::ReadFile;
using websaver::test::TempFolder;
namespace fs = std::filesystem;

namespace {

TEST(PageCacheFolderTest, IsMadePrivateWithTheFoldersAboveIt)
{
    TempFolder root;
    PageCacheFolder folder(root.Path() + "cache/websaver/pages/");
    ASSERT_TRUE(folder.Prepare());
    EXPECT_EQ(ModeOf(root.Path() + "cache/websaver/pages"), 0700u);
    // A folder that already exists with the right mode is accepted again.
    EXPECT_TRUE(folder.Prepare());
}

TEST(PageCacheFolderTest, RefusesAFolderOthersCanEnterOrALink)
{
    TempFolder root;
    fs::create_directory(root.Path() + "open");
    fs::permissions(root.Path() + "open", fs::perms(0755));
    EXPECT_FALSE(PageCacheFolder(root.Path() + "open/").Prepare());
    // The refused folder is left as it was, not tightened to 0700.
    EXPECT_EQ(ModeOf(root.Path() + "open"), 0755u);

    fs::create_directory(root.Path() + "elsewhere");
    fs::permissions(root.Path() + "elsewhere", fs::perms(0700));
    // The target is private and the user's own, so the link itself is the only ground for refusal.
    fs::create_directory_symlink(root.Path() + "elsewhere", root.Path() + "link");
    EXPECT_FALSE(PageCacheFolder(root.Path() + "link/").Prepare());

    root.Write("file", "");
    EXPECT_FALSE(PageCacheFolder(root.Path() + "file/").Prepare());
}

TEST(PageCacheFolderTest, FilesAreWrittenWholeForTheUserAloneAndListedWithoutLinksOrFolders)
{
    TempFolder root;
    {
        PageCacheFolder writing(root.Path() + "pages/");
        ASSERT_TRUE(writing.Prepare());
        EXPECT_EQ(writing.Read("index"), std::nullopt);
        ASSERT_TRUE(writing.Write("index", "one"));
        ASSERT_TRUE(writing.Write("index", "two"));
        EXPECT_EQ(writing.Read("index"), "two");
    } // waits for its writes
    PageCacheFolder folder(root.Path() + "pages/");
    EXPECT_EQ(ReadFile(folder.PathOf("index")), "two");
    EXPECT_EQ(ModeOf(folder.PathOf("index")), 0600u);

    // Put there without Write, so Names has to find it on the disk.
    root.Write("pages/a.mht", "mhtml");
    root.Write("outside", "keep");
    fs::create_symlink(root.Path() + "outside", folder.PathOf("link.mht"));
    fs::create_directory(folder.PathOf("sub"));
    std::vector<std::string> names = folder.Names();
    // readdir gives no particular order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.mht", "index"}));

    folder.Remove("a.mht");
    folder.Remove("missing.mht");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"index"});
    EXPECT_EQ(ReadFile(root.Path() + "outside"), "keep");
}

TEST(PageCacheFolderTest, AWriteReturnsBeforeTheDiskHasItAndTheNewestBytesWin)
{
    // The durable write is held until the test lets it go, as a busy disk
    // holds an fsync; a writer that waited for it would not return.
    TempFolder root;
    // These locals are declared outside the block because the writer thread uses them until the
    // folder's destructor has joined it. After that they can be read without a lock.
    std::promise<void> diskFree;
    const std::shared_future<void> diskFreed = diskFree.get_future().share();
    std::vector<std::string> written;
    bool heldPastTheWrite = false;
    {
        PageCacheFolder folder(root.Path() + "pages/", [&](const std::string&, std::string_view bytes, unsigned) {
            // The time limit keeps a Write that blocks from hanging the test for good: the wait
            // then runs out and yields false.
            heldPastTheWrite = diskFreed.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
            written.emplace_back(bytes);
            return true;
        });
        ASSERT_TRUE(folder.Prepare());
        ASSERT_TRUE(folder.Write("index", "first"));
        ASSERT_TRUE(folder.Write("index", "second"));
        ASSERT_TRUE(folder.Write("index", "third"));
        EXPECT_EQ(folder.Read("index"), "third");
        diskFree.set_value();
    }
    EXPECT_TRUE(heldPastTheWrite);
    ASSERT_FALSE(written.empty());
    // If the writer takes "first" at once, "third" replaces "second" and two writes are made; if
    // it starts late, "third" may be the only one.
    EXPECT_LE(written.size(), 2u) << "a write not begun is replaced by the newer one";
    EXPECT_EQ(written.back(), "third");
}

} // namespace
