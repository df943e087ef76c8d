/*
 * Checks the private folder functions and the single instance lock against a real file system.
 * Each refusal is provoked by a folder, file or link made for it in a TempFolder, and modes are
 * read back to show what was created or left alone. The lock test needs a second process, because
 * the lock is given back only when its holder ends.
 */
#include "platform/posix/SingleInstanceLock.h"
#include "system/PrivateFolder.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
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
    EXPECT_EQ(EnsurePrivateFolder(root.Path() + "new"), FolderTrust::Private);

    fs::create_directory_symlink(root.Path() + "new", root.Path() + "link");
    // The trailing '/' would make lstat look at the target, an acceptable folder, so this passes
    // only if the slash is dropped first.
    EXPECT_EQ(EnsurePrivateFolder(root.Path() + "link/"), FolderTrust::Symlink);

    fs::create_directory(root.Path() + "open");
    fs::permissions(root.Path() + "open", fs::perms(0750));
    EXPECT_EQ(EnsurePrivateFolder(root.Path() + "open"), FolderTrust::OpenToOthers);
    // A refusal leaves the mode unchanged.
    EXPECT_EQ(ModeOf(root.Path() + "open"), 0750u);

    root.Write("file", "");
    EXPECT_EQ(EnsurePrivateFolder(root.Path() + "file"), FolderTrust::NotAFolder);
    // Only the last level is created, so a missing parent is an error.
    EXPECT_EQ(EnsurePrivateFolder(root.Path() + "missing/below"), FolderTrust::CannotCreate);
    EXPECT_STREQ(DescribeFolderTrust(FolderTrust::Symlink), "it is a symlink");
}

TEST(PrivateFolderTest, AnotherUsersFolderIsRefused)
{
    // The other tests can run as any user, but chown to a different owner needs privileges.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    TempFolder root;
    fs::create_directory(root.Path() + "theirs");
    // With the mode already private, the owner is the only thing left to refuse.
    fs::permissions(root.Path() + "theirs", fs::perms(0700));
    ASSERT_EQ(::chown((root.Path() + "theirs").c_str(), 65534, 65534), 0);
    EXPECT_EQ(EnsurePrivateFolder(root.Path() + "theirs"), FolderTrust::NotOurs);
}

TEST(PrivateFolderTest, FreshFoldersAreNewEachTime)
{
    TempFolder root;
    const auto a = CreateFreshPrivateFolder(root.Path(), "w-");
    const auto b = CreateFreshPrivateFolder(root.Path(), "w-");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(a->back(), '/');
    EXPECT_EQ(ModeOf(*a), 0700u);
    // Here too the parent has to exist already.
    EXPECT_FALSE(CreateFreshPrivateFolder(root.Path() + "missing/", "w-"));
}

TEST(SingleInstanceLockTest, HeldUntilTheProcessEnds)
{
    TempFolder root;
    const std::string path = root.Path() + "vexel2softscreensaverweb";
    // The child takes the lock and reports through its exit status. It leaves with _exit, which
    // skips destructors, so its copy of root cannot delete the folder the parent still uses.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Taken once, the guard is still held whatever the process does
        // after: a second take sees it held.
        const bool held = TakeSingleInstanceLock(path) == SingleInstanceLock::Acquired &&
                          TakeSingleInstanceLock(path) == SingleInstanceLock::HeldByOther;
        ::_exit(held ? 0 : 1);
    }
    int status = 0;
    // Waiting first makes sure the holder has ended before the parent tries the same path.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The kernel gave it back when that process ended.
    EXPECT_EQ(TakeSingleInstanceLock(path), SingleInstanceLock::Acquired);

    // The link points to a file that does not exist. Opening it for creation through the link
    // would make that file, so its absence is checked as well as the refusal.
    fs::create_symlink(root.Path() + "elsewhere", root.Path() + "planted");
    EXPECT_EQ(TakeSingleInstanceLock(root.Path() + "planted"), SingleInstanceLock::Unavailable);
    EXPECT_FALSE(fs::exists(root.Path() + "elsewhere"));
}

} // namespace
