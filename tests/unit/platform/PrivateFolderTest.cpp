/*
 * Tests on real folders and files which paths are accepted as private and how the single-instance
 * lock behaves. EnsurePrivateFolder is given one kind of path after another and must name the
 * exact reason for each refusal. The lock tests rely on scope: a lock is held as long as its
 * object lives.
 */
#include "platform/PrivateFolder.h"
#include "platform/SingleInstanceLock.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace websaver::platform;
using websaver::test::ModeOf;
using websaver::test::TempFolder;
namespace fs = std::filesystem;

namespace {

TEST(PrivateFolderTest, CreatesAndAcceptsOnlyOwnClosedFolders)
{
    TempFolder root;
    EXPECT_EQ(EnsurePrivateFolder(root.Path() + "new/"), FolderTrust::Private);
    EXPECT_EQ(ModeOf(root.Path() + "new"), 0700u);
    // The same folder again, now existing and without the trailing slash; both spellings must be
    // accepted.
    EXPECT_EQ(EnsurePrivateFolder(root.Path() + "new"), FolderTrust::Private);

    fs::create_directory_symlink(root.Path() + "new", root.Path() + "link");
    // The link leads to the folder accepted just above, so only the link can cause the refusal.
    EXPECT_EQ(EnsurePrivateFolder(root.Path() + "link/"), FolderTrust::Symlink);

    fs::create_directory(root.Path() + "open");
    fs::permissions(root.Path() + "open", fs::perms(0750));
    EXPECT_EQ(EnsurePrivateFolder(root.Path() + "open"), FolderTrust::OpenToOthers);
    // The check reports an open folder but must not change its mode.
    EXPECT_EQ(ModeOf(root.Path() + "open"), 0750u);

    root.Write("file", "");
    EXPECT_EQ(EnsurePrivateFolder(root.Path() + "file"), FolderTrust::NotAFolder);
    // Only the last level is created, so a missing parent is a failure here, unlike in
    // PageCacheFolder, which makes the folders above as well.
    EXPECT_EQ(EnsurePrivateFolder(root.Path() + "missing/below"), FolderTrust::CannotCreate);
    EXPECT_STREQ(DescribeFolderTrust(FolderTrust::Symlink), "it is a symlink");
}

TEST(PrivateFolderTest, AnotherUsersFolderIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    TempFolder root;
    fs::create_directory(root.Path() + "theirs");
    // With mode 0700 the permissions are acceptable, which leaves the owner as the only ground for
    // refusal.
    fs::permissions(root.Path() + "theirs", fs::perms(0700));
    ASSERT_EQ(::chown((root.Path() + "theirs").c_str(), 65534, 65534), 0);
    EXPECT_EQ(EnsurePrivateFolder(root.Path() + "theirs"), FolderTrust::NotOurs);
}

TEST(PrivateFolderTest, FreshFoldersAreNewEachTime)
{
    TempFolder root;
    // Both calls use the same parent and prefix, so the function itself has to make the names
    // differ.
    const auto a = CreateFreshPrivateFolder(root.Path(), "w-");
    const auto b = CreateFreshPrivateFolder(root.Path(), "w-");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(a->back(), '/');
    EXPECT_EQ(ModeOf(*a), 0700u);
    EXPECT_FALSE(CreateFreshPrivateFolder(root.Path() + "missing/", "w-"));
}

TEST(SingleInstanceLockTest, SecondHolderIsRefusedUntilTheFirstGoes)
{
    TempFolder root;
    const std::string path = root.Path() + "vexel2softscreensaverweb";
    {
        SingleInstanceLock first(path);
        EXPECT_EQ(first.Result(), SingleInstanceLock::Outcome::Acquired);
        // Both objects live in one process, so the lock must tell holders apart by object and not
        // by process.
        SingleInstanceLock second(path);
        EXPECT_EQ(second.Result(), SingleInstanceLock::Outcome::HeldByOther);
    }
    // Succeeds only if the first lock was released at the end of the block and the refused second
    // one left nothing held.
    SingleInstanceLock third(path);
    EXPECT_EQ(third.Result(), SingleInstanceLock::Outcome::Acquired);

    // The link points at a file that does not exist. Opening it for creation through the link
    // would make that file, so its absence at the end shows that the link was not followed.
    fs::create_symlink(root.Path() + "elsewhere", root.Path() + "planted");
    SingleInstanceLock planted(root.Path() + "planted");
    EXPECT_EQ(planted.Result(), SingleInstanceLock::Outcome::Unavailable);
    EXPECT_FALSE(fs::exists(root.Path() + "elsewhere"));
}

} // namespace
