#include "platform/PrivateFolder.h"
#include "platform/SingleInstanceLock.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace websaver::platform;
using websaver::test::ModeOf;
using websaver::test::TempFolder;
namespace fs = std::filesystem;

namespace {

TEST(PrivateFolderTest, CreatesAndAcceptsOnlyOwnClosedFolders)
{
    TempFolder root;
    EXPECT_TRUE(EnsurePrivateFolder(root.Path() + "new/"));
    EXPECT_EQ(ModeOf(root.Path() + "new"), 0700u);
    EXPECT_TRUE(EnsurePrivateFolder(root.Path() + "new"));

    fs::create_directory_symlink(root.Path() + "new", root.Path() + "link");
    EXPECT_FALSE(EnsurePrivateFolder(root.Path() + "link/"));

    fs::create_directory(root.Path() + "open");
    fs::permissions(root.Path() + "open", fs::perms(0750));
    EXPECT_FALSE(EnsurePrivateFolder(root.Path() + "open"));
    EXPECT_EQ(ModeOf(root.Path() + "open"), 0750u);

    root.Write("file", "");
    EXPECT_FALSE(EnsurePrivateFolder(root.Path() + "file"));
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
    EXPECT_FALSE(CreateFreshPrivateFolder(root.Path() + "missing/", "w-"));
}

TEST(SingleInstanceLockTest, SecondHolderIsRefusedUntilTheFirstGoes)
{
    TempFolder root;
    const std::string path = root.Path() + "vexel2softscreensaverweb";
    {
        SingleInstanceLock first(path);
        EXPECT_EQ(first.Result(), SingleInstanceLock::Outcome::Acquired);
        SingleInstanceLock second(path);
        EXPECT_EQ(second.Result(), SingleInstanceLock::Outcome::HeldByOther);
    }
    SingleInstanceLock third(path);
    EXPECT_EQ(third.Result(), SingleInstanceLock::Outcome::Acquired);

    fs::create_symlink(root.Path() + "elsewhere", root.Path() + "planted");
    SingleInstanceLock planted(root.Path() + "planted");
    EXPECT_EQ(planted.Result(), SingleInstanceLock::Outcome::Unavailable);
    EXPECT_FALSE(fs::exists(root.Path() + "elsewhere"));
}

} // namespace
